// The installation script on a port that another program holds: refused with a message naming
// the port and QUENDAL_PORT, set up on a free port, a stopped server moved to another port, and a
// running one refused another port.
// The message for a taken port names the command to run again. A setup on a full disk leaves the
// previous programs working, both of them old.
// A folder named with a quote, a blank and a '$' is set up and works, one the configuration cannot
// carry is refused before the build; an init that fails leaves nothing that breaks the next setup,
// and no server; a taken port's message names a free one; what a setup cut off left in its own
// folder is removed by the next, and a setup cut off while it makes a database is completed by the
// next; a copy made with cp -al is refused; the results script names a folder it cannot use. A port
// setting that is no port is refused before the build; a file named like the try-out database that
// no setup made is left alone, and an installation moved or copied uses its own try-out database.
// The real script runs on an installation folder of the test's own; every server it starts ends
// with the test.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Datei.h"
#include "Prozesse.h"
#include "TestDatabase.h"
#include "Umgebung.h"

namespace {

// The servers the setups of a test may start, one per server root: each watched from the first
// setup on (the watchdog kills it when the test program is gone) and ended with the test, however
// the test ends.
class Einrichtungsserver {
public:
    Einrichtungsserver() = default;
    Einrichtungsserver(const Einrichtungsserver&) = delete;
    Einrichtungsserver& operator=(const Einrichtungsserver&) = delete;
    ~Einrichtungsserver() { beenden(); }

    void dazu(const QString& root)
    {
        if (m_roots.contains(root))
            return;
        serverBewachen(root);
        m_roots << root;
    }
    void beenden()
    {
        // A root that was never made (a refused setup) or was taken back started no server.
        for (const QString& root : std::as_const(m_roots))
            if (QFileInfo::exists(root))
                serverBeenden(root);
        m_roots.clear();
    }

private:
    QStringList m_roots;
};

class Einrichtung : public ::testing::Test {
protected:
    void SetUp() override { ordnerPruefen(m_dir, "the setup's installation folder"); }

    void TearDown() override
    {
        m_server.beenden();
        if (m_eingehaengt)
            QProcess::execute(QStringLiteral("umount"), {inst()});
    }

    // The installation folder on a small file system of its own (with room for `inodes` files and
    // folders, when given); false where nothing can be mounted.
    bool kleinerDatentraeger(qint64 mib, std::optional<int> inodes = std::nullopt)
    {
        QDir().mkpath(inst());
        QString optionen = QStringLiteral("size=%1m").arg(mib);
        if (inodes)
            optionen += QStringLiteral(",nr_inodes=%1").arg(*inodes);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), optionen,
                                          QStringLiteral("tmpfs"), inst()});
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

    // The installation script started in P on a free port (its server watched), with FURTHER variables
    // in its environment.
    void setupStarten(QProcess& p, const QList<std::pair<QString, QString>>& further = {})
    {
        m_server.dazu(root());
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUENDAL_INSTALL"), inst());
        env.insert(QStringLiteral("QUENDAL_PORT"), QString::number(freeLoopbackPort()));
        for (const auto& [name, wert] : further)
            env.insert(name, wert);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {QStringLiteral(QUENDAL_SOURCE_DIR "/scripts/installation.sh")});
    }

    // Runs the installation script with QUENDAL_PORT as given; true and its output when it succeeded.
    std::pair<bool, QString> einrichten(std::optional<int> port)
    {
        m_server.dazu(root());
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

    // A database of the installation (quendal.gdb unless named) answers through the client
    // configuration.
    QString frage(const QString& sql, const QString& datei = QStringLiteral("quendal.gdb"))
    {
        QFile ini(inst() + QStringLiteral("/quendal.ini"));
        if (!ini.open(QIODevice::ReadOnly))
            return QStringLiteral("(no quendal.ini)");
        QString passwort;
        for (const QByteArray& zeile : ini.readAll().split('\n'))
            if (zeile.startsWith("Passwort=") && passwort.isEmpty())
                passwort = QString::fromUtf8(zeile.mid(9).trimmed());
        return isqlListe(root() + QStringLiteral("/client"), passwort, inst() + QLatin1Char('/') + datei, sql);
    }

    // What quendal.gdb lacks of what the setup makes (the tables of db/schema.sql, the version row of
    // db/data.sql, the rows of db/layout.sql); empty when whole.
    QString quendalMangel()
    {
        const auto zeilen = [](const char* datei, const QByteArray& anfang) {
            QFile f(QStringLiteral(QUENDAL_SOURCE_DIR "/db/") + QLatin1String(datei));
            int n = 0;
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& zeile : f.readAll().split('\n'))
                    n += zeile.startsWith(anfang);
            return n;
        };
        const struct {
            QString sql;
            int soll;
        } pruefungen[] = {
            {QStringLiteral("select count(*) as N from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null"),
             zeilen("schema.sql", "create table ")},
            {QStringLiteral("select count(*) as N from SOFTWAREVERSION where APPLICATION = 'quendal'"), 1},
            {QStringLiteral("select count(*) as N from DARSTELLUNG"), zeilen("layout.sql", "insert into DARSTELLUNG ")},
        };
        QStringList mangel;
        for (const auto& p : pruefungen) {
            const QString antwort = frage(p.sql);
            if (p.soll == 0 || antwort != QStringLiteral("N %1").arg(p.soll))
                mangel << p.sql + QStringLiteral(": ") + antwort + QStringLiteral(", not N %1").arg(p.soll);
        }
        return mangel.join(QLatin1Char('\n'));
    }

    // What the try-out central database lacks (its competition PROBE-2026 with the whole file); empty
    // when whole.
    QString zentralMangel()
    {
        const qint64 groesse = QFileInfo(QStringLiteral(QUENDAL_SOURCE_DIR "/db/probewettbewerb.xml")).size();
        const QString antwort = frage(QStringLiteral("select count(*) as N from WETTBEWERBEXTERN where TOKEN = 'PROBE-2026' "
                                                     "and ART = 'Spieltag' and octet_length(XMLDATEI) = %1")
                                          .arg(groesse),
                                      QStringLiteral("VELMAREXTERN.GDB"));
        return groesse > 0 && antwort == QStringLiteral("N 1") ? QString() : QStringLiteral("PROBE-2026: ") + antwort;
    }

    // What the installation lacks of a setup's whole work: the databases, the try-out database named
    // for the repair, and quendal.ini's [Zentral] (and reachability host) naming it.
    QStringList maengel()
    {
        QStringList mangel{quendalMangel(), zentralMangel()};
        QFile liste(root() + QStringLiteral("/databases"));
        if (!liste.open(QIODevice::ReadOnly) || !liste.readAll().split('\n').contains("VELMAREXTERN.GDB"))
            mangel << QStringLiteral("firebird/databases does not name VELMAREXTERN.GDB");
        const QSettings ini(inst() + QStringLiteral("/quendal.ini"), QSettings::IniFormat);
        const QString passwort = ini.value(QStringLiteral("Datenbank/Passwort")).toString();
        const std::pair<const char*, QString> soll[] = {
            {"Zentral/Host", QStringLiteral("127.0.0.1")},
            {"Zentral/Pfad", inst() + QStringLiteral("/VELMAREXTERN.GDB")},
            {"Zentral/Benutzer", QStringLiteral("SYSDBA")},
            {"Zentral/Passwort", passwort.isEmpty() ? QStringLiteral("(the database password)") : passwort},
            {"Internet/ErreichbarkeitsHost", QStringLiteral("127.0.0.1")},
        };
        for (const auto& [schluessel, wert] : soll)
            if (ini.value(QLatin1String(schluessel)).toString() != wert)
                mangel << QStringLiteral("quendal.ini %1=%2, not %3").arg(QLatin1String(schluessel), ini.value(QLatin1String(schluessel)).toString(), wert);
        mangel.removeAll(QString());
        return mangel;
    }

    // Puts a program of the test's own first in the PATH of the scripts: returns the folder to put
    // in front.
    QString werkzeug(const QString& name, const QString& inhalt)
    {
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile f(bin + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(inhalt.toUtf8()) != inhalt.toUtf8().size())
            throw std::runtime_error("cannot write " + f.fileName().toStdString());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return bin;
    }

    Einrichtungsserver m_server; // ended in TearDown, before the folder goes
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
        EXPECT_TRUE(meldung.contains(QStringLiteral("(if the disk is full, make room) and set up again"))) << meldung.toStdString();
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

