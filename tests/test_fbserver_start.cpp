// Starts of the installation's database server: one supervisor at a time, a start in progress counts
// as running, and starts at the same moment all succeed. The real script and supervisor run on an
// installation folder of the test's own.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <array>
#include <optional>
#include <unistd.h>

#include "Serverstart.h"
#include "VollerLauscher.h"

namespace {

TEST_F(Serverstart, TwoSupervisorsAtOnceRepairOnceAndStartOneServer)
{
    langsameReparatur(5);
    absturz();
    QProcess a, b;
    aufseherStarten(a);
    aufseherStarten(b);
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
    ASSERT_TRUE(warte([&] { return !reparaturen().isEmpty(); }, 10000)) << "no repair began";

    // During the repair the port is closed, and yet the server counts as running.
    EXPECT_FALSE(portOffen());
    EXPECT_TRUE(laeuftLautSkript());
    EXPECT_TRUE(DatenbankServerLaeuft(root()));
    // The second supervisor leaves without repairing or starting anything.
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
    EXPECT_TRUE(fertig(a, 5000) && fertig(b, 5000)) << "its supervisor did not leave with it";
}

// Two setups, or a script and a program, may start the server at the same moment: every start
// succeeds once the one server accepts, also when the winner repairs first after a crash. The log
// keeps what the winner wrote: a losing start appends to it.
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
        // No copy of a writer is left beside the supervisor program.
        EXPECT_EQ(QDir(root()).entryList({QStringLiteral("supervise*")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks),
                  QStringList{QStringLiteral("supervise")});
    }
    const QByteArray log = ausgabe();
    EXPECT_TRUE(log.contains("eine Zeile von vorher\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(("checking " + datenbank(QStringLiteral("quendal.gdb"))).toUtf8())) << log.toStdString();
}

// A copy of the installation made with cp -al shares the server's files and databases with the
// original: its server would serve the original's databases. Neither folder's server starts while
// they are shared, by the script, by the supervisor run directly or by the programs' start; the
// copy's commands neither count nor stop the original's running server, nor take its pid file for a
// crash of their own; each answers within seconds. Once the copy is gone, the original starts again.
TEST_F(Serverstart, ACopyMadeWithCpAlStartsNoServerAndLeavesTheOriginalsAlone)
{
    const QString kopie = m_dir.filePath(QStringLiteral("kopie"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), inst(), kopie}), 0);
    const WeitererServer kopieServer(kopie + QStringLiteral("/firebird"));
    const QString kopieRoot = kopieServer.root;
    auto kopieProzesse = [&] { return ::serverProzesse({QFile::encodeName(kopieRoot).toStdString()}).size(); };
    auto rufe = [&](const QString& befehl, const QString& wurzel) {
        QElapsedTimer uhr;
        uhr.start();
        const SkriptErgebnis e = skriptAufruf(QStringLiteral("scripts/fbserver.sh"), {befehl, wurzel}, {}, m_passwort, 60000);
        EXPECT_LT(uhr.elapsed(), 20000) << befehl.toStdString() << " took long: " << e.ausgabe.toStdString();
        return e;
    };
    auto abgelehnt = [&](const QString& wurzel) {
        const SkriptErgebnis e = rufe(QStringLiteral("start"), wurzel);
        EXPECT_EQ(e.code, 1) << e.ausgabe.toStdString();
        EXPECT_TRUE(e.ausgabe.contains(QStringLiteral("cp -al"))) << e.ausgabe.toStdString();
    };
    const pid_t original = pid_t(lies(root() + QStringLiteral("/server.pid")).trimmed().toLongLong());
    ASSERT_TRUE(prozessLebt(original));

    // The original runs: the copy's commands leave it alone, and the copy's server does not start.
    EXPECT_EQ(rufe(QStringLiteral("running"), kopieRoot).code, 1);
    SkriptErgebnis e = rufe(QStringLiteral("stop"), kopieRoot);
    EXPECT_EQ(e.code, 0) << e.ausgabe.toStdString();
    EXPECT_FALSE(e.ausgabe.contains(QStringLiteral("ended without stop"))) << e.ausgabe.toStdString();
    EXPECT_TRUE(prozessLebt(original)) << "the copy's stop ended the original's server";
    abgelehnt(kopieRoot);
    EXPECT_TRUE(prozessLebt(original)) << "the copy's start ended the original's server";

