/*
 * Shows the remarks of one match day in a memo and writes them back on OK. Each showing runs
 * FormActivate, which reads the row for Spieltag, so the caller must set Spieltag first.
 * BitBtnOKClick then works on the result that this reading left in IBQBemerkungen. Cancel, Escape
 * and the close button end in reject, which stores nothing.
 */
#include "FormBemerkungen.h"

#include <QShowEvent>

#include "Anwendungsfehler.h"
#include "DMQuendal.h"
#include "Dialogs.h"
#include "Komponenten.h"

TFormBemerkungen::TFormBemerkungen(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormBemerkungen"));
    setWindowTitle(QStringLiteral("Bemerkungen"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(797, 515);
    setFont(uiFont(13));

    LText = new QLabel(QStringLiteral("Text:"), this);
    LText->setGeometry(22, 12, 100, 17);
    MemoBemerkungen = new QPlainTextEdit(this);
    MemoBemerkungen->setObjectName(QStringLiteral("MemoBemerkungen"));
    MemoBemerkungen->setGeometry(22, 32, 753, 426);
    tooltipHintergrund(MemoBemerkungen);
    // The memo holds at most MaxLength characters, also when text is pasted.
    connect(MemoBemerkungen, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = MemoBemerkungen->toPlainText();
        if (t.size() <= MaxLength)
            return;
        // Setting the text fires textChanged again; that inner call finds 30000 characters and
        // returns, so the handler does not loop. setPlainText puts the cursor at the start, hence
        // the move to the end.
        MemoBemerkungen->setPlainText(t.left(MaxLength));
        MemoBemerkungen->moveCursor(QTextCursor::End);
    });
    LText->setBuddy(MemoBemerkungen);

    BitBtnOK = knopf(this, "BitBtnOK", QStringLiteral("OK"), {253, 472, 120, 27});
    BitBtnAbbrechen = knopf(this, "BitBtnAbbrechen", QStringLiteral("&Abbrechen"), {423, 472, 120, 27});
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { abgesichert(this, [this] { BitBtnOKClick(); }); });
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, &TFormBemerkungen::reject);

    const Komponenten kit(this, DMQuendal->IBDBVelmar);
    IBTrBemerkungen = kit.transaktion("IBTrBemerkungen");
    IBQBemerkungen = kit.query(IBTrBemerkungen, "IBQBemerkungen",
                               QStringLiteral("select SPIELTAGE_ID, BEMERKUNGEN from SPIELTAGE where SPIELTAGE_ID = :Spieltag"));
    IBUBemerkungen = benannt<TIBUpdateSQL>("IBUBemerkungen", this);
    // OLD_SPIELTAGE_ID stands for the key as it was read, which is why the select fetches
    // SPIELTAGE_ID although only the remarks are shown.
    IBUBemerkungen->ModifySQL =
        QStringLiteral("update SPIELTAGE set BEMERKUNGEN = :BEMERKUNGEN where SPIELTAGE_ID = :OLD_SPIELTAGE_ID");
    IBUBemerkungen->InsertSQL = QStringLiteral("insert into SPIELTAGE (BEMERKUNGEN) values (:BEMERKUNGEN)");
    IBQBemerkungen->UpdateObject = IBUBemerkungen;
}

void TFormBemerkungen::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Once per showing: the window system's own show events must not replace what was typed.
    if (!e->spontaneous())
        abgesichert(this, [this] { FormActivate(); });
}

void TFormBemerkungen::reject() { done(mr::Cancel); }

void TFormBemerkungen::FormActivate()
{
    // Reading anew at each showing replaces text that was typed earlier and then cancelled.
    IBQBemerkungen->reread({{QStringLiteral("Spieltag"), Spieltag}});
    MemoBemerkungen->setPlainText(IBQBemerkungen->Field(QStringLiteral("BEMERKUNGEN")));
}

// Relies on the rows FormActivate read: an empty result leads to an insert, a row found to an
// update of that row.
void TFormBemerkungen::BitBtnOKClick()
{
    // Without a match day the text goes into a new row of its own.
    if (IBQBemerkungen->IsEmpty())
        IBQBemerkungen->Insert();
    else
        IBQBemerkungen->Edit();
    IBQBemerkungen->SetField(QStringLiteral("BEMERKUNGEN"), MemoBemerkungen->toPlainText());
    IBQBemerkungen->Post();
    IBQBemerkungen->applyAndCommit();
    // Closed only now: a failed save leaves the dialog open with the text in the memo.
    done(mr::Ok);
}
