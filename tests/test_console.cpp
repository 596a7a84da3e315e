// The match console against a real database: the scoreboard row and its side rule, the clock
// states and commands, the end of the game clock with its sound, corrections, second half,
// overtime and side swap, and a whole match watched by a listener in another process.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

#include "Audio.h"
#include "ConsoleFixture.h"
#include "DMQuendal.h"
#include "DialogAnswer.h"
#include "FormSpielKorrekturen.h"
#include "FormSpielen.h"
#include "Klaenge.h"
#include "TMyThreadTimer.h"
#include "TestConnection.h"

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Zustand = TFormSpielen::TUhrZustand;

using konsole::weiter;

// The list given to the listener. Two of the names, Spielende1 and TabelleSpiel1, are expected by
// no test here; since the event lists are compared as a whole, their arrival would still make a
// test fail.
const QStringList kEreignisse = {"Tor1", "Spielstart1", "StartZeit1", "StopZeit1", "Spielende1", "TabelleSpiel1"};

// Every scoreboard procedure first notes which row of the court it sees; so the log shows the
// procedures in order and proves that the row was committed before each of them ran.
const char* kProtokoll = R"(
create table PROZLOG (NR integer not null primary key, NAME varchar(20), ZEILEN integer, ZEIT varchar(20));
create generator GEN_PROZLOG;
create exception ZEILE_ABGELEHNT 'Anzeige abgelehnt';
set term ^ ;
create trigger PROZLOG_BI for PROZLOG before insert as begin new.NR = gen_id(GEN_PROZLOG, 1); end^
create procedure PROZ_LOG (NAME varchar(20)) as
begin
  insert into PROZLOG (NAME, ZEILEN, ZEIT)
    select :NAME, count(*), max(MINUTEN || ':' || SEKUNDEN) from ANZEIGETORE where FLAECHE = '0';
end^
alter procedure TOR1 as begin execute procedure PROZ_LOG('TOR1'); execute procedure TABELLE_AKTUALISIEREN('0'); post_event 'Tor1'; end^
alter procedure SPIELSTART1 as begin execute procedure PROZ_LOG('SPIELSTART1'); execute procedure TABELLE_AKTUALISIEREN('0'); post_event 'Spielstart1'; end^
alter procedure STOPZEIT1 as begin execute procedure PROZ_LOG('STOPZEIT1'); execute procedure TABELLE_AKTUALISIEREN('0'); post_event 'StopZeit1'; end^
alter procedure STARTZEIT1 as begin execute procedure PROZ_LOG('STARTZEIT1'); post_event 'StartZeit1'; end^
create trigger ANZEIGETORE_ABLEHNEN for ANZEIGETORE before insert as
begin
  if (new.SPIELNAME = 'Abgelehnt') then exception ZEILE_ABGELEHNT;
end^
set term ; ^
commit;
)";

// Fixture of the console tests. The database schema is prepared once for the suite, SetUp() puts
// the data back for each test, and a test opens the console itself with oeffne(), after it has
// changed whatever the console is to load. Until then f is null, so tick() and every other use of
// f needs oeffne() first.
class Console : public ::testing::Test {
protected:
    // The procedures and triggers of kProtokoll are installed once, so PROZLOG is shared by all
    // tests of the suite and has to be emptied between them.
    static void SetUpTestSuite() { konsole::einrichten(QString::fromUtf8(kProtokoll)); }
    static void TearDownTestSuite() { konsole::abbauen(); }

    void SetUp() override
    {
        // This flag is not a member of the fixture and would keep its value into the next test. It
        // starts as false, so a clock that runs out makes no sound unless the test asks for it.
        SoundVorhanden = false;
        konsole::grundzustand(db);
        // The short names differ from the full ones ("Kelbach I" against "RV Kelbach I"), so a row
        // that carried the wrong one of the two would be noticed.
        db.exec("update SPIELE set ANZEIGE1 = 'Kelbach I', ANZEIGE2 = 'Grünwalde', SPIELNAME = 'Vorrunde Spiel 1' "
                "where REIHENFOLGE = 1");
        db.exec("delete from PROZLOG");
        // The ids are read back from the database instead of being written down here, because the
        // expected rows contain the match id and both team ids.
        const konsole::Spiel s = konsole::Spiel::nummer(db, 1);
        wettbewerb = s.wettbewerb;
        spiel = s.spiel;
        team1 = s.team1;
        team2 = s.team2;
    }

    void TearDown() override
    {
        // The console goes first, while the listener and the connection still exist. Left to the
        // member order, the listener would go before the console.
        f.reset();
        listener.reset();
    }

    // The console opened for a match whose stored goals are these, shown but not modal.
    void oeffne(int toreLinks = 0, int toreRechts = 0)
    {
        // The goals must be stored before the console is built, because it takes its score from
        // the match when it opens.
        db.exec("update SPIELE set TORE1 = :a, TORE2 = :b where SPIEL_ID = :s",
                {{"a", QString::number(toreLinks)}, {"b", QString::number(toreRechts)}, {"s", spiel}});
        // A test that wants a sound has to fill ton before it calls oeffne(); by default the array
        // is empty and no sound is stored.
        konsole::setzeSpielendeTon(db, ton);
        // The new console is built before the assignment destroys the previous one, so a test that
        // calls oeffne() in a loop has two of them for a moment. Where that would matter, the test
        // resets f itself.
        f = konsole::geoeffnet(db, wettbewerb, spiel);
        f->show();
        // Whatever the opening logged is dropped, so the first prozeduren() of a test returns just
        // what the test caused.
        db.exec("delete from PROZLOG");
    }

    // The court's row: minutes:seconds|period|left name|left short|right name|right short|left goals|right goals|left id|right id|hidden|name|match
    QString zeile() { return konsole::zeile(db); }
    // The id tells a rewritten row from an untouched one even when both have the same content, for
    // instance after pressing stop twice at the same time.
    QString zeilenId() { return konsole::zeilenId(db); }
    // The procedures in the order they ran, each with the row time it saw: "STOPZEIT1 3:41".
    QStringList prozeduren()
    {
        // The time is put together from plain numbers, so 3 minutes 5 seconds reads "3:5" and not
        // "3:05". If the procedure saw no row, max() is null and the entry ends in "-". NR comes
        // from a generator and gives the order of the calls.
        const QStringList r = db.rows("select NAME || ' ' || coalesce(ZEIT, '-') from PROZLOG order by NR");
        // Reading empties the log, so each call returns the procedures since the previous one.
        // Tests also call prozeduren() and ignore the result, just to forget the steps that led up
        // to the command under test.
        db.exec("delete from PROZLOG");
        return r;
    }

    // Must be called before neueEreignisse(), which uses the listener without a check. The tests
    // call it after oeffne(), when the console is already up. A second call replaces the earlier
    // listener.
    void starteListener() { listener = std::make_unique<konsole::Ereignisse>(kEreignisse); }
    // The events that reached the other process since the last call, in order.
    QStringList neueEreignisse() { return listener->neue(db); }

    // Runs a tick of the console at the current stepped time.
    void tick() { f->TimerEvent(f->Timer); }

    // Declared before the console and the listener and therefore destroyed after them, as both
    // work with this database.
    TestConnection db;
    std::unique_ptr<TFormSpielen> f;
    std::unique_ptr<konsole::Ereignisse> listener;
    QString wettbewerb, spiel, team1, team2;
    QByteArray ton;
};

// ---------------------------------------------------------------------------------------------
// Scoreboard row

