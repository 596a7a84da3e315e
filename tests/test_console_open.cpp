// The console's opening and closing on a real database, watched by a listener in another
// process: the order of writes and procedures, card rows, standings request, goals and names,
// the two display commands, the live results at opening, and the main window's play command.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

#include "Audio.h"
#include "Clock.h"
#include "ConsoleFixture.h"
#include "DMQuendal.h"
#include "DialogAnswer.h"
#include "Dialogs.h"
#include "FormQuendal.h"
#include "FormSpielen.h"
#include "Klaenge.h"
#include "TMyThreadTimer.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "Xml.h"

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one, and not in the unnamed namespace below. With it a failed comparison
// prints the quoted text and not a dump of the object's bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Zustand = TFormSpielen::TUhrZustand;

using konsole::beantworte;
using konsole::weiter;

// Each scoreboard procedure notes what it sees committed when it runs: the court's standings
// requests (A), scoreboard rows (T), open matches (b) and card rows (K). So the log shows the
// procedures in order and that every write before them was committed.
const char* kProtokoll = R"(
create table PROZLOG (NR integer not null primary key, EINTRAG varchar(100));
create generator GEN_PROZLOG;
create exception ZEILE_ABGELEHNT 'Anzeige abgelehnt';
set term ^ ;
create trigger PROZLOG_BI for PROZLOG before insert as begin new.NR = gen_id(GEN_PROZLOG, 1); end^
create procedure PROZ_LOG (NAME varchar(20)) as
begin
  insert into PROZLOG (EINTRAG) select :NAME
    || ' A' || (select count(*) from ANZEIGE where FLAECHE = '0' and ART = 'TabelleSpiel')
    || ' T' || (select count(*) from ANZEIGETORE where FLAECHE = '0')
    || ' b' || (select count(*) from SPIELE where GESPIELT = 'b')
    || ' K' || (select count(*) from KARTEVERGEBEN)
  from RDB$DATABASE;
end^
alter procedure TABELLESPIEL1 as begin execute procedure PROZ_LOG('TABELLESPIEL1'); execute procedure TABELLE_AKTUALISIEREN('0'); post_event 'TabelleSpiel1'; end^
alter procedure TOR1 as begin execute procedure PROZ_LOG('TOR1'); execute procedure TABELLE_AKTUALISIEREN('0'); post_event 'Tor1'; end^
alter procedure SPIELSTART1 as begin execute procedure PROZ_LOG('SPIELSTART1'); execute procedure TABELLE_AKTUALISIEREN('0'); post_event 'Spielstart1'; end^
alter procedure STOPZEIT1 as begin execute procedure PROZ_LOG('STOPZEIT1'); execute procedure TABELLE_AKTUALISIEREN('0'); post_event 'StopZeit1'; end^
alter procedure STARTZEIT1 as begin execute procedure PROZ_LOG('STARTZEIT1'); post_event 'StartZeit1'; end^
alter procedure SPIELENDE1 as begin execute procedure PROZ_LOG('SPIELENDE1'); execute procedure TABELLE_AKTUALISIEREN('0'); post_event 'Spielende1'; end^
create trigger ANZEIGETORE_ABLEHNEN for ANZEIGETORE before insert as
begin
  if (new.SPIELNAME = 'Abgelehnt') then exception ZEILE_ABGELEHNT;
end^
create exception SPIEL_GESPERRT 'Spiel gesperrt'^
create trigger SPIELE_SPERRE for SPIELE before update as
begin
  if (new.SPIELNAME = 'Gesperrt' and new.GESPIELT <> 'b') then exception SPIEL_GESPERRT;
end^
set term ; ^
commit;
)";

// Beside the sample's two active players per team: a third one for RSV Grünwalde, one who no
// longer plays for RV Kelbach I, and a roster row whose person is gone.
const char* kKader = R"(
insert into PERSON (PERSON_ID, NAME, VORNAME, ISTSPORTLER) values (null, 'Hartmann', 'Nils', '1');
insert into PERSON (PERSON_ID, NAME, VORNAME, ISTSPORTLER) values (null, 'Ilg', 'Ole', '1');
insert into MANNSCHAFT_PERSON (MANNSCHAFT_PERSON_ID, MANNSCHAFT_ID, PERSON_ID, STAMM, AKTIV)
  select null, M.MANNSCHAFTEN_ID, P.PERSON_ID, 'ja', 'ja' from MANNSCHAFTEN M, PERSON P
  where M.NAME = 'RSV Grünwalde' and P.NAME = 'Hartmann';
insert into MANNSCHAFT_PERSON (MANNSCHAFT_PERSON_ID, MANNSCHAFT_ID, PERSON_ID, STAMM, AKTIV)
  select null, M.MANNSCHAFTEN_ID, P.PERSON_ID, 'ja', 'nein' from MANNSCHAFTEN M, PERSON P
  where M.NAME = 'RV Kelbach I' and P.NAME = 'Ilg';
insert into MANNSCHAFT_PERSON (MANNSCHAFT_PERSON_ID, MANNSCHAFT_ID, PERSON_ID, STAMM, AKTIV)
  select null, M.MANNSCHAFTEN_ID, 99999, 'ja', 'ja' from MANNSCHAFTEN M where M.NAME = 'RV Kelbach I';
commit;
)";


// The sample tournament with the procedure log and the rosters above, once per binary.
void datenbank() { konsole::datenbank(QString::fromUtf8(kProtokoll) + QString::fromUtf8(kKader)); }

// The database as a test finds it: no match open, no card row, no scoreboard row; the court
// has an old standings request, another court and another kind of row have theirs.
void grundzustand(TestConnection& db)
{
    // The shared reset runs first and the statements below build on it. The competition number 999
    // marks the three old display rows, so a test can tell them from the request a console writes,
    // which carries the real competition's id.
    konsole::grundzustand(db);
    db.exec("delete from ANZEIGE");
    db.exec("insert into ANZEIGE (FLAECHE, ART, WETTBEWERB_ID) values ('0', 'TabelleSpiel', 999)");
    db.exec("insert into ANZEIGE (FLAECHE, ART, WETTBEWERB_ID) values ('1', 'TabelleSpiel', 999)");
    db.exec("insert into ANZEIGE (FLAECHE, ART, WETTBEWERB_ID) values ('0', 'Diashow', 999)");
    // The first match gets long and short team names that differ, since equal ones could not show
    // which of the two a label or a field of the scoreboard row was filled from. The value '1' set
    // below selects the long names for the console.
    db.exec("update SPIELE set ART = 'n', ANSPIEL = 'RV Kelbach I', ANZEIGE1 = 'Kelbach I', ANZEIGE2 = 'Grünwalde' "
            "where REIHENFOLGE = 1");
    db.exec("update WETTBEWERB set ANZEIGEINSPIEL = '1'");
    db.exec("delete from PROZLOG");
}

