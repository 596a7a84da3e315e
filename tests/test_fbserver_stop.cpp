// Stops of the installation's database server: a stop during the repair lets the mend finish and
// leaves no server, a start during a stop leaves no server or one the next stop ends, and a server
// that does not end on SIGTERM is killed; a server whose program an upgrade replaced is still
// stopped, also when named relatively or when its folder was moved; a server an earlier launcher
// started is ended once and started again under the supervisor. The real script and supervisor run
// on an installation folder of the test's own.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <csignal>
#include <memory>
#include <optional>

#include "Aufsicht.h"
#include "Serverstart.h"
#include "Umgebung.h"

namespace {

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
    const QString gesagt = QString::fromUtf8(start.readAll());
    EXPECT_NE(start.exitCode(), 0) << gesagt.toStdString();
    EXPECT_TRUE(gesagt.contains(QStringLiteral("a stop ended it"))) << gesagt.toStdString();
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
    // A stop that had to kill the server leaves the databases to the next start's repair.
    bool getoetet = false;
    auto gesagt = [&](const QString& ausgabe) {
        getoetet = getoetet || ausgabe.contains(QStringLiteral("killed"));
        return ausgabe.toStdString();
    };
    auto naechsterStop = [&] {
        const SkriptErgebnis e = aufruf({QStringLiteral("stop"), root()});
        const std::string text = gesagt(e.ausgabe);
        EXPECT_EQ(e.code, 0) << text;
        EXPECT_EQ(serverProzesse(), 0);
        EXPECT_FALSE(laeuftLautSkript());
    };
    gesagt(skript({QStringLiteral("stop"), root()}));
    // A clean stop leaves nothing to repair, whenever a start comes.
    langsameReparatur(0);

    // Starts and stops a random moment apart.
    for (int runde = 0; runde < 5; ++runde) {
        SCOPED_TRACE(runde);
        QProcess start;
        skriptStarten(start, {QStringLiteral("start"), root()});
        QThread::msleep(QRandomGenerator::global()->bounded(400));
        const SkriptErgebnis stop = aufruf({QStringLiteral("stop"), root()});
        ASSERT_TRUE(start.waitForFinished(180000));
        const std::string stopText = gesagt(stop.ausgabe);
        EXPECT_EQ(stop.code, 0) << stopText;
        ASSERT_TRUE(stimmig());
        naechsterStop();
    }

    // Starts the moment the server ended on the stop's signal, before the stop is done.
    for (int runde = 0; runde < 3; ++runde) {
        SCOPED_TRACE(runde);
        skript({QStringLiteral("start"), root()});
        const pid_t server = pid_t(lies(root() + QStringLiteral("/server.pid")).trimmed().toLongLong());
        ASSERT_GT(server, 0);
        QProcess stop;
        skriptStarten(stop, {QStringLiteral("stop"), root()});
        QElapsedTimer uhr;
        uhr.start();
        while (prozessLebt(server) && uhr.elapsed() < 60000)
            QThread::usleep(500);
        const SkriptErgebnis start = aufruf({QStringLiteral("start"), root()});
        ASSERT_TRUE(stop.waitForFinished(120000));
        const std::string stopText = gesagt(QString::fromUtf8(stop.readAll()));
        EXPECT_EQ(stop.exitCode(), 0) << stopText;
        EXPECT_TRUE(start.code == 0 || start.ausgabe.contains(QStringLiteral("a stop ended it"))) << start.ausgabe.toStdString();
        ASSERT_TRUE(stimmig());
        naechsterStop();
    }
    skript({QStringLiteral("start"), root()});
    if (!getoetet) {
        EXPECT_EQ(reparaturen(), QStringList()) << "a clean stop was taken for a crash";
        EXPECT_FALSE(ausgabe().contains("checking")) << ausgabe().toStdString();
    }
}