TEST_F(Console, RowFollowsTheSideRuleForRotationAndSideSwap)
{
    // The names change sides when exactly one of rotation and side swap is set; two swaps cancel
    // out. The goals follow the rotation alone, because TLinks and TRechts already mean the
    // console's own left and right.
    struct Case {
        const char* gedreht; // GEDREHT1 as stored
        bool seitenTausch;
        bool team1Links;     // expected: team 1 on the row's left
        bool toreGespiegelt; // expected: TORELINKS = TRechts
    };
    // Null and 0 count as not rotated, any other tested value as rotated, including -3. In the
    // case {"1", true} team 1 is back on the left, yet the goals 4 and 1 are written as 1|4.
    const Case cases[] = {
        {"null", false, true, false}, {"0", false, true, false}, {"0", true, false, false},
        {"1", false, false, true},    {"1", true, true, true},   {"-3", false, false, true},
    };
    oeffne(4, 1);
    for (const Case& c : cases) {
        // The value is put into the statement text instead of being bound, so that "null" arrives
        // as SQL null and not as a word.
        db.exec(QStringLiteral("update OPTIONEN set GEDREHT1 = %1").arg(c.gedreht));
        f->IBQOptionen->reread();
        // Just the flag is set, without SeiteClick(), so the console's goals stay 4 and 1 in all
        // cases and the row's own rule is tested by itself.
        f->SeitenTausch = c.seitenTausch;
        f->SetzeAnzeigeKomplett(false);
        const QString t1 = QStringLiteral("RV Kelbach I|Kelbach I"), t2 = QStringLiteral("RSV Grünwalde|Grünwalde");
        const QString links = c.team1Links ? t1 : t2, rechts = c.team1Links ? t2 : t1;
        const QString tore = c.toreGespiegelt ? "1|4" : "4|1";
        const QString ids = c.team1Links ? team1 + "|" + team2 : team2 + "|" + team1;
        EXPECT_EQ(zeile(), "7:0|1|" + links + "|" + rechts + "|" + tore + "|" + ids + "|n|Vorrunde Spiel 1|" + spiel)
            << "GEDREHT1 " << c.gedreht << ", SeitenTausch " << c.seitenTausch;
    }
}

TEST_F(Console, RowCarriesClockPeriodAndDecidingMatchFlag)
{
    // The flag in the row is "j" for a lower-case "e" and "n" for the upper-case "E", another
    // letter or an empty text. The period is the first letter of the label, so "Verlängerung"
    // becomes "V".
    struct Case {
        const char* art;
        const char* periode;
        int m, s;
        const char* erwartet; // minutes:seconds|period ... hidden
    };
    const Case cases[] = {
        {"e", "1", 7, 0, "7:0|1|j"},
        {"n", "2", 3, 5, "3:5|2|n"},
        {"E", "Verlängerung", 0, 59, "0:59|V|n"},
        {"", "1", 10, 1, "10:1|1|n"},
    };
    oeffne();
    for (const Case& c : cases) {
        db.exec("update SPIELE set ART = :a where SPIEL_ID = :s", {{"a", c.art}, {"s", spiel}});
        // The change was made by SQL behind the console's back; without reading the match again it
        // would still use the old ART.
        f->IBQSpiel->reread({{"Spiel", spiel}});
        f->SetzeHalbzeitText(QString::fromUtf8(c.periode));
        // The row takes its time from these two fields and not from the clock label, which is left
        // alone here.
        f->MRest = c.m;
        f->SRest = c.s;
        f->SetzeAnzeigeKomplett(false);
        const QStringList z = zeile().split('|');
        // Stops the test on a short row, because the next line reads field 10 without a check.
        ASSERT_EQ(z.size(), 13) << zeile().toStdString();
        EXPECT_EQ(QStringList({z[0], z[1], z[10]}).join('|'), c.erwartet);
    }
}

TEST_F(Console, RowIsReplacedAndTheGoalProcedureRunsOnlyWhenAskedAfterTheCommit)
{
    oeffne(2, 0);
    starteListener();
    // The row is never updated in place: even a call that changes nothing gives it a new id, while
    // the count stays at one. With false no procedure runs, so the listener hears nothing either.
    const QString alt = zeilenId();
    f->SetzeAnzeigeKomplett(false);
    EXPECT_NE(zeilenId(), alt);
    EXPECT_EQ(db.scalar("select count(*) from ANZEIGETORE"), "1");
    EXPECT_EQ(prozeduren(), QStringList());
    EXPECT_EQ(neueEreignisse(), QStringList());

    f->TLinks = 3;
    f->SetzeAnzeigeKomplett(true);
    EXPECT_EQ(db.scalar("select TORELINKS from ANZEIGETORE"), "3");
    // The time in the entry shows that the procedure found a row; had the delete been visible
    // without the new insert, it would read "TOR1 -".
    EXPECT_EQ(prozeduren(), QStringList({"TOR1 7:0"}));
    EXPECT_EQ(neueEreignisse(), QStringList({"Tor1"}));

    f->SetzeSpielStart();
    EXPECT_EQ(prozeduren(), QStringList({"SPIELSTART1 7:0"}));
    EXPECT_EQ(neueEreignisse(), QStringList({"Spielstart1"}));
}

TEST_F(Console, FailedRowInsertIsReportedAndLeavesTheCourtWithoutARow)
{
    oeffne();
    // This name makes the trigger ANZEIGETORE_ABLEHNEN raise its exception as soon as the console
    // inserts the row for the match.
    db.exec("update SPIELE set SPIELNAME = 'Abgelehnt' where SPIEL_ID = :s", {{"s", spiel}});
    f->IBQSpiel->reread({{"Spiel", spiel}});
    // Called directly, the command lets the exception through to the caller. The same command
    // started from its menu action below shows a message instead, so the two ways are tested
    // apart.
    EXPECT_THROW(f->AnhaltenClick(), std::exception);
    // The old row is already gone when the insert fails and is not brought back, so the court is
    // left empty.
    EXPECT_EQ(db.scalar("select count(*) from ANZEIGETORE"), "0");
    EXPECT_EQ(prozeduren(), QStringList()) << "STOPZEIT1 must not announce a row that is not there";
    // The bound menu command reports the failure as the general error message.
    QString meldung;
    // The answer has to be arranged before the trigger: the message box is modal, and trigger()
    // returns only after it has been closed.
    answerNextDialog([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            meldung = box->text();
            box->accept();
        }
    });
    f->Anhalten->trigger();
    EXPECT_TRUE(meldung.contains("Anzeige abgelehnt")) << meldung.toStdString();
    EXPECT_EQ(db.scalar("select count(*) from ANZEIGETORE"), "0");
    EXPECT_EQ(prozeduren(), QStringList());
}

TEST_F(Console, OkAndCancelAreEnabledExactlyWhenStopIsDown)
{
    oeffne();
    // setChecked() presses the button without a click, so SetzeMenue() is tested on the button
    // state alone. The four buttons share one group, which is why pressing one releases the one
    // before.
    for (QToolButton* b : {f->SBStarten, f->SBVLZeitrechts, f->SBHalbzeit, f->SBAnhalten}) {
        b->setChecked(true);
        f->SetzeMenue();
        const bool an = b == f->SBAnhalten;
        EXPECT_EQ(f->BitBtnOK->isEnabled(), an) << b->objectName().toStdString();
        EXPECT_EQ(f->BitBtnAbbrechen->isEnabled(), an) << b->objectName().toStdString();
        EXPECT_EQ(f->Gruppe1->checkedButton(), b);
    }
}

// ---------------------------------------------------------------------------------------------
// Clock commands

