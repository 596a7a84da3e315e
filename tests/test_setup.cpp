// The installation script on a port that another program holds: refused with a message naming
// the port and QUENDAL_PORT, set up on a free port, a stopped server moved to another port, and a
// running one refused another port.
// The message for a taken port names the command to run again. A setup on a full disk leaves the
// previous programs working, both of them old.
// The real script runs on an installation folder of the test's own.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <utility>

#include "TestDatabase.h"
#include "Umgebung.h"

namespace {

class Einrichtung : public ::testing::Test {
protected:
    void TearDown() override
    {
        try {
            runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("stop"), root()});
        } catch (...) {
        }
        if (m_eingehaengt)
            QProcess::execute(QStringLiteral("umount"), {inst()});
    }

    // The installation folder on a small file system of its own; false where nothing can be mounted.
    bool kleinerDatentraeger(qint64 mib)
    {
        QDir().mkpath(inst());
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=%1m").arg(mib), QStringLiteral("tmpfs"), inst()});
        m_eingehaengt = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return m_eingehaengt;
    }

    // Hidden and visible entries of the installation folder.
    QStringList eintraege() const
    {
        return QDir(inst()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString inst() const { return m_dir.filePath(m_ordner); }
    QString root() const { return inst() + QStringLiteral("/firebird"); }

    // Runs the installation script with QUENDAL_PORT as given; true and its output when it succeeded.
    std::pair<bool, QString> einrichten(std::optional<int> port)
    {
        Umgebung ordner("QUENDAL_INSTALL", inst());
        Umgebung p("QUENDAL_PORT", port ? std::optional<QString>(QString::number(*port)) : std::nullopt);
        try {
            return {true, runScript(QStringLiteral("scripts/installation.sh"), {})};
        } catch (const std::runtime_error& e) {
            return {false, QString::fromUtf8(e.what())};
        }
    }

    // RemoteServicePort of the server's and of the client's configuration.
    QStringList ports() const
    {
        QStringList out;
        for (const QString& conf : {root() + QStringLiteral("/firebird.conf"), root() + QStringLiteral("/client/firebird.conf")}) {
            QFile f(conf);
            if (!f.open(QIODevice::ReadOnly)) {
                out << QStringLiteral("(none)");
                continue;
            }
            for (const QByteArray& zeile : f.readAll().split('\n'))
                if (zeile.startsWith("RemoteServicePort"))
                    out << QString::fromLatin1(zeile.mid(zeile.indexOf('=') + 1).trimmed());
        }
        return out;
    }

    bool serverLaeuft()
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(QUENDAL_SOURCE_DIR "/scripts/fbserver.sh"), QStringLiteral("running"), root()});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // The database of the installation answers through the client configuration.
    QString frage(const QString& sql)
    {
        QFile ini(inst() + QStringLiteral("/quendal.ini"));
        if (!ini.open(QIODevice::ReadOnly))
            return QStringLiteral("(no quendal.ini)");
        QString passwort;
        for (const QByteArray& zeile : ini.readAll().split('\n'))
            if (zeile.startsWith("Passwort=") && passwort.isEmpty())
                passwort = QString::fromUtf8(zeile.mid(9).trimmed());
        return isqlListe(root() + QStringLiteral("/client"), passwort, inst() + QStringLiteral("/quendal.gdb"), sql);
    }

    QTemporaryDir m_dir;
    QString m_ordner = QStringLiteral("installation");
    bool m_eingehaengt = false;
};

