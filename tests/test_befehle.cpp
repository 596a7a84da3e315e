// The main window's commands on a real database: deleting a result, deleting all data, removing
// and adding referees, entering results, remarks, options, information, remote support and
// quitting; live results as a live API on 127.0.0.1 receives them.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "DMQuendal.h"
#include "DialogAnswer.h"
#include "DialogRecorder.h"
#include "FormBemerkungen.h"
#include "FormErgebnisse.h"
#include "FormInfo.h"
#include "FormOptionen.h"
#include "FormPerson.h"
#include "FormQuendal.h"
#include "FormSpielleiter.h"
#include "FormUpload.h"
#include "LiveApi.h"
#include "TestConnection.h"
#include "TestDatabase.h"

// Runs the main window's commands against a real database and checks what the tables, the window
// and the live API hold afterwards. The fixture resets the sample rows with one script, and
// starte() then creates the window and the data module on them. Dialogs block the triggering
// command, so their answers are set up beforehand: answerNextDialog works inside a form,
// DialogRecorder answers and records questions and messages. Table snapshots from stand(),
// compared by geaendert(), show which tables a command touched. The printer here lets gtest show a
// QString as readable text when a comparison fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using quendal::TFormQuendal;

namespace {

// The eleven tables "Daten Löschen" empties, in its order.
const QStringList kWettbewerbsTabellen = {"WETTBEWERB_SPIELLEITER", "QUENDAL_SPIELLEITER", "SPIELE", "SPIELTAGE",
                                         "MANNSCHAFTEN", "WETTBEWERB", "SPIELLEITER_SPIELTAGE", "VEREINE",
                                         "QUENDAL", "MANNSCHAFT_PERSON", "PERSON"};
// What stays: cards, goal log, venues, scoreboard tables and master data.
const QStringList kBleibendeTabellen = {"KARTEVERGEBEN", "VIERMETER", "AUSTRAGUNGSORTE", "ANZEIGE", "ANZEIGETORE",
                                        "TABELLENANZEIGE", "DISZIPLIN", "KOMMISSAER", "KARTETYP", "KARTEGRUND",
                                        "LV", "OPTIONEN", "SOFTWAREVERSION", "DARSTELLUNG"};

// Values the database refuses, to see a write fail part-way.
const char* kAblehnung = R"(
create exception TEST_ABGELEHNT 'abgelehnt';
set term ^ ;
create trigger MANNSCHAFTEN_ABLEHNEN for MANNSCHAFTEN before delete as
begin if (old.NAME = 'Gesperrt') then exception TEST_ABGELEHNT 'Mannschaft gesperrt'; end^
create trigger QUENDAL_SPIELLEITER_ABLEHNEN for QUENDAL_SPIELLEITER before insert as
begin if (exists(select 1 from PERSON where PERSON_ID = new.PERSON_ID and NAME = 'Gesperrt')) then exception TEST_ABGELEHNT 'Spielleiter gesperrt'; end^
create trigger SPIELTAGE_ABLEHNEN for SPIELTAGE before insert or update as
begin if (new.BEMERKUNGEN containing 'abgelehnt') then exception TEST_ABGELEHNT 'Bemerkung abgelehnt'; end^
create trigger PERSON_ABLEHNEN for PERSON before delete as
begin if (old.NAME = 'Bleibt') then exception TEST_ABGELEHNT 'Person gesperrt'; end^
set term ; ^
)";

// A played match 3 with cards, goal-log rows and every result column set; match 4 with a result
// and a card of its own; one referee listed in another competition as well.
const char* kGespielt = R"(
update SPIELE set TORE1 = '2', TORE2 = '1', HALBZEITTORE1 = '1', HALBZEITTORE2 = '0', GESPIELT = 'j',
  SPIELENDE = '11:42', SPIELLEITER = 'Hoffmann', ANSPIEL = 'RV Kelbach I', BEMERKUNG = 'Tumult',
  NICHTANWESEND1 = '1', NICHTANWESEND2 = '1',
  SPIELLEITER_ID = (select PERSON_ID from PERSON where NAME = 'Hoffmann'),
  SPIELLEITER2_ID = (select PERSON_ID from PERSON where NAME = 'Schäfer'),
  CHIEF_ID = (select PERSON_ID from PERSON where NAME = 'Hoffmann')
  where REIHENFOLGE = 3;
update SPIELE set TORE1 = '0', TORE2 = '4', GESPIELT = 'j' where REIHENFOLGE = 4;
insert into KARTEVERGEBEN (SPIEL_ID, GELB) select SPIEL_ID, '1' from SPIELE where REIHENFOLGE = 3;
insert into KARTEVERGEBEN (SPIEL_ID, ROT) select SPIEL_ID, '1' from SPIELE where REIHENFOLGE = 3;
insert into KARTEVERGEBEN (SPIEL_ID, GELB) select SPIEL_ID, '1' from SPIELE where REIHENFOLGE = 4;
insert into VIERMETER (SPIEL_ID, REIHENFOLGE, ART, ZEIT) select SPIEL_ID, 1, 't', 3 from SPIELE where REIHENFOLGE = 3;
insert into VIERMETER (SPIEL_ID, REIHENFOLGE, ART, GETROFFEN) select SPIEL_ID, 2, 'v', 'ja' from SPIELE where REIHENFOLGE = 3;
insert into QUENDAL_SPIELLEITER (WETTBEWERB_ID, PERSON_ID, KOMMISSAER_ID)
  select 999, PERSON_ID, 2 from PERSON where NAME in ('Hoffmann', 'Schäfer');
insert into ANZEIGE (FLAECHE, ART, WETTBEWERB_ID) select '0', 'TabelleSpiel', ID from WETTBEWERB;
insert into ANZEIGETORE (FLAECHE, NAMELANGLINKS, TORELINKS) values ('0', 'RV Kelbach I', 2);
insert into TABELLENANZEIGE (FLAECHE, PLATZ, PUNKTE1) values ('0', 1, 2);
)";

// The competition lists nothing: its matches and referees belong to another one.
const char* kLeer = R"(
update SPIELE set WETTBEWERB_ID = -WETTBEWERB_ID;
update QUENDAL_SPIELLEITER set WETTBEWERB_ID = -WETTBEWERB_ID;
)";

