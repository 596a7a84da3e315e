// Download and upload against a central database served by the test's own database server: the
// central version check, every refusal of the download, the upload with its question, and a match
// day from the start-up download through a played match to the results file stored centrally.
// Mouse clicks of these tests enter through the window, as the window system's do.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include "ConsoleFixture.h"
#include "DMQuendal.h"
#include "Datei.h"
#include "DialogAnswer.h"
#include "Dialogs.h"
#include "DialogRecorder.h"
#include "FormDownload.h"
#include "FormQuendal.h"
#include "FormSpielen.h"
#include "FormUpload.h"
#include "FormWettbewerbImport.h"
#include "Installation.h"
#include "InternetSettings.h"
#include "LocalHttpServer.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "Werkzeughuelle.h"
#include "Xml.h"
#include "ZentraleDatenbank.h"

// QString lives in the global namespace, and gtest finds PrintTo() by argument-dependent lookup,
// so this overload has to stand out here and not in the unnamed namespace below. With it a failed
// comparison shows the text in quotes, which makes leading and trailing blanks visible.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using quendal::TFormQuendal;

const QString kCode = QStringLiteral("PROBE-2026");
const QString kName = QStringLiteral("Kreispokal Radball Kelbach 2026");
// Expected messages are written as one entry of DialogRecorder::summary() looks: window title, " |
// ", text. This constant and kUpload are therefore title plus separator, to be completed with a
// text, while kImportiert and kVorhanden are whole entries.
const QString kMeldung = QStringLiteral("Quendal   ---   Meldung | ");
const QString kImportiert = QStringLiteral("Wettbewerb Importieren - Meldung | Turnier wurde erfolgreich importiert !");
const QString kKeinWettbewerb = kMeldung + QStringLiteral("Zu diesem Code ist KEIN Wettbewerb vorhanden!!!");
const QString kVersion = kMeldung + QStringLiteral("Die Version des Programms passt NICHT, bitte downloaden Sie zuerst Quendal neu!");
const QString kUpload = QStringLiteral("QuendalErgebnisse Upload   ---   Meldung | ");
const QString kCodePasstNicht = kUpload + QStringLiteral("Daten konnten NICHT hochgeladen werden: Code passt NICHT!");
const QString kVorhanden = QStringLiteral("Download   ---   Meldung | Vorhandene Daten müssen erst gelöscht werden!");

// Read anew from the source tree at each call, so a test may alter its copy with replace() and
// still compare with the unaltered bytes afterwards.
QByteArray probeDatei() { return lies(QStringLiteral(QUENDAL_SOURCE_DIR "/db/probewettbewerb.xml")); }

// [Zentral] of the settings file for one test, put back afterwards.
class ZentralEinstellung {
public:
    // The previous value is fetched before the new one is written. The QSettings object ends with
    // the constructor and thereby writes its change to the file, so that a reader which opens the
    // settings file later finds it.
    ZentralEinstellung(const QString& key, const QString& value) : m_key(QStringLiteral("Zentral/") + key)
    {
        QSettings s(EinstellungsDatei(), QSettings::IniFormat);
        m_alt = s.value(m_key).toString();
        s.setValue(m_key, value);
    }
    ~ZentralEinstellung() { QSettings(EinstellungsDatei(), QSettings::IniFormat).setValue(m_key, m_alt); }

private:
    QString m_key, m_alt;
};

// Files of this process may grow to `bytes` only, for as long as it lives: a longer write fails
// with the system's error as on a full disk, with no mount needed.
class Dateigrenze {
public:
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write beyond the
    // limit returns EFBIG instead, which is the error the tests look for in the message. The
    // earlier handler is kept for the destructor.
    explicit Dateigrenze(rlim_t bytes) : m_signal(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_alt);
        rlimit neu = m_alt;
        // Lowers the soft limit and leaves the hard limit as it was: a process without privileges
        // may raise its soft limit again up to the hard one, but could not raise a lowered hard
        // limit, and the destructor would then fail to restore it.
        neu.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &neu);
    }
    ~Dateigrenze()
    {
        // The limit goes back before the signal handler does. In the other order a write between
        // the two calls could meet the small limit with the default action in force, and end the
        // process.
        setrlimit(RLIMIT_FSIZE, &m_alt);
        std::signal(SIGXFSZ, m_signal);
    }
    // A copy would restore limit and signal when it ends, while the original is still meant to be
    // in force.
    Dateigrenze(const Dateigrenze&) = delete;
    Dateigrenze& operator=(const Dateigrenze&) = delete;

private:
    rlimit m_alt{};
    void (*m_signal)(int);
};