// The words the shell makes of a command line.
QStringList woerter(const QString& zeile)
{
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("eval \"set -- $1\"; printf '%s\\n' \"$@\""), QStringLiteral("bash"), zeile});
    if (!p.waitForFinished(10000))
        return {QStringLiteral("(bash did not finish)")};
    return QString::fromUtf8(p.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST_F(Einrichtung, APortHeldByAnotherProgramIsRefusedAndAnotherPortMovesTheServer)
{
    QTcpServer fremd;
    ASSERT_TRUE(fremd.listen(QHostAddress::LocalHost, 0));
    const int belegt = fremd.serverPort();

    // A first setup on the held port: refused before anything of the server is made.
    auto [ok, meldung] = einrichten(belegt);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(meldung.contains(QStringLiteral("Port %1 ").arg(belegt)) && meldung.contains(QStringLiteral("QUENDAL_PORT")))
        << meldung.toStdString();
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/firebird.conf")));

    // Again with a free port: the installation's own server runs there with the new database.
    const int frei = freeLoopbackPort();
    std::tie(ok, meldung) = einrichten(frei);
    ASSERT_TRUE(ok) << meldung.toStdString();
    EXPECT_EQ(ports(), QStringList({QString::number(frei), QString::number(frei)}));
    for (const QString& prog : {QStringLiteral("quendal"), QStringLiteral("sorvane")})
        EXPECT_TRUE(QFileInfo(inst() + QLatin1Char('/') + prog).isExecutable()) << prog.toStdString();
    EXPECT_TRUE(QDir(inst()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty()) << "a program's temporary file is left";
    EXPECT_TRUE(serverLaeuft());
    EXPECT_EQ(frage(QStringLiteral("select count(*) as N from SOFTWAREVERSION where APPLICATION = 'quendal'")), "N 1");

    // Stopped; another program takes its port. A setup without QUENDAL_PORT names that port.
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("stop"), root()});
    ASSERT_FALSE(serverLaeuft());
    QTcpServer zweiter;
    ASSERT_TRUE(zweiter.listen(QHostAddress::LocalHost, quint16(frei))) << zweiter.errorString().toStdString();
    std::tie(ok, meldung) = einrichten(std::nullopt);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(meldung.contains(QStringLiteral("Port %1 ").arg(frei)) && meldung.contains(QStringLiteral("QUENDAL_PORT")))
        << meldung.toStdString();
    EXPECT_FALSE(serverLaeuft());

    // Another QUENDAL_PORT moves the stopped server and its clients there; the database stays.
    const int neu = freeLoopbackPort();
    std::tie(ok, meldung) = einrichten(neu);
    ASSERT_TRUE(ok) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(QStringLiteral("moved from port %1 to port %2").arg(frei).arg(neu))) << meldung.toStdString();
    EXPECT_EQ(ports(), QStringList({QString::number(neu), QString::number(neu)}));
    EXPECT_TRUE(serverLaeuft());
    EXPECT_EQ(frage(QStringLiteral("select count(*) as N from SOFTWAREVERSION where APPLICATION = 'quendal'")), "N 1");

    // Set up again while it runs: nothing moves, nothing is refused.
    std::tie(ok, meldung) = einrichten(std::nullopt);
    EXPECT_TRUE(ok) << meldung.toStdString();
    EXPECT_EQ(ports(), QStringList({QString::number(neu), QString::number(neu)}));

    // Another port while it runs: refused, saying to stop it first; nothing moves.
    const int anders = freeLoopbackPort();
    std::tie(ok, meldung) = einrichten(anders);
    EXPECT_FALSE(ok) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(QStringLiteral("QUENDAL_PORT=%1").arg(anders)) && meldung.contains(QStringLiteral("fbserver.sh stop")))
        << meldung.toStdString();
    EXPECT_FALSE(meldung.contains(QStringLiteral("Installation ready"))) << meldung.toStdString();
    EXPECT_EQ(ports(), QStringList({QString::number(neu), QString::number(neu)}));
    EXPECT_TRUE(serverLaeuft());
}

// The message for a taken port names the command to run again as the user ran it (start-quendal.sh
// and setup.sh pass theirs down; the installation script run by itself names itself), with the
// installation folder that was given, quoted for the shell.
TEST_F(Einrichtung, TheMessageForATakenPortNamesTheCommandToRunAgain)
{
    m_ordner = QStringLiteral("Halle 2's $Anlage");
    QTcpServer fremd;
    ASSERT_TRUE(fremd.listen(QHostAddress::LocalHost, 0));
    const int belegt = fremd.serverPort();
    const QString schritt = QStringLiteral("QUENDAL_PORT=%1").arg(belegt + 1);
    const struct {
        std::optional<QString> skript;
        QString genannt;
    } faelle[] = {
        {QStringLiteral("scripts/start-quendal.sh"), QStringLiteral("scripts/start-quendal.sh")},
        {QStringLiteral("/opt/quendal quelle/scripts/setup.sh"), QStringLiteral("/opt/quendal quelle/scripts/setup.sh")},
        {std::nullopt, QStringLiteral(QUENDAL_SOURCE_DIR "/scripts/installation.sh")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.genannt.toStdString());
        const Umgebung aufgerufen("QUENDAL_SETUP_SCRIPT", f.skript);
        auto [ok, meldung] = einrichten(belegt);
        EXPECT_FALSE(ok);
        const qsizetype bei = meldung.indexOf(QStringLiteral("e.g.: "));
        ASSERT_GE(bei, 0) << meldung.toStdString();
        const QString vorschlag = meldung.mid(bei + 6).section(QLatin1Char('\n'), 0, 0);
        const QStringList erwartet{QStringLiteral("QUENDAL_INSTALL=") + inst(), schritt, QStringLiteral("bash"), f.genannt};
        EXPECT_EQ(woerter(vorschlag).join(QLatin1Char('|')).toStdString(), erwartet.join(QLatin1Char('|')).toStdString())
            << vorschlag.toStdString();
    }
}

