// Reachability check, HTTP client, XML layer and schema validation against real peers on this
// machine: ICMP on loopback and in a private network namespace, HTTP and HTTPS servers on
// 127.0.0.1 with a CA of the test's own.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "DMQuendal.h"
#include "DialogRecorder.h"
#include "FifoTrap.h"
#include "Http.h"
#include "Installation.h"
#include "InternetSettings.h"
#include "LocalHttpServer.h"
#include "NetNamespace.h"
#include "Ping.h"
#include "TestDatabase.h"
#include "Xml.h"
#include "Geladen.h"

// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the global
// namespace where QString lives. Moved into the unnamed namespace below, it would no longer be
// picked up and failures would not show the text in quotes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Finds out by trying: it opens an ICMP socket and closes it at once. The datagram kind comes
// first because Linux can grant it to ordinary users through a group range; the raw kind needs a
// privilege. One success is enough, and false means that both were refused.
bool icmpSocketAllowed()
{
    for (int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

// This is a macro because GTEST_SKIP returns from the function it is written in. Inside a helper
// function it would leave just the helper, and the test body would carry on.
#define REQUIRE_ICMP()                                                                                  \
    if (!icmpSocketAllowed()) {                                                                         \
        GTEST_SKIP() << "no ICMP socket allowed for this user";                                         \
    }

// Prints the reason to stderr because the skip text in REQUIRE_NAMESPACE is fixed and could not
// say why creation failed. The result may be null, and the macro tests for that.
NetNamespace* namespaceOrNull()
{
    QString why;
    NetNamespace* ns = NetNamespace::instance(&why);
    if (!ns)
        std::fprintf(stderr, "no network namespace: %s\n", qPrintable(why));
    return ns;
}

// Declares the variable in the scope of the caller, so the expansion is deliberately not wrapped
// in a block of its own. For the same reason a given name can be used once per scope.
#define REQUIRE_NAMESPACE(ns)                                                                           \
    NetNamespace* ns = namespaceOrNull();                                                               \
    if (!ns) {                                                                                          \
        GTEST_SKIP() << "network namespaces cannot be created here";                                    \
    }

// Takes the number from the VmRSS line of the process status: "VmRSS:   12345 kB" loses its first
// 6 characters, is trimmed to "12345 kB" and split at the blank, which gives 12345. Without such a
// line the result is 0.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The default target of the settings: a number, so that not even a faulty substitution asks a
// name server; the reachability host differs from it in every case.
const QString kStandardZiel = QStringLiteral("127.0.0.2");

// The root of the files the test schemas are for.
const QString kWurzel = QStringLiteral("Ergebnisse");

// The root carries the same name as kWurzel. The order is fixed by xs:sequence: Wettbewerb first,
// then one or more Spiel, and inside each of them Reihenfolge before Tore1. The invalid documents
// in the tests each break one of these rules or the number type of Reihenfolge.
const char* kSchema = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="Ergebnisse">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Wettbewerb" type="xs:string"/>
        <xs:element name="Spiel" maxOccurs="unbounded">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="Reihenfolge" type="xs:integer"/>
              <xs:element name="Tore1" type="xs:string"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

// An older schema that wants another root: the valid file fails against it.
const char* kAltesSchema = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="AlteErgebnisse" type="xs:string"/>
</xs:schema>
)";

// Passes kSchema but fails kAltesSchema, which declares another root. The verdict on this one file
// therefore tells which of the two schemas was used.
const char* kGueltig = R"(<?xml version="1.0" encoding="UTF-8"?>
<Ergebnisse><Wettbewerb>Pokal Süd</Wettbewerb><Spiel><Reihenfolge>1</Reihenfolge><Tore1>3</Tore1></Spiel></Ergebnisse>
)";

// The same kinds of element as in the valid file, with the two children of Spiel swapped. It is
// well-formed, so it can fail validation but not parsing.
const char* kFalscheReihenfolge = R"(<?xml version="1.0" encoding="UTF-8"?>
<Ergebnisse><Wettbewerb>Pokal</Wettbewerb><Spiel><Tore1>3</Tore1><Reihenfolge>1</Reihenfolge></Spiel></Ergebnisse>
)";

// Truncates, so that a shorter text leaves no rest of an earlier one. The file is flushed and
// closed when the QFile goes out of scope, before the caller goes on. The assertion ends just this
// helper: the test is marked as failed but its body continues.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A file that is missing and a file that is empty both come back as an empty array. The comparison
// for the case without a local schema copy relies on that.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ================================================================ ICMP

TEST(PingCodes, CheckErrorCodeMovesOnlyTheFourStatusesThatCollideWithLookupErrors)
{
    struct Case {
        uint32_t in, out;
    };
    // The rows 11000 and 11005 pin both edges of the moved range: 11001 to 11004 get PING_ERR_BASE
    // added, their neighbours pass through unchanged.
    const Case cases[] = {
        {0, 0},
        {11000, 11000},
        {11001, Ping::PING_ERR_BASE + 11001},
        {11002, Ping::PING_ERR_BASE + 11002},
        {11003, Ping::PING_ERR_BASE + 11003},
        {11004, Ping::PING_ERR_BASE + 11004},
        {11005, 11005},
        {Ping::IP_REQ_TIMED_OUT, 11010},
        {Ping::PING_ICMP_INVALID_HANDLE, 0x20000003},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ping::CheckErrorCode(c.in), c.out) << c.in;
    EXPECT_EQ(Ping::PING_LOAD_DLL, 0x20000002u);
    EXPECT_EQ(Ping::PING_WSASTARTUP, 0x20000004u);
}

