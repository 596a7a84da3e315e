// What a test program leaves and removes: the watchdog (serverwache) removes only a folder it can
// tell as the program's own and ends only the servers in it; a program or fixture that cannot make
// its folder stops before it starts anything; /proc is read without exceptions, and of the
// processes that name a server root only its supervisor, server and repair count as the server.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "Prozesse.h"
#include "Serverende.h"
#include "Serverstart.h"
#include "TestDatabase.h"
#include "Testordner.h"
#include "Umgebung.h"

namespace {

const QString kServerwache = QStringLiteral(QUENDAL_BINARY_DIR "/tests/support/serverwache");

// Everything below `ordner` (links as links), to see that nothing was removed.
QStringList inhalt(const QString& ordner)
{
    QStringList alles;
    QDirIterator it(ordner, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        alles << it.next();
    alles.sort();
    return alles;
}

// A folder with the marker, naming `name` (its own path, unless another is given).
void markiere(const QString& ordner, const QString& name = {})
{
    ASSERT_TRUE(QDir().mkpath(ordner));
    QFile f(ordner + QLatin1Char('/') + QLatin1String(kTestordnerMarke));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QFile::encodeName(name.isEmpty() ? ordner : name));
}

// A process started here that stays until the test ends it (QProcess kills it at its end).
void starte(QProcess& p, const QString& programm, const QStringList& args, const QStringList& umgebung = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& e : umgebung)
        env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.start(programm, args);
    ASSERT_TRUE(p.waitForStarted(10000)) << programm.toStdString();
}

void beende(QProcess& p)
{
    p.kill();
    p.waitForFinished(10000);
}

bool binnen(int ms, const std::function<bool()>& bedingung) { return warte(bedingung, ms); }

// --- reading /proc ---

TEST(ProcLesen, AProcessThatEndsWhileItIsReadReadsAsEmptyAndThrowsNothing)
{
    QProcess p;
    starte(p, QStringLiteral("sleep"), {QStringLiteral("300")});
    const pid_t pid = pid_t(p.processId());
    const ProcOrdner d(pid);
    ASSERT_TRUE(d.lebt());
    // The start is reported as the program is exchanged; its arguments show a moment later, once
    // it is loaded (an empty "cmdline" until then).
    ASSERT_TRUE(binnen(10000, [&] { return !d.eintraege("cmdline").empty(); }));
    EXPECT_EQ(d.eintraege("cmdline").back(), "300");
    EXPECT_EQ(d.eltern(), ::getpid());
    EXPECT_EQ(QFileInfo(QString::fromStdString(d.verweis("exe"))).fileName(), QStringLiteral("sleep"));

    // Ended and reaped between the open of its folder and the reads: the kernel answers ESRCH.
    p.kill();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_NO_THROW({
        EXPECT_EQ(d.lies("stat"), "");
        EXPECT_EQ(d.lies("cmdline"), "");
        EXPECT_TRUE(d.eintraege("environ").empty());
        EXPECT_FALSE(d.lebt());
        EXPECT_EQ(d.eltern(), 0);
        EXPECT_EQ(d.verweis("exe"), "");
        EXPECT_FALSE(prozessLebt(pid));
        EXPECT_TRUE(serverProzesseToeten({"/gibt/es/nicht"}, std::chrono::seconds(1)).getoetet.empty());
    });
}

// --- which processes are a root's server ---

