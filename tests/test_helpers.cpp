// The stateless helpers both programs share: versions, processes, the installation's settings,
// files replaced in one step.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Datei.h"
#include "Dateien.h"

#include "Installation.h"
#include "ProcessUtils.h"
#include "Serverende.h"
#include "TestDatabase.h"
#include "VersionInfo.h"

namespace {

TEST(CompareFileVersion, IsNumericPartByPart)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"1.0.1.13", "1.0.2.0", -1}, {"1.0.10.0", "1.0.9.9", 1}, {"1.0.1.13", "1.0.1.13", 0},
        {"2.0.0.0", "1.99.99.99", 1}, {"1.0.1.9", "1.0.1.10", -1}, {" 1.0.1.1", "1.0.1.1", 0},
    };
    for (const Case& c : cases) {
        const int r = CompareFileVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(CompareFileVersion, RejectsMalformedVersions)
{
    struct Case {
        const char* a;
        const char* b;
        const char* message; // empty: a conversion error
    };
    const Case cases[] = {
        {"1.0.1.13", "1.0.1", "Ungültige Versionsnummer: 1.0.1"},
        {"1.0.1.13.", "1.0.1.13", "Ungültige Versionsnummer: 1.0.1.13."},
        {"1.0.1.13", "", "Ungültige Versionsnummer: "},
        {"1.0.a.13", "1.0.1.13", ""},
        {"1.0.1.13", "1.0.1.x", ""},
    };
    for (const Case& c : cases) {
        try {
            CompareFileVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
            ADD_FAILURE() << "accepted " << c.a << " / " << c.b;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(c.message, "") << "conversion error for " << c.a << " / " << c.b << ": " << e.what();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.message));
        }
    }
}

TEST(DateiVersion, ReadsTheRecordOfTheProgramFile)
{
    const QString self = ProgramFile();
    const QString four = QStringLiteral(QUENDAL_TEST_VERSION);
    EXPECT_EQ(DateiVersion(self), four);
    EXPECT_EQ(FileVersionToString(self), four);
    EXPECT_EQ(DateiVersionKurz(self), four.section('.', 0, 2));
}

// Bytes this process has read through system calls so far.
qint64 gelesen()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& z : io.readAll().split('\n'))
        if (z.startsWith("rchar:"))
            return z.mid(6).trimmed().toLongLong();
    return -1;
}

TEST(DateiVersion, ReadsTheRecordWithoutReadingTheWholeProgramFile)
{
    const QString self = ProgramFile();
    const qint64 groesse = QFileInfo(self).size();
    ASSERT_GT(groesse, 1 << 20) << "a program file of some size";
    const qint64 vorher = gelesen();
    ASSERT_GE(vorher, 0);
    const QString version = DateiVersion(self);
    const qint64 nachher = gelesen();
    EXPECT_EQ(version, QStringLiteral(QUENDAL_TEST_VERSION));
    EXPECT_LT(nachher - vorher, 64 * 1024) << "read " << nachher - vorher << " of " << groesse << " bytes";
}

