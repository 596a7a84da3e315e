// The end of a match on the console against a real database: OK writes the result by team and
// closes, Cancel puts the old result back, both refuse while a clock runs, and a result write that
// fails leaves the console open as it was.
#include <QRegularExpression>
#include <QTest>
#include <QTime>
#include <gtest/gtest.h>

#include "ConsoleFixture.h"
#include "DMQuendal.h"
#include "DialogRecorder.h"
#include "Dialogs.h"
#include "FormSpielen.h"
#include "IBDatabaseInfo.h"

// Drives a real TFormSpielen by keys, button clicks and direct calls, then compares the form's own
// state, the match's row in SPIELE and the dialogs that came up. As a rule a round calls oeffne(),
// which writes the result to start from and opens the console on it, then acts, and reads the
// outcome through gespeichert() and anzeigeZeilen(). A DialogRecorder has to exist, with its
// answers set, before the command that may ask something. Options count as they were when the
// console opened, so a test that needs the quick table switches it on before oeffne(). Rounds
// share one match and end by releasing the form.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Zustand = TFormSpielen::TUhrZustand;

// A match named "Gesperrt" cannot be marked played.
const char* kSperre = R"(
create exception SPIEL_GESPERRT 'Spiel gesperrt';
set term ^ ;
create trigger SPIELE_SPERRE for SPIELE before update as
begin
  if (new.SPIELNAME = 'Gesperrt' and new.GESPIELT = 'j') then exception SPIEL_GESPERRT;
end^
set term ; ^
commit;
)";

// These three texts are compared whole with DialogRecorder::summary(), in the form "title |
// message", so a change of wording or spacing in the dialogs has to be repeated here.
const QString kErstAnhalten = QStringLiteral("Spiel   -   Meldung | Erst muß die Zeit angehalten werden !!!");
const QString kNeuesEnde = QStringLiteral("Spielende Abfrage | Wollen sie das Spielende neu setzen?");
const QString kOhneUebernahme = QStringLiteral("Spielende Abfrage | Wollen Sie wirklich ohne Übernahme der Daten beenden?");

// Holds the connection, the match under test and the console opened on it. The console is released
// in TearDown(), while the connection still exists.
class ConsoleEnd : public ::testing::Test {
protected:
    // The script with the trigger is passed in once for the whole suite. It stays out of the way
    // of the other tests because it reacts to one match name.
    static void SetUpTestSuite() { konsole::einrichten(QString::fromUtf8(kSperre)); }
    static void TearDownTestSuite() { konsole::abbauen(); }

    void SetUp() override
    {
        konsole::grundzustand(db);
        m = konsole::Spiel::nummer(db, 1);
    }
    void TearDown() override { f.reset(); }

