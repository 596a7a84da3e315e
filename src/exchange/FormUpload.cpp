/*
 * Exports the local competition as a results file, has it checked and writes it into the central
 * row that already exists for the access code. On showing, FormActivate looks up the match day
 * whose token equals the code in EToken and pre-fills the responsible person, whose name, as
 * edited, goes into the export. The click then asks for confirmation, exports, checks, finds the
 * row and stores, and a stop at an earlier step leaves the central row as it was. Wettbewerb and
 * EToken must be filled before the dialog is shown, because FormActivate reads both.
 */
#include "FormUpload.h"

#include <QFile>
#include <QShowEvent>
#include <optional>
#include <stdexcept>

#include "Dialogs.h"
#include "DMQuendal.h"
#include "FormDownload.h"
#include "FormFehler.h"
#include "FormLoeschAbfrage.h"
#include "FormWettbewerbImport.h"
#include "Installation.h"
#include "Komponenten.h"
#include "WettbewerbsDatei.h"
#include "ZentraleDatenbank.h"

namespace {

const QString kMeldung = QStringLiteral("Quendal   ---   Meldung");
const QString kErgebnisMeldung = QStringLiteral("QuendalErgebnisse Upload   ---   Meldung");
// One mebibyte for each read: a file of 2.5 MiB arrives in three blocks.
constexpr qint64 kBlock = 1048576;

// Closes the central connection however the click ends.
struct ZentraleSchliessen {
    // A destructor may run while another exception is under way, and a second one leaving it would
    // end the program, so a failing close is dropped.
    ~ZentraleSchliessen()
    {
        try {
            DMQuendal->IBDBExtern->Close();
        } catch (const std::exception&) {
        }
    }
};

} // namespace

TFormUpload::TFormUpload(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormUpload"));
    setWindowTitle(QStringLiteral("Upload Daten"));
    setFont(uiFont(13));
    setFixedSize(797, 515);
    EToken = austauschFeld(this, "EToken", QStringLiteral("Code:"), 180, 50, &LToken);
    EVerantwortlich = austauschFeld(this, "EVerantwortlich", QStringLiteral("Verantwortllch:"), 230, 100, &LVerantwortlich);
    EVerantwortlich->clear();
    BitBtnUpload = knopf(this, "BitBtnUpload", QStringLiteral("&Upload"), QRect(250, 440, 140, 27));
    BitBtnAbbrechen = knopf(this, "BitBtnAbbrechen", QStringLiteral("&Abbrechen"), QRect(410, 440, 140, 27));
    BitBtnUpload->setDefault(true);
    // The schema fetch waits with events running: Abbrechen, Esc or a second Upload meanwhile would
    // run in the middle of this upload, which goes on to store the file all the same.
    connect(BitBtnUpload, &QPushButton::clicked, this, [this] {
        const EingabeSperre sperre(this);
        austauschAbgesichert(this, [this] { BitBtnUploadClick(); });
    });
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, [this] { done(mr::Cancel); });

    const Komponenten kit(this, DMQuendal->IBDBVelmar);
    IBTrVerantwortlich = kit.transaktion("IBTrVerantwortlich");
    IBQVerantwortlich = kit.query(IBTrVerantwortlich, "IBQVerantwortlich",
                                  QStringLiteral("select SPIELTAGE_ID, VERANTWORTLICH, TOKEN from SPIELTAGE "
                                                 "where WETTBEWERB_ID = :Wettbewerb order by SPIELTAGE_ID"));
}

QString TFormUpload::ErgebnisDatei() { return Installationsordner() + QStringLiteral("exportspielergebnisse.xml"); }

void TFormUpload::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Once per showing: the window system's own show events must not move the dialog or replace
    // what was typed.
    if (e->spontaneous())
        return;
    zentriereAufBesitzer(this);
    // FormActivate reads the database and may throw, which must not pass through Qt's event
    // handling.
    abgesichert(this, [this] { FormActivate(); });
}

// The first match day with the code wins, that is the one with the lowest SPIELTAGE_ID. Without a
// match, Spieltag and the name field stay empty.
void TFormUpload::FormActivate()
{
    DMQuendal->IBQQuendal->reread();
    IBQVerantwortlich->reread({{QStringLiteral("Wettbewerb"), Wettbewerb}});
    EVerantwortlich->clear();
    Spieltag.clear();
    for (IBQVerantwortlich->First(); !IBQVerantwortlich->Eof(); IBQVerantwortlich->Next()) {
        // A match day whose token is NULL is no match, also when EToken is empty.
        if (!IBQVerantwortlich->FieldIsNull(QStringLiteral("TOKEN")) &&
            IBQVerantwortlich->Field(QStringLiteral("TOKEN")) == EToken->text()) {
            Spieltag = IBQVerantwortlich->Field(QStringLiteral("SPIELTAGE_ID"));
            EVerantwortlich->setText(IBQVerantwortlich->Field(QStringLiteral("VERANTWORTLICH")));
            break;
        }
    }
}