TEST_F(Console, ClockCommandsMoveTheStateWriteTheRowAndAnnounceIt)
{
    // Button and menu entry are listed apart because they do not have quite the same effect. From
    // STOPPED, the pause button switches OK and Cancel off, while the pause menu entry leaves them
    // on.
    enum Befehl { StartKlick, StartMenue, StopKlick, StopMenue, VLKlick, VLMenue, PauseKlick, PauseMenue, HalbzeitEnde };
    // One command given in one state: von is the state before, nach the state after, and zeile
    // says whether the row is replaced. okAn holds for both OK and Cancel. The loop demands
    // exactly one procedure per command, so each case has to name one.
    struct Case {
        Befehl befehl;
        Zustand von;
        Zustand nach;
        bool zeile;
        const char* prozedur; // empty: none
        bool okAn;
        bool timerAn;
    };
    using Z = Zustand;
    // Starting never writes the row, while all the other commands do. The timer is off after a
    // stop, and also after "Halbzeit Ende" given in the stopped state, where it was not running to
    // begin with.
    const Case cases[] = {
        {StartKlick, Z::STOPPED, Z::RUNNING, false, "STARTZEIT1", false, true},
        {StartKlick, Z::RUNNING, Z::RUNNING, false, "STARTZEIT1", false, true},
        {StartMenue, Z::INJURY, Z::RUNNING, false, "STARTZEIT1", false, true},
        {StartMenue, Z::PAUSE, Z::RUNNING, false, "STARTZEIT1", false, true},
        {StopKlick, Z::STOPPED, Z::STOPPED, true, "STOPZEIT1", true, false},
        {StopKlick, Z::RUNNING, Z::STOPPED, true, "STOPZEIT1", true, false},
        {StopMenue, Z::INJURY, Z::STOPPED, true, "STOPZEIT1", true, false},
        {StopMenue, Z::PAUSE, Z::STOPPED, true, "STOPZEIT1", true, false},
        {VLKlick, Z::STOPPED, Z::INJURY, true, "STOPZEIT1", false, true},
        {VLMenue, Z::RUNNING, Z::INJURY, true, "STOPZEIT1", false, true},
        {VLMenue, Z::INJURY, Z::INJURY, true, "STOPZEIT1", false, true},
        {VLKlick, Z::PAUSE, Z::INJURY, true, "STOPZEIT1", false, true},
        {PauseKlick, Z::STOPPED, Z::PAUSE, true, "STOPZEIT1", false, true},
        {PauseMenue, Z::STOPPED, Z::PAUSE, true, "STOPZEIT1", true, true},
        {PauseMenue, Z::RUNNING, Z::PAUSE, true, "STOPZEIT1", false, true},
        {PauseKlick, Z::INJURY, Z::PAUSE, true, "STOPZEIT1", false, true},
        {PauseMenue, Z::PAUSE, Z::PAUSE, true, "STOPZEIT1", false, true},
        // "Halbzeit Ende" leaves OK/Cancel and a running timer as they were.
        {HalbzeitEnde, Z::STOPPED, Z::STOPPED, true, "SPIELSTART1", true, false},
        {HalbzeitEnde, Z::RUNNING, Z::STOPPED, true, "SPIELSTART1", false, true},
        {HalbzeitEnde, Z::INJURY, Z::STOPPED, true, "SPIELSTART1", false, true},
        {HalbzeitEnde, Z::PAUSE, Z::STOPPED, true, "SPIELSTART1", true, true},
    };
    oeffne();
    starteListener();
    const QMap<QString, QString> ereignis = {{"STARTZEIT1", "StartZeit1"}, {"STOPZEIT1", "StopZeit1"}, {"SPIELSTART1", "Spielstart1"}};
    int nr = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << nr++);
        // All cases share one console, so each begins from a stop, whatever state the previous one
        // left behind.
        f->AnhaltenClick();
        switch (c.von) {
        case Z::STOPPED: break;
        case Z::RUNNING: f->StartenClick(); break;
        case Z::INJURY: f->VerletzungRechtsClick(); break;
        // The starting state is entered by calling the handler, not by clicking the button, and
        // okAn depends on it. After this call OK and Cancel are still on, which is why "Halbzeit
        // Ende" from PAUSE expects true; a second pause command switches them off.
        case Z::PAUSE: f->SBHalbzeitClick(); break;
        }
        ASSERT_EQ(f->UhrZustand(), c.von);
        // Two seconds let a started clock move before the command is given, but are far too short
        // for the injury clock of one minute or the pause clock to run out and change the state by
        // themselves.
        weiter(2000);
        tick();
        // Drops the procedures and events of the preparation, so that the checks below see those
        // of the command alone.
        prozeduren();
        neueEreignisse();
        const QString id = zeilenId();
        switch (c.befehl) {
        case StartKlick: f->SBStarten->click(); break;
        case StartMenue: f->Starten->trigger(); break;
        case StopKlick: f->SBAnhalten->click(); break;
        case StopMenue: f->Anhalten->trigger(); break;
        case VLKlick: f->SBVLZeitrechts->click(); break;
        case VLMenue: f->VerletzungRechts->trigger(); break;
        case PauseKlick: f->SBHalbzeit->click(); break;
        case PauseMenue: f->Halbzeit->trigger(); break;
        case HalbzeitEnde: f->HalbzeitEnde->trigger(); break;
        }
        EXPECT_EQ(f->UhrZustand(), c.nach);
        EXPECT_EQ(zeilenId() != id, c.zeile);
        const QStringList p = prozeduren();
        // Has to be an ASSERT, as p[0] is read next. The time in the entry is not compared,
        // because it depends on how much the earlier cases took off the clock.
        ASSERT_EQ(p.size(), 1) << p.join(", ").toStdString();
        EXPECT_TRUE(p[0].startsWith(QString::fromLatin1(c.prozedur) + ' ')) << p[0].toStdString();
        EXPECT_EQ(neueEreignisse(), QStringList({ereignis[c.prozedur]}));
        EXPECT_EQ(f->BitBtnOK->isEnabled(), c.okAn);
        EXPECT_EQ(f->BitBtnAbbrechen->isEnabled(), c.okAn);
        EXPECT_EQ(f->Timer->Enabled(), c.timerAn);
    }
}

TEST_F(Console, GuardedCommandsAreRefusedWhileAClockRuns)
{
    // A command that must be refused, as a pointer to its handler, with the caption and text of
    // the message it has to show.
    struct Case {
        void (TFormSpielen::*befehl)();
        const char* caption;
        const char* text;
    };
    const char* korrektur = "Korrekturen können NUR vorgenommen werden, wenn die Zeit angehalten wurde !!!";
    const Case cases[] = {
        {&TFormSpielen::VerlaengerungClick, "Fehler-Meldung", korrektur},
        {&TFormSpielen::MHalbzeitClick, "Fehler-Meldung", korrektur},
        {&TFormSpielen::SeiteClick, "Fehler-Meldung", korrektur},
        {&TFormSpielen::RestspielzeitClick, "Fehler-Meldung", korrektur},
        {&TFormSpielen::VLZeitClick, "Fehler-Meldung", korrektur},
        {&TFormSpielen::PausenzeitClick, "Fehler-Meldung", korrektur},
        {&TFormSpielen::SBHalbzeitWechselnClick, "Spiel   -   Meldung", "Erst muß die Zeit angehalten werden !!!"},
    };
    oeffne(1, 2);
    // Each of the three running clocks is combined with each of the seven commands. The start is
    // repeated for every command, so a refusal that did change the state would not spoil the next
    // case.
    for (void (TFormSpielen::*start)() : {&TFormSpielen::StartenClick, &TFormSpielen::VerletzungRechtsClick, &TFormSpielen::SBHalbzeitClick}) {
        for (const Case& c : cases) {
            (f.get()->*start)();
            const Zustand vorher = f->UhrZustand();
            prozeduren();
            const QString id = zeilenId(), links = f->STMannschaftLinks->text();
            const bool tausch = f->SeitenTausch;
            SeenDialog seen;
            // Arranged before the command because the message is modal. It is closed with its
            // BitBtnAbbrechen button after the caption and text have been copied to seen.
            clickInNextDialog("BitBtnAbbrechen", &seen);
            (f.get()->*c.befehl)();
            EXPECT_EQ(seen.caption, c.caption);
            EXPECT_EQ(seen.text, QString::fromUtf8(c.text));
            EXPECT_EQ(f->UhrZustand(), vorher);
            // A refusal must leave no trace: same row, no procedure, same period, same sides, and
            // the clock still running.
            EXPECT_EQ(zeilenId(), id);
            EXPECT_EQ(prozeduren(), QStringList());
            EXPECT_EQ(f->STHalbzeit->text(), "1");
            EXPECT_EQ(f->STMannschaftLinks->text(), links);
            EXPECT_EQ(f->SeitenTausch, tausch);
        }
    }
}