TEST(DateiVersion, AnInstalledProgramWithoutDebugInformationKeepsItsRecord)
{
    QTemporaryDir dir;
    const QString kopie = dir.filePath(QStringLiteral("ohne-debug"));
    QProcess install;
    install.start(QStringLiteral("install"), {QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("755"), ProgramFile(), kopie});
    ASSERT_TRUE(install.waitForFinished(30000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    EXPECT_LT(QFileInfo(kopie).size(), QFileInfo(ProgramFile()).size()) << "stripped";
    EXPECT_EQ(DateiVersion(kopie), QStringLiteral(QUENDAL_TEST_VERSION));
}

TEST(DateiVersion, OtherFilesAreSearchedPieceByPiece)
{
    QTemporaryDir dir;
    // Records that straddle the boundaries of the pieces a search might read: each is found whole.
    for (const qint64 vorne : {qint64(0), qint64(1 << 20) - 20, qint64(1 << 20) - 3, qint64(3 << 20) + 7}) {
        const QString pfad = dir.filePath(QStringLiteral("daten%1.bin").arg(vorne));
        QFile f(pfad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(vorne, 'x'));
        f.write(QByteArray("QVERSIONRECORD:12.0.345.6789\0", 29));
        f.write(QByteArray(1000, 'y'));
        f.close();
        EXPECT_EQ(DateiVersion(pfad), QStringLiteral("12.0.345.6789")) << vorne;
    }
}

TEST(DateiVersion, AFileWithoutARecordHasNoVersionString)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.bin");
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no version here QVERSIONRECORD: but no numbers\0", 48);
    f.close();
    EXPECT_EQ(FileVersionToString(plain), "");
    EXPECT_EQ(FileVersionToString(dir.filePath("missing")), "");
    EXPECT_THROW(CompareFileVersion(FileVersionToString(plain), "1.0.0.0"), std::runtime_error);
}

TEST(DateiVersion, AFileThatCannotBeReadEndsTheSearchWithNoVersion)
{
    // It opens and has a size, but every read fails: the loopback device has no speed.
    const QString unlesbar = QStringLiteral("/sys/class/net/lo/speed");
    {
        QFile f(unlesbar);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_GT(f.size(), 0);
        ASSERT_TRUE(f.read(64).isEmpty());
        ASSERT_FALSE(f.atEnd()) << "a read error before the end";
    }
    // In a process of its own with a time bound, so that a search that never ends fails the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(20);
            const bool ohne = !GetBuildInfo(unlesbar).valid && FileVersionToString(unlesbar).isEmpty();
            std::fprintf(stderr, "ohne Version %d\n", ohne);
            std::_Exit(ohne ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "ohne Version 1");
}

// Pages of a file in the page cache, and how many of them are not yet on disk (cachestat).
struct Seiten {
    quint64 imSpeicher = 0;
    quint64 ungeschrieben = 0;
};

std::optional<Seiten> seiten(const QString& pfad)
{
#ifndef SYS_cachestat
    constexpr long SYS_cachestat = 451;
#endif
    struct {
        quint64 anfang = 0, laenge = 0; // 0: to the end
    } bereich;
    struct {
        quint64 cache, dirty, writeback, evicted, recently_evicted;
    } stand{};
    const int fd = ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const long r = ::syscall(SYS_cachestat, fd, &bereich, &stand, 0);
    ::close(fd);
    if (r != 0)
        return std::nullopt;
    return Seiten{stand.cache, stand.dirty + stand.writeback};
}

void schreibeEinfach(const QString& pfad, const QByteArray& inhalt)
{
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(inhalt), inhalt.size());
}