TEST(ServerProzesse, AProcessThatOnlyNamesTheRootIsNoneOfTheServersAndSurvivesTheirEnd)
{
    AndereInstallation inst;
    const QString root = inst.serverRoot();
    runScript(QStringLiteral("scripts/fbserver.sh"), {QStringLiteral("start"), root});
    const pid_t server = pid_t(lies(root + QStringLiteral("/server.pid")).trimmed().toLongLong());
    ASSERT_GT(server, 0);
    const pid_t aufseher = ProcOrdner(server).eltern();
    ASSERT_GT(aufseher, 1);

    struct Fall {
        const char* name;
        QString programm;
        QStringList args;
        QStringList umgebung;
        const char* bild; // the image it runs once started
    };
    const QString skript = root + QStringLiteral("/supervise");
    const Fall faelle[] = {
        // The supervisor's program in its arguments.
        {"a tail of the supervisor program", QStringLiteral("tail"), {skript, QStringLiteral("-f")}, {}, "tail"},
        {"a tail named sh", QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("exec -a sh tail \"$0\" -f"), skript}, {}, "tail"},
        {"a program of the installation (FIREBIRD=ROOT/client)", QStringLiteral("sleep"), {QStringLiteral("300")},
         {QStringLiteral("FIREBIRD=") + root + QStringLiteral("/client")}, "sleep"},
    };
    std::vector<std::unique_ptr<QProcess>> zuschauer;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto& p = *zuschauer.emplace_back(std::make_unique<QProcess>());
        starte(p, f.programm, f.args, f.umgebung);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(binnen(10000, [&] { return QFileInfo(QString::fromStdString(ProcOrdner(pid_t(p.processId())).verweis("exe"))).fileName() == QLatin1String(f.bild); }));
    }

    const std::vector<std::string> roots{QFile::encodeName(root).toStdString()};
    std::vector<pid_t> gefunden = serverProzesse(roots);
    std::sort(gefunden.begin(), gefunden.end());
    std::vector<pid_t> erwartet{server, aufseher};
    std::sort(erwartet.begin(), erwartet.end());
    EXPECT_EQ(gefunden, erwartet);

    const Toetung t = serverProzesseToeten(roots, std::chrono::seconds(60));
    EXPECT_TRUE(t.alleWeg);
    EXPECT_FALSE(prozessLebt(server));
    EXPECT_FALSE(prozessLebt(aufseher));
    for (size_t i = 0; i < zuschauer.size(); ++i) {
        SCOPED_TRACE(faelle[i].name);
        const pid_t pid = pid_t(zuschauer[i]->processId());
        EXPECT_TRUE(prozessLebt(pid)) << "killed with the server";
        EXPECT_EQ(std::count(t.getoetet.begin(), t.getoetet.end(), pid), 0);
        beende(*zuschauer[i]);
    }
}

// --- the watchdog ---

class Wache : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_ort.isValid());
        ASSERT_TRUE(m_draussen.isValid());
        ASSERT_EQ(QFileInfo(ort()).canonicalFilePath(), ort());
        markiere(echt());
    }
    QString ort() const { return m_ort.path(); }
    QString echt() const { return ort() + QStringLiteral("/echt"); }

    QTemporaryDir m_ort;      // the temporary location the watchdog is given
    QTemporaryDir m_draussen; // outside of it
};

// What it is given at its start and cannot tell as a test program's own it does not watch.
TEST_F(Wache, RefusesAtItsStartAFolderItCannotTellAsATestProgramsOwn)
{
    const QString draussen = m_draussen.path() + QStringLiteral("/markiert");
    markiere(draussen);
    ASSERT_TRUE(QDir().mkpath(ort() + QStringLiteral("/ohne")));
    markiere(ort() + QStringLiteral("/kopie"), echt());
    // A marker elsewhere with the right content, linked to.
    markiere(m_draussen.path(), ort() + QStringLiteral("/fremdeMarke"));
    ASSERT_TRUE(QDir().mkpath(ort() + QStringLiteral("/fremdeMarke")));
    ASSERT_TRUE(QFile::link(m_draussen.path() + QLatin1Char('/') + QLatin1String(kTestordnerMarke),
                            ort() + QStringLiteral("/fremdeMarke/") + QLatin1String(kTestordnerMarke)));
    ASSERT_TRUE(QFile::link(echt(), ort() + QStringLiteral("/verweis")));
    ASSERT_TRUE(QFile::link(ort(), m_draussen.path() + QStringLiteral("/ortsverweis")));
    markiere(ort(), ort());

    struct Fall {
        const char* name;
        QString ort;
        QString ordner;
    };
    const Fall faelle[] = {
        {"a folder without the marker", ort(), ort() + QStringLiteral("/ohne")},
        {"a copy: its marker names another folder", ort(), ort() + QStringLiteral("/kopie")},
        {"a marker that is a link to another's", ort(), ort() + QStringLiteral("/fremdeMarke")},
        {"a marked folder outside the temporary location", ort(), draussen},
        {"a link to a marked folder", ort(), ort() + QStringLiteral("/verweis")},
        {"the temporary location itself", ort(), ort()},
        {"a relative path", ort(), QStringLiteral("echt")},
        {"a temporary location spelled through a link", m_draussen.path() + QStringLiteral("/ortsverweis"),
         m_draussen.path() + QStringLiteral("/ortsverweis/echt")},
        {"a relative temporary location", QFileInfo(ort()).fileName(), echt()},
    };
    const QStringList vorher = inhalt(ort()) + inhalt(m_draussen.path());
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        QProcess p;
        p.setWorkingDirectory(ort());
        p.start(kServerwache, {f.ort, f.ordner});
        ASSERT_TRUE(p.waitForStarted(10000));
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 3);
        EXPECT_TRUE(p.readAllStandardError().contains("is not watched"));
    }
    EXPECT_EQ(inhalt(ort()) + inhalt(m_draussen.path()), vorher);
}

