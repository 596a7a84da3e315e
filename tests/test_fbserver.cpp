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
#include <csignal>
#include <functional>
#include <memory>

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
    void langsameReparatur(int sekunden) { m_reparatur = std::make_unique<LangsameReparatur>(sekunden); }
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
