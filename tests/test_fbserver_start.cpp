// Starts and stops of the installation's database server: one launcher at a time, a start in
// progress counts as running, starts at the same moment all succeed, a stop during the repair or
// overlapping a start leaves no server behind or one the scripts can stop, and a server that does
// not end on SIGTERM is killed. The real script and launcher run on an installation folder of the
// test's own.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <array>
#include <memory>

#include "Serverstart.h"
#include "Umgebung.h"

namespace {

TEST_F(Serverstart, TwoLaunchersAtOnceRepairOnceAndStartOneServer)
{
    langsameReparatur(5);
    absturz();
    QProcess a, b;
    a.start(root() + QStringLiteral("/firebird"), {});
    b.start(root() + QStringLiteral("/firebird"), {});
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
    ASSERT_TRUE(warte([&] { return !reparaturen().isEmpty(); }, 10000)) << "no repair began";

    // During the repair the port is closed, and yet the server counts as running.
    EXPECT_FALSE(portOffen());
    EXPECT_TRUE(laeuftLautSkript());
    EXPECT_TRUE(DatenbankServerLaeuft(root()));
    // The second launcher leaves without repairing or starting anything.
    auto fertig = [](QProcess& p, int ms = 10) { return p.state() == QProcess::NotRunning || p.waitForFinished(ms); };
    EXPECT_TRUE(warte([&] { return fertig(a) || fertig(b); }, 8000));
    QProcess& verlierer = a.state() == QProcess::NotRunning ? a : b;
    EXPECT_EQ(verlierer.exitCode(), 0);

    ASSERT_TRUE(warte([&] { return portOffen(); }, 60000)) << lies(root() + QStringLiteral("/server.out")).toStdString();
    QThread::msleep(500);
    const QString db = datenbank(QStringLiteral("quendal.gdb"));
    EXPECT_EQ(reparaturen(), (QStringList{QStringLiteral("begin ") + db, QStringLiteral("end ") + db}));
    EXPECT_EQ(serverProzesse(), 1);
    EXPECT_TRUE(lies(root() + QStringLiteral("/server.out")).contains("nothing started"));

    // The one server is the scripts' to stop.
    skript({QStringLiteral("stop"), root()});
    EXPECT_EQ(serverProzesse(), 0);
    EXPECT_FALSE(laeuftLautSkript());
    EXPECT_TRUE(fertig(a, 5000) && fertig(b, 5000)) << "its launcher did not leave with it";
}

TEST_F(Serverstart, AStopDuringTheRepairLetsTheMendFinishAndLeavesNoServer)
{
    langsameReparatur(4);
    absturz();
    QProcess start;
    start.setProcessChannelMode(QProcess::MergedChannels);
    start.start(QStringLiteral("bash"), {QStringLiteral(QUENDAL_SOURCE_DIR "/scripts/fbserver.sh"), QStringLiteral("start"), root()});
    ASSERT_TRUE(warte([&] { return !reparaturen().isEmpty(); }, 10000)) << "no repair began";
    EXPECT_TRUE(laeuftLautSkript());

    skript({QStringLiteral("stop"), root()});
    const QString db = datenbank(QStringLiteral("quendal.gdb"));
    EXPECT_EQ(reparaturen(), (QStringList{QStringLiteral("begin ") + db, QStringLiteral("end ") + db})) << "the mend was broken off";
    EXPECT_TRUE(start.waitForFinished(10000));
    EXPECT_NE(start.exitCode(), 0) << start.readAll().toStdString();
    EXPECT_FALSE(laeuftLautSkript());
    EXPECT_FALSE(DatenbankServerLaeuft(root()));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/server.pid")));
    // Nor does one come up later.
    QThread::msleep(1500);
    EXPECT_EQ(serverProzesse(), 0);
    EXPECT_FALSE(portOffen());

    // The repair is done: the next start repairs nothing and gives a server the scripts stop.
    skript({QStringLiteral("start"), root()});
    EXPECT_EQ(reparaturen().size(), 2);
    EXPECT_EQ(serverProzesse(), 1);
    skript({QStringLiteral("stop"), root()});
    EXPECT_EQ(serverProzesse(), 0);
}

// Two setups, or a script and a program, may start the server at the same moment: every start
// succeeds once the one server accepts, also when the winner repairs first after a crash for
// longer than a losing launcher waits for the lock. The log keeps what the winner wrote: a losing
// start appends to it.
TEST_F(Serverstart, StartsAtTheSameMomentAllSucceedAndLeaveOneServer)
{
    {
        QFile log(root() + QStringLiteral("/server.out"));
        ASSERT_TRUE(log.open(QIODevice::Append));
        log.write("eine Zeile von vorher\n");
    }
    for (int runde = 0; runde < 5; ++runde) {
        SCOPED_TRACE(runde);
        const bool nachAbsturz = runde == 4;
        if (nachAbsturz) {
            langsameReparatur(5);
            absturz();
        } else {
            skript({QStringLiteral("stop"), root()});
            ASSERT_EQ(serverProzesse(), 0);
        }
        std::array<QProcess, 3> starts;
        for (QProcess& p : starts) {
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral("bash"), {QStringLiteral(QUENDAL_SOURCE_DIR "/scripts/fbserver.sh"), QStringLiteral("start"), root()});
        }
        for (QProcess& p : starts) {
            ASSERT_TRUE(p.waitForFinished(180000));
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        }
        EXPECT_TRUE(portOffen());
        EXPECT_EQ(serverProzesse(), 1);
        if (nachAbsturz) {
            const QString db = datenbank(QStringLiteral("quendal.gdb"));
            EXPECT_EQ(reparaturen(), (QStringList{QStringLiteral("begin ") + db, QStringLiteral("end ") + db}));
        }
        // No launcher copy of a writer is left beside the launcher.
        EXPECT_EQ(QDir(root()).entryList({QStringLiteral("firebird*")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks),
                  (QStringList{QStringLiteral("firebird"), QStringLiteral("firebird.conf")}));
    }
    const QByteArray log = ausgabe();
    EXPECT_TRUE(log.contains("eine Zeile von vorher\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(("checking " + datenbank(QStringLiteral("quendal.gdb"))).toUtf8())) << log.toStdString();
}

// A log grown past 1 MiB is put aside as server.out.1 by the next launcher, which writes a new one.
TEST_F(Serverstart, AGrownLogIsPutAsideByTheNextLauncher)
{
    const QByteArray alt = QByteArray(1100 * 1024, 'x') + "\nletzte alte Zeile\n";
    {
        QFile log(root() + QStringLiteral("/server.out"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        ASSERT_EQ(log.write(alt), alt.size());
    }
    langsameReparatur(0);
    absturz();
    skript({QStringLiteral("start"), root()});
    EXPECT_EQ(reparaturen(), reparaturVonQuendal());
    // (The ended launcher's shell adds its word on the killed server to the old log.)
    const QByteArray beiseite = lies(root() + QStringLiteral("/server.out.1"));
    EXPECT_TRUE(beiseite.startsWith(alt)) << beiseite.size() << " bytes, ending in " << beiseite.right(60).toStdString();
    const QByteArray neu = ausgabe();
    EXPECT_LT(neu.size(), 64 * 1024);
    EXPECT_TRUE(neu.contains(("checking " + datenbank(QStringLiteral("quendal.gdb"))).toUtf8())) << neu.toStdString();
}

// A start may come at any moment of a stop (Quendal starting the server while a script stops it).
// Afterwards there is no server, or one that its pid file names and that the next stop ends.
TEST_F(Serverstart, AStartDuringAStopLeavesNoServerOrOneTheNextStopEnds)
{
    // The servers of this root are those the pid file names; strays are killed, so that a failure
    // leaves none behind.
    auto stimmig = [&]() -> ::testing::AssertionResult {
        const QStringList pids = serverPids();
        const QString datei = QString::fromLatin1(lies(root() + QStringLiteral("/server.pid")).trimmed());
        if (pids.isEmpty() || pids == QStringList{datei})
            return ::testing::AssertionSuccess();
        for (const QString& pid : pids)
            ::kill(pid_t(pid.toLongLong()), SIGKILL);
        return ::testing::AssertionFailure() << "servers " << pids.join(QLatin1Char(' ')).toStdString() << ", pid file \""
                                             << datei.toStdString() << "\"";
    };
    auto naechsterStop = [&] {
        const SkriptErgebnis e = aufruf({QStringLiteral("stop"), root()});
        EXPECT_EQ(e.code, 0) << e.ausgabe.toStdString();
        EXPECT_EQ(serverProzesse(), 0);
        EXPECT_FALSE(laeuftLautSkript());
    };
    skript({QStringLiteral("stop"), root()});

    // The stop's last step, the pid file's removal, takes two seconds (an rm first on PATH); the
    // start comes in meanwhile.
    QTemporaryDir langsam;
    const QString begonnen = langsam.filePath(QStringLiteral("begonnen"));
    {
        QFile rm(langsam.filePath(QStringLiteral("rm")));
        ASSERT_TRUE(rm.open(QIODevice::WriteOnly));
        rm.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nsleep 2\nexec /bin/rm \"$@\"\n").arg(begonnen).toUtf8());
        rm.close();
        rm.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    QProcess stop;
    {
        const Umgebung pfad("PATH", langsam.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        skriptStarten(stop, {QStringLiteral("stop"), root()});
    }
    ASSERT_TRUE(warte([&] { return lies(begonnen).contains("server.pid"); }, 60000)) << lies(begonnen).toStdString();
    const SkriptErgebnis start = aufruf({QStringLiteral("start"), root()});
    ASSERT_TRUE(stop.waitForFinished(120000));
    EXPECT_EQ(stop.exitCode(), 0) << stop.readAll().toStdString();
    EXPECT_EQ(start.code, 0) << start.ausgabe.toStdString();
    ASSERT_TRUE(stimmig());
    EXPECT_EQ(serverProzesse(), 1);
    naechsterStop();

    // Starts and stops a random moment apart.
    for (int runde = 0; runde < 8; ++runde) {
        SCOPED_TRACE(runde);
        QProcess start;
        skriptStarten(start, {QStringLiteral("start"), root()});
        QThread::msleep(QRandomGenerator::global()->bounded(400));
        const SkriptErgebnis stop = aufruf({QStringLiteral("stop"), root()});
        ASSERT_TRUE(start.waitForFinished(180000));
        EXPECT_EQ(stop.code, 0) << stop.ausgabe.toStdString();
        ASSERT_TRUE(stimmig());
        naechsterStop();
    }
}

// A stop marker left behind by a stop that was cut off (as an older stop wrote it, empty, or naming
// a launcher that has ended) keeps no later start from starting: a launcher started as the programs
// start it repairs and starts the server.
TEST_F(Serverstart, AStopMarkerLeftBehindStopsNoLaterStart)
{
    QProcess beendet;
    beendet.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    ASSERT_TRUE(beendet.waitForFinished());
    const QByteArray faelle[] = {"", "launcher " + beendet.readAll().trimmed() + "\n"};
    for (const QByteArray& marke : faelle) {
        SCOPED_TRACE(marke.toStdString());
        langsameReparatur(0);
        absturz();
        QFile f(root() + QStringLiteral("/server.nostart"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(marke);
        f.close();

        ASSERT_TRUE(QProcess::startDetached(root() + QStringLiteral("/firebird"), {}));
        ASSERT_TRUE(warte([&] { return portOffen(); }, 60000)) << lies(root() + QStringLiteral("/server.out")).toStdString();
        const QString db = datenbank(QStringLiteral("quendal.gdb"));
        EXPECT_EQ(reparaturen(), (QStringList{QStringLiteral("begin ") + db, QStringLiteral("end ") + db}));
        EXPECT_TRUE(warte([&] { return serverProzesse() == 1; }, 10000));
        EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/server.nostart")));
    }
    skript({QStringLiteral("stop"), root()});
    EXPECT_EQ(serverProzesse(), 0);
}

// A server that does not end on SIGTERM (here a shell named firebird that ignores it, named in the
// pid file as the launcher names its server) is killed by stop rather than left running; the
// pid file stays, so the next start repairs as after a crash.
TEST_F(Serverstart, AServerThatDoesNotEndOnSigtermIsKilledAndTheNextStartRepairs)
{
    skript({QStringLiteral("stop"), root()});
    // It holds the port as a server does (stop waits for a server that does not accept yet), and
    // has a second rather than the usual 15 to end.
    const Umgebung frist("QUENDAL_STOP_TERM_WAIT", QStringLiteral("1"));
    auto port = std::make_unique<QTcpServer>();
    ASSERT_TRUE(port->listen(QHostAddress::LocalHost, quint16(m_port))) << port->errorString().toStdString();
    const QString zaeh = m_dir.filePath(QStringLiteral("firebird"));
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("bash")), zaeh));
    QFile::setPermissions(zaeh, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QProcess server;
    server.start(zaeh, {QStringLiteral("-c"), QStringLiteral("trap '' TERM; read -r -t 120 x")});
    ASSERT_TRUE(server.waitForStarted());
    QFile pid(root() + QStringLiteral("/server.pid"));
    ASSERT_TRUE(pid.open(QIODevice::WriteOnly));
    pid.write(QByteArray::number(server.processId()) + '\n');
    pid.close();
    ASSERT_TRUE(laeuftLautSkript());

    const QString meldung = skript({QStringLiteral("stop"), root()});
    EXPECT_TRUE(meldung.contains(QStringLiteral("did not end within 1 s: killed"))) << meldung.toStdString();
    port.reset();
    EXPECT_TRUE(server.waitForFinished(3000));
    EXPECT_EQ(server.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(laeuftLautSkript());
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/server.pid")));

    langsameReparatur(0);
    skript({QStringLiteral("start"), root()});
    const QString db = datenbank(QStringLiteral("quendal.gdb"));
    EXPECT_EQ(reparaturen(), (QStringList{QStringLiteral("begin ") + db, QStringLiteral("end ") + db}));
    EXPECT_EQ(serverProzesse(), 1);
}

} // namespace