using konsole::Ereignisse;

// What a live API received: the played flags of the matches by order number.
QMap<QString, QString> gespieltImDokument(const QByteArray& body)
{
    // The map's keys are the order numbers as text, so a caller looks a match up with value("1"),
    // and its size is the number of matches in the document.
    QMap<QString, QString> r;
    const auto spiele = konsole::liveSpiele(body);
    for (auto it = spiele.begin(); it != spiele.end(); ++it)
        r.insert(it.key(), it.value().value(QStringLiteral("Gespielt")));
    return r;
}

// ---------------------------------------------------------------------------------------------
// The console on its own

class ConsoleOpen : public ::testing::Test {
protected:
    // Both scripts have to be decoded as UTF-8: the roster inserts find their team by names such
    // as 'RSV Grünwalde', and a wrongly decoded name would match no team and insert no row without
    // any error.
    static void SetUpTestSuite() { konsole::einrichten(QString::fromUtf8(kProtokoll) + QString::fromUtf8(kKader)); }
    static void TearDownTestSuite() { konsole::abbauen(); }

    void SetUp() override
    {
        // This global flag outlives a test, and the sound test leaves it true after its last case.
        // Clearing it here keeps the end-of-time sound out of the other tests.
        SoundVorhanden = false;
        grundzustand(db);
        wettbewerb = db.scalar("select ID from WETTBEWERB");
        spiel = spielId(1);
        team1 = db.scalar("select MANNSCHAFT1_ID from SPIELE where REIHENFOLGE = 1");
        team2 = db.scalar("select MANNSCHAFT2_ID from SPIELE where REIHENFOLGE = 1");
    }

    // Tests name a match by its place in the order of play and look its key up here, so that no
    // test depends on a particular SPIEL_ID.
    QString spielId(int nr) { return db.scalar("select SPIEL_ID from SPIELE where REIHENFOLGE = " + QString::number(nr)); }

    // The member has the same name as the namespace. This compiles because the lookup of a name
    // before :: ignores functions, so konsole:: still means the namespace here.
    std::unique_ptr<TFormSpielen> konsole(const QString& s) { return konsole::konsole(db, wettbewerb, s); }
    // A console whose opening ran as the first showing runs it, without the showing.
    std::unique_ptr<TFormSpielen> geoeffnet(const QString& s) { return konsole::geoeffnet(db, wettbewerb, s); }

    QString zeile() { return konsole::zeile(db); }
    QString zeilenId() { return konsole::zeilenId(db); }
    QStringList anzeige()
    {
        // In SQL a null operand makes the whole concatenation null, hence the coalesce around the
        // two columns that may be empty. The order by ANZEIGE_ID lets the tests take a newly
        // written request as the last entry.
        return db.rows("select FLAECHE || '|' || ART || '|' || WETTBEWERB_ID || '|' || coalesce(SEITE, 'null') || '|' || "
                       "coalesce(BLAETTERN, 'null') from ANZEIGE order by ANZEIGE_ID");
    }
    QString gespielt(const QString& s) { return db.scalar("select GESPIELT from SPIELE where SPIEL_ID = :s", {{"s", s}}); }
    // Reading also empties the log, so each call returns just the procedures that ran since the
    // previous one. Tests call it without using the result to drop the entries of their
    // preparation.
    QStringList prozeduren()
    {
        const QStringList r = db.rows("select EINTRAG from PROZLOG order by NR");
        db.exec("delete from PROZLOG");
        return r;
    }

    TestConnection db;
    QString wettbewerb, spiel, team1, team2;
};