// A folder named with a quote, a blank and a '$' (SQL literals, firebird.conf's SecurityDatabase,
// the client's path, the central database's host:path in quendal.ini): set up, set up again (the
// upgrade), and the databases answer through the installation's client configuration.
TEST_F(Einrichtung, AFolderNamedWithAQuoteIsSetUpAndItsDatabasesWork)
{
    m_ordner = QStringLiteral("Halle O'Neill $x");
    const int port = freeLoopbackPort();
    auto [ok, meldung] = einrichten(port);
    ASSERT_TRUE(ok) << meldung.toStdString();
    EXPECT_TRUE(serverLaeuft());
    EXPECT_EQ(frage(QStringLiteral("select count(*) as N from SOFTWAREVERSION where APPLICATION = 'quendal'")), "N 1");
    // The central try-out database through host:path as the programs reach it: its competition is
    // found (nothing uploaded to it yet).
    const SkriptErgebnis zentral = skriptAufruf(QStringLiteral("scripts/central.sh"), {QStringLiteral("ergebnis"), inst()});
    EXPECT_EQ(zentral.code, 1) << zentral.ausgabe.toStdString();
    EXPECT_TRUE(zentral.ausgabe.contains(QStringLiteral("nothing uploaded under the code PROBE-2026"))) << zentral.ausgabe.toStdString();

    std::tie(ok, meldung) = einrichten(std::nullopt);
    ASSERT_TRUE(ok) << meldung.toStdString();
    EXPECT_EQ(frage(QStringLiteral("select count(*) as N from SOFTWAREVERSION where APPLICATION = 'quendal'")), "N 1");
}

// Characters that the server's configuration ('#' starts a comment, "$(" a macro) or quendal.ini (a
// list, a comment, an escape or a quoted text) would read otherwise, and a ':' that Firebird reads as
// the end of a server's name, are refused before anything is made (also in the path a symbolic link
// leads to): by the installation script, and by the setup before it builds.
TEST_F(Einrichtung, AFolderNameThatTheConfigurationCannotCarryIsRefused)
{
    // The build runs cmake: here that leaves a mark instead.
    const QString gebaut = m_dir.filePath(QStringLiteral("gebaut"));
    const Umgebung pfad("PATH", werkzeug(QStringLiteral("cmake"), QStringLiteral("#!/bin/sh\ntouch '%1'\nexit 1\n").arg(gebaut)) +
                                    QLatin1Char(':') + qEnvironmentVariable("PATH"));
    // Besides, names that pass, reached through a symbolic link to a folder whose name does not: the
    // path the server and the tools resolve is refused the same way, and nothing is made there.
    const QString ziel = m_dir.filePath(QStringLiteral("Ziel: Halle"));
    ASSERT_TRUE(QDir().mkpath(ziel));
    ASSERT_TRUE(QFile::link(ziel, m_dir.filePath(QStringLiteral("Halle-Verweis"))));
    for (const char* name : {"Halle #2", "Halle \"Nord\"", "Halle 2, Nord", "Halle 2; Nord", "Halle\\2", "Halle\t2", "Halle 2: Nord",
                             "$(root)", "x$(y", "x$(y)z", "a$HOME$(id)b", "Halle-Verweis", "Halle-Verweis/installation"}) {
        m_ordner = QString::fromUtf8(name);
        const bool verweis = m_ordner.startsWith(QStringLiteral("Halle-Verweis"));
        for (const char* skript : {"scripts/installation.sh", "scripts/setup.sh"}) {
            SCOPED_TRACE(std::string(name) + " by " + skript);
            const Umgebung ordner("QUENDAL_INSTALL", inst());
            const Umgebung port("QUENDAL_PORT", QString::number(freeLoopbackPort()));
            const SkriptErgebnis e = skriptAufruf(QString::fromLatin1(skript), {});
            EXPECT_EQ(e.code, 2) << e.ausgabe.toStdString();
            EXPECT_TRUE(e.ausgabe.contains(QStringLiteral("choose a folder name without them"))) << e.ausgabe.toStdString();
            if (verweis) {
                EXPECT_EQ(QDir(ziel).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char('|')).toStdString(), "");
            } else {
                EXPECT_FALSE(QFileInfo::exists(inst())) << "made " << inst().toStdString();
            }
        }
    }
    EXPECT_FALSE(QFileInfo::exists(gebaut)) << "the setup built before it refused the folder";
}