// Holds what a test works with: its own database connection, the main window, the data module and
// the local API. Window and data module exist only after starte(), so a test can first change rows
// through ladeBeispiel or db and then see the window read them.
class Befehle : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // Runs once for the suite, because creating the same triggers twice would fail. They stay
        // active through all tests, but refuse only rows with the special names or text; ordinary
        // rows pass.
        TestInstallation::instance().isql(QString::fromUtf8(kAblehnung));
        QApplication::setApplicationDisplayName(QStringLiteral("Quendal"));
        // All tests share one QApplication. Without this, closing the last window in one test
        // would make Qt ask the application to quit.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void SetUp() override
    {
        // Replaces the program-end hook with an empty function, so that a window ending the
        // program does not act on the test process.
        TFormQuendal::ProgrammEnde = [] {};
        ladeBeispiel();
    }
    void TearDown() override
    {
        // Releases the window before the data module and closes the connection last; ladeBeispiel
        // and starte drop the first two in the same order.
        form.reset();
        dm.reset();
        db.db.Close();
    }

    // The sample competition, fresh; the settings row sends to the local API.
    void ladeBeispiel(const char* danach = nullptr)
    {
        // No window or data module may still be working on the rows while the script replaces
        // them. A caller therefore has to use starte() again after every reset, and older
        // references to the window are no longer valid.
        form.reset();
        dm.reset();
        // These renames must come before the deletes. A test may have left a team 'Gesperrt' or a
        // person 'Bleibt', and the triggers would refuse to delete them. For example, a referee
        // renamed to 'Bleibt' becomes 'frei' here and can then be removed with the rest of PERSON.
        QString s = QStringLiteral("update MANNSCHAFTEN set NAME = 'frei' where NAME = 'Gesperrt';\n"
                                   "update PERSON set NAME = 'frei' where NAME = 'Bleibt';\n");
        // Besides the eleven tables of the command, six that the command leaves alone are emptied
        // too; otherwise cards, goal-log rows or scoreboard rows of one case would still be there
        // in the next.
        for (const QString& t : kWettbewerbsTabellen + QStringList{"KARTEVERGEBEN", "VIERMETER", "AUSTRAGUNGSORTE",
                                                                    "ANZEIGE", "ANZEIGETORE", "TABELLENANZEIGE"})
            s += QStringLiteral("delete from ") + t + QStringLiteral(";\n");
        s += TestInstallation::dbScript(QStringLiteral("sample.sql"));
        if (danach)
            s += QString::fromUtf8(danach);
        // One run of the database's command-line tool for the whole reset.
        TestInstallation::instance().isql(s);
    }

    // Creates and activates the main window as the program does; the live-upload question is
    // answered No, so the mode is "0" and live results go out only where a command sends them
    // whatever the mode.
    TFormQuendal& starte()
    {
        // Has to follow ladeBeispiel, which replaces the settings row, and precede the window and
        // data module, which are to find the local address at their start.
        api.eintragen(db);
        form.reset();
        dm.reset();
        form = std::make_unique<TFormQuendal>();
        dm = std::make_unique<TDMQuendal>();
        // Lives only until starte() returns, so the start question is answered here and does not
        // appear among the dialogs that a test records later.
        DialogRecorder start;
        start.frageKnopf = QStringLiteral("BitBtnNein");
        // Called directly, so the start work is finished when starte() returns and does not depend
        // on the window system activating the window.
        form->FormActivate();
        return *form;
    }

    // Every row of every table named, for before/after comparisons.
    QMap<QString, QStringList> stand(const QStringList& tabellen)
    {
        // Maps each table name to its rows as text. Sorting by the first column keeps a different
        // read order from looking like a change.
        QMap<QString, QStringList> s;
        for (const QString& t : tabellen)
            s[t] = db.rows(QStringLiteral("select * from ") + t + QStringLiteral(" order by 1"));
        return s;
    }
    // Names of the tables whose rows differ, in alphabetical order.
    static QStringList geaendert(const QMap<QString, QStringList>& vorher, const QMap<QString, QStringList>& nachher)
    {
        // Looks only at tables contained in the first snapshot. A table missing from the second
        // counts as empty, so it is reported if it had rows before. QMap iterates by key, which
        // gives the alphabetical order.
        QStringList out;
        for (auto it = vorher.begin(); it != vorher.end(); ++it)
            if (nachher.value(it.key()) != it.value())
                out << it.key();
        return out;
    }
    static QStringList sortiert(QStringList l)
    {
        // Sorts a copy, because the parameter is passed by value. Needed where a case lists tables
        // in another order than geaendert reports them: {"SPIELE", "KARTEVERGEBEN"} becomes
        // {"KARTEVERGEBEN", "SPIELE"}.
        l.sort();
        return l;
    }

    QString wettbewerb() { return db.scalar(QStringLiteral("select ID from WETTBEWERB")); }
    QString spielId(int nr)
    {
        // Tests name a match by its number in the order of play, counted from 1, while grid and
        // query rows count from 0: match 3 is row 2. The ID is looked up each time instead of
        // being written into the tests.
        return db.scalar(QStringLiteral("select SPIEL_ID from SPIELE where REIHENFOLGE = :n"), {{QStringLiteral("n"), QString::number(nr)}});
    }
    // The row counts from 0 and the field is found by name, so checks do not depend on the column
    // order of the query.
    static QString zelle(TIBQuery* q, int row, const char* field) { return q->FieldAt(row, q->FieldIndex(QString::fromLatin1(field))); }
    static QStringList spalte(TIBQuery* q, const char* field)
    {
        QStringList out;
        for (int r = 0; r < q->RecordCount(); ++r)
            out << zelle(q, r, field);
        return out;
    }
    // A running total for the whole test. Tests with several cases or commands therefore remember
    // the value before the command and compare the difference.
    int posts() const { return api.posts(); }

    TestConnection db;
    std::unique_ptr<TFormQuendal> form;
    std::unique_ptr<TDMQuendal> dm;
    LiveApi api;
};

// Built from the two lists defined above in the same source file, which are therefore initialised
// first.
const QStringList kAlleTabellen = kWettbewerbsTabellen + kBleibendeTabellen;

