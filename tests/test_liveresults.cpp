// The live results: the document a console that is never shown builds from the database, and
// what the live API on 127.0.0.1 receives, with every answer and failure the operator sees.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

#include "DMQuendal.h"
#include "DialogRecorder.h"
#include "FormSpielen.h"
#include "InternetSettings.h"
#include "LocalHttpServer.h"
#include "NetNamespace.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "Xml.h"

// Runs TFormSpielen::XMLLiveStandard against small HTTP servers inside the test process and
// compares the received request and the recorded dialogs with what is expected. SetUp rebuilds the
// four matches and the internet settings for each test, while the data module dm is shared by the
// suite. A test starts a server, stores its URL through apiLink, creates a DialogRecorder if
// messages matter, and calls sende. The order counts: the address is taken from dm's settings row
// as last re-read, and a recorder must exist before the send that may open a dialog.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A number, so that no name server is ever asked; the reachability host is another address.
const QString kStandardZiel = QStringLiteral("127.0.0.2");
// The trailing slash is needed, as the expected schema location is this text with "quendal.xsd"
// directly behind it.
const QString kSchemaServer = QStringLiteral("https://schemas.example/velmar/");

// The recorder's summary joins window title and text with " | ", and the tests compare the result
// character by character.
const QString kBitteInternet = QStringLiteral("Live - Meldung | Bitte Internetverbindung aufbauen !!!");
const QString kKeineAntwort =
    QStringLiteral("Live - Meldung | Live-Upload kann NICHT durchgeführt werden werden, Server antwortet NICHT!");

// Matches of the tests: order, teams, goals, absence, played, competition (0: the sample's).
const char* kSpiele = R"(
delete from SPIELE;
insert into SPIELE (WETTBEWERB_ID, REIHENFOLGE, MANNSCHAFT1, MANNSCHAFT2, TORE1, TORE2, NICHTANWESEND1, NICHTANWESEND2, GESPIELT)
  select ID, 2, 'RV Kelbach I', 'RSV Grünwalde', '3', '1', '0', '0', 'j' from WETTBEWERB where WETTBEWERBSNAME starting with ' Kreispokal';
insert into SPIELE (WETTBEWERB_ID, REIHENFOLGE, MANNSCHAFT1, MANNSCHAFT2, TORE1, TORE2, NICHTANWESEND1, NICHTANWESEND2, GESPIELT)
  select ID, 1, '  RV Müller''s Söhne ', ' RV Kelbach II', ' ', '', '0', '0 ', 'N ' from WETTBEWERB where WETTBEWERBSNAME starting with ' Kreispokal';
insert into SPIELE (WETTBEWERB_ID, REIHENFOLGE, MANNSCHAFT1, MANNSCHAFT2, TORE1, TORE2, NICHTANWESEND1, NICHTANWESEND2, GESPIELT)
  select ID, 3, 'RV Kelbach I', 'RV Kelbach II', '*', '*', '1', '1', 'j' from WETTBEWERB where WETTBEWERBSNAME starting with ' Kreispokal';
insert into SPIELE (WETTBEWERB_ID, REIHENFOLGE, MANNSCHAFT1, MANNSCHAFT2, TORE1, TORE2, NICHTANWESEND1, NICHTANWESEND2, GESPIELT)
  values (999, 4, 'Fremd A', 'Fremd B', null, null, null, null, 'b');
)";

// Child elements of one match in the order they must have in the document; the lists of expected
// values follow the same order.
const QStringList kSpielElemente = {"Reihenfolge", "Mannschaft1", "Mannschaft2", "Tore1", "Tore2",
                                    "Nichtanwesend1", "Nichtanwesend2", "Gespielt"};