// A setup on a full disk fails with the reason, and the programs of the previous setup still run:
// the new ones replace the old only when both are written whole, also when the first one fitted
// and only the second met the full disk (Sorvane is written first, then the larger Quendal).
TEST_F(Einrichtung, AFullDiskLeavesThePreviousProgramsWhole)
{
    // The sizes the setup writes: each program as built, then stripped beside it.
    const QString gebaut[] = {QStringLiteral(QUENDAL_SOURCE_DIR "/build/src/display/sorvane"),
                              QStringLiteral(QUENDAL_SOURCE_DIR "/build/src/match/quendal")};
    qint64 voll[2], gestrippt[2];
    for (int i = 0; i < 2; ++i) {
        voll[i] = QFileInfo(gebaut[i]).size();
        ASSERT_GT(voll[i], 0) << gebaut[i].toStdString();
        const QString ohne = m_dir.filePath(QStringLiteral("gestrippt"));
        ASSERT_EQ(QProcess::execute(QStringLiteral("strip"), {QStringLiteral("-o"), ohne, gebaut[i]}), 0);
        gestrippt[i] = QFileInfo(ohne).size();
        QFile::remove(ohne);
    }
    // Sorvane takes at most its full and its stripped size at once; Quendal then that on top of
    // Sorvane's stripped file. In between Sorvane fits and Quendal does not.
    const qint64 sorvanePasst = voll[0] + gestrippt[0], quendalPasst = gestrippt[0] + voll[1] + gestrippt[1];
    ASSERT_GT(quendalPasst - sorvanePasst, 1024 * 1024) << "Quendal is not larger than Sorvane";
    if (!kleinerDatentraeger((voll[0] + voll[1]) / (1024 * 1024) + 16))
        GTEST_SKIP() << "no file system can be mounted here";

    const struct {
        const char* fall;
        qint64 frei;
        const char* scheitert;
    } faelle[] = {
        {"room for neither", 16 * 1024, "sorvane"},
        {"room for Sorvane only", (sorvanePasst + quendalPasst) / 2, "quendal"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.fall);
        // What an earlier setup left: its settings and its programs.
        QFile::remove(inst() + QStringLiteral("/fueller"));
        QFile ini(inst() + QStringLiteral("/quendal.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Datenbank]\nBenutzer=SYSDBA\nPasswort=alt\n");
        ini.close();
        QHash<QString, QByteArray> vorher;
        for (const QString& prog : {QStringLiteral("quendal"), QStringLiteral("sorvane")}) {
            QFile f(inst() + QLatin1Char('/') + prog);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            vorher[prog] = ("#!/bin/sh\necho vorige Fassung von " + prog + "\n").toUtf8();
            f.write(vorher[prog]);
            f.close();
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        }
        // The rest filled but for what the case leaves free.
        {
            QFile fueller(inst() + QStringLiteral("/fueller"));
            ASSERT_TRUE(fueller.open(QIODevice::WriteOnly));
            const QByteArray block(4096, '\0');
            qint64 rest = QStorageInfo(inst()).bytesAvailable() - fall.frei;
            while (rest > 0 && fueller.write(block) == block.size())
                rest -= block.size();
        }
        ASSERT_LT(QStorageInfo(inst()).bytesAvailable(), fall.frei + 64 * 1024);
        const QStringList eintraegeVorher = eintraege();

        auto [ok, meldung] = einrichten(freeLoopbackPort());
        EXPECT_FALSE(ok) << meldung.toStdString();
        EXPECT_TRUE(meldung.contains(QStringLiteral("No space left on device"))) << meldung.toStdString();
        EXPECT_TRUE(meldung.contains(QStringLiteral("The program %1 could not be installed").arg(QLatin1String(fall.scheitert))))
            << meldung.toStdString();
        EXPECT_FALSE(meldung.contains(QStringLiteral("Installation ready"))) << meldung.toStdString();

        for (auto it = vorher.cbegin(); it != vorher.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const QString pfad = inst() + QLatin1Char('/') + it.key();
            QFile f(pfad);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), it.value());
            QProcess p;
            p.start(pfad, {});
            ASSERT_TRUE(p.waitForFinished(10000)) << p.errorString().toStdString();
            EXPECT_EQ(p.readAll(), "vorige Fassung von " + it.key().toUtf8() + "\n");
        }
        EXPECT_EQ(eintraege(), eintraegeVorher) << "a temporary file is left";
    }
}

} // namespace