// Each case starts from fresh data, triggers one command with one answer, and compares the
// dialogs, the changed tables, the number of live documents and finally the window itself.
TEST_F(Befehle, QuestionsAnsweredYesOrNoOnALoadedOrEmptyList)
{
    using Check = std::function<void(Befehle&, TFormQuendal&)>;
    const QString ergebnisFrage = QStringLiteral("Wollen Sie das ausgewählte Spielergebnis wirklich löschen?");
    const QString spielleiterFrage = QStringLiteral("Wollen Sie den Kommissär wirklich löschen?");
    const QString datenFrage = QStringLiteral("Daten Löschen | Wollen Sie die Daten wirklich löschen?");
    const QString erfolg = QStringLiteral("Löschen   ---   Meldung | Daten wurden erfolgreich gelöscht!");
    // One row of the case table. befehl is a pointer to a member of the window, since the window
    // does not exist yet when the table is built. An empty danach means that the general
    // comparisons are enough.
    struct Case {
        const char* was;
        QAction* TFormQuendal::*befehl;
        bool ja;
        bool leer;
        QStringList dialoge;   // "caption | text" of every question and message, in order
        QStringList geaendert; // tables whose rows changed
        int posts;             // live documents the API received
        Check danach;
    };
    // Match 3 keeps its two goals in the list and stays the selected one after the answer No.
    const Check ergebnisUnveraendert = [](Befehle& t, TFormQuendal& f) {
        EXPECT_EQ(zelle(f.IBQSpielListe, 2, "TORE1"), "2");
        EXPECT_EQ(f.IBQSpielListe->Field(QStringLiteral("SPIEL_ID")), t.spielId(3));
    };
    // On the empty list the captions are built from blank fields. Deleting a result there changes
    // no table, yet the answer Yes still sends one live document, whereas No sends none.
    const Case cases[] = {
        {"result, yes", &TFormQuendal::Spielloeschen, true, false,
         {QStringLiteral("Ergebnis Löschen   ---   3  RV Kelbach I - RV Müller's Söhne | ") + ergebnisFrage},
         {"SPIELE", "KARTEVERGEBEN"}, 1,
         [](Befehle& t, TFormQuendal& f) {
             // A cleared match has empty final scores, NULL half-time scores and GESPIELT 'N'. The
             // coalesce calls make NULL visible as 'null' in the text columns; for the three
             // person IDs, NULL and 0 both read as 0 here.
             EXPECT_EQ(t.db.rows(QStringLiteral("select TORE1, TORE2, coalesce(HALBZEITTORE1, 'null'), coalesce(HALBZEITTORE2, 'null'), "
                                                "GESPIELT, NICHTANWESEND1, NICHTANWESEND2, coalesce(SPIELLEITER_ID, 0), "
                                                "coalesce(SPIELLEITER2_ID, 0), coalesce(CHIEF_ID, 0), coalesce(SPIELENDE, 'null'), "
                                                "coalesce(SPIELLEITER, 'null'), coalesce(ANSPIEL, 'null'), coalesce(BEMERKUNG, 'null') "
                                                "from SPIELE where REIHENFOLGE = 3")),
                       QStringList{"||null|null|N|0|0|0|0|0|null|null|null|null"});
             // Only this match: the other played match and its card stay.
             EXPECT_EQ(t.db.rows(QStringLiteral("select REIHENFOLGE, TORE1, TORE2 from SPIELE where TORE1 <> ''")),
                       QStringList{"4|0|4"});
             // kGespielt gives match 3 two cards and match 4 one, so exactly one must be left.
             EXPECT_EQ(t.db.scalar(QStringLiteral("select count(*) from KARTEVERGEBEN")), "1");
             // The goal log is not part of the deletion: both rows of match 3 remain.
             EXPECT_EQ(t.db.scalar(QStringLiteral("select count(*) from VIERMETER where SPIEL_ID = :s"), {{"s", t.spielId(3)}}), "2");
             // The list is read anew and the match stays selected.
             EXPECT_EQ(zelle(f.IBQSpielListe, 2, "TORE1"), "");
             EXPECT_EQ(f.IBQSpielListe->Field(QStringLiteral("SPIEL_ID")), t.spielId(3));
             // The grid's own selection is checked as well as the query's record, since the
             // operator sees the former and the commands work with the latter.
             EXPECT_EQ(f.DBGridSpiele->currentIndex().row(), 2);
         }},
        {"result, no", &TFormQuendal::Spielloeschen, false, false,
         {QStringLiteral("Ergebnis Löschen   ---   3  RV Kelbach I - RV Müller's Söhne | ") + ergebnisFrage}, {}, 0,
         ergebnisUnveraendert},
        {"result, yes, empty list", &TFormQuendal::Spielloeschen, true, true,
         {QStringLiteral("Ergebnis Löschen   ---   ") + "  " + " -  | " + ergebnisFrage}, {}, 1, {}},
        {"result, no, empty list", &TFormQuendal::Spielloeschen, false, true,
         {QStringLiteral("Ergebnis Löschen   ---   ") + "  " + " -  | " + ergebnisFrage}, {}, 0, {}},
        {"referee, yes", &TFormQuendal::PMSpielleiterLoeschen, true, false,
         {QStringLiteral("Schäfer, Birgit Löschen | ") + spielleiterFrage}, {"QUENDAL_SPIELLEITER"}, 0,
         [](Befehle& t, TFormQuendal& f) {
             // Gone from every competition's list; the person stays.
             EXPECT_EQ(t.db.rows(QStringLiteral("select p.NAME, q.WETTBEWERB_ID from QUENDAL_SPIELLEITER q join PERSON p "
                                                "on p.PERSON_ID = q.PERSON_ID order by q.WETTBEWERB_ID")),
                       (QStringList{"Hoffmann|" + t.wettbewerb(), "Hoffmann|999"}));
             // Only the entry in the referee list goes; the row in PERSON has to survive.
             EXPECT_EQ(t.db.scalar(QStringLiteral("select count(*) from PERSON where NAME = 'Schäfer'")), "1");
             EXPECT_EQ(spalte(f.IBQSpielleiter, "VOLLNAME"), QStringList{"Hoffmann, Klaus"});
         }},
        {"referee, no", &TFormQuendal::PMSpielleiterLoeschen, false, false,
         {QStringLiteral("Schäfer, Birgit Löschen | ") + spielleiterFrage}, {}, 0,
         [](Befehle&, TFormQuendal& f) {
             EXPECT_EQ(spalte(f.IBQSpielleiter, "VOLLNAME"), (QStringList{"Hoffmann, Klaus", "Schäfer, Birgit"}));
         }},
        {"referee, yes, empty list", &TFormQuendal::PMSpielleiterLoeschen, true, true,
         {QStringLiteral(" Löschen | ") + spielleiterFrage}, {}, 0, {}},
        {"all data, yes", &TFormQuendal::DatenLoeschen, true, false, {datenFrage, erfolg}, kWettbewerbsTabellen, 0,
         [](Befehle&, TFormQuendal& f) {
             EXPECT_EQ(f.IBQSpielListe->RecordCount(), 0);
             EXPECT_EQ(f.IBQSpielleiter->RecordCount(), 0);
             EXPECT_EQ(f.STWettbewerb->text(), "");
             // With no matches left, playing must no longer be offered.
             EXPECT_FALSE(f.BitBtnSpielen->isEnabled());
         }},
        {"all data, no", &TFormQuendal::DatenLoeschen, false, false, {datenFrage}, {}, 0,
         [](Befehle&, TFormQuendal& f) {
             EXPECT_EQ(f.IBQSpielListe->RecordCount(), 6);
             EXPECT_TRUE(f.BitBtnSpielen->isEnabled());
         }},
        {"all data, yes, empty list", &TFormQuendal::DatenLoeschen, true, true, {datenFrage, erfolg}, kWettbewerbsTabellen, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.was);
        // Reloaded for every case, because the Yes cases destroy the rows the next one needs.
        // kLeer follows as a second script: it negates the competition IDs, so the rows remain in
        // the tables but the window lists none. That is why deleting all data still changes all
        // eleven tables in the empty-list case.
        ladeBeispiel(kGespielt);
        if (k.leer)
            TestInstallation::instance().isql(QString::fromUtf8(kLeer));
        TFormQuendal& f = starte();
        if (!k.leer) {
            // Row 2 is match 3, the one with cards and goal log. Row 1 of the referees is Schäfer,
            // Birgit, after Hoffmann, Klaus. Both expected captions depend on these selections.
            f.DBGridSpiele->selectRow(2);
            f.DBGridKommissaere->selectRow(1);
            ASSERT_EQ(f.IBQSpielListe->RecNo(), 2);
            ASSERT_EQ(f.IBQSpielleiter->RecNo(), 1);
        }
        // Taken after starte(), so anything written while entering the API or starting the window
        // does not count as an effect of the command. The post count next to it is read here for
        // the same reason.
        const auto vorher = stand(kAlleTabellen);
        const int postsVorher = posts();
        {
            // The recorder covers the trigger only. It must exist before the command runs, because
            // the question blocks until its button is pressed.
            DialogRecorder dialoge;
            dialoge.frageKnopf = k.ja ? QStringLiteral("BitBtnJa") : QStringLiteral("BitBtnNein");
            (f.*k.befehl)->trigger();
            EXPECT_EQ(dialoge.summary(), k.dialoge);
        }
        // Compares over all tables, so an unexpected change anywhere fails the case, not just a
        // missing one.
        EXPECT_EQ(geaendert(vorher, stand(kAlleTabellen)), sortiert(k.geaendert));
        EXPECT_EQ(posts() - postsVorher, k.posts);
        if (k.danach)
            k.danach(*this, f);
    }
}