// At the program's end it removes its folder and ends the servers in it, and nothing else: no root
// outside the folder, nothing a link inside leads to.
TEST_F(Wache, AtTheProgramsEndEndsItsServersAndRemovesItsFolderAndNothingElse)
{
    const QString fremdeDatei = m_draussen.path() + QStringLiteral("/fremd.txt");
    ASSERT_TRUE(QFile(fremdeDatei).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir().mkpath(echt() + QStringLiteral("/installation/firebird")));
    ASSERT_TRUE(QFile::link(m_draussen.path(), echt() + QStringLiteral("/installation/verweis")));
    const QString drinnen = echt() + QStringLiteral("/installation/firebird");
    const QString aussen = m_draussen.path() + QStringLiteral("/firebird");

    // Processes with a server's environment: one of a root in the folder, one of a root outside.
    QProcess innen, fremd;
    starte(innen, QStringLiteral("sleep"), {QStringLiteral("300")}, {QStringLiteral("FIREBIRD=") + drinnen});
    starte(fremd, QStringLiteral("sleep"), {QStringLiteral("301")}, {QStringLiteral("FIREBIRD=") + aussen});
    auto wache = std::make_unique<Serverwache>(ort(), echt());
    const pid_t wachePid = wache->pid();
    wache->bewache(drinnen);
    wache->bewache(aussen);
    ASSERT_TRUE(prozessLebt(wachePid));
    wache.reset();

    EXPECT_TRUE(binnen(60000, [&] { return !QFileInfo::exists(echt()); })) << "the folder is left";
    EXPECT_TRUE(binnen(60000, [&] { return !prozessLebt(wachePid); }));
    EXPECT_FALSE(prozessLebt(pid_t(innen.processId()))) << "the server in the folder runs on";
    EXPECT_TRUE(prozessLebt(pid_t(fremd.processId()))) << "a process of a root outside the folder was killed";
    EXPECT_TRUE(QFile::exists(fremdeDatei)) << "removed along a link";
    beende(innen);
    beende(fremd);
}

