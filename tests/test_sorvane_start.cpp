// Sorvane's start: the display at once or on request, Esc back to the start window, the start
// window's place on one or two screens, ending, the information dialog, the one-line message
// dialog, and the real program started and ended by Quendal.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>

#include "DMSorvane.h"
#include "DialogAnswer.h"
#include "Dialogs.h"
#include "FormAnzeige.h"
#include "FormFehler.h"
#include "FormInfo.h"
#include "FormQuendal.h"
#include "FormSorvane.h"
#include "ProcessUtils.h"
#include "ProgramVersion.h"
#include "Prozesse.h"
#include "TestConnection.h"
#include "LangsameReparatur.h"
#include "TestDatabase.h"
#include "Umgebung.h"

namespace {

using sorvane::TFormSorvane;
using Anzeige = sorvane::TFormQuendal;

// Watches for the next display window shown modally, confirming screen-size notices on the way,
// and runs `action` on it. Stops watching when it goes out of scope.
class BeiAnzeige {
public:
    // Modal windows block the code that opens them, so the watcher has to be in place before the
    // start or click that opens the display. Its timer keeps firing inside the modal window's own
    // event loop and can act there. A display that never comes raises no error; the tests notice
    // because the variables set by `action` keep their old values.
    explicit BeiAnzeige(std::function<void(Anzeige*)> action, int timeoutMs = 15000) : m_timer(new QTimer(qApp))
    {
        // The connected lambda outlives this constructor and holds the clock by value, so the
        // clock lives on the heap and goes away with the connection.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        QTimer* t = m_timer;
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, t, [t, clock, action, timeoutMs] {
            QWidget* w = QApplication::activeModalWidget();
            // A notice is only confirmed; the return keeps the timer running, so the display
            // behind it is caught on a later tick.
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->text().startsWith(QStringLiteral("Bildschirmauflösung"))) {
                box->accept();
                return;
            }
            if (auto* a = qobject_cast<Anzeige*>(w); a && a->isVisible()) {
                // Stopped before the action runs: the action may process events, and a tick
                // arriving then would start it a second time on the same window. One watcher
                // therefore handles one display at most.
                t->stop();
                action(a);
                return;
            }
            if (clock->elapsed() > timeoutMs)
                t->stop();
        });
        t->start();
    }
    ~BeiAnzeige()
    {
        // The timer is a child of the application, so the guarded pointer covers its being deleted
        // earlier. Stopping it here matters because the tests' actions capture local variables by
        // reference; each watcher is declared after those variables and so is destroyed before
        // them.
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
        }
    }

private:
    QPointer<QTimer> m_timer;
};

class SorvaneStart : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the installation is there before any form
    // or data module is built.
    static void SetUpTestSuite() { TestInstallation::instance(); }

    // As the program entry does it: the start window first, then the data module; then shown.
    void starte(const QStringList& argumente)
    {
        // Both old objects go before any new one is made. Assigning a new object straight away
        // would construct it while the old one still existed, and the tests reach the data module
        // through the single global DMSorvane.
        form.reset();
        dm.reset();
        form = std::make_unique<TFormSorvane>(argumente);
        dm = std::make_unique<TDMSorvane>();
        form->show();
    }
    // Processes events while it polls, so work queued by the start can run. It goes through the
    // global data module and therefore needs a preceding `starte`. After 10 seconds it returns
    // false.
    bool warteAufVerbindung() { return QTest::qWaitFor([] { return DMSorvane->IBDBVelmar->Connected(); }, 10000); }

    void TearDown() override
    {
        // The window goes first, while the data module still exists.
        form.reset();
        dm.reset();
    }

    // Declared before the form because members are destroyed in reverse order: even without
    // TearDown the form would go before the data module.
    std::unique_ptr<TDMSorvane> dm;
    std::unique_ptr<TFormSorvane> form;
};

