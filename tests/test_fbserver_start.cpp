// Starts of the installation's database server: one launcher at a time, a start in progress counts
// as running, starts at the same moment all succeed, the log is appended to and put aside when it
// has grown, and a stop marker left behind stops no later start. The real script and launcher run
// on an installation folder of the test's own.
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <array>

#include "Serverstart.h"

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

} // namespace