TEST_F(Console, MenuShortcutsWorkWhileTheConsoleIsActive)
{
    // The keys are all pressed together with Ctrl and build on each other: each case starts in the
    // state the one before it left. Ctrl+F8 appears twice so that Ctrl+E has a running clock to
    // stop.
    struct Case {
        int key;
        Zustand nach;
    };
    const Case cases[] = {
        {Qt::Key_F8, Zustand::RUNNING}, {Qt::Key_F12, Zustand::INJURY}, {Qt::Key_F10, Zustand::PAUSE},
        {Qt::Key_F6, Zustand::STOPPED}, {Qt::Key_F8, Zustand::RUNNING}, {Qt::Key_E, Zustand::STOPPED},
    };
    oeffne();
    f->activateWindow();
    // Shortcuts are delivered to the active window, so without activation each key below would
    // fail for a reason that has nothing to do with the console.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    for (const Case& c : cases) {
        QTest::keyClick(f.get(), Qt::Key(c.key), Qt::ControlModifier);
        EXPECT_EQ(f->UhrZustand(), c.nach) << c.key;
    }
    EXPECT_EQ(f->STHalbzeit->text(), "2") << "Ctrl+E ends the first half";
    // These shortcuts are not pressed but compared with their actions. An action's shortcut works
    // only if the action belongs to a widget that is shown, so being listed in the popup menu is
    // not enough and the form's own list is checked as well.
    for (const auto& [name, key] : std::vector<std::pair<const char*, QKeySequence>>{
             {"TorLinks", QKeySequence(Qt::Key_F5)},
             {"TorRechts", QKeySequence(Qt::Key_F9)},
             {"TorLinksZurueck", QKeySequence(Qt::SHIFT | Qt::Key_F5)},
             {"TorRechtsZurueck", QKeySequence(Qt::SHIFT | Qt::Key_F9)},
             {"TabelleAnzeigen", QKeySequence(Qt::CTRL | Qt::Key_T)},
             {"SpielAnzeigen", QKeySequence(Qt::CTRL | Qt::Key_S)}}) {
        auto* a = f->findChild<QAction*>(name);
        ASSERT_TRUE(a) << name;
        EXPECT_EQ(a->shortcut(), key) << name;
        EXPECT_TRUE(f->actions().contains(a)) << name << " must act while the console is shown";
    }
}

TEST_F(Console, MenuAndToolBarCarryTheirCaptionsInOrder)
{
    oeffne();
    QStringList menue;
    // Each entry becomes one text: "-" for a separator, otherwise the caption with its "&" kept
    // and the shortcut behind a blank. toString() gives the portable form, so "Ctrl+F6" does not
    // depend on the system's language.
    for (QAction* a : f->PMSpiel->actions())
        menue << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->shortcut().isEmpty() ? "" : " " + a->shortcut().toString()));
    EXPECT_EQ(menue, QStringList({"Spielprotokoll Drucken", "-", "2. Halbzeit Setzen", "Verlängerung", "Tor Links F5",
                                  "Tor Rechts F9", "4 Meter-Schiessen", "-", "Tor Links Zurück Shift+F5",
                                  "Tor Rechts Zurück Shift+F9", "-", "&Anhalten Ctrl+F6", "&Starten Ctrl+F8",
                                  "&Halbzeit Ctrl+F10", "Halbzeit &Ende Ctrl+E", "-", "Verletzung Ctrl+F12", "-",
                                  "Korrektur &Restspielzeit", "Korrektur &Verletzungszeit", "Korrektur &Pausenzeit", "-",
                                  "Seite Vertauschen", "-", "Diashow Starten", "Tabelle Anzeigen Ctrl+T",
                                  "Spiel Anzeigen Ctrl+S"}));
    QStringList hinweise;
    // findChildren() lists the buttons in the order they became children of the tool bar. Disabled
    // buttons and those without a hint are left out of the comparison.
    for (QToolButton* b : f->ToolBar1->findChildren<QToolButton*>())
        if (b->isEnabled() && !b->toolTip().isEmpty())
            hinweise << b->toolTip();
    EXPECT_EQ(hinweise, QStringList({"Spielprotokoll-Informationen", "Karten Links", "Tor Links", "2. Halbzeit Setzen",
                                     "Tor Rechts", "Karten Rechts", "4 Meter-Schiessen"}));
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(f->size(), QSize(1064, 581));
}

// ---------------------------------------------------------------------------------------------
// Ticks and the end of the game clock

TEST_F(Console, GameClockCountsDownFromTheTickCountWithTheAddedSecond)
{
    // Starting adds one second, so 10:00 begins with 601000 ms, and the rest is cut to whole
    // seconds. After 1000 ms 600000 remain and it shows 10:00; one millisecond later 599999 remain
    // and it shows 9:59. At 600000 ms the last 1000 ms still read 0:01 and the clock is running.
    struct Case {
        uint32_t nachMs; // since the start
        const char* text;
    };
    const Case cases[] = {
        {30, "10:00"}, {1000, "10:00"}, {1001, "9:59"}, {61000, "9:00"}, {61001, "8:59"},
        {600000, "0:01"}, {599001, "0:01"},
    };
    for (const Case& c : cases) {
        // A fresh console for each case, so the label begins at 7:00 again and shows that the
        // start alone does not touch it.
        oeffne();
        f->MRest = 10;
        f->SRest = 0;
        f->StartenClick();
        EXPECT_EQ(f->SRest, 1);
        EXPECT_EQ(f->STSpielzeit->text(), "7:00") << "the display waits for the first tick";
        weiter(c.nachMs);
        tick();
        EXPECT_EQ(f->STSpielzeit->text(), c.text) << c.nachMs;
        EXPECT_EQ(f->UhrZustand(), Zustand::RUNNING);
    }
}

TEST_F(Console, ClockTextRules)
{
    struct Case {
        int m, s;
        const char* text;
    };
    // Minutes are neither padded nor turned into hours, and seconds have two digits.
    for (const Case& c : std::vector<Case>{{7, 5, "7:05"}, {10, 0, "10:00"}, {0, 0, "0:00"}, {0, 59, "0:59"}, {123, 10, "123:10"}})
        EXPECT_EQ(TFormSpielen::UhrText(c.m, c.s), c.text);
    // Whole hours of a countdown are dropped; a stale end reads 0:00 and never goes negative.
    struct Lauf {
        int m, s;
        uint32_t nachMs;
        const char* text;
    };
    oeffne();
    // 75:00 loses its whole hour and reads 15:00, and 60:00 reads 0:00. 2:00 looked at after 20
    // minutes is long over and reads 0:00. 0:59 after 30 ms has 58970 ms left and reads 0:58,
    // because no second is added when the fields are set by hand.
    for (const Lauf& l : std::vector<Lauf>{{75, 0, 0, "15:00"}, {60, 0, 0, "0:00"}, {2, 0, 20 * 60000, "0:00"}, {0, 59, 30, "0:58"}}) {
        qint32 m = l.m, s = l.s;
        f->Startzeit = konsole::jetzt();
        // Startzeit is the tick count at the start and Radballzeit the length in milliseconds.
        // StartenClick() is bypassed here, so the test has to set both.
        f->Radballzeit = quint32(m) * 60000u + quint32(s) * 1000u;
        weiter(l.nachMs);
        EXPECT_EQ(f->UhrAbwaerts(m, s), l.text) << l.m << ":" << l.s;
        EXPECT_GE(m, 0);
        EXPECT_GE(s, 0);
    }
    // A clock at 0:00 does not read the tick count at all.
    qint32 m = 0, s = 0;
    // With 5000 ms left from this moment the tick count would give 0:05, so the expected 0:00 can
    // only come from m and s being zero already.
    f->Radballzeit = 5000;
    f->Startzeit = konsole::jetzt();
    EXPECT_EQ(f->UhrAbwaerts(m, s), "0:00");
    EXPECT_EQ(m + s, 0);
    // A game clock set to 60:00 ends at its first tick.
    f->MRest = 60;
    f->SRest = 0;
    // The start makes it 60:01. 30 ms later 3600 whole seconds are left, which is 60:00, and
    // without the whole hour that is 0:00, which counts as the end.
    f->StartenClick();
    weiter(30);
    tick();
    EXPECT_EQ(f->UhrZustand(), Zustand::STOPPED);
    EXPECT_EQ(f->STSpielzeit->text(), "0:00");
}

TEST_F(Console, CountdownKeepsItsTimeAcrossTheWrapOfTheTickCount)
{
    oeffne();
    // The 32-bit tick count starts about 20 s before its largest value, and 30000 ms later it
    // stands at 9999. The unsigned difference is still 30000, so of the 61 s from 1:00 plus the
    // added second 31 remain.
    konsole::setzeJetzt(0xFFFFFFFFu - 20000u);
    f->MRest = 1;
    f->StartenClick();
    weiter(30000); // now past the wrap
    tick();
    EXPECT_EQ(f->STSpielzeit->text(), "0:31");
    EXPECT_EQ(f->UhrZustand(), Zustand::RUNNING);
    // The stepped time outlives the test, so it is moved well away from the wrap for the tests
    // that follow.
    konsole::setzeJetzt(100000);
}

