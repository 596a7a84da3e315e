// Starts of the installation's database server: one launcher at a time, a start in progress counts
// as running, and starts at the same moment all succeed. The real script and launcher run on an
// installation folder of the test's own.
#include <QElapsedTimer>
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

// The end of a copy's server, however the test ends: the fixture ends only the original's.
struct KopieBeenden {
    QString root;
    ~KopieBeenden() { serverBeenden(root); }
};

// A copy of the installation made with cp -al shares the server's lock, pid and log files (and its
// port, until moved) with the original. Neither folder's commands count, stop or wait for the other
// folder's server: each answers within seconds.
TEST_F(Serverstart, ACopyMadeWithCpAlNeitherCountsNorStopsTheOthersServer)
{
    const QString kopie = m_dir.filePath(QStringLiteral("kopie"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), inst(), kopie}), 0);
    const KopieBeenden ende{kopie + QStringLiteral("/firebird")};
    const QString kopieRoot = ende.root;
    auto kopieServer = [&] { return ::serverProzesse({QFile::encodeName(kopieRoot).toStdString()}).size(); };
    auto rufe = [&](const QString& befehl, const QString& wurzel, const QStringList& mehr = {}) {
        QElapsedTimer uhr;
        uhr.start();
        const SkriptErgebnis e = skriptAufruf(QStringLiteral("scripts/fbserver.sh"), QStringList{befehl, wurzel} + mehr, {}, m_passwort, 60000);
        EXPECT_LT(uhr.elapsed(), 20000) << befehl.toStdString() << " took long: " << e.ausgabe.toStdString();
        return e;
    };
    const pid_t original = pid_t(lies(root() + QStringLiteral("/server.pid")).trimmed().toLongLong());
    ASSERT_TRUE(prozessLebt(original));

    // The original runs: the copy's commands leave it alone. The copy's start finds the port busy.
    EXPECT_EQ(rufe(QStringLiteral("running"), kopieRoot).code, 1);
    SkriptErgebnis e = rufe(QStringLiteral("stop"), kopieRoot);
    EXPECT_EQ(e.code, 0) << e.ausgabe.toStdString();
    EXPECT_TRUE(prozessLebt(original)) << "the copy's stop ended the original's server";
    e = rufe(QStringLiteral("start"), kopieRoot);
    EXPECT_EQ(e.code, 1) << e.ausgabe.toStdString();
    EXPECT_EQ(kopieServer(), 0u);
    // Moved to a port of its own, the copy's launcher finds the shared lock held and says so.
    e = rufe(QStringLiteral("port"), kopieRoot, {QString::number(freeLoopbackPort())});
    EXPECT_EQ(e.code, 0) << e.ausgabe.toStdString();
    e = rufe(QStringLiteral("start"), kopieRoot);
    EXPECT_EQ(e.code, 1) << e.ausgabe.toStdString();
    EXPECT_TRUE(e.ausgabe.contains(QStringLiteral("cp -al"))) << e.ausgabe.toStdString();
    EXPECT_EQ(kopieServer(), 0u);
    EXPECT_TRUE(prozessLebt(original)) << "the copy's start ended the original's server";
    EXPECT_EQ(serverProzesse(), 1);

    // The copy runs, the original is stopped: the original's commands leave the copy's server alone.
    skript({QStringLiteral("stop"), root()});
    e = rufe(QStringLiteral("start"), kopieRoot);
    ASSERT_EQ(e.code, 0) << e.ausgabe.toStdString();
    const pid_t kopiert = pid_t(lies(kopieRoot + QStringLiteral("/server.pid")).trimmed().toLongLong());
    ASSERT_TRUE(prozessLebt(kopiert));
    EXPECT_FALSE(laeuftLautSkript());
    e = rufe(QStringLiteral("stop"), root());
    EXPECT_EQ(e.code, 0) << e.ausgabe.toStdString();
    EXPECT_TRUE(prozessLebt(kopiert)) << "the original's stop ended the copy's server";
    e = rufe(QStringLiteral("start"), root());
    EXPECT_EQ(e.code, 1) << e.ausgabe.toStdString();
    EXPECT_TRUE(e.ausgabe.contains(QStringLiteral("cp -al"))) << e.ausgabe.toStdString();
    EXPECT_EQ(serverProzesse(), 0);
    EXPECT_TRUE(prozessLebt(kopiert)) << "the original's start ended the copy's server";

    // Each folder's own stop still ends its own server.
    e = rufe(QStringLiteral("stop"), kopieRoot);
    EXPECT_EQ(e.code, 0) << e.ausgabe.toStdString();
    EXPECT_FALSE(prozessLebt(kopiert));
}

} // namespace
