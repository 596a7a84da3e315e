// The main window's commands on the match and referee grids and in the menus "Spielen", "Extras"
// and "Hilfe": results by hand, deleting all data, referees, remarks, options, information,
// remote support and quitting.
#include <QFileInfo>

#include "Anwendungsfehler.h"
#include "DMQuendal.h"
#include "Dialogs.h"
#include "FormBemerkungen.h"
#include "FormErgebnisse.h"
#include "FormFehler.h"
#include "FormInfo.h"
#include "FormLoeschAbfrage.h"
#include "FormOptionen.h"
#include "FormPerson.h"
#include "FormQuendal.h"
#include "Installation.h"
#include "Komponenten.h"
#include "ProcessUtils.h"

namespace quendal {

// Connects each menu action to its handler through a table of action and member pointer; a new
// command needs just one more row. The actions must exist by then, because their pointers are
// copied into the table here.
void TFormQuendal::VerbindeBefehle()
{
    const std::pair<QAction*, void (TFormQuendal::*)()> befehle[] = {
        {SpielErgebnisse, &TFormQuendal::SpielErgebnisseClick},
        {Spielloeschen, &TFormQuendal::SpielloeschenClick},
        {DatenLoeschen, &TFormQuendal::DatenLoeschenClick},
        {PMSpielleiterEinfuegen, &TFormQuendal::PMSpielleiterEinfuegenClick},
        {PMSpielleiterLoeschen, &TFormQuendal::PMSpielleiterLoeschenClick},
        {Bemerkungen, &TFormQuendal::BemerkungenClick},
        {Optionen, &TFormQuendal::OptionenClick},
        {Info, &TFormQuendal::InfoClick},
        {Fernwartung, &TFormQuendal::FernwartungClick},
        {Beenden, &TFormQuendal::BeendenClick},
    };
    // The handler is copied into the lambda because the table is a local array and is gone by the
    // time an action is triggered.
    for (const auto& [aktion, handler] : befehle)
        connect(aktion, &QAction::triggered, this, [this, handler = handler] { abgesichert(this, [&] { (this->*handler)(); }); });
}

// Creates the write queries of the menu commands on the local database. DMQuendal is dereferenced
// at once, so the data module has to exist before this runs.
void TFormQuendal::ErzeugeBefehlsKomponenten()
{
    const Komponenten kit(this, DMQuendal->IBDBVelmar);
    IBTrKartenLoeschen = kit.transaktion("IBTrKartenLoeschen");
    IBQKartenLoeschen = kit.query(IBTrKartenLoeschen, "IBQKartenLoeschen",
                                  QStringLiteral("delete from KARTEVERGEBEN where SPIEL_ID = :spiel"));
    IBTrErgebnisLoeschen = kit.transaktion("IBTrErgebnisLoeschen");
    // Deleting a result keeps the match row: goals become empty strings, half-time goals,
    // referees, times and remark become null, and GESPIELT returns to 'N'. Teams and order are not
    // touched, so the match can be played again.
    IBQErgebnisLoeschen = kit.query(
        IBTrErgebnisLoeschen, "IBQErgebnisLoeschen",
        QStringLiteral("update SPIELE set TORE1 = '', TORE2 = '', HALBZEITTORE1 = null, HALBZEITTORE2 = null, "
                       "SPIELLEITER_ID = null, SPIELLEITER2_ID = null, CHIEF_ID = null, SPIELENDE = null, "
                       "SPIELLEITER = null, ANSPIEL = null, BEMERKUNG = null, GESPIELT = 'N', "
                       "NICHTANWESEND1 = '0', NICHTANWESEND2 = '0' where SPIEL_ID = :spiel"));
    IBTrQuendalKommissaerLoeschen = kit.transaktion("IBTrQuendalKommissaerLoeschen");
    // The parameter name Person_id is also the key PMSpielleiterLoeschenClick passes to write();
    // change both together.
    IBQQuendalKommissaerLoeschen = kit.query(IBTrQuendalKommissaerLoeschen, "IBQQuendalKommissaerLoeschen",
                                             QStringLiteral("delete from QUENDAL_SPIELLEITER where PERSON_ID = :Person_id"));

    // The tables "Daten Löschen" empties, one write each.
    const auto alle = [&](TIBTransaction*& tr, TIBQuery*& q, const char* trName, const char* qName, const char* tabelle) {
        // Both pointers come in by reference, so the members themselves are set. A table name
        // cannot be bound as an SQL parameter and is therefore joined into the text: "SPIELE"
        // gives "delete from SPIELE", which has no condition and empties the table.
        tr = kit.transaktion(trName);
        q = kit.query(tr, qName, QStringLiteral("delete from ") + QLatin1String(tabelle));
    };
    alle(IBTrKommissaerwettbewerbloeschen, IBQKommissaerwettbewerbloeschen, "IBTrKommissaerwettbewerbloeschen",
         "IBQKommissaerwettbewerbloeschen", "WETTBEWERB_SPIELLEITER");
    // Same table as IBQQuendalKommissaerLoeschen above, but this query removes every row, while
    // that one removes the rows of one person.
    alle(IBTrQuendalSpielleiterLoeschen, IBQQuendalSpielleiterLoeschen, "IBTrQuendalSpielleiterLoeschen",
         "IBQQuendalSpielleiterLoeschen", "QUENDAL_SPIELLEITER");
    alle(IBTrSpieleLoeschen, IBQSpieleLoeschen, "IBTrSpieleLoeschen", "IBQSpieleLoeschen", "SPIELE");
    alle(IBTrSpieltagLoeschen, IBQSpieltagLoeschen, "IBTrSpieltagLoeschen", "IBQSpieltagLoeschen", "SPIELTAGE");
    alle(IBTrMannschaftLoeschen, IBQMannschaftLoeschen, "IBTrMannschaftLoeschen", "IBQMannschaftLoeschen", "MANNSCHAFTEN");
    alle(IBTrWettbewerbLoeschen, IBQWettbewerbLoeschen, "IBTrWettbewerbLoeschen", "IBQWettbewerbLoeschen", "WETTBEWERB");
    // Despite the name this empties the table linking referees and matchdays; the persons
    // themselves go with IBQPersonLoeschen.
    alle(IBTrKommissaerLoeschen, IBQKommissaerLoeschen, "IBTrKommissaerLoeschen", "IBQKommissaerLoeschen",
         "SPIELLEITER_SPIELTAGE");
    alle(IBTrVereineLoeschen, IBQVereineLoeschen, "IBTrVereineLoeschen", "IBQVereineLoeschen", "VEREINE");
    alle(IBTrMannschaftPersonLoeschen, IBQMannschaftPersonLoeschen, "IBTrMannschaftPersonLoeschen",
         "IBQMannschaftPersonLoeschen", "MANNSCHAFT_PERSON");
    alle(IBTrPersonLoeschen, IBQPersonLoeschen, "IBTrPersonLoeschen", "IBQPersonLoeschen", "PERSON");
}

// Opens the results dialog on the selected match and reloads the list if something was stored. The
// match to select afterwards is taken from the dialog's Spiel, not from the grid.
void TFormQuendal::SpielErgebnisseClick()
{
    TFormErgebnisse dlg(this);
    const QString wettbewerb = IBQWettbewerb->Field(QStringLiteral("ID"));
    dlg.Wettbew = wettbewerb;
    dlg.Spiel = IBQSpielListe->Field(QStringLiteral("SPIEL_ID"));
    // Results saved with the arrow buttons are shown also when the dialog ends with Cancel.
    if (dlg.exec() == mr::Ok || dlg.Gespeichert)
        HoleSpielListe(dlg.Spiel, {{QStringLiteral("Wettbewerb"), wettbewerb}});
}

void TFormQuendal::SpielloeschenClick()
{
    // The caption names the match, for example "Ergebnis Löschen   ---   7  A - B" for the seventh
    // match of A against B.
    const QString caption = QStringLiteral("Ergebnis Löschen   ---   ") + IBQSpielListe->Field(QStringLiteral("REIHENFOLGE")) +
                            QStringLiteral("  ") + IBQSpielListe->Field(QStringLiteral("MANNSCHAFT1")) + QStringLiteral(" - ") +
                            IBQSpielListe->Field(QStringLiteral("MANNSCHAFT2"));
    // Any answer other than Yes leaves the result as it is.
    if (TFormLoeschAbfrage::frage(this, caption, QStringLiteral("Wollen Sie das ausgewählte Spielergebnis wirklich löschen?")) !=
        mr::Yes)
        return;
    // The id is kept in a local because HoleSpielListe re-reads the query it comes from, and the
    // same match is to be selected again afterwards.
    const QString spiel = IBQSpielListe->Field(QStringLiteral("SPIEL_ID"));
    // Cards are stored in their own table under the match id, so resetting the match row alone
    // would leave them behind.
    IBQKartenLoeschen->write({{QStringLiteral("spiel"), spiel}});
    IBQErgebnisLoeschen->write({{QStringLiteral("spiel"), spiel}});
    // Without parameters the list is read again for the competition it already shows.
    HoleSpielListe(spiel);
    // Sent whatever the live-upload mode says, also for an empty list.
    SendeLiveStand(this, IBQWettbewerb->Field(QStringLiteral("ID")));
}

// Empties the tables of the loaded competition after a confirmation and then shows the window
// without one. This is what DownloadClick demands before a new competition can be fetched.
void TFormQuendal::DatenLoeschenClick()
{
    if (TFormLoeschAbfrage::frage(this, QStringLiteral("Daten Löschen"), QStringLiteral("Wollen Sie die Daten wirklich löschen?")) !=
        mr::Yes)
        return;
    // The open read of the competition is ended and its query closed before the table is emptied;
    // the reread below opens it again on the new state.
    if (IBTrWettbewerb->InTransaction())
        IBTrWettbewerb->Commit();
    IBQWettbewerb->Close();
    // One committed write per table, in this order; cards, goal log, venues, the scoreboard
    // tables and the master data stay.
    DMQuendal->SchreibeEinstellungen([&] {
        // Ten of the queries come from ErzeugeBefehlsKomponenten, IBQQuendalLoeschen from the data
        // module. WETTBEWERB follows its matches, matchdays and teams, and PERSON comes last,
        // after the link table MANNSCHAFT_PERSON. Keep that order when a table is added.
        for (TIBQuery* q : {IBQKommissaerwettbewerbloeschen, IBQQuendalSpielleiterLoeschen, IBQSpieleLoeschen, IBQSpieltagLoeschen,
                            IBQMannschaftLoeschen, IBQWettbewerbLoeschen, IBQKommissaerLoeschen, IBQVereineLoeschen,
                            DMQuendal->IBQQuendalLoeschen, IBQMannschaftPersonLoeschen, IBQPersonLoeschen})
            q->write();
    });
    IBQWettbewerb->reread();
    // No competition is left whose id could be passed, so the match list is fetched for the id -1.
    HoleSpiele(QStringLiteral("-1"));
    TFormFehler::zeige(this, QStringLiteral("Löschen   ---   Meldung"), QStringLiteral("Daten wurden erfolgreich gelöscht!"),
                       TFormFehler::ButtonKind::Ok);
}

void TFormQuendal::PMSpielleiterEinfuegenClick()
{
    TFormPerson dlg(this);
    dlg.Wettbew = IBQWettbewerb->Field(QStringLiteral("ID"));
    if (dlg.exec() != mr::Ok)
        return;
    // The guard needs its name: it lives until the method returns and so spans the re-read,
    // whereas an unnamed temporary would be gone before it.
    const KeinNeuzeichnen sperre(DBGridKommissaere);
    IBQSpielleiter->reread();
}

void TFormQuendal::PMSpielleiterLoeschenClick()
{
    if (TFormLoeschAbfrage::frage(this, IBQSpielleiter->Field(QStringLiteral("VOLLNAME")) + QStringLiteral(" Löschen"),
                                  QStringLiteral("Wollen Sie den Kommissär wirklich löschen?")) != mr::Yes)
        return;
    // Created only after the confirmation, so the question is not asked while the guard is active.
    // It covers both the delete and the re-read.
    const KeinNeuzeichnen sperre(DBGridKommissaere);
    // From the referee lists of every competition; the person stays.
    IBQQuendalKommissaerLoeschen->write({{QStringLiteral("Person_id"), IBQSpielleiter->Field(QStringLiteral("PERSON_ID"))}});
    IBQSpielleiter->reread();
}

void TFormQuendal::BemerkungenClick()
{
    TFormBemerkungen dlg(this);
    // Remarks belong to the current matchday, not to the selected match.
    dlg.Spieltag = IBQSpieltage->Field(QStringLiteral("SPIELTAGE_ID"));
    dlg.exec();
}

void TFormQuendal::OptionenClick()
{
    TFormOptionen dlg(this);
    dlg.Wettbewerb = IBQWettbewerb->Field(QStringLiteral("ID"));
    if (dlg.exec() != mr::Ok)
        return;
    // The settings are read again because the dialog may have changed them. The label warns only
    // when LIVEUPLOAD is exactly "0"; any other value, an empty one included, clears it.
    DMQuendal->IBQQuendal->reread();
    LUploadAnzeige->setText(DMQuendal->IBQQuendal->Field(QStringLiteral("LIVEUPLOAD")) == QLatin1String("0")
                                ? QStringLiteral("Upload ist NICHT aktiv!")
                                : QString());
}

void TFormQuendal::InfoClick() { TFormInfo::zeige(this, DMQuendal->IBDBInfoVelmar, QStringLiteral("Quendal")); }

void TFormQuendal::FernwartungClick()
{
    // The name is appended directly, so Installationsordner() has to end with a path separator.
    const QString programm = Installationsordner() + QStringLiteral("rustdesk");
    // isFile() is false for a missing path and also for a directory of that name; both lead to the
    // message below.
    if (QFileInfo(programm).isFile()) {
        ExecuteFile(programm, QString(), QString(), false);
        return;
    }
    TFormFehler::zeige(this, QStringLiteral("Fernwartung   ---   Meldung"), QStringLiteral("Modul Rustdesk ist NICHT vorhanden!"));
}

// Goes through close(), so quitting from the menu passes the same close event as the window's own
// close button.
void TFormQuendal::BeendenClick() { close(); }

} // namespace quendal