// Mode bits of a file, e.g. 0600.
unsigned modus(const QString& pfad)
{
    // The mask removes the file type, so a regular file with st_mode 0100600 gives 0600. Set-user,
    // set-group and sticky bits remain and would show in a comparison. If stat() fails the result
    // is 0, which differs from the 0600 the tests expect, so an absent file fails the check.
    struct stat st {};
    return ::stat(QFile::encodeName(pfad).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// Names in the installation folder that start with the given text (hidden ones too).
QStringList imOrdner(const QString& anfang)
{
    QStringList out;
    // Folders are listed along with files, so a folder under the searched name counts as a
    // leftover too. QDir leaves out names with a leading dot unless Hidden is given, and the tests
    // search for such names.
    for (const QString& n : QDir(Installationsordner()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (n.startsWith(anfang))
            out << n;
    return out;
}

// Runs the given step when the scope ends, also when an assertion ended the test.
struct Danach {
    // The step runs in the destructor, and locals are destroyed in the reverse order of their
    // declaration. Whatever the step captures by reference must therefore be declared before the
    // Danach object. An exception leaving the step would end the program, since destructors are
    // noexcept.
    std::function<void()> schritt;
    ~Danach() { schritt(); }
};

// Fixture for tests that need the central and the local side. One TDMQuendal object serves a whole
// suite, while SetUp() empties the data and removes the transfer files before each test. Upload
// derives from it and forms a suite of its own, so the static set-up and tear-down run once more
// for that suite and dm is created anew.
class Austausch : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestZentrale::instance();
        dm = new TDMQuendal;
        // Ending the program is replaced by counting. The version check can then ask for the end
        // without taking the test process with it, and CentralVersionCheck reads the number. The
        // lambda captures nothing and touches a static member, so it stays valid after the suite.
        TFormQuendal::ProgrammEnde = [] { ++enden; };
    }
    static void TearDownTestSuite()
    {
        delete dm;
        dm = nullptr;
    }
    void SetUp() override
    {
        // dm outlives the single test, so a connection that an aborted test left open would carry
        // over into this one. Both are closed before any data is emptied.
        dm->IBDBVelmar->Close();
        dm->IBDBExtern->Close();
        leereLokaleWettbewerbsdaten();
        z.leeren();
        // Several tests conclude from the presence, absence or content of these two files what the
        // program did. A file of an earlier test would falsify that.
        QFile::remove(TFormDownload::DownloadDatei());
        QFile::remove(TFormUpload::ErgebnisDatei());
        enden = 0;
    }
    void TearDown() override { c.db.Close(); z.db.Close(); }

    // Types the code into a shown download dialog, presses Download; the messages shown, the
    // result, and whether the dialog stayed open.
    QStringList lade(const QString& code, int* ergebnis = nullptr, bool* offen = nullptr)
    {
        // The recorder belongs to this one call, so the list returned holds the messages of a
        // single press. It has to exist before click(), because the messages appear and are dealt
        // with inside that call.
        DialogRecorder dialogs;
        TFormDownload d;
        d.show();
        d.EToken->setText(code);
        d.BitBtnDownLoad->click();
        // Result and visibility are read before reject() below, which sets the result and hides
        // the dialog itself and would wipe out what the download left.
        if (ergebnis)
            *ergebnis = d.result();
        if (offen)
            *offen = d.isVisible();
        d.reject();
        // Checked here for all callers: whether the download succeeded, was refused or broke off,
        // no central connection may remain once the dialog is gone.
        EXPECT_FALSE(dm->IBDBExtern->Connected()) << "closed with the dialog";
        return dialogs.summary();
    }

    static TDMQuendal* dm;
    static int enden;
    TestZentrale& z = TestZentrale::instance();
    TestConnection c;
};
TDMQuendal* Austausch::dm = nullptr;
int Austausch::enden = 0;

// Runs a table of refusals through the same steps. Every case expects exactly one message, a
// dialog that stays open without mr::Ok, and a local database without a new row.
TEST_F(Austausch, DownloadRefusals)
{
    struct Case {
        const char* what;
        QString code;
        // Prepares the central database. It is called in the loop after the clearing, not when the
        // table is built, so what one case sets up is not wiped by the clearing meant for it.
        std::function<void()> vorher;
        QString meldung;
    };
    // Returns the preparing step instead of running it. art and abgelaufen are parameters that end
    // with the outer call, so the inner lambda takes copies; by reference they would dangle when
    // the loop runs it.
    const auto anbieten = [&](const QString& art = QStringLiteral("Spieltag"), const QString& abgelaufen = QStringLiteral("0")) {
        return [&, art, abgelaufen] { z.anbieten(kCode, kName, probeDatei(), art, abgelaufen); };
    };
    // Declared ahead of the table because a case fills it. The setting has to outlast the
    // preparing step and hold during lade(), which a local object inside that lambda would not do.
    std::unique_ptr<InternetSettings> offline;
    const Case cases[] = {
        {"blanks only", QStringLiteral("   "), anbieten(), kMeldung + QStringLiteral("Code darf NICHT leer sein!!!")},
        {"no internet", kCode,
         [&] {
             z.anbieten(kCode, kName, probeDatei());
             // An empty ErreichbarkeitsHost makes the program consider itself offline, although
             // the offer was made and the central server runs. So the refusal comes from the
             // connection test alone.
             offline = std::make_unique<InternetSettings>(QMap<QString, QString>{{QStringLiteral("ErreichbarkeitsHost"), QString()}});
         },
         kMeldung + QStringLiteral("Keine Internetverbindung vorhanden!!!")},
        {"central version with a trailing blank", kCode,
         [&] {
             z.anbieten(kCode, kName, probeDatei());
             // SQL comparison pads with blanks, so in a where clause '1.0.1 ' equals '1.0.1'. That
             // this case is refused shows that the version is compared more strictly than SQL's =
             // would do.
             z.exec(QStringLiteral("update SOFTWAREVERSION set DATENBANK = DATENBANK || ' '"));
         },
         kVersion},
        {"no version row", kCode,
         [&] {
             // An absent version row leads to the same message as a different version: the
             // download needs a positive match.
             z.anbieten(kCode, kName, probeDatei());
             z.exec(QStringLiteral("delete from SOFTWAREVERSION"));
         },
         kVersion},
        {"unknown code", QStringLiteral("PROBE-2027"), anbieten(), kKeinWettbewerb},
        {"code in other letter case", QStringLiteral("probe-2026"), anbieten(), kKeinWettbewerb},
        {"code with a trailing blank", kCode + QLatin1Char(' '), anbieten(), kKeinWettbewerb},
        {"code of another kind", kCode, anbieten(QStringLiteral("Liga")), kKeinWettbewerb},
        {"expired code", kCode, anbieten(QStringLiteral("Spieltag"), QStringLiteral("1")), kKeinWettbewerb},
        {"no competition file", kCode, [&] { z.anbieten(kCode, kName, QByteArray()); },
         kMeldung + QStringLiteral("Download konnte NICHT durchgeführt werden!!!")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The cases before may have changed or deleted the SOFTWAREVERSION row. Clearing and the
        // new offer bring the central database back to a state in which only the deviation of this
        // case can cause the refusal.
        z.leeren();
        QFile::remove(TFormDownload::DownloadDatei());
        k.vorher();
        int ergebnis = -1;
        // Starts with the opposite of what is expected, so the check below fails if lade() does
        // not report the state.
        bool offen = false;
        EXPECT_EQ(lade(k.code, &ergebnis, &offen), QStringList{k.meldung});
        // Ends the offline setting, if the case made one, before the next case. Left in place, it
        // would turn the following refusals into the one about the internet connection.
        offline.reset();
        EXPECT_NE(ergebnis, int(mr::Ok));
        EXPECT_TRUE(offen);
        EXPECT_EQ(lokaleZeilen(), leereZeilen());
    }
    // The empty competition file stays behind.
    EXPECT_TRUE(QFile::exists(TFormDownload::DownloadDatei()));
    // The file is removed at the start of each round, so what lies there now comes from the last
    // case, the offer with empty content. That case has to stay last in the table for this check
    // to mean anything.
    EXPECT_EQ(lies(TFormDownload::DownloadDatei()), QByteArray());
}

// Two offers share a code that begins with a blank. The blank is neither cut off for the search
// nor for storing, the first of the two rows is taken, and the settings row already present gives
// way to the new one.
TEST_F(Austausch, DownloadStoresTheCodeAsTypedAndReplacesALeftOverSettingsRow)
{
    const QString code = QStringLiteral(" ") + kCode;
    // The expiry is passed as a null string here and not as "0", and the code still counts as
    // valid. The last argument is the address expected in APILINK below.
    z.anbieten(code, kName, probeDatei(), QStringLiteral("Spieltag"), QString(), QStringLiteral("https://live.example/api"));
    z.anbieten(code, QStringLiteral("Zweiter Wettbewerb"), probeDatei());
    // The left-over row differs from the expected one in all three columns. Since rows() must
    // return a single line, neither a second row beside it nor a partly updated one would pass.
    c.exec(QStringLiteral("insert into QUENDAL (TOKEN, APILINK, LIVEUPLOAD) values ('alt', 'x', '0')"));
    int ergebnis = -1;
    bool offen = true;
    EXPECT_EQ(lade(code, &ergebnis, &offen), QStringList{kImportiert});
    EXPECT_EQ(ergebnis, int(mr::Ok));
    EXPECT_FALSE(offen);
    EXPECT_EQ(c.rows(QStringLiteral("select TOKEN || '|' || APILINK || '|' || LIVEUPLOAD from QUENDAL")),
              QStringList{code + QStringLiteral("|https://live.example/api|1")});
    EXPECT_EQ(c.rows(QStringLiteral("select WETTBEWERBSNAME from WETTBEWERB")), QStringList{kName}) << "the first row of the code";
    EXPECT_EQ(lies(TFormDownload::DownloadDatei()), probeDatei());
}

// The lock makes inserts into SPIELE fail with a text of its own, so the failure comes in the
// middle of the import. The check on the empty tables thus proves that parts already written are
// taken back as well, and the text proves that the database's reason reaches the user.
TEST_F(Austausch, ADownloadWhoseImportFailsStoresNothingAndSaysSo)
{
    // The database refuses the matches, after the competition, its teams and persons were written.
    const EinfuegenGesperrt sperre(c, QStringLiteral("SPIELE"), QStringLiteral("Spiele gesperrt"), [] { dm->IBDBVelmar->Close(); });
    z.anbieten(kCode, kName, probeDatei());
    int ergebnis = -1;
    const QStringList meldungen = lade(kCode, &ergebnis);
    // ASSERT and not EXPECT, because the next line reads element 0 and an empty list must end the
    // test first.
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_TRUE(meldungen[0].contains(QStringLiteral("Spiele gesperrt"))) << "the database's own message";
    EXPECT_NE(ergebnis, int(mr::Ok));
    EXPECT_EQ(lokaleZeilen(), leereZeilen()) << "no competition part and no settings row";
}

TEST_F(Austausch, ACompetitionFileThatCannotBeWrittenIsAnErrorNotASuccess)
{
    z.anbieten(kCode, kName, probeDatei());
    // A folder in the file's place cannot be replaced.
    QDir().mkpath(TFormDownload::DownloadDatei() + QStringLiteral("/belegt"));
    int ergebnis = -1;
    const QStringList m = lade(kCode, &ergebnis);
    // Removed before the assertions: a failed ASSERT leaves the test at once, and the
    // QFile::remove() in SetUp() cannot remove a folder, so the following downloads would fail as
    // well.
    QDir(TFormDownload::DownloadDatei()).removeRecursively();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].contains(QStringLiteral("download.xml"))) << m[0].toStdString();
    EXPECT_NE(ergebnis, int(mr::Ok));
    EXPECT_EQ(lokaleZeilen(), leereZeilen());
}

// Two failures that must look different to the user: a server that cannot be reached gives the
// program's own connection message, a statement the server rejects gives a general error box with
// the server's text.
TEST_F(Austausch, ALostConnectionIsReportedApartFromARefusedStatement)
{
    z.anbieten(kCode, kName, probeDatei());
    {
        // Nobody listens on port 1.
        ZentralEinstellung host(QStringLiteral("Host"), QStringLiteral("127.0.0.1/1"));
        const QStringList m = lade(kCode);
        ASSERT_EQ(m.size(), 1);
        // The start up to the line break is compared; what follows the break is left open, as it
        // may vary.
        EXPECT_TRUE(m[0].startsWith(kMeldung + QStringLiteral("Keine Verbindung zur Datenbank!!!\n"))) << m[0].toStdString();
    }
    // A statement the central database refuses is the general error message.
    c.exec(QStringLiteral("insert into QUENDAL (TOKEN, APILINK, LIVEUPLOAD) values (:t, '', '1')"), {{"t", kCode}});
    // The trigger names the exception, so the exception is created first and further down dropped
    // last. Firebird refuses to drop an object that another one still uses.
    z.exec(QStringLiteral("create exception GESPERRT 'Ergebnisse gesperrt'"));
    z.exec(QStringLiteral("create trigger WE_SPERRE for WETTBEWERBEXTERN before update as begin exception GESPERRT; end"));
    // The download above failed and left no competition. This script supplies the one whose ID is
    // read below.
    TestInstallation::instance().isqlFile(QStringLiteral("sample.sql"));
    TFormUpload u;
    u.EToken->setText(kCode);
    u.Wettbewerbsname = QStringLiteral("Kreispokal Radball 2026");
    u.Wettbewerb = c.scalar(QStringLiteral("select ID from WETTBEWERB"));
    DialogRecorder dialogs;
    // Registered before the press, because click() does not return until the question has been
    // answered.
    clickInNextDialog(QStringLiteral("BitBtnJa"));
    u.BitBtnUpload->click();
    // Cleared away before the assertions, so that a failed one does not leave a trigger behind
    // that blocks updates in later tests.
    z.exec(QStringLiteral("drop trigger WE_SPERRE"));
    z.exec(QStringLiteral("drop exception GESPERRT"));
    // The question answered through clickInNextDialog() does not appear in the recorder's list, so
    // the one entry is the error. Questions answered through frageKnopf, in contrast, are
    // recorded.
    ASSERT_EQ(dialogs.seen.size(), 1);
    EXPECT_EQ(dialogs.seen[0].kind, QStringLiteral("QMessageBox"));
    EXPECT_TRUE(dialogs.seen[0].text.contains(QStringLiteral("Ergebnisse gesperrt")));
    EXPECT_FALSE(dm->IBDBExtern->Connected());
    EXPECT_EQ(z.scalar(QStringLiteral("select count(*) from WETTBEWERBEXTERN where XMLDATEIERGEBNIS is not null")), "0");
}

// Each file is the sample competition with one thing changed, so the expected message can be
// traced to that change. A refusal must leave no settings row either: a stored code without its
// competition would otherwise remain.
TEST_F(Austausch, AFileTheImportRefusesStoresNoCodeAndTheDialogStaysOpen)
{
    QByteArray wurzel = probeDatei();
    // Both tags are changed alike, so the file stays well-formed XML and is refused for the name
    // of its root, which differs in the case of a single letter.
    wurzel.replace("<VelmarWettbewerb ", "<Velmarwettbewerb ").replace("</VelmarWettbewerb>", "</Velmarwettbewerb>");
    QByteArray klasse = probeDatei();
    // replace() changes nothing if the text does not occur. Should the sample file no longer
    // contain it, the import would succeed and the case would fail visibly instead of passing
    // without testing anything.
    klasse.replace("<Spielklasse>2er Radball</Spielklasse>", "<Spielklasse>7er Radball</Spielklasse>");
    // Its results file would be refused by the upload's schema after the match day.
    QByteArray art = probeDatei();
    art.replace("<Art>Turnier</Art>", "<Art>Pokal</Art>");
    // Free text in the format, a number in the database.
    QByteArray gesetzt = probeDatei();
    // One team gets a word where a number belongs. The expected message names the team, the field,
    // the value found and the permitted range, which is that of a signed 32-bit integer.
    gesetzt.replace("<Gesetzt>4</Gesetzt>", "<Gesetzt>vier</Gesetzt>");
    const struct {
        const char* what;
        QByteArray datei;
        QString meldung;
    } cases[] = {
        {"root element of another name", wurzel, QStringLiteral("Wettbewerb Importieren - Meldung | Keine Wettbewerbsdatei")},
        {"unknown class", klasse,
         QStringLiteral("Wettbewerb Importieren - Meldung | Spielklasse ist NICHT in den Stammdaten vorhanden - Kein Import möglich!")},
        {"competition neither tournament nor league", art,
         QApplication::applicationDisplayName() +
             QStringLiteral(" | Die Wettbewerbsdatei wird nicht importiert: Wettbewerbsdaten: Art enthält 'Pokal' statt "
                            "Turnier, Liga oder nichts.")},
        {"seeding no number", gesetzt,
         QApplication::applicationDisplayName() +
             QStringLiteral(" | Die Wettbewerbsdatei wird nicht importiert: Mannschaft \"RC Öhringen-Süd\": Gesetzt enthält 'vier' "
                            "statt einer ganzen Zahl von -2147483648 bis 2147483647.")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        z.leeren();
        z.anbieten(kCode, kName, k.datei);
        int ergebnis = -1;
        bool offen = false;
        EXPECT_EQ(lade(kCode, &ergebnis, &offen), QStringList{k.meldung});
        EXPECT_TRUE(offen);
        EXPECT_NE(ergebnis, int(mr::Ok));
        EXPECT_EQ(lokaleZeilen(), leereZeilen()) << "no settings row either";
    }
}

// The download commits the competition first and writes the settings row afterwards. If the second
// step fails, the dialog is still open although a competition is already stored, and a further
// press must not add another one.
TEST_F(Austausch, ASecondPressAfterALostSettingsRowImportsNoSecondCompetition)
{
    z.anbieten(kCode, kName, probeDatei());
    z.anbieten(QStringLiteral("PROBE-2027"), QStringLiteral("Zweiter Wettbewerb"), probeDatei());
    // The competition is committed, then its settings row fails, as when the server goes away between them.
    const EinfuegenGesperrt sperre(c, QStringLiteral("QUENDAL"), QStringLiteral("Einstellungen verloren"),
                                   [] { dm->IBDBVelmar->Close(); });
    // lade() is not used here, because it makes a new dialog for each call and closes it, while
    // this case is about pressing again in the same dialog.
    DialogRecorder dialogs;
    TFormDownload d;
    d.show();
    d.EToken->setText(kCode);
    d.BitBtnDownLoad->click();
    // The success message of the import comes first, then the error of the settings row. The
    // following loop relies on exactly these two entries being at the front.
    ASSERT_EQ(dialogs.seen.size(), 2) << dialogs.summary().join('\n').toStdString();
    EXPECT_EQ(dialogs.summary()[0], kImportiert);
    EXPECT_TRUE(dialogs.seen[1].text.contains(QStringLiteral("Einstellungen verloren")));
    ASSERT_TRUE(d.isVisible());
    // The same dialog again, with the same or another code: refused as "Download Spiele" refuses.
    for (const QString& code : {kCode, QStringLiteral("PROBE-2027")}) {
        d.EToken->setText(code);
        d.BitBtnDownLoad->click();
        // mid(2) leaves out the two entries of the first press, so just the message of the present
        // press is compared.
        EXPECT_EQ(dialogs.summary().mid(2), QStringList{kVorhanden});
        // Cuts the list back to the first two entries. Without this the second round would find
        // the refusal of the first round in its comparison as well.
        dialogs.seen = dialogs.seen.mid(0, 2);
        EXPECT_TRUE(d.isVisible());
    }
    d.reject();
    EXPECT_EQ(c.rows(QStringLiteral("select WETTBEWERBSNAME from WETTBEWERB")), QStringList{kName});
    // Zero, although the competition is stored: a refused press does not write the settings row
    // later on either.
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from QUENDAL")), "0");
}

TEST_F(Austausch, TheCompetitionFileIsReadableByItsOwnerOnly)
{
    z.anbieten(kCode, kName, probeDatei());
    // Also under a umask that lets everyone read.
    const mode_t maske = ::umask(022);
    const QStringList m = lade(kCode);
    ::umask(maske);
    EXPECT_EQ(m, QStringList{kImportiert});
    // With umask 022 a file created with the usual mode 0666 would come out as 0644. Only a
    // program that restricts the mode itself arrives at 0600 here.
    EXPECT_EQ(modus(TFormDownload::DownloadDatei()), 0600u);
    EXPECT_EQ(lies(TFormDownload::DownloadDatei()), probeDatei());
}

TEST_F(Austausch, ACompetitionFileTheDiskCannotHoldIsReportedWithTheSystemsReasonAndRemoved)
{
    z.anbieten(kCode, kName, probeDatei());
    // Precondition of the test: a file of up to 4096 bytes would fit under the limit, and no write
    // would fail.
    ASSERT_GT(probeDatei().size(), 4096);
    QStringList m;
    int ergebnis = -1;
    {
        // The limit holds for every file the process writes, so it is confined to the download.
        // The assertions and their output run after it has been lifted.
        const Dateigrenze grenze(4096);
        m = lade(kCode, &ergebnis);
    }
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].endsWith(QStringLiteral("download.xml kann nicht geschrieben werden: ") + QString::fromLocal8Bit(std::strerror(EFBIG))))
        << m[0].toStdString();
    // Searches for names starting with the file's name and also for hidden ones starting with a
    // dot before it, so that neither a cut-off file nor a temporary one beside it goes unnoticed.
    EXPECT_EQ(imOrdner(QStringLiteral("download.xml")) + imOrdner(QStringLiteral(".download.xml")), QStringList{}) << "no part left";
    EXPECT_NE(ergebnis, int(mr::Ok));
    EXPECT_EQ(lokaleZeilen(), leereZeilen());
}