TEST(ErsetzeDatei, ReplacesWhatStandsThereInOneStepReadableByItsOwnerOnly)
{
    const QByteArray neu = QByteArray("<Ergebnisse/>\n").repeated(5000);
    const QByteArray alt("alter Inhalt");
    struct Fall {
        const char* name;
        // Lays out what stands at `ziel` beforehand; `daneben` is another file in the folder.
        std::function<void(const QString& ziel, const QString& daneben)> vorher;
    };
    const Fall faelle[] = {
        {"nothing", [](const QString&, const QString&) {}},
        {"a file readable by all, with a second name",
         [&](const QString& ziel, const QString& daneben) {
             schreibeEinfach(ziel, alt);
             ::chmod(QFile::encodeName(ziel).constData(), 0644);
             ASSERT_EQ(::link(QFile::encodeName(ziel).constData(), QFile::encodeName(daneben).constData()), 0);
         }},
        {"a link to another file",
         [&](const QString& ziel, const QString& daneben) {
             schreibeEinfach(daneben, alt);
             ASSERT_TRUE(QFile::link(daneben, ziel));
         }},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        QTemporaryDir ordner;
        const QString ziel = ordner.filePath(QStringLiteral("exportspielergebnisse.xml"));
        const QString daneben = ordner.filePath(QStringLiteral("anderes.xml"));
        fall.vorher(ziel, daneben);

        ErsetzeDatei(ziel, neu);
        EXPECT_EQ(lies(ziel), neu);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(ziel).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself is replaced";
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // The other name keeps the old content: replaced, never written through or truncated.
        if (QFileInfo::exists(daneben)) {
            EXPECT_EQ(lies(daneben), alt);
        }
        // No private file left beside it.
        QStringList erwartet{QStringLiteral("exportspielergebnisse.xml")};
        if (QFileInfo::exists(daneben))
            erwartet.prepend(QStringLiteral("anderes.xml"));
        const QStringList danach = QDir(ordner.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        EXPECT_EQ(danach.join(' ').toStdString(), erwartet.join(' ').toStdString());
    }
}

TEST(ErsetzeDatei, TheNewContentIsOnTheDiskWhenItReturns)
{
    QTemporaryDir ordner;
    const QByteArray inhalt = QByteArray("<Spiel/>\n").repeated(20000);
    // What this folder's file system shows: a file written plainly has pages not yet on disk,
    // and none once flushed.
    const QString probe = ordner.filePath(QStringLiteral("probe.xml"));
    schreibeEinfach(probe, inhalt);
    const auto ungeflusht = seiten(probe);
    if (!ungeflusht || ungeflusht->ungeschrieben == 0)
        GTEST_SKIP() << "the file system of " << ordner.path().toStdString() << " shows no pages waiting for the disk";
    {
        const int fd = ::open(QFile::encodeName(probe).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fsync(fd), 0);
        ::close(fd);
    }
    ASSERT_EQ(seiten(probe)->ungeschrieben, 0u);

    const QString ziel = ordner.filePath(QStringLiteral("download.xml"));
    ErsetzeDatei(ziel, inhalt);
    const auto s = seiten(ziel);
    ASSERT_TRUE(s.has_value());
    EXPECT_GT(s->imSpeicher, 0u) << "the pages are still in the cache, so their state is seen";
    EXPECT_EQ(s->ungeschrieben, 0u);
}

// A real process with a chosen image name: a copy of sleep.
class Processes : public ::testing::Test {
protected:
    QString program(const QString& name)
    {
        const QString path = dir.filePath(name);
        if (!QFile::exists(path))
            QFile::copy(QStringLiteral("/bin/sleep"), path);
        return path;
    }
    // Waits until the started process runs its program with its environment in place: for a
    // moment after the exec its /proc entry names the new program but shows no environment yet.
    static bool ausgefuehrt(const QProcess& p)
    {
        const std::string programm = QFile::encodeName(QFileInfo(p.program()).canonicalFilePath()).toStdString();
        for (int i = 0; i < 200; ++i) {
            const ProcOrdner proc(pid_t(p.processId()));
            if (proc.verweis("exe") == programm && !proc.lies("environ").empty())
                return true;
            QThread::msleep(25);
        }
        return false;
    }
    QTemporaryDir dir;
};

TEST_F(Processes, ExistsAndKillMatchTheImageNameIgnoringCase)
{
    const QString name = QStringLiteral("qtst%1").arg(QCoreApplication::applicationPid());
    EXPECT_FALSE(processExists(name));
    EXPECT_EQ(KillTask(name), 0);
    QProcess a, b;
    a.start(program(name), {"30"});
    b.start(program(name), {"30"});
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted());
    EXPECT_TRUE(processExists(name));
    EXPECT_TRUE(processExists(name.toUpper()));
    EXPECT_TRUE(processExists(program(name))); // the whole image path matches too
    EXPECT_FALSE(processExists(name.left(name.size() - 1)));
    EXPECT_NE(KillTask(name.toUpper()), 0);
    EXPECT_TRUE(a.waitForFinished(3000));
    EXPECT_TRUE(b.waitForFinished(3000));
    // Ended processes no longer count, also before their parent reaped them.
    EXPECT_FALSE(processExists(name));
}