class LiveResults : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto& inst = TestInstallation::instance();
        inst.isqlFile(QStringLiteral("sample.sql"));
        // Stored names keep their blanks: the competition name is sent as stored.
        inst.isql(QStringLiteral("update WETTBEWERB set WETTBEWERBSNAME = ' Kreispokal Radball 2026  ';"));
        Spielflaeche = QStringLiteral("0");
        // The title of the plain message box, as the program sets it.
        QApplication::setApplicationDisplayName(QStringLiteral("Quendal"));
        // Created after the sample data is loaded and kept for the whole suite. Its settings row
        // is a snapshot, which is why apiLink re-reads it.
        dm = new TDMQuendal;
    }
    static void TearDownTestSuite()
    {
        delete dm;
        dm = nullptr;
    }

    void SetUp() override
    {
        // Recreates the matches in the order 2, 1, 3, 4, so that a sorted document cannot come
        // from insertion order. Tests may therefore change or delete matches without restoring
        // them.
        TestInstallation::instance().isql(QString::fromUtf8(kSpiele));
        // The pattern needs the leading blank, because the name was stored with one in
        // SetUpTestSuite.
        wettbewerb = db.scalar(QStringLiteral("select ID from WETTBEWERB where WETTBEWERBSNAME starting with ' Kreispokal'"));
        ASSERT_FALSE(wettbewerb.isEmpty());
        settings = std::make_unique<InternetSettings>(QMap<QString, QString>{
            {QStringLiteral("StandardZiel"), kStandardZiel},
            {QStringLiteral("ErreichbarkeitsHost"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("SchemaServer"), kSchemaServer}});
    }

    // Stores the live address and re-reads the settings row, as the main window does.
    void apiLink(const QString& url)
    {
        db.exec(QStringLiteral("update QUENDAL set APILINK = :a"), {{QStringLiteral("a"), url}});
        // Without the re-read the console would go on using the address of the previous test.
        dm->IBQQuendal->reread();
    }

    // Builds and sends the document from a console that is never shown.
    void sende(const QString& wettb)
    {
        // A fresh console for each send, so no state of an earlier one can leak into the document.
        // It is never shown, and sending must not show it either.
        TFormSpielen f;
        f.Wettbew = wettb;
        f.XMLLiveStandard();
        EXPECT_FALSE(f.isVisible());
        // A null override cursor means that every wait cursor set during the send was taken back,
        // also after a failed send.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the normal cursor is back";
    }

    static TDMQuendal* dm;
    TestConnection db;
    QString wettbewerb;
    std::unique_ptr<InternetSettings> settings;
};
TDMQuendal* LiveResults::dm = nullptr;

LocalHttpServer::Handler antwortet(int status, QByteArray reason = "OK")
{
    // Status and reason are captured by value, because the server calls the handler long after
    // this function has returned. The request is ignored, so every path gets the same answer.
    return [status, reason](const HttpRequest&) { return HttpReply{status, reason, "{}", {}, false}; };
}

