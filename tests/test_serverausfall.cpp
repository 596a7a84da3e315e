// Both programs against a database server that goes away and comes back (the test kills the real
// server and starts it again), the console's opening refusing values it cannot count with, a clock
// start the scoreboard did not hear of, and the real program files ended by SIGTERM and SIGINT.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

#include "ConsoleFixture.h"
#include "DMQuendal.h"
#include "DMSorvane.h"
#include "DialogAnswer.h"
#include "DialogRecorder.h"
#include "Dialogs.h"
#include "Programmende.h"
#include "FormAnzeige.h"
#include "FormSpielen.h"
#include "ListenerProcess.h"
#include "TMyThreadTimer.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "XServer.h"

// Checks how the console, the scoreboard and the two program files behave when the server, the
// display or the process itself is taken away. The first two run inside the test process and are
// driven through their widgets; the program files are started as child processes and watched
// through their database attachments and exit status. The replaced procedures write to PROZLOG,
// which lets a test see which commands reached the database. The server is shared within a suite,
// so a test that kills it has to start it again before it uses its own connection.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// STARTZEIT1 refuses while STARTSPERRE has a row; the scoreboard procedures note that they ran.
const char* kProzeduren = R"(
create table STARTSPERRE (AN integer);
create table PROZLOG (NR integer not null primary key, NAME varchar(20));
create generator GEN_PROZLOG;
create exception START_ABGELEHNT 'Start abgelehnt';
set term ^ ;
create trigger PROZLOG_BI for PROZLOG before insert as begin new.NR = gen_id(GEN_PROZLOG, 1); end^
alter procedure STARTZEIT1 as
begin
  if (exists(select 1 from STARTSPERRE)) then exception START_ABGELEHNT;
  insert into PROZLOG (NAME) values ('STARTZEIT1');
  post_event 'StartZeit1';
end^
alter procedure STOPZEIT1 as begin insert into PROZLOG (NAME) values ('STOPZEIT1'); execute procedure TABELLE_AKTUALISIEREN('0'); post_event 'StopZeit1'; end^
alter procedure SPIELSTART1 as begin insert into PROZLOG (NAME) values ('SPIELSTART1'); execute procedure TABELLE_AKTUALISIEREN('0'); post_event 'Spielstart1'; end^
set term ; ^
commit;
)";

void datenbank() { konsole::datenbank(QString::fromUtf8(kProzeduren)); }

// ---------------------------------------------------------------------------------------------
// Quendal's console

class KonsoleAusfall : public ::testing::Test {
protected:
    static void SetUpTestSuite() { konsole::einrichten(QString::fromUtf8(kProzeduren)); }
    static void TearDownTestSuite() { konsole::abbauen(); }

    // A test starts from a match that is not played, lasts 7 minutes and has no rows from an
    // earlier console. Clearing STARTSPERRE matters as well: a row left by a test that stopped
    // half-way would make later starts fail.
    void SetUp() override
    {
        SoundVorhanden = false;
        db.exec("delete from STARTSPERRE");
        db.exec("delete from PROZLOG");
        db.exec("delete from ANZEIGETORE");
        db.exec("delete from KARTEVERGEBEN");
        db.exec("update SPIELE set GESPIELT = 'N', TORE1 = '', TORE2 = ''");
        db.exec("update DISZIPLIN set SPIELZEIT = 7");
        db.exec("update WETTBEWERB set VERLETZUNGSZEIT = 1, PAUSENZEIT = 2");
        wettbewerb = db.scalar("select ID from WETTBEWERB");
        spiel = db.scalar("select SPIEL_ID from SPIELE where REIHENFOLGE = 1");
    }