// After a crash the mark stays until a start has repaired: a stop that finds no server removes
// nothing and says that the next start checks the databases, also when stops and a start come
// together (a port change after a crash: stop, then set up again).
TEST_F(Serverstart, ACrashIsRepairedByTheNextStartWhateverStopsCameBetween)
{
    const struct {
        const char* fall;
        int stopsVorher;    // stops before the start
        bool stopGleichzeitig; // one more stop, at the same moment as the start
    } faelle[] = {
        {"stop, then start", 1, false},
        {"two stops, then start", 2, false},
        {"stop and start at once", 0, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        langsameReparatur(0);
        absturz();
        for (int i = 0; i < f.stopsVorher; ++i) {
            const SkriptErgebnis stop = aufruf({QStringLiteral("stop"), root()});
            EXPECT_EQ(stop.code, 0) << stop.ausgabe.toStdString();
            EXPECT_TRUE(stop.ausgabe.contains(QStringLiteral("the next start checks the databases"))) << stop.ausgabe.toStdString();
            EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/server.pid")));
        }
        QProcess stop;
        if (f.stopGleichzeitig)
            skriptStarten(stop, {QStringLiteral("stop"), root()});
        const SkriptErgebnis start = aufruf({QStringLiteral("start"), root()});
        if (f.stopGleichzeitig) {
            ASSERT_TRUE(stop.waitForFinished(120000));
            EXPECT_EQ(stop.exitCode(), 0) << stop.readAll().toStdString();
        }
        EXPECT_EQ(reparaturen(), reparaturVonQuendal());
        // A start the stop overlapped may have been ended by it; the next start finds nothing more
        // to repair.
        if (start.code != 0)
            skript({QStringLiteral("start"), root()});
        EXPECT_EQ(reparaturen(), reparaturVonQuendal());
        EXPECT_EQ(serverProzesse(), 1);
    }
}

// A server that does not end on SIGTERM (here a program that ignores it and holds the port as a
// server does, run by the supervisor in the server's place) is killed by the stop rather than left
// running; the pid file stays, so the next start repairs as after a crash.
TEST_F(Serverstart, AServerThatDoesNotEndOnSigtermIsKilledAndTheNextStartRepairs)
{
    skript({QStringLiteral("stop"), root()});
    const QString zaeh = m_dir.filePath(QStringLiteral("zaeh"));
    {
        QFile f(zaeh);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/bash\ntrap '' TERM\nport=$(sed -n 's/^RemoteServicePort *= *//p' \"$FIREBIRD/firebird.conf\")\n"
                "exec perl -MIO::Socket::INET -e '$s = IO::Socket::INET->new(LocalAddr => \"127.0.0.1\", LocalPort => $ARGV[0], "
                "Listen => 5, ReuseAddr => 1) or die; sleep 1 while 1' \"$port\"\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    pid_t server = 0;
    {
        // It has a second rather than the usual 15 to end.
        const Umgebung programm("QUENDAL_SERVER_PROGRAM", zaeh), frist("QUENDAL_STOP_TERM_WAIT", QStringLiteral("1"));
        skript({QStringLiteral("start"), root()});
        server = pid_t(lies(root() + QStringLiteral("/server.pid")).trimmed().toLongLong());
    }
    ASSERT_GT(server, 0);
    ASSERT_TRUE(laeuftLautSkript());

    QElapsedTimer uhr;
    uhr.start();
    const SkriptErgebnis stop = aufruf({QStringLiteral("stop"), root()});
    EXPECT_EQ(stop.code, 0) << stop.ausgabe.toStdString();
    EXPECT_TRUE(stop.ausgabe.contains(QStringLiteral("did not end within 1 s: killed"))) << stop.ausgabe.toStdString();
    EXPECT_LT(uhr.elapsed(), 10000);
    EXPECT_FALSE(prozessLebt(server));
    EXPECT_FALSE(laeuftLautSkript());
    EXPECT_FALSE(portOffen());
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("/server.pid")));

    langsameReparatur(0);
    skript({QStringLiteral("start"), root()});
    EXPECT_EQ(reparaturen(), reparaturVonQuendal());
    EXPECT_EQ(serverProzesse(), 1);
}

// A package upgrade replaces the server program on disk while a match day runs: the running server
// is still this installation's, counted and stopped at once. Its supervisor killed, it goes with it,
// and the next start repairs. (The supervisor runs a copy of the program that is then removed, as
// an upgrade removes the old one.)
TEST_F(Serverstart, AServerWhoseProgramAnUpgradeReplacedIsStillCountedAndStopped)
{
    skript({QStringLiteral("stop"), root()});
    const QString paket = m_dir.filePath(QStringLiteral("paket"));
    ASSERT_TRUE(QDir().mkpath(paket));
    const QString programm = paket + QStringLiteral("/firebird");
    for (const bool aufseherLebt : {true, false}) {
        SCOPED_TRACE(aufseherLebt ? "its supervisor runs" : "its supervisor is killed");
        ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/sbin/firebird"), programm));
        QFile::setPermissions(programm, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        {
            const Umgebung upgrade("QUENDAL_SERVER_PROGRAM", programm);
            skript({QStringLiteral("start"), root()});
        }
        const pid_t server = pid_t(lies(root() + QStringLiteral("/server.pid")).trimmed().toLongLong());
        ASSERT_GT(server, 0);
        ASSERT_TRUE(QFile::remove(programm));
        ASSERT_EQ(ProcOrdner(server).verweis("exe"), QFile::encodeName(programm).toStdString() + " (deleted)");
        EXPECT_TRUE(laeuftLautSkript());
        EXPECT_TRUE(DatenbankServerLaeuft(root()));
        if (!aufseherLebt) {
            const pid_t aufseher = ProcOrdner(server).eltern();
            ASSERT_GT(aufseher, 1);
            ASSERT_EQ(::kill(aufseher, SIGKILL), 0);
            EXPECT_TRUE(warte([&] { return !prozessLebt(server); }, 5000)) << "the server outlived its supervisor";
            EXPECT_FALSE(laeuftLautSkript());
            EXPECT_FALSE(DatenbankServerLaeuft(root()));
            langsameReparatur(0);
            skript({QStringLiteral("start"), root()});
            EXPECT_EQ(reparaturen(), reparaturVonQuendal());
            skript({QStringLiteral("stop"), root()});
            continue;
        }
        QElapsedTimer uhr;
        uhr.start();
        const SkriptErgebnis stop = aufruf({QStringLiteral("stop"), root()});
        EXPECT_EQ(stop.code, 0) << stop.ausgabe.toStdString();
        // The server ends on SIGTERM or, should it ignore that, is killed after 15 s.
        EXPECT_LT(uhr.elapsed(), 40000) << stop.ausgabe.toStdString();
        EXPECT_FALSE(prozessLebt(server)) << "the stop left the server running";
        EXPECT_FALSE(laeuftLautSkript());
        EXPECT_FALSE(portOffen());
    }
}

// A venue renames the installation folder after a match day while its server runs: from the new
// place the server counts as running and is stopped within seconds, and an installation made anew
// at the old place has a server of its own that neither touches.
TEST_F(Serverstart, AServerWhoseFolderWasMovedIsCountedAndStoppedFromTheNewPlace)
{
    const pid_t server = pid_t(lies(root() + QStringLiteral("/server.pid")).trimmed().toLongLong());
    ASSERT_TRUE(prozessLebt(server));
    const QString neu = m_dir.filePath(QStringLiteral("umbenannt"));
    const WeitererServer verschoben(neu + QStringLiteral("/firebird"));
    ASSERT_TRUE(QDir().rename(inst(), neu));
    // At the old place a new root, on a port of its own.
    const int altPort = m_port;
    m_port = freeLoopbackPort();
    skript({QStringLiteral("init"), root(), QString::number(m_port)});
    skript({QStringLiteral("start"), root()});
    const pid_t neuerServer = pid_t(lies(root() + QStringLiteral("/server.pid")).trimmed().toLongLong());
    ASSERT_TRUE(prozessLebt(neuerServer));
    ASSERT_NE(neuerServer, server);

    EXPECT_EQ(aufruf({QStringLiteral("running"), verschoben.root}).code, 0);
    QElapsedTimer uhr;
    uhr.start();
    const SkriptErgebnis stop = aufruf({QStringLiteral("stop"), verschoben.root});
    EXPECT_EQ(stop.code, 0) << stop.ausgabe.toStdString();
    EXPECT_LT(uhr.elapsed(), 5000) << stop.ausgabe.toStdString();
    EXPECT_TRUE(warte([&] { return !prozessLebt(server); }, 1000)) << "the moved folder's server runs on";
    EXPECT_EQ(aufruf({QStringLiteral("running"), verschoben.root}).code, 1);
    EXPECT_FALSE(lies(verschoben.root + QStringLiteral("/server.out")).contains("without stop"));
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(altPort));
    EXPECT_FALSE(s.waitForConnected(1000)) << "its port is still taken";
    // The new root's server is none of the moved one's, and the other way round.
    EXPECT_TRUE(prozessLebt(neuerServer));
    EXPECT_TRUE(laeuftLautSkript());
}

// The setup updates an installation whose server an earlier launcher (the shell script that earlier
// setups wrote into the root) started and that still runs: it is ended once, as that launcher's own
// stop ended it, and started again under the supervisor, with nothing lost and nothing to repair.
TEST_F(Serverstart, AServerAnEarlierLauncherStartedIsEndedOnceAndStartedUnderTheSupervisor)
{
    skript({QStringLiteral("stop"), root()});
    const QString launcher = root() + QStringLiteral("/firebird");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUENDAL_SOURCE_DIR "/tests/support/frueherer-launcher.sh"), launcher));
    QFile::setPermissions(launcher, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        QFile sperre(root() + QStringLiteral("/server.lock"));
        ASSERT_TRUE(sperre.open(QIODevice::WriteOnly));
    }
    langsameReparatur(0);
    qint64 launcherPid = 0;
    ASSERT_TRUE(QProcess::startDetached(launcher, {}, QString(), &launcherPid));
    ASSERT_TRUE(warte([&] { return portOffen(); }, 60000)) << ausgabe().toStdString();
    const pid_t alterServer = pid_t(lies(root() + QStringLiteral("/server.pid")).trimmed().toLongLong());
    ASSERT_TRUE(prozessLebt(alterServer));
    EXPECT_TRUE(laeuftLautSkript());
    EXPECT_TRUE(DatenbankServerLaeuft(root()));
    const QString db = datenbank(QStringLiteral("quendal.gdb"));
    EXPECT_EQ(isql(db, QStringLiteral("update OPTIONEN set GEDREHT1 = 1; commit")), QString());

    const SkriptErgebnis start = aufruf({QStringLiteral("start"), root()});
    EXPECT_EQ(start.code, 0) << start.ausgabe.toStdString();
    EXPECT_FALSE(prozessLebt(alterServer));
    EXPECT_TRUE(warte([&] { return !prozessLebt(pid_t(launcherPid)); }, 5000)) << "the earlier launcher runs on";
    const pid_t server = pid_t(lies(root() + QStringLiteral("/server.pid")).trimmed().toLongLong());
    EXPECT_TRUE(prozessLebt(server));
    EXPECT_EQ(ProcOrdner(server).eltern(), aufsicht::halter(QFile::encodeName(root()).toStdString())) << "not under the supervisor";
    EXPECT_EQ(serverProzesse(), 1);
    EXPECT_EQ(reparaturen(), QStringList()) << "the earlier server's end was taken for a crash";
    EXPECT_TRUE(ausgabe().contains("ended on a stop")) << ausgabe().toStdString();
    for (const char* alt : {"firebird", "server.lock", "server.stopping"})
        EXPECT_FALSE(QFileInfo::exists(root() + QLatin1Char('/') + QLatin1String(alt))) << alt;
    EXPECT_EQ(isql(db, QStringLiteral("select GEDREHT1 from OPTIONEN")), QStringLiteral("GEDREHT1 1"));
    skript({QStringLiteral("stop"), root()});
    EXPECT_EQ(serverProzesse(), 0);
}