TEST_F(ConsoleOpen, ShownConsoleOpensOnceInOrderAndClosesAgain)
{
    // The listener is set up before the console opens, so that the events of the opening itself
    // are among those collected.
    Ereignisse ereignisse;
    auto f = konsole(spiel);
    f->Tore1Alt = "";
    const QString neueAnfrage = "0|TabelleSpiel|" + wettbewerb + "|null|null";
    bool geprueft = false;
    // exec() further down runs its own event loop until done() is called, so the answer has to be
    // registered before it. The checks run inside that loop, and geprueft proves afterwards that
    // they were reached at all.
    beantworte<TFormSpielen>([&](TFormSpielen* w) {
        ASSERT_EQ(w, f.get());
        geprueft = true;
        // Opened: state, texts and everything written and announced.
        EXPECT_EQ(f->windowTitle(), "Spiel   ---   1   RV Kelbach I - RSV Grünwalde");
        EXPECT_EQ(f->StAnspiel->text(), "Anspiel:\r\nRV Kelbach I");
        EXPECT_EQ(f->STMannschaftLinks->text(), "RV Kelbach I");
        EXPECT_EQ(f->STMannschaftrechts->text(), "RSV Grünwalde");
        EXPECT_EQ(f->MLinksId, team1);
        EXPECT_EQ(f->MRechtsId, team2);
        EXPECT_EQ(QStringList({f->STSpielzeit->text(), f->STVLZeitrechts->text(), f->STPausenZeit->text(), f->STHalbzeit->text()}),
                  QStringList({"7:00", "1:00", "2:00", "1"}));
        // The numbers behind the texts, as pairs of minutes and seconds: 7 and 0 for "7:00", 1 and
        // 0 for "1:00", 2 and 0 for "2:00". Texts and numbers are separate members, so both are
        // checked.
        EXPECT_EQ(QList<int>({f->MRest, f->SRest, f->MVLRechts, f->SVLRechts, f->MPausenZeit, f->SPausenZeit, f->Verletzungszeit}),
                  QList<int>({7, 0, 1, 0, 2, 0, 1}));
        EXPECT_EQ(f->UhrZustand(), Zustand::STOPPED);
        EXPECT_FALSE(f->SeitenTausch);
        EXPECT_TRUE(f->BitBtnOK->isEnabled());
        EXPECT_TRUE(f->BitBtnAbbrechen->isEnabled());
        ASSERT_NE(f->Timer, nullptr);
        EXPECT_FALSE(f->Timer->Enabled());
        EXPECT_EQ(gespielt(spiel), "b");
        // The scoreboard row as 13 fields joined by a bar. Minutes and seconds are plain numbers
        // without padding, so "7:00" reads 7:0 here. Then follow the half, the long and short name
        // of each team, the goals, the team ids, the kind, the match's name and its id.
        EXPECT_EQ(zeile(), "7:0|1|RV Kelbach I|Kelbach I|RSV Grünwalde|Grünwalde|0|0|" + team1 + "|" + team2 +
                               "|n|Vorrunde Spiel 1|" + spiel);
        // The court's own old request is gone and a new one stands in its place, while the row of
        // court 1 and the Diashow row of court 0 are untouched. An opening that deleted by court
        // alone or by kind alone would fail here.
        EXPECT_EQ(anzeige(), QStringList({"1|TabelleSpiel|999|null|null", "0|Diashow|999|null|null", neueAnfrage}));
        // The standings request and the card rows were committed before the standings ran,
        // each row before the procedure that announces it.
        EXPECT_EQ(prozeduren(), QStringList({"TABELLESPIEL1 A1 T0 b1 K5", "TOR1 A1 T1 b1 K5", "SPIELSTART1 A1 T1 b1 K5",
                                             "STOPZEIT1 A1 T1 b1 K5"}));
        // The database hands a posted event to listeners only when its transaction commits, so
        // their arrival also shows that the procedures' own transactions were completed.
        EXPECT_EQ(ereignisse.neue(db), QStringList({"TabelleSpiel1", "Tor1", "Spielstart1", "StopZeit1"}));

        // Returning from one of the console's own dialogs does not open it again.
        f->SBStarten->click();
        SeenDialog seen;
        // The answer is registered before the command because the refusal is a modal dialog:
        // trigger() does not return until it is closed.
        clickInNextDialog("BitBtnAbbrechen", &seen);
        f->TabelleAnzeigen->trigger();
        EXPECT_EQ(seen.text, "Tabelle kann NUR angezeigt werden, wenn die Zeit angehalten wurde!!!");
        // Delivers the events still queued from the dialog's closing, such as the console's
        // activation. If they opened the console again, the log checked below would begin with
        // TABELLESPIEL1 and not with STARTZEIT1.
        QApplication::processEvents();
        f->Anhalten->trigger();
        EXPECT_EQ(prozeduren(), QStringList({"STARTZEIT1 A1 T1 b1 K5", "STOPZEIT1 A1 T1 b1 K5"}));
        EXPECT_EQ(ereignisse.neue(db), QStringList({"StartZeit1", "StopZeit1"}));
        f->done(mr::Cancel);
    });
    EXPECT_EQ(f->exec(), mr::Cancel);
    ASSERT_TRUE(geprueft);
    // Closed: not played, no scoreboard row, the request and card rows stay, the end announced last.
    EXPECT_EQ(gespielt(spiel), "N");
    EXPECT_EQ(db.scalar("select count(*) from ANZEIGETORE"), "0");
    EXPECT_EQ(anzeige().last(), neueAnfrage);
    // T0 and b0 show that the scoreboard row was deleted and the match taken off the console
    // before the end was announced. A1 and K5 show that the request and the card rows were still
    // there.
    EXPECT_EQ(prozeduren(), QStringList({"SPIELENDE1 A1 T0 b0 K5"}));
    EXPECT_EQ(ereignisse.neue(db), QStringList({"Spielende1"}));
    EXPECT_EQ(db.scalar("select count(*) from KARTEVERGEBEN"), "5");
}

TEST_F(ConsoleOpen, ClosingWritesThePlayedFlagAfterOkAndCancel)
{
    struct Case {
        bool bereitsgespielt;
        int ergebnis;
        const char* flag;
    };
    // The flag follows Bereitsgespielt alone: true gives "j" and false gives "N", whether the
    // console is left with mr::Ok or mr::Cancel.
    const Case cases[] = {{false, mr::Ok, "N"}, {true, mr::Ok, "j"}, {false, mr::Cancel, "N"}, {true, mr::Cancel, "j"}};
    Ereignisse ereignisse;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("Bereitsgespielt %1, Ergebnis %2").arg(c.bereitsgespielt).arg(c.ergebnis).toStdString());
        auto f = geoeffnet(spiel);
        f->Bereitsgespielt = c.bereitsgespielt;
        // Drops the events and, with the next line, the log entries of the opening, so that the
        // expectations below see the closing by itself.
        ereignisse.neue(db);
        prozeduren();
        f->done(c.ergebnis);
        EXPECT_EQ(f->result(), c.ergebnis);
        EXPECT_EQ(gespielt(spiel), c.flag);
        EXPECT_EQ(db.scalar("select count(*) from ANZEIGETORE"), "0");
        // The count stays 1 in all four rounds although each of them opens the console anew,
        // because an opening replaces the court's earlier request and does not add a second one.
        EXPECT_EQ(db.scalar("select count(*) from ANZEIGE where FLAECHE = '0' and ART = 'TabelleSpiel' and WETTBEWERB_ID = :w",
                            {{"w", wettbewerb}}),
                  "1");
        EXPECT_EQ(prozeduren(), QStringList({"SPIELENDE1 A1 T0 b0 K5"}));
        EXPECT_EQ(ereignisse.neue(db), QStringList({"Spielende1"}));
        // A second close of the same showing has nothing left to undo.
        f->done(c.ergebnis);
        EXPECT_EQ(prozeduren(), QStringList());
    }
}