TEST_F(Processes, APathMatchesOnlyTheProgramAtThatPlace)
{
    // Two installations' programs of one name; the path names one of them.
    const QString name = QStringLiteral("qinst%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir andere;
    const QString unser = program(name);
    const QString fremd = andere.filePath(name);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), fremd));
    const QString verweis = dir.filePath(QStringLiteral("verweis"));
    ASSERT_TRUE(QFile::link(unser, verweis));
    QProcess a, b, c;
    a.start(unser, {"30"});
    b.start(unser, {"30"});
    c.start(fremd, {"30"});
    ASSERT_TRUE(a.waitForStarted() && b.waitForStarted() && c.waitForStarted());

    EXPECT_TRUE(processExists(unser));
    EXPECT_TRUE(processExists(verweis)) << "a link names the program it points to";
    EXPECT_FALSE(processExists(dir.filePath(name.toUpper()))) << "a path is not a name: its case counts";
    EXPECT_FALSE(processExists(dir.filePath(QStringLiteral("fehlt"))));
    EXPECT_NE(KillTask(unser), 0);
    EXPECT_TRUE(a.waitForFinished(3000));
    EXPECT_TRUE(b.waitForFinished(3000));
    EXPECT_FALSE(processExists(unser));
    EXPECT_EQ(KillTask(unser), 0);
    EXPECT_FALSE(c.waitForFinished(300)) << "the other installation's program was ended";
    EXPECT_TRUE(processExists(fremd));
    EXPECT_TRUE(processExists(name)) << "by name every installation's program counts";
    c.kill();
    c.waitForFinished(3000);
}

// The server of a root counts as running only while the root's supervisor holds its lock: a
// process with the server's name and the root's environment that the pid file names, or another
// program on the root's port, does not count, however it looks.
TEST_F(Processes, TheDatabaseServerCountsOnlyWhileItsSupervisorHoldsTheRoot)
{
    AndereInstallation inst;
    const QString root = inst.serverRoot();
    EXPECT_FALSE(DatenbankServerLaeuft(root));

    QProcess doppelgaenger;
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    umgebung.insert(QStringLiteral("FIREBIRD"), root);
    doppelgaenger.setProcessEnvironment(umgebung);
    doppelgaenger.start(program(QStringLiteral("firebird")), {"30"});
    ASSERT_TRUE(doppelgaenger.waitForStarted());
    ASSERT_TRUE(ausgefuehrt(doppelgaenger));
    {
        QFile f(root + QStringLiteral("/server.pid"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(doppelgaenger.processId()) + "\n");
    }
    EXPECT_FALSE(DatenbankServerLaeuft(root)) << "a process named in the pid file";
    QTcpServer belegt;
    ASSERT_TRUE(belegt.listen(QHostAddress::LocalHost, quint16(inst.port())));
    EXPECT_FALSE(DatenbankServerLaeuft(root)) << "another program on the port";
    belegt.close();
    doppelgaenger.kill();
    doppelgaenger.waitForFinished(3000);
    QFile::remove(root + QStringLiteral("/server.pid"));

    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("start"), root});
    EXPECT_TRUE(DatenbankServerLaeuft(root));
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("stop"), root});
    EXPECT_FALSE(DatenbankServerLaeuft(root));
    EXPECT_FALSE(DatenbankServerLaeuft(dir.filePath(QStringLiteral("fehlt"))));
}

