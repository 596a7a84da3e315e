// The main window's part of the competition exchange: the central version check, the start-up
// download, "Download Spiele" and "Ergebnisse zu Staffelleiter".
#include "FormQuendal.h"

#include "Anwendungsfehler.h"
#include "Dialogs.h"
#include "DMQuendal.h"
#include "FormDownload.h"
#include "FormFehler.h"
#include "FormUpload.h"
#include "Installation.h"
#include "VersionInfo.h"

namespace quendal {

void TFormQuendal::AustauschVerbinden()
{
    // The form comes in as an argument, so the lambda captures nothing. A false version check
    // means the program has already been told to end, and the download dialog must not open on top
    // of that.
    StartupDownload = [](TFormQuendal* f) {
        if (!f->ZentraleVersionspruefung())
            return;
        TFormDownload dialog(f);
        dialog.exec();
    };
    connect(Download, &QAction::triggered, this, [this] { abgesichert(this, [this] { DownloadClick(); }); });
    connect(Upload, &QAction::triggered, this, [this] { abgesichert(this, [this] { UploadClick(); }); });
}

bool TFormQuendal::ZentraleVersionspruefung()
{
    // No reachable server counts as a passed check, so the caller goes on working offline.
    if (!DMQuendal->InternetOK(standardZiel()))
        return true;
    DMQuendal->IBDBExtern->Open();
    DMQuendal->IBQSoftwareVersionQuendal->reread();
    const QString version = DMQuendal->IBQSoftwareVersionQuendal->Field(QStringLiteral("VERSION"));
    // A malformed minimum version is an error: it ends the caller here, the connection stays open.
    if (CompareFileVersion(FileVersionToString(ProgramFile()), version) < 0) {
        TFormFehler::zeige(this, QStringLiteral("Quendal   ---   Meldung"),
                           QStringLiteral("Der Velmar Kelbrand muss erst neu heruntergeladen und das Setup ausgeführt werden !"),
                           TFormFehler::ButtonKind::Ok);
        // The queries and both databases are closed before beenden(), and the false return tells
        // DownloadClick and StartupDownload to do nothing more.
        DMQuendal->IBQSoftwareVersionQuendal->Close();
        DMQuendal->IBDBExtern->Close();
        DMQuendal->IBDBVelmar->Close();
        beenden();
        return false;
    }
    DMQuendal->IBQSoftwareVersionQuendal->Close();
    DMQuendal->IBDBExtern->Close();
    return true;
}

void TFormQuendal::DownloadClick()
{
    if (!IBQSoftwareversion)
        return;
    if (!ZentraleVersionspruefung())
        return;
    // Downloading is refused while a competition is loaded; DatenLoeschenClick has to empty the
    // tables first.
    if (!IBQWettbewerb->IsEmpty()) {
        TFormFehler::zeige(this, QStringLiteral("Download   ---   Meldung"),
                           QStringLiteral("Vorhandene Daten müssen erst gelöscht werden!"));
        return;
    }
    {
        // The inner block destroys the dialog before SetzeMenu runs. The list is re-read only
        // after OK, while the menu is set after Cancel as well.
        TFormDownload dialog(this);
        if (dialog.exec() == mr::Ok) {
            IBQWettbewerb->reread();
            HoleSpiele(IBQWettbewerb->Field(QStringLiteral("ID")));
        }
    }
    SetzeMenu();
}

void TFormQuendal::UploadClick()
{
    if (!IBQSoftwareversion)
        return;
    TFormUpload dialog(this);
    dialog.EToken->setText(DMQuendal->IBQQuendal->Field(QStringLiteral("TOKEN")));
    // The dialog gets name and id from the first competition row, so the cursor is put there
    // before the two fields are read.
    IBQWettbewerb->First();
    dialog.Wettbewerbsname = IBQWettbewerb->Field(QStringLiteral("WETTBEWERBSNAME"));
    dialog.Wettbewerb = IBQWettbewerb->Field(QStringLiteral("ID"));
    dialog.exec();
}

} // namespace quendal