    // The console is made but not opened: a test calls FormActivate() or exec() itself. The method
    // does not hide the namespace of the same name, since a name before :: is looked up among
    // namespaces and types only.
    std::unique_ptr<TFormSpielen> konsole() { return konsole::konsole(db, wettbewerb, spiel); }
    // Reading empties the log, so a call returns just the procedures run since the last one, in
    // the order of the generator. A call whose result is dropped serves to forget the steps before
    // it.
    QStringList prozeduren()
    {
        const QStringList r = db.rows("select NAME from PROZLOG order by NR");
        db.exec("delete from PROZLOG");
        return r;
    }
    // SEKUNDEN is joined without padding, so 7:1 means seven minutes and one second, not 7:10. The
    // second pair is the score.
    QString zeile() { return db.scalar("select MINUTEN || ':' || SEKUNDEN || ' ' || TORELINKS || ':' || TORERECHTS from ANZEIGETORE"); }
    QString gespielt() { return db.scalar("select GESPIELT from SPIELE where SPIEL_ID = :s", {{"s", spiel}}); }

    TestConnection db;
    QString wettbewerb, spiel;
};

TEST_F(KonsoleAusfall, AfterTheServerCameBackTheNextCommandWorksAndNothingCommittedIsLost)
{
    auto& inst = TestInstallation::instance();
    auto f = konsole();
    f->FormActivate();
    ASSERT_EQ(gespielt(), "b");
    // Counted to show later that the rows made by the opening outlive the kill. With 0 the later
    // comparison would hold even if nothing had been kept.
    const QString karten = db.scalar("select count(*) from KARTEVERGEBEN");
    ASSERT_NE(karten, "0");
    f->SBStarten->click();
    ASSERT_EQ(f->UhrZustand(), TFormSpielen::TUhrZustand::RUNNING);
    prozeduren();

    // The server goes while the clock runs; the stop cannot reach the database.
    inst.killServer();
    {
        DialogRecorder dialoge;
        // The failed stop must give one message, not one per statement, and still halt the clock
        // and leave Cancel enabled. The error text differs with how the loss shows up, so either
        // of two words is accepted.
        f->SBAnhalten->click();
        ASSERT_EQ(dialoge.seen.size(), 1) << dialoge.summary().join('\n').toStdString();
        EXPECT_TRUE(dialoge.seen[0].text.contains("connection") || dialoge.seen[0].text.contains("network"))
            << dialoge.seen[0].text.toStdString();
    }
    EXPECT_FALSE(f->Timer->Enabled());
    EXPECT_TRUE(f->BitBtnAbbrechen->isEnabled()) << "the console can be left";

    // Back again: the next command works, without another message, and so does the one after.
    inst.startServer();
    {
        DialogRecorder dialoge;
        // The same stop is pressed again by hand. The log below holds one STOPZEIT1, so the stop
        // lost during the outage is not made up for on its own, and the click reconnects without a
        // message.
        f->SBAnhalten->click();
        f->SeiteClick();
        EXPECT_EQ(dialoge.summary(), QStringList());
    }
    EXPECT_EQ(prozeduren(), QStringList({"STOPZEIT1", "SPIELSTART1"}));
    EXPECT_EQ(zeile(), "7:1 0:0") << "the row with the stopped clock";
    EXPECT_EQ(gespielt(), "b");
    EXPECT_EQ(db.scalar("select count(*) from KARTEVERGEBEN"), karten);

    // Restarted while the console was idle: the next command does not even notice.
    inst.killServer();
    inst.startServer();
    {
        DialogRecorder dialoge;
        f->SBStarten->click();
        f->SBAnhalten->click();
        EXPECT_EQ(dialoge.summary(), QStringList());
    }
    EXPECT_EQ(prozeduren(), QStringList({"STARTZEIT1", "STOPZEIT1"}));

    // Closing by Cancel writes too: it sets the match back from b to N and removes its scoreboard
    // row.
    f->done(mr::Cancel);
    EXPECT_EQ(gespielt(), "N");
    EXPECT_EQ(db.scalar("select count(*) from ANZEIGETORE"), "0");
}