// Other users of a computer can commonly see the command lines of running processes. The test
// therefore wraps awk, lets the script write the settings and then searches the recorded arguments
// for the password.
TEST_F(Austausch, TheTryOutSetupGivesThePasswordToNoCommandLine)
{
    auto& inst = TestInstallation::instance();
    QTemporaryDir ordner;
    const QString ziel = ordner.filePath(QStringLiteral("inst"));
    QDir().mkpath(ziel);
    QFile ini(ziel + QStringLiteral("/quendal.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Host, user and password are left empty for the script to fill in. The check further down
    // reads the password back from this same file.
    ini.write("[Zentral]\nHost=\nPfad=/opt/databases/VELMAREXTERN.GDB\nBenutzer=\nPasswort=\n");
    // Closing writes the buffered text out, before a separate process reads the file.
    ini.close();
    // Every awk the script starts writes its command line down, then runs as itself.
    const Werkzeughuelle awk(QStringLiteral("awk"), QStringLiteral("printf '%s\\n' \"$@\" >> \"$HIER/awk.log\"\nexec \"$ECHT\" \"$@\"\n"));
    const QString protokoll = awk.datei(QStringLiteral("awk.log"));

    // The password is handed over as a parameter of runScript() and is not among the script's
    // arguments, since those would themselves form a command line.
    runScript(QStringLiteral("scripts/central.sh"), {QStringLiteral("install"), ziel, inst.folder() + QStringLiteral("firebird")}, {},
              inst.password());

    // Shows that the password did arrive in the file; a script that simply never wrote it would
    // satisfy the last check just as well.
    EXPECT_EQ(QSettings(ini.fileName(), QSettings::IniFormat).value(QStringLiteral("Zentral/Passwort")).toString(), inst.password());
    const QByteArray aufrufe = lies(protokoll);
    // Guards the check that follows: with an empty log the password would be absent for the wrong
    // reason.
    EXPECT_TRUE(aufrufe.contains("key")) << "the settings were written through awk";
    EXPECT_FALSE(aufrufe.contains(inst.password().toUtf8())) << aufrufe.toStdString();
}

// The try-out's offer stores the competition file byte for byte, as the central server would hand
// it out: bytes that are no UTF-8, quotes, NUL, carriage returns, line ends at the end, an empty
// file, and a file longer than one piece of the statement that carries it.
TEST_F(Austausch, TheTryOutOfferStoresTheFileByteForByte)
{
    auto& inst = TestInstallation::instance();
    QByteArray lang;
    // Since 7 and 256 have no common divisor, the remainders pass through all 256 byte values
    // before they repeat: 0, 7, 14 and so on to 252, then 3 for i = 37. The text thus contains
    // every byte, with 40000 of them in total.
    for (int i = 0; i < 40000; ++i)
        lang += char(i * 7 % 256);
    struct Fall {
        const char* was;
        QByteArray inhalt;
    };
    const Fall faelle[] = {
        {"no UTF-8, quotes, line ends at the end",
         QByteArray("<?xml version='1.0'?>\n<w name=\"K\xf6ln \xe4\" a='x''y'>\xff\xfe\xc3</w>\n\n")},
        {"NUL and CR LF", QByteArray("a\0b\r\nc\r\n\0", 11)},
        {"empty", QByteArray()},
        {"longer than one piece", lang},
    };
    QTemporaryDir ordner;
    int nr = 0;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.was);
        const QString datei = ordner.filePath(QStringLiteral("angebot%1.xml").arg(++nr));
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fall.inhalt);
        f.close();
        // The quote in the code, like those in the competition's name, would end an SQL string
        // early if the script put it into the statement unescaped. The number keeps the codes of
        // the cases apart, as all rows stay in the table.
        const QString code = QStringLiteral("O'%1").arg(nr);
        runScript(QStringLiteral("scripts/central.sh"),
                  {QStringLiteral("offer"), inst.folder() + QStringLiteral("firebird"), z.datei(), code, QStringLiteral("Pokal 'A'"), datei}, {},
                  inst.password());
        const QByteArray gespeichert =
            z.blob(QStringLiteral("select XMLDATEI from WETTBEWERBEXTERN where TOKEN = :t"), {{QStringLiteral("t"), code}});
        // Compared separately from the content, so that a lost or added byte at the end can be
        // told at once from an altered one.
        EXPECT_EQ(gespeichert.size(), fall.inhalt.size());
        // The content is compared inside EXPECT_TRUE with a message of its own: the first 200
        // bytes in hex. EXPECT_EQ would print both values in full, up to 40000 bytes of them.
        EXPECT_TRUE(gespeichert == fall.inhalt) << gespeichert.left(200).toHex().toStdString();
        // Kind and number are not passed to the script; the row must carry "Spieltag" and 1 all
        // the same, the kind being one the download looks for.
        EXPECT_EQ(z.rows(QStringLiteral("select WETTBEWERBSNAME || '|' || ART || '|' || NUMMER from WETTBEWERBEXTERN where TOKEN = :t"),
                         {{QStringLiteral("t"), code}}),
                  QStringList{QStringLiteral("Pokal 'A'|Spieltag|1")});
    }
}