TEST_F(Console, SecondAddedAtAStartStaysUntilTheFirstTick)
{
    oeffne();
    f->MRest = 0;
    f->SRest = 59;
    f->StartenClick();
    // The added second is not carried into the minutes, so SRest may be 60 between the start and
    // the first tick. Then 59970 ms are left and the tick brings it back to 59.
    EXPECT_EQ(f->SRest, 60);
    weiter(30);
    tick();
    EXPECT_EQ(f->SRest, 59);
    EXPECT_EQ(f->STSpielzeit->text(), "0:59");

    // Started and stopped before a tick: the row keeps the added second, the display does not.
    f->AnhaltenClick();
    f->MRest = 10;
    f->SRest = 0;
    f->STSpielzeit->setText("10:00");
    f->StartenClick();
    f->AnhaltenClick();
    EXPECT_EQ(zeile().section('|', 0, 0), "10:1");
    EXPECT_EQ(f->STSpielzeit->text(), "10:00");

    // Starting the running clock again restarts it from its value plus one second.
    f->StartenClick();
    weiter(5000);
    tick();
    // The stop before the first tick left 10:01, and this start adds another second to make 10:02.
    // That is 602 s, less 5 s gives 597 s, or 9:57.
    EXPECT_EQ(f->STSpielzeit->text(), "9:57");
    prozeduren();
    f->StartenClick();
    EXPECT_EQ(f->SRest, 58);
    // A start does not write the row, so the procedure still sees the 10:1 of the last stop
    // although the clock has gone on to 9:57.
    EXPECT_EQ(prozeduren(), QStringList({"STARTZEIT1 10:1"}));
    weiter(30);
    tick();
    EXPECT_EQ(f->STSpielzeit->text(), "9:57");
}

TEST_F(Console, EndOfTheGameClockStopsWritesZeroAnnouncesAndSounds)
{
    // A sound is heard only if both conditions hold: the program has sound and a sound is stored.
    // The other two cases each take one of them away.
    struct Case {
        bool soundVorhanden;
        bool mitTon;
        bool hoerbar;
    };
    ASSERT_TRUE(platform::audioInit()) << "tests run with the dummy audio driver";
    const QByteArray klang = testWav(3000);
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        // Ends a sound left from the previous case, so that the queue is empty when it is checked
        // before the end of the clock.
        platform::stopSound();
        SoundVorhanden = c.soundVorhanden;
        ton = c.mitTon ? klang : QByteArray();
        oeffne(2, 3);
        starteListener();
        f->MRest = 10;
        f->StartenClick();
        EXPECT_FALSE(f->BitBtnOK->isEnabled());
        // 10:00 plus the added second is 601000 ms. After 600000 ms exactly 1000 are left and the
        // clock shows 0:01 without a sound; the single millisecond below leaves 999, which reads
        // 0:00 and ends it.
        weiter(600000);
        tick();
        EXPECT_EQ(f->STSpielzeit->text(), "0:01");
        EXPECT_EQ(platform::queuedSoundBytes(), 0u);
        weiter(1);
        tick();
        // The amount queued for one playing of the sound, kept as the measure for the second end
        // below.
        const unsigned einmal = platform::queuedSoundBytes();
        EXPECT_EQ(einmal > 0, c.hoerbar);
        EXPECT_EQ(f->STSpielzeit->text(), "0:00");
        EXPECT_EQ(f->UhrZustand(), Zustand::STOPPED);
        EXPECT_TRUE(f->BitBtnOK->isEnabled());
        EXPECT_TRUE(f->BitBtnAbbrechen->isEnabled());
        EXPECT_FALSE(f->Timer->Enabled());
        EXPECT_EQ(zeile().section('|', 0, 1), "0:0|1");
        // The start procedure still sees 7:0, the row from the opening, because neither the new
        // MRest nor the start wrote it. The stop writes the row before its procedure runs, which
        // therefore sees 0:0.
        EXPECT_EQ(prozeduren(), QStringList({"STARTZEIT1 7:0", "STOPZEIT1 0:0"}));
        EXPECT_EQ(neueEreignisse(), QStringList({"StartZeit1", "StopZeit1"}));
        // A further tick does nothing; a second end restarts the sound instead of queuing it twice.
        tick();
        EXPECT_EQ(prozeduren(), QStringList());
        f->StartenClick();
        weiter(30);
        tick();
        EXPECT_EQ(f->UhrZustand(), Zustand::STOPPED) << "a start at 0:00 ends at the first tick";
        EXPECT_EQ(prozeduren(), QStringList({"STARTZEIT1 0:0", "STOPZEIT1 0:0"}));
        if (c.hoerbar)
            EXPECT_LE(platform::queuedSoundBytes(), einmal + 32768u) << "played from its start, not queued behind the rest";
        else
            EXPECT_EQ(platform::queuedSoundBytes(), 0u);
        // The console is removed before the next case changes SoundVorhanden and ton.
        f.reset();
    }
    platform::stopSound();
    ton.clear();
}

TEST_F(Console, InjuryAndPauseClocksRunOutWithoutRowOrProcedure)
{
    struct Case {
        void (TFormSpielen::*start)();
        QLabel* TFormSpielen::*anzeige;
        uint32_t letzteSekunde; // last ms showing 0:01: 1:00 injury, 2:00 pause plus its added second
    };
    // The injury clock gets no added second: 60000 less 59000 leaves 1000 ms, or 0:01. The pause
    // clock does get one: 121000 less 120000 leaves the same. One more millisecond brings either
    // to 0:00.
    for (const Case& c : {Case{&TFormSpielen::VerletzungRechtsClick, &TFormSpielen::STVLZeitrechts, 59000},
                          Case{&TFormSpielen::SBHalbzeitClick, &TFormSpielen::STPausenZeit, 120000}}) {
        oeffne();
        f->StartenClick();
        weiter(10000);
        tick();
        (f.get()->*c.start)();
        // 7:00 plus the added second is 421 s, less 10 s gives 411 s, or 6:51. Starting either of
        // the other clocks stops the game clock at this value and writes it to the row.
        EXPECT_EQ(prozeduren(), QStringList({"STARTZEIT1 7:0", "STOPZEIT1 6:51"})) << "the game clock stops at its value";
        const QString id = zeilenId();
        weiter(c.letzteSekunde);
        tick();
        EXPECT_EQ((f.get()->*c.anzeige)->text(), "0:01");
        EXPECT_NE(f->UhrZustand(), Zustand::STOPPED);
        weiter(1);
        tick();
        EXPECT_EQ((f.get()->*c.anzeige)->text(), "0:00");
        EXPECT_EQ(f->UhrZustand(), Zustand::STOPPED);
        // Unlike the end of the game clock, the end of these clocks is not passed on to the
        // scoreboard: the row keeps its id and no procedure runs.
        EXPECT_EQ(zeilenId(), id);
        EXPECT_EQ(prozeduren(), QStringList());
        EXPECT_FALSE(f->BitBtnOK->isEnabled()) << "OK and Cancel wait for the next stop or start";
        EXPECT_TRUE(f->Timer->Enabled()) << "the timer idles until the next stop";
        // The idle timer must not take anything off the stopped game clock, so time passes and a
        // tick runs before the label is compared.
        weiter(5000);
        tick();
        EXPECT_EQ(f->STSpielzeit->text(), "6:51");
        f->AnhaltenClick();
        EXPECT_TRUE(f->BitBtnOK->isEnabled());
        EXPECT_FALSE(f->Timer->Enabled());
    }
}

TEST_F(Console, InjuryClockResumesUntilTheNextGameStartReArmsIt)
{
    oeffne();
    f->VerletzungRechtsClick();
    weiter(20000);
    tick();
    EXPECT_EQ(f->STVLZeitrechts->text(), "0:40");
    f->AnhaltenClick();
    // This minute passes while everything is stopped and must not count. The clock goes on from
    // 0:40, so 10 s later it shows 0:30; had the minute counted, it would be over.
    weiter(60000);
    f->VerletzungRechtsClick();
    weiter(10000);
    tick();
    EXPECT_EQ(f->STVLZeitrechts->text(), "0:30");
    f->SBHalbzeitClick();
    EXPECT_EQ(f->STVLZeitrechts->text(), "0:30");
    f->StartenClick();
    EXPECT_EQ(f->STVLZeitrechts->text(), "1:00");
    EXPECT_EQ(f->MVLRechts, 1);
    EXPECT_EQ(f->SVLRechts, 0);
    // The pause clock keeps its value through a game start.
    EXPECT_EQ(f->SPausenZeit, 1);
    // Started at 0:00, the injury clock presses stop at its first tick.
    f->AnhaltenClick();
    f->MVLRechts = 0;
    f->SVLRechts = 0;
    f->VerletzungRechtsClick();
    weiter(30);
    tick();
    EXPECT_EQ(f->UhrZustand(), Zustand::STOPPED);
}

