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
// longer than a losing launcher waits for the lock.
TEST_F(Serverstart, StartsAtTheSameMomentAllSucceedAndLeaveOneServer)
{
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
    EXPECT_TRUE(meldung.contains(QStringLiteral("killed"))) << meldung.toStdString();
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