// A QUENDAL_PORT that is no port number as the configurations carry it (a leading zero would be
// written as it stands, a number too large for the shell's arithmetic) is refused with one message,
// by the setup before it builds, and by the installation script before it makes anything.
TEST_F(Einrichtung, APortSettingThatIsNoPortIsRefusedBeforeTheBuild)
{
    const QString gebaut = m_dir.filePath(QStringLiteral("gebaut"));
    const Umgebung pfad("PATH", werkzeug(QStringLiteral("cmake"), QStringLiteral("#!/bin/sh\ntouch '%1'\nexit 1\n").arg(gebaut)) +
                                    QLatin1Char(':') + qEnvironmentVariable("PATH"));
    for (const char* wert : {"043090", "99999999999999999999", "abc", "0", "65536", "+3051", " 3051", "3051 "}) {
        for (const char* skript : {"scripts/installation.sh", "scripts/setup.sh"}) {
            SCOPED_TRACE(std::string("'") + wert + "' by " + skript);
            const Umgebung ordner("QUENDAL_INSTALL", inst());
            const Umgebung port("QUENDAL_PORT", QString::fromLatin1(wert));
            const SkriptErgebnis e = skriptAufruf(QString::fromLatin1(skript), {});
            EXPECT_EQ(e.code, 2) << e.ausgabe.toStdString();
            EXPECT_EQ(e.ausgabe.trimmed().toStdString(),
                      QStringLiteral("QUENDAL_PORT=%1 is no port number (1-65535, without leading zeros)").arg(QLatin1String(wert)).trimmed().toStdString());
            EXPECT_FALSE(QFileInfo::exists(inst())) << "made " << inst().toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(gebaut)) << "the setup built before it refused the port";
}

// The message for a taken port names one that the server can listen on, not just the next one: not
// one that another program listens on, nor one that a program holds bound without listening (yet).
// A setup given such a bound port is refused at once, before its server fails to start on it.
TEST_F(Einrichtung, TheMessageForATakenPortNamesAFreePort)
{
    // Three ports side by side: two listened on, the third bound only.
    struct Sockel {
        int fd = -1;
        ~Sockel()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } gebunden;
    const auto binden = [](int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    };
    QTcpServer erster, zweiter;
    for (int versuch = 0; versuch < 50 && gebunden.fd < 0; ++versuch) {
        erster.close();
        zweiter.close();
        ASSERT_TRUE(erster.listen(QHostAddress::LocalHost, 0));
        if (erster.serverPort() < 65534 && zweiter.listen(QHostAddress::LocalHost, erster.serverPort() + 1))
            gebunden.fd = binden(erster.serverPort() + 2);
    }
    ASSERT_GE(gebunden.fd, 0) << "no three free ports side by side";
    const int belegt = erster.serverPort(), nurGebunden = belegt + 2;

    auto [ok, meldung] = einrichten(belegt);
    EXPECT_FALSE(ok);
    const qsizetype bei = meldung.indexOf(QStringLiteral("QUENDAL_PORT="), meldung.indexOf(QStringLiteral("e.g.: ")));
    ASSERT_GE(bei, 0) << meldung.toStdString();
    bool zahl = false;
    const int vorschlag = meldung.mid(bei + 13).section(QLatin1Char(' '), 0, 0).toInt(&zahl);
    ASSERT_TRUE(zahl) << meldung.toStdString();
    EXPECT_GT(vorschlag, nurGebunden) << meldung.toStdString();
    QTcpServer frei;
    EXPECT_TRUE(frei.listen(QHostAddress::LocalHost, quint16(vorschlag))) << "port " << vorschlag << " is taken";

    std::tie(ok, meldung) = einrichten(nurGebunden);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(meldung.contains(QStringLiteral("Port %1 on 127.0.0.1 is held by another program").arg(nurGebunden))) << meldung.toStdString();
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/firebird.conf")));
}

// An init that fails (here: no room for another file once the programs and the server's
// configuration are in place) says which step failed, leaves no firebird.conf and no server, and the
// next setup, with room again, succeeds.
TEST_F(Einrichtung, AFailedInitLeavesNothingThatBreaksTheNextSetup)
{
    const qint64 mib = (QFileInfo(QStringLiteral(QUENDAL_SOURCE_DIR "/build/src/display/sorvane")).size() +
                        QFileInfo(QStringLiteral(QUENDAL_SOURCE_DIR "/build/src/match/quendal")).size()) / (1024 * 1024) + 64;
    if (!kleinerDatentraeger(mib, 128))
        GTEST_SKIP() << "no file system can be mounted here";
    // Room for the setup's folder, the settings, the two programs (each written there, and stripped
    // there) and the server's configuration, not for its security database.
    const auto freieInodes = [this] {
        struct statvfs st {};
        return ::statvfs(QFile::encodeName(inst()).constData(), &st) == 0 ? qint64(st.f_favail) : -1;
    };
    const qint64 lassen = 14;
    for (int i = 0; freieInodes() > lassen; ++i) {
        QFile f(inst() + QStringLiteral("/fueller-%1").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
    }
    ASSERT_EQ(freieInodes(), lassen);

    auto [ok, meldung] = einrichten(freeLoopbackPort());
    EXPECT_FALSE(ok) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(QStringLiteral("No space left on device"))) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(QStringLiteral("stopped while preparing the database server in ") + root())) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(QStringLiteral("Mend the cause shown there (if the disk is full, make room) and set up again")))
        << meldung.toStdString();
    EXPECT_TRUE(QFileInfo(inst() + QStringLiteral("/quendal")).isExecutable()) << "the programs were not in place";
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("/firebird.conf")));
    EXPECT_FALSE(serverLaeuft());

    for (const QString& f : QDir(inst()).entryList({QStringLiteral("fueller-*")}, QDir::Files))
        ASSERT_TRUE(QFile::remove(inst() + QLatin1Char('/') + f));
    std::tie(ok, meldung) = einrichten(freeLoopbackPort());
    ASSERT_TRUE(ok) << meldung.toStdString();
    EXPECT_TRUE(serverLaeuft());
    EXPECT_EQ(frage(QStringLiteral("select count(*) as N from SOFTWAREVERSION where APPLICATION = 'quendal'")), "N 1");
}