TEST_F(ConsoleOpen, CardRowsAreMadeOnceForTheActivePlayersTeamOneFirst)
{
    // Sorting by the row's own key gives the order of insertion, which the check for team one
    // before team two relies on. Each empty card column becomes a dash, so a fresh row ends in
    // "----".
    const auto karten = [&](const QString& s) {
        return db.rows("select MANNSCHAFT_ID || '|' || PERSON_ID || '|' || WETTBEWERB_ID || '|' || "
                       "coalesce(GELB, '-') || coalesce(GELBROT, '-') || coalesce(ROT, '-') || coalesce(ZEITGELB, '-') "
                       "from KARTEVERGEBEN where SPIEL_ID = :s order by KARTEVERGEBEN_ID",
                       {{"s", s}});
    };
    const auto aktive = [&](const QString& team) {
        return db.rows("select mp.PERSON_ID from MANNSCHAFT_PERSON mp join PERSON p on p.PERSON_ID = mp.PERSON_ID "
                       "where mp.MANNSCHAFT_ID = :t and mp.AKTIV = 'ja' order by mp.PERSON_ID",
                       {{"t", team}});
    };
    // The console is a temporary that lives to the end of this statement, so it is opened, closed
    // and destroyed before the rows are read.
    geoeffnet(spiel)->done(mr::Cancel);
    const QStringList zeilen = karten(spiel);
    ASSERT_EQ(zeilen.size(), 5);
    QStringList teams, personen1, personen2;
    for (const QString& z : zeilen) {
        const QStringList t = z.split('|');
        teams << t[0];
        (t[0] == team1 ? personen1 : personen2) << t[1];
        EXPECT_EQ(t[2], wettbewerb);
        EXPECT_EQ(t[3], "----") << "card flags and times stay empty";
    }
    EXPECT_EQ(teams, QStringList({team1, team1, team2, team2, team2}));
    QStringList aktive1 = aktive(team1), aktive2 = aktive(team2);
    // The order of players within a team is left open. All four lists are sorted the same way, as
    // text, because the SQL above sorts by number and text order would put "10" before "9".
    for (QStringList* l : {&personen1, &personen2, &aktive1, &aktive2})
        l->sort();
    EXPECT_EQ(personen1, aktive1) << "inactive and missing players get no row";
    EXPECT_EQ(personen2, aktive2);

    // Opened again, the match keeps its rows, also when a player became active since.
    const QString ids = db.rows("select KARTEVERGEBEN_ID from KARTEVERGEBEN order by 1").join(',');
    db.exec("update MANNSCHAFT_PERSON set AKTIV = 'ja' where AKTIV = 'nein'");
    geoeffnet(spiel)->done(mr::Cancel);
    // Comparing the keys and not just the count also catches rows that were deleted and made again
    // with the same content.
    EXPECT_EQ(db.rows("select KARTEVERGEBEN_ID from KARTEVERGEBEN order by 1").join(','), ids);
    // The database outlives the test, and the other tests count on five card rows for this match,
    // so Ilg becomes inactive again.
    db.exec("update MANNSCHAFT_PERSON set AKTIV = 'nein' where PERSON_ID = (select PERSON_ID from PERSON where NAME = 'Ilg')");

    // A match with a single card row of its own gets no further rows.
    const QString spiel3 = spielId(3);
    db.exec("insert into KARTEVERGEBEN (PERSON_ID, MANNSCHAFT_ID, SPIEL_ID, WETTBEWERB_ID) values (1, :t, :s, :w)",
            {{"t", team1}, {"s", spiel3}, {"w", wettbewerb}});
    geoeffnet(spiel3)->done(mr::Cancel);
    EXPECT_EQ(karten(spiel3).size(), 1);
}

TEST_F(ConsoleOpen, GoalsComeFromTheStoredResult)
{
    struct Case {
        const char* tore1;
        const char* tore2;
        int links, rechts;
    };
    // A star and an empty text both count as no goals, and each side is converted by itself: "3"
    // against "*" opens as 3:0.
    const Case cases[] = {{"*", "*", 0, 0}, {"", "", 0, 0}, {"3", "*", 3, 0}, {"", "12", 0, 12}, {"0", "3", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tore1) + ":" + c.tore2);
        db.exec("update SPIELE set TORE1 = :a, TORE2 = :b where SPIEL_ID = :s", {{"a", c.tore1}, {"b", c.tore2}, {"s", spiel}});
        auto f = geoeffnet(spiel);
        EXPECT_EQ(f->TLinks, c.links);
        EXPECT_EQ(f->TRechts, c.rechts);
        EXPECT_EQ(f->STSpielstandlinks->text(), QString::number(c.links));
        EXPECT_EQ(f->STSpielstandrechts->text(), QString::number(c.rechts));
        const QStringList z = zeile().split('|');
        // The next check reads fields 6 and 7, counted from 0, which hold the goals. Stopping here
        // on a wrong field count keeps the index inside the list.
        ASSERT_EQ(z.size(), 13);
        EXPECT_EQ(z[6] + ":" + z[7], QStringLiteral("%1:%2").arg(c.links).arg(c.rechts));
        f->done(mr::Cancel);
    }
}

TEST_F(ConsoleOpen, NamesFollowTheCompetitionsChoiceWhileTheRowCarriesBoth)
{
    struct Case {
        const char* anzeigeInSpiel; // null: not set
        const char* links;
        const char* rechts;
    };
    // Only the exact text "0" selects the short names. The case "00" shows that the value is
    // compared as text, since as a number it would equal 0, and null falls to the long names too.
    const Case cases[] = {{"0", "Kelbach I", "Grünwalde"}, {"1", "RV Kelbach I", "RSV Grünwalde"}, {nullptr, "RV Kelbach I", "RSV Grünwalde"},
                          {"00", "RV Kelbach I", "RSV Grünwalde"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anzeigeInSpiel ? c.anzeigeInSpiel : "null");
        if (c.anzeigeInSpiel)
            db.exec("update WETTBEWERB set ANZEIGEINSPIEL = :a", {{"a", c.anzeigeInSpiel}});
        else
            db.exec("update WETTBEWERB set ANZEIGEINSPIEL = null");
        auto f = geoeffnet(spiel);
        EXPECT_EQ(f->STMannschaftLinks->text(), QString::fromUtf8(c.links));
        EXPECT_EQ(f->STMannschaftrechts->text(), QString::fromUtf8(c.rechts));
        // Fields 2 to 5 of the row are the four names. They are the same in every case, since the
        // setting affects the console's labels and not what is written for the scoreboard.
        EXPECT_EQ(zeile().split('|').mid(2, 4).join('|'), "RV Kelbach I|Kelbach I|RSV Grünwalde|Grünwalde");
        f->done(mr::Cancel);
    }
}

