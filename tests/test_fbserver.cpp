// The installation's database server after a crash: its launcher repairs only the installation's own
// databases, one launcher at a time, a start in progress counts as running, and a stop during the
// repair leaves no server behind. The real script and launcher run on an installation folder of
// the test's own; a slow repair is a gfix first on PATH that takes its time (LangsameReparatur).
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <array>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "ProcessUtils.h"
#include "LangsameReparatur.h"
#include "TestDatabase.h"

namespace {

bool warte(const std::function<bool()>& bedingung, int ms)
{
    QElapsedTimer uhr;
    uhr.start();
    while (!bedingung()) {
        if (uhr.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

QByteArray lies(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Serverstart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(inst());
        m_passwort = QString::number(QRandomGenerator::global()->generate64(), 36);
        m_port = freeLoopbackPort();
        skript({QStringLiteral("init"), root(), QString::number(m_port)});
        skript({QStringLiteral("start"), root()});
        skript({QStringLiteral("createdb"), root(), datenbank(QStringLiteral("quendal.gdb"))});
    }

    void TearDown() override
    {
        try {
            skript({QStringLiteral("stop"), root()});
        } catch (...) {
        }
    }

    QString inst() const { return m_dir.filePath(QStringLiteral("installation")); }
    QString root() const { return inst() + QStringLiteral("/firebird"); }
    QString datenbank(const QString& name) const { return inst() + QLatin1Char('/') + name; }

    QString skript(const QStringList& args, const QString& name = QStringLiteral("scripts/fbserver.sh"))
    {
        return runScript(name, args, {}, m_passwort);
    }

    // From here on every repair takes `sekunden` longer and is noted.
    void langsameReparatur(int sekunden)
    {
        // The previous one first: it puts PATH back as it found it.
        m_reparatur.reset();
        m_reparatur = std::make_unique<LangsameReparatur>(sekunden);
    }
    QStringList reparaturen() const { return m_reparatur ? m_reparatur->protokoll() : QStringList(); }

    // The server ends as in a crash: SIGKILL, its pid file stays.
    void absturz()
    {
        const pid_t pid = pid_t(lies(root() + QStringLiteral("/server.pid")).trimmed().toLongLong());
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(warte([&] { return serverProzesse() == 0 && !DatenbankServerLaeuft(root()); }, 10000));
        ASSERT_TRUE(QFile::exists(root() + QStringLiteral("/server.pid")));
    }

    // Live firebird processes run from this root.
    int serverProzesse() const
    {
        int n = 0;
        const QByteArray marke = ("FIREBIRD=" + root()).toLocal8Bit();
        for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool ok = false;
            e.toInt(&ok);
            if (!ok || QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(e)) != QStringLiteral("/usr/sbin/firebird"))
                continue;
            const QByteArray stat = lies(QStringLiteral("/proc/%1/stat").arg(e));
            if (stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z")
                continue;
            if (lies(QStringLiteral("/proc/%1/environ").arg(e)).split('\0').contains(marke))
                ++n;
        }
        return n;
    }

    bool laeuftLautSkript() const
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(QUENDAL_SOURCE_DIR "/scripts/fbserver.sh"), QStringLiteral("running"), root()});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // The script with its exit code, for calls that are meant to fail.
    SkriptErgebnis aufruf(const QStringList& args) const { return skriptAufruf(QStringLiteral("scripts/fbserver.sh"), args, {}, m_passwort); }

    // An isql statement against DB through the server, as SYSDBA; its output, simplified.
    QString isql(const QString& db, const QString& sql) const { return isqlListe(root() + QStringLiteral("/client"), m_passwort, db, sql); }

    bool portOffen() const
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        return s.waitForConnected(1000);
    }

    QTemporaryDir m_dir;
    QString m_passwort;
    int m_port = 0;
    std::unique_ptr<LangsameReparatur> m_reparatur;
};

struct Stand {
    QByteArray hash;
    QDateTime geaendert;
    bool operator==(const Stand&) const = default;
};

Stand stand(const QString& pfad)
{
    return {QCryptographicHash::hash(lies(pfad), QCryptographicHash::Sha256), QFileInfo(pfad).lastModified()};
}