TEST(PingCodes, LookupFailuresGetTheSocketErrorNumbers)
{
    struct Case {
        int gai;
        uint32_t code;
    };
    // The mapping is many-to-one: EAI_NODATA and EAI_ADDRFAMILY both become 11004, EAI_FAIL and
    // EAI_SYSTEM both 11003. The success value 0 stays 0, so it cannot be taken for an error.
    const Case cases[] = {
        {EAI_NONAME, 11001}, {EAI_AGAIN, 11002}, {EAI_FAIL, 11003}, {EAI_NODATA, 11004},
        {EAI_ADDRFAMILY, 11004}, {EAI_MEMORY, 8}, {EAI_SYSTEM, 11003}, {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ping::LookupErrorCode(c.gai), c.code) << c.gai;
}

TEST(Ping, LoopbackAnswersWithARoundTripTime)
{
    REQUIRE_ICMP();
    // A time-out that no load runs out, so that the answer cannot be missed.
    constexpr uint16_t lang = 10000;
    // A result of zero or more is a round-trip time in milliseconds, a negative one is a kind of
    // failure. The detail is left in Ping::LastError, which the next call can overwrite, so it is
    // checked before another call is made.
    const int byName = Ping::Execute(QByteArray("127.0.0.1"), lang);
    EXPECT_GE(byName, 0);
    EXPECT_LT(byName, lang / 2);
    EXPECT_EQ(Ping::LastError, Ping::PING_OK);

    Ping::IPAddr address = 0;
    ASSERT_TRUE(Ping::GetIPByName("localhost", address));
    EXPECT_EQ(ntohl(address), 0x7F000001u);
    EXPECT_EQ(Ping::LastError, Ping::PING_OK);
    EXPECT_GE(Ping::Execute(address, lang), 0);
}

TEST(Ping, WithoutRightsForAnIcmpSocketTheEchoCannotBeSent)
{
    // Switching the probe to another user id requires root. An ordinary user could not start it in
    // the way this test needs.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the probe as another user";
    // The unprivileged echo socket is open to the groups in this range.
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ping_group_range"));
    range.open(QIODevice::ReadOnly);
    // The file holds the lowest and the highest group id allowed. With "0 2147483647" the group
    // 65534 lies inside, the echo would succeed and the test is skipped. With "1 0" the range is
    // empty, because 65534 <= 0 is false, and the test runs.
    const QList<QByteArray> r = range.readAll().simplified().split(' ');
    if (r.size() == 2 && r[0].toLongLong() <= 65534 && 65534 <= r[1].toLongLong())
        GTEST_SKIP() << "this system lets every user send echoes";
    QProcess p;
    // Changing the user alone would not do. The supplementary groups are cleared too, since one of
    // them could lie in the permitted range, and the inheritable capabilities are dropped.
    p.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                        QStringLiteral("--clear-groups"), QStringLiteral("--inh-caps=-all"),
                                        QStringLiteral(QUENDAL_BINARY_DIR "/tests/support/ping_probe"),
                                        QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(p.waitForFinished(10000));
    // The probe exits with 0 even though the echo fails. A different code means that it could not
    // be run as intended, which is kept apart from the ping result it prints.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The probe prints the result and the last error, separated by a blank. -2 stands for an echo
    // that could not be sent, in contrast to -1 for one that stayed without an answer.
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("-2 ") + QByteArray::number(Ping::PING_ICMP_INVALID_HANDLE));
}

TEST(PingInNamespace, ResultsByKindOfAnswer)
{
    REQUIRE_ICMP();
    REQUIRE_NAMESPACE(ns);
    // An answer ends the wait: with a long time-out, half of it is far more than a loaded
    // machine needs, and yet it tells the answer from the time-out.
    constexpr uint16_t lang = 10000;
    struct Case {
        QString host;
        uint16_t timeout;
        int result; // -3: a round-trip time
        uint32_t lastError;
        int minMs, maxMs;
    };
    // The three rows cover the three outcomes. Loopback answers; the silent host uses up the
    // default time-out, hence the lower bound of 950 ms; the host without a route fails on
    // sending, so it must return long before its 10000 ms are over. Its status is expected with
    // PING_ERR_BASE added, as CheckErrorCode does for the colliding codes.
    const Case cases[] = {
        {QStringLiteral("127.0.0.1"), lang, -3, Ping::PING_OK, 0, lang / 2},
        {NetNamespace::silentHost(), Ping::PING_DEFAULT_TIMEOUT, -1, Ping::IP_REQ_TIMED_OUT, 950, 5000},
        {NetNamespace::unroutedHost(), lang, -2, Ping::PING_ERR_BASE + Ping::IP_DEST_NET_UNREACHABLE, 0, lang / 2},
    };
    // The thread stays in the namespace for as long as this object lives, so it has to be declared
    // before the pings and must outlast the loop.
    InNetNamespace inside(*ns);
    for (const Case& c : cases) {
        QElapsedTimer t;
        t.start();
        const int r = Ping::Execute(c.host.toLatin1(), c.timeout);
        const qint64 ms = t.elapsed();
        // -3 is a marker of this table and not a value that Execute is expected to return. A
        // round-trip time cannot be predicted, so such rows just require a result that is not
        // negative.
        if (c.result == -3)
            EXPECT_GE(r, 0) << c.host.toStdString();
        else
            EXPECT_EQ(r, c.result) << c.host.toStdString();
        EXPECT_EQ(Ping::LastError, c.lastError) << c.host.toStdString();
        EXPECT_GE(ms, c.minMs) << c.host.toStdString();
        EXPECT_LE(ms, c.maxMs) << c.host.toStdString();
    }
}

TEST(PingInNamespace, TheTimeOutGivenIsTheOneWaited)
{
    REQUIRE_ICMP();
    REQUIRE_NAMESPACE(ns);
    InNetNamespace inside(*ns);
    // Returns the measured time, so the check inside has to be an EXPECT: an ASSERT expands to a
    // plain return and does not compile in a function with a result.
    const auto warte = [](uint16_t timeout) {
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(Ping::Execute(NetNamespace::silentHost().toLatin1(), timeout), -1) << timeout;
        return t.elapsed();
    };
    // Load can only lengthen a wait. The long one lies above the default time-out, and the short
    // one must end before the long one could have.
    const qint64 kurz = warte(200);
    // The two waits expose a time-out that is ignored. If 1000 ms were waited each time, the long
    // wait would miss its lower bound of 1990; if 2000 ms were waited each time, the short one
    // would break its upper bound of 1990. The 10 ms below the nominal values allow for rounding.
    const qint64 lang = warte(2000);
    EXPECT_GE(kurz, 190);
    EXPECT_GE(lang, 1990);
    EXPECT_LT(kurz, 1990) << "the short time-out was not the one waited";
}

TEST(PingInNamespace, AnUnresolvableNameIsNotReachable)
{
    REQUIRE_NAMESPACE(ns);
    // The lookup cannot leave the namespace: no name server is reachable from it.
    InNetNamespace inside(*ns);
    // Starts with a value other than the expected one, so the check below proves that a failed
    // lookup writes INADDR_NONE_ADDR itself.
    Ping::IPAddr address = 0;
    EXPECT_FALSE(Ping::GetIPByName("nirgends.invalid", address));
    EXPECT_EQ(address, Ping::INADDR_NONE_ADDR);
    // Copied at once, because the Execute call at the end sets the shared error value again.
    const uint32_t lookupError = Ping::LastError;
    // Both codes are right here. Which one appears depends on whether the resolver of the machine
    // reports the name as unknown or the name server as out of reach.
    EXPECT_TRUE(lookupError == Ping::HOST_NOT_FOUND_ERROR || lookupError == Ping::TRY_AGAIN_ERROR) << lookupError;
    // A name that cannot be resolved yields -1, the same result as a time-out, and not the -2 of
    // an echo that cannot be sent. The two cases of -1 differ in LastError.
    EXPECT_EQ(Ping::Execute(QByteArray("nirgends.invalid"), 1000), -1);
}

// ================================================================ HTTP client

