// The information dialog: every line against the real source it reports, the order of the lines,
// and a failing line that stops the filling.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

#include "DialogAnswer.h"
#include "FormInfo.h"
#include "IBDatabaseInfo.h"
#include "Installation.h"
#include "ProgramVersion.h"
#include "TestDatabase.h"
#include "VersionInfo.h"

namespace {

// Checks the information dialog by showing it modally and comparing its labels with values
// obtained by a second route: isql, the hostname command, files of the system and Qt itself.
// zeigeUndLies arms a handler for the next dialog, shows the form and returns the label texts by
// object name, the names listed here. The InfoDialog fixture gives each test its own database
// object, while the installation behind it is shared, so a test that changes the database or the
// environment has to put it back. Resolution over several screens is measured in a child process,
// which runs this same executable with another screen setup.
const char* const kLines[] = {"ProductName", "Version", "LDatenbank", "LSpeicher", "LWindows", "LWindowsAufloesung", "LIP",
                              "LComputername", "LInstallationsordner", "LModul", "LServerClientMapping"};

// A connection as the programs make it: the installation's settings and database file.
void verbinde(TIBDatabase* d)
{
    // Settings are loaded on each call rather than once per suite, so the values belong to the
    // installation that is current when the hook runs.
    const Einstellungen e = Einstellungen::laden();
    SetzeFirebirdClient();
    d->DatabaseName = LokaleDatenbank();
    d->UserName = e.datenbankBenutzer;
    d->Password = e.datenbankPasswort;
}

// Shows the dialog modally, records the text of every line while it is shown, and presses OK.
std::map<std::string, QString> zeigeUndLies(TIBDatabaseInfo* info, const QString& produkt, QString* fehler = nullptr)
{
    // A label that is not found gets no entry, so a later t.at() with its name throws and fails
    // the test instead of comparing an empty text.
    std::map<std::string, QString> texte;
    // Holds texte by reference. That is sound because the handler runs while zeige() below is
    // still blocking, before texte is returned.
    auto lies = [&texte](QWidget* w) {
        for (const char* n : kLines)
            if (auto* l = w->findChild<QLabel*>(QString::fromLatin1(n)))
                texte[n] = l->text();
        auto* ok = w->findChild<QPushButton*>(QStringLiteral("BitBtnAbbrechen"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), "OK");
        ok->click();
    };
    // A caller that passes fehler expects a message box before the dialog can be read; without it
    // the first dialog to appear is taken to be the form itself.
    if (fehler) {
        // The error message comes first, on top of the dialog; the lines are read after it.
        answerNextDialog([=](QWidget* box) {
            *fehler = box->objectName() + QLatin1Char('|') + static_cast<QMessageBox*>(box)->text();
            // The next handler has to be armed before accept(), because closing the box hands
            // control back to the dialog. The copy of lies made by [=] still refers to the same
            // texte.
            answerNextDialog(lies);
            static_cast<QMessageBox*>(box)->accept();
        });
    } else {
        // Arming comes before zeige(), which returns only after the dialog is closed; a handler
        // set afterwards would come too late.
        answerNextDialog(lies);
    }
    TFormInfo::zeige(nullptr, info, produkt);
    return texte;
}

// Values the database server reports to isql, a client of its own.
std::map<QString, QString> serverWerte()
{
    auto& inst = TestInstallation::instance();
    QProcess p;
    QStringList env = QProcess::systemEnvironment();
    // Points the Firebird client library that isql loads at the client folder of the test
    // installation. folder() ends with a slash, so the path is simply appended.
    env << QStringLiteral("FIREBIRD=") + inst.folder() + QStringLiteral("firebird/client");
    p.setEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"), inst.password(),
             inst.databaseFile()});
    // With "set list on" isql prints one column per line, name first and value after it, which is
    // the form the loop below takes apart.
    p.write("set list on;\n"
            "select rdb$get_context('SYSTEM', 'ENGINE_VERSION') as ENGINE, MON$SQL_DIALECT as DIALECT,"
            " MON$PAGE_SIZE as PAGESIZE, MON$ODS_MAJOR as ODSMAJOR, MON$ODS_MINOR as ODSMINOR from MON$DATABASE;\n");
    // End of input makes isql finish; without it the process would keep waiting for further
    // statements until the timeout.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    std::map<QString, QString> werte;
    for (const QString& line : QString::fromUtf8(p.readAll()).split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        // A line such as "DIALECT      3" is simplified to two words and stored as DIALECT = 3.
        // Blank lines and anything with another number of words are passed over, so a failed start
        // gives an empty map, which the caller checks through ENGINE.
        if (f.size() == 2)
            werte[f[0]] = f[1];
    }
    return werte;
}

class InfoDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestInstallation::instance(); }
    void SetUp() override { db.BeforeConnect = verbinde; }
    TIBDatabase db;
    // Holds a pointer to db, so it must stay declared after it: members are built in this order
    // and destroyed in reverse.
    TIBDatabaseInfo info{&db};
};

TEST_F(InfoDialog, EveryLineComesFromItsSource)
{
    // ASSERT on the next line, since every later server.at() would throw if isql had delivered
    // nothing.
    const auto server = serverWerte();
    ASSERT_TRUE(server.count(QStringLiteral("ENGINE"))) << "isql gave no answer";
    const auto t = zeigeUndLies(&info, QStringLiteral("Sorvane"));

    EXPECT_EQ(t.at("ProductName"), "Sorvane");
    EXPECT_EQ(t.at("Version"), QStringLiteral("Version ") + QStringLiteral(QUENDAL_FILE_VERSION));
    // The version compiled into the test and the one read from the executable must both match the
    // label, which also ties the two to each other.
    EXPECT_EQ(t.at("Version"), QStringLiteral("Version ") + DateiVersion(QCoreApplication::applicationFilePath()));

    // Nothing stands between "Client:" and "PageSize:" but five spaces; the client part of the
    // line carries no value.
    EXPECT_EQ(t.at("LServerClientMapping"), QStringLiteral("SQL-Dialect Server: ") + server.at("DIALECT") +
                                                QStringLiteral("    Client:     PageSize: ") + server.at("PAGESIZE"));
    // Fixed values beside the comparison above: dialect 3 and a page size of 8192 are what the
    // test database is expected to have.
    EXPECT_EQ(t.at("LServerClientMapping"), "SQL-Dialect Server: 3    Client:     PageSize: 8192");
    EXPECT_EQ(t.at("LDatenbank"), QStringLiteral("Firebirdversion: ") + server.at("ENGINE"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Firebirdversion: 3\\.\\d+\\.\\d+$")).match(t.at("LDatenbank")).hasMatch())
        << t.at("LDatenbank").toStdString();

    const auto speicher = QRegularExpression(QStringLiteral("^Datenbankspeicher: (\\d+) KB - Servermode: Super - ODS: (\\d+)\\.(\\d+)$"))
                              .match(t.at("LSpeicher"));
    // The memory figure changes from run to run, so it only has to be positive; the two ODS
    // numbers are compared exactly with the server's.
    ASSERT_TRUE(speicher.hasMatch()) << t.at("LSpeicher").toStdString();
    EXPECT_GT(speicher.captured(1).toLongLong(), 0);
    EXPECT_EQ(speicher.captured(2), server.at("ODSMAJOR"));
    EXPECT_EQ(speicher.captured(3), server.at("ODSMINOR"));

    QString ordner = TestInstallation::instance().folder();
    // Takes off the trailing slash, since the label shows the folder without it and in lower case.
    ordner.chop(1);
    EXPECT_EQ(t.at("LInstallationsordner"), QStringLiteral("Installationsordner: ") + ordner.toLower());
    EXPECT_EQ(t.at("LModul"), QStringLiteral("Modul: ") + QCoreApplication::applicationFilePath().toLower());

    // Name and version of the system as the system itself describes them.
    QString prettyName;
    // mid(12) skips the twelve characters of PRETTY_NAME= and the quotes are removed, so
    // PRETTY_NAME="Abc 1" gives Abc 1.
    QFile osRelease(QStringLiteral("/etc/os-release"));
    if (osRelease.open(QIODevice::ReadOnly))
        for (const QString& l : QString::fromUtf8(osRelease.readAll()).split(QLatin1Char('\n')))
            if (l.startsWith(QLatin1String("PRETTY_NAME=")))
                prettyName = l.mid(12).remove(QLatin1Char('"'));
    EXPECT_TRUE(t.at("LWindows").startsWith(QStringLiteral("Windows: ") + prettyName + QStringLiteral(" ("))) << t.at("LWindows").toStdString();
    EXPECT_TRUE(t.at("LWindows").contains(QSysInfo::kernelVersion()));
    EXPECT_TRUE(t.at("LWindows").endsWith(QLatin1String("-bit Edition)")));

    // The test's screen: the one offscreen screen of 800 x 800 at 96 dots per inch.
    const QScreen* s = QGuiApplication::primaryScreen();
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    EXPECT_EQ(t.at("LWindowsAufloesung"), QStringLiteral("Bilschirmauflösung: %1 x %2 - 96 DPI")
                                               .arg(s->geometry().width())
                                               .arg(s->geometry().height()));

    // The addresses and the name as the system's own tools report them.
    QProcess host;
    // hostname -I leaves out loopback addresses but may mix IPv4 and IPv6. The loop keeps the IPv4
    // ones in the order given, because the label is compared as one joined string.
    host.start(QStringLiteral("hostname"), {QStringLiteral("-I")});
    host.waitForFinished(5000);
    QStringList v4;
    for (const QString& a : QString::fromUtf8(host.readAll()).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (QHostAddress(a).protocol() == QAbstractSocket::IPv4Protocol)
            v4 << a;
    EXPECT_EQ(t.at("LIP"), QStringLiteral("IP-Adresse: ") + v4.join(QStringLiteral(", ")));
    QFile name(QStringLiteral("/proc/sys/kernel/hostname"));
    ASSERT_TRUE(name.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.at("LComputername"), QStringLiteral("Computername: ") + QString::fromUtf8(name.readAll()).trimmed());
}

TEST_F(InfoDialog, DesignAndOrderOfTheLines)
{
    // Built but never executed, so this sees the layout and the product name as the constructor
    // leaves them.
    TFormInfo d(nullptr, &info, QStringLiteral("Quendal"));
    EXPECT_EQ(d.windowTitle(), "Info");
    EXPECT_EQ(d.size(), QSize(538, 412));
    EXPECT_EQ(d.ProductName->text(), "Quendal");
    EXPECT_EQ(d.ProductName->font().pixelSize(), 24);
    EXPECT_EQ(d.Version->font().pixelSize(), 24);
    EXPECT_EQ(d.BitBtnAbbrechen->text(), "OK");
    // Beside each other on top, the information lines below them, one every 16 pixels, with two
    // empty lines before the module.
    EXPECT_EQ(d.Version->y(), d.ProductName->y());
    EXPECT_GT(d.Version->x(), d.ProductName->x() + 100);
    const QList<QLabel*> order{d.LDatenbank, d.LSpeicher, d.LWindows, d.LWindowsAufloesung, d.LIP, d.LComputername,
                               d.LInstallationsordner, d.LModul, d.LServerClientMapping};
    EXPECT_GT(order.first()->y(), d.ProductName->geometry().bottom());
    for (int i = 1; i < order.size(); ++i) {
        // Two empty lines plus the normal step make 3 x 16 = 48. The last label therefore lies 7 x
        // 16 + 48 = 160 pixels below the first.
        const int step = order[i] == d.LModul ? 48 : 16;
        EXPECT_EQ(order[i]->y() - order[i - 1]->y(), step) << order[i]->objectName().toStdString();
        EXPECT_EQ(order[i]->font().pixelSize(), 13);
    }
    EXPECT_GT(d.BitBtnAbbrechen->y(), d.Panel->geometry().bottom());
}

TEST_F(InfoDialog, LinesAreReadAgainAtEveryShowing)
{
    // One dialog shown twice: the installation folder moves and the connection is closed in between.
    db.BeforeConnect = [](TIBDatabase* c) {
        // Connection data comes straight from TestInstallation instead of through the settings, as
        // the second showing happens while QUENDAL_HOME names an empty folder.
        c->DatabaseName = TestInstallation::instance().databaseFile();
        c->UserName = QStringLiteral("SYSDBA");
        c->Password = TestInstallation::instance().password();
    };
    TFormInfo d(nullptr, &info, QStringLiteral("Quendal"));
    auto zeige = [&d] {
        QString ordner, datenbank;
        // The texts are read while the dialog is up, and the click then ends exec(). The dialog
        // object survives, so the next call shows the same one again.
        answerNextDialog([&](QWidget*) {
            ordner = d.LInstallationsordner->text();
            datenbank = d.LDatenbank->text();
            d.BitBtnAbbrechen->click();
        });
        d.exec();
        return std::pair{ordner, datenbank};
    };
    const QByteArray home = qgetenv("QUENDAL_HOME");
    const auto erste = zeige();
    // Showing the dialog has opened the connection. An abort here is harmless for later tests, as
    // the environment is not yet changed.
    ASSERT_TRUE(db.Connected());
    db.Close();
    QTemporaryDir anderer;
    qputenv("QUENDAL_HOME", anderer.path().toLocal8Bit());
    const auto zweite = zeige();
    // Put back before the comparisons, so that their outcome has no influence on the tests that
    // follow in this process.
    qputenv("QUENDAL_HOME", home);
    // QUENDAL_HOME ends with a slash, which chopped(1) removes; QTemporaryDir::path() has none, so
    // the next line compares it whole.
    EXPECT_EQ(erste.first, QStringLiteral("Installationsordner: ") + QString::fromLocal8Bit(home).toLower().chopped(1));
    EXPECT_EQ(zweite.first, QStringLiteral("Installationsordner: ") + anderer.path().toLower());
    EXPECT_TRUE(db.Connected());
    EXPECT_TRUE(zweite.second.startsWith(QLatin1String("Firebirdversion: 3."))) << zweite.second.toStdString();
}

TEST_F(InfoDialog, AServerWithoutTheConfigTableStopsTheFillingAtTheMemoryLine)
{
    auto& inst = TestInstallation::instance();
    inst.isql(QStringLiteral("drop view RDB$CONFIG;"));
    // The database is shared by the suite, so the destructor recreates the view however the test
    // is left, including an ASSERT or an exception from t.at(). RDB$DATABASE holds exactly one
    // row, hence the view yields the single entry ServerMode = Super, which the memory line in
    // EveryLineComesFromItsSource relies on.
    struct Restore {
        ~Restore()
        {
            TestInstallation::instance().isql(QStringLiteral(
                "create view RDB$CONFIG (RDB$CONFIG_ID, RDB$CONFIG_NAME, RDB$CONFIG_VALUE) as "
                "select cast(0 as integer), cast('ServerMode' as varchar(63)), cast('Super' as varchar(255)) from RDB$DATABASE;"));
        }
    } restore;

    QString fehler;
    const auto t = zeigeUndLies(&info, QStringLiteral("Sorvane"), &fehler);
    // The part before the bar is the object name of the message box, the part after it its text,
    // as put together in zeigeUndLies.
    EXPECT_TRUE(fehler.startsWith(QLatin1String("Anwendungsfehler|"))) << fehler.toStdString();
    EXPECT_TRUE(fehler.contains(QLatin1String("RDB$CONFIG"))) << fehler.toStdString();
    // Lines 1 and 2 stand; from line 3 on every line keeps its design text.
    EXPECT_TRUE(t.at("LServerClientMapping").startsWith(QLatin1String("SQL-Dialect Server: 3")));
    EXPECT_TRUE(t.at("LDatenbank").startsWith(QLatin1String("Firebirdversion: 3.")));
    // The design text of each of these labels equals its object name, so an untouched label can be
    // recognised by it. ProductName is not in the list because it is set independently of the
    // filling.
    for (const char* n : {"LSpeicher", "LInstallationsordner", "LWindows", "LWindowsAufloesung", "LIP", "LComputername",
                          "LModul", "Version"})
        EXPECT_EQ(t.at(n), QString::fromLatin1(n));
}

TEST(LocalIPs, OnlyIPv4AddressesInListOrder)
{
    struct Case {
        QStringList adressen;
        QString text;
    };
    const Case cases[] = {
        {{}, QString()},
        {{QStringLiteral("fd00::2"), QStringLiteral("fe80::1")}, QString()},
        {{QStringLiteral("192.0.2.7")}, QStringLiteral("192.0.2.7")},
        {{QStringLiteral("10.0.0.1"), QStringLiteral("fd00::2"), QStringLiteral("192.168.1.5"), QStringLiteral("172.16.0.3")},
         QStringLiteral("10.0.0.1, 192.168.1.5, 172.16.0.3")},
    };
    for (const Case& c : cases) {
        QList<QHostAddress> list;
        for (const QString& a : c.adressen)
            list << QHostAddress(a);
        EXPECT_EQ(IPv4Liste(list), c.text) << c.adressen.join(' ').toStdString();
    }
}

// Run in a child process with two screens: prints the resolution line of a real dialog.
TEST(InfoScreensProbe, PrintResolutionLine)
{
    // In a normal run the variable is absent and the test is skipped; only the parent test below
    // sets it.
    if (qEnvironmentVariableIsEmpty("INFO_PROBE"))
        GTEST_SKIP() << "runs only as the child of ResolutionCoversEveryScreen";
    TIBDatabase db;
    db.BeforeConnect = verbinde;
    TIBDatabaseInfo info(&db);
    const auto t = zeigeUndLies(&info, QStringLiteral("Sorvane"));
    // The RESOLUTION= prefix lets the parent find this line among the output of the test
    // framework.
    printf("RESOLUTION=%s\n", t.at("LWindowsAufloesung").toUtf8().constData());
    fflush(stdout);
}

TEST_F(InfoDialog, ResolutionCoversEveryScreen)
{
    // A child process is needed because Qt sets up its screens from the platform plugin when the
    // application starts.
    QTemporaryDir dir;
    QFile json(dir.filePath(QStringLiteral("screens.json")));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    // The right-hand screen is listed first and is the lower one, so the expected size cannot come
    // from a single entry or from adding the heights.
    json.write(R"({"screens": [
        {"name": "Zweiter", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 120, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Erster", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 120, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Closing writes the buffered text to disk before the child opens the file.
    json.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + json.fileName());
    env.insert(QStringLiteral("INFO_PROBE"), QStringLiteral("1"));
    // Device pixels as the screens report them, not scaled by the dots per inch.
    env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter restricts the child to the probe, so it does not start this test again.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=InfoScreensProbe.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAll());
    // Exit code 0 alone proves little, as a skipped probe also ends with it; the printed line
    // checked below is the actual evidence.
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
    // 1920 + 1280 wide, as high as the higher screen.
    EXPECT_TRUE(out.contains(QStringLiteral("RESOLUTION=Bilschirmauflösung: 3200 x 1080 - 120 DPI\n"))) << out.toStdString();
}

} // namespace
