/*
 * Runs the download dialog. The click handler passes a chain of checks (no competition stored
 * locally, a code typed, a connection, the matching program version, a central row for the code),
 * and a failed check shows its message and returns with the dialog still open. After them the
 * competition file is written to the program folder and imported, and the code reaches the
 * settings once the import reports Gespeichert. The central connection is opened by the click and
 * closed in done(), so central fields must be read before that. The two free helpers lay out and
 * centre the upload dialog too.
 */
#include "FormDownload.h"

#include <QFile>
#include <QShowEvent>
#include <QTimer>
#include <optional>
#include <stdexcept>

#include "Dateien.h"
#include "Dialogs.h"
#include "DMQuendal.h"
#include "FormFehler.h"
#include "FormWettbewerbImport.h"
#include "Installation.h"
#include "Komponenten.h"
#include "VersionInfo.h"
#include "ZentraleDatenbank.h"

namespace {

const QString kMeldung = QStringLiteral("Quendal   ---   Meldung");

} // namespace

QLineEdit* austauschFeld(QWidget* parent, const char* name, const QString& label, int top, int maxLength, QLabel** labelOut)
{
    auto* l = new QLabel(label, parent);
    // The label is 17 high beside an edit of 25, so top + 4 centres it on the edit: (25 - 17) / 2
    // = 4. It ends at x = 280, ten pixels before the edit.
    l->setGeometry(160, top + 4, 120, 17);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(290, top, 265, 25);
    e->setMaxLength(maxLength);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, QColor(0x00, 0x80, 0x80));
    pal.setColor(QPalette::Text, Qt::white);
    e->setPalette(pal);
    l->setBuddy(e);
    // labelOut may be null when the caller has no use for the label; the parent owns both widgets
    // either way.
    if (labelOut)
        *labelOut = l;
    return e;
}

void zentriereAufBesitzer(QWidget* dialog)
{
    if (QWidget* owner = dialog->parentWidget()) {
        const QRect r = owner->window()->frameGeometry();
        // move() takes the top left corner, so half the dialog's size is taken off the owner's
        // centre: 398 and 257 for a dialog of 797 x 515.
        dialog->move(r.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
}

TFormDownload::TFormDownload(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormDownload"));
    setWindowTitle(QStringLiteral("Download Daten"));
    setFont(uiFont(13));
    setFixedSize(797, 515);
    EToken = austauschFeld(this, "EToken", QStringLiteral("Code:"), 200, 40, &LToken);
    EToken->clear();
    BitBtnDownLoad = knopf(this, "BitBtnDownLoad", QStringLiteral("&Download"), QRect(250, 440, 140, 27));
    BitBtnAbbrechen = knopf(this, "BitBtnAbbrechen", QStringLiteral("&Abbrechen"), QRect(410, 440, 140, 27));
    BitBtnDownLoad->setDefault(true);
    // The handler can throw, for instance when the old file cannot be removed, and Qt does not
    // support exceptions that leave a slot, so the click goes through the wrapper.
    connect(BitBtnDownLoad, &QPushButton::clicked, this, [this] { austauschAbgesichert(this, [this] { BitBtnDownLoadClick(); }); });
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, [this] { done(mr::Cancel); });

    const Komponenten kit(this, DMQuendal->IBDBExtern);
    IBTrSoftwareVersionExtern = kit.transaktion("IBTrSoftwareVersionExtern");
    IBQSoftwareVersionExtern = kit.query(IBTrSoftwareVersionExtern, "IBQSoftwareVersionExtern",
                                         QStringLiteral("select DATENBANK from SOFTWAREVERSION where APPLICATION = 'quendal'"));
    IBTrWettbewerbExtern = kit.transaktion("IBTrWettbewerbExtern");
    IBQWettbewerbExtern = kit.query(IBTrWettbewerbExtern, "IBQWettbewerbExtern", WettbewerbeDesCodes);
    // The local query has a transaction of its own, so that the click can end this read without
    // touching the central ones.
    const Komponenten lokal(this, DMQuendal->IBDBVelmar);
    IBTrWettbewerbLokal = lokal.transaktion("IBTrWettbewerbLokal");
    IBQWettbewerbLokal = lokal.query(IBTrWettbewerbLokal, "IBQWettbewerbLokal", QStringLiteral("select first 1 ID from WETTBEWERB"));
}

QString TFormDownload::DownloadDatei() { return Installationsordner() + QStringLiteral("download.xml"); }

void TFormDownload::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    zentriereAufBesitzer(this);
    FormActivate();
}

void TFormDownload::FormActivate() { EToken->setFocus(); }