TEST_F(SorvaneStart, WithoutArgumentsTheDisplayOpensAtOnceWithAnyArgumentTheStartWindowWaits)
{
    // `sofort` says whether the display must open by itself. The number of arguments decides, not
    // their content: a single empty string is still an argument and makes the start window wait.
    struct Case {
        QStringList argumente;
        bool sofort;
    };
    const Case cases[] = {
        {{}, true},
        {{QStringLiteral("warten")}, false},
        {{QString()}, false},
        {{QStringLiteral("-a"), QStringLiteral("b")}, false},
    };
    for (const Case& c : cases) {
        // The count is part of the trace because an empty list and a list with one empty string
        // both join to nothing; they show up as "|0" and "|1".
        SCOPED_TRACE(c.argumente.join(QLatin1Char(' ')).toStdString() + "|" + std::to_string(c.argumente.size()));
        bool gezeigt = false;
        bool verbunden = false;
        QWidget* besitzer = nullptr;
        BeiAnzeige beobachter([&](Anzeige* a) {
            gezeigt = true;
            besitzer = a->parentWidget();
            // Read while the display is showing. A check after it has closed could not tell
            // whether the connection was there before the display opened.
            verbunden = DMSorvane->IBDBVelmar->Connected();
            QTest::keyClick(a, Qt::Key_Escape);
        });
        starte(c.argumente);
        ASSERT_TRUE(warteAufVerbindung());
        if (c.sofort) {
            // Both conditions are needed: the global pointer is also null before the display
            // opens, so on its own it would end the wait too early.
            ASSERT_TRUE(QTest::qWaitFor([&] { return gezeigt && sorvane::FormQuendal.isNull(); }, 15000));
            EXPECT_EQ(besitzer, form.get());
            EXPECT_TRUE(verbunden) << "the display opens after the connection";
        } else {
            // There is no event to wait for when nothing should happen, so events are processed
            // for a while to give a wrongly queued display the chance to appear and be noticed by
            // the watcher.
            QTest::qWait(700);
            EXPECT_FALSE(gezeigt);
            EXPECT_TRUE(sorvane::FormQuendal.isNull());
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(SorvaneStart, EscOnTheDisplayReturnsToTheStartWindowWhichShowsANewDisplayOnRequest)
{
    // A guarded pointer turns null when its object is destroyed, which is how the test sees that
    // the closed display was really freed and not just hidden.
    QPointer<Anzeige> erste;
    bool gesehen = false;
    {
        BeiAnzeige beobachter([&](Anzeige* a) {
            erste = a;
            gesehen = true;
            QTest::keyClick(a, Qt::Key_Escape);
        });
        starte({});
        ASSERT_TRUE(QTest::qWaitFor([&] { return gesehen && sorvane::FormQuendal.isNull(); }, 15000));
    }
    EXPECT_TRUE(erste.isNull()) << "the closed display is freed";
    EXPECT_TRUE(form->isVisible());

    // The button and the menu item both show a new display window, each closed again with Esc.
    const std::function<void()> befehle[] = {[this] { form->Anzeigen->click(); },
                                             [this] { form->AnzeigeStarten->trigger(); }};
    for (const auto& befehl : befehle) {
        int gezeigt = 0;
        bool globalGesetzt = false;
        BeiAnzeige beobachter([&](Anzeige* a) {
            ++gezeigt;
            globalGesetzt = sorvane::FormQuendal == a;
            EXPECT_EQ(a->parentWidget(), form.get());
            QTest::keyClick(a, Qt::Key_Escape);
        });
        befehl(); // returns when the modal showing ends
        // Stays 0 if the command opens no display. No waiting is needed, as the command has
        // returned only after the showing.
        EXPECT_EQ(gezeigt, 1);
        EXPECT_TRUE(globalGesetzt);
        EXPECT_TRUE(sorvane::FormQuendal.isNull());
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(SorvaneStart, ADatabaseThatCannotBeOpenedIsReportedAndTheStartWindowWaits)
{
    // An installation whose settings and server are fine but whose database file is missing.
    auto& inst = TestInstallation::instance();
    QTemporaryDir leer;
    // The settings are copied and the server folder is linked, but quendal.gdb is left out, so
    // opening the database is the step that fails.
    ASSERT_TRUE(QFile::copy(inst.folder() + QStringLiteral("quendal.ini"), leer.filePath(QStringLiteral("quendal.ini"))));
    ASSERT_TRUE(QFile::link(inst.folder() + QStringLiteral("firebird"), leer.filePath(QStringLiteral("firebird"))));
    // The variable belongs to the whole test process, so its old value is kept for the second half
    // of this test and for the tests after it.
    const QByteArray home = qgetenv("QUENDAL_HOME");
    qputenv("QUENDAL_HOME", leer.path().toLocal8Bit());

    QString meldung;
    bool gezeigt = false;
    {
        BeiAnzeige beobachter([&](Anzeige* a) {
            gezeigt = true;
            // Should a display open against expectation, it is closed at once so that its modal
            // loop does not hold up the test; the flag then reports it.
            a->close();
        });
        answerNextDialog([&](QWidget* w) {
            // Object name and text are joined with a bar so that one string carries both. The bar
            // also makes the string non-empty even for a blank message, which the wait below
            // relies on.
            meldung = w->objectName() + QLatin1Char('|') + static_cast<QMessageBox*>(w)->text();
            static_cast<QMessageBox*>(w)->accept();
        });
        starte({});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !meldung.isEmpty(); }, 10000));
        // Leaves time after the report for a display that might still follow, while the watcher is
        // active.
        QTest::qWait(500);
    }
    qputenv("QUENDAL_HOME", home);
    EXPECT_TRUE(meldung.startsWith(QLatin1String("Anwendungsfehler|"))) << meldung.toStdString();
    EXPECT_TRUE(meldung.contains(QLatin1String("quendal.gdb"))) << meldung.toStdString();
    EXPECT_FALSE(gezeigt) << "no display without a database";
    EXPECT_FALSE(DMSorvane->IBDBVelmar->Connected());
    EXPECT_TRUE(form->isVisible());

    // With the database back, "Anzeige Starten" shows the display; its reads open the connection.
    bool spaeter = false;
    BeiAnzeige zweiter([&](Anzeige* a) {
        spaeter = true;
        QTest::keyClick(a, Qt::Key_Escape);
    });
    // Returns after the display has closed, so the flag and the connection can be checked right
    // away.
    form->Anzeigen->click();
    EXPECT_TRUE(spaeter);
    EXPECT_TRUE(DMSorvane->IBDBVelmar->Connected());
}

TEST_F(SorvaneStart, MenusButtonAndCaption)
{
    // The argument keeps the display from opening, so no modal window gets in the way of examining
    // the start window.
    starte({QStringLiteral("warten")});
    EXPECT_EQ(form->windowTitle(), "Sorvane");
    EXPECT_EQ(form->Anzeigen->text(), "Anzeige Starten");
    EXPECT_TRUE(form->Anzeigen->isDefault());
    const QList<QAction*> menus = form->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->menu(), form->Anzeige);
    EXPECT_EQ(menus[1]->menu(), form->Hilfe);
    struct Case {
        QMenu* menu;
        QString titel;
        QList<QAction*> eintraege;
        QStringList texte;
    };
    const Case cases[] = {
        {form->Anzeige, QStringLiteral("Anzeige"), {form->AnzeigeStarten, form->Beenden},
         {QStringLiteral("Anzeige Starten"), QStringLiteral("&Beenden")}},
        {form->Hilfe, QStringLiteral("Hilfe"), {form->Info}, {QStringLiteral("Info")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.menu->title(), c.titel);
        QList<QAction*> eintraege;
        // Separators are actions too; they are left out so that the comparison covers just the
        // commands, in their order.
        for (QAction* a : c.menu->actions())
            if (!a->isSeparator())
                eintraege << a;
        // Compares pointers, so the menu must hold the form's own action objects and not others
        // with the same text.
        EXPECT_EQ(eintraege, c.eintraege) << c.titel.toStdString();
        // Bounded by both lists, so a case with fewer texts than entries does not read past the
        // end.
        for (int i = 0; i < c.eintraege.size() && i < c.texte.size(); ++i)
            EXPECT_EQ(c.eintraege[i]->text(), c.texte[i]);
    }
    EXPECT_EQ(form->Beenden->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
}

TEST_F(SorvaneStart, ARunningDatabaseServerIsNeitherStartedNorWaitedFor)
{
    // A precondition: without a running server the constructor would have a reason to start one
    // and the measured time would mean nothing.
    ASSERT_TRUE(processExists(QStringLiteral("firebird")));
    QElapsedTimer t;
    t.start();
    // Only the constructor is measured, since that is where a server is started and waited for.
    // The form is neither shown nor given a data module.
    TFormSorvane f({QStringLiteral("warten")});
    EXPECT_LT(t.elapsed(), 1500) << "waited as if the server had been started";
}

TEST_F(SorvaneStart, InfoShowsTheInformationDialogOfSorvane)
{
    starte({QStringLiteral("warten")});
    ASSERT_TRUE(warteAufVerbindung());
    QString produkt, datenbank, version;
    bool global = false;
    answerNextDialog([&](QWidget* w) {
        auto* info = qobject_cast<TFormInfo*>(w);
        ASSERT_NE(info, nullptr);
        // Checked while the dialog is open, because the global pointer must be null again once the
        // showing has ended.
        global = FormInfo == info;
        EXPECT_EQ(info->parentWidget(), form.get());
        // The texts are copied out because the dialog no longer exists when they are compared.
        produkt = info->ProductName->text();
        datenbank = info->LDatenbank->text();
        version = info->Version->text();
        info->BitBtnAbbrechen->click();
    });
    form->Info->trigger();
    EXPECT_TRUE(global);
    EXPECT_TRUE(FormInfo.isNull()) << "freed after its showing";
    EXPECT_EQ(produkt, "Sorvane");
    // Only the major version is fixed, so any 3.x server passes.
    EXPECT_TRUE(datenbank.startsWith(QLatin1String("Firebirdversion: 3."))) << datenbank.toStdString();
    EXPECT_EQ(version, QStringLiteral("Version ") + QStringLiteral(QUENDAL_FILE_VERSION));
}

TEST_F(SorvaneStart, BeendenAndAltF4EndTheProgramAndCloseTheConnection)
{
    struct Case {
        const char* wie;
        std::function<void(TFormSorvane*)> befehl;
    };
    const Case cases[] = {
        {"Alt+F4", [](TFormSorvane* f) { QTest::keyClick(f, Qt::Key_F4, Qt::AltModifier); }},
        {"menu item", [](TFormSorvane* f) { f->Beenden->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wie);
        starte({QStringLiteral("warten")});
        ASSERT_TRUE(warteAufVerbindung());
        QApplication::setActiveWindow(form.get());
        // Qt matches a shortcut against the active window, so without this wait Alt+F4 could go
        // unnoticed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        TFormSorvane* f = form.get();
        // Queued instead of called directly: a quit requested before `exec` is running has no
        // effect, and the loop would then go on until the emergency stop.
        QTimer::singleShot(0, f, [&c, f] { c.befehl(f); });
        // The program's message loop: it returns when the start window, the last window, closes.
        QTimer notbremse;
        notbremse.setSingleShot(true);
        // If the command does not end the loop, this does so after 10 seconds with 99, a code that
        // differs from the 0 of an ordinary end, so the test fails instead of hanging.
        QObject::connect(&notbremse, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        notbremse.start(10000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(form->isVisible());
        // The data module still exists here, so the connection was closed by ending the program
        // and not by the module's destruction.
        EXPECT_FALSE(DMSorvane->IBDBVelmar->Connected());
    }
}

TEST(DisplayMessageDialog, TheOneLineVariantKeepsItsTextAtTheDesignTop)
{
    QString lang;
    // The text grows by whole sentences until it is wider than 600 as measured by
    // `messTextBreite`, so the long cases stay long whatever font is in use.
    while (messTextBreite(lang) <= 600)
        lang += QStringLiteral("Fehler bei den Ereignissen ! ");
    struct Case {
        bool einzeilig;
        QString text;
        int top;
        int hoehe;
    };
    // With the one-line variant the label stays at top 67 with height 20 for either text. In the
    // ordinary dialog the height is 52, and the long text moves the label up from 67 to 60.
    const Case cases[] = {
        {true, lang, 67, 20},
        {true, QStringLiteral("Fehler bei den Ereignissen !"), 67, 20},
        {false, lang, 60, 52},
        {false, QStringLiteral("Fehler bei den Ereignissen !"), 67, 52},
    };
    for (const Case& c : cases) {
        TFormFehler d(nullptr, c.einzeilig);
        d.LFehler->setText(c.text);
        int top = -1;
        QWidget* fokus = nullptr;
        // Runs inside the dialog's own loop, so position and focus are read as the user would see
        // them. The click then ends `exec` with the cancel result.
        QTimer::singleShot(0, &d, [&] {
            top = d.LFehler->y();
            fokus = d.focusWidget();
            d.BitBtnAbbrechen->click();
        });
        EXPECT_EQ(d.exec(), mr::Cancel);
        EXPECT_EQ(top, c.top) << c.einzeilig << " " << messTextBreite(c.text);
        EXPECT_EQ(d.LFehler->height(), c.hoehe);
        EXPECT_EQ(fokus, d.BitBtnAbbrechen);
    }
}

// --- the start window's size and place, in a child process with the screens of a case ---

TEST(SorvaneStartProbe, PrintGeometry)
{
    // The probe is an ordinary test of this binary, so a normal run comes past here too and must
    // skip it.
    if (qEnvironmentVariableIsEmpty("SORVANE_PROBE"))
        GTEST_SKIP() << "runs only as the child of SorvaneStartPlace";
    // The parent's installation, inherited through the environment.
    TFormSorvane form({QStringLiteral("warten")});
    TDMSorvane dm;
    form.show();

    // The geometry is read only after the window has been exposed and the connection is open, so
    // that the start has settled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(QTest::qWaitFor([] { return DMSorvane->IBDBVelmar->Connected(); }, 10000));
    const QRect g = form.geometry();
    // The parent searches its child's output for exactly these two lines; a change of format has
    // to be made in SorvaneStartPlace as well.
    printf("GEOMETRY=%d,%d,%d,%d\n", g.x(), g.y(), g.width(), g.height());
    printf("SCREEN=%s\n", qPrintable(form.screen()->name()));
    // Standard output is a pipe here and therefore buffered; flushing hands the lines over at
    // once.
    fflush(stdout);
}

// Screens for the offscreen platform; the first one is the primary screen (the platform makes the
// screen whose name sorts first the primary one).
QString screenJson(const QList<QRect>& screens)
{
    QStringList entries;
    // Names follow the order of the list: the first rectangle becomes "A" and thus the primary
    // screen, the second "B".
    char name = 'A';
    for (const QRect& r : screens)
        entries << QStringLiteral(R"({"name": "%1", "x": %2, "y": %3, "width": %4, "height": %5, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})")
                       .arg(QChar::fromLatin1(name++))
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
    return QStringLiteral(R"({"screens": [%1]})").arg(entries.join(QStringLiteral(", ")));
}

// Changes only a copy of the environment meant for a child process. Scaling is switched off so
// that window coordinates equal the pixels given in the screen file.
QProcessEnvironment mitBildschirmen(const QString& jsonFile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + jsonFile);
    env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    return env;
}

TEST(SorvaneStartPlace, OnTheOnlyScreenCentredOnTheSecondScreenAtItsEdgePlus200And100)
{
    struct Case {
        const char* was;
        QList<QRect> screens; // the first one is the primary screen
        QRect erwartet;
        const char* bildschirm; // the screen the window stands on
    };
    // In each case the window stands 200 to the right of and 100 below its screen's corner and is
    // 400 narrower and 200 lower than the screen. For the last case: 1280 + 200 = 1480, 56 + 100 =
    // 156, 1920 - 400 = 1520, 1080 - 200 = 880. On a single screen these margins are equal on both
    // sides, hence centred.
    const Case cases[] = {
        {"one screen 1920 x 1080", {{0, 0, 1920, 1080}}, {200, 100, 1520, 880}, "A"},
        {"one screen 1280 x 1024", {{0, 0, 1280, 1024}}, {200, 100, 880, 824}, "A"},
        {"second screen right of the primary", {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}, {2120, 100, 1520, 880}, "B"},
        {"second screen left of the primary", {{1280, 0, 1920, 1080}, {0, 0, 1280, 1024}}, {200, 100, 880, 824}, "B"},
        {"second screen lower and larger", {{0, 0, 1280, 1024}, {1280, 56, 1920, 1080}}, {1480, 156, 1520, 880}, "B"},
    };
    // Must come before the child's environment is put together, because the child finds the
    // installation through the inherited variables.
    TestInstallation::instance();
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        const QString json = dir.filePath(QStringLiteral("screens.json"));
        QFile f(json);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(screenJson(c.screens).toUtf8());
        // Closed before the child starts, so that the complete file is on disk when the child
        // reads it.
        f.close();
        // The platform plugin takes its screens when the application object is created, so each
        // arrangement needs a process of its own.
        QProcess child;
        QProcessEnvironment env = mitBildschirmen(json);
        env.insert(QStringLiteral("SORVANE_PROBE"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SorvaneStartProbe.*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAll());
        // A failed assertion in the probe gives a non-zero code. A skipped probe would still end
        // with 0, but then the geometry line is absent and the check below fails.
        ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
        const QString erwartet = QStringLiteral("GEOMETRY=%1,%2,%3,%4\n")
                                     .arg(c.erwartet.x())
                                     .arg(c.erwartet.y())
                                     .arg(c.erwartet.width())
                                     .arg(c.erwartet.height());
        EXPECT_TRUE(out.contains(erwartet)) << "expected " << erwartet.toStdString() << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("SCREEN=%1\n").arg(QLatin1String(c.bildschirm)))) << out.toStdString();
    }
}

// --- the real program ---

// Live processes whose image is the display program and that run on the given installation.
QList<qint64> sorvaneProzesse(const QString& installation = {})
{
    QList<qint64> pids;
    // Built as a complete environment entry, so the path must be spelled just as the process
    // received it, including any closing slash. With an empty installation the value is not used
    // and display programs of every installation count.
    const std::string home = ("QUENDAL_HOME=" + installation).toLocal8Bit().toStdString();
    for (const pid_t pid : allePids()) {
        const ProcOrdner p(pid);
        // The name is taken from the executable the process runs, not from its command line, so
        // the folder it was started from or through which link makes no difference.
        if (QFileInfo(QString::fromLocal8Bit(p.verweis("exe"))).fileName() != QLatin1String("sorvane") || !p.lebt())
            continue;
        if (!installation.isEmpty()) {
            const auto env = p.eintraege("environ");
            if (std::find(env.begin(), env.end(), home) == env.end())
                continue;
        }
        pids << pid;
    }
    return pids;
}

TEST(SorvaneServer, StartsTheInstallationsOwnServerAlsoWhileAnotherServerRuns)
{
    // The test server is a process named firebird, as the system's own service would be.
    TestInstallation::instance();
    // The case under test: a server is running, but not the one of the other installation. A check
    // by process name alone would be satisfied by it.
    ASSERT_TRUE(processExists(QStringLiteral("firebird")));
    AndereInstallation andere;
    const QByteArray home = qgetenv("QUENDAL_HOME");
    // This test does not set FIREBIRD itself, but puts it back at the end, so that a change made
    // while the other installation is in use does not reach later tests.
    const QByteArray client = qgetenv("FIREBIRD");
    qputenv("QUENDAL_HOME", andere.folder().toLocal8Bit());
    {
        TFormSorvane f({QStringLiteral("warten")});
        EXPECT_TRUE(DatenbankServerLaeuft(andere.serverRoot()));
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(andere.port()));
        // A connection shows more than a running process: the port of this installation must
        // already accept.
        EXPECT_TRUE(s.waitForConnected(3000)) << "the installation's server does not listen";
    }
    qputenv("QUENDAL_HOME", home);
    qputenv("FIREBIRD", client);
}

// After a crash of the server Sorvane's start waits, under the hourglass, for a repair that takes
// longer than the pause after starting it, as Quendal's does: the server accepts when the window
// stands.
TEST(SorvaneServer, AStartAfterACrashWaitsForASlowRepair)
{
    auto& inst = TestInstallation::instance();
    // Set up before the server is killed, so that it is in place when the form's constructor
    // starts the server again. It stays until the end because its record is read last.
    const LangsameReparatur reparatur(4);
    inst.killServer();
    ASSERT_FALSE(DatenbankServerLaeuft(inst.folder() + QStringLiteral("firebird")));
    QElapsedTimer uhr;
    uhr.start();
    {
        TFormSorvane f({QStringLiteral("warten")});
        // The clock started before the constructor, so a shorter time would mean the window stood
        // before the 4-second repair was over.
        EXPECT_GE(uhr.elapsed(), 4000) << "not waited for the repair";
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(inst.port()));
        EXPECT_TRUE(s.waitForConnected(3000)) << "the server does not accept";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass stayed";
    }
    // Exactly one beginning and one end for the installation's database: the repair ran once and
    // was not cut off.
    EXPECT_EQ(reparatur.protokoll(), (QStringList{"begin " + inst.databaseFile(), "end " + inst.databaseFile()}));
}

// Ends the given processes by their ids, whatever a test left running.
struct Aufraeumen {
    // A pointer, not a copy: the list may be filled after this object is made, and clearing it
    // disarms the destructor. Processes that have ended must be taken out, since the system can
    // give their ids to others.
    QList<qint64>* pids;
    ~Aufraeumen()
    {
        for (qint64 pid : *pids)
            ::kill(pid_t(pid), SIGKILL);
    }
};

// The test's own connection is left out. The ids come back as text and are compared with process
// ids turned into strings.
QStringList angemeldetePids(TestConnection& db)
{
    return db.rows(QStringLiteral("select MON$REMOTE_PID from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection"));
}

class SorvaneProgramm : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& inst = TestInstallation::instance();
        // The tests count display programs and expect none at first, so one already running would
        // distort them. Skipping here also skips the test body.
        if (!sorvaneProzesse().isEmpty())
            GTEST_SKIP() << "another display program runs on this machine";
        // A link left by an earlier test has to go first, because creating a link fails where a
        // file already exists.
        QFile::remove(inst.folder() + QStringLiteral("sorvane"));
        ASSERT_TRUE(QFile::link(QStringLiteral(SORVANE_PROGRAMM), inst.folder() + QStringLiteral("sorvane")));
        // With the table empty, the default row counted by `linieSpiel` is the sign that a display
        // has been activated: "0" before, "1" after.
        db.exec(QStringLiteral("delete from DARSTELLUNG"));
        json = screens.filePath(QStringLiteral("screens.json"));
        QFile f(json);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(screenJson({{0, 0, 1920, 1080}}).toUtf8());
    }
    // The display's activation adds the missing default rows of the layout, among them this one.
    QString linieSpiel() { return db.scalar(QStringLiteral("select count(*) from DARSTELLUNG where NAME = 'Linie-Spiel'")); }

    TestConnection db;
    QTemporaryDir screens;
    QString json;
};