// Goes beyond the case table above: exact row counts, the contents of the remaining tables, the
// kind of the success message and every part of the emptied window.
TEST_F(Befehle, DeletingAllDataEmptiesElevenTablesKeepsTheRestAndLeavesAnEmptyWindow)
{
    ladeBeispiel(kGespielt);
    TFormQuendal& f = starte();
    ASSERT_EQ(f.LUploadAnzeige->text(), "Upload ist NICHT aktiv!");
    // Each table must hold rows beforehand, otherwise finding it empty later would prove nothing.
    // kGespielt fills the ones the command is tested on.
    for (const QString& t : kWettbewerbsTabellen)
        ASSERT_NE(db.scalar("select count(*) from " + t), "0") << t.toStdString();
    const auto bleibt = stand(kBleibendeTabellen);
    // The same holds for the tables that stay: comparing an empty table with itself would pass
    // even if the command deleted from it.
    for (const char* t : {"KARTEVERGEBEN", "VIERMETER", "AUSTRAGUNGSORTE", "ANZEIGE", "ANZEIGETORE", "TABELLENANZEIGE"})
        ASSERT_FALSE(bleibt[t].isEmpty()) << t;

    DialogRecorder dialoge;
    dialoge.frageKnopf = QStringLiteral("BitBtnJa");
    f.DatenLoeschen->trigger();

    for (const QString& t : kWettbewerbsTabellen)
        EXPECT_EQ(db.scalar("select count(*) from " + t), "0") << t.toStdString();
    // Whole rows are compared, not counts, so a changed value in a remaining table is noticed too.
    EXPECT_EQ(stand(kBleibendeTabellen), bleibt);
    // No live-upload question: only the question of the command and the success message with its OK button.
    ASSERT_EQ(dialoge.seen.size(), 2);
    EXPECT_EQ(dialoge.seen[1].kind, "TFormFehler");
    EXPECT_EQ(dialoge.seen[1].button, "OK");
    EXPECT_EQ(f.STWettbewerb->text(), "");
    EXPECT_EQ(f.StDatum->text(), "");
    EXPECT_EQ(f.StOrt->text(), "");
    EXPECT_EQ(f.LUploadAnzeige->text(), "Upload ist NICHT aktiv!");
    EXPECT_FALSE(f.BitBtnSpielen->isEnabled());
    EXPECT_EQ(f.DBGridSpiele->model()->rowCount(), 0);
    EXPECT_EQ(f.DBGridKommissaere->model()->rowCount(), 0);
    EXPECT_TRUE(f.IBQWettbewerb->IsEmpty());
}

// Checks that the data module does not go on using the address of the settings row that was just
// deleted.
TEST_F(Befehle, AfterDeletingAllDataAClearedResultSendsToNoLiveAddress)
{
    ladeBeispiel(kGespielt);
    TFormQuendal& f = starte();
    // Makes sure that an address was in memory before the deletion; without it, the empty row
    // later would say nothing.
    ASSERT_EQ(DMQuendal->IBQQuendal->Field(QStringLiteral("APILINK")), api.url());
    DialogRecorder dialoge;
    dialoge.frageKnopf = QStringLiteral("BitBtnJa");
    f.DatenLoeschen->trigger();
    EXPECT_TRUE(DMQuendal->IBQQuendal->IsEmpty()) << "the settings row as stored: none";
    // "Ergebnis Löschen" on the now empty list sends the live results, to no address at all.
    const int vorher = posts();
    // The recorder is still active and answers this second question with Yes as well, so the
    // command runs through to the point where it sends.
    f.Spielloeschen->trigger();
    EXPECT_EQ(posts(), vorher) << "the deleted competition's live results stay untouched";
    // Two dialogs come from deleting the data, the question and the success message. The third is
    // the question about the result; a fourth would be an unexpected message.
    EXPECT_EQ(dialoge.summary().size(), 3) << dialoge.summary().join('\n').toStdString();
}

// A delete refused by a trigger stops the command in the middle. The test fixes which tables are
// then empty, which are untouched, and what the operator sees.
TEST_F(Befehle, ADatabaseErrorPartWayKeepsWhatWasEmptiedAndShowsNoSuccess)
{
    // The trigger on MANNSCHAFTEN refuses this one team. It is the fifth table in the order of the
    // command, so four deletes succeed before the error.
    ladeBeispiel("update MANNSCHAFTEN set NAME = 'Gesperrt' where NAME = 'RV Kelbach II';");
    TFormQuendal& f = starte();
    const auto vorher = stand(kWettbewerbsTabellen);
    DialogRecorder dialoge;
    dialoge.frageKnopf = QStringLiteral("BitBtnJa");
    f.DatenLoeschen->trigger();

    // The four tables before the teams are empty and stay so; the teams and every later table are untouched.
    const auto nachher = stand(kWettbewerbsTabellen);
    // Relies on the list being in the order of the command: mid(0, 4) is the part before
    // MANNSCHAFTEN, mid(4) begins with it.
    for (const QString& t : kWettbewerbsTabellen.mid(0, 4))
        EXPECT_TRUE(nachher[t].isEmpty()) << t.toStdString();
    for (const QString& t : kWettbewerbsTabellen.mid(4))
        EXPECT_EQ(nachher[t], vorher[t]) << t.toStdString();
    // The question and the error, nothing else: a success message would make three.
    ASSERT_EQ(dialoge.seen.size(), 2) << dialoge.summary().join('\n').toStdString();
    EXPECT_EQ(dialoge.seen[0].caption, "Daten Löschen");
    EXPECT_EQ(dialoge.seen[1].kind, "QMessageBox");
    EXPECT_TRUE(dialoge.seen[1].text.contains("Mannschaft gesperrt")) << dialoge.seen[1].text.toStdString();
    // The window keeps its old lists until the next re-read.
    EXPECT_EQ(f.IBQSpielListe->RecordCount(), 6);
    // These rows are already gone from the database; the window still shows what it read at its
    // start.
    EXPECT_EQ(f.STWettbewerb->text(), "Kreispokal Radball 2026");
}

// Counterpart to the failure at the teams: QUENDAL is ninth in the order and PERSON eleventh, so
// here the settings row has gone when the error comes and the data module must not keep its copy.
TEST_F(Befehle, AnErrorAfterTheSettingsRowWasDeletedLeavesNoOldRowInMemory)
{
    // The persons are the last table: the settings row is deleted before the error.
    ladeBeispiel("update PERSON set NAME = 'Bleibt' where NAME = 'Hoffmann';");
    TFormQuendal& f = starte();
    ASSERT_EQ(DMQuendal->IBQQuendal->Field(QStringLiteral("APILINK")), api.url());
    DialogRecorder dialoge;
    dialoge.frageKnopf = QStringLiteral("BitBtnJa");
    f.DatenLoeschen->trigger();
    ASSERT_EQ(dialoge.seen.size(), 2);
    EXPECT_TRUE(dialoge.seen[1].text.contains("Person gesperrt")) << dialoge.seen[1].text.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from QUENDAL")), "0");
    // The lists of the window may stay old after an error, but the settings row in memory must
    // match the empty table, since the live address is taken from it.
    EXPECT_TRUE(DMQuendal->IBQQuendal->IsEmpty());
}