// What the upload stored is shown by the setup's own script, byte for byte, from the central
// database that quendal.ini names; a code without a stored result, or without a row, is an error.
TEST_F(Austausch, TheTryOutScriptShowsTheStoredResultsFile)
{
    auto& inst = TestInstallation::instance();
    // Runs the script as its own process and returns exit code and standard output, with standard
    // error going to the caller's array. The two streams are kept apart because the output must be
    // the stored file and nothing else.
    const auto zeige = [&](const QString& code, QByteArray* fehler) {
        QProcess p;
        // The script reads the password from quendal.ini, not from the environment.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ISC_PASSWORD"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {QStringLiteral(QUENDAL_SOURCE_DIR "/scripts/central.sh"), QStringLiteral("ergebnis"),
                                         inst.folder(), code});
        // Waits for the end before the streams and the exit code are read, as they are complete
        // only then.
        EXPECT_TRUE(p.waitForFinished(60000));
        *fehler = p.readAllStandardError();
        return std::pair{p.exitCode(), p.readAllStandardOutput()};
    };
    struct Fall {
        const char* was;
        QByteArray inhalt;
    };
    const Fall faelle[] = {
        {"line end at the end", QByteArray("<?xml version=\"1.0\"?>\n<a>K\xc3\xb6ln</a>\n")},
        {"no line end at the end", QByteArray("<a>\n  <b/>\n</a>")},
        {"empty lines at the end, CR LF", QByteArray("<a>\r\n</a>\r\n\n\n")},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.was);
        z.leeren();
        z.anbieten(kCode, kName, probeDatei());
        // The content passes through a QString as UTF-8 and back, so the cases must be valid
        // UTF-8. Bytes that are not would be replaced on the way in and could not come out
        // unchanged.
        z.exec(QStringLiteral("update WETTBEWERBEXTERN set XMLDATEIERGEBNIS = :e where TOKEN = :t"),
               {{QStringLiteral("e"), QString::fromUtf8(fall.inhalt)}, {QStringLiteral("t"), kCode}});
        QByteArray fehler;
        const auto [rc, ausgabe] = zeige(kCode, &fehler);
        EXPECT_EQ(rc, 0) << fehler.toStdString();
        // Compared in hex, so that a difference in line ends, which the cases are about, can be
        // seen in the failure message.
        EXPECT_EQ(ausgabe.toHex().toStdString(), fall.inhalt.toHex().toStdString());
    }
    z.leeren();
    z.anbieten(kCode, kName, probeDatei());
    QByteArray fehler;
    // Not const, because std::tie() assigns the result of the next call to the same two names.
    auto [rc, ausgabe] = zeige(kCode, &fehler);
    EXPECT_EQ(rc, 1);
    // On an error nothing may go to standard output, as a caller who redirects it into a file
    // would otherwise take the text for a result. The reason is on standard error, and the exit
    // code is 1 in both cases.
    EXPECT_TRUE(ausgabe.isEmpty());
    EXPECT_TRUE(fehler.contains("nothing uploaded")) << fehler.toStdString();
    std::tie(rc, ausgabe) = zeige(QStringLiteral("ANDERER-CODE"), &fehler);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(ausgabe.isEmpty());
    EXPECT_TRUE(fehler.contains("no competition under the code ANDERER-CODE")) << fehler.toStdString();
}