TEST_F(Serverstart, TheRepairAfterACrashChecksOnlyTheInstallationsOwnDatabases)
{
    // The try-out central database the setup made and named; another program's database and a
    // plain file with a database's name beside them.
    const QString probe = datenbank(QStringLiteral("VELMAREXTERN.GDB"));
    skript({QStringLiteral("createdb"), root(), probe}, QStringLiteral("scripts/central.sh"));
    skript({QStringLiteral("owndb"), root(), probe});
    const QString fremd = datenbank(QStringLiteral("other.gdb"));
    skript({QStringLiteral("createdb"), root(), fremd});
    const QString notiz = datenbank(QStringLiteral("notiz.fdb"));
    QFile n(notiz);
    ASSERT_TRUE(n.open(QIODevice::WriteOnly));
    n.write("keine Datenbank\n");
    n.close();
    const Stand fremdVorher = stand(fremd), notizVorher = stand(notiz);
    langsameReparatur(0);

    // Stopped and started again: nothing to repair.
    skript({QStringLiteral("stop"), root()});
    skript({QStringLiteral("start"), root()});
    EXPECT_EQ(reparaturen(), QStringList());

    absturz();
    skript({QStringLiteral("start"), root()});
    QStringList erwartet{QStringLiteral("begin ") + probe, QStringLiteral("end ") + probe,
                         QStringLiteral("begin ") + datenbank(QStringLiteral("quendal.gdb")),
                         QStringLiteral("end ") + datenbank(QStringLiteral("quendal.gdb"))};
    QStringList gesehen = reparaturen();
    gesehen.sort();
    erwartet.sort();
    EXPECT_EQ(gesehen, erwartet);
    EXPECT_TRUE(stand(fremd) == fremdVorher) << "another program's database was touched";
    EXPECT_TRUE(stand(notiz) == notizVorher);
    const QByteArray ausgabe = lies(root() + QStringLiteral("/server.out"));
    EXPECT_TRUE(ausgabe.contains(("checking " + datenbank(QStringLiteral("quendal.gdb"))).toUtf8())) << ausgabe.toStdString();
    EXPECT_FALSE(ausgabe.contains("other.gdb")) << ausgabe.toStdString();
    EXPECT_FALSE(ausgabe.contains("notiz.fdb")) << ausgabe.toStdString();
    EXPECT_EQ(serverProzesse(), 1);

    // Only databases of the installation folder can be named.
    EXPECT_THROW(skript({QStringLiteral("owndb"), root(), m_dir.filePath(QStringLiteral("anderswo.gdb"))}), std::runtime_error);
}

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