// Each case types one name into the dialog and checks whether PERSON grows, how the person is
// marked, and which row the referee list gains.
TEST_F(Befehle, AddingARefereeReusesAPersonOfTheSameNameExactly)
{
    struct Case {
        const char* name;
        const char* vorname;
        bool neuePerson;
        QStringList liste; // the referee list afterwards
    };
    // The expected lists are sorted by character code: the empty name comes first, and "albrecht"
    // in lower case comes after "Schäfer". With the empty names, the full name is empty too,
    // without a comma.
    const Case cases[] = {
        {"Neumann", "Eva", true, {"Hoffmann, Klaus", "Neumann, Eva", "Schäfer, Birgit"}},
        // A player becomes a referee.
        {"Albrecht", "Jonas", false, {"Albrecht, Jonas", "Hoffmann, Klaus", "Schäfer, Birgit"}},
        // Twice in one competition: two rows.
        {"Hoffmann", "Klaus", false, {"Hoffmann, Klaus", "Hoffmann, Klaus", "Schäfer, Birgit"}},
        {"", "", true, {"", "Hoffmann, Klaus", "Schäfer, Birgit"}},
        // Names compare exactly: letter case and trailing blanks make another person.
        {"albrecht", "Jonas", true, {"Hoffmann, Klaus", "Schäfer, Birgit", "albrecht, Jonas"}},
        {"Albrecht ", "Jonas", true, {"Albrecht , Jonas", "Hoffmann, Klaus", "Schäfer, Birgit"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ladeBeispiel();
        TFormQuendal& f = starte();
        // Counted after the reset and before the dialog, so that the later comparison shows
        // exactly one new person or none.
        const int personen = db.scalar(QStringLiteral("select count(*) from PERSON")).toInt();
        QString titel;
        bool fokus = false;
        // Set up before the trigger, because the trigger returns only once the dialog is closed.
        // The lambda runs while it is open and fills the variables captured by reference. A
        // failing ASSERT inside leaves the lambda, not the test.
        answerNextDialog([&](QWidget* w) {
            auto* dlg = qobject_cast<TFormPerson*>(w);
            ASSERT_NE(dlg, nullptr);
            titel = dlg->windowTitle();
            fokus = dlg->focusWidget() == dlg->EditName;
            EXPECT_EQ(dlg->Wettbew, wettbewerb());
            dlg->EditName->setText(QString::fromUtf8(k.name));
            dlg->EditVorname->setText(QString::fromUtf8(k.vorname));
            dlg->BitBtnOK->click();
        });
        DialogRecorder dialoge;
        f.PMSpielleiterEinfuegen->trigger();
        // Questions, messages and errors would be recorded here. The list must be empty, as adding
        // a referee asks and reports nothing.
        EXPECT_TRUE(dialoge.seen.isEmpty()) << dialoge.summary().join('\n').toStdString();
        EXPECT_EQ(titel, "Spielleiter Einfügen");
        EXPECT_TRUE(fokus);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PERSON")).toInt(), personen + (k.neuePerson ? 1 : 0));
        // Found by the exact texts (not NULL for empty ones), marked as referee, listed once more with function 2.
        const QStringList person = db.rows(QStringLiteral("select PERSON_ID, ISTKAMPFRICHTER from PERSON where NAME = :n and "
                                                          "VORNAME = :v and octet_length(NAME) = octet_length(cast(:n as varchar(100)))"),
                                           {{"n", QString::fromUtf8(k.name)}, {"v", QString::fromUtf8(k.vorname)}});
        // SQL ignores trailing blanks when comparing with =, so "Albrecht " would also find
        // "Albrecht". The byte lengths in the query, 9 against 8, keep them apart, and exactly one
        // person must match in every case.
        ASSERT_EQ(person.size(), 1);
        EXPECT_EQ(person[0].section('|', 1), "1");
        // Newest row first: for Hoffmann, who is listed twice, this is the one just added.
        // value(0) gives an empty text if no row was written, so the comparison fails instead of
        // reading past the list.
        EXPECT_EQ(db.rows(QStringLiteral("select WETTBEWERB_ID, KOMMISSAER_ID from QUENDAL_SPIELLEITER where PERSON_ID = :p "
                                         "order by QUENDAL_SPIELLEITER_ID desc"),
                          {{"p", person[0].section('|', 0, 0)}})
                      .value(0),
                  wettbewerb() + "|2");
        EXPECT_EQ(spalte(f.IBQSpielleiter, "VOLLNAME"), k.liste);
    }
}

// Two runs of the same dialog: first a write the database refuses, after which the dialog has to
// stay usable, then a cancelled entry with a name already typed.
TEST_F(Befehle, TheRefereeDialogStaysOpenWhenAStepFailsAndCancelWritesNothing)
{
    TFormQuendal& f = starte();
    const auto vorher = stand({"PERSON", "QUENDAL_SPIELLEITER"});
    bool offenNachFehler = false;
    // Must be active before OK is clicked inside the dialog: the error message opens on top of it,
    // and the click returns only after that message has been answered.
    DialogRecorder dialoge;
    answerNextDialog([&](QWidget* w) {
        auto* dlg = qobject_cast<TFormPerson*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->EditName->setText(QStringLiteral("Gesperrt"));
        dlg->EditVorname->setText(QStringLiteral("Gerd"));
        dlg->BitBtnOK->click();
        // Visible means the dialog is still running, and result 0 means it was not accepted. Both
        // are read before Cancel, which ends it.
        offenNachFehler = dlg->isVisible() && dlg->result() == 0;
        // The trigger outside waits for the dialog, so every path through the lambda has to close
        // it.
        dlg->BitBtnAbbrechen->click();
    });
    f.PMSpielleiterEinfuegen->trigger();
    EXPECT_TRUE(offenNachFehler);
    ASSERT_EQ(dialoge.seen.size(), 1);
    EXPECT_TRUE(dialoge.seen[0].text.contains("Spielleiter gesperrt")) << dialoge.seen[0].text.toStdString();
    // The person committed before the failing step stays; no referee row.
    EXPECT_EQ(geaendert(vorher, stand({"PERSON", "QUENDAL_SPIELLEITER"})), QStringList{"PERSON"});
    // Marking the person as referee belongs to the part that was committed before the refused
    // insert.
    EXPECT_EQ(db.scalar(QStringLiteral("select ISTKAMPFRICHTER from PERSON where NAME = 'Gesperrt'")), "1");

    // Cancel with names typed writes nothing.
    const auto davor = stand({"PERSON", "QUENDAL_SPIELLEITER"});
    answerNextDialog([](QWidget* w) {
        auto* dlg = qobject_cast<TFormPerson*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->EditName->setText(QStringLiteral("Nie"));
        dlg->BitBtnAbbrechen->click();
    });
    f.PMSpielleiterEinfuegen->trigger();
    EXPECT_TRUE(geaendert(davor, stand({"PERSON", "QUENDAL_SPIELLEITER"})).isEmpty());
}

// Runs both starting situations, with and without a match day, and closes the dialog with OK and
// with Cancel in each.
TEST_F(Befehle, RemarksOfTheMatchDayOrOfANewBareMatchDayRow)
{
    struct Case {
        const char* was;
        const char* vorbereitung;
        bool ok;
    };
    // The preparation is appended to the reset script, so it is in place before the window starts.
    // The stored text has a line break, to see that the memo shows it as two lines.
    const Case cases[] = {
        {"match day, OK", "update SPIELTAGE set BEMERKUNGEN = 'Halle kalt' || ascii_char(10) || 'Zeile 2';", true},
        {"match day, cancel", "update SPIELTAGE set BEMERKUNGEN = 'Halle kalt' || ascii_char(10) || 'Zeile 2';", false},
        {"no match day, OK", "delete from SPIELTAGE;", true},
        {"no match day, cancel", "delete from SPIELTAGE;", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.was);
        ladeBeispiel(k.vorbereitung);
        // Derived from the table instead of the case name, and it selects below which text must be
        // shown and which row is expected.
        const bool mitSpieltag = db.scalar(QStringLiteral("select count(*) from SPIELTAGE")) == "1";
        TFormQuendal& f = starte();
        const auto vorher = stand({"SPIELTAGE"});
        QString gezeigt;
        answerNextDialog([&](QWidget* w) {
            auto* dlg = qobject_cast<TFormBemerkungen*>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), "Bemerkungen");
            gezeigt = dlg->MemoBemerkungen->toPlainText();
            // Line break and umlauts have to come back from the database unchanged. The same text
            // is typed before Cancel, where it must not be stored.
            dlg->MemoBemerkungen->setPlainText(QStringLiteral("Boden rutschig\nÄrger mit Ölflecken"));
            (k.ok ? dlg->BitBtnOK : dlg->BitBtnAbbrechen)->click();
        });
        f.Bemerkungen->trigger();
        EXPECT_EQ(gezeigt, mitSpieltag ? "Halle kalt\nZeile 2" : "");
        const QStringList zeilen = db.rows(QStringLiteral("select coalesce(WETTBEWERB_ID, 0), coalesce(SPIELTAG, 'null'), "
                                                          "coalesce(AUSTRAGUNGSORTE_ID, 0), BEMERKUNGEN from SPIELTAGE"));
        if (!k.ok) {
            EXPECT_TRUE(geaendert(vorher, stand({"SPIELTAGE"})).isEmpty());
        } else if (mitSpieltag) {
            ASSERT_EQ(zeilen.size(), 1);
            // Takes everything from the fourth column onwards, so the remark stays whole even if
            // it contained the separator. The number of the match day in the second column must
            // still be 1.
            EXPECT_EQ(zeilen[0].section('|', 3), "Boden rutschig\nÄrger mit Ölflecken");
            EXPECT_EQ(zeilen[0].section('|', 1, 1), "1");
        } else {
            // A row that holds the text and nothing else.
            EXPECT_EQ(zeilen, QStringList{"0|null|0|Boden rutschig\nÄrger mit Ölflecken"});
        }
    }
}