// What a setup that was killed left in the setup's own folder (its programs, settings and databases
// before they got their names) is removed by the next one, once no other setup of the folder is at
// work; nothing else of the installation folder is touched, not even a user's file named like the
// setup's (.quendal.backup). A setup's folder that is not the setup's own (a symbolic link, a folder
// of another user) is refused and left as it is.
TEST_F(Einrichtung, TheNextSetupRemovesTheLeftoversOfOneThatWasCutOff)
{
    QDir().mkpath(inst());
    const QString setupOrdner = inst() + QStringLiteral("/.quendal-setup");
    const QString fremdeDatei = m_dir.filePath(QStringLiteral("fremd"));
    const auto schreibe = [](const QString& pfad) {
        QFile f(pfad);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    ASSERT_TRUE(schreibe(fremdeDatei));

    const QString anderer = m_dir.filePath(QStringLiteral("anderer Ordner"));
    ASSERT_TRUE(QDir().mkpath(anderer));
    ASSERT_TRUE(schreibe(anderer + QStringLiteral("/quendal.Ab3dE9")));
    // A mount point there (another file system, or another folder of this one bound there) holds
    // what is mounted: emptied, it would lose that; renamed out of, no rename would be one step.
    struct Einhaengung {
        QString ort;
        bool ok = false;
        ~Einhaengung()
        {
            if (ok)
                QProcess::execute(QStringLiteral("umount"), {ort});
        }
    };
    const auto einhaengen = [&](Einhaengung& e, const QStringList& wie) {
        e.ort = setupOrdner;
        e.ok = QDir().mkpath(setupOrdner) && QProcess::execute(QStringLiteral("mount"), wie + QStringList{setupOrdner}) == 0;
        return e.ok;
    };
    enum class Art { Verweis, AndererBenutzer, AnderesDateisystem, Gebunden };
    const std::pair<Art, const char*> arten[] = {
        {Art::Verweis, "a symbolic link to another folder"},
        {Art::AndererBenutzer, "a folder of another user"},
        {Art::AnderesDateisystem, "a mount point of another file system"},
        {Art::Gebunden, "another folder of this file system bound there"},
    };
    for (const auto& [art, fall] : arten) {
        SCOPED_TRACE(fall);
        Einhaengung einhaengung;
        if (art == Art::Verweis) {
            ASSERT_TRUE(QFile::link(anderer, setupOrdner));
        } else if (art == Art::AndererBenutzer) {
            // Only root can give a folder away.
            ASSERT_TRUE(QDir().mkpath(setupOrdner));
            ASSERT_TRUE(schreibe(setupOrdner + QStringLiteral("/quendal.Ab3dE9")));
            if (::chown(QFile::encodeName(setupOrdner).constData(), 65534, 65534) != 0) {
                ASSERT_TRUE(QDir(setupOrdner).removeRecursively());
                continue;
            }
        } else if (art == Art::AnderesDateisystem) {
            if (!einhaengen(einhaengung, {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs")})) {
                ASSERT_TRUE(QDir().rmdir(setupOrdner));
                continue; // nothing can be mounted here
            }
            ASSERT_TRUE(schreibe(setupOrdner + QStringLiteral("/quendal.Ab3dE9")));
        } else if (!einhaengen(einhaengung, {QStringLiteral("--bind"), anderer})) {
            ASSERT_TRUE(QDir().rmdir(setupOrdner));
            continue;
        }
        const auto [ok, meldung] = einrichten(freeLoopbackPort());
        EXPECT_FALSE(ok);
        EXPECT_TRUE(meldung.contains(setupOrdner + QStringLiteral(" is not the setup's own folder"))) << meldung.toStdString();
        EXPECT_TRUE(QFile::exists(setupOrdner + QStringLiteral("/quendal.Ab3dE9")));
        EXPECT_FALSE(QFile::exists(inst() + QStringLiteral("/quendal.ini"))) << "written before the refusal";
        if (art == Art::Verweis) {
            ASSERT_TRUE(QFile::remove(setupOrdner));
        } else if (art == Art::AndererBenutzer) {
            ASSERT_TRUE(QDir(setupOrdner).removeRecursively());
        } else {
            ASSERT_EQ(QProcess::execute(QStringLiteral("umount"), {setupOrdner}), 0);
            einhaengung.ok = false;
            ASSERT_TRUE(QDir(setupOrdner).removeRecursively());
        }
    }
    EXPECT_TRUE(QFile::exists(anderer + QStringLiteral("/quendal.Ab3dE9")));

    // Left in the setup's folder, a symbolic link among them (it goes, what it leads to stays).
    ASSERT_TRUE(QDir().mkpath(setupOrdner + QStringLiteral("/quendal.gdb.Ordner")));
    const QStringList reste{QStringLiteral("quendal.Ab3dE9"), QStringLiteral("sorvane.q1W2e3"), QStringLiteral("quendal.ini.Zz9Yy8"),
                            QStringLiteral("quendal.gdb"), QStringLiteral("VELMAREXTERN.GDB"), QStringLiteral("quendal.gdb.Ordner/x")};
    for (const QString& n : reste)
        ASSERT_TRUE(schreibe(setupOrdner + QLatin1Char('/') + n)) << n.toStdString();
    ASSERT_TRUE(QFile::link(fremdeDatei, setupOrdner + QStringLiteral("/Verweis")));
    // The user's, beside the programs: names like the setup's temporary ones, or the names of older
    // setups' temporary programs.
    const QStringList bleiben{QStringLiteral(".quendal.backup"),  QStringLiteral(".quendal.ini.before"), QStringLiteral(".sorvane.backup"),
                              QStringLiteral(".quendal.Ab3dE9"),  QStringLiteral(".sorvane.q1W2e3"),     QStringLiteral(".quendal.ini.Zz9Yy8"),
                              QStringLiteral(".quendal.Ab3dE"),   QStringLiteral(".quendal.Ab3dE9x"),    QStringLiteral(".sorvane.q1-2e3"),
                              QStringLiteral("quendal.Ab3dE9"),   QStringLiteral(".quendal.Ab3dE9.alt"), QStringLiteral(".velmar.Ab3dE9"),
                              QStringLiteral("quendal.gdb.alt")};
    for (const QString& n : bleiben)
        ASSERT_TRUE(schreibe(inst() + QLatin1Char('/') + n)) << n.toStdString();
    ASSERT_TRUE(QFile::link(fremdeDatei, inst() + QStringLiteral("/.sorvane.Link12")));
    ASSERT_EQ(::link(QFile::encodeName(fremdeDatei).constData(), QFile::encodeName(inst() + QStringLiteral("/.sorvane.Hart12")).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(inst() + QStringLiteral("/.quendal.Ordner")));
    const QStringList fremd = QStringList(bleiben) << QStringLiteral(".sorvane.Link12") << QStringLiteral(".sorvane.Hart12")
                                                   << QStringLiteral(".quendal.Ordner");

    // Another setup of the folder at work (holding the folder's lock): this one waits, and removes
    // nothing meanwhile.
    const int sperre = ::open(QFile::encodeName(inst()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(sperre, 0);
    ASSERT_EQ(::flock(sperre, LOCK_EX), 0);
    QProcess setup;
    setupStarten(setup);
    QByteArray ausgabe;
    for (QDeadlineTimer frist(120000); !frist.hasExpired() && !ausgabe.contains("Another setup") && setup.state() != QProcess::NotRunning;) {
        setup.waitForReadyRead(100);
        ausgabe += setup.readAll();
    }
    const bool gewartet = ausgabe.contains("Another setup");
    for (const QString& n : reste)
        EXPECT_TRUE(QFile::exists(setupOrdner + QLatin1Char('/') + n)) << n.toStdString() << " removed while another setup was at work";
    ::close(sperre);
    EXPECT_TRUE(gewartet) << ausgabe.toStdString();
    ASSERT_TRUE(setup.waitForFinished(240000)) << "the setup did not end";
    ausgabe += setup.readAll();
    ASSERT_EQ(setup.exitCode(), 0) << ausgabe.toStdString();

    // Emptied, the setup's folder went too.
    EXPECT_FALSE(QFileInfo::exists(setupOrdner) || QFileInfo(setupOrdner).isSymLink()) << QDir(setupOrdner).entryList().join(' ').toStdString();
    for (const QString& n : fremd)
        EXPECT_TRUE(QFileInfo(inst() + QLatin1Char('/') + n).exists() || QFileInfo(inst() + QLatin1Char('/') + n).isSymLink()) << n.toStdString();
    EXPECT_TRUE(QFile::exists(fremdeDatei));
}

// A setup cut off (its process group killed, as by a power cut or a closed terminal) while it makes
// a database leaves none of them under its name half-made: the next setup completes the
// installation and says so, and keeps what was written into a quendal.gdb that was whole. A try-out
// database that the repair's list lost is named there again.
TEST_F(Einrichtung, ASetupCutOffWhileMakingADatabaseIsCompletedByTheNext)
{
    // isql-fb as the setups call it, but when its script holds ABBRUCH_BEI only the lines up to the
    // first one holding ABBRUCH_NACH run (what they did not commit is lost, as in a kill); then the
    // setup's process group is killed.
    const QString echt = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    ASSERT_FALSE(echt.isEmpty());
    const QString bin = werkzeug(QStringLiteral("isql-fb"), QStringLiteral(R"SH(#!/bin/bash
echt='%1'
skript=$(mktemp "${0%/*}/skript.XXXXXX") || exit 1
args=("$@") datei=
for ((i = 0; i < $#; i++)); do [ "${args[i]}" = -i ] && datei=${args[i + 1]}; done
if [ -n "$datei" ]; then cat -- "$datei" > "$skript"; else cat > "$skript"; fi
if [ -z "${ABBRUCH_BEI:-}" ] || ! grep -qF -- "$ABBRUCH_BEI" "$skript"; then
  [ -n "$datei" ] && exec "$echt" "$@"
  exec "$echt" "$@" < "$skript"
fi
gruppe=$(ps -o pgid= -p $$ | tr -d ' ')
if ! tr '\0' '\n' < "/proc/$gruppe/cmdline" | grep -q '/installation\.sh$'; then
  echo "isql-fb: process group $gruppe is no setup's: nothing killed" >&2; exit 99
fi
awk -v nach="$ABBRUCH_NACH" '{ print } index($0, nach) { exit }' "$skript" > "$skript.teil"
printf 'quit;\n' >> "$skript.teil"
for ((i = 0; i < $#; i++)); do [ "${args[i]}" = -i ] && args[i + 1]=$skript.teil; done
if [ -n "$datei" ]; then "$echt" "${args[@]}"; else "$echt" "${args[@]}" < "$skript.teil"; fi
kill -KILL -- "-$gruppe"
)SH")
                                                                       .arg(echt));
    const struct {
        const char* moment;
        const char* bei;
        const char* nach;
    } faelle[] = {
        {"in the createdb of quendal.gdb", "create table TABELLENANZEIGE", "commit;"},
        {"while db/layout.sql loads", "'Hintergrund-Spiel'", "'Tore-Links'"},
        {"in the createdb of the try-out database", "create table WETTBEWERBEXTERN", "commit;"},
        {"in the offer of the try-out competition", "update WETTBEWERBEXTERN set XMLDATEI", "set term ; ^"},
    };
    int nr = 0;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.moment);
        m_ordner = QStringLiteral("abgebrochen-%1").arg(++nr);
        QProcess setup;
        // A process group of its own, which the cut-off kills.
        setup.setChildProcessModifier([] { ::setsid(); });
        // The temporary location of the setup's own: the cut-off leaves none of its work files there,
        // where no later setup would find them.
        const QString temporaer = m_dir.filePath(QStringLiteral("temporaer-%1").arg(nr));
        ASSERT_TRUE(QDir().mkpath(temporaer));
        setupStarten(setup, {{QStringLiteral("PATH"), bin + QLatin1Char(':') + qEnvironmentVariable("PATH")},
                             {QStringLiteral("ABBRUCH_BEI"), QString::fromUtf8(fall.bei)},
                             {QStringLiteral("ABBRUCH_NACH"), QString::fromUtf8(fall.nach)},
                             {QStringLiteral("TMPDIR"), temporaer}});
        ASSERT_TRUE(setup.waitForFinished(240000)) << "the setup did not end";
        const QString ausgabe = QString::fromUtf8(setup.readAll());
        ASSERT_EQ(setup.exitStatus(), QProcess::CrashExit) << "not cut off:\n" << ausgabe.toStdString();
        EXPECT_FALSE(ausgabe.contains(QStringLiteral("Installation ready"))) << ausgabe.toStdString();
        EXPECT_EQ(QDir(temporaer).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString(), "");

        // A database under its name is whole; what the operator writes into quendal.gdb stays.
        const bool gdb = QFile::exists(inst() + QStringLiteral("/quendal.gdb"));
        if (gdb) {
            EXPECT_EQ(quendalMangel().toStdString(), "");
            EXPECT_EQ(frage(QStringLiteral("update OPTIONEN set GEDREHT1 = 7; commit")).toStdString(), "");
        }
        if (QFile::exists(inst() + QStringLiteral("/VELMAREXTERN.GDB"))) {
            EXPECT_EQ(zentralMangel().toStdString(), "");
        }

        auto [ok, meldung] = einrichten(std::nullopt);
        ASSERT_TRUE(ok) << meldung.toStdString();
        EXPECT_TRUE(meldung.contains(QStringLiteral("Installation ready"))) << meldung.toStdString();
        EXPECT_EQ(maengel().join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_FALSE(QFileInfo::exists(inst() + QStringLiteral("/.quendal-setup"))) << "what the cut-off left there stays";
        if (gdb) {
            EXPECT_EQ(frage(QStringLiteral("select GEDREHT1 as G from OPTIONEN")).toStdString(), "G 7");
        }
        m_server.beenden();
    }

    // The last one, without the try-out database in the repair's list: named there again.
    QFile liste(root() + QStringLiteral("/databases"));
    ASSERT_TRUE(liste.open(QIODevice::WriteOnly | QIODevice::Truncate));
    liste.close();
    auto [ok, meldung] = einrichten(std::nullopt);
    ASSERT_TRUE(ok) << meldung.toStdString();
    EXPECT_EQ(maengel().join(QLatin1Char('\n')).toStdString(), "");
}

// A VELMAREXTERN.GDB that no setup of this installation made (a user's file of that name in a new
// installation folder) is left as it is: not named for the repair, no try-out set up on it nor
// announced, and the setup says why the try-out is missing. Moved away, the next setup makes the
// try-out.
TEST_F(Einrichtung, AForeignFileNamedLikeTheTryOutDatabaseIsLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(inst()));
    const QString fremd = inst() + QStringLiteral("/VELMAREXTERN.GDB");
    {
        QFile f(fremd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("vom Benutzer\n");
    }
    auto [ok, meldung] = einrichten(freeLoopbackPort());
    ASSERT_TRUE(ok) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(fremd + QStringLiteral(" was not made by a setup of this installation"))) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(QStringLiteral("Installation ready: %1, without a central database").arg(inst()))) << meldung.toStdString();
    EXPECT_FALSE(meldung.contains(QStringLiteral("Zentrale Probe-Datenbank"))) << meldung.toStdString();
    EXPECT_EQ(lies(fremd), QByteArray("vom Benutzer\n"));
    EXPECT_FALSE(lies(root() + QStringLiteral("/databases")).split('\n').contains("VELMAREXTERN.GDB")) << "named for the repair";
    EXPECT_EQ(QSettings(inst() + QStringLiteral("/quendal.ini"), QSettings::IniFormat).value(QStringLiteral("Zentral/Host")).toString(), QString());

    ASSERT_TRUE(QFile::rename(fremd, m_dir.filePath(QStringLiteral("weggeraeumt.GDB"))));
    std::tie(ok, meldung) = einrichten(std::nullopt);
    ASSERT_TRUE(ok) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(QStringLiteral("Zentrale Probe-Datenbank: %1, Code PROBE-2026").arg(fremd))) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(QStringLiteral("Installation ready: %1\n").arg(inst()))) << meldung.toStdString();
    EXPECT_EQ(maengel().join(QLatin1Char('\n')).toStdString(), "");
}

// An installation moved (mv) or copied (cp -a) and set up at its new place uses its own try-out
// database: [Zentral] named the old folder's, which the moved one cannot reach and the copy would
// reach through its own server, locking the original out. A real central server's entry stays.
TEST_F(Einrichtung, AMovedOrCopiedInstallationUsesItsOwnTryOutDatabase)
{
    auto [ok, meldung] = einrichten(freeLoopbackPort());
    ASSERT_TRUE(ok) << meldung.toStdString();
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("stop"), root()});
    const QString alt = inst();
    m_ordner = QStringLiteral("verschoben");
    ASSERT_TRUE(QDir().rename(alt, inst()));
    std::tie(ok, meldung) = einrichten(freeLoopbackPort());
    ASSERT_TRUE(ok) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(QStringLiteral("[Zentral] named the try-out database of %1").arg(alt))) << meldung.toStdString();
    EXPECT_EQ(maengel().join(QLatin1Char('\n')).toStdString(), "");
    const QString verschoben = inst();

    m_ordner = QStringLiteral("Kopie");
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), verschoben, inst()}), 0);
    std::tie(ok, meldung) = einrichten(freeLoopbackPort());
    ASSERT_TRUE(ok) << meldung.toStdString();
    EXPECT_EQ(maengel().join(QLatin1Char('\n')).toStdString(), "");
    // Both servers run; each installation reaches its own try-out database.
    for (const QString& ordner : {verschoben, inst()}) {
        SCOPED_TRACE(ordner.toStdString());
        const SkriptErgebnis e = skriptAufruf(QStringLiteral("scripts/central.sh"), {QStringLiteral("ergebnis"), ordner});
        EXPECT_EQ(e.code, 1) << e.ausgabe.toStdString();
        EXPECT_TRUE(e.ausgabe.contains(QStringLiteral("nothing uploaded under the code PROBE-2026"))) << e.ausgabe.toStdString();
    }

    // Entries of a real central server, or of this machine's server under another account: left alone.
    const QString passwort = QSettings(inst() + QStringLiteral("/quendal.ini"), QSettings::IniFormat).value(QStringLiteral("Datenbank/Passwort")).toString();
    const struct {
        const char* host;
        QString pfad;
        const char* benutzer;
        QString passwort;
    } zentral[] = {
        {"zentrale.example", QStringLiteral("/daten/VELMAREXTERN.GDB"), "SYSDBA", passwort},
        {"127.0.0.1", verschoben + QStringLiteral("/VELMAREXTERN.GDB"), "STAFFEL", QStringLiteral("anders")},
        {"127.0.0.1/3050", verschoben + QStringLiteral("/VELMAREXTERN.GDB"), "SYSDBA", passwort},
    };
    for (const auto& z : zentral) {
        SCOPED_TRACE(z.host);
        const QString ini = inst() + QStringLiteral("/quendal.ini");
        // The keys of [Zentral] replaced as an operator edits them, the rest of the file as it is.
        QByteArrayList zeilen = lies(ini).split('\n');
        QByteArray abschnitt;
        for (QByteArray& zeile : zeilen) {
            if (zeile.startsWith('['))
                abschnitt = zeile;
            else if (abschnitt == "[Zentral]")
                for (const auto& [schluessel, wert] : {std::pair<QByteArray, QString>{"Host=", QString::fromLatin1(z.host)},
                                                       {"Pfad=", z.pfad},
                                                       {"Benutzer=", QString::fromLatin1(z.benutzer)},
                                                       {"Passwort=", z.passwort}})
                    if (zeile.startsWith(schluessel))
                        zeile = schluessel + wert.toUtf8();
        }
        const QByteArray vorher = zeilen.join('\n');
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(vorher) == vorher.size());
        }
        ASSERT_TRUE(vorher.contains("Host=" + QByteArray(z.host) + "\n")) << vorher.toStdString();
        std::tie(ok, meldung) = einrichten(std::nullopt);
        ASSERT_TRUE(ok) << meldung.toStdString();
        EXPECT_EQ(lies(ini).toStdString(), vorher.toStdString());
    }
}