// The system completes the TCP handshake for a listening socket by itself, even if the program
// never accepts. The client is thus connected and waits for an answer that does not come, unlike
// on a closed port, where it is turned away at once.
TEST_F(Austausch, ACentralServerThatAcceptsAndNeverAnswersIsALostConnectionAfterTheTimeOut)
{
    z.anbieten(kCode, kName, probeDatei());
    QTcpServer stumm;
    // Port 0 lets the system choose a free port, which serverPort() then names for the host
    // setting.
    ASSERT_TRUE(stumm.listen(QHostAddress::LocalHost, 0));
    ZentralEinstellung host(QStringLiteral("Host"), QStringLiteral("127.0.0.1/%1").arg(stumm.serverPort()));
    QElapsedTimer uhr;
    uhr.start();
    const QStringList m = lade(kCode);
    // ConnectTimeout is in seconds and elapsed() in milliseconds. Three seconds are allowed on
    // top: a time-out of 5 would give a bound of 8000 ms.
    EXPECT_LT(uhr.elapsed(), (dm->IBDBExtern->ConnectTimeout + 3) * 1000);
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith(kMeldung + QStringLiteral("Keine Verbindung zur Datenbank!!!\n"))) << m[0].toStdString();
    EXPECT_EQ(lokaleZeilen(), leereZeilen());
}

// Runs the check against different minimum versions in the central database. It may let the
// program go on, end it with a message, or throw when the version cannot be read. The cases also
// fix which connections are open afterwards.
TEST_F(Austausch, CentralVersionCheck)
{
    struct Case {
        const char* what;
        const char* version;
        bool weiter;
        QStringList meldungen;
        bool fehler;
    };
    const Case cases[] = {
        {"older minimum", "1.0.0.99", true, {}, false},
        {"equal", "1.0.1.13", true, {}, false},
        {"newer by one part", "1.0.1.14", false,
         {kMeldung + QStringLiteral("Der Velmar Kelbrand muss erst neu heruntergeladen und das Setup ausgeführt werden !")}, false},
        {"malformed", "1.0.1", true, {}, true},
        {"no row", nullptr, true, {}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        z.exec(QStringLiteral("delete from SOFTWAREVERSION"));
        if (k.version) {
            z.exec(QStringLiteral("insert into SOFTWAREVERSION (APPLICATION, VERSION, DATENBANK) values ('quendal', :v, '1.0.1')"),
                   {{"v", QString::fromLatin1(k.version)}});
        }
        z.db.Close();
        enden = 0;
        TFormQuendal form;
        // Opened on purpose, so that the check further down can tell whether the version check
        // closed it when it ended the program.
        dm->IBDBVelmar->Open();
        DialogRecorder dialogs;
        bool weiter = false, fehler = false;
        try {
            weiter = form.ZentraleVersionspruefung();
        } catch (const std::exception& e) {
            fehler = true;
            // The text is compared for a malformed version only; for the absent row it is enough
            // that an exception comes.
            if (k.version) {
                EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Ungültige Versionsnummer: ") + QString::fromLatin1(k.version));
            }
        }
        EXPECT_EQ(fehler, k.fehler);
        EXPECT_EQ(dialogs.summary(), k.meldungen);
        // After an exception there is no return value, and weiter still has its initial false, so
        // it is compared just for the cases that returned.
        if (!k.fehler) {
            EXPECT_EQ(weiter, k.weiter);
            // The end of the program is requested once when the version is too old, and not at all
            // otherwise.
            EXPECT_EQ(enden, k.weiter ? 0 : 1);
            EXPECT_FALSE(dm->IBDBExtern->Connected());
            EXPECT_EQ(dm->IBDBVelmar->Connected(), k.weiter);
        } else {
            EXPECT_TRUE(dm->IBDBExtern->Connected()) << "an error leaves the connection open";
        }
        // The error cases leave the connection open. It is closed here so that the next case
        // starts without one.
        dm->IBDBExtern->Close();
    }
    // Without internet no central connection is opened.
    InternetSettings offline({{QStringLiteral("ErreichbarkeitsHost"), QString()}});
    // The last case left SOFTWAREVERSION without a row, and asking it would throw as it did there.
    // That true comes back confirms that the database is not consulted offline.
    TFormQuendal form;
    EXPECT_TRUE(form.ZentraleVersionspruefung());
    EXPECT_FALSE(dm->IBDBExtern->Connected());
}

// Fixture for tests that begin with a downloaded competition. Its SetUp() goes through the real
// download, so the local data and the stored code belong to the one row offered centrally.
class Upload : public Austausch {
protected:
    void SetUp() override
    {
        // Must come first, as it empties both databases; called after the offer, it would delete
        // what the upload needs.
        Austausch::SetUp();
        z.anbieten(kCode, kName, probeDatei());
        // A fatal failure in SetUp() makes gtest skip the test itself, so no upload is tried
        // without a competition.
        ASSERT_EQ(lade(kCode), QStringList{kImportiert});
    }
    // Opens the upload dialog's pre-fill and presses Upload, answering the question.
    QStringList lade_hoch(const QString& code, const QString& antwort, const QString& verantwortlich = QString(), bool* frage = nullptr)
    {
        TFormUpload u;
        u.EToken->setText(code);
        u.Wettbewerbsname = kName;
        u.Wettbewerb = c.scalar(QStringLiteral("select ID from WETTBEWERB"));
        // The dialog is not shown here, so its activation is called directly. It fills in the
        // responsible person from code and competition, and both must be set before it.
        u.FormActivate();
        // isNull() separates "not given" from "given as empty": the default QString() keeps the
        // pre-filled name, whereas an empty but non-null text would clear it.
        if (!verantwortlich.isNull())
            u.EVerantwortlich->setText(verantwortlich);
        DialogRecorder dialogs;
        SeenDialog gesehen;
        clickInNextDialog(antwort, &gesehen, 1000);
        u.BitBtnUpload->click();
        // Wait out the answer when nothing was asked, so that it cannot reach a later dialog.
        if (gesehen.caption.isEmpty()) {
            // The pending answer holds a pointer to gesehen, which ends with this function.
            // Waiting until none is pending protects that pointer as well as the dialogs of later
            // steps.
            EXPECT_TRUE(QTest::qWaitFor([] { return wartendeAntworten() == 0; }, 10000));
        }
        if (frage)
            *frage = gesehen.caption == QLatin1String("Quendal-Meldung") &&
                     gesehen.text == QStringLiteral("Wollen Sie die Ergebnisse von \"") + kName + QStringLiteral("\" wirklich hochladen?");
        // Holds for every outcome, be it a success, a refusal, a "no" or an error: the upload
        // leaves no central connection behind.
        EXPECT_FALSE(dm->IBDBExtern->Connected());
        return dialogs.summary();
    }
    // There is no where clause, so this suits tests whose central table holds the one row from
    // SetUp(). Tests with several rows select by name or code instead.
    QByteArray ergebnis() { return z.blob(QStringLiteral("select XMLDATEIERGEBNIS from WETTBEWERBEXTERN")); }
};

// The name is looked up by the code in the dialog. The second activation uses the same object, so
// an unknown code must also clear the name found before.
TEST_F(Upload, TheResponsiblePersonIsThatOfTheMatchDayOfTheCode)
{
    TFormUpload u;
    u.EToken->setText(kCode);
    u.Wettbewerb = c.scalar(QStringLiteral("select ID from WETTBEWERB"));
    u.FormActivate();
    EXPECT_EQ(u.EVerantwortlich->text(), QStringLiteral("Jürgen Weiß"));
    u.EToken->setText(QStringLiteral("ANDERER"));
    u.FormActivate();
    EXPECT_EQ(u.EVerantwortlich->text(), QString());
}

TEST_F(Upload, UploadingTwiceLeavesExactlyTheSecondFile)
{
    bool frage = false;
    // A name of 100 letters makes the first results file longer than the second, whose name takes
    // 7 bytes in UTF-8.
    EXPECT_EQ(lade_hoch(kCode, QStringLiteral("BitBtnJa"), QString(100, QLatin1Char('x')), &frage),
              QStringList{kUpload + kName + QStringLiteral(" erfolgreich hochgeladen!")});
    EXPECT_TRUE(frage);
    const QByteArray erste = ergebnis();
    EXPECT_TRUE(erste.contains("<Verantwortlicher>xxxxxxxx"));
    EXPECT_EQ(lade_hoch(kCode, QStringLiteral("BitBtnJa"), QStringLiteral("Jürgen")),
              QStringList{kUpload + kName + QStringLiteral(" erfolgreich hochgeladen!")});
    const QByteArray zweite = ergebnis();
    // Secures the premise: only if the second file is shorter would remains of the first show up
    // behind it, in the local file or in the database.
    EXPECT_LT(zweite.size(), erste.size());
    // What is stored centrally is the local file byte for byte. The schema check below then also
    // covers the local one.
    EXPECT_EQ(zweite, lies(TFormUpload::ErgebnisDatei()));
    const auto schema = xml::Schema::load(Installationsordner() + QStringLiteral("velmarwettbewerb.xsd"));
    EXPECT_TRUE(schema->validate(xml::Document::parse(zweite)).valid);
}

TEST_F(Upload, RefusalsWriteNothingCentrally)
{
    // No: no file, no connection.
    EXPECT_EQ(lade_hoch(kCode, QStringLiteral("BitBtnNein")), QStringList{});
    // SetUp() removed any earlier file, so its absence means that the answer "no" came before the
    // export and not just before the transfer.
    EXPECT_FALSE(QFile::exists(TFormUpload::ErgebnisDatei()));
    // A code without its row.
    EXPECT_EQ(lade_hoch(QStringLiteral("FALSCH"), QStringLiteral("BitBtnJa")),
              QStringList{kUpload + QStringLiteral("Daten konnten NICHT hochgeladen werden: Code passt NICHT!")});
    // The code with a trailing blank: compared exactly, as the download compares it.
    EXPECT_EQ(lade_hoch(kCode + QLatin1Char(' '), QStringLiteral("BitBtnJa")), QStringList{kCodePasstNicht});
    // An expired code.
    z.exec(QStringLiteral("update WETTBEWERBEXTERN set TOKENABGELAUFEN = '1'"));
    EXPECT_EQ(lade_hoch(kCode, QStringLiteral("BitBtnJa")),
              QStringList{kUpload + QStringLiteral("Daten konnten NICHT hochgeladen werden: Code passt NICHT!")});
    // No internet: nothing is asked.
    {
        InternetSettings offline({{QStringLiteral("ErreichbarkeitsHost"), QString()}});
        // Starts as true, so that the false expected below must have been set by lade_hoch().
        bool frage = true;
        EXPECT_EQ(lade_hoch(kCode, QStringLiteral("BitBtnJa"), QString(), &frage),
                  QStringList{kMeldung + QStringLiteral("Keine Internetverbindung vorhanden!!!")});
        EXPECT_FALSE(frage);
    }
    // One check at the end covers all the refusals above, since they share the single row and
    // nothing clears it in between.
    EXPECT_TRUE(ergebnis().isEmpty());
}

TEST_F(Upload, OnlyTheOneRowOfExactlyTheCodeReceivesTheResults)
{
    const QString erfolg = kUpload + kName + QStringLiteral(" erfolgreich hochgeladen!");
    // Lists every row that received results, whatever its code, so a write to a wrong row shows up
    // as an additional name.
    const QString mitErgebnis = QStringLiteral("select WETTBEWERBSNAME from WETTBEWERBEXTERN where XMLDATEIERGEBNIS is not null");
    // An expired row of the same code stays as it was.
    z.anbieten(kCode, QStringLiteral("Abgelaufen"), probeDatei(), QStringLiteral("Spieltag"), QStringLiteral("1"));
    EXPECT_EQ(lade_hoch(kCode, QStringLiteral("BitBtnJa")), QStringList{erfolg});
    EXPECT_EQ(z.rows(mitErgebnis), QStringList{kName});
    // A row whose code differs by a trailing blank is another code.
    z.anbieten(kCode + QLatin1Char(' '), QStringLiteral("Mit Leerzeichen"), probeDatei());
    // Clears the first upload's result, otherwise the query would find it again even if the second
    // upload wrote nothing.
    z.exec(QStringLiteral("update WETTBEWERBEXTERN set XMLDATEIERGEBNIS = null"));
    EXPECT_EQ(lade_hoch(kCode, QStringLiteral("BitBtnJa")), QStringList{erfolg});
    EXPECT_EQ(z.rows(mitErgebnis), QStringList{kName});
    // Players' names, birth dates and addresses: the results file is the owner's only.
    EXPECT_EQ(modus(TFormUpload::ErgebnisDatei()), 0600u);
}

TEST_F(Upload, AResultsFileTheDiskCannotHoldIsReportedWithTheSystemsReasonAndRemoved)
{
    QStringList m;
    {
        // Smaller than the results file, so that writing it fails. The block ends the limit before
        // the checks.
        const Dateigrenze grenze(1024);
        m = lade_hoch(kCode, QStringLiteral("BitBtnJa"));
    }
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].endsWith(QStringLiteral("exportspielergebnisse.xml kann nicht geschrieben werden: ") +
                              QString::fromLocal8Bit(std::strerror(EFBIG))))
        << m[0].toStdString();
    EXPECT_EQ(imOrdner(QStringLiteral("exportspielergebnisse.xml")) + imOrdner(QStringLiteral(".exportspielergebnisse.xml")),
              QStringList{})
        << "no part left";
    EXPECT_TRUE(ergebnis().isEmpty());
}

