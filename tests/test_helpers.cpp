// The stateless helpers both programs share: versions, processes, the installation's settings.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "Installation.h"
#include "ProcessUtils.h"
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

} // namespace