TEST_F(Processes, ExecuteFileStartsInTheGivenOrTheProgramsFolder)
{
    // A script that writes its working folder and arguments next to itself.
    const QString script = dir.filePath("zeige");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n{ pwd; echo \"$#:$*\"; } > \"$(dirname \"$0\")/out.txt\"\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QTemporaryDir other;
    struct Case {
        QString parameter;
        QString dir;
        QString expectedDir;
        QString expectedArgs;
    };
    const Case cases[] = {
        {"", "", QDir(dir.path()).canonicalPath(), "0:"},
        {"a b   ", other.path() + "/", QDir(other.path()).canonicalPath(), "2:a b"},
        {"\"mit blank\"", "", QDir(dir.path()).canonicalPath(), "1:mit blank"},
    };
    for (const Case& c : cases) {
        QFile::remove(dir.filePath("out.txt"));
        ExecuteFile(script, c.parameter, c.dir, true);
        QFile out(dir.filePath("out.txt"));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << c.parameter.toStdString();
        const QStringList lines = QString::fromUtf8(out.readAll()).trimmed().split('\n');
        EXPECT_EQ(lines.value(0), c.expectedDir);
        EXPECT_EQ(lines.value(1), c.expectedArgs);
    }
}

TEST_F(Processes, ExecuteFileWaitingCanTerminateThroughTheCallback)
{
    const QString name = QStringLiteral("qwait%1").arg(QCoreApplication::applicationPid());
    int calls = 0;
    QElapsedTimer t;
    t.start();
    ExecuteFile(program(name), QStringLiteral("30"), QString(), true, [&](const TProcessInformation& pi, bool& stop) {
        EXPECT_GT(pi.dwProcessId, 0);
        stop = ++calls >= 3;
    });
    EXPECT_EQ(calls, 3);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(processExists(name));
}

TEST_F(Processes, ExecuteFileIgnoresAProgramThatCannotStart)
{
    EXPECT_NO_THROW(ExecuteFile(dir.filePath("fehlt"), QString(), QString(), false));
    EXPECT_NO_THROW(ExecuteFile(dir.filePath("fehlt"), QString(), QString(), true));
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        old = qgetenv("QUENDAL_HOME");
        qputenv("QUENDAL_HOME", dir.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("QUENDAL_HOME", old); }
    void write(const QByteArray& content)
    {
        QFile f(dir.filePath("quendal.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QTemporaryDir dir;
    QByteArray old;
};

TEST_F(SettingsFile, LocationsFollowTheInstallationFolder)
{
    const QString home = QDir(dir.path()).absolutePath() + "/";
    EXPECT_EQ(Installationsordner(), home);
    EXPECT_EQ(LokaleDatenbank(), home + "quendal.gdb");
    EXPECT_EQ(EinstellungsDatei(), home + "quendal.ini");
}

TEST_F(SettingsFile, MissingOrIncompleteFileIsNamedInTheMessage)
{
    const std::string path = EinstellungsDatei().toStdString();
    try {
        Einstellungen::laden();
        FAIL();
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    write("[Datenbank]\nBenutzer=SYSDBA\n");
    try {
        Einstellungen::laden();
        FAIL();
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    write("[Datenbank]\nBenutzer=SYSDBA\nPasswort=geheim\n[Zentral]\nHost=zentrale.example\n");
    const Einstellungen e = Einstellungen::laden();
    EXPECT_EQ(e.datenbankPasswort, "geheim");
    EXPECT_EQ(e.externHost, "zentrale.example");
    EXPECT_EQ(e.externPfad, "/opt/databases/VELMAREXTERN.GDB");
}

// The server of a test's installation, started for real: its pid (server.pid) and its supervisor's.
struct Serverprozesse {
    pid_t server = 0;
    pid_t aufseher = 0;
};

Serverprozesse serverprozesse(const QString& root)
{
    Serverprozesse p;
    QFile pid(root + QStringLiteral("/server.pid"));
    if (pid.open(QIODevice::ReadOnly))
        p.server = pid_t(pid.readAll().trimmed().toLongLong());
    if (p.server > 0)
        p.aufseher = ProcOrdner(p.server).eltern();
    return p;
}

// Whether the condition holds within a generous limit, looked at every 50 ms.
bool binnen(std::chrono::seconds grenze, const std::function<bool()>& bedingung)
{
    const auto schluss = std::chrono::steady_clock::now() + grenze;
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() >= schluss)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The end of an installation leaves no server of it, also where the stop script cannot stop it
// (on a loaded machine servers ran on with their folders deleted).
TEST(ServerEnde, NoServerOutlivesItsInstallationWhenTheStopFails)
{
    struct Fall {
        const char* name;
        std::function<void(const QString& root)> stoerung;
        const char* bericht;
    };
    // A search path with bash alone: the script starts and finds none of the tools it needs.
    QTemporaryDir nurBash;
    ASSERT_TRUE(nurBash.isValid());
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/bash"), nurBash.filePath(QStringLiteral("bash"))));
    const QByteArray suchpfad = qgetenv("PATH");
    const Fall faelle[] = {
        {"the stop script finds no tools: it fails", [&](const QString&) { qputenv("PATH", QFile::encodeName(nurBash.path())); },
         "failed (exit code"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        auto inst = std::make_unique<AndereInstallation>();
        const QString root = inst->serverRoot();
        runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("start"), root});
        const Serverprozesse p = serverprozesse(root);
        ASSERT_TRUE(p.server > 0 && prozessLebt(p.server)) << "no server started";
        ASSERT_TRUE(p.aufseher > 1 && prozessLebt(p.aufseher)) << "no supervisor";
        f.stoerung(root);
        if (HasFatalFailure())
            return;

        ::testing::internal::CaptureStderr();
        inst.reset();
        const std::string gesagt = ::testing::internal::GetCapturedStderr();
        qputenv("PATH", suchpfad);
        EXPECT_FALSE(prozessLebt(p.server)) << "the server runs on";
        EXPECT_FALSE(prozessLebt(p.aufseher)) << "its supervisor runs on";
        EXPECT_NE(gesagt.find(f.bericht), std::string::npos) << gesagt;
        // Killed first, its supervisor takes the server with it.
        EXPECT_TRUE(gesagt.find(" " + std::to_string(p.server)) != std::string::npos ||
                    gesagt.find(" " + std::to_string(p.aufseher)) != std::string::npos)
            << "neither the killed server nor its supervisor is named: " << gesagt;
    }
}

// A test program killed at its time limit ends no server itself: the watchdog does, and removes
// the folder the program left.
TEST(ServerEnde, TheServerOfAKilledTestProgramEndsWithIt)
{
    // The program runs this test anew up to the statement: the file for its report is the one named
    // by this (parent) process.
    constexpr const char* kBericht = "QUENDAL_TEST_INSTALLATION_BERICHT";
    std::optional<QTemporaryDir> ablage;
    if (qEnvironmentVariableIsEmpty(kBericht)) {
        ablage.emplace();
        ASSERT_TRUE(ablage->isValid());
        qputenv(kBericht, QFile::encodeName(ablage->filePath(QStringLiteral("installation"))));
    }
    const QString datei = QFile::decodeName(qgetenv(kBericht));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(120);
            // The pipe the parent learns this process's end through stays with this process: a
            // server that inherited it would hold the parent's wait until the server ended.
            for (int fd = 3; fd < 1024; ++fd) {
                const int fl = ::fcntl(fd, F_GETFD);
                if (fl >= 0)
                    ::fcntl(fd, F_SETFD, fl | FD_CLOEXEC);
            }
            TestInstallation& inst = TestInstallation::instance();
            const Serverprozesse p = serverprozesse(inst.folder() + QStringLiteral("firebird"));
            QFile f(datei);
            if (!f.open(QIODevice::WriteOnly))
                std::_Exit(3);
            f.write(QFile::encodeName(inst.folder()) + '\n' + QByteArray::number(p.server) + '\n' + QByteArray::number(p.aufseher) + '\n');
            f.close();
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    qunsetenv(kBericht);

    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the program wrote nothing";
    const QList<QByteArray> zeilen = f.readAll().split('\n');
    ASSERT_GE(zeilen.size(), 3);
    const QString ordner = QFile::decodeName(zeilen[0]);
    const pid_t server = pid_t(zeilen[1].toLongLong());
    const pid_t aufseher = pid_t(zeilen[2].toLongLong());
    ASSERT_GT(server, 0);
    ASSERT_GT(aufseher, 1);
    // The server goes first: one whose folder is removed under it ends, but only after seconds.
    EXPECT_TRUE(binnen(std::chrono::seconds(60), [&] { return !QFileInfo::exists(ordner); })) << ordner.toStdString() << " is left";
    EXPECT_FALSE(prozessLebt(server)) << "the server of the killed program runs on";
    EXPECT_FALSE(prozessLebt(aufseher)) << "the supervisor of the killed program runs on";
    EXPECT_TRUE(binnen(std::chrono::seconds(60), [&] { return !prozessLebt(server) && !prozessLebt(aufseher); }));
}

} // namespace