TEST_F(KonsoleAusfall, AStartTheScoreboardDidNotHearOfLeavesTheConsoleStopped)
{
    auto f = konsole();
    f->FormActivate();
    // Minutes, seconds and label of this clock are set together so that they agree. The failed
    // start has to leave 0:30 here and the remaining 7:00 as they are, not one step on.
    f->MVLRechts = 0;
    f->SVLRechts = 30;
    f->STVLZeitrechts->setText(TFormSpielen::UhrText(0, 30));
    prozeduren();
    db.exec("insert into STARTSPERRE (AN) values (1)");
    DialogRecorder dialoge;
    f->SBStarten->click();
    ASSERT_EQ(dialoge.seen.size(), 1);
    EXPECT_TRUE(dialoge.seen[0].text.contains("Start abgelehnt")) << dialoge.seen[0].text.toStdString();
    EXPECT_EQ(f->UhrZustand(), TFormSpielen::TUhrZustand::STOPPED);
    EXPECT_FALSE(f->Timer->Enabled());
    EXPECT_TRUE(f->BitBtnOK->isEnabled());
    EXPECT_EQ(QStringList({QString::number(f->MRest), QString::number(f->SRest), f->STVLZeitrechts->text()}),
              QStringList({"7", "0", "0:30"}))
        << "the clocks as they were before the start";
    // STARTZEIT1 raises its exception before its insert into PROZLOG, so a refused start leaves no
    // entry. Once the blocking row is deleted the same button must work, with no second message.
    EXPECT_EQ(prozeduren(), QStringList());

    db.exec("delete from STARTSPERRE");
    f->SBStarten->click();
    EXPECT_EQ(dialoge.seen.size(), 1);
    EXPECT_EQ(f->UhrZustand(), TFormSpielen::TUhrZustand::RUNNING);
    EXPECT_TRUE(f->Timer->Enabled());
    EXPECT_EQ(prozeduren(), QStringList({"STARTZEIT1"}));
    f->SBAnhalten->click();
    f->done(mr::Cancel);
}