// A folder that is no longer the program's own when the program ends is left as it is.
TEST_F(Wache, AtTheProgramsEndLeavesAFolderThatIsNoLongerItsOwn)
{
    struct Fall {
        const char* name;
        std::function<void()> aenderung;
    };
    const Fall faelle[] = {
        {"its marker removed", [&] { ASSERT_TRUE(QFile::remove(echt() + QLatin1Char('/') + QLatin1String(kTestordnerMarke))); }},
        {"the folder moved and a link in its place",
         [&] {
             ASSERT_TRUE(QDir().rename(echt(), echt() + QStringLiteral(".neu")));
             ASSERT_TRUE(QFile::link(echt() + QStringLiteral(".neu"), echt()));
         }},
        {"the folder moved and a file in its place",
         [&] {
             ASSERT_TRUE(QDir().rename(echt(), echt() + QStringLiteral(".neu")));
             ASSERT_TRUE(QFile(echt()).open(QIODevice::WriteOnly));
         }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        for (const QString& rest : {echt(), echt() + QStringLiteral(".neu")}) {
            QFile::remove(rest);
            QDir(rest).removeRecursively();
        }
        markiere(echt());
        ASSERT_TRUE(QFile(echt() + QStringLiteral("/datei")).open(QIODevice::WriteOnly));
        auto wache = std::make_unique<Serverwache>(ort(), echt());
        const pid_t wachePid = wache->pid();
        f.aenderung();
        if (HasFatalFailure())
            return;
        const QStringList vorher = inhalt(ort());
        wache.reset();
        ASSERT_TRUE(binnen(60000, [&] { return !prozessLebt(wachePid); })) << "the watchdog did not end";
        EXPECT_EQ(inhalt(ort()), vorher);
    }
}

// --- a folder that cannot be made ---

// Serverstart's start as a fixture of its own.
struct ServerstartProbe : Serverstart {
    void TestBody() override {}
    void starten() { SetUp(); }
};

// A fixture whose folder cannot be made stops the program, saying so, before it starts a server:
// its root would be /firebird.
TEST(Testordner, AFixtureWhoseFolderCannotBeMadeStopsTheProgramBeforeItStartsAnything)
{
    struct Fall {
        const char* name;
        std::function<void()> anlegen;
        const char* meldung;
    };
    const Fall faelle[] = {
        {"TestInstallation", [] { TestInstallation::instance(); }, "the test installation"},
        {"AndereInstallation", [] { AndereInstallation andere; }, "another installation"},
        {"Serverstart", [] { ServerstartProbe().starten(); }, "the server test's installation"},
    };
    const auto beiseite = [] { return QDir(testOrdner()).entryList({QStringLiteral("*.weg")}, QDir::Dirs | QDir::Hidden); };
    const QStringList frueher = beiseite();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Run anew, the child has a test folder of its own; it puts a file in its place.
        EXPECT_EXIT(
            {
                const QString ordner = testOrdner();
                if (!QDir().rename(ordner, ordner + QStringLiteral(".weg")) || !QFile(ordner).open(QIODevice::WriteOnly))
                    std::_Exit(7);
                // Should a fixture go on, its scripts find nothing to run.
                qputenv("PATH", QFile::encodeName(ordner + QStringLiteral("/bin")));
                f.anlegen();
                std::_Exit(8);
            },
            ::testing::ExitedWithCode(1), std::string("cannot make the folder of ") + f.meldung + " in .*; the test program stops");
    }
    // Of the children's folders, moved aside, nothing was made in them beyond what the start made.
    QStringList weg = beiseite();
    for (const QString& w : frueher)
        weg.removeOne(w);
    EXPECT_EQ(weg.size(), std::size(faelle));
    for (const QString& w : weg)
        EXPECT_EQ(QDir(testOrdner() + QLatin1Char('/') + w).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  (QStringList{QLatin1String(kTestordnerMarke), QStringLiteral("laufzeit")}))
            << w.toStdString();
}

// A temporary location where no folder can be made stops the program at its start: nothing is
// made, no watchdog started, no test run.
TEST(Testordner, AnUnusableTemporaryLocationStopsTheProgramAtItsStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString datei = dir.filePath(QStringLiteral("datei"));
    ASSERT_TRUE(QFile(datei).open(QIODevice::WriteOnly));
    const QString faelle[] = {datei + QStringLiteral("/x"), datei};
    for (const QString& tmpdir : faelle) {
        SCOPED_TRACE(tmpdir.toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmpdir);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_list_tests")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString aus = QString::fromLocal8Bit(p.readAll());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1) << aus.toStdString();
        EXPECT_TRUE(aus.contains(QStringLiteral("the temporary location %1 (TMPDIR) is no folder; the test program stops").arg(tmpdir)))
            << aus.toStdString();
        EXPECT_FALSE(aus.contains(QLatin1String("Testordner."))) << "it went on to its tests";
        for (const pid_t pid : allePids()) {
            const auto argv = ProcOrdner(pid).eintraege("cmdline");
            EXPECT_FALSE(std::any_of(argv.begin(), argv.end(), [&](const std::string& a) { return a.find(QFile::encodeName(datei).toStdString()) != std::string::npos; }))
                << "a process was started for it: " << argv.front();
        }
    }
    EXPECT_EQ(inhalt(dir.path()), QStringList{datei});
}

} // namespace