TEST_F(Console, ThreadTimerDrivesTheTicks)
{
    // The other tests call tick() by hand; here nobody does, so the label can change only if the
    // timer itself delivers its ticks.
    oeffne();
    f->StartenClick();
    weiter(65000);
    QElapsedTimer t;
    t.start();
    // qWait() keeps the event loop running, which the ticks need to reach the form. The stepped
    // time stands still at 65 s after the start, so the label stays at 421 less 65 s, or 5:56,
    // once it is reached. The limit of 10 s is real time.
    while (f->STSpielzeit->text() != "5:56" && t.elapsed() < 10000)
        QTest::qWait(10);
    EXPECT_EQ(f->STSpielzeit->text(), "5:56");
    f->AnhaltenClick();
}

// ---------------------------------------------------------------------------------------------
// Period, sides and corrections

TEST_F(Console, SecondHalfSwapsSidesAndStoresTheHalfTimeScoreByTeam)
{
    struct Case {
        bool seitenTausch;
        const char* antwort; // button of the question dialog, empty: its close box
        bool ausgefuehrt;
    };
    // Closing the question by its close box counts as yes; only the button BitBtnNein prevents the
    // change.
    const Case cases[] = {{false, "BitBtnJa", true}, {true, "BitBtnJa", true}, {false, "", true}, {false, "BitBtnNein", false}};
    for (const Case& c : cases) {
        // Earlier cases store a half-time score in the same match. Without emptying it, the case
        // answered with no could not show that nothing was written.
        db.exec("update SPIELE set HALBZEITTORE1 = null, HALBZEITTORE2 = null where SPIEL_ID = :s", {{"s", spiel}});
        oeffne(3, 1); // team 1 three goals, team 2 one
        if (c.seitenTausch) {
            f->SeiteClick(); // team 2 now on the left with its one goal
            prozeduren();
        }
        starteListener();
        const QString vorherLinks = f->STMannschaftLinks->text();
        SeenDialog seen;
        answerNextDialog([&](QWidget* w) {
            seen.caption = w->windowTitle();
            if (auto* l = w->findChild<QLabel*>("LLoeschAbfrage"))
                seen.text = l->text();
            if (*c.antwort)
                w->findChild<QPushButton*>(QString::fromLatin1(c.antwort))->click();
            else
                w->close();
        });
        f->SBHalzeitWechseln->click();
        EXPECT_EQ(seen.caption, "Halbzeit Abfrage");
        EXPECT_EQ(seen.text, "Wollen sie wirklich die 2. Halbzeit aktivieren?");
        // In SQL a null on either side of || makes the whole text null, which arrives here as an
        // empty string; so "" means that no half-time score is stored.
        const QStringList halbzeit = db.rows("select HALBZEITTORE1 || ':' || HALBZEITTORE2 from SPIELE where SPIEL_ID = :s", {{"s", spiel}});
        if (!c.ausgefuehrt) {
            EXPECT_EQ(f->STHalbzeit->text(), "1");
            EXPECT_EQ(f->STMannschaftLinks->text(), vorherLinks);
            EXPECT_EQ(halbzeit, QStringList({""}));
            EXPECT_EQ(prozeduren(), QStringList());
            EXPECT_EQ(neueEreignisse(), QStringList());
            continue;
        }
        // The score is stored by team and not by side: 3:1 is expected even if team 2 stood on the
        // left with its one goal when the half ended.
        EXPECT_EQ(halbzeit, QStringList({"3:1"}));
        EXPECT_EQ(f->SeitenTausch, !c.seitenTausch);
        EXPECT_EQ(f->STHalbzeit->text(), "2");
        EXPECT_EQ(f->STSpielzeit->text(), "7:00");
        EXPECT_NE(f->STMannschaftLinks->text(), vorherLinks);
        // After the swap team 1 stands right unless the sides had been swapped before.
        const bool team1Links = c.seitenTausch;
        EXPECT_EQ(f->MLinksId, team1Links ? team1 : team2);
        EXPECT_EQ(f->MRechtsId, team1Links ? team2 : team1);
        // Goals move with their team. From the normal sides team 2 comes to the left with 1 goal;
        // if the sides had been swapped before, team 1 returns to the left with 3.
        EXPECT_EQ(f->TLinks, team1Links ? 3 : 1);
        EXPECT_EQ(f->STSpielstandlinks->text(), team1Links ? "3" : "1");
        EXPECT_EQ(zeile().section('|', 0, 2), team1Links ? "7:0|2|RV Kelbach I" : "7:0|2|RSV Grünwalde");
        EXPECT_EQ(zeile().section('|', 6, 7), team1Links ? "3|1" : "1|3");
        EXPECT_EQ(prozeduren(), QStringList({"STOPZEIT1 7:0"}));
        EXPECT_EQ(neueEreignisse(), QStringList({"StopZeit1"}));
        // A second time is refused: the period is no longer the first.
        clickInNextDialog("BitBtnAbbrechen", &seen);
        f->SBHalbzeitWechselnClick();
        EXPECT_EQ(seen.caption, "Spiel   -   Meldung");
        EXPECT_EQ(seen.text, "2. Halbzeit oder Verlängerung Halbzeit ist bereits aktiv !!!");
        EXPECT_EQ(f->SeitenTausch, !c.seitenTausch);
    }
}

TEST_F(Console, SideSwapExchangesEverythingButWritesNothingToTheMatch)
{
    oeffne(4, 2);
    db.exec("update SPIELE set TORE1 = '4', TORE2 = '2' where SPIEL_ID = :s", {{"s", spiel}});
    starteListener();
    for (int i = 0; i < 2; ++i) {
        // The first round swaps the sides and the second swaps them back. Each double-clicks a
        // different label, so both labels are shown to be connected.
        const bool getauscht = i == 0;
        // A double-click on the score does what the menu command does.
        QTest::mouseDClick(getauscht ? f->STSpielstandlinks : f->StaticText1, Qt::LeftButton);
        EXPECT_EQ(f->SeitenTausch, getauscht);
        EXPECT_EQ(f->STMannschaftLinks->text(), getauscht ? "RSV Grünwalde" : "RV Kelbach I");
        EXPECT_EQ(f->STMannschaftrechts->text(), getauscht ? "RV Kelbach I" : "RSV Grünwalde");
        EXPECT_EQ(f->STSpielstandlinks->text() + ":" + f->STSpielstandrechts->text(), getauscht ? "2:4" : "4:2");
        EXPECT_EQ(QString::number(f->TLinks) + ":" + QString::number(f->TRechts), getauscht ? "2:4" : "4:2");
        EXPECT_EQ(f->MLinksId, getauscht ? team2 : team1);
        EXPECT_EQ(f->MRechtsId, getauscht ? team1 : team2);
        EXPECT_EQ(zeile().section('|', 2, 2), getauscht ? "RSV Grünwalde" : "RV Kelbach I");
        EXPECT_EQ(zeile().section('|', 6, 7), getauscht ? "2|4" : "4|2");
        EXPECT_EQ(prozeduren(), QStringList({"SPIELSTART1 7:0"}));
        EXPECT_EQ(neueEreignisse(), QStringList({"Spielstart1"}));
        // The stored goals belong to teams and must not follow the sides. The "-" stands for a
        // half-time score that is still null.
        EXPECT_EQ(db.scalar("select TORE1 || ':' || TORE2 || ':' || coalesce(HALBZEITTORE1, '-') from SPIELE where SPIEL_ID = :s",
                            {{"s", spiel}}),
                  "4:2:-");
    }
    // Mirrored scoreboard: the swap exchanges the row's sides there too.
    db.exec("update OPTIONEN set GEDREHT1 = 1");
    f->IBQOptionen->reread();
    // The two rounds left the sides unswapped, so this swap puts team 2 left on the console with
    // 2:4. The rotation mirrors that again, and the row has team 1 on the left with 4|2.
    f->Seite->trigger();
    EXPECT_EQ(zeile().section('|', 2, 2), "RV Kelbach I");
    EXPECT_EQ(zeile().section('|', 6, 7), "4|2");
}