TEST_F(KonsoleAusfall, ValuesTheConsoleCannotCountWithRefuseTheMatchBeforeAnythingIsWritten)
{
    struct Case {
        const char* tore1;
        const char* tore2;
        const char* spielzeit;
        const char* verletzung;
        const char* meldung; // empty: the match opens
    };
    // Goals have to be whole numbers not below zero, though '*', ' 3' and an empty text pass; '1x'
    // shows that a number with a tail does not. Both times may run from 0 to 60000: 60001 is
    // refused, while 60000 and 0 open. A refused case holds one bad value among good ones, so the
    // message can only name that one.
    const Case cases[] = {
        {"abc", "", "7", "1", "TORE1 enthält 'abc'"},
        {"2", "1x", "7", "1", "TORE2 enthält '1x'"},
        {"-1", "", "7", "1", "TORE1 enthält '-1'"},
        {"", "", "-5", "1", "SPIELZEIT -5 liegt nicht zwischen 0 und 60000 Minuten"},
        {"", "", "60001", "1", "SPIELZEIT 60001 liegt nicht zwischen 0 und 60000 Minuten"},
        {"", "", "7", "100000", "VERLETZUNGSZEIT 100000 liegt nicht zwischen 0 und 60000 Minuten"},
        {"*", " 3", "60000", "0", ""},
        {"12", "", "0", "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tore1) + "|" + c.tore2 + "|" + c.spielzeit + "|" + c.verletzung);
        db.exec("update SPIELE set TORE1 = :a, TORE2 = :b where SPIEL_ID = :s", {{"a", c.tore1}, {"b", c.tore2}, {"s", spiel}});
        db.exec("update DISZIPLIN set SPIELZEIT = :z", {{"z", c.spielzeit}});
        db.exec("update WETTBEWERB set VERLETZUNGSZEIT = :v", {{"v", c.verletzung}});
        db.exec("delete from KARTEVERGEBEN");
        prozeduren();
        auto f = konsole();
        DialogRecorder dialoge;
        // The test leaves this case's console only once its opening has run and kept it open; a
        // refusing console closes itself. The answer ends with the case: one that outlived a
        // refusal answered the next case's message instead of its console.
        QTimer verlassen;
        verlassen.setInterval(5);
        // A message box in front makes activeModalWidget() another widget, so this timer leaves
        // messages to the recorder. f->Timer is null until the opening has succeeded, which keeps
        // the console from being cancelled half-way. The polling has to start before exec(), which
        // blocks.
        QObject::connect(&verlassen, &QTimer::timeout, &verlassen, [&] {
            if (QApplication::activeModalWidget() == f.get() && f->Timer)
                f->done(mr::Cancel);
        });
        verlassen.start();
        const int ergebnis = f->exec();
        verlassen.stop();
        if (*c.meldung) {
            ASSERT_EQ(dialoge.seen.size(), 1);
            EXPECT_EQ(dialoge.seen[0].caption, "Fehler-Meldung");
            EXPECT_TRUE(dialoge.seen[0].text.startsWith("Das Spiel kann nicht geöffnet werden: ")) << dialoge.seen[0].text.toStdString();
            EXPECT_TRUE(dialoge.seen[0].text.contains(QString::fromUtf8(c.meldung))) << dialoge.seen[0].text.toStdString();
            EXPECT_EQ(ergebnis, mr::Cancel);
            EXPECT_EQ(f->Timer, nullptr);
            // Nothing written, opened or closed.
            EXPECT_EQ(gespielt(), "N");
            EXPECT_EQ(db.scalar("select count(*) from KARTEVERGEBEN"), "0");
            EXPECT_EQ(db.scalar("select count(*) from ANZEIGETORE"), "0");
            EXPECT_EQ(prozeduren(), QStringList());
            EXPECT_EQ(db.scalar("select TORE1 from SPIELE where SPIEL_ID = :s", {{"s", spiel}}), QString::fromUtf8(c.tore1));
        } else {
            EXPECT_EQ(dialoge.summary(), QStringList());
            EXPECT_NE(f->Timer, nullptr);
            EXPECT_EQ(f->MRest, QString::fromUtf8(c.spielzeit).toInt());
            EXPECT_EQ(gespielt(), "N") << "opened and closed again";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Sorvane's scoreboard

class AnzeigeAusfall : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        datenbank();
        TestInstallation::instance().isqlFile(QStringLiteral("layout.sql"));
        s_dm = new TDMSorvane;
    }
    static void TearDownTestSuite()
    {
        delete s_dm;
        s_dm = nullptr;
    }

    // The scoreboard shown, its events checked and retried quickly.
    static std::unique_ptr<sorvane::TFormQuendal> zeigeAnzeige()
    {
        // On a screen of another size the window's opening brings up a dialog, which is accepted
        // here so that it does not block. At 1920 x 1080 no answer is armed, since one left over
        // could take a later message.
        if (QGuiApplication::primaryScreen()->geometry().size() != QSize(1920, 1080))
            answerNextDialog([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        auto w = std::make_unique<sorvane::TFormQuendal>();
        // Set before show(), which activates the window and registers the events. With 500 ms
        // between retries the tests see several failed attempts within their short waits.
        w->IBEventsQuendal->CheckInterval = 100;
        w->IBEventsQuendal->RetryInterval = 500;
        w->show();
        return w;
    }

    // Replaces the row of FLAECHE 0 and posts no event, so the scoreboard learns of it only from a
    // later event or a new registration. The links values turn up on the right of the board and
    // the rechts values on its left, as the checks on its labels show.
    void schreibe(const QString& links, const QString& toreLinks, const QString& toreRechts)
    {
        db.exec("delete from ANZEIGETORE where FLAECHE = '0'");
        db.exec("insert into ANZEIGETORE (FLAECHE, NAMELANGLINKS, NAMELANGRECHTS, NAMEKURZLINKS, NAMEKURZRECHTS, "
                "TORELINKS, TORERECHTS, MINUTEN, SEKUNDEN, HALBZEIT, AUSBLENDEN, SPIELNAME) "
                "values ('0', :l, 'RSV Grünwalde', :l, 'Grünwalde', :tl, :tr, 7, 0, '1', 'n', 'Spiel 1')",
                {{"l", links}, {"tl", toreLinks}, {"tr", toreRechts}});
    }

    TestConnection db;
    static TDMSorvane* s_dm;
};
TDMSorvane* AnzeigeAusfall::s_dm = nullptr;

TEST_F(AnzeigeAusfall, TheScoreboardReportsOnceRegistersAgainAndRedrawsFromTheCurrentRows)
{
    auto& inst = TestInstallation::instance();
    schreibe("RV Kelbach I", "1", "0");
    auto w = zeigeAnzeige();
    ASSERT_TRUE(w->Timer) << "activation did not finish";
    ASSERT_TRUE(w->IBEventsQuendal->Registered());
    EXPECT_EQ(w->LLangnameRechts->Caption(), "RV Kelbach I");

    DialogRecorder dialoge;
    // Changed without an event: the scoreboard keeps what it shows.
    schreibe("RV Kelbach II", "4", "2");
    inst.killServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialoge.seen.isEmpty(); }, 5000)) << "the loss was not reported";
    // At 500 ms between attempts this leaves room for about three, and the summary must still hold
    // a single message.
    QTest::qWait(1500); // failed attempts to register again
    EXPECT_EQ(dialoge.summary(), QStringList({"Fehler-Meldung | Fehler bei den Ereignissen !"}));
    EXPECT_EQ(w->LLangnameRechts->Caption(), "RV Kelbach I");

    inst.startServer();
    // Registered again and redrawn from the rows as they are now.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LLangnameRechts->Caption() == QLatin1String("RV Kelbach II"); }, 8000));
    EXPECT_TRUE(w->IBEventsQuendal->Registered());
    EXPECT_EQ(w->LToreRechts->Caption(), "4");
    EXPECT_EQ(w->LToreLinks->Caption(), "2");

    // The next event after the restart is redrawn as ever.
    schreibe("RV Kelbach II", "5", "2");
    // The changed row alone does not reach the board; the event makes it read again, which shows
    // that the new registration delivers.
    db.proc("TOR1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LToreRechts->Caption() == QLatin1String("5"); }, 5000));
    EXPECT_EQ(dialoge.seen.size(), 1) << dialoge.summary().join('\n').toStdString();
    w->close();
}

TEST_F(AnzeigeAusfall, TheEventsMessageClosesItselfOnceTheEventsAreRegisteredAgain)
{
    auto& inst = TestInstallation::instance();
    schreibe("RV Kelbach I", "1", "0");
    auto w = zeigeAnzeige();
    ASSERT_TRUE(w->Timer) << "activation did not finish";

    // Nobody at the scoreboard answers the message; the server comes back while it is shown.
    QPointer<QWidget> meldung;
    QString text;
    int ergebnis = -1;
    bool registriertBeimSchliessen = false;
    // Armed before the server is killed. The callback starts the server while the message is still
    // open and does not answer it, so the message has to close itself. The registration is noted
    // in finished(), because by the time the test looks again the events could be registered
    // anyway.
    answerNextDialog(
        [&](QWidget* d) {
            meldung = d;
            if (auto* l = d->findChild<QLabel*>(QStringLiteral("LFehler")))
                text = l->text();
            QObject::connect(static_cast<QDialog*>(d), &QDialog::finished, d, [&](int r) {
                ergebnis = r;
                registriertBeimSchliessen = w->IBEventsQuendal->Registered();
            });
            inst.startServer();
            schreibe("RV Kelbach II", "3", "2");
        },
        8000);
    inst.killServer();
    // The QPointer turns null once the message is destroyed. The text is asked for as well,
    // because the pointer is also null before the message appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty() && meldung.isNull(); }, 15000)) << "no message, or still open";
    EXPECT_EQ(text, "Fehler bei den Ereignissen !");
    EXPECT_EQ(ergebnis, mr::Cancel);
    EXPECT_TRUE(registriertBeimSchliessen);
    // Redrawn from the rows as they are now, as after every recovery.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->LLangnameRechts->Caption() == QLatin1String("RV Kelbach II"); }, 5000));
    w->close();
}

// ---------------------------------------------------------------------------------------------
// The program files ended from outside

QStringList angemeldetePids(TestConnection& db)
{
    // The test's own connection is left out. Firebird holds a monitoring snapshot for a whole
    // transaction, so polling this function works only as long as a call reads in a transaction of
    // its own.
    return db.rows(QStringLiteral("select MON$REMOTE_PID from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection"));
}

TEST(ProgrammEnde, SigtermAndSigintCloseEachProgramNormally)
{
    datenbank();
    TestConnection db;
    struct Case {
        const char* programm;
        QStringList argumente;
        int signal;
    };
    const Case cases[] = {
        {QUENDAL_PROGRAMM, {}, SIGTERM},
        {QUENDAL_PROGRAMM, {}, SIGINT},
        {SORVANE_PROGRAMM, {QStringLiteral("warten")}, SIGTERM},
        {SORVANE_PROGRAMM, {}, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.programm) + " " + c.argumente.join(' ').toStdString() + " signal " + std::to_string(c.signal));
        QTemporaryDir runtime; // Quendal's single-instance lock of its own
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromUtf8(c.programm), c.argumente);
        ASSERT_TRUE(p.waitForStarted(5000));
        const QString pid = QString::number(p.processId());
        // Running once it has attached to the database.
        const bool angemeldet = QTest::qWaitFor([&] { return angemeldetePids(db).contains(pid); }, 20000);
        // FAIL() leaves the test at once, so the program is ended first; its output is then
        // complete for the message.
        if (!angemeldet) {
            p.kill();
            p.waitForFinished(5000);
            FAIL() << "never attached: " << p.readAll().toStdString();
        }
        QTest::qWait(300);
        ::kill(pid_t(p.processId()), c.signal);
        const bool beendet = p.waitForFinished(15000);
        if (!beendet) {
            p.kill();
            p.waitForFinished(5000);
        }
        EXPECT_TRUE(beendet) << "still running after the signal";
        // A process that dies of the signal itself is a CrashExit for Qt. NormalExit with code 0
        // therefore means that the program turned the signal into an ordinary end.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAll().toStdString();
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        // The server may drop the attachment a little after the process ends, so this polls rather
        // than asks once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !angemeldetePids(db).contains(pid); }, 5000)) << "left attached";
    }
}