TEST(HttpClient, RequestSettingsReachTheServer)
{
    // The values of the reply are status, reason phrase, body, additional header lines and a flag
    // that is true for a server that stays silent. The unusual reason phrase shows that the client
    // passes on what was sent instead of a standard text for 200.
    LocalHttpServer server([](const HttpRequest&) { return HttpReply{200, "Alles Gut", "inhalt", {}, false}; });
    http::Options o;
    o.http10 = true;
    o.userAgent = "Mozilla/4.0";
    o.accept = "image/gif, */*";
    // Given as a complete header line, name and value together, while user agent and accept have
    // options of their own.
    o.headers = {"Accept-Charset: utf-8, *;q=0.8"};
    o.ipv4Only = true;
    o.noProxy = true;
    const http::Response r = http::Client(o).get(server.url(QStringLiteral("/a/b.xsd?x=1")));
    ASSERT_TRUE(r.completed) << r.error.toStdString();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.statusText, QByteArray("Alles Gut"));
    EXPECT_EQ(r.body, QByteArray("inhalt"));
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest req = server.requests().first();
    EXPECT_EQ(req.method, QByteArray("GET"));
    EXPECT_EQ(req.target, QByteArray("/a/b.xsd?x=1"));
    EXPECT_EQ(req.version, QByteArray("HTTP/1.0"));
    // The request keeps its header names in lower case, so lookups have to use that spelling
    // whatever the client sent.
    EXPECT_EQ(req.headers.value("user-agent"), QByteArray("Mozilla/4.0"));
    EXPECT_EQ(req.headers.value("accept"), QByteArray("image/gif, */*"));
    EXPECT_EQ(req.headers.value("accept-charset"), QByteArray("utf-8, *;q=0.8"));

    // Without the switch the request is HTTP/1.1.
    http::Client(http::Options{}).get(server.url());
    // The same server has now seen two requests, so it is the last one that belongs to the client
    // with default options.
    EXPECT_EQ(server.requests().last().version, QByteArray("HTTP/1.1"));
}

TEST(HttpClient, TheLibraryIsLoadedOnlyByTheFirstRequest)
{
    // In a process of its own, started afresh rather than forked, so that no earlier test has
    // loaded the library yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so its results come back as exit code and stderr
    // text. The client is built before the first look, which means that construction alone must
    // not load the library either. The printed pair tells which half failed: "vorher 0" means
    // loaded too early, "danach 0" means not loaded or a bad answer. _Exit leaves without running
    // destructors, so the server still running cannot hold up or change the exit.
    EXPECT_EXIT(
        {
            LocalHttpServer server([](const HttpRequest&) { return HttpReply{200, "OK", "da", {}, false}; });
            const http::Client client(http::Options{});
            const bool vorher = !geladen("libcurl");
            const http::Response r = client.get(server.url());
            const bool danach = geladen("libcurl") && r.completed && r.status == 200 && r.body == "da";
            std::fprintf(stderr, "vorher %d danach %d\n", vorher, danach);
            std::_Exit(vorher && danach ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "vorher 1 danach 1");
}

TEST(HttpClient, PostAndHeadAsTheServerSeesThem)
{
    // The HEAD reply is given a body on purpose, so that the empty body checked below is a real
    // result and not just a consequence of nothing having been supplied.
    LocalHttpServer server([](const HttpRequest& r) {
        return r.method == "HEAD" ? HttpReply{404, "Not Found", "nicht da", {}, false} : HttpReply{201, "Created", {}, {}, false};
    });
    const http::Client client;
    // Contains letters that take two bytes each in UTF-8. The server compares bytes, so a body
    // that was recoded or cut by counting characters would show up.
    const QByteArray body = QStringLiteral("<a>Grüße</a>").toUtf8();
    const http::Response post = client.post(server.url(QStringLiteral("/api")), body, "application/xml");
    EXPECT_TRUE(post.completed);
    EXPECT_EQ(post.status, 201);
    const http::Response head = client.head(server.url());
    EXPECT_TRUE(head.completed);
    // An answer with status 404 still counts as completed. That flag speaks about the transfer,
    // and callers have to look at the status separately.
    EXPECT_EQ(head.status, 404);
    EXPECT_EQ(head.statusText, QByteArray("Not Found"));
    EXPECT_TRUE(head.body.isEmpty());
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].method, QByteArray("POST"));
    EXPECT_EQ(server.requests()[0].body, body);
    EXPECT_EQ(server.requests()[0].headers.value("content-type"), QByteArray("application/xml"));
    EXPECT_EQ(server.requests()[1].method, QByteArray("HEAD"));
}

TEST(HttpClient, RedirectionsAreFollowedUpToTheLimit)
{
    LocalHttpServer server([](const HttpRequest& r) {
        // The number in the path is the count of redirections still to come: "/r/5" without its
        // first three characters is 5, and the reply points to "/r/4". Starting from 5 there are
        // exactly five redirections before "/r/0" answers with 200.
        const int n = r.target.mid(3).toInt(); // "/r/N"
        if (n == 0)
            return HttpReply{200, "OK", "ziel", {}, false};
        return HttpReply{302, "Found", {}, {"Location: /r/" + QByteArray::number(n - 1)}, false};
    });
    http::Options o;
    o.maxRedirects = 5;
    const http::Client client(o);
    const http::Response five = client.get(server.url(QStringLiteral("/r/5")));
    EXPECT_TRUE(five.completed);
    EXPECT_EQ(five.status, 200);
    EXPECT_EQ(five.body, QByteArray("ziel"));
    // Six redirections are one more than allowed. The request then ends as failed with an error
    // text and does not hand the last 302 to the caller as a result.
    const http::Response six = client.get(server.url(QStringLiteral("/r/6")));
    EXPECT_FALSE(six.completed);
    EXPECT_FALSE(six.error.isEmpty());
}

TEST(HttpClient, OnlyHttpAndHttpsAreSpokenAlsoAfterARedirection)
{
    QTemporaryDir dir;
    const QString secret = dir.path() + QStringLiteral("/geheim.txt");
    writeFile(secret, "GEHEIM");
    // The path is captured by value, so the handler does not depend on the local variable while it
    // serves requests.
    LocalHttpServer server([secret](const HttpRequest&) {
        return HttpReply{302, "Found", {}, {"Location: file://" + secret.toUtf8()}, false};
    });
    const http::Client client;
    // The first two addresses are refused as given. The third is an ordinary http address whose
    // answer leads to the file, so the limit must hold for the target of a redirection as well.
    // The file exists and has content, so a client that followed would have something to return.
    for (const QString& url : {QStringLiteral("file://") + secret, QStringLiteral("ftp://127.0.0.1:1/x"), server.url()}) {
        const http::Response r = client.get(url);
        EXPECT_FALSE(r.completed) << url.toStdString();
        EXPECT_FALSE(r.body.contains("GEHEIM")) << url.toStdString();
        EXPECT_FALSE(r.error.isEmpty()) << url.toStdString();
    }
}