// Cancel, Esc and a finished download all end here. A connection that fails to close must not keep
// the dialog open, so that error is dropped.
void TFormDownload::done(int r)
{
    // The central connection lives only as long as the dialog needs it.
    try {
        DMQuendal->IBDBExtern->Close();
    } catch (const std::exception&) {
    }
    QDialog::done(r);
}

// Needs the central connection open. On success the query stays on the row found, and
// BitBtnDownLoadClick then reads the file, the name and the link from that row.
bool TFormDownload::sucheWettbewerb(const QString& code)
{
    IBQWettbewerbExtern->reread({{QStringLiteral("Token"), code}});
    const int zeile = ZeileDesCodes(IBQWettbewerbExtern, code);
    if (zeile < 0)
        return false;
    IBQWettbewerbExtern->SetRecNo(zeile);
    return true;
}

void TFormDownload::BitBtnDownLoadClick()
{
    setResult(mr::None);
    // Also after a download whose settings row was lost: a second import would stand beside the first.
    IBQWettbewerbLokal->reread();
    // The answer is kept before the commit, which ends this read so that it does not stay open
    // while the import writes in its own transaction.
    const bool geladen = !IBQWettbewerbLokal->IsEmpty();
    IBTrWettbewerbLokal->Commit();
    if (geladen) {
        TFormFehler::zeige(this, QStringLiteral("Download   ---   Meldung"), QStringLiteral("Vorhandene Daten müssen erst gelöscht werden!"));
        return;
    }
    const QString code = EToken->text();
    // Trimming serves the test for blanks alone; the code is searched for and stored as typed.
    if (code.trimmed().isEmpty()) {
        TFormFehler::zeige(this, kMeldung, QStringLiteral("Code darf NICHT leer sein!!!"));
        return;
    }
    if (!DMQuendal->InternetOK(standardZiel())) {
        TFormFehler::zeige(this, kMeldung, QStringLiteral("Keine Internetverbindung vorhanden!!!"));
        return;
    }
    // Held in an optional so that it can be ended before a message appears; on a throw it ends
    // with the scope.
    std::optional<Sanduhr> sanduhr(std::in_place);
    // A refused attempt leaves the connection open, so a further click closes it first and starts
    // on a fresh one.
    DMQuendal->IBDBExtern->Close();
    DMQuendal->IBDBExtern->Open();

    IBQSoftwareVersionExtern->reread();
    // The texts must be equal: a newer program is refused just as an older one is.
    if (IBQSoftwareVersionExtern->Field(QStringLiteral("DATENBANK")) != DateiVersionKurz(ProgramFile())) {
        sanduhr.reset();
        TFormFehler::zeige(this, kMeldung,
                           QStringLiteral("Die Version des Programms passt NICHT, bitte downloaden Sie zuerst Quendal neu!"));
        return;
    }
    if (!sucheWettbewerb(code)) {
        sanduhr.reset();
        TFormFehler::zeige(this, kMeldung, QStringLiteral("Zu diesem Code ist KEIN Wettbewerb vorhanden!!!"));
        return;
    }

    const QString pfad = DownloadDatei();
    const QByteArray blob = IBQWettbewerbExtern->FieldBytes(QStringLiteral("XMLDATEI"));
    // The file of an earlier download goes first. If it cannot be removed, the click ends here,
    // before anything is imported.
    if (QFile::exists(pfad) && !QFile::remove(pfad))
        throw std::runtime_error(("Die Datei " + pfad + " kann nicht gelöscht werden.").toStdString());
    // Players' names, birth dates and addresses: readable by us only, and no part left on failure.
    ErsetzeDatei(pfad, blob);
    // The central row exists but carries no file, so there is nothing to import and no code is
    // stored.
    if (blob.isEmpty()) {
        sanduhr.reset();
        TFormFehler::zeige(this, kMeldung, QStringLiteral("Download konnte NICHT durchgeführt werden!!!"));
        return;
    }

    const QString name = IBQWettbewerbExtern->Field(QStringLiteral("WETTBEWERBSNAME"));
    const QString apiLink = IBQWettbewerbExtern->Field(QStringLiteral("APILINK"));
    {
        // The import lives for this block only. The global pointer to it is a QPointer and turns
        // null by itself when the block ends.
        TFormWettbewerbImport import(this);
        FormWettbewerbImport = &import;
        import.WettbewerbImport(pfad, name, true);
        // A refused file: the import said why; no code is stored for a competition not loaded.
        if (!import.Gespeichert)
            return;
    }

    // One settings row after a download, also when an earlier download left one behind.
    DMQuendal->SchreibeEinstellungen([&] {
        DMQuendal->IBQQuendalLoeschen->write();
        DMQuendal->IBQQuendalEinfueg->write({{QStringLiteral("Token"), code}, {QStringLiteral("apilink"), apiLink}});
    });
    sanduhr.reset();
    done(mr::Ok);
}