TEST_F(ConsoleOpen, SpielAnzeigenRewritesTheRowUnlessTheGameClockRuns)
{
    struct Case {
        const char* was;
        std::function<void(TFormSpielen&)> zustand;
        bool verweigert;
    };
    // Each case puts a freshly opened console into one clock state. Only the running game clock
    // leads to the refusal; injury time and the pause allow the command just as the stopped clock
    // does.
    const std::vector<Case> cases = {
        {"stopped", [](TFormSpielen&) {}, false},
        {"injury", [](TFormSpielen& f) { f.SBVLZeitrechts->click(); }, false},
        {"pause", [](TFormSpielen& f) { f.SBHalbzeit->click(); }, false},
        {"running", [](TFormSpielen& f) { f.SBStarten->click(); }, true},
    };
    Ereignisse ereignisse;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        auto f = geoeffnet(spiel);
        c.zustand(*f);
        const Zustand vorher = f->UhrZustand();
        ereignisse.neue(db);
        prozeduren();
        const QString id = zeilenId();
        SeenDialog seen;
        // An answer is registered only where a dialog is expected. Otherwise it would stay pending
        // and could catch a dialog of a later case.
        if (c.verweigert)
            clickInNextDialog("BitBtnAbbrechen", &seen);
        f->SpielAnzeigen->trigger();
        EXPECT_EQ(f->UhrZustand(), vorher);
        if (c.verweigert) {
            EXPECT_EQ(seen.caption, "Fehler-Meldung");
            EXPECT_EQ(seen.text, "Spiel kann NUR angezeigt werden, wenn die Zeit angehalten wurde!!!");
            EXPECT_EQ(zeilenId(), id);
            EXPECT_EQ(prozeduren(), QStringList());
            EXPECT_EQ(ereignisse.neue(db), QStringList());
            f->Anhalten->trigger();
        } else {
            // The row is replaced and not updated in place. As its content is the same as before,
            // the new key is what shows that it was written again, and T1 in the log below shows
            // that the old row is gone.
            EXPECT_NE(zeilenId(), id);
            // The first six characters hold minutes, seconds and half. Injury time and the pause
            // leave the game time at 7:0 in the first half.
            EXPECT_EQ(zeile().left(6), "7:0|1|");
            EXPECT_EQ(prozeduren(), QStringList({"SPIELSTART1 A1 T1 b1 K5"}));
            EXPECT_EQ(ereignisse.neue(db), QStringList({"Spielstart1"}));
        }
        f->Anhalten->trigger();
        f->done(mr::Cancel);
    }
    auto f = konsole(spiel);
    EXPECT_EQ(f->SpielAnzeigen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(f->TabelleAnzeigen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
}

TEST_F(ConsoleOpen, TabelleAnzeigenIsRefusedWhileTheGameClockRunsAndOtherwiseChangesNothing)
{
    auto f = geoeffnet(spiel);
    prozeduren();
    const QString id = zeilenId();
    bool dialog = false;
    answerNextDialog([&](QWidget* w) { dialog = true; w->close(); }, 300);
    f->TabelleAnzeigen->trigger();
    // Waits until the registered answer has given up. Before that, a false flag would not prove
    // that no dialog came, and the answer could take the refusal provoked further down.
    ASSERT_TRUE(QTest::qWaitFor([] { return wartendeAntworten() == 0; }, 10000));
    EXPECT_FALSE(dialog);
    EXPECT_EQ(zeilenId(), id);
    EXPECT_EQ(prozeduren(), QStringList());

    f->SBStarten->click();
    // Removes the STARTZEIT1 entry of the click above, so that the empty log expected after the
    // refusal speaks for the refused command alone.
    prozeduren();
    SeenDialog seen;
    clickInNextDialog("BitBtnAbbrechen", &seen);
    f->TabelleAnzeigen->trigger();
    EXPECT_EQ(seen.caption, "Fehler-Meldung");
    EXPECT_EQ(seen.text, "Tabelle kann NUR angezeigt werden, wenn die Zeit angehalten wurde!!!");
    EXPECT_EQ(f->UhrZustand(), Zustand::RUNNING);
    EXPECT_EQ(prozeduren(), QStringList());
    f->Anhalten->trigger();
    f->done(mr::Cancel);
}

TEST_F(ConsoleOpen, EndOfTimeSoundIsLoadedOnlyWithADecodableSoundAndAudioAndReleasedAtTheClose)
{
    ASSERT_TRUE(platform::audioInit()) << "tests run with the dummy audio driver";
    const QByteArray klang = kodiert(testWav(300), QStringLiteral("mp3"));
    // The length is given because the header contains zero bytes: without it the array would end
    // after the fifth byte. The data starts like a wave file, but the bytes after the 16 of the
    // header form no valid format, so it cannot be decoded.
    const QByteArray kaputt = QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + QByteArray(40, '\x01');
    struct Case {
        bool mitTon;
        bool audio;
        bool geladen;
        QByteArray ton;
    };
    // The first case meets all three conditions, and each later one breaks a single one: no audio,
    // no stored sound, or a sound that cannot be decoded.
    const Case cases[] = {{true, true, true, klang}, {true, false, false, klang}, {false, true, false, klang},
                          {true, true, false, kaputt}};
    for (const Case& c : cases) {
        const QByteArray& ton = c.ton;
        SCOPED_TRACE(QStringLiteral("Ton %1, Audio %2, %3").arg(c.mitTon).arg(c.audio).arg(c.ton.size()).toStdString());
        // The sound is binary data with zero bytes, so it is bound as bytes through a query of its
        // own and not as text. The case without a sound writes a null.
        TestConnection schreiber;
        TIBTransaction tr(&schreiber.db);
        TIBQuery q(&schreiber.db, &tr, QStringLiteral("update OPTIONEN set SPIELENDETONBLOB = :t"));
        if (c.mitTon)
            q.SetParamBytes(QStringLiteral("t"), ton);
        else
            q.SetParamNull(QStringLiteral("t"));
        q.write();
        // Has to be set before the console opens, because the opening decides whether the sound is
        // loaded.
        SoundVorhanden = c.audio;
        auto f = geoeffnet(spiel);
        EXPECT_EQ(f->SoundStream, c.geladen);
        // ZeitStream holds exactly the stored bytes, still encoded as mp3. A sound that fails to
        // decode leaves nothing behind in it.
        EXPECT_EQ(f->ZeitStream, c.geladen ? ton : QByteArray());
        f->done(mr::Cancel);
        EXPECT_FALSE(f->SoundStream);
        EXPECT_TRUE(f->ZeitStream.isEmpty());
    }
}

TEST_F(ConsoleOpen, AFailedOpeningIsReportedAndKeepsWhatWasCommitted)
{
    // The scoreboard row takes over the match's name, and the trigger ANZEIGETORE_ABLEHNEN refuses
    // a row with this one. So the opening fails after the open flag, the card rows and the
    // standings request have been committed.
    db.exec("update SPIELE set SPIELNAME = 'Abgelehnt' where SPIEL_ID = :s", {{"s", spiel}});
    auto f = konsole(spiel);
    QString meldung;
    // Both answers are registered before exec(): this one waits for a message box, which comes up
    // while the console is opening, and the next one waits for the console itself and checks that
    // the message came first.
    beantworte<QMessageBox>([&](QMessageBox* box) {
        meldung = box->text();
        box->accept();
    });
    // The console stays open and can be left.
    beantworte<TFormSpielen>([&](TFormSpielen* k) {
        EXPECT_EQ(k, f.get());
        EXPECT_FALSE(meldung.isEmpty()) << "reported while the console opened";
        EXPECT_TRUE(f->BitBtnAbbrechen->isEnabled());
        EXPECT_EQ(gespielt(spiel), "b");
        EXPECT_EQ(db.scalar("select count(*) from KARTEVERGEBEN"), "5");
        EXPECT_EQ(anzeige().last(), "0|TabelleSpiel|" + wettbewerb + "|null|null");
        EXPECT_EQ(prozeduren(), QStringList({"TABELLESPIEL1 A1 T0 b1 K5"})) << "nothing announced after the failed row";
        f->done(mr::Cancel);
    });
    EXPECT_EQ(f->exec(), mr::Cancel);
    EXPECT_TRUE(meldung.contains("Anzeige abgelehnt")) << meldung.toStdString();
    EXPECT_EQ(gespielt(spiel), "N");
    // The closing runs in full after the failed opening too: with no scoreboard row to delete, it
    // still resets the match and announces the end.
    EXPECT_EQ(prozeduren(), QStringList({"SPIELENDE1 A1 T0 b0 K5"}));
}

TEST_F(ConsoleOpen, AFailedClosingIsReportedAndTheConsoleClosesAllTheSame)
{
    auto f = geoeffnet(spiel);
    prozeduren();
    // The database refuses to take the match off the console.
    db.exec("update SPIELE set SPIELNAME = 'Gesperrt' where SPIEL_ID = :s", {{"s", spiel}});
    QString meldung;
    beantworte<QMessageBox>([&](QMessageBox* box) {
        meldung = box->text();
        box->accept();
    });
    // The trigger SPIELE_SPERRE refuses any update of this match that sets a flag other than 'b'.
    // The renaming above went through because the flag was still 'b'; the closing has to write "N"
    // and is refused.
    f->done(mr::Ok);
    EXPECT_TRUE(meldung.contains("Spiel gesperrt")) << meldung.toStdString();
    EXPECT_EQ(f->result(), mr::Ok);
    // The closing stopped at its first step.
    EXPECT_EQ(gespielt(spiel), "b");
    // The scoreboard row is still there and no SPIELENDE1 was logged, so neither the deletion nor
    // the announcement is reached once the first write fails.
    EXPECT_EQ(db.scalar("select count(*) from ANZEIGETORE"), "1");
    EXPECT_EQ(prozeduren(), QStringList());
}

TEST_F(ConsoleOpen, LiveResultsAreSentAtTheOpeningOnlyInModeTwo)
{
    LiveApi api;
    konsole::liveUpload(db, api, "0");
    int erwartet = 0;
    // The empty text and "2 " with a trailing blank show that the mode is compared exactly.
    for (const char* modus : {"0", "1", "2", "", "2 "}) {
        SCOPED_TRACE(modus);
        db.exec("update QUENDAL set LIVEUPLOAD = :m", {{"m", modus}});
        auto f = geoeffnet(spiel);
        if (QByteArray(modus) == "2")
            ++erwartet;
        // The requests add up over the rounds, so the expected number is a running total that
        // grows in the round with "2" alone. Stopping on a mismatch also keeps last() from being
        // called on an empty list.
        ASSERT_EQ(api.requests().size(), erwartet);
        if (QByteArray(modus) == "2") {
            const QMap<QString, QString> flags = gespieltImDokument(api.requests().last().body);
            EXPECT_EQ(flags.value("1"), "b") << "the document carries the match as open";
            EXPECT_EQ(flags.value("2"), "N");
            EXPECT_EQ(flags.size(), 6);
        }
        f->done(mr::Cancel);
    }
    // Closing sends nothing.
    EXPECT_EQ(api.requests().size(), erwartet);
}

TEST_F(ConsoleOpen, AConsoleOnlyForTheLiveResultsIsNeverOpenedAndWritesNothing)
{
    db.exec("update QUENDAL set LIVEUPLOAD = '2'");
    {
        // The block destroys the console before the tables are examined, so a write made by its
        // destructor would be noticed as well.
        TFormSpielen f;
        f.Wettbew = wettbewerb;
        f.done(mr::Ok);
        // The timer and the full caption come with the opening, so a null timer and the bare
        // "Spiel" show that done() did not open the console belatedly.
        EXPECT_EQ(f.Timer, nullptr);
        EXPECT_EQ(f.windowTitle(), "Spiel");
    }
    EXPECT_EQ(db.scalar("select count(*) from SPIELE where GESPIELT <> 'N'"), "0");
    EXPECT_EQ(anzeige().size(), 3);
    EXPECT_EQ(db.scalar("select count(*) from KARTEVERGEBEN"), "0");
    EXPECT_EQ(db.scalar("select count(*) from ANZEIGETORE"), "0");
    EXPECT_EQ(prozeduren(), QStringList());
}

// ---------------------------------------------------------------------------------------------
// The main window's play command

class PlayCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static, because the environment variable set below keeps pointing to this directory
        // after the function has returned; a local one would be deleted at its end.
        static QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        // A runtime directory has to be accessible to its owner alone, and Qt warns about one with
        // wider permissions.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        datenbank();
        quendal::TFormQuendal::ProgrammEnde = [] {};
        // The clock reads the stepped time and not the real one, so a test moves it with weiter()
        // and needs no waiting. The empty source set in TearDownTestSuite ends this for whatever
        // runs afterwards.
        platform::setTickSource([] { return konsole::jetzt(); });
    }
    static void TearDownTestSuite() { platform::setTickSource({}); }

    void SetUp() override
    {
        grundzustand(db);
        wettbewerb = db.scalar("select ID from WETTBEWERB");
        form = std::make_unique<quendal::TFormQuendal>();
        dm = std::make_unique<TDMQuendal>();
        // FormActivate() asks a question in a dialog and does not return until it is answered, so
        // the No has to be registered first.
        clickInNextDialog(QStringLiteral("BitBtnNein"));
        form->FormActivate();
        ASSERT_EQ(form->IBQSpielListe->RecordCount(), 6);
    }
    void TearDown() override
    {
        // The window goes first, while the data module still exists. Left to the destructor the
        // order would be the reverse, because members are destroyed from the last declared to the
        // first.
        form.reset();
        dm.reset();
    }

    QString spielId(int nr) { return db.scalar("select SPIEL_ID from SPIELE where REIHENFOLGE = " + QString::number(nr)); }
    QString zelle(int row, const char* feld)
    {
        // Reads the list as the window holds it, not the database. The tests need the difference
        // to tell a list that was read again from one that was not.
        return form->IBQSpielListe->FieldAt(row, form->IBQSpielListe->FieldIndex(QString::fromLatin1(feld)));
    }
    // Runs `im` inside the console that `ausloesen` opens, then closes it with `ergebnis`.
    // Returns the console's caption, or "no console".
    QString spiele(const std::function<void()>& ausloesen, int ergebnis, const std::function<void(TFormSpielen&)>& im = {})
    {
        QString caption = QStringLiteral("no console");
        // A QPointer becomes null when its object is deleted, so it can be tested after the
        // console is gone. It stays null as well when no console opened.
        QPointer<TFormSpielen> konsole;
        beantworte<TFormSpielen>(
            [&](TFormSpielen* f) {
                konsole = f;
                caption = f->windowTitle();
                EXPECT_EQ(FormSpielen, f);
                EXPECT_EQ(f->parentWidget(), form.get());
                if (im)
                    im(*f);
                f->done(ergebnis);
            },
            1000);
        // Does not return before the console is closed: the answer above runs inside this call,
        // and its done() is what ends it.
        ausloesen();
        // Wait out the answer's time when nothing opened, so that it cannot reach a later dialog.
        if (caption == QLatin1String("no console")) {
            EXPECT_TRUE(QTest::qWaitFor([] { return wartendeAntworten() == 0; }, 10000));
        }
        EXPECT_TRUE(konsole.isNull()) << "the console is freed";
        EXPECT_EQ(FormSpielen, nullptr);
        return caption;
    }

    TestConnection db;
    QString wettbewerb;
    std::unique_ptr<quendal::TFormQuendal> form;
    std::unique_ptr<TDMQuendal> dm;
};