void TFormUpload::BitBtnUploadClick()
{
    if (!DMQuendal->InternetOK(standardZiel())) {
        TFormFehler::zeige(this, kMeldung, QStringLiteral("Keine Internetverbindung vorhanden!!!"));
        return;
    }
    // Any answer other than Yes, closing the question included, ends the click before a file is
    // touched.
    if (TFormLoeschAbfrage::frage(this, QStringLiteral("Quendal-Meldung"),
                                  QStringLiteral("Wollen Sie die Ergebnisse von \"") + Wettbewerbsname +
                                      QStringLiteral("\" wirklich hochladen?")) != mr::Yes)
        return;

    const QString pfad = ErgebnisDatei();
    // WettbewerbExport returns without writing when the competition's row is gone. With the old
    // file removed first, an earlier export cannot be taken for this one.
    if (QFile::exists(pfad) && !QFile::remove(pfad))
        throw std::runtime_error(("Die Datei " + pfad + " kann nicht gelöscht werden.").toStdString());
    {
        TFormWettbewerbImport export_(this);
        FormWettbewerbImport = &export_;
        export_.Wettbewerb = Wettbewerb;
        export_.Verantwortlich = EVerantwortlich->text();
        // With false the export shows no message and does not check the file itself; the check
        // follows below, once the central connection is open.
        export_.WettbewerbExport(pfad, false);
    }

    // Declared before the connection is opened, so that each return and each throw from here on
    // closes it.
    ZentraleSchliessen schliessen;
    DMQuendal->IBDBExtern->Close();
    DMQuendal->IBDBExtern->Open();
    if (!DMQuendal->XMLCheck(pfad, wettbewerbsdatei::Schema, wettbewerbsdatei::Wurzel))
        return;

    std::optional<Sanduhr> sanduhr(std::in_place);
    TIBQuery* q = DMQuendal->IBQWettbewerbExternVorhanden;
    q->reread({{QStringLiteral("Token"), EToken->text()}});
    // The row the download fetched under this code; the update writes this one row by its key.
    const int zeile = ZeileDesCodes(q, EToken->text());
    // A negative index means that no central row belongs to the code. The upload does not create
    // one.
    if (zeile < 0) {
        sanduhr.reset();
        // Red is the label's own colour here, behind the text.
        TFormFehler dlg(this);
        FormFehler = &dlg;
        dlg.setWindowTitle(kErgebnisMeldung);
        dlg.LFehler->setText(QStringLiteral("Daten konnten NICHT hochgeladen werden: Code passt NICHT!"));
        dlg.LFehler->setAutoFillBackground(true);
        QPalette pal = dlg.LFehler->palette();
        pal.setColor(QPalette::Window, Qt::red);
        dlg.LFehler->setPalette(pal);
        dlg.setButtonKind(TFormFehler::ButtonKind::Ok);
        dlg.exec();
        // The dialog lives on the stack, so the global pointer has to be cleared before the dialog
        // is gone.
        FormFehler = nullptr;
        return;
    }
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Die Datei " + pfad + " kann nicht gelesen werden: " + datei.errorString()).toStdString());
    // The file is read completely before the row is edited, so a read error leaves the central row
    // untouched. An empty block with an error set throws; otherwise the loop would wait for an end
    // that does not come.
    QByteArray inhalt;
    while (!datei.atEnd()) {
        const QByteArray block = datei.read(kBlock);
        if (block.isEmpty() && datei.error() != QFileDevice::NoError)
            throw std::runtime_error(("Die Datei " + pfad + " kann nicht gelesen werden: " + datei.errorString()).toStdString());
        inhalt += block;
    }
    // The order matters: the row must be current before Edit, the field is set between Edit and
    // Post, and applyAndCommit comes last.
    q->SetRecNo(zeile);
    q->Edit();
    q->SetFieldBytes(QStringLiteral("XMLDATEIERGEBNIS"), inhalt);
    q->Post();
    q->applyAndCommit();
    sanduhr.reset();
    // Reached only after the commit went through. The dialog is not closed here; that is left to
    // the user.
    TFormFehler::zeige(this, kErgebnisMeldung, Wettbewerbsname + QStringLiteral(" erfolgreich hochgeladen!"),
                       TFormFehler::ButtonKind::Ok);
}