// Clicks OK twice in one dialog: the first text is refused by the trigger on SPIELTAGE, the second
// is accepted.
TEST_F(Befehle, ARemarkThatCannotBeStoredKeepsTheDialogOpenWithItsText)
{
    TFormQuendal& f = starte();
    bool offen = false;
    QString text;
    // Starts at a value that the dialog does not return here, so a lambda that never ran is not
    // mistaken for a result.
    int ergebnis = -1;
    DialogRecorder dialoge;
    answerNextDialog([&](QWidget* w) {
        auto* dlg = qobject_cast<TFormBemerkungen*>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->MemoBemerkungen->setPlainText(QStringLiteral("wird abgelehnt"));
        // Returns after the recorder has answered the error message, so the state read next is the
        // one the operator finds after the failure.
        dlg->BitBtnOK->click();
        offen = dlg->isVisible();
        text = dlg->MemoBemerkungen->toPlainText();
        // A second try with another text is stored.
        dlg->MemoBemerkungen->setPlainText(QStringLiteral("wird gespeichert"));
        dlg->BitBtnOK->click();
        ergebnis = dlg->result();
    });
    f.Bemerkungen->trigger();
    EXPECT_TRUE(offen);
    EXPECT_EQ(text, "wird abgelehnt");
    // Two clicks but one message: the second attempt succeeds silently.
    ASSERT_EQ(dialoge.seen.size(), 1);
    EXPECT_TRUE(dialoge.seen[0].text.contains("Bemerkung abgelehnt")) << dialoge.seen[0].text.toStdString();
    // 1 is QDialog::Accepted, so the dialog closed as it does after a successful first attempt.
    EXPECT_EQ(ergebnis, 1);
    EXPECT_EQ(db.rows(QStringLiteral("select BEMERKUNGEN from SPIELTAGE")), QStringList{"wird gespeichert"});
}

TEST_F(Befehle, TheRemarksMemoHoldsAtMost30000Characters)
{
    TFormQuendal& f = starte();
    answerNextDialog([&](QWidget* w) {
        auto* dlg = qobject_cast<TFormBemerkungen*>(w);
        ASSERT_NE(dlg, nullptr);
        // Ten characters above the limit. Only 30000 may arrive in the table, and the text is set
        // in one call, so the limit has to hold for more than typed keys.
        dlg->MemoBemerkungen->setPlainText(QString(30010, QLatin1Char('x')));
        dlg->BitBtnOK->click();
    });
    f.Bemerkungen->trigger();
    EXPECT_EQ(db.scalar(QStringLiteral("select char_length(BEMERKUNGEN) from SPIELTAGE")), "30000");
}

// Enters two results in one session and follows them through the dialog, the table, the live API
// and the list behind it.
TEST_F(Befehle, EnteringResultsReReadsTheListAndSelectsTheMatchTheDialogEndedOn)
{
    TFormQuendal& f = starte();
    // Row 1 is match 2, so the dialog must open there and not at the top of the list.
    f.DBGridSpiele->selectRow(1);
    QStringList titel;
    answerNextDialog([&](QWidget* w) {
        auto* dlg = qobject_cast<TFormErgebnisse*>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Wettbew, wettbewerb());
        titel << dlg->windowTitle();
        dlg->EHalbzeit1->setText("1");
        dlg->EHalbzeit2->setText("0");
        dlg->EGesamt1->setText("3");
        dlg->EGesamt2->setText("1");
        // The arrow saves match 2 as 3:1 and moves on to match 3. The scores typed after it
        // therefore belong to match 3, and OK saves those as 2:2.
        dlg->SBDown->click();
        titel << dlg->windowTitle();
        dlg->EGesamt1->setText("2");
        dlg->EGesamt2->setText("2");
        dlg->BitBtnOK->click();
    });
    f.SpielErgebnisse->trigger();
    EXPECT_EQ(titel, (QStringList{"Ergebnisse   Spiel Nr.:   2", "Ergebnisse   Spiel Nr.:   3"}));
    // Half-time scores were typed for match 2 only; match 3 must not inherit them and reads empty.
    EXPECT_EQ(db.rows(QStringLiteral("select REIHENFOLGE, HALBZEITTORE1, HALBZEITTORE2, TORE1, TORE2, GESPIELT from SPIELE "
                                     "where GESPIELT = 'j' order by REIHENFOLGE")),
              (QStringList{"2|1|0|3|1|j", "3|||2|2|j"}));
    // Every saved result is sent, whatever the mode ("0" here).
    EXPECT_EQ(posts(), 2);
    EXPECT_EQ(zelle(f.IBQSpielListe, 1, "TORE1"), "3");
    EXPECT_EQ(zelle(f.IBQSpielListe, 2, "TORE1"), "2");
    EXPECT_EQ(f.IBQSpielListe->Field(QStringLiteral("SPIEL_ID")), spielId(3));
    // The dialog was opened on row 1 and ended on match 3, so after the re-read row 2 is selected.
    EXPECT_EQ(f.DBGridSpiele->currentIndex().row(), 2);
}