// The script that shows the stored results takes the installation folder: given a folder that is
// not there, or one without quendal.ini, it names it and says what to give; a name with a line break
// at its end is not taken for the folder without it. Run alone, the script shows its usage.
TEST_F(Einrichtung, TheResultsScriptNamesAFolderItCannotUse)
{
    for (const QString& ordner : {inst(), m_dir.path()}) {
        SCOPED_TRACE(ordner.toStdString());
        const SkriptErgebnis e = skriptAufruf(QStringLiteral("scripts/central.sh"), {QStringLiteral("ergebnis"), ordner});
        EXPECT_EQ(e.code, 1) << e.ausgabe.toStdString();
        EXPECT_TRUE(e.ausgabe.contains(ordner)) << e.ausgabe.toStdString();
        EXPECT_TRUE(e.ausgabe.contains(QStringLiteral("give the installation folder (for one set up elsewhere, the QUENDAL_INSTALL of its setup)")))
            << e.ausgabe.toStdString();
    }
    ASSERT_TRUE(QDir().mkpath(inst()));
    {
        QFile ini(inst() + QStringLiteral("/quendal.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Zentral]\nHost=\n");
    }
    SkriptErgebnis e = skriptAufruf(QStringLiteral("scripts/central.sh"), {QStringLiteral("ergebnis"), inst() + QStringLiteral("\n")});
    EXPECT_EQ(e.code, 1) << e.ausgabe.toStdString();
    EXPECT_TRUE(e.ausgabe.contains(QStringLiteral("holds a line break or another control character"))) << e.ausgabe.toStdString();

    e = skriptAufruf(QStringLiteral("scripts/central.sh"), {});
    EXPECT_EQ(e.code, 2) << e.ausgabe.toStdString();
    EXPECT_TRUE(e.ausgabe.contains(QStringLiteral("central.sh ergebnis INST [CODE]"))) << e.ausgabe.toStdString();
    EXPECT_FALSE(e.ausgabe.contains(QStringLiteral("ISC_PASSWORD must hold"))) << e.ausgabe.toStdString();
}

// The settings are written beside the file in the setup's folder and renamed: outside a setup that
// folder is made for the write and goes again; a setup's folder there stays.
TEST_F(Einrichtung, SettingsWrittenOutsideASetupLeaveNoSetupFolder)
{
    for (const bool imSetup : {false, true}) {
        SCOPED_TRACE(imSetup ? "within a setup" : "outside a setup");
        m_ordner = imSetup ? QStringLiteral("im-setup") : QStringLiteral("ohne-setup");
        ASSERT_TRUE(QDir().mkpath(inst()));
        if (imSetup) {
            ASSERT_TRUE(QDir().mkpath(inst() + QStringLiteral("/.quendal-setup")));
        }
        {
            QFile ini(inst() + QStringLiteral("/quendal.ini"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[Zentral]\nHost=\n");
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(". '" QUENDAL_SOURCE_DIR "/scripts/folder.sh'; . '" QUENDAL_SOURCE_DIR
                                                                             "/scripts/setupfolder.sh'; ini_set \"$1/quendal.ini\" Zentral Host 127.0.0.1"),
                                         QStringLiteral("bash"), inst()});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        EXPECT_EQ(lies(inst() + QStringLiteral("/quendal.ini")), QByteArray("[Zentral]\nHost=127.0.0.1\n"));
        EXPECT_EQ(QFileInfo::exists(inst() + QStringLiteral("/.quendal-setup")), imSetup);
    }
}

// A venue renames the installation folder after a match day while its server runs on: the setup at
// the new place ends that server, which names the earlier place, and starts it again with the new
// place's configuration; the databases then answer.
TEST_F(Einrichtung, AFolderMovedWhileItsServerRanIsSetUpAtItsNewPlace)
{
    auto [ok, ausgabe] = einrichten(freeLoopbackPort());
    ASSERT_TRUE(ok) << ausgabe.toStdString();
    const pid_t alt = pid_t(lies(root() + QStringLiteral("/server.pid")).trimmed().toLongLong());
    ASSERT_TRUE(prozessLebt(alt));
    const QString vorher = inst();
    m_ordner = QStringLiteral("verlegt");
    ASSERT_TRUE(QDir().rename(vorher, inst()));

    std::tie(ok, ausgabe) = einrichten(std::nullopt);
    ASSERT_TRUE(ok) << ausgabe.toStdString();
    EXPECT_TRUE(ausgabe.contains(QStringLiteral("Installation ready: ") + inst())) << ausgabe.toStdString();
    EXPECT_FALSE(prozessLebt(alt)) << "the server that names the earlier place runs on";
    EXPECT_TRUE(serverLaeuft());
    EXPECT_EQ(frage(QStringLiteral("select count(*) as N from SOFTWAREVERSION where APPLICATION = 'quendal'")), QStringLiteral("N 1"));
    EXPECT_EQ(quendalMangel(), QString());
}

// A copy made with cp -al shares the server's files and the settings with the original: its setup
// is refused, saying to copy with cp -a, and writes nothing. A link that a cut-off upgradedb left in
// firebird/tmp is the installation's own and no reason to refuse.
TEST_F(Einrichtung, ACopyMadeWithCpAlIsRefused)
{
    auto [ok, meldung] = einrichten(freeLoopbackPort());
    ASSERT_TRUE(ok) << meldung.toStdString();
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("stop"), root()});
    const QString original = inst();
    QFile ini(original + QStringLiteral("/quendal.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray iniVorher = ini.readAll();
    ini.close();

    m_ordner = QStringLiteral("Kopie");
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), original, inst()}), 0);
    std::tie(ok, meldung) = einrichten(freeLoopbackPort());
    EXPECT_FALSE(ok) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(QStringLiteral("cp -a instead"))) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(root() + QStringLiteral("/security3.fdb"))) << meldung.toStdString();
    EXPECT_FALSE(meldung.contains(QStringLiteral("Installation ready"))) << meldung.toStdString();
    EXPECT_FALSE(serverLaeuft());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), iniVorher);
    ini.close();

    // A copy made with cp -a is set up (on a port of its own), with a security database of its own.
    m_ordner = QStringLiteral("Kopie mit cp -a");
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), original, inst()}), 0);
    std::tie(ok, meldung) = einrichten(freeLoopbackPort());
    EXPECT_TRUE(ok) << meldung.toStdString();
    EXPECT_EQ(frage(QStringLiteral("select count(*) as N from SOFTWAREVERSION where APPLICATION = 'quendal'")), "N 1");

    // The original, once the copy made with cp -al is gone, with the link of an upgradedb that was
    // cut off.
    ASSERT_TRUE(m_dir.filePath(QStringLiteral("Kopie")).endsWith(QStringLiteral("/Kopie")));
    ASSERT_TRUE(QDir(m_dir.filePath(QStringLiteral("Kopie"))).removeRecursively());
    m_ordner = QStringLiteral("installation");
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("/tmp/upgradedb.Ab3dE9")));
    ASSERT_EQ(::link(QFile::encodeName(inst() + QStringLiteral("/quendal.gdb")).constData(),
                     QFile::encodeName(root() + QStringLiteral("/tmp/upgradedb.Ab3dE9/database.fdb")).constData()),
              0);
    std::tie(ok, meldung) = einrichten(std::nullopt);
    EXPECT_TRUE(ok) << meldung.toStdString();
}

} // namespace