    // The original stopped: neither starts, nor does the copy's supervisor run directly, nor does
    // the programs' start start one.
    skript({QStringLiteral("stop"), root()});
    abgelehnt(kopieRoot);
    abgelehnt(root());
    QProcess aufseher;
    aufseher.start(kopieRoot + QStringLiteral("/supervise"), {QStringLiteral("run"), kopieRoot});
    ASSERT_TRUE(aufseher.waitForFinished(20000));
    EXPECT_EQ(aufseher.exitCode(), 1);
    EXPECT_TRUE(ausgabe().contains("cp -al shares it): nothing started")) << ausgabe().toStdString();
    QElapsedTimer uhr;
    uhr.start();
    DatenbankServerStarten(kopieRoot);
    EXPECT_LT(uhr.elapsed(), 20000);
    EXPECT_EQ(kopieProzesse(), 0u);
    EXPECT_EQ(serverProzesse(), 0);
    EXPECT_FALSE(portOffen());

    // The copy gone, the original's files are its own again.
    ASSERT_TRUE(QDir(kopie).removeRecursively());
    e = rufe(QStringLiteral("start"), root());
    EXPECT_EQ(e.code, 0) << e.ausgabe.toStdString();
    EXPECT_EQ(serverProzesse(), 1);
}

// One file of the root with a second name is enough: every way of starting (the script, the
// supervisor run directly, the programs' start) refuses by the same list, and the setup's check
// names the file too. Without the second name it starts again.
TEST_F(Serverstart, AnyFileOfTheRootWithASecondNameKeepsEveryStartFromStarting)
{
    skript({QStringLiteral("stop"), root()});
    const QString anderswo = m_dir.filePath(QStringLiteral("anderswo"));
    ASSERT_TRUE(QDir().mkpath(anderswo));
    for (const char* name : {"server.out", "firebird.conf", "supervise"}) {
        SCOPED_TRACE(name);
        const QString datei = root() + QLatin1Char('/') + QLatin1String(name);
        const QString zweiter = anderswo + QLatin1Char('/') + QLatin1String(name);
        ASSERT_EQ(::link(QFile::encodeName(datei).constData(), QFile::encodeName(zweiter).constData()), 0);

        const SkriptErgebnis start = aufruf({QStringLiteral("start"), root()});
        EXPECT_EQ(start.code, 1) << start.ausgabe.toStdString();
        EXPECT_TRUE(start.ausgabe.contains(datei)) << start.ausgabe.toStdString();
        QProcess aufseher;
        aufseherStarten(aufseher);
        ASSERT_TRUE(aufseher.waitForFinished(20000));
        EXPECT_EQ(aufseher.exitCode(), 1);
        DatenbankServerStarten(root());
        EXPECT_EQ(serverProzesse(), 0);
        EXPECT_FALSE(portOffen());
        QProcess setupPruefung;
        setupPruefung.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(". '" QUENDAL_SOURCE_DIR "/scripts/links.sh'; shared_files \"$0\""), root()});
        ASSERT_TRUE(setupPruefung.waitForFinished(20000));
        EXPECT_EQ(QString::fromUtf8(setupPruefung.readAllStandardOutput()).trimmed(), datei);

        ASSERT_TRUE(QFile::remove(zweiter));
        skript({QStringLiteral("start"), root()});
        EXPECT_EQ(serverProzesse(), 1);
        skript({QStringLiteral("stop"), root()});
    }
}

// Another program listens on the root's port and accepts nobody (its queue is full, so that a
// connect hangs): the programs' check answers at once, their start gives up within its limit and
// the script's within seconds, and no server is left. Once the port is free, the server starts
// without a repair: one that never accepted opened no database.
TEST_F(Serverstart, AFullListenerOnThePortHoldsNoStartBeyondItsLimit)
{
    skript({QStringLiteral("stop"), root()});
    std::optional<VollerLauscher> lauscher(std::in_place, m_port);
    langsameReparatur(0);

    QElapsedTimer uhr;
    uhr.start();
    EXPECT_FALSE(DatenbankServerLaeuft(root()));
    EXPECT_LT(uhr.elapsed(), 1000);
    uhr.restart();
    DatenbankServerStarten(root());
    EXPECT_LT(uhr.elapsed(), kDatenbankServerStartMs + 5000);
    uhr.restart();
    const SkriptErgebnis start = aufruf({QStringLiteral("start"), root()});
    EXPECT_EQ(start.code, 1) << start.ausgabe.toStdString();
    EXPECT_LT(uhr.elapsed(), 30000) << start.ausgabe.toStdString();
    EXPECT_TRUE(warte([&] { return serverProzesse() == 0 && !DatenbankServerLaeuft(root()); }, 10000));

    lauscher.reset();
    skript({QStringLiteral("start"), root()});
    EXPECT_EQ(serverProzesse(), 1);
    EXPECT_EQ(reparaturen(), QStringList());
}

} // namespace