    // The match as stored before the console opens, then the console opened on it and shown.
    void oeffne(const char* tore1, const char* tore2, const char* gespielt, const char* spielende)
    {
        // Empty goals are stored as empty text, not as NULL: a match opened with "" and "" reads
        // ":" in gespeichert().
        db.exec("update SPIELE set TORE1 = :a, TORE2 = :b, GESPIELT = :g, SPIELENDE = :e where SPIEL_ID = :s",
                {{"a", tore1}, {"b", tore2}, {"g", gespielt}, {"e", spielende}, {"s", m.spiel}});
        // An empty spielende stands for NULL here, which needs a statement of its own;
        // gespeichert() then ends in "|null".
        if (!*spielende)
            db.exec("update SPIELE set SPIELENDE = null where SPIEL_ID = :s", {{"s", m.spiel}});
        f = konsole::geoeffnet(db, m.wettbewerb, m.spiel);
        f->show();
        f->activateWindow();
        // The tests press shortcut keys, and Qt matches shortcuts against the active window. A
        // failed ASSERT leaves just this helper, not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    void taste(int key, Qt::KeyboardModifiers mod = Qt::NoModifier) { QTest::keyClick(f.get(), Qt::Key(key), mod); }

    // TORE1:TORE2|GESPIELT|SPIELENDE ("null" for NULL) of the match.
    QString gespeichert()
    {
        // In SQL a NULL operand makes the whole concatenation NULL, hence the coalesce around the
        // goals and the end time. A result looks like "1:0|b|10:00:00"; the "b" is what GESPIELT
        // holds while the console is open.
        return db.scalar("select coalesce(TORE1, 'null') || ':' || coalesce(TORE2, 'null') || '|' || GESPIELT || '|' || "
                         "coalesce(SPIELENDE, 'null') from SPIELE where SPIEL_ID = :s",
                         {{"s", m.spiel}});
    }
    // The scoreboard table tells whether the closing ran: the tests expect one row while the
    // console is open and none after it ended.
    QString anzeigeZeilen() { return db.scalar("select count(*) from ANZEIGETORE"); }

    TestConnection db;
    konsole::Spiel m;
    std::unique_ptr<TFormSpielen> f;
};

// Runs both commands against the three clocks, six rounds in all, with a fresh console for each.
TEST_F(ConsoleEnd, OkAndCancelAreRefusedWhileAClockRunsAndLeaveEverythingAsItWas)
{
    struct Case {
        const char* uhr;
        void (TFormSpielen::*starten)();
        Zustand zustand;
    };
    const Case uhren[] = {{"game clock", &TFormSpielen::StartenClick, Zustand::RUNNING},
                          {"injury clock", &TFormSpielen::VerletzungRechtsClick, Zustand::INJURY},
                          {"half-time pause", &TFormSpielen::SBHalbzeitClick, Zustand::PAUSE}};
    const std::pair<const char*, void (TFormSpielen::*)()> befehle[] = {{"OK", &TFormSpielen::BitBtnOKClick},
                                                                        {"Cancel", &TFormSpielen::BitBtnAbbrechenClick}};
    for (const Case& c : uhren) {
        for (const auto& [name, befehl] : befehle) {
            SCOPED_TRACE(std::string(name) + " with the " + c.uhr + " running");
            oeffne("1", "0", "j", "10:00:00");
            // The goal makes the shown score 1:1 while 1:0 stays stored, so both an unwanted write
            // and a lost goal would be noticed.
            taste(Qt::Key_F9);
            (f.get()->*c.starten)();
            ASSERT_EQ(f->UhrZustand(), c.zustand);
            konsole::weiter(5000);
            // Set to Ok beforehand so that None afterwards proves the refused command reset the
            // result, rather than that it had been None from the start.
            f->setResult(mr::Ok);
            DialogRecorder meldungen;
            // Should a command ask its question instead of refusing, Yes would let it go through
            // and the checks below would fail.
            meldungen.answers = {"BitBtnJa"};
            (f.get()->*befehl)();
            EXPECT_EQ(meldungen.summary(), QStringList({kErstAnhalten}));
            EXPECT_EQ(f->result(), mr::None);
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(f->Bereitsgespielt);
            EXPECT_EQ(f->UhrZustand(), c.zustand);
            EXPECT_EQ(f->STSpielstandlinks->text() + ":" + f->STSpielstandrechts->text(), "1:1");
            // Score and end time are those from before the opening; the "b" instead of "j" comes
            // from the opening, not from the refused command.
            EXPECT_EQ(gespeichert(), "1:0|b|10:00:00");
            EXPECT_EQ(anzeigeZeilen(), "1");
            f->AnhaltenClick();
            f.reset();
        }
    }
}

TEST_F(ConsoleEnd, EnterEndsTheMatchAsOkDoesOnceTheClockStopped)
{
    // While a clock runs OK and Cancel are disabled and the focus moves on; Enter must still
    // reach OK once the clock stops.
    struct Case {
        const char* was;
        QList<int> tasten;  // with Ctrl, before Enter
    };
    // The keys go in pairs, one that starts a clock and Ctrl+F6 that stops it, so every case ends
    // with the clock stopped. The last one does so twice.
    const Case cases[] = {
        {"clock untouched", {}},
        {"game clock started and stopped", {Qt::Key_F8, Qt::Key_F6}},
        {"injury clock started and stopped", {Qt::Key_F12, Qt::Key_F6}},
        {"half-time pause started and stopped", {Qt::Key_F10, Qt::Key_F6}},
        {"game clock twice", {Qt::Key_F8, Qt::Key_F6, Qt::Key_F8, Qt::Key_F6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        oeffne("0", "0", "N", "");
        taste(Qt::Key_F5);
        for (int t : c.tasten) {
            taste(t, Qt::ControlModifier);
            konsole::weiter(3000);
        }
        // OK refuses while a clock runs, so a clock still running would make the checks after
        // Enter meaningless.
        ASSERT_EQ(f->UhrZustand(), Zustand::STOPPED);
        DialogRecorder meldungen;
        taste(Qt::Key_Return);
        EXPECT_EQ(meldungen.summary(), QStringList());
        EXPECT_EQ(f->result(), mr::Ok);
        EXPECT_FALSE(f->isVisible());
        // One goal for either team passes, since this test is about Enter reaching OK. The end
        // time after the last bar is not compared.
        EXPECT_TRUE(gespeichert().startsWith(QStringLiteral("1:0|j|")) || gespeichert().startsWith(QStringLiteral("0:1|j|")))
            << gespeichert().toStdString();
        f.reset();
    }
}

TEST_F(ConsoleEnd, OkWritesTheScoreByTeamMarksThePlayedMatchAndCloses)
{
    struct Case {
        const char* was;
        const char* gespielt;   // GESPIELT when the console opened
        const char* spielende;  // SPIELENDE when the console opened, empty: NULL
        bool seitenTausch;
        QStringList antworten;  // to the end-time question
        bool gefragt;
        bool neuesEnde;         // SPIELENDE gets the current time
    };
    // Each case starts from 2:1. The end-time question is expected just for "j", not for "b" or
    // "N", and closing it counts like No: the stored time stays.
    const Case cases[] = {
        {"not played", "N", "", false, {}, false, true},
        {"open when the program stopped", "b", "09:30:00", true, {}, false, true},
        {"played, new end time", "j", "09:30:00", false, {"BitBtnJa"}, true, true},
        {"played, old end time kept", "j", "09:30:00", true, {"BitBtnNein"}, true, false},
        {"played, question closed", "j", "09:30:00", false, {"close"}, true, false},
        {"played without an end time, kept", "j", "", false, {"BitBtnNein"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        oeffne("2", "1", c.gespielt, c.spielende);
        const bool bereits = f->Bereitsgespielt;
        if (c.seitenTausch)
            f->Seite->trigger();
        // Team 1 scores once more, wherever it stands.
        taste(c.seitenTausch ? Qt::Key_F9 : Qt::Key_F5);
        DialogRecorder meldungen;
        meldungen.answers = c.antworten;
        // The times before and after the click enclose the one the console writes. As HH:mm:ss
        // text has a fixed width, comparing the strings compares the times.
        const QString vorher = QTime::currentTime().toString("HH:mm:ss");
        f->BitBtnOK->click();
        const QString nachher = QTime::currentTime().toString("HH:mm:ss");
        EXPECT_EQ(meldungen.summary(), c.gefragt ? QStringList({kNeuesEnde}) : QStringList());
        EXPECT_EQ(f->result(), mr::Ok);
        EXPECT_FALSE(f->isVisible());
        EXPECT_TRUE(f->Bereitsgespielt) << "was " << bereits;
        const QStringList s = gespeichert().split('|');
        // Team 1 goes from 2 to 3 in both layouts. Had OK stored the score by side, a swapped
        // round would read 1:3.
        EXPECT_EQ(s.value(0) + "|" + s.value(1), "3:1|j");
        if (c.neuesEnde) {
            EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(s.value(2)).hasMatch()) << s.value(2).toStdString();
            EXPECT_TRUE(s.value(2) >= vorher && s.value(2) <= nachher) << s.value(2).toStdString();
        } else {
            // An old end time has to survive unchanged, and a missing one has to stay NULL rather
            // than become empty text.
            EXPECT_EQ(s.value(2), *c.spielende ? c.spielende : "null");
        }
        EXPECT_EQ(anzeigeZeilen(), "0") << "the closing ran";
        f.reset();
    }
}

TEST_F(ConsoleEnd, AMatchFinishedEarlierInTheRunIsAskedForANewEndTimeAtTheNextOk)
{
    oeffne("", "", "N", "");
    taste(Qt::Key_F5);
    f->BitBtnOK->click();
    // The third field, the end time, is kept for the last comparison. Since it is built into the
    // expected text below, that check covers score and flag.
    const QString erstesEnde = gespeichert().section('|', 2, 2);
    ASSERT_EQ(gespeichert(), "1:0|j|" + erstesEnde);
    f.reset();
    for (const char* antwort : {"BitBtnNein", "BitBtnJa"}) {
        SCOPED_TRACE(antwort);
        // The stored end time is moved back, so that a new one is told from it.
        db.exec("update SPIELE set SPIELENDE = '07:00:00' where SPIEL_ID = :s", {{"s", m.spiel}});
        // Opened without oeffne(), which would overwrite the result and the "j" that the first OK
        // stored and that this test depends on.
        f = konsole::geoeffnet(db, m.wettbewerb, m.spiel);
        f->show();
        EXPECT_TRUE(f->Bereitsgespielt);
        DialogRecorder meldungen;
        meldungen.answers = {antwort};
        f->BitBtnOK->click();
        EXPECT_EQ(meldungen.summary(), QStringList({kNeuesEnde}));
        EXPECT_EQ(f->result(), mr::Ok);
        // Wrapped in QByteArray to compare the characters; two plain char pointers would be
        // compared by address. After No the time moved back to 07:00:00 must remain, after Yes the
        // new one may not lie before the first.
        if (QByteArray(antwort) == "BitBtnNein")
            EXPECT_EQ(gespeichert(), "1:0|j|07:00:00");
        else
            EXPECT_GE(gespeichert().section('|', 2, 2), erstesEnde);
        f.reset();
    }
}

TEST_F(ConsoleEnd, CancelPutsTheOldResultBackAfterGoalsWithTheQuickTable)
{
    struct Case {
        const char* was;
        const char* tore1;
        const char* tore2;
        const char* gespielt;
        const char* spielende;
        const char* danach; // TORE1:TORE2|GESPIELT|SPIELENDE
    };
    const Case cases[] = {
        {"not played", "", "", "N", "", ":|N|null"},
        {"played before", "4", "2", "j", "11:02:03", "4:2|j|11:02:03"},
        {"both teams absent", "*", "*", "j", "", "*:*|j|null"},
    };
    // Set before the consoles open, because the option is read at the opening. Without it the
    // goals would not reach SPIELE and Cancel would have nothing to put back.
    db.exec("update OPTIONEN set BLITZTABELLE = '1'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        oeffne(c.tore1, c.tore2, c.gespielt, c.spielende);
        for (int key : {Qt::Key_F5, Qt::Key_F9, Qt::Key_F5})
            taste(key);
        // Two goals left and one right on top of the old result: 4:2 becomes 6:3. toInt() gives 0
        // for empty text and for "*", so those cases become 2:1.
        const QString schnell = QString::number(QString(c.tore1).toInt() + 2) + ":" + QString::number(QString(c.tore2).toInt() + 1);
        ASSERT_EQ(gespeichert().section('|', 0, 1), schnell + "|b") << "the quick table followed the goals";
        DialogRecorder meldungen;
        meldungen.answers = {"BitBtnJa"};
        f->BitBtnAbbrechen->click();
        EXPECT_EQ(meldungen.summary(), QStringList({kOhneUebernahme}));
        EXPECT_EQ(f->result(), mr::Cancel);
        EXPECT_FALSE(f->isVisible());
        // Goals, flag and end time must all return as they were, including "*" and empty text,
        // which a conversion to numbers would turn into 0.
        EXPECT_EQ(gespeichert(), c.danach);
        EXPECT_EQ(anzeigeZeilen(), "0");
        f.reset();
    }
}

// Answering No and closing the question must have the same effect.
TEST_F(ConsoleEnd, CancelNotConfirmedKeepsTheConsoleOpenAndWritesNothing)
{
    for (const char* antwort : {"BitBtnNein", "close"}) {
        SCOPED_TRACE(antwort);
        oeffne("1", "1", "N", "");
        taste(Qt::Key_F5);
        // Preset to Cancel, so that None below shows the declined question took the result back.
        f->setResult(mr::Cancel);
        DialogRecorder meldungen;
        meldungen.answers = {antwort};
        QTest::keyClick(f.get(), Qt::Key_Escape); // Esc presses Cancel
        EXPECT_EQ(meldungen.summary(), QStringList({kOhneUebernahme}));
        EXPECT_EQ(f->result(), mr::None);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->STSpielstandlinks->text() + ":" + f->STSpielstandrechts->text(), "2:1");
        // The stored goals are still 1:1 although the console shows 2:1, as the quick table is off
        // here.
        EXPECT_EQ(gespeichert(), "1:1|b|null");
        EXPECT_EQ(anzeigeZeilen(), "1");
        f.reset();
    }
}

TEST_F(ConsoleEnd, AFailedResultWriteKeepsTheConsoleOpenAsItWasUntilARetrySucceeds)
{
    for (const bool bereits : {false, true}) {
        SCOPED_TRACE(bereits ? "played before" : "not played");
        oeffne("0", "2", bereits ? "j" : "N", "08:00:00");
        konsole::Ereignisse ereignisse;
        taste(Qt::Key_F5);
        // Renamed while the console is open and GESPIELT is "b", which the trigger lets through.
        // With "j" in the row the renaming itself would be rejected.
        db.exec("update SPIELE set SPIELNAME = 'Gesperrt' where SPIEL_ID = :s", {{"s", m.spiel}});
        // Reads away the events up to here, the goal's among them, so that the later check sees
        // just what OK announced.
        ereignisse.neue(db);
        {
            // The inner block ends this recorder before the retry sets up its own.
            DialogRecorder meldungen;
            meldungen.answers = {"BitBtnNein"};
            f->BitBtnOK->click();
            ASSERT_FALSE(meldungen.seen.isEmpty());
            // The last dialog is examined, because for a match played before, the end-time
            // question can come ahead of the error.
            EXPECT_EQ(meldungen.seen.last().kind, "QMessageBox");
            EXPECT_TRUE(meldungen.seen.last().text.contains("Spiel gesperrt")) << meldungen.seen.last().text.toStdString();
        }
        EXPECT_EQ(f->result(), mr::None);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->Bereitsgespielt, bereits);
        // Nothing of the failed write may remain: the goals are still 0:2, not 1:2, and the flag
        // is still "b".
        EXPECT_EQ(gespeichert(), "0:2|b|08:00:00");
        EXPECT_EQ(anzeigeZeilen(), "1");
        EXPECT_EQ(ereignisse.neue(db), QStringList()) << "the match was not ended";
        EXPECT_TRUE(f->BitBtnOK->isEnabled());

        // Once the database takes it, the same OK saves and closes.
        db.exec("update SPIELE set SPIELNAME = 'Vorrunde Spiel 1' where SPIEL_ID = :s", {{"s", m.spiel}});
        DialogRecorder meldungen;
        meldungen.answers = {"BitBtnNein"};
        f->BitBtnOK->click();
        // The failed attempt does not use up the question; a match played before is asked again.
        EXPECT_EQ(meldungen.summary(), bereits ? QStringList({kNeuesEnde}) : QStringList());
        EXPECT_EQ(f->result(), mr::Ok);
        EXPECT_FALSE(f->isVisible());
        // The goal counted before the failure is still there, so 0:2 is saved as 1:2.
        EXPECT_EQ(gespeichert().section('|', 0, 1), "1:2|j");
        EXPECT_EQ(ereignisse.neue(db), QStringList({"Spielende1"}));
        f.reset();
    }
}

TEST_F(ConsoleEnd, PrintShowsNothingAndReadsTheOptionsInTheirOldView)
{
    oeffne("1", "0", "N", "");
    // Rewriting the scoreboard row gives it a new id, so comparing id and content also reveals a
    // rewrite with equal values.
    const QString zeile = konsole::zeile(db), id = konsole::zeilenId(db);
    // Changed after the opening on purpose: the print reads the options again, and the goal at the
    // end shows which value the console then goes by.
    db.exec("update OPTIONEN set BLITZTABELLE = '1'");
    DialogRecorder meldungen;
    f->SpielprotokollDruck->trigger();
    // Lets the event loop run for a moment, so that a dialog opened with a delay would still be
    // caught.
    QTest::qWait(50);
    EXPECT_EQ(meldungen.summary(), QStringList());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(konsole::zeilenId(db), id);
    EXPECT_EQ(konsole::zeile(db), zeile);
    EXPECT_EQ(gespeichert(), "1:0|b|null");
    // Read again within its open transaction, the options still say what they said at the opening.
    taste(Qt::Key_F5);
    EXPECT_EQ(gespeichert(), "1:0|b|null") << "no quick table yet";
}

TEST_F(ConsoleEnd, AnOpenConsoleHoldsNoTransactionBackAndItsPrintStillSeesTheOptionsOfTheOpening)
{
    oeffne("1", "0", "N", "");
    db.exec("update OPTIONEN set BLITZTABELLE = '1'");
    TIBDatabaseInfo info(&db.db);
    // Taken after the opening, so that the difference further down counts the transactions of the
    // stops and not those of the opening.
    const qint64 davor = info.NextTransaction();
    // A match's worth of stops: the console rewrites the court's row and announces each.
    for (int i = 0; i < 300; ++i) {
        // Gives each stop another remaining time, counting down from 7:59. The last one, i = 299,
        // gives 7 - 4 = 3 minutes and 59 - 59 = 0 seconds, the "3:0" checked below.
        f->MRest = 7 - (i / 60) % 8;
        f->SRest = 59 - i % 60;
        f->UhrAnhalten();
        // Prints once halfway, so that the options are also read again in the middle of the
        // rewrites.
        if (i == 150)
            f->SpielprotokollDruck->trigger();
    }
    const qint64 aeltester = info.OldestActive(), naechste = info.NextTransaction();
    // Each stop clears the court's row, writes it anew and announces the stop, each committed on
    // its own; held in one transaction, they would not have moved the counter.
    EXPECT_GE(naechste - davor, 3 * 300) << "the rewrites ran in transactions of their own";
    // A transaction kept active since before the loop would leave the oldest active number at
    // least 900 behind the next one; a gap of 5 leaves room for those just in use.
    EXPECT_GE(aeltester, naechste - 5) << "oldest active " << aeltester << ", next " << naechste;
    EXPECT_EQ(konsole::zeile(db).section('|', 0, 0), "3:0") << "the last rewrite is in the row";
    // Printed again after the rewrites, the options still say what they said at the opening.
    f->SpielprotokollDruck->trigger();
    // The goal is the probe: had the print picked up the changed option, 2:0 would be stored.
    taste(Qt::Key_F5);
    EXPECT_EQ(gespeichert(), "1:0|b|null") << "no quick table yet";
    // The next opening reads them anew.
    f->done(mr::Cancel);
    f.reset();
    // Stores 1:0 again but leaves the option at "1", so the 2:0 below can only come from the quick
    // table being on.
    oeffne("1", "0", "N", "");
    taste(Qt::Key_F5);
    EXPECT_EQ(gespeichert(), "2:0|b|null") << "the quick table, read at this opening";
}

} // namespace