// Cancel drops what is typed but cannot take back what an arrow has already saved. The list must
// then be read anew, and must stay as it was if nothing was saved.
TEST_F(Befehle, CancelAfterASavedResultReReadsTheListAsOkDoes)
{
    struct Case {
        const char* was;
        const char* tore1; // final score typed for match 1
        const char* tore2;
        bool pfeil;        // the down arrow pressed before Cancel
        bool gespeichert;  // the arrow saved match 1
    };
    // First case: 4:0 is complete, so the arrow saves match 1 and shows match 2. Second: the
    // missing second score fails the check, nothing is saved. Third: no arrow, so Cancel discards
    // the scores.
    const Case cases[] = {
        {"saved with the arrow, then Cancel", "4", "0", true, true},
        {"a failed check at the arrow, then Cancel", "4", "", true, false},
        {"typed only, then Cancel", "4", "0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        ladeBeispiel();
        TFormQuendal& f = starte();
        // The name as the window first read it. It is expected again where the list is not
        // re-read, although the database holds 'verlegt' by then.
        const QString spielname4 = zelle(f.IBQSpielListe, 3, "SPIELNAME");
        const int postsVorher = posts();
        DialogRecorder dialoge;
        answerNextDialog([&](QWidget* w) {
            auto* dlg = qobject_cast<TFormErgebnisse*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->EGesamt1->setText(c.tore1);
            dlg->EGesamt2->setText(c.tore2);
            if (c.pfeil)
                dlg->SBDown->click();
            // Changed from outside meanwhile: the list shows it only when it is read anew.
            db.exec(QStringLiteral("update SPIELE set SPIELNAME = 'verlegt' where REIHENFOLGE = 4"));
            dlg->BitBtnAbbrechen->click();
        });
        f.SpielErgebnisse->trigger();
        EXPECT_EQ(db.scalar(QStringLiteral("select coalesce(TORE1, '') from SPIELE where REIHENFOLGE = 1")),
                  c.gespeichert ? "4" : "");
        // Only the failed check shows a message; the saved and the merely typed case must stay
        // silent.
        EXPECT_EQ(dialoge.seen.size(), c.pfeil && !c.gespeichert ? 1 : 0) << dialoge.summary().join('\n').toStdString();
        EXPECT_EQ(posts() - postsVorher, c.gespeichert ? 1 : 0);
        // Read anew after a save, with the match the dialog ended on selected (match 2).
        EXPECT_EQ(zelle(f.IBQSpielListe, 0, "TORE1"), c.gespeichert ? "4" : "");
        EXPECT_EQ(zelle(f.IBQSpielListe, 3, "SPIELNAME"), c.gespeichert ? QStringLiteral("verlegt") : spielname4);
        // No match is selected by the test, so the list is on row 0 at first. After a save the
        // dialog ended on match 2, which is row 1.
        EXPECT_EQ(f.IBQSpielListe->RecNo(), c.gespeichert ? 1 : 0);
        if (c.gespeichert) {
            EXPECT_EQ(f.IBQSpielListe->Field(QStringLiteral("SPIEL_ID")), spielId(2));
            EXPECT_EQ(f.DBGridSpiele->currentIndex().row(), 1);
        }
    }
}

// Counts the show events the window system sends of its own, as when a minimised window is restored.
class FensterSystemZeigen : public QObject {
public:
    int anzahl = 0;

protected:
    // A show caused by the program itself is not spontaneous and is not counted. Returning false
    // passes the event on, so the dialog handles it as it would without the filter.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show && e->spontaneous())
            ++anzahl;
        return false;
    }
};

// Reads both kinds of field used in the cases through one call. For another widget, or a null
// pointer, it returns a fixed text that no case expects.
QString feldText(QWidget* feld)
{
    if (auto* e = qobject_cast<QLineEdit*>(feld))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(feld))
        return m->toPlainText();
    return QStringLiteral("(kein Eingabefeld)");
}