TEST_F(PlayCommand, TheConsoleGetsTheSelectedMatchAsItsInputs)
{
    struct Case {
        const char* gespielt;
        const char* tore1;
        const char* tore2;
        bool bereits;
    };
    // Both "j" and "J" count as played. The "b" of a match left open does not, so closing its
    // console turns it into "N", while "J" comes back as "j".
    const Case cases[] = {{"j", "3", "1", true}, {"J", "*", "*", true}, {"N", "", "", false}, {"b", "2", "2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gespielt);
        db.exec("update SPIELE set GESPIELT = :g, TORE1 = :a, TORE2 = :b where REIHENFOLGE = 5",
                {{"g", c.gespielt}, {"a", c.tore1}, {"b", c.tore2}});
        // The console gets its inputs from the list in the window, so the list has to take over
        // the values just written before the match is selected.
        form->IBQSpielListe->reread({{"Wettbewerb", wettbewerb}});
        // Rows count from 0, so row 4 is the match with order number 5.
        form->DBGridSpiele->selectRow(4);
        const QString caption = spiele([&] { form->BitBtnSpielen->click(); }, mr::Cancel, [&](TFormSpielen& f) {
            EXPECT_EQ(f.Wettbew, wettbewerb);
            EXPECT_EQ(f.Spiel, spielId(5));
            EXPECT_EQ(f.Tore1Alt, c.tore1);
            EXPECT_EQ(f.Tore2Alt, c.tore2);
            EXPECT_EQ(f.Bereitsgespielt, c.bereits);
        });
        EXPECT_EQ(caption, "Spiel   ---   5   RV Kelbach II - RV Kelbach I");
        EXPECT_EQ(db.scalar("select GESPIELT from SPIELE where REIHENFOLGE = 5"), c.bereits ? "j" : "N");
    }
}

TEST_F(PlayCommand, AfterOkTheListIsReReadAndTheMatchSelectedAfterCancelNot)
{
    for (const int ergebnis : {mr::Ok, mr::Cancel}) {
        SCOPED_TRACE(ergebnis);
        form->IBQSpielListe->reread({{"Wettbewerb", wettbewerb}});
        form->DBGridSpiele->selectRow(3);
        // The result as the console's OK would have written it.
        spiele([&] { form->BitBtnSpielen->click(); }, ergebnis, [&](TFormSpielen& f) {
            db.exec("update SPIELE set TORE1 = '4', TORE2 = '2' where SPIEL_ID = :s", {{"s", f.Spiel}});
        });
        if (ergebnis == mr::Ok) {
            EXPECT_EQ(zelle(3, "TORE1") + ":" + zelle(3, "TORE2"), "4:2");
            // OK alone does not make the match played: Bereitsgespielt stayed false in this
            // console, so its closing wrote "N".
            EXPECT_EQ(zelle(3, "GESPIELT"), "N");
            EXPECT_EQ(form->IBQSpielListe->RecNo(), 3);
            EXPECT_EQ(form->DBGridSpiele->currentIndex().row(), 3);
            EXPECT_EQ(form->DBGridSpiele->model()->data(form->DBGridSpiele->model()->index(3, 3)).toString(), "4");
            EXPECT_TRUE(form->DBGridSpiele->updatesEnabled());
        } else {
            // The database already holds 4:2 at this point. The empty goals show that the list was
            // not read again.
            EXPECT_EQ(zelle(3, "TORE1") + ":" + zelle(3, "TORE2"), ":") << "the list stays as it was shown";
            EXPECT_EQ(zelle(3, "GESPIELT"), "N");
            EXPECT_EQ(form->IBQSpielListe->RecNo(), 3);
        }
        // Clears the goals for the next round, whose reread would otherwise bring 4:2 into the
        // list before the console is cancelled.
        db.exec("update SPIELE set TORE1 = '', TORE2 = ''");
    }
}

TEST_F(PlayCommand, DoubleClickOnEitherGridPlaysTheMatchSelectedInTheMatchGrid)
{
    form->DBGridSpiele->selectRow(2);
    // The returned function runs later, inside spiele(), when the parameters of this one no longer
    // exist, so it captures them by value. The click goes to the viewport, which is where an item
    // view receives its mouse events.
    const auto doppelklick = [&](TScrollDBGrid* grid, QPoint p) {
        return [grid, p] { QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, p); };
    };
    const QString spiel3 = "Spiel   ---   3   RV Kelbach I - RV Müller's Söhne";
    EXPECT_EQ(spiele(doppelklick(form->DBGridKommissaere, {20, 10}), mr::Cancel), spiel3);
    // The double click in the referees' grid leaves the selection in the match grid alone.
    EXPECT_EQ(form->IBQSpielListe->RecNo(), 2);
    // Beside the two referees as well.
    EXPECT_EQ(spiele(doppelklick(form->DBGridKommissaere, {20, 200}), mr::Cancel), spiel3);
    // A double click in the match grid also selects the row it hits, so the point is taken 5
    // pixels below the top of row 2 to stay on the selected match.
    const int y = form->DBGridSpiele->rowViewportPosition(2) + 5;
    EXPECT_EQ(spiele(doppelklick(form->DBGridSpiele, {100, y}), mr::Cancel), spiel3);
}