TEST(HttpClient, AClosedPortAndASilentServerFail)
{
    const int closed = freeLoopbackPort();
    // Nothing is expected to listen on this port, so the connection is refused right away. This is
    // the failure without any waiting, in contrast to the silent server below.
    const http::Response refused = http::Client().get(QStringLiteral("http://127.0.0.1:%1/").arg(closed));
    EXPECT_FALSE(refused.completed);
    EXPECT_FALSE(refused.error.isEmpty());

    // The last value set to true makes the server take the request and give no answer.
    LocalHttpServer silent([](const HttpRequest&) { return HttpReply{200, "OK", {}, {}, true}; });
    http::Options o;
    o.idleTimeoutMs = 1000;
    QElapsedTimer t;
    t.start();
    const http::Response idle = http::Client(o).get(silent.url());
    EXPECT_FALSE(idle.completed);
    // The lower bound shows that the idle time-out of 1000 ms was really waited. The upper one
    // leaves room for load and still proves that the request does not hang.
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_LT(t.elapsed(), 5000);
    // The request did arrive, so the failure comes from the missing answer and not from a
    // connection that could not be made.
    EXPECT_EQ(silent.requests().size(), 1);
}

TEST(HttpClient, ADrippingServerIsGivenUpAfterTheConnectAndTheIdleTimeOut)
{
    // A byte every 100 ms is never idle for two seconds: only the overall limit of 1000 + 2000 ms
    // ends it. The idle time-out is far above the drip so that a loaded machine's stall of the
    // server thread cannot pass for the overall limit.
    LocalHttpServer drip([](const HttpRequest&) {
        // 1000 bytes at one per 100 ms would take about 100 seconds. The body therefore cannot be
        // finished within the limits tested below, and a request that ends early was ended by the
        // client.
        HttpReply r{200, "OK", QByteArray(1000, 'x'), {}, false};
        r.dripMs = 100;
        return r;
    });
    // The client can wait in two ways, blocking or while processing events. The overall limit has
    // to hold in both.
    for (const bool events : {false, true}) {
        SCOPED_TRACE(events ? "processing events" : "blocking");
        http::Options o;
        o.connectTimeoutMs = 1000;
        o.idleTimeoutMs = 2000;
        o.processEvents = events;
        QElapsedTimer t;
        t.start();
        const http::Response r = http::Client(o).get(drip.url());
        EXPECT_FALSE(r.completed);
        EXPECT_FALSE(r.error.isEmpty());
        // The limit is 1000 + 2000 = 3000 ms, and 200 ms of tolerance give 2800. A result near
        // 2000 ms would mean that the idle time-out alone had ended the request.
        EXPECT_GE(t.elapsed(), 2800);
        EXPECT_LT(t.elapsed(), 6000);
    }
    // Without a connect time-out the idle time-out stands in for it.
    http::Options o;
    o.idleTimeoutMs = 2000;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(http::Client(o).post(drip.url(), "x", "text/plain").completed);
    // Here the limit is 2000 + 2000 = 4000 ms, again less 200. This part also runs through post,
    // so the limit is shown not to belong to get alone.
    EXPECT_GE(t.elapsed(), 3800);
    EXPECT_LT(t.elapsed(), 8000);
}

TEST(HttpClient, ABodyNothingReadsIsDroppedNotKept)
{
    // Must be declared before the server: the handler refers to it without copying, and locals are
    // destroyed in reverse order, so the server is gone first.
    const QByteArray gross(10 * 1024 * 1024, 'b');
    LocalHttpServer server([&gross](const HttpRequest&) { return HttpReply{200, "OK", gross, {}, false}; });
    http::Options o;
    const http::Response behalten = http::Client(o).get(server.url());
    ASSERT_TRUE(behalten.completed) << behalten.error.toStdString();
    // The first request proves that the large body really is sent in full. Without it, the empty
    // body of the second request would say nothing about discardBody.
    EXPECT_EQ(behalten.body.size(), gross.size());
    o.discardBody = true;
    const http::Response verworfen = http::Client(o).post(server.url(), "x", "text/plain");
    // Dropping the body must not count as a failed transfer. The request is still completed and
    // keeps its status.
    ASSERT_TRUE(verworfen.completed) << verworfen.error.toStdString();
    EXPECT_EQ(verworfen.status, 200);
    EXPECT_TRUE(verworfen.body.isEmpty());
}

TEST(HttpsClient, OnlyAVerifiedCertificateForTheHostIsAccepted)
{
    const TestCertificates& c = TestCertificates::instance();
    struct Case {
        const char* what;
        QString cert, key, caFile;
        bool ok;
    };
    // Each of the three failing rows changes one thing compared with the first: who signed the
    // certificate, the host name it is made out for, or the CA file passed to the client. A row
    // that succeeds points to the check that is not made.
    const Case cases[] = {
        {"signed by the trusted CA", c.serverCert, c.serverKey, c.caFile, true},
        {"self-signed", c.untrustedCert, c.untrustedKey, c.caFile, false},
        {"for another host name", c.wrongNameCert, c.wrongNameKey, c.caFile, false},
        {"test CA not trusted", c.serverCert, c.serverKey, QString(), false},
    };
    for (const Case& k : cases) {
        LocalHttpServer server([](const HttpRequest&) { return HttpReply{200, "OK", "schema", {}, false}; },
                               LocalHttpServer::Tls{k.cert, k.key});
        http::Options o;
        o.caFile = k.caFile;
        o.tls12Only = true;
        const http::Response r = http::Client(o).get(server.url(QStringLiteral("/s.xsd")));
        EXPECT_EQ(r.completed, k.ok) << k.what << ": " << r.error.toStdString();
        EXPECT_EQ(r.body == "schema", k.ok) << k.what;
        // When the certificate is refused the server must have seen no request at all. The
        // decision falls during the handshake, before address and headers leave the client.
        EXPECT_EQ(server.requests().size(), k.ok ? 1 : 0) << k.what;
    }
}

// ================================================================ XML layer