// The dialogs fill their fields from the database when shown. Being shown again by the window
// system must not repeat that and overwrite what was typed.
TEST_F(Befehle, TypedInputSurvivesTheWindowSystemShowingTheDialogAgain)
{
    // Stored before the window starts, so that fields have known contents that differ from the
    // typed text; a second read would bring them back and be noticed.
    db.exec(QStringLiteral("update SPIELTAGE set BEMERKUNGEN = 'Halle kalt'"));
    db.exec(QStringLiteral("update SPIELE set TORE1 = '3', TORE2 = '1', BEMERKUNG = 'Licht' where REIHENFOLGE = 1"));
    TFormQuendal& f = starte();
    struct Case {
        const char* was;
        std::function<void()> oeffne;           // shows the dialog modally, as its caller does
        std::function<QWidget*(QWidget*)> feld; // the field the operator types into
        QString gezeigt;                        // what the showing read from the database
        const char* getippt;
    };
    // The casts to the form types are unchecked, so oeffne and feld of a case must belong to the
    // same dialog.
    const Case cases[] = {
        {"result entry", [&] { f.SpielErgebnisse->trigger(); },
         [](QWidget* d) { return static_cast<TFormErgebnisse*>(d)->EGesamt1; }, "3", "12"},
        {"remarks", [&] { f.Bemerkungen->trigger(); },
         [](QWidget* d) { return static_cast<TFormBemerkungen*>(d)->MemoBemerkungen; }, "Halle kalt", "Boden nass"},
        {"match protocol information",
         [&] {
             TFormSpielleiter d(&f);
             // The match is set before exec(), because the dialog reads its remark when it is
             // shown.
             d.SpielId = spielId(1);
             d.exec();
         },
         [](QWidget* d) { return static_cast<TFormSpielleiter*>(d)->EVorkommnisse; }, "Licht", "Tor defekt"},
        {"upload", [&] { f.Upload->trigger(); }, [](QWidget* d) { return static_cast<TFormUpload*>(d)->EVerantwortlich; },
         "", "Jana Roth"},
        {"options", [&] { f.Optionen->trigger(); }, [](QWidget* d) { return static_cast<TFormOptionen*>(d)->EAPILink; },
         api.url(), "https://live.example/neu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        // A new counter for each case, declared outside the lambda so that it outlives the
        // dialog's use of it as a filter.
        FensterSystemZeigen zaehler;
        QString vorher, nachher;
        bool gezeigt = false;
        answerNextDialog([&](QWidget* d) {
            gezeigt = true;
            d->installEventFilter(&zaehler);
            QWidget* feld = c.feld(d);
            vorher = feldText(feld);
            // Ctrl+A selects the old content, so typing replaces it: "3" becomes "12" and not
            // "312".
            QTest::keyClick(feld, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(feld, QString::fromUtf8(c.getippt));
            // Minimised and restored: the window system shows the dialog again.
            d->setWindowState(Qt::WindowMinimized);
            // Lets the events of the state change arrive before the next step; otherwise
            // minimising and restoring might cancel out before the dialog was shown again.
            QApplication::processEvents();
            d->setWindowState(Qt::WindowNoState);
            QApplication::processEvents();
            nachher = feldText(feld);
            d->removeEventFilter(&zaehler);
            // Ends the dialog without OK, whatever its type, so that the waiting call in oeffne
            // returns.
            static_cast<QDialog*>(d)->reject();
        });
        c.oeffne();
        // If the dialog never opened, the lambda did not run and both texts below would just be
        // their empty start values.
        ASSERT_TRUE(gezeigt);
        // The core check is worthless unless a second showing really took place, hence at least
        // one counted event is required.
        EXPECT_GE(zaehler.anzahl, 1) << "the window system showed nothing again";
        EXPECT_EQ(vorher, c.gezeigt);
        EXPECT_EQ(nachher, QString::fromUtf8(c.getippt));
    }
}

TEST_F(Befehle, ResultEntryOpensAlsoOnAnEmptyList)
{
    ladeBeispiel(kLeer);
    TFormQuendal& f = starte();
    // The start values are the opposite of what is expected, so the checks fail if the dialog
    // never opens and the lambda does not run.
    QString spiel = QStringLiteral("nicht gesetzt"), titel;
    bool hoch = true, runter = true;
    answerNextDialog([&](QWidget* w) {
        auto* dlg = qobject_cast<TFormErgebnisse*>(w);
        ASSERT_NE(dlg, nullptr);
        spiel = dlg->Spiel;
        titel = dlg->windowTitle();
        hoch = dlg->SBHoch->isEnabled();
        runter = dlg->SBDown->isEnabled();
        dlg->BitBtnAbbrechen->click();
    });
    f.SpielErgebnisse->trigger();
    EXPECT_EQ(spiel, "");
    EXPECT_EQ(titel, "Ergebnisse   Spiel Nr.:   ");
    // With no match there is nothing before or after to move to, so both arrows must be disabled.
    EXPECT_FALSE(hoch);
    EXPECT_FALSE(runter);
}

// Follows the mode through three visits to the dialog and compares the label in the window with
// the settings row of the data module.
TEST_F(Befehle, OptionsReReadTheSettingsRowAndSetTheUploadLabel)
{
    TFormQuendal& f = starte();
    ASSERT_EQ(f.LUploadAnzeige->text(), "Upload ist NICHT aktiv!");
    struct Case {
        int item;
        bool ok;
        const char* label;
        const char* modus; // as the data module's settings row reads afterwards
    };
    // The cases build on each other without a reset. OK with 1 clears the label, Cancel with 0
    // leaves the mode at "1", and OK with 0 brings the label back. The order therefore matters.
    const Case cases[] = {{1, true, "", "1"}, {0, false, "", "1"}, {0, true, "Upload ist NICHT aktiv!", "0"}};
    for (const Case& k : cases) {
        QString wettb;
        answerNextDialog([&](QWidget* w) {
            auto* dlg = qobject_cast<TFormOptionen*>(w);
            ASSERT_NE(dlg, nullptr);
            wettb = dlg->Wettbewerb;
            dlg->SetItemIndex(k.item);
            (k.ok ? dlg->BitBtnOK : dlg->BitBtnAbbrechen)->click();
        });
        f.Optionen->trigger();
        EXPECT_EQ(wettb, wettbewerb());
        EXPECT_EQ(f.LUploadAnzeige->text(), k.label) << k.item << k.ok;
        // Read from the data module and not from the table, which shows that its copy of the row
        // was refreshed after OK.
        EXPECT_EQ(DMQuendal->IBQQuendal->Field(QStringLiteral("LIVEUPLOAD")), k.modus) << k.item << k.ok;
    }
}

TEST_F(Befehle, InfoShowsTheInformationDialogOfQuendal)
{
    TFormQuendal& f = starte();
    QString produkt;
    answerNextDialog([&](QWidget* w) {
        auto* dlg = qobject_cast<TFormInfo*>(w);
        ASSERT_NE(dlg, nullptr);
        produkt = dlg->ProductName->text();
        dlg->BitBtnAbbrechen->click();
    });
    DialogRecorder dialoge;
    f.Info->trigger();
    EXPECT_EQ(produkt, "Quendal");
    EXPECT_TRUE(dialoge.seen.isEmpty()) << dialoge.summary().join('\n').toStdString();
}

// First runs the command with no such program in the folder, then with a small script in its place
// that records how it was started.
TEST_F(Befehle, RemoteSupportStartsRustdeskFromTheInstallationFolderOrSaysItIsMissing)
{
    TFormQuendal& f = starte();
    const QString ordner = TestInstallation::instance().folder();
    // The name is appended directly, so the folder text has to end with a separator.
    const QString programm = ordner + "rustdesk";
    const QString aus = ordner + "rustdesk.out";
    // Removes leftovers of an earlier run: an old program would spoil the first half, an old
    // output file the second.
    QFile::remove(programm);
    QFile::remove(aus);
    {
        DialogRecorder dialoge;
        f.Fernwartung->trigger();
        ASSERT_EQ(dialoge.seen.size(), 1);
        EXPECT_EQ(dialoge.seen[0].kind, "TFormFehler");
        EXPECT_EQ(dialoge.summary(), QStringList{"Fernwartung   ---   Meldung | Modul Rustdesk ist NICHT vorhanden!"});
        EXPECT_EQ(dialoge.seen[0].button, "Abbrechen");
    }
    QFile s(programm);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // The script writes its working directory and the number of its arguments. It writes to a
    // temporary name and renames the file at the end, so the waiting loop below never finds it
    // half written.
    s.write("#!/bin/sh\n{ pwd; echo \"$#\"; } > \"$(dirname \"$0\")/rustdesk.out.tmp\"\nmv \"$(dirname \"$0\")/rustdesk.out.tmp\" \"$(dirname \"$0\")/rustdesk.out\"\n");
    s.close();
    // A file written through QFile is not executable by itself; without this the script could not
    // be started as a program.
    s.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    DialogRecorder dialoge;
    f.Fernwartung->trigger();
    QElapsedTimer t;
    t.start();
    // The command does not wait for the program it starts, so the output is polled every 20 ms for
    // up to 5 seconds. If it never appears, opening the file fails the test.
    while (!QFile::exists(aus) && t.elapsed() < 5000)
        QThread::msleep(20);
    QFile o(aus);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    // Expected are the installation folder as working directory and no arguments. The canonical
    // path is used so that symbolic links in the folder name do not matter.
    EXPECT_EQ(QString::fromUtf8(o.readAll()), QDir(ordner).canonicalPath() + "\n0\n");
    EXPECT_TRUE(dialoge.seen.isEmpty());
    QFile::remove(programm);
    QFile::remove(aus);
}

// Closing here has no effect beyond this window, since SetUp replaced the program-end hook and the
// suite turned off quitting with the last window.
TEST_F(Befehle, QuitClosesTheMainWindow)
{
    TFormQuendal& f = starte();
    ASSERT_TRUE(f.isVisible());
    f.Beenden->trigger();
    EXPECT_FALSE(f.isVisible());
}

} // namespace
