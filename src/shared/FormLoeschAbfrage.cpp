/*
 * Asks a yes/no question in a fixed-size modal dialog and hands the answer back as the dialog's
 * result code. frage sets title and text before exec, since showing the dialog triggers
 * FormActivate, which places the label by the text's width. Buttons, keys and closing the window
 * all end in done.
 */
#include "FormLoeschAbfrage.h"

#include <QKeyEvent>

#include "Dialogs.h"

QPointer<TFormLoeschAbfrage> FormLoeschAbfrage;

TFormLoeschAbfrage::TFormLoeschAbfrage(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral(" "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(698, 237);
    setFont(uiFont(13));
    QFrame* panel = makeDialogPanel(this, QRect(24, 16, 649, 163));

    LLoeschAbfrage = new QLabel(panel);
    LLoeschAbfrage->setObjectName(QStringLiteral("LLoeschAbfrage"));
    LLoeschAbfrage->setGeometry(72, 67, 577, 49);
    LLoeschAbfrage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LLoeschAbfrage->setWordWrap(true);
    // Questions name competitions and teams from the database: never markup.
    LLoeschAbfrage->setTextFormat(Qt::PlainText);
    LLoeschAbfrage->setFont(uiFont(15, true));

    BitBtnJa = knopf(this, "BitBtnJa", QStringLiteral("&Ja"), {216, 192, 120, 25});
    BitBtnJa->setDefault(true);
    BitBtnNein = knopf(this, "BitBtnNein", QStringLiteral("&Nein"), {366, 192, 120, 27});
    setTabOrder(BitBtnJa, BitBtnNein);
    connect(BitBtnJa, &QPushButton::clicked, this, [this] { done(mr::Yes); });
    connect(BitBtnNein, &QPushButton::clicked, this, [this] { done(mr::No); });
}

void TFormLoeschAbfrage::FormActivate()
{
    // A measured width above 527 counts as two lines and moves the label up by 5, to 62 instead of
    // 67; exactly 527 stays at 67.
    const bool zweiZeilen = messTextBreite(LLoeschAbfrage->text()) > 527;
    LLoeschAbfrage->move(LLoeschAbfrage->x(), zweiZeilen ? 62 : 67);
    // Focus goes to No at each showing, although the constructor made Yes the default button.
    BitBtnNein->setFocus();
}

void TFormLoeschAbfrage::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormActivate();
}

void TFormLoeschAbfrage::keyPressEvent(QKeyEvent* e)
{
    // Esc presses "Nein"; the access keys work without Alt, as in the dialogs users know.
    if (e->key() == Qt::Key_Escape || (e->key() == Qt::Key_N && !(e->modifiers() & ~Qt::AltModifier))) {
        BitBtnNein->click();
        e->accept();
        return;
    }
    // Only Alt is masked out, so J and Alt+J answer Yes while Ctrl+J and Shift+J go on to QDialog.
    if (e->key() == Qt::Key_J && !(e->modifiers() & ~Qt::AltModifier)) {
        BitBtnJa->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Closing the window lands here and yields Cancel; Esc was already turned into No by
// keyPressEvent.
void TFormLoeschAbfrage::reject() { done(mr::Cancel); }

int TFormLoeschAbfrage::frage(QWidget* owner, const QString& caption, const QString& question)
{
    TFormLoeschAbfrage dlg(owner);
    FormLoeschAbfrage = &dlg;
    dlg.setWindowTitle(caption);
    dlg.LLoeschAbfrage->setText(question);
    const int r = dlg.exec();
    FormLoeschAbfrage = nullptr;
    return r;
}