// A root named relative to where the script is run is that folder: an exported CDPATH does not lead
// the script to a folder of the same name elsewhere, and a name like an option of cd ("-P", "-") is a
// folder's name. Each stop ends the server it names.
TEST_F(Serverstart, ARootNamedRelativelyIsThatFolderWhateverCdpathHoldsOrHowItIsNamed)
{
    // A folder of the same relative name elsewhere, with what a root holds.
    const QString anderswo = m_dir.filePath(QStringLiteral("anderswo"));
    ASSERT_TRUE(QDir().mkpath(anderswo + QStringLiteral("/installation/firebird")));
    for (const char* datei : {"firebird.conf", "security3.fdb"}) {
        QFile f(anderswo + QStringLiteral("/installation/firebird/") + QLatin1String(datei));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const char* name : {"-P", "-"})
        ASSERT_TRUE(QFile::link(root(), m_dir.filePath(QLatin1String(name))));
    const struct {
        const char* fall;
        QString name;
        std::optional<QString> cdpath;
    } faelle[] = {
        {"CDPATH names another folder", QStringLiteral("installation/firebird"), anderswo},
        {"named -P", QStringLiteral("-P"), std::nullopt},
        {"named -", QStringLiteral("-"), std::nullopt},
    };
    const QString vorher = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        const Umgebung cdpath("CDPATH", f.cdpath);
        skript({QStringLiteral("start"), root()});
        ASSERT_EQ(serverProzesse(), 1);
        EXPECT_EQ(aufruf({QStringLiteral("running"), f.name}).code, 0);
        const SkriptErgebnis stop = aufruf({QStringLiteral("stop"), f.name});
        EXPECT_EQ(stop.code, 0) << stop.ausgabe.toStdString();
        EXPECT_EQ(serverProzesse(), 0) << stop.ausgabe.toStdString();
        EXPECT_EQ(aufruf({QStringLiteral("running"), f.name}).code, 1);
    }
    EXPECT_TRUE(QDir::setCurrent(vorher));
}

} // namespace