TEST(XmlLayer, BuiltDocumentReadsBackWithItsTextsAndOrder)
{
    xml::Document doc;
    xml::Node root = doc.createRoot(QStringLiteral("Quendal"));
    // Set before the declaration of its prefix on purpose. The writer has to keep the attributes
    // in the order in which they were set, which the position check below relies on.
    root.setAttribute(QStringLiteral("xsi:noNamespaceSchemaLocation"), QStringLiteral("https://x/q.xsd"));
    root.setAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    // Contains the characters that XML has to escape as well as umlauts. Coming back unchanged, it
    // proves that escaping and encoding cancel out between writing and reading.
    root.addElement(QStringLiteral("A"), QStringLiteral("<Tor> & \"Grüße\""));
    root.addElement(QStringLiteral("B"));
    // Access by name creates the element when there is none yet, whereas addElement adds a new one
    // on each call. That is why C ends up once with two D children, and the root has three
    // children and not four.
    xml::Node c1 = root.element(QStringLiteral("C"));
    c1.addElement(QStringLiteral("D"), QStringLiteral("1"));
    // Named access finds the element made before instead of adding a second one.
    root.element(QStringLiteral("C")).addElement(QStringLiteral("D"), QStringLiteral("2"));
    const QByteArray text = doc.toByteArray();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n  <A>")) << "indented";
    EXPECT_LT(text.indexOf("xsi:noNamespaceSchemaLocation"), text.indexOf("xmlns:xsi"));

    QStringList messages;
    const xml::Document back = xml::Document::parse(text, &messages);
    ASSERT_FALSE(back.isNull()) << messages.join('\n').toStdString();
    const QList<xml::Node> children = back.root().elements();
    ASSERT_EQ(children.size(), 3);
    EXPECT_EQ(children[0].name(), QStringLiteral("A"));
    EXPECT_EQ(children[0].text(), QStringLiteral("<Tor> & \"Grüße\""));
    // An element without text reads back as an empty string. QString compares null and empty as
    // equal, so this does not tell the two apart.
    EXPECT_EQ(children[1].text(), QString());
    ASSERT_EQ(children[2].elements().size(), 2);
    EXPECT_EQ(children[2].elements()[1].text(), QStringLiteral("2"));
    EXPECT_EQ(back.root().attribute(QStringLiteral("xsi:noNamespaceSchemaLocation")), QStringLiteral("https://x/q.xsd"));
    EXPECT_EQ(back.root().attribute(QStringLiteral("xmlns:xsi")), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
}

TEST(XmlLayer, HostileDocumentsAreRefusedWithoutReadingFilesOrExhaustingMemory)
{
    QTemporaryDir dir;
    // The trap reports whether somebody opened its path. It notices an attempt to read even when
    // the parser goes on to reject the document and returns nothing of it.
    FifoTrap trap(dir.path() + QStringLiteral("/falle"));
    const QByteArray fifo = trap.path().toUtf8();
    // Builds nested entities: l1 consists of ten references to l0, l2 of ten to l1, and so on up
    // to l12. Expanded in full, that would be 10 to the power of 12 copies of the first text, from
    // a document of a few kilobytes.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE l [\n<!ENTITY l0 \"hahahahahahahahahaha\">\n";
    for (int i = 1; i <= 12; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" + QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">\n";
    laughs += "]>\n<l>&l12;</l>\n";
    struct Case {
        const char* what;
        QByteArray xml;
    };
    // Refusal must not depend on an entity being used: the rows with an external document type and
    // a parameter entity have nothing but an empty element as content. The last two rows hold
    // ordinary broken input to the same result, a null document with at least one message.
    const Case cases[] = {
        {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + fifo + "\">]><a>&x;</a>"},
        {"external document type", "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"" + fifo + "\"><a/>"},
        {"parameter entity", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY % p SYSTEM \"" + fifo + "\"> %p;]><a/>"},
        {"network entity", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"http://127.0.0.1:1/x\">]><a>&x;</a>"},
        {"billion laughs", laughs},
        {"not well-formed", "<a><b></a>"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        const long before = residentKb();
        QElapsedTimer t;
        t.start();
        QStringList messages;
        const xml::Document doc = xml::Document::parse(c.xml, &messages);
        EXPECT_TRUE(doc.isNull()) << c.what;
        EXPECT_FALSE(messages.isEmpty()) << c.what;
        EXPECT_LT(t.elapsed(), 2000) << c.what;
        // The growth is measured in kilobytes, so the bound is 64 MiB for each document. Together
        // with the limit of two seconds it catches a parser that starts to expand the entities and
        // gives up late.
        EXPECT_LT(residentKb() - before, 64 * 1024) << c.what;
        for (const QString& m : messages)
            EXPECT_FALSE(m.contains(QStringLiteral("GEHEIM"))) << c.what;
    }
    // Give a reader that might still come a moment to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(trap.opened());
}

TEST(XmlLayer, ValidationTellsValidFromInvalidWithMessages)
{
    // Compiled once and used for all documents of this test, so a validation must not leave
    // anything behind that affects the next one.
    const auto schema = xml::Schema::fromBytes(kSchema);
    struct Case {
        const char* what;
        QByteArray xml;
        bool valid;
        // The element name that has to occur in the messages, or null when the document is valid
        // and no message is expected.
        const char* mentions;
    };
    const Case cases[] = {
        {"valid", kGueltig, true, nullptr},
        {"element out of order", kFalscheReihenfolge, false, "Tore1"},
        {"text where a number belongs", "<Ergebnisse><Wettbewerb/><Spiel><Reihenfolge>eins</Reihenfolge><Tore1/></Spiel></Ergebnisse>",
         false, "Reihenfolge"},
        {"missing element", "<Ergebnisse><Wettbewerb/></Ergebnisse>", false, "Spiel"},
    };
    for (const Case& c : cases) {
        const xml::ValidationResult r = schema->validate(xml::Document::parse(c.xml));
        EXPECT_EQ(r.valid, c.valid) << c.what;
        // Messages exist exactly when the document is invalid. Callers can rely on either of the
        // two to recognise a failure.
        EXPECT_EQ(r.messages.isEmpty(), c.valid) << c.what;
        if (c.mentions) {
            EXPECT_TRUE(r.messages.join('\n').contains(QString::fromLatin1(c.mentions))) << c.what << r.messages.join('\n').toStdString();
        }
    }
    // The element is not closed, so parse gives a null document. validate accepts that and reports
    // it as invalid, which means callers need no check of their own in between.
    EXPECT_FALSE(schema->validate(xml::Document::parse("<kaputt>")).valid);
}

TEST(XmlLayer, ASchemaThatCannotBeCompiledIsAnError)
{
    QTemporaryDir dir;
    FifoTrap trap(dir.path() + QStringLiteral("/include.xsd"));
    // The last schema uses a type that could come only from its include. Since the include must
    // not be opened, the type stays unknown and compilation fails, and the trap tells this apart
    // from an include that was read and found useless.
    const QByteArray cases[] = {
        "",
        "<keinSchema/>",
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\" type=\"gibtsnicht\"/></xs:schema>",
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:include schemaLocation=\"" + trap.path().toUtf8() +
            "\"/><xs:element name=\"a\" type=\"ausInclude\"/></xs:schema>",
    };
    for (const QByteArray& c : cases)
        EXPECT_THROW(xml::Schema::fromBytes(c), xml::Error) << c.toStdString();
    // A schema file that does not exist ends in the same exception type as one that does not
    // compile, so one handler covers both.
    EXPECT_THROW(xml::Schema::load(dir.path() + QStringLiteral("/fehlt.xsd")), xml::Error);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(trap.opened());
}

// ================================================================ data module services

class DataModule : public ::testing::Test {
protected:
    // Runs once per suite, and SchemaCheck inherits it: that suite gets a module of its own after
    // this one has been deleted. The test installation is set up before the module is constructed,
    // and this order should be kept.
    static void SetUpTestSuite()
    {
        TestInstallation::instance();
        dm = new TDMQuendal;
    }
    static void TearDownTestSuite()
    {
        // The pointer is reset as well, so the next suite starts from null and not from a deleted
        // module.
        delete dm;
        dm = nullptr;
    }
    static TDMQuendal* dm;
};
TDMQuendal* DataModule::dm = nullptr;

TEST_F(DataModule, InternetOKPingsTheReachabilityHostInPlaceOfTheDefaultTarget)
{
    REQUIRE_ICMP();
    struct Case {
        const char* what;
        QString host;
        QString ziel; // empty: the default target
        bool reachable;
    };
    const Case cases[] = {
        {"default target, answering host", QStringLiteral("127.0.0.1"), QString(), true},
        {"default target, no host configured", QString(), QString(), false},
        {"another name is pinged itself", QString(), QStringLiteral("127.0.0.1"), true},
    };
    for (const Case& c : cases) {
        InternetSettings s({{QStringLiteral("StandardZiel"), kStandardZiel},
                            {QStringLiteral("ErreichbarkeitsHost"), c.host}});
        // Read back through the settings, after the object above has put them in place, so the
        // call receives the default target exactly as the program itself would.
        const QString ziel = c.ziel.isEmpty() ? Einstellungen::laden().standardZiel : c.ziel;
        EXPECT_EQ(dm->InternetOK(ziel), c.reachable) << c.what;
    }
}

TEST_F(DataModule, InternetOKIsFalseWhenTheEchoOrTheNameFailsInAClosedNetwork)
{
    REQUIRE_ICMP();
    REQUIRE_NAMESPACE(ns);
    InNetNamespace inside(*ns);
    InternetSettings s({{QStringLiteral("StandardZiel"), kStandardZiel},
                        {QStringLiteral("ErreichbarkeitsHost"), NetNamespace::silentHost()}});
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(dm->InternetOK(kStandardZiel));
    // The wait proves that the silent host was pinged. The default target lies on loopback and
    // would have answered almost at once.
    EXPECT_GE(t.elapsed(), 950);
    EXPECT_FALSE(dm->InternetOK(QStringLiteral("nirgends.invalid")));
    // The counter-check in the same namespace: loopback still answers, so the two failures before
    // it are not caused by ICMP being broken there.
    EXPECT_TRUE(dm->InternetOK(QStringLiteral("127.0.0.1")));
}

// Schema validation with a real HTTPS schema server on 127.0.0.1.
class SchemaCheck : public DataModule {
protected:
    // A skip in SetUp keeps the test body from running, so the tests of this fixture need no ICMP
    // check of their own. The schema copy lies in the program folder and not in the temporary
    // directory, so it has to be removed by hand; otherwise a test could find the copy of an
    // earlier one.
    void SetUp() override
    {
        if (!icmpSocketAllowed())
            GTEST_SKIP() << "the reachability check needs ICMP";
        xmlDatei = dir.path() + QStringLiteral("/ergebnisse.xml");
        lokal = Installationsordner() + QStringLiteral("pruef.xsd");
        QFile::remove(lokal);
    }
    void TearDown() override { QFile::remove(lokal); }

    // Shorthand for a server with one fixed answer to every request. Status and body are captured
    // by value, because the handler goes on being called after this function has returned.
    std::unique_ptr<LocalHttpServer> schemaServer(int status, const QByteArray& body = kSchema, bool trusted = true)
    {
        return schemaServer(
            [status, body](const HttpRequest&) { return HttpReply{status, status == 200 ? "OK" : "Fehler", body, {}, false}; },
            trusted);
    }
    // The trusted flag decides only which certificate is presented. The false variant uses the
    // self-signed one, which the CA file set by online() does not cover.
    std::unique_ptr<LocalHttpServer> schemaServer(LocalHttpServer::Handler handler, bool trusted = true)
    {
        const TestCertificates& c = TestCertificates::instance();
        return std::make_unique<LocalHttpServer>(
            std::move(handler), LocalHttpServer::Tls{trusted ? c.serverCert : c.untrustedCert, trusted ? c.serverKey : c.untrustedKey});
    }

    // The settings belong to the returned object, so the caller has to keep it until the last
    // check call. The schema address ends with a slash because the file name is appended to it:
    // "/schemas/" and "pruef.xsd" become the path "/schemas/pruef.xsd" that the server sees.
    std::unique_ptr<InternetSettings> online(const LocalHttpServer& server, const QString& host = QStringLiteral("127.0.0.1"))
    {
        return std::make_unique<InternetSettings>(QMap<QString, QString>{
            {QStringLiteral("StandardZiel"), kStandardZiel},
            {QStringLiteral("ErreichbarkeitsHost"), host},
            {QStringLiteral("SchemaServer"), server.url(QStringLiteral("/schemas/"))},
            {QStringLiteral("CAFile"), TestCertificates::instance().caFile}});
    }

    QTemporaryDir dir;
    QString xmlDatei;
    QString lokal;
};

// The expected dialogs are written as title and text joined by " | ", the form in which
// DialogRecorder::summary() returns them.
const QString kDownload = QStringLiteral("Download Meldung | Keine Internetverbindung vorhanden oder fehlerhafte Updatedatei!!!");
const QString kXsdFehlt = QStringLiteral("XML Validierung - Meldung | XSD-Datei ist NICHT vorhanden !!!");
// The text includes the name of the schema file, so it fits only checks made with pruef.xsd.
const QString kUngueltig =
    QStringLiteral("XML Validierung - Meldung | keine Korrekte XML-Datei laut aktueller Definition: pruef.xsd !!!");

TEST_F(SchemaCheck, OnlineTheSchemaIsFetchedAnewAndTheFileValidatedAgainstIt)
{
    struct Case {
        const char* what;
        int status;
        bool trusted;
        QByteArray xml;
        bool valid;
        QStringList messages;
        bool schemaLeft; // the fetched schema replaced the old copy
    };
    // An empty xml value means that no file is written; a missing file leads to the same message
    // as an invalid one. In the rows with a failed fetch two dialogs follow each other: first the
    // download, then the validation, which fails because the old copy wants another root. Status
    // 204 keeps the old copy as well but shows no download message.
    const Case cases[] = {
        {"valid file", 200, true, kGueltig, true, {}, true},
        {"element out of order", 200, true, kFalscheReihenfolge, false, {kUngueltig}, true},
        {"missing file", 200, true, QByteArray(), false, {kUngueltig}, true},
        // A failed fetch keeps the old copy, and the file is validated against it.
        {"schema server answers 404", 404, true, kGueltig, false, {kDownload, kUngueltig}, false},
        {"schema server answers 500", 500, true, kGueltig, false, {kDownload, kUngueltig}, false},
        {"status 204 writes nothing and says nothing", 204, true, kGueltig, false, {kUngueltig}, false},
        {"untrusted certificate", 200, false, kGueltig, false, {kDownload, kUngueltig}, false},
    };
    for (const Case& c : cases) {
        // An old copy that the valid file fails against: it must be replaced or removed.
        writeFile(lokal, kAltesSchema);
        // The file of the previous row has to go first, or the row for the missing file would find
        // it.
        QFile::remove(xmlDatei);
        if (!c.xml.isEmpty())
            writeFile(xmlDatei, c.xml);
        auto server = schemaServer(c.status, kSchema, c.trusted);
        auto settings = online(*server);
        DialogRecorder dialogs;
        EXPECT_EQ(dm->XMLCheck(xmlDatei, QStringLiteral("pruef.xsd"), kWurzel), c.valid) << c.what;
        EXPECT_EQ(dialogs.summary(), c.messages) << c.what;
        // Compared byte by byte, because the dialogs alone do not prove which schema is left in
        // the program folder.
        EXPECT_EQ(readFile(lokal), c.schemaLeft ? QByteArray(kSchema) : QByteArray(kAltesSchema)) << c.what;
        if (c.trusted) {
            ASSERT_EQ(server->requests().size(), 1) << c.what;
            const HttpRequest r = server->requests().first();
            EXPECT_EQ(r.method, QByteArray("GET"));
            EXPECT_EQ(r.target, QByteArray("/schemas/pruef.xsd"));
            EXPECT_EQ(r.version, QByteArray("HTTP/1.0"));
            EXPECT_EQ(r.headers.value("user-agent"), QByteArray("Mozilla/4.0"));
            EXPECT_EQ(r.headers.value("accept"), QByteArray("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"));
        } else {
            // With a certificate that is refused the connection ends before a request is sent, so
            // the server has nothing recorded.
            EXPECT_TRUE(server->requests().isEmpty()) << c.what;
        }
    }
}

TEST_F(SchemaCheck, WithoutInternetTheCopyInTheProgramFolderIsUsed)
{
    REQUIRE_NAMESPACE(ns);
    struct Case {
        const char* what;
        QByteArray localCopy; // empty: none
        QByteArray xml;
        bool valid;
        QStringList messages;
    };
    const Case cases[] = {
        {"valid against the local copy", kSchema, kGueltig, true, {}},
        {"invalid against the local copy", kSchema, kFalscheReihenfolge, false, {kUngueltig}},
        {"no local copy", QByteArray(), kGueltig, false, {kXsdFehlt}},
    };
    for (const Case& c : cases) {
        QFile::remove(lokal);
        if (!c.localCopy.isEmpty())
            writeFile(lokal, c.localCopy);
        writeFile(xmlDatei, c.xml);
        // The server offers the old schema, which the valid file fails against. A fetch made by
        // mistake would therefore change the verdict, the copy and the list of requests.
        auto server = schemaServer(200, kAltesSchema);
        // The silent host makes the reachability check fail, and that is what leads the module to
        // work without the network. The schema address stays configured, so an empty address
        // cannot be the reason for using the local copy.
        auto settings = online(*server, NetNamespace::silentHost());
        DialogRecorder dialogs;
        bool valid = false;
        {
            // Limited to the call under test, so that the thread is back in its usual network
            // before the results are checked. The server was started outside the namespace.
            InNetNamespace inside(*ns);
            valid = dm->XMLCheck(xmlDatei, QStringLiteral("pruef.xsd"), kWurzel);
        }
        EXPECT_EQ(valid, c.valid) << c.what;
        EXPECT_EQ(dialogs.summary(), c.messages) << c.what;
        EXPECT_TRUE(server->requests().isEmpty()) << c.what;
        // Without a local copy both sides are empty, which also shows that the check did not
        // create one.
        EXPECT_EQ(readFile(lokal), c.localCopy) << c.what;
    }
}

TEST_F(SchemaCheck, WithoutASchemaAddressTheShippedCopyIsUsedAndNothingFetched)
{
    writeFile(lokal, kSchema);
    writeFile(xmlDatei, kGueltig);
    auto server = schemaServer(200, kAltesSchema);
    auto settings = online(*server);
    // Everything else stays as online() set it and the host is reachable. The empty address alone
    // must be what prevents the fetch.
    settings->set(QStringLiteral("SchemaServer"), QString());
    DialogRecorder dialogs;
    EXPECT_TRUE(dm->XMLCheck(xmlDatei, QStringLiteral("pruef.xsd"), kWurzel));
    EXPECT_TRUE(dialogs.seen.isEmpty());
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_EQ(readFile(lokal), QByteArray(kSchema));
}

TEST_F(SchemaCheck, AHostileFileIsInvalidAndReadsNothingElse)
{
    FifoTrap trap(dir.path() + QStringLiteral("/falle"));
    // Apart from the entity the document follows kSchema: the text stands in an element of type
    // string, and order and number are right. The invalid verdict is therefore due to the entity
    // and not to the structure.
    writeFile(xmlDatei, "<?xml version=\"1.0\"?><!DOCTYPE Ergebnisse [<!ENTITY x SYSTEM \"file://" + trap.path().toUtf8() +
                            "\">]><Ergebnisse><Wettbewerb>&x;</Wettbewerb><Spiel><Reihenfolge>1</Reihenfolge><Tore1/></Spiel>"
                            "</Ergebnisse>");
    auto server = schemaServer(200);
    auto settings = online(*server);
    DialogRecorder dialogs;
    EXPECT_FALSE(dm->XMLCheck(xmlDatei, QStringLiteral("pruef.xsd"), kWurzel));
    EXPECT_EQ(dialogs.summary(), QStringList{kUngueltig});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(trap.opened());
}

// A copy in the program folder that cannot be compiled is an error of the installation, not an
// invalid file.
TEST_F(SchemaCheck, ASchemaThatCannotBeCompiledEndsTheCheckWithAnError)
{
    writeFile(lokal, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\" "
                     "type=\"gibtsnicht\"/></xs:schema>");
    writeFile(xmlDatei, kGueltig);
    auto server = schemaServer(200);
    auto settings = online(*server);
    // With an address set, the good schema of the server would replace the broken copy and hide
    // the case under test.
    settings->set(QStringLiteral("SchemaServer"), QString());
    DialogRecorder dialogs;
    // The broken schema surfaces as an exception and without a dialog, so the user is not told
    // that the file itself is at fault.
    EXPECT_THROW(dm->XMLCheck(xmlDatei, QStringLiteral("pruef.xsd"), kWurzel), xml::Error);
    EXPECT_TRUE(dialogs.seen.isEmpty());
    EXPECT_TRUE(server->requests().isEmpty());
}

// A 200 is not yet a schema: a network that answers every address with its login page, or an
// answer cut short, is a failed fetch. The copy stays byte for byte and the file is validated
// against it; only a schema that declares the root of the files it checks as a global element
// replaces it, also after a redirection.
TEST_F(SchemaCheck, AnAnswerThatIsNoSchemaIsAFailedFetchAndTheCopyStays)
{
    const QByteArray schema(kSchema);
    const QByteArray anmeldung = "<!DOCTYPE html>\n<html><head><title>Anmeldung</title></head><body>"
                                 "<form action=\"/anmeldung\" method=\"post\"><input name=\"zimmer\"></form></body></html>\n";
    const QByteArray xhtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                             "<head><title>Anmeldung</title></head><body><p>Bitte melden Sie sich an.</p></body></html>\n";
    // Another schema the valid file passes: its replacing the copy shows in the bytes.
    const QByteArray neuesSchema = schema + "<!-- Fassung 2 -->\n";
    struct Case {
        const char* what;
        QByteArray body;
        bool umgeleitet; // the schema address redirects to /anmeldung, which answers the body
        // Decides three expectations at once: a usable schema replaces the copy without a dialog,
        // while other answers leave the copy and show the download message.
        bool istSchema;
    };
    const Case cases[] = {
        {"login page", anmeldung, false, false},
        {"redirection to a login page", anmeldung, true, false},
        {"empty body", QByteArray(), false, false},
        {"schema cut short", schema.left(schema.size() / 2), false, false},
        {"well-formed XHTML", xhtml, false, false},
        {"schema that cannot be compiled",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\" type=\"gibtsnicht\"/></xs:schema>",
         false, false},
        // Schemas of other files: no global element for the results file's root.
        {"schema of another file", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"Portal\"/></xs:schema>",
         false, false},
        {"schema with the root only as a local element",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"Portal\"><xs:complexType><xs:sequence>"
         "<xs:element name=\"Ergebnisse\" type=\"xs:string\"/></xs:sequence></xs:complexType></xs:element></xs:schema>",
         false, false},
        {"schema with the root in a namespace",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:portal\">"
         "<xs:element name=\"Ergebnisse\" type=\"xs:string\"/></xs:schema>",
         false, false},
        {"schema of another file after a redirection",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"Portal\"/></xs:schema>", true, false},
        {"schema", neuesSchema, false, true},
        {"schema after a redirection", neuesSchema, true, true},
    };
    for (const Case& c : cases) {
        // The copy is a good schema this time, so the valid file passes in every row. What
        // happened to the fetched answer shows in the dialogs, in the bytes of the copy and in the
        // requested addresses.
        writeFile(lokal, schema);
        writeFile(xmlDatei, kGueltig);
        auto server = schemaServer([&c](const HttpRequest& r) {
            // The second condition ends the redirection: without it "/anmeldung" would point to
            // itself and the body would never be served.
            if (c.umgeleitet && r.target != "/anmeldung")
                return HttpReply{302, "Found", {}, {"Location: /anmeldung"}, false};
            // The genuine schemas are labelled as HTML too. The decision therefore has to come
            // from the content and cannot rest on this header.
            return HttpReply{200, "OK", c.body, {"Content-Type: text/html"}, false};
        });
        auto settings = online(*server);
        DialogRecorder dialogs;
        bool gueltig = false;
        // One row delivers a schema that cannot be compiled. Fetched from the server it must count
        // as a failed fetch, unlike a broken copy in the program folder, which does end in an
        // exception.
        EXPECT_NO_THROW(gueltig = dm->XMLCheck(xmlDatei, QStringLiteral("pruef.xsd"), kWurzel)) << c.what;
        EXPECT_TRUE(gueltig) << c.what;
        EXPECT_EQ(dialogs.summary(), c.istSchema ? QStringList{} : QStringList{kDownload}) << c.what;
        EXPECT_EQ(readFile(lokal), c.istSchema ? neuesSchema : schema) << c.what;
        QList<QByteArray> targets;
        for (const HttpRequest& r : server->requests())
            targets << r.target;
        // Exactly one request, or two after a redirection. A failed fetch must not be repeated.
        const QList<QByteArray> erwartet = c.umgeleitet ? QList<QByteArray>{"/schemas/pruef.xsd", "/anmeldung"}
                                                        : QList<QByteArray>{"/schemas/pruef.xsd"};
        EXPECT_EQ(targets, erwartet) << c.what;
    }
    // The kept copy still serves once the address is emptied.
    writeFile(lokal, schema);
    auto server = schemaServer(200, anmeldung);
    auto settings = online(*server);
    {
        // The inner block ends this recorder before the next one starts, so the download message
        // expected here is not counted in the second part.
        DialogRecorder dialogs;
        EXPECT_TRUE(dm->XMLCheck(xmlDatei, QStringLiteral("pruef.xsd"), kWurzel));
        EXPECT_EQ(dialogs.summary(), QStringList{kDownload});
    }
    // The server still answers with the login page, so the missing dialog shows that it was not
    // asked again.
    settings->set(QStringLiteral("SchemaServer"), QString());
    DialogRecorder dialogs;
    EXPECT_TRUE(dm->XMLCheck(xmlDatei, QStringLiteral("pruef.xsd"), kWurzel));
    EXPECT_TRUE(dialogs.seen.isEmpty());
    EXPECT_EQ(readFile(lokal), schema);
}

TEST_F(SchemaCheck, AFetchedSchemaReplacesTheFileNamedByTheAddress)
{
    writeFile(lokal, kAltesSchema);
    auto server = schemaServer(200);
    auto settings = online(*server);
    DialogRecorder dialogs;
    // Called directly, without the reachability check result or the validation of XMLCheck being
    // part of the test. The local name comes from the last part of the address:
    // ".../schemas/pruef.xsd" is stored as pruef.xsd in the program folder.
    dm->HoleXSDDatei(server->url(QStringLiteral("/schemas/pruef.xsd")), kWurzel);
    EXPECT_EQ(readFile(lokal), QByteArray(kSchema));
    EXPECT_TRUE(dialogs.seen.isEmpty());
    // A failed fetch leaves the file alone and says so.
    auto missing = schemaServer(404);
    // Placed on top of the first settings, which are still alive. As locals they are destroyed in
    // reverse order, so the newer ones go first.
    auto settings2 = online(*missing);
    dm->HoleXSDDatei(missing->url(QStringLiteral("/schemas/pruef.xsd")), kWurzel);
    EXPECT_EQ(readFile(lokal), QByteArray(kSchema));
    // The same recorder covers both fetches. A single entry therefore confirms once more that the
    // successful one said nothing.
    EXPECT_EQ(dialogs.summary(), QStringList{kDownload});
}

} // namespace