// What the repair would not take is not named for it: owndb refuses it, and the list stays as it was.
TEST_F(Serverstart, OwndbRefusesWhatTheRepairWouldNotTake)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("anderswo")));
    const QString draussen = m_dir.filePath(QStringLiteral("anderswo/kasse.fdb"));
    skript({QStringLiteral("createdb"), root(), draussen});
    ASSERT_TRUE(QFile::link(draussen, datenbank(QStringLiteral("kasse.gdb"))));
    ASSERT_TRUE(QFile::link(datenbank(QStringLiteral("quendal.gdb")), datenbank(QStringLiteral("verweis.gdb"))));
    ASSERT_TRUE(QDir().mkpath(datenbank(QStringLiteral("ordner.gdb"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(datenbank(QStringLiteral("rohr.gdb"))).constData(), 0600), 0);
    // Files that exist under these names, and the other program's file a line break would name.
    for (const QString& name : {QStringLiteral("x\nfremd.fdb"), QStringLiteral("fremd.fdb"), QStringLiteral("tab\tname.gdb"),
                                QStringLiteral("glocke\a.gdb")}) {
        QFile f(datenbank(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Datei\n");
    }
    const QByteArray liste = lies(root() + QStringLiteral("/databases"));

    const struct {
        const char* fall;
        QString datei;
    } faelle[] = {
        {"symbolic link out of the folder", datenbank(QStringLiteral("kasse.gdb"))},
        {"symbolic link within the folder", datenbank(QStringLiteral("verweis.gdb"))},
        {"folder", datenbank(QStringLiteral("ordner.gdb"))},
        {"folder, with a slash at the end", datenbank(QStringLiteral("ordner.gdb/"))},
        {"named pipe", datenbank(QStringLiteral("rohr.gdb"))},
        {"no file", datenbank(QStringLiteral("fehlt.gdb"))},
        {"line break", datenbank(QStringLiteral("x\nfremd.fdb"))},
        {"line break at the end", datenbank(QStringLiteral("fremd.fdb\n"))},
        {"tab", datenbank(QStringLiteral("tab\tname.gdb"))},
        {"other control character", datenbank(QStringLiteral("glocke\a.gdb"))},
        {"out of the folder", m_dir.filePath(QStringLiteral("anderswo/kasse.fdb"))},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        const SkriptErgebnis e = aufruf({QStringLiteral("owndb"), root(), f.datei});
        EXPECT_EQ(e.code, 2) << e.ausgabe.toStdString();
        EXPECT_TRUE(e.ausgabe.startsWith(QStringLiteral("owndb: "))) << e.ausgabe.toStdString();
        EXPECT_EQ(lies(root() + QStringLiteral("/databases")), liste);
    }
    // A regular file of the folder is named, once.
    const QString probe = datenbank(QStringLiteral("probe.gdb"));
    skript({QStringLiteral("createdb"), root(), probe});
    skript({QStringLiteral("owndb"), root(), probe});
    skript({QStringLiteral("owndb"), root(), probe});
    EXPECT_EQ(lies(root() + QStringLiteral("/databases")), liste + "probe.gdb\n");
}

// A symbolic link put in place of a named database later, or quendal.gdb kept elsewhere behind one:
// the repair after a crash does not follow it; the file it leads to is not touched nor named.
TEST_F(Serverstart, TheRepairFollowsNoSymbolicLink)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("anderswo")));
    const QString kasse = datenbank(QStringLiteral("kasse.gdb"));
    skript({QStringLiteral("createdb"), root(), kasse});
    skript({QStringLiteral("owndb"), root(), kasse});
    const QString draussen = m_dir.filePath(QStringLiteral("anderswo/kasse.fdb"));
    skript({QStringLiteral("createdb"), root(), draussen});
    ASSERT_TRUE(QFile::remove(kasse));
    ASSERT_TRUE(QFile::link(draussen, kasse));
    skript({QStringLiteral("stop"), root()});
    const QString quendal = datenbank(QStringLiteral("quendal.gdb"));
    const QString verlegt = m_dir.filePath(QStringLiteral("anderswo/quendal.fdb"));
    ASSERT_TRUE(QFile::rename(quendal, verlegt));
    ASSERT_TRUE(QFile::link(verlegt, quendal));
    skript({QStringLiteral("start"), root()});
    const Stand draussenVorher = stand(draussen), verlegtVorher = stand(verlegt);
    langsameReparatur(0);

    absturz();
    skript({QStringLiteral("start"), root()});
    EXPECT_EQ(reparaturen(), QStringList());
    EXPECT_TRUE(stand(draussen) == draussenVorher) << "the file behind the link was mended";
    EXPECT_TRUE(stand(verlegt) == verlegtVorher) << "the file behind the link was mended";
    const QByteArray ausgabe = lies(root() + QStringLiteral("/server.out"));
    EXPECT_FALSE(ausgabe.contains("anderswo")) << ausgabe.toStdString();
    EXPECT_TRUE(ausgabe.contains((kasse + " is a symbolic link: not checked").toUtf8())) << ausgabe.toStdString();
    EXPECT_EQ(serverProzesse(), 1);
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

// A database file whose name holds ':' (which Firebird reads as the end of a server's name) is
// upgraded as the file it is.
TEST_F(Serverstart, UpgradedbTakesAFileWithAColonInItsName)
{
    const QString vorher = datenbank(QStringLiteral("alt.gdb"));
    skript({QStringLiteral("createdb"), root(), vorher});
    EXPECT_EQ(isql(vorher, QStringLiteral("drop index IX_SPIELE_WB_REIHE; commit")), QString());
    const QString datei = datenbank(QStringLiteral("saison:2024.gdb"));
    ASSERT_TRUE(QFile::rename(vorher, datei));

    const SkriptErgebnis e = aufruf({QStringLiteral("upgradedb"), root(), datei});
    EXPECT_EQ(e.code, 0) << e.ausgabe.toStdString();
    EXPECT_TRUE(e.ausgabe.contains(datei + QStringLiteral(": the match list's index IX_SPIELE_WB_REIHE is made"))) << e.ausgabe.toStdString();
    EXPECT_EQ(QDir(root() + QStringLiteral("/tmp")).entryList({QStringLiteral("upgradedb*")}, QDir::AllEntries | QDir::Hidden),
              QStringList());

    // The file itself has the index now (looked at under a name without ':').
    const QString nachher = datenbank(QStringLiteral("nachher.gdb"));
    ASSERT_TRUE(QFile::rename(datei, nachher));
    EXPECT_EQ(isql(nachher, QStringLiteral("select count(*) as N from RDB$INDICES where RDB$INDEX_NAME = 'IX_SPIELE_WB_REIHE'")),
              QStringLiteral("N 1"));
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