TEST_F(PlayCommand, AnEmptyMatchListPlaysNothing)
{
    // No competition has the id -1, so the list is read again without any rows.
    form->IBQSpielListe->reread({{"Wettbewerb", "-1"}});
    form->SetzeMenu();
    EXPECT_FALSE(form->BitBtnSpielen->isEnabled());
    // The handler is called directly because click() on a disabled button does nothing, so the
    // handler's own check for an empty list would not be reached.
    EXPECT_EQ(spiele([&] { form->BitBtnSpielenClick(); }, mr::Cancel), "no console");
    EXPECT_EQ(spiele([&] { QTest::mouseDClick(form->DBGridKommissaere->viewport(), Qt::LeftButton, {}, {20, 10}); }, mr::Cancel),
              "no console");
    EXPECT_EQ(spiele([&] { QTest::mouseDClick(form->DBGridSpiele->viewport(), Qt::LeftButton, {}, {20, 10}); }, mr::Cancel),
              "no console");
    EXPECT_EQ(db.scalar("select count(*) from SPIELE where GESPIELT <> 'N'"), "0");
}

TEST_F(PlayCommand, AMatchIsPlayedFromTheMainWindow)
{
    LiveApi api;
    konsole::liveUpload(db, api, "2");
    Ereignisse ereignisse;
    const QString spiel = spielId(1);
    form->DBGridSpiele->selectRow(0);
    // The log is emptied once here and read once at the end, so it collects the whole course of
    // the match in a single list.
    db.exec("delete from PROZLOG");

    spiele([&] { form->BitBtnSpielen->click(); }, mr::Ok, [&](TFormSpielen& f) {
        EXPECT_EQ(db.scalar("select GESPIELT from SPIELE where SPIEL_ID = :s", {{"s", spiel}}), "b");
        ASSERT_EQ(api.requests().size(), 1);
        EXPECT_EQ(gespieltImDokument(api.requests().first().body).value("1"), "b");
        EXPECT_EQ(ereignisse.neue(db), QStringList({"TabelleSpiel1", "Tor1", "Spielstart1", "StopZeit1"}));

        // The first half runs out on the stepped clock.
        f.SBStarten->click();
        EXPECT_EQ(f.UhrZustand(), Zustand::RUNNING);
        weiter(200000);
        // The tick is called by hand: after weiter() the new time is evaluated at once, without
        // waiting for the timer's next interval.
        f.TimerEvent(f.Timer);
        EXPECT_EQ(f.STSpielzeit->text(), "3:41");
        // The text 3:41 stands for 3 * 60 + 41 = 221 seconds. The step of 221001 milliseconds goes
        // one millisecond beyond them, so the next tick finds the half over.
        weiter(221001);
        f.TimerEvent(f.Timer);
        EXPECT_EQ(f.STSpielzeit->text(), "0:00");
        EXPECT_EQ(f.UhrZustand(), Zustand::STOPPED);
        // StopZeit1 comes without any use of Anhalten: the tick that reaches zero stops the clock
        // and announces it. The half stays 1 in the row checked next.
        EXPECT_EQ(ereignisse.neue(db), QStringList({"StartZeit1", "StopZeit1"}));
        EXPECT_EQ(db.scalar("select MINUTEN || ':' || SEKUNDEN || '|' || HALBZEIT from ANZEIGETORE"), "0:0|1");
        f.SpielAnzeigen->trigger();
        EXPECT_EQ(ereignisse.neue(db), QStringList({"Spielstart1"}));
        // OK has taken the result over.
        f.Bereitsgespielt = true;
    });

    EXPECT_EQ(ereignisse.neue(db), QStringList({"Spielende1"}));
    // Four entries from the opening, then the start of the clock, its stop at the end of the half,
    // the display command and the closing. The match stays open and its scoreboard row in place
    // from TOR1 until just before SPIELENDE1.
    EXPECT_EQ(db.rows("select EINTRAG from PROZLOG order by NR"),
              QStringList({"TABELLESPIEL1 A1 T0 b1 K5", "TOR1 A1 T1 b1 K5", "SPIELSTART1 A1 T1 b1 K5", "STOPZEIT1 A1 T1 b1 K5",
                           "STARTZEIT1 A1 T1 b1 K5", "STOPZEIT1 A1 T1 b1 K5", "SPIELSTART1 A1 T1 b1 K5", "SPIELENDE1 A1 T0 b0 K5"}));
    EXPECT_EQ(db.scalar("select GESPIELT from SPIELE where SPIEL_ID = :s", {{"s", spiel}}), "j");
    EXPECT_EQ(db.scalar("select count(*) from ANZEIGETORE"), "0");
    // The old request of court 1 is still there beside the new one of court 0. The Diashow row is
    // left out by the condition on ART.
    EXPECT_EQ(db.rows("select FLAECHE || '|' || WETTBEWERB_ID from ANZEIGE where ART = 'TabelleSpiel' order by ANZEIGE_ID"),
              QStringList({"1|999", "0|" + wettbewerb}));
    EXPECT_EQ(db.scalar("select count(*) from KARTEVERGEBEN where SPIEL_ID = :s", {{"s", spiel}}), "5");
    // Still the one request from the opening: neither the clock, the display command nor the
    // closing sent another.
    EXPECT_EQ(api.requests().size(), 1);
    // The list shows the flag written at the closing because it is read again after OK, and the
    // match remains the selected one.
    EXPECT_EQ(zelle(0, "GESPIELT"), "j");
    EXPECT_EQ(form->IBQSpielListe->RecNo(), 0);
}

} // namespace