TEST_F(Console, PeriodToggleAndOvertime)
{
    oeffne();
    struct Case {
        void (TFormSpielen::*befehl)();
        const char* periode;
        const char* haelfte;
        const char* prozedur; // empty: no row, no procedure
    };
    // The steps build on each other. After overtime the toggle goes to "1" and not back to where
    // it was, and the text behind the period stays empty. "Halbzeit Ende" in the second half keeps
    // the "2".
    const Case cases[] = {
        {&TFormSpielen::MHalbzeitClick, "2", ". Hälfte", ""},
        {&TFormSpielen::MHalbzeitClick, "1", ". Hälfte", ""},
        {&TFormSpielen::VerlaengerungClick, "Verlängerung", "", "STOPZEIT1 7:0"},
        {&TFormSpielen::MHalbzeitClick, "1", "", ""},
        {&TFormSpielen::MHalbzeitClick, "2", "", ""},
        {&TFormSpielen::HalbzeitEndeClick, "2", "", "SPIELSTART1 7:0"},
    };
    for (const Case& c : cases) {
        // Set anew before each command, so that a clock put back to 7:00 can be told from one that
        // was left alone. The label has to be set as well, as it does not follow the fields
        // without a tick.
        f->MRest = 3;
        f->SRest = 12;
        f->STSpielzeit->setText("3:12");
        const QString id = zeilenId();
        (f.get()->*c.befehl)();
        EXPECT_EQ(f->STHalbzeit->text(), QString::fromUtf8(c.periode));
        EXPECT_EQ(f->StaticText3->text(), QString::fromUtf8(c.haelfte));
        // Row, procedure and clock reset go together: a command does all three or none of them.
        const bool schreibt = *c.prozedur != 0;
        EXPECT_EQ(zeilenId() != id, schreibt);
        EXPECT_EQ(prozeduren(), schreibt ? QStringList({c.prozedur}) : QStringList());
        if (schreibt) {
            EXPECT_EQ(f->STSpielzeit->text(), "7:00");
            EXPECT_EQ(zeile().section('|', 1, 1), QString::fromUtf8(c.periode).left(1));
        } else {
            EXPECT_EQ(f->STSpielzeit->text(), "3:12");
        }
    }
    // The period label grows for overtime and shrinks back.
    f->SetzeHalbzeitText("Verlängerung");
    EXPECT_GT(f->STHalbzeit->width(), 146);
    f->SetzeHalbzeitText("1");
    EXPECT_EQ(f->STHalbzeit->width(), 26);
}

// Answers the correction dialog with the typed values; when a refusal is expected, reads the
// message, closes it and leaves the dialog with Cancel.
struct Korrektur {
    // What the dialog showed and how it reacted. bliebOffen is true if OK did not close it, which
    // means the values were refused. minutenMax stays -1 if the dialog never appeared.
    QString caption, meldung;
    bool bliebOffen = false;
    int minutenMax = -1;
};
// Arranges the answer and returns before the dialog opens. The texts are therefore copied into the
// lambda, while k is held by reference and must live until the dialog has been answered.
void beantworteKorrektur(Korrektur& k, const QString& minuten, const QString& sekunden, bool meldung, bool abbrechen = false)
{
    answerNextDialog([&k, minuten, sekunden, meldung, abbrechen](QWidget* w) {
        auto* d = qobject_cast<TFormspielkorrekturen*>(w);
        // A different dialog is closed, so the test goes on instead of hanging in it; k.caption
        // then keeps its old value and the comparison fails.
        if (!d) {
            w->close();
            return;
        }
        k.caption = d->windowTitle();
        k.minutenMax = d->UpDownMinuten->Max();
        d->EMinuten->setText(minuten);
        d->ESekunden->setText(sekunden);
        if (abbrechen) {
            d->BitBtnAbbrechen->click();
            return;
        }
        SeenDialog seen;
        // The refusal appears inside the OK click below, so its answer has to be in place before
        // that click. It is arranged only if a refusal is expected, so that it does not wait for
        // some later dialog.
        if (meldung)
            clickInNextDialog("BitBtnAbbrechen", &seen);
        d->BitBtnOK->click();
        k.meldung = seen.caption.isEmpty() ? QString() : seen.caption + ": " + seen.text;
        k.bliebOffen = d->isVisible();
        // After a refusal the dialog is still waiting for input; without Cancel the command that
        // opened it would not return.
        if (k.bliebOffen)
            d->BitBtnAbbrechen->click();
    });
}

// The limit is the period length, here 7:00, and applies to all three clocks. An injury time of
// 2:30 is accepted although that clock starts at 1:00, while a pause of 9:00 is refused.
TEST_F(Console, CorrectionsAcceptUpToThePeriodLength)
{
    struct Case {
        void (TFormSpielen::*befehl)();
        const char* caption;
        QLabel* TFormSpielen::*anzeige;
        const char* minuten;
        const char* sekunden;
        const char* meldung; // empty: accepted
        const char* prozedur;
    };
    const char* maximum = "Spielzeit Meldung: Spielzeit überschreitet das Maximum!!!";
    // 7:00 itself is still accepted and 7:01 is not. Only a corrected game clock is written to the
    // row, with SPIELSTART1; the injury and pause clocks change nothing but their labels.
    const Case cases[] = {
        {&TFormSpielen::RestspielzeitClick, "Korrektur Restspielzeit", &TFormSpielen::STSpielzeit, "7", "0", "", "SPIELSTART1 7:0"},
        {&TFormSpielen::RestspielzeitClick, "Korrektur Restspielzeit", &TFormSpielen::STSpielzeit, "6", "59", "", "SPIELSTART1 6:59"},
        {&TFormSpielen::RestspielzeitClick, "Korrektur Restspielzeit", &TFormSpielen::STSpielzeit, "7", "1", maximum, ""},
        {&TFormSpielen::RestspielzeitClick, "Korrektur Restspielzeit", &TFormSpielen::STSpielzeit, "8", "0", maximum, ""},
        {&TFormSpielen::RestspielzeitClick, "Korrektur Restspielzeit", &TFormSpielen::STSpielzeit, " ", "5",
         "Spielzeit Meldung: Minuten sind NICHT korrekt!!!", ""},
        {&TFormSpielen::VLZeitClick, "Korrektur Verletzungszeit", &TFormSpielen::STVLZeitrechts, "2", "", "Spielzeit Meldung: Sekunden sind NICHT korrekt!!!", ""},
        {&TFormSpielen::VLZeitClick, "Korrektur Verletzungszeit", &TFormSpielen::STVLZeitrechts, "2", "30", "", ""},
        {&TFormSpielen::PausenzeitClick, "Korrektur Pausenzeit", &TFormSpielen::STPausenZeit, "0", "5", "", ""},
        {&TFormSpielen::PausenzeitClick, "Korrektur Pausenzeit", &TFormSpielen::STPausenZeit, "9", "0", maximum, ""},
    };
    for (const Case& c : cases) {
        oeffne();
        const QString vorher = (f.get()->*c.anzeige)->text();
        const QString id = zeilenId();
        Korrektur k;
        beantworteKorrektur(k, c.minuten, c.sekunden, *c.meldung != 0);
        (f.get()->*c.befehl)();
        SCOPED_TRACE(std::string(c.caption) + " " + c.minuten + ":" + c.sekunden);
        EXPECT_EQ(k.caption, c.caption);
        EXPECT_EQ(k.minutenMax, 7);
        EXPECT_EQ(k.meldung, QString::fromUtf8(c.meldung));
        const bool angenommen = *c.meldung == 0;
        EXPECT_EQ(k.bliebOffen, !angenommen);
        // An accepted value is shown in the normal clock form, so "0" and "5" become "0:05". After
        // a refusal the label must be as it was.
        const QString soll = angenommen ? TFormSpielen::UhrText(QString(c.minuten).toInt(), QString(c.sekunden).toInt()) : vorher;
        EXPECT_EQ((f.get()->*c.anzeige)->text(), soll);
        EXPECT_EQ(prozeduren(), *c.prozedur ? QStringList({c.prozedur}) : QStringList());
        EXPECT_EQ(zeilenId() != id, *c.prozedur != 0);
    }
    // Cancel leaves the clock as it was.
    oeffne();
    Korrektur k;
    beantworteKorrektur(k, "3", "3", false, true);
    f->RestspielzeitClick();
    EXPECT_EQ(f->MRest, 7);
    EXPECT_EQ(f->STSpielzeit->text(), "7:00");
    EXPECT_EQ(prozeduren(), QStringList());
    // A corrected injury clock is re-armed by the next game start.
    beantworteKorrektur(k, "0", "20", false);
    // The double-click on the injury label opens the same correction as its menu command.
    QTest::mouseDClick(f->STVLZeitrechts, Qt::LeftButton);
    EXPECT_EQ(f->STVLZeitrechts->text(), "0:20");
    f->StartenClick();
    EXPECT_EQ(f->STVLZeitrechts->text(), "1:00");
}