TEST(ProgrammEnde, TheDisplayConnectionGoingEndsEachProgramWithoutACrash)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb on this machine";
    datenbank();
    TestConnection db;
    struct Case {
        const char* programm;
        QStringList argumente;
        bool sigterm; // together with the display, as at a desktop logout
    };
    const Case cases[] = {
        {QUENDAL_PROGRAMM, {}, false},
        {QUENDAL_PROGRAMM, {}, true},
        {SORVANE_PROGRAMM, {QStringLiteral("warten")}, false},
        {SORVANE_PROGRAMM, {QStringLiteral("warten")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.programm) + (c.sigterm ? " with SIGTERM" : ""));
        // An X server per case, separate from the display the test itself runs on, so that
        // breaking it hits the tested program and not the test.
        XServer x;
        ASSERT_FALSE(x.display().isEmpty()) << x.fehler().toStdString();
        QTemporaryDir runtime;
        QProcess p;
        QProcessEnvironment env = x.umgebung();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromUtf8(c.programm), c.argumente);
        ASSERT_TRUE(p.waitForStarted(5000));
        const QString pid = QString::number(p.processId());
        const bool angemeldet = QTest::qWaitFor([&] { return angemeldetePids(db).contains(pid); }, 20000);
        QTest::qWait(300);
        x.abbrechen();
        if (c.sigterm)
            ::kill(pid_t(p.processId()), SIGTERM);
        const bool beendet = p.waitForFinished(15000);
        if (!beendet) {
            p.kill();
            p.waitForFinished(5000);
        }
        const std::string ausgabe = p.readAll().toStdString();
        EXPECT_TRUE(angemeldet) << ausgabe;
        EXPECT_TRUE(beendet) << "still running without its display";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by a signal: " << ausgabe;
        // Qt's xcb plugin ends a program with exit(1) when the connection to the X server breaks,
        // so 1 is as good as 0 here.
        EXPECT_TRUE(p.exitCode() == 0 || p.exitCode() == 1) << p.exitCode() << ausgabe;
    }
}