TEST_F(LiveResults, TheDocumentCarriesEveryMatchOfTheDatabaseInOrder)
{
    LocalHttpServer api(antwortet(200));
    apiLink(api.url(QStringLiteral("/live/ergebnis")));
    DialogRecorder dialogs;
    // The two clock readings enclose the send and bound the time stamp in the document from both
    // sides.
    const QDateTime vorher = QDateTime::currentDateTime();
    sende(wettbewerb);
    const QDateTime nachher = QDateTime::currentDateTime();
    EXPECT_TRUE(dialogs.seen.isEmpty()) << dialogs.summary().join('\n').toStdString();

    // Fatal on failure, since first() on an empty list is not allowed.
    ASSERT_EQ(api.requests().size(), 1);
    const HttpRequest r = api.requests().first();
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.target, QByteArray("/live/ergebnis"));
    EXPECT_EQ(r.headers.value("content-type"), QByteArray("application/xml"));
    EXPECT_EQ(r.headers.value("accept"), QByteArray("application/json, text/plain; q=0.9, text/html;q=0.8,"));
    EXPECT_EQ(r.headers.value("accept-charset"), QByteArray("utf-8, *;q=0.8"));
    EXPECT_TRUE(r.body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << r.body.toStdString();

    QStringList fehler;
    // Parsing also proves that the body is well-formed, apostrophe and umlauts in the team names
    // included; the parser's messages are printed if it is not.
    const xml::Document doc = xml::Document::parse(r.body, &fehler);
    ASSERT_FALSE(doc.isNull()) << fehler.join('\n').toStdString();
    const xml::Node root = doc.root();
    EXPECT_EQ(root.name(), QStringLiteral("Quendal"));
    EXPECT_EQ(root.attribute(QStringLiteral("xsi:noNamespaceSchemaLocation")), kSchemaServer + QStringLiteral("quendal.xsd"));
    EXPECT_EQ(root.attribute(QStringLiteral("xmlns:xsi")), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    // Looking attributes up by name says nothing about their order, so it is checked on the raw
    // bytes.
    EXPECT_LT(r.body.indexOf("xsi:noNamespaceSchemaLocation"), r.body.indexOf("xmlns:xsi"));

    const QList<xml::Node> kopf = root.elements();
    QStringList namen;
    for (const xml::Node& n : kopf)
        namen << n.name();
    // Checks the order of the children and at once guards the fixed indexes 0 to 4 used below.
    ASSERT_EQ(namen, (QStringList{"Hauptversion", "Nebenversion", "DatumZeit", "Wettbewerbsname", "Spiele"}));
    EXPECT_EQ(kopf[0].text(), QStringLiteral("1"));
    EXPECT_EQ(kopf[1].text(), QStringLiteral("0"));
    const QString datumZeit = kopf[2].text();
    // The milliseconds must have three digits, otherwise the parse format below would not match
    // either.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z$")).match(datumZeit).hasMatch())
        << datumZeit.toStdString();
    // Local time, only marked "Z".
    const QDateTime gesendet = QDateTime::fromString(datumZeit.chopped(1), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    EXPECT_GE(gesendet, vorher);
    EXPECT_LE(gesendet, nachher);
    EXPECT_EQ(kopf[3].text(), QStringLiteral(" Kreispokal Radball 2026  "));

    // Team names, goals and flags arrive trimmed and NULL arrives as empty text: "  RV Müller's
    // Söhne " loses its blanks, goals of ' ' become "", and 'N ' becomes "N". Match 4 belongs to
    // competition 999 and is still expected, because the list is not limited to the competition
    // being sent.
    const QList<QStringList> erwartet = {
        {"1", "RV Müller's Söhne", "RV Kelbach II", "", "", "0", "0", "N"},
        {"2", "RV Kelbach I", "RSV Grünwalde", "3", "1", "0", "0", "j"},
        {"3", "RV Kelbach I", "RV Kelbach II", "*", "*", "1", "1", "j"},
        {"4", "Fremd A", "Fremd B", "", "", "", "", "b"},
    };
    const QList<xml::Node> spiele = kopf[4].elements();
    // Fatal, because the loop indexes erwartet with the position of each received match.
    ASSERT_EQ(spiele.size(), erwartet.size());
    for (int i = 0; i < spiele.size(); ++i) {
        EXPECT_EQ(spiele[i].name(), QStringLiteral("Spiel"));
        const QList<xml::Node> felder = spiele[i].elements();
        QStringList feldNamen, werte;
        for (const xml::Node& n : felder) {
            feldNamen << n.name();
            werte << n.text();
        }
        // Empty values keep their element, so a match has all eight children even when its columns
        // are NULL.
        EXPECT_EQ(feldNamen, kSpielElemente) << "match " << i;
        EXPECT_EQ(werte, erwartet[i]) << "match " << i;
    }
}

TEST_F(LiveResults, ACompetitionWithoutMatchesGivesAnEmptyMatchList)
{
    db.exec(QStringLiteral("delete from SPIELE"));
    LocalHttpServer api(antwortet(200));
    apiLink(api.url());
    sende(wettbewerb);
    ASSERT_EQ(api.requests().size(), 1);
    const xml::Document doc = xml::Document::parse(api.requests().first().body);
    ASSERT_FALSE(doc.isNull());
    const xml::Node spiele = doc.root().firstElement(QStringLiteral("Spiele"));
    // The list element itself must be present when there are no matches, not just its children be
    // missing.
    ASSERT_FALSE(spiele.isNull());
    EXPECT_TRUE(spiele.elements().isEmpty());
    EXPECT_EQ(doc.root().firstElement(QStringLiteral("Wettbewerbsname")).text(), QStringLiteral(" Kreispokal Radball 2026  "));
}

TEST_F(LiveResults, ACompetitionWithoutItsClassRowHasAnEmptyName)
{
    // DISZI_ID 999 stands for a class that does not exist, so the competition is there but its
    // class is not.
    db.exec(QStringLiteral("insert into WETTBEWERB (WETTBEWERBSNAME, DISZI_ID) values ('Ohne Klasse', 999)"));
    const QString ohneKlasse = db.scalar(QStringLiteral("select ID from WETTBEWERB where WETTBEWERBSNAME = 'Ohne Klasse'"));
    LocalHttpServer api(antwortet(200));
    apiLink(api.url());
    // The second id covers a competition that is missing altogether. Both give an empty name,
    // while all four matches are still sent.
    for (const QString& id : {ohneKlasse, QStringLiteral("987654")}) {
        sende(id);
        // The server is shared by both passes, so the newest request is the one of this id.
        const xml::Document doc = xml::Document::parse(api.requests().last().body);
        ASSERT_FALSE(doc.isNull());
        EXPECT_EQ(doc.root().firstElement(QStringLiteral("Wettbewerbsname")).text(), QString()) << id.toStdString();
        EXPECT_EQ(doc.root().firstElement(QStringLiteral("Spiele")).elements().size(), 4) << id.toStdString();
    }
    // SetUp resets the matches but not WETTBEWERB, so the extra competition has to be removed
    // here.
    db.exec(QStringLiteral("delete from WETTBEWERB where WETTBEWERBSNAME = 'Ohne Klasse'"));
}

TEST_F(LiveResults, EveryAnswerOtherThan200IsReported)
{
    struct Case {
        const char* what;
        // A factory instead of a server, so that each case starts its own and has it shut down
        // before the next case begins.
        std::function<std::unique_ptr<LocalHttpServer>()> server; // null: a closed port
        QStringList messages;
        QStringList kinds;
    };
    auto redirect = [] {
        return std::make_unique<LocalHttpServer>([](const HttpRequest& r) {
            // One server plays both parts: any other path is redirected to /ziel, which answers
            // 200. Status 307 obliges the client to repeat the request with the same method.
            return r.target == "/ziel" ? HttpReply{200, "OK", {}, {}, false}
                                       : HttpReply{307, "Temporary Redirect", {}, {"Location: /ziel"}, false};
        });
    };
    // Returns a factory for the given status. The reason "Egal" appears in no expected message, so
    // the text may depend on the number alone.
    auto status = [](int s) { return [s] { return std::make_unique<LocalHttpServer>(antwortet(s, "Egal")); }; };
    // 499 and 500 mark the boundary: below it a plain box names the status, from 500 on the error
    // form appears with the same text as for a server that cannot be reached. A followed redirect
    // counts as success.
    const Case cases[] = {
        {"200", status(200), {}, {}},
        {"201", status(201), {"Quendal | API Fehler --- 201"}, {"QMessageBox"}},
        {"404", status(404), {"Quendal | API Fehler --- 404"}, {"QMessageBox"}},
        {"499", status(499), {"Quendal | API Fehler --- 499"}, {"QMessageBox"}},
        {"500", status(500), {kKeineAntwort}, {"TFormFehler"}},
        {"503", status(503), {kKeineAntwort}, {"TFormFehler"}},
        {"redirect to 200", redirect, {}, {}},
        {"closed port", nullptr, {kKeineAntwort}, {"TFormFehler"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<LocalHttpServer> api = c.server ? c.server() : nullptr;
        apiLink(api ? api->url(QStringLiteral("/live")) : QStringLiteral("http://127.0.0.1:%1/live").arg(freeLoopbackPort()));
        // A new recorder for each case, otherwise the messages of earlier cases would add up.
        DialogRecorder dialogs;
        sende(wettbewerb);
        EXPECT_EQ(dialogs.summary(), c.messages) << c.what;
        QStringList kinds;
        for (const auto& s : dialogs.seen)
            kinds << s.kind;
        EXPECT_EQ(kinds, c.kinds) << c.what;
        if (api) {
            ASSERT_FALSE(api->requests().isEmpty()) << c.what;
            // For the redirect the last request is the one to /ziel, so this also shows that the
            // POST did not turn into a GET.
            EXPECT_EQ(api->requests().last().method, QByteArray("POST")) << c.what;
        }
    }
}

TEST_F(LiveResults, TheAddressIsTheOneTheSettingsRowHadWhenLastReRead)
{
    LocalHttpServer alt(antwortet(200));
    LocalHttpServer neu(antwortet(200));
    apiLink(alt.url());
    // Changed in the database, but not re-read: the console keeps sending to the old address.
    db.exec(QStringLiteral("update QUENDAL set APILINK = :a"), {{QStringLiteral("a"), neu.url()}});
    sende(wettbewerb);
    EXPECT_EQ(alt.requests().size(), 1);
    EXPECT_TRUE(neu.requests().isEmpty());
}

TEST_F(LiveResults, AnEmptyAddressSendsNothingWhileTheInternetIsReachable)
{
    apiLink(QString());
    DialogRecorder dialogs;
    sende(wettbewerb);
    EXPECT_TRUE(dialogs.seen.isEmpty()) << dialogs.summary().join('\n').toStdString();
}

TEST_F(LiveResults, WithoutInternetTheOperatorIsAskedToConnectAndNothingIsSent)
{
    QString why;
    NetNamespace* ns = NetNamespace::instance(&why);
    // Creating a namespace can be refused by the system, in which case the test is skipped and
    // does not fail.
    if (!ns)
        GTEST_SKIP() << "network namespaces cannot be created here: " << why.toStdString();
    LocalHttpServer api(antwortet(200));
    // With and without an address the operator sees the same message, so a missing connection is
    // reported even when there would be nothing to send to.
    for (const QString& link : {api.url(), QString()}) {
        apiLink(link);
        settings->set(QStringLiteral("ErreichbarkeitsHost"), NetNamespace::silentHost());
        DialogRecorder dialogs;
        {
            // Lasts until the end of the block. The console is declared after it and is therefore
            // destroyed while still inside the namespace.
            InNetNamespace inside(*ns);
            TFormSpielen f;
            f.Wettbew = wettbewerb;
            f.XMLLiveStandard();
        }
        settings->set(QStringLiteral("ErreichbarkeitsHost"), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(dialogs.summary(), QStringList{kBitteInternet}) << link.toStdString();
    }
    // Checked after both passes, as the server lives outside the loop and would have collected a
    // request from either.
    EXPECT_TRUE(api.requests().isEmpty());
}

TEST_F(LiveResults, ADatabaseErrorWhileBuildingSendsNothing)
{
    LocalHttpServer api(antwortet(200));
    apiLink(api.url());
    TFormSpielen f;
    // The id goes into a query that expects a number, so building the document fails in the
    // database.
    f.Wettbew = QStringLiteral("keine Zahl");
    // The exception has to reach the caller; a partly built document must not be sent, as the next
    // check confirms.
    EXPECT_THROW(f.XMLLiveStandard(), std::exception);
    EXPECT_TRUE(api.requests().isEmpty());
}

TEST_F(LiveResults, ALiveApiThatNeverAnswersIsGivenUpAfterTheReadTimeOut)
{
    // The true in the last place, false in the other replies, makes the server take the request
    // and never answer it.
    LocalHttpServer api([](const HttpRequest&) { return HttpReply{200, "OK", {}, {}, true}; });
    apiLink(api.url());
    DialogRecorder dialogs;
    QElapsedTimer t;
    t.start();
    sende(wettbewerb);
    const qint64 ms = t.elapsed();
    // The wait is about half a minute, so this test alone takes at least 29 seconds. The lower
    // bound shows that the send is not given up early, the upper one that it does end.
    EXPECT_GE(ms, 29000);
    EXPECT_LT(ms, 40000);
    EXPECT_EQ(dialogs.summary(), QStringList{kKeineAntwort});
    // One request means that the send is not repeated after the time-out.
    EXPECT_EQ(api.requests().size(), 1);
}

} // namespace