// The upload writes the row the download fetched: the first match day of exactly the code, beside
// rows of another kind and a second match day of the same code.
TEST_F(Upload, TheUploadWritesTheRowTheDownloadFetched)
{
    const QString erfolg = kUpload + kName + QStringLiteral(" erfolgreich hochgeladen!");
    const QString liga = QStringLiteral("Liga Radball 2026");
    const QString zweiter = QStringLiteral("Zweiter Spieltag");
    // The same competition to be found in three arrangements. With the other row once after and
    // once before it, an implementation that simply takes the first or the last row of a code
    // fails in one of the cases.
    const struct {
        const char* what;
        std::function<void()> anbieten;
    } cases[] = {
        {"another kind after the match day",
         [&] {
             z.anbieten(kCode, kName, probeDatei());
             z.anbieten(kCode, liga, probeDatei(), QStringLiteral("Liga"));
         }},
        {"another kind before the match day",
         [&] {
             z.anbieten(kCode, liga, probeDatei(), QStringLiteral("Liga"));
             z.anbieten(kCode, kName, probeDatei());
         }},
        {"a second match day of the code",
         [&] {
             z.anbieten(kCode, kName, probeDatei());
             z.anbieten(kCode, zweiter, probeDatei());
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Repeats the clearing of SetUp(), which already loaded a competition: the download
        // refuses to run while one is stored, and old central rows would disturb the arrangement
        // of the case.
        dm->IBDBVelmar->Close();
        leereLokaleWettbewerbsdaten();
        z.leeren();
        k.anbieten();
        ASSERT_EQ(lade(kCode), QStringList{kImportiert});
        // Establishes which row the download used; the checks after it require that the upload
        // hits the same one.
        EXPECT_EQ(c.rows(QStringLiteral("select WETTBEWERBSNAME from WETTBEWERB")), QStringList{kName});
        EXPECT_EQ(lade_hoch(kCode, QStringLiteral("BitBtnJa")), QStringList{erfolg});
        EXPECT_EQ(z.rows(QStringLiteral("select WETTBEWERBSNAME from WETTBEWERBEXTERN where XMLDATEIERGEBNIS is not null")),
                  QStringList{kName});
        EXPECT_EQ(z.blob(QStringLiteral("select XMLDATEIERGEBNIS from WETTBEWERBEXTERN where WETTBEWERBSNAME = :n"), {{"n", kName}}),
                  lies(TFormUpload::ErgebnisDatei()));
    }
}

// The schema fetch waits with the program's events running. A press of Abbrechen, Esc, typing, a
// second Upload (click, Enter) or the close box meanwhile must not run inside that upload: it ends
// with its own message, stores the file once, and the dialog then takes input again.
TEST_F(Upload, InputWhileTheSchemaIsFetchedDoesNotReachTheDialog)
{
    // The test server hands out the installed schema itself, so the fetch succeeds and the upload
    // takes its normal course.
    const QByteArray schema = lies(Installationsordner() + QStringLiteral("velmarwettbewerb.xsd"));
    ASSERT_FALSE(schema.isEmpty());
    // Set in the server's handler and read in the timer of the user interface. The handler sleeps
    // while the program's events go on, so the two run in different threads and the flag must be
    // atomic.
    std::atomic<bool> angefragt{false};
    LocalHttpServer server([&](const HttpRequest&) {
        angefragt = true;
        // Long enough for the input below to arrive while the program waits.
        QThread::msleep(1500);
        return HttpReply{200, "OK", schema, {}, false};
    });
    const InternetSettings online({{QStringLiteral("SchemaServer"), server.url(QStringLiteral("/schemas/"))}});
    // Counts the updates of the central rows, whichever statement makes them.
    z.exec(QStringLiteral("create sequence TEST_UPLOADS"));
    const Danach aufraeumen{[&] {
        // The trigger uses the sequence, so it has to go first.
        z.exec(QStringLiteral("drop trigger TEST_UPLOAD_ZAEHLER"));
        z.exec(QStringLiteral("drop sequence TEST_UPLOADS"));
    }};
    // Sequences in Firebird are outside transaction control: a number drawn stays drawn after a
    // rollback. The counter therefore includes an update that was undone later, which a look at
    // the rows would not reveal.
    z.exec(QStringLiteral("create trigger TEST_UPLOAD_ZAEHLER for WETTBEWERBEXTERN after update as "
                          "declare variable n bigint; begin n = gen_id(TEST_UPLOADS, 1); end"));

    TFormUpload u;
    u.EToken->setText(kCode);
    u.Wettbewerbsname = kName;
    u.Wettbewerb = c.scalar(QStringLiteral("select ID from WETTBEWERB"));
    u.show();
    u.activateWindow();
    // Without an active window the keyboard input would not reach the dialog in any case, and the
    // test would pass without proving anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&u));
    u.EToken->setFocus();
    DialogRecorder dialogs;
    // The recorder presses "yes" itself here, so the question is part of its list and can be
    // compared below.
    dialogs.frageKnopf = QStringLiteral("BitBtnJa");

    // offen and zuAngenommen begin with the values that would be a failure, so both checks depend
    // on the timer having run its course.
    bool eingegeben = false, offen = false, zuAngenommen = true;
    // The press of Upload further down returns only when the upload is over. The input in between
    // must come from a timer, which fires in the event loop running during the wait.
    QTimer waehrendDesWartens;
    waehrendDesWartens.setInterval(20);
    QObject::connect(&waehrendDesWartens, &QTimer::timeout, [&] {
        if (!angefragt || eingegeben)
            return;
        // Set before the input is sent, since handling it may run events and with them this timer
        // again.
        eingegeben = true;
        // Keys and the close event go to the window and not to a single widget, so they take the
        // same way into the program as those of the window system.
        QWindow* fenster = u.windowHandle();
        QTest::mouseClick(u.BitBtnAbbrechen, Qt::LeftButton);
        QTest::keyClick(fenster, Qt::Key_Escape);
        QTest::keyClick(fenster, Qt::Key_A, Qt::AltModifier);
        // This letter would land in the code field, which has the focus, and show there when its
        // text is compared at the end.
        QTest::keyClick(fenster, Qt::Key_X);
        QTest::mouseClick(u.BitBtnUpload, Qt::LeftButton);
        QTest::keyClick(fenster, Qt::Key_Return);
        // A new event counts as accepted until someone ignores it. That isAccepted() is false
        // afterwards proves that the close was actively refused.
        QCloseEvent zu;
        QCoreApplication::sendEvent(fenster, &zu);
        zuAngenommen = zu.isAccepted();
        offen = u.isVisible();
    });
    waehrendDesWartens.start();
    QTest::mouseClick(u.BitBtnUpload, Qt::LeftButton);
    waehrendDesWartens.stop();
    // A click deferred by the button (its shortcut's animation) would come now.
    QTest::qWait(300);

    ASSERT_TRUE(eingegeben) << "the input came while the schema was fetched";
    EXPECT_TRUE(offen);
    EXPECT_FALSE(zuAngenommen) << "the close box is refused";
    EXPECT_TRUE(u.isVisible());
    EXPECT_NE(u.result(), int(mr::Cancel));
    EXPECT_EQ(u.EToken->text(), kCode);
    EXPECT_EQ(dialogs.summary(),
              (QStringList{QStringLiteral("Quendal-Meldung | Wollen Sie die Ergebnisse von \"") + kName +
                               QStringLiteral("\" wirklich hochladen?"),
                           kUpload + kName + QStringLiteral(" erfolgreich hochgeladen!")}));
    // A second upload started by the click or by Enter would have fetched the schema again.
    EXPECT_EQ(server.requests().size(), 1) << "one upload fetched the schema";
    // An increment of 0 reads the sequence without changing it.
    EXPECT_EQ(z.scalar(QStringLiteral("select gen_id(TEST_UPLOADS, 0) from rdb$database")), "1");
    EXPECT_FALSE(ergebnis().isEmpty());
    EXPECT_FALSE(dm->IBDBExtern->Connected());

    // Once the upload has ended the dialog takes input again.
    QTest::mouseClick(u.BitBtnAbbrechen, Qt::LeftButton);
    EXPECT_FALSE(u.isVisible());
    EXPECT_EQ(u.result(), int(mr::Cancel));
}

// A network that answers every address with its login page, directly or after a redirection: the
// upload says the schema could not be fetched, checks the file against the kept copy and stores
// it; the copy stays byte for byte, so the next upload without a schema address works as well.
TEST_F(Upload, ALoginPageInPlaceOfTheSchemaKeepsTheCopyAndTheUploadGoesOn)
{
    const QString erfolg = kUpload + kName + QStringLiteral(" erfolgreich hochgeladen!");
    const QString kein = QStringLiteral("Download Meldung | Keine Internetverbindung vorhanden oder fehlerhafte Updatedatei!!!");
    const QString pfad = Installationsordner() + QStringLiteral("velmarwettbewerb.xsd");
    const QByteArray schema = lies(pfad);
    // An empty reading would make the comparison with the kept copy pointless, and the step below
    // would write that emptiness back.
    ASSERT_FALSE(schema.isEmpty());
    // The schema belongs to the installation and is used by other tests. If the program did
    // overwrite it, the original bytes are put back, also after a failed assertion.
    const Danach zurueck{[&] {
        QFile f(pfad);
        if (lies(pfad) != schema && f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(schema);
    }};
    const QByteArray anmeldung = "<!DOCTYPE html>\n<html><head><title>WLAN Anmeldung</title></head><body>"
                                 "<form action=\"/anmeldung\" method=\"post\"><input name=\"zimmer\"></form></body></html>\n";
    LocalHttpServer server([&](const HttpRequest& r) {
        // The second way answers with a redirection first, so the login page arrives from another
        // address than the one asked for.
        if (r.target.startsWith("/umgeleitet/"))
            return HttpReply{302, "Found", {}, {"Location: /anmeldung"}, false};
        return HttpReply{200, "OK", anmeldung, {"Content-Type: text/html"}, false};
    });
    for (const char* weg : {"/schemas/", "/umgeleitet/"}) {
        SCOPED_TRACE(weg);
        // Removes the result of the round before, so that the one found afterwards comes from this
        // round.
        z.exec(QStringLiteral("update WETTBEWERBEXTERN set XMLDATEIERGEBNIS = null"));
        const InternetSettings online({{QStringLiteral("SchemaServer"), server.url(QString::fromLatin1(weg))}});
        // The order matters: first the notice that the schema could not be fetched, then the
        // success, which shows that the notice does not end the upload.
        EXPECT_EQ(lade_hoch(kCode, QStringLiteral("BitBtnJa")), (QStringList{kein, erfolg}));
        EXPECT_EQ(lies(pfad), schema);
        EXPECT_FALSE(ergebnis().isEmpty());
        EXPECT_EQ(ergebnis(), lies(TFormUpload::ErgebnisDatei()));
    }
    QList<QByteArray> targets;
    for (const HttpRequest& r : server.requests())
        targets << r.target;
    // The direct way makes one request, the redirected way two, as the redirection is followed to
    // the login page. The list shows that both rounds did ask and did not simply use the kept
    // copy.
    EXPECT_EQ(targets, (QList<QByteArray>{"/schemas/velmarwettbewerb.xsd", "/umgeleitet/velmarwettbewerb.xsd", "/anmeldung"}));

    z.exec(QStringLiteral("update WETTBEWERBEXTERN set XMLDATEIERGEBNIS = null"));
    // Without a schema address nothing is fetched, so the notice does not appear, and the file is
    // checked against the copy that survived the rounds above.
    const InternetSettings ohne({{QStringLiteral("SchemaServer"), QString()}});
    EXPECT_EQ(lade_hoch(kCode, QStringLiteral("BitBtnJa")), QStringList{erfolg});
    EXPECT_FALSE(ergebnis().isEmpty());
}

TEST_F(Upload, TheCodeMismatchMessageHasARedLabel)
{
    TFormUpload u;
    u.EToken->setText(QStringLiteral("FALSCH"));
    u.Wettbewerbsname = kName;
    u.Wettbewerb = c.scalar(QStringLiteral("select ID from WETTBEWERB"));
    QColor hinten;
    QString knopf;
    // Two answers nested in each other: the outer one meets the question, and the inner one is
    // registered before "yes" is pressed, because that press opens the message about the code.
    answerNextDialog([&](QWidget* frage) {
        answerNextDialog([&](QWidget* w) {
            auto* l = w->findChild<QLabel*>(QStringLiteral("LFehler"));
            // Qt fills a widget's background from the palette only if autoFillBackground is set.
            // Without it an invalid colour is recorded, so a red that would not be painted does
            // not count.
            hinten = l->autoFillBackground() ? l->palette().color(QPalette::Window) : QColor();
            auto* b = w->findChild<QPushButton*>(QStringLiteral("BitBtnAbbrechen"));
            knopf = b->text();
            b->click();
        });
        auto* ja = frage->findChild<QPushButton*>(QStringLiteral("BitBtnJa"));
        // ASSERT leaves just this lambda, not the test. The title in the message tells which
        // dialog came instead of the question.
        ASSERT_NE(ja, nullptr) << frage->windowTitle().toStdString();
        ja->click();
    });
    u.BitBtnUpload->click();
    EXPECT_EQ(hinten, QColor(Qt::red));
    // The button named BitBtnAbbrechen carries the text "OK" in this message.
    EXPECT_EQ(knopf, QStringLiteral("OK"));
}

// The match day as the operator runs it: start with an empty local database, download by code,
// play a match, upload the results.
TEST_F(Austausch, AMatchDayFromTheStartUpDownloadToTheResultsFileCentrally)
{
    z.anbieten(kCode, kName, probeDatei());
    TFormQuendal form;
    DialogRecorder dialogs;
    bool dialogGesehen = false;
    // Registered before FormActivate(), which opens the download dialog by itself when no
    // competition is stored and returns only after it has closed.
    answerNextDialog([&](QWidget* w) {
        auto* d = qobject_cast<TFormDownload*>(w);
        ASSERT_NE(d, nullptr) << w->windowTitle().toStdString();
        dialogGesehen = d->windowTitle() == QLatin1String("Download Daten");
        d->EToken->setText(kCode);
        // The import message appears during this click and is left to the recorder. The answer for
        // the live-upload question is registered after it, otherwise the import message would use
        // it up.
        d->BitBtnDownLoad->click();
        // After the download the live-upload question of the match list.
        clickInNextDialog(QStringLiteral("BitBtnNein"));
    });
    form.FormActivate();
    EXPECT_TRUE(dialogGesehen);
    EXPECT_EQ(dialogs.summary(), QStringList{kImportiert});
    ASSERT_EQ(form.IBQSpielListe->RecordCount(), 6);
    EXPECT_EQ(form.STWettbewerb->text(), kName);
    EXPECT_TRUE(form.BitBtnSpielen->isEnabled());

    // The first match played on the console to 3:1 and taken over with its OK.
    form.DBGridSpiele->selectRow(0);
    QString spiel;
    // Taken over before the press that opens the console, like the other answers. The number of
    // the match is noted so that the check below can tell whether the console was opened at all.
    konsole::beantworte<TFormSpielen>([&](TFormSpielen* f) {
        spiel = f->Spiel;
        // The score runs 1:0, 1:1, 2:1, 3:1.
        for (QAction* tor : {f->TorLinks, f->TorRechts, f->TorLinks, f->TorLinks})
            tor->trigger();
        EXPECT_EQ(f->STSpielstandlinks->text() + ":" + f->STSpielstandrechts->text(), "3:1");
        f->BitBtnOK->click();
    });
    form.BitBtnSpielen->click();
    ASSERT_FALSE(spiel.isEmpty());
    // Read from the match list after the console has closed, so the result was taken over and the
    // list shows it without a further step.
    EXPECT_EQ(form.IBQSpielListe->Field(QStringLiteral("TORE1")) + ":" + form.IBQSpielListe->Field(QStringLiteral("TORE2")) + "|" +
                  form.IBQSpielListe->Field(QStringLiteral("GESPIELT")),
              "3:1|j");

    // "Ergebnisse zu Staffelleiter".
    answerNextDialog([&](QWidget* w) {
        auto* u = qobject_cast<TFormUpload*>(w);
        ASSERT_NE(u, nullptr);
        // The dialog comes pre-filled: the code is the one stored by the download, and nobody
        // types it again.
        EXPECT_EQ(u->EToken->text(), kCode);
        EXPECT_EQ(u->EVerantwortlich->text(), QStringLiteral("Jürgen Weiß"));
        clickInNextDialog(QStringLiteral("BitBtnJa"));
        u->BitBtnUpload->click();
        // A finished upload leaves the dialog open. Unless it is closed here, the trigger() below
        // does not return.
        u->BitBtnAbbrechen->click();
    });
    form.Upload->trigger();
    EXPECT_EQ(dialogs.summary(), (QStringList{kImportiert, kUpload + kName + QStringLiteral(" erfolgreich hochgeladen!")}));
    const QByteArray datei = z.blob(QStringLiteral("select XMLDATEIERGEBNIS from WETTBEWERBEXTERN where TOKEN = :t"), {{"t", kCode}});
    const xml::Document d = xml::Document::parse(datei);
    const auto schema = xml::Schema::load(Installationsordner() + QStringLiteral("velmarwettbewerb.xsd"));
    EXPECT_TRUE(schema->validate(d).valid);
    // The match played was the first row of the list, and it is also expected as the first in the
    // file.
    const xml::Node erstes = d.root().firstElement(QStringLiteral("Spiele")).firstElement(QStringLiteral("Spiel"));
    EXPECT_EQ(erstes.firstElement(QStringLiteral("Tore1")).text() + ":" + erstes.firstElement(QStringLiteral("Tore2")).text() + "|" +
                  erstes.firstElement(QStringLiteral("Gespielt")).text(),
              "3:1|j");
    // The matches not played are marked so, although the start-up marked the matches before the download.
    QStringList gespielt;
    for (const xml::Node& s : d.root().firstElement(QStringLiteral("Spiele")).elements())
        gespielt << s.firstElement(QStringLiteral("Gespielt")).text();
    // One played match out of six. The letters differ in case: "j" for played, "N" for not played.
    EXPECT_EQ(gespielt, (QStringList{"j", "N", "N", "N", "N", "N"}));

    // A second download is refused while the competition is loaded.
    form.Download->trigger();
    // value(2) gives an empty text when there is no third message, so the comparison fails without
    // reading past the end of the list.
    EXPECT_EQ(dialogs.summary().value(2), QStringLiteral("Download   ---   Meldung | Vorhandene Daten müssen erst gelöscht werden!"));
}

// A new competition after "Daten Löschen" is uploaded under its own code, not the one deleted.
TEST_F(Austausch, AfterDeletingAllDataAndANewDownloadTheUploadCarriesTheNewCode)
{
    const QString codeB = QStringLiteral("PROBE-2027");
    const QString nameB = QStringLiteral("Zweiter Wettbewerb");
    // Both rows are offered from the start and stay there, so an upload under the old code would
    // find a valid row and succeed unnoticed but for the checks at the end.
    z.anbieten(kCode, kName, probeDatei());
    z.anbieten(codeB, nameB, probeDatei());
    // Only registers the answer for the next download dialog; the caller then opens that dialog.
    // The inner lambda copies the code, as it runs after this one has returned.
    const auto download = [](const QString& code) {
        answerNextDialog([code](QWidget* w) {
            auto* d = qobject_cast<TFormDownload*>(w);
            ASSERT_NE(d, nullptr) << w->windowTitle().toStdString();
            d->EToken->setText(code);
            d->BitBtnDownLoad->click();
            clickInNextDialog(QStringLiteral("BitBtnNein"));
        });
    };
    TFormQuendal form;
    DialogRecorder dialogs;
    download(kCode);
    form.FormActivate();
    ASSERT_EQ(c.scalar(QStringLiteral("select TOKEN from QUENDAL")), kCode);

    // The recorder confirms the questions of the deletion. The setting is cleared right
    // afterwards, so that later questions are answered by the registered answers and not with
    // "yes".
    dialogs.frageKnopf = QStringLiteral("BitBtnJa");
    form.DatenLoeschen->trigger();
    dialogs.frageKnopf.clear();
    download(codeB);
    form.Download->trigger();
    // Confirms that the deletion emptied the local data: the second download was not refused, and
    // the first competition is gone.
    ASSERT_EQ(c.rows(QStringLiteral("select WETTBEWERBSNAME from WETTBEWERB")), QStringList{nameB});

    QString code;
    answerNextDialog([&](QWidget* w) {
        auto* u = qobject_cast<TFormUpload*>(w);
        ASSERT_NE(u, nullptr);
        // Noted before the upload is pressed, to compare the code the dialog offered by itself.
        code = u->EToken->text();
        clickInNextDialog(QStringLiteral("BitBtnJa"));
        u->BitBtnUpload->click();
        u->BitBtnAbbrechen->click();
    });
    form.Upload->trigger();
    EXPECT_EQ(code, codeB);
    ASSERT_FALSE(dialogs.summary().isEmpty());
    EXPECT_EQ(dialogs.summary().last(), kUpload + nameB + QStringLiteral(" erfolgreich hochgeladen!"));
    // Looks over all central rows, so a result written under the old code in addition to the new
    // one would be found too.
    EXPECT_EQ(z.rows(QStringLiteral("select TOKEN from WETTBEWERBEXTERN where XMLDATEIERGEBNIS is not null")), QStringList{codeB});
    EXPECT_TRUE(z.blob(QStringLiteral("select XMLDATEIERGEBNIS from WETTBEWERBEXTERN where TOKEN = :t"), {{"t", kCode}}).isEmpty())
        << "the deleted competition's row is untouched";
}

} // namespace