// Run by the test below in a process of its own: SIGTERM while the console is open closes it as
// its Cancel would, and the match is taken off the scoreboard.
TEST(ProgrammEndeProbe, SigtermWithTheConsoleOpen)
{
    // In an ordinary run of all tests the variable is not set and the probe skips itself, since it
    // sends a signal to its own process.
    if (qEnvironmentVariableIsEmpty("PROGRAMMENDE_PROBE"))
        GTEST_SKIP() << "run by SigtermWithTheConsoleOpenRunsItsClosing";
    const bool ohneServer = qgetenv("PROGRAMMENDE_PROBE") == "ohne Server";
    datenbank();
    TestConnection db;
    Spielflaeche = QStringLiteral("0");
    TDMQuendal dm;
    ProgrammendeBeiSignal();
    TFormSpielen f;
    f.Wettbew = db.scalar("select ID from WETTBEWERB");
    f.Spiel = db.scalar("select SPIEL_ID from SPIELE where REIHENFOLGE = 1");
    QTimer signal;
    // Polls until the opening has made the clock's timer and the console is visible, then acts
    // once: it stops itself first, since the click and the signal could otherwise come again. The
    // server is killed before the signal, so the closing meets the outage.
    QObject::connect(&signal, &QTimer::timeout, &signal, [&] {
        if (f.Timer && f.isVisible()) {
            signal.stop();
            EXPECT_EQ(db.scalar("select GESPIELT from SPIELE where SPIEL_ID = :s", {{"s", f.Spiel}}), "b");
            f.SBStarten->click();
            if (ohneServer)
                TestInstallation::instance().killServer();
            ::kill(::getpid(), SIGTERM);
        }
    });
    signal.start(20);
    EXPECT_EQ(f.exec(), QDialog::Rejected);
    if (ohneServer) {
        // The closing could not reach the database; that is logged, not asked about.
        EXPECT_FALSE(f.isVisible());
    } else {
        EXPECT_EQ(db.scalar("select GESPIELT from SPIELE where SPIEL_ID = :s", {{"s", f.Spiel}}), "N");
        EXPECT_EQ(db.scalar("select count(*) from ANZEIGETORE"), "0");
    }
    // Tells the parent that the body ran to its end. Exit code 0 alone would not, since a skipped
    // test or a filter that matches nothing gives 0 as well.
    std::printf("PROBE DONE\n");
}

TEST(ProgrammEnde, SigtermWithTheConsoleOpenRunsItsClosing)
{
    // Also when the server is gone: the program still ends, without waiting for an answer.
    for (const QString& probe : {QStringLiteral("mit Server"), QStringLiteral("ohne Server")}) {
        SCOPED_TRACE(probe.toStdString());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PROGRAMMENDE_PROBE"), probe);
        // The probe makes its own installation.
        env.remove(QStringLiteral("QUENDAL_HOME"));
        // With these inherited, the child could use the parent's installation, and the run without
        // a server would kill the server under the other tests.
        env.remove(QStringLiteral("FIREBIRD"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ProgrammEndeProbe.*")});
        ASSERT_TRUE(child.waitForFinished(90000));
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("PROBE DONE")) << out.toStdString();
    }
}

} // namespace