TEST(UpDown, KeepsItsPositionWhenTheTypedNumberIsOutOfRange)
{
    QWidget w;
    auto* e = new QLineEdit(&w);
    // Declared after w and so destroyed before it, while the edit it works on, which w owns, still
    // exists.
    TUpDown u(e, 0, 7, 1, &w);
    struct Case {
        const char* text;
        int position;
    };
    // The cases build on each other: "9" and the empty text keep the 5 from the first case, and
    // the limits 0 and 7 are themselves allowed.
    for (const Case& c : {Case{"5", 5}, Case{"9", 5}, Case{"", 5}, Case{"0", 0}, Case{"7", 7}}) {
        e->setText(c.text);
        EXPECT_EQ(u.Position(), c.position) << c.text;
    }
    u.SetPosition(3);
    u.Hoch->click();
    EXPECT_EQ(e->text(), "4");
    // Unlike typed text, a position set by code is moved to the nearest limit, so 12 becomes 7. At
    // the limit the arrow does nothing, and a smaller range pulls both the position and the text
    // down to 5.
    u.SetPosition(12);
    EXPECT_EQ(u.Position(), 7);
    u.Hoch->click();
    EXPECT_EQ(e->text(), "7");
    u.SetRange(0, 5);
    EXPECT_EQ(e->text(), "5");
    // The edit takes one digit by typing, while the arrows may write more.
    TFormspielkorrekturen d;
    d.EMinuten->clear();
    // The edit drops the second digit and the letter. A position set by code goes past this limit,
    // and 15 is within the range of a newly built dialog; the console lowers that maximum to the
    // period length.
    QTest::keyClicks(d.EMinuten, "12x");
    EXPECT_EQ(d.EMinuten->text(), "1");
    d.UpDownMinuten->SetPosition(15);
    EXPECT_EQ(d.EMinuten->text(), "15");
}

// ---------------------------------------------------------------------------------------------
// A whole match

TEST_F(Console, WholeMatchWithStoppagesPauseSecondHalfAndOvertime)
{
    oeffne();
    starteListener();
    // One step of the match: the action, then what the clock label, the row, the events and the
    // state must be. The steps share one console and depend on their order.
    struct Schritt {
        const char* was;
        std::function<void()> tun;
        const char* uhr;      // STSpielzeit afterwards
        const char* zeile;    // minutes:seconds|period|left|left goals|right goals, empty: row unchanged
        QStringList ereignisse;
        Zustand zustand;
    };
    QString letzteId = zeilenId();
    // Has to be called before the command that asks, as it answers the next dialog to appear.
    auto ja = [] { clickInNextDialog("BitBtnJa"); };
    // The times count the second added at each start. 7:00 gives 421 s, less 200 s is 3:41. The
    // next start makes 222 s, so 221001 ms leave 999 ms, or 0:00. In the second half 421 less 300
    // s is 2:01, and the restart needs 122 s to the end. The second tick at the end of overtime
    // must not announce the stop again.
    const std::vector<Schritt> schritte = {
        {"anpfiff", [&] { f->SBStarten->click(); }, "7:00", "", {"StartZeit1"}, Zustand::RUNNING},
        {"3:20 gespielt", [&] { weiter(200000); tick(); }, "3:41", "", {}, Zustand::RUNNING},
        {"tore", [&] { f->TorLinks->trigger(); f->TorRechts->trigger(); f->TorLinks->trigger(); }, "3:41", "3:41|1|RV Kelbach I|2|1", {"Tor1", "Tor1", "Tor1"}, Zustand::RUNNING},
        {"verletzung", [&] { f->SBVLZeitrechts->click(); }, "3:41", "3:41|1|RV Kelbach I|2|1", {"StopZeit1"}, Zustand::INJURY},
        {"verletzung vorbei", [&] { weiter(60000); tick(); }, "3:41", "", {}, Zustand::STOPPED},
        {"weiter", [&] { f->SBStarten->click(); }, "3:41", "", {"StartZeit1"}, Zustand::RUNNING},
        {"halbzeitpfiff", [&] { weiter(221001); tick(); }, "0:00", "0:0|1|RV Kelbach I|2|1", {"StopZeit1"}, Zustand::STOPPED},
        {"pause", [&] { f->SBHalbzeit->click(); }, "0:00", "0:0|1|RV Kelbach I|2|1", {"StopZeit1"}, Zustand::PAUSE},
        {"pause vorbei", [&] { weiter(121000); tick(); }, "0:00", "", {}, Zustand::STOPPED},
        {"2. halbzeit", [&] { ja(); f->SBHalzeitWechseln->click(); }, "7:00", "7:0|2|RSV Grünwalde|1|2", {"StopZeit1"}, Zustand::STOPPED},
        {"anpfiff 2", [&] { f->Starten->trigger(); }, "7:00", "", {"StartZeit1"}, Zustand::RUNNING},
        {"5:00 gespielt", [&] { weiter(300000); tick(); }, "2:01", "", {}, Zustand::RUNNING},
        {"verletzung 2", [&] { f->VerletzungRechts->trigger(); }, "2:01", "2:1|2|RSV Grünwalde|1|2", {"StopZeit1"}, Zustand::INJURY},
        {"angehalten", [&] { weiter(20000); tick(); f->Anhalten->trigger(); }, "2:01", "2:1|2|RSV Grünwalde|1|2", {"StopZeit1"}, Zustand::STOPPED},
        {"ausgleich", [&] { f->TorLinks->trigger(); }, "2:01", "2:1|2|RSV Grünwalde|2|2", {"Tor1"}, Zustand::STOPPED},
        {"weiter 2", [&] { f->Starten->trigger(); }, "2:01", "", {"StartZeit1"}, Zustand::RUNNING},
        {"schlusspfiff", [&] { weiter(122000); tick(); }, "0:00", "0:0|2|RSV Grünwalde|2|2", {"StopZeit1"}, Zustand::STOPPED},
        {"verlängerung", [&] { f->Verlaengerung->trigger(); }, "7:00", "7:0|V|RSV Grünwalde|2|2", {"StopZeit1"}, Zustand::STOPPED},
        {"anpfiff V", [&] { f->Starten->trigger(); }, "7:00", "", {"StartZeit1"}, Zustand::RUNNING},
        {"ende V", [&] { weiter(421000); tick(); tick(); }, "0:00", "0:0|V|RSV Grünwalde|2|2", {"StopZeit1"}, Zustand::STOPPED},
    };
    for (const Schritt& s : schritte) {
        SCOPED_TRACE(s.was);
        s.tun();
        EXPECT_EQ(f->STSpielzeit->text(), s.uhr);
        EXPECT_EQ(f->UhrZustand(), s.zustand);
        // The row is compared by id first: a step with a text must have replaced it, and a step
        // without one must not have touched it, even with the same content.
        const QString id = zeilenId();
        if (*s.zeile) {
            EXPECT_NE(id, letzteId);
            const QStringList z = zeile().split('|');
            ASSERT_EQ(z.size(), 13);
            EXPECT_EQ(QStringList({z[0], z[1], z[2], z[6], z[7]}).join('|'), s.zeile);
        } else {
            EXPECT_EQ(id, letzteId);
        }
        letzteId = id;
        EXPECT_EQ(neueEreignisse(), s.ereignisse);
    }
    // The score at the break, by team, is untouched by the side swap, by the later equaliser and
    // by overtime.
    EXPECT_EQ(db.scalar("select HALBZEITTORE1 || ':' || HALBZEITTORE2 from SPIELE where SPIEL_ID = :s", {{"s", spiel}}), "2:1");
    EXPECT_TRUE(f->BitBtnOK->isEnabled());
}

} // namespace
