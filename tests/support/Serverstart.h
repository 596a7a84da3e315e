#pragma once
// An installation folder of the test's own with its database server started by the real
// scripts/fbserver.sh, for the tests of the server's supervisor (its repair after a crash, its
// starts and stops). A slow repair is a gfix first on PATH that takes its time (LangsameReparatur).
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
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
#include <stdexcept>
#include <utility>

#include "Datei.h"
#include "LangsameReparatur.h"
#include "ProcessUtils.h"
#include "Serverende.h"
#include "TestDatabase.h"
#include "Umgebung.h"
#include "Werkzeughuelle.h"

// Waits until the condition holds, looking every 50 ms, at most `ms`; whether it held.
inline bool warte(const std::function<bool()>& bedingung, int ms)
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

// A file's content and time of change: whether anything wrote to it.
struct Stand {
    QByteArray hash;
    QDateTime geaendert;
    bool operator==(const Stand&) const = default;
};

inline Stand stand(const QString& pfad)
{
    return {QCryptographicHash::hash(lies(pfad), QCryptographicHash::Sha256), QFileInfo(pfad).lastModified()};
}

// A further server a test starts (another root than the fixture's): named to the watchdog from the
// start, and ended however the test ends.
struct WeitererServer {
    explicit WeitererServer(QString wurzel) : root(std::move(wurzel)) { serverBewachen(root); }
    ~WeitererServer() { serverBeenden(root); }
    WeitererServer(const WeitererServer&) = delete;
    WeitererServer& operator=(const WeitererServer&) = delete;
    const QString root;
};

class Serverstart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ordnerPruefen(m_dir, "the server test's installation");
        QDir().mkpath(inst());
        m_passwort = QString::number(QRandomGenerator::global()->generate64(), 36);
        m_port = freeLoopbackPort();
        serverBewachen(root());
        skript({QStringLiteral("init"), root(), QString::number(m_port)});
        skript({QStringLiteral("start"), root()});
        skript({QStringLiteral("createdb"), root(), datenbank(QStringLiteral("quendal.gdb"))});
    }

    // No server may outlive its folder, also when a test left the stop unable to end it.
    void TearDown() override { serverBeenden(root()); }

    QString inst() const { return m_dir.filePath(QStringLiteral("installation")); }
    QString root() const { return inst() + QStringLiteral("/firebird"); }
    QString datenbank(const QString& name) const { return inst() + QLatin1Char('/') + name; }

    QString skript(const QStringList& args, const QString& name = QStringLiteral("scripts/fbserver.sh"))
    {
        return runScript(name, args, {}, m_passwort);
    }

    // The script with its exit code, for calls that are meant to fail.
    SkriptErgebnis aufruf(const QStringList& args) const { return skriptAufruf(QStringLiteral("scripts/fbserver.sh"), args, {}, m_passwort); }

    // fbserver.sh with these arguments in a process of its own, started now.
    void skriptStarten(QProcess& p, const QStringList& args) const
    {
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), QStringList{QStringLiteral(QUENDAL_SOURCE_DIR "/scripts/fbserver.sh")} + args);
    }

    // The root's supervisor run directly, as a start runs it (its answer it does not get).
    void aufseherStarten(QProcess& p) const { p.start(root() + QStringLiteral("/supervise"), {QStringLiteral("run"), root()}); }

    // From here on every repair takes `sekunden` longer and is noted.
    void langsameReparatur(int sekunden)
    {
        // The previous one first: it puts PATH back as it found it.
        m_reparatur.reset();
        m_reparatur = std::make_unique<LangsameReparatur>(sekunden);
    }
    QStringList reparaturen() const { return m_reparatur ? m_reparatur->protokoll() : QStringList(); }

    // The repair of quendal.gdb, begun and ended, as the slow gfix notes it.
    QStringList reparaturVonQuendal() const
    {
        const QString db = datenbank(QStringLiteral("quendal.gdb"));
        return {QStringLiteral("begin ") + db, QStringLiteral("end ") + db};
    }

    // The server ends as in a crash: SIGKILL, its pid file stays.
    void absturz()
    {
        const pid_t pid = pid_t(lies(root() + QStringLiteral("/server.pid")).trimmed().toLongLong());
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(warte([&] { return serverProzesse() == 0 && !DatenbankServerLaeuft(root()); }, 10000));
        ASSERT_TRUE(QFile::exists(root() + QStringLiteral("/server.pid")));
    }

    // The pids of the live firebird processes run from this root.
    QStringList serverPids() const
    {
        QStringList pids;
        for (const pid_t pid : ::serverProzesse({QFile::encodeName(root()).toStdString()}))
            if (ProcOrdner(pid).verweis("exe") == "/usr/sbin/firebird")
                pids << QString::number(pid);
        return pids;
    }
    int serverProzesse() const { return int(serverPids().size()); }

    bool laeuftLautSkript() const
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(QUENDAL_SOURCE_DIR "/scripts/fbserver.sh"), QStringLiteral("running"), root()});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // An isql statement against DB through the server, as SYSDBA; its output, simplified.
    QString isql(const QString& db, const QString& sql) const { return isqlListe(root() + QStringLiteral("/client"), m_passwort, db, sql); }

    bool portOffen() const
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        return s.waitForConnected(1000);
    }

    QByteArray ausgabe() const { return lies(root() + QStringLiteral("/server.out")); }

    QTemporaryDir m_dir{testOrdner() + QStringLiteral("/serverstart-XXXXXX")};
    QString m_passwort;
    int m_port = 0;
    std::unique_ptr<LangsameReparatur> m_reparatur;
};