TEST_F(SorvaneProgramm, QuendalStartsTheDisplayProgramWhichShowsAtOnceAndEndsIt)
{
    auto& inst = TestInstallation::instance();
    QTemporaryDir runtime; // Quendal's single-instance lock of its own
    // Put back afterwards: a later program would make the removed folder anew (Qt makes a missing
    // runtime folder) and leave it.
    Umgebung laufzeit("XDG_RUNTIME_DIR", runtime.path());
    // The program inherits the environment: one screen of 1920 x 1080 at scale 1. Set before the
    // main window starts its sound thread, and only a variable the environment holds already.
    Umgebung bildschirm("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=") + json);
    quendal::TFormQuendal quendal;
    ASSERT_FALSE(quendal.Beendet);
    quendal.BitBtnAnzeigeStarten->click();

    QList<qint64> eigene;
    Aufraeumen aufraeumen{&eigene};
    // The predicate stores each new result in `eigene`, so as soon as a process is found the
    // cleanup object above already knows it, even if a later assertion leaves the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(eigene = sorvaneProzesse(inst.folder())).isEmpty(); }, 10000));
    ASSERT_EQ(eigene.size(), 1);
    // The link target has no closing slash while the installation's folder has one, so it is added
    // before comparing.
    EXPECT_EQ(QString::fromLocal8Bit(ProcOrdner(pid_t(eigene[0])).verweis("cwd")) + QLatin1Char('/'), inst.folder());
    // Started without arguments: the display window opens at once and its activation writes the layout's default rows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return linieSpiel() == QLatin1String("1"); }, 15000)) << "no display was shown";
    EXPECT_TRUE(angemeldetePids(db).contains(QString::number(eigene[0])));

    SeenDialog seen;
    // Prepared before the click, because the message is modal and the click returns only after it
    // has been answered.
    clickInNextDialog(QStringLiteral("BitBtnAbbrechen"), &seen);
    quendal.BitBtnAnzeigeStarten->click();
    EXPECT_EQ(seen.text, "Die Anzeige ist bereits gestartet !");
    // Gives a wrongly started second program time to appear before the list is compared.
    QTest::qWait(300);
    EXPECT_EQ(sorvaneProzesse(inst.folder()), eigene) << "a second display program was started";

    // "Anzeige Beenden" ends this installation's display program and leaves any other alone.
    QList<qint64> andere = sorvaneProzesse();
    for (qint64 pid : eigene)
        andere.removeAll(pid);
    // The other display programs were noted just before, so the check at the end can tell whether
    // one of them was ended along with this one.
    quendal.BitBtnAnzeigeBeenden->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sorvaneProzesse(inst.folder()).isEmpty(); }, 10000));
    // The process has ended, so its id must no longer be signalled by the cleanup.
    eigene.clear();
    EXPECT_FALSE(processExists(inst.folder() + QStringLiteral("sorvane")));
    for (qint64 pid : andere)
        EXPECT_TRUE(prozessLebt(pid_t(pid))) << "another display program was ended";
}

TEST_F(SorvaneProgramm, WithAnArgumentTheProgramOpensTheDatabaseAndWaits)
{
    QProcess p;
    QProcessEnvironment env = mitBildschirmen(json);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(SORVANE_PROGRAMM), {QStringLiteral("warten")});
    ASSERT_TRUE(p.waitForStarted(5000));
    QList<qint64> eigene{p.processId()};
    Aufraeumen aufraeumen{&eigene};
    // An attachment carrying the program's process id shows that this very program, and not some
    // other client, has opened the database.
    ASSERT_TRUE(QTest::qWaitFor([&] { return angemeldetePids(db).contains(QString::number(p.processId())); }, 15000))
        << p.readAll().toStdString();
    // The display would write its default rows soon after opening, so some time has to pass before
    // their absence says anything.
    QTest::qWait(1000);
    EXPECT_EQ(linieSpiel(), "0") << "the display was shown although the program should wait";
    EXPECT_EQ(p.state(), QProcess::Running);
    p.kill();
    EXPECT_TRUE(p.waitForFinished(5000));
    // Only after the wait has confirmed the end is the id dropped; if an assertion fails earlier,
    // the cleanup still ends the program.
    eigene.clear();
}

} // namespace
