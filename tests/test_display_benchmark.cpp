// Benchmark of the scoreboard (built, not run by ctest), with the program sorvane as installed
// (without debug information) in a process of its own on a private X server of 1920 x 1080 (Xvfb),
// its pixels grabbed through a connection of our own (shared memory, a pause between grabs, so
// that the watching does not keep the server busy):
//   1. the start until the pixels of the clock's region (its element in the layout) hold their
//      final content, against a minimal Qt program with one large label over the whole screen
//      whose 7:00 stands in the same region (bench_minimal --uhr X Y W H PIXELS), in turns, 9 pairs;
//      both watched over that region only: grabs of the whole screen would slow both down;
//   2. a goal: from the commit of TOR1 in another process (the console's stored procedure) until
//      the pixels of the goals on the screen change (250 goals), against the arrival of the same
//      event in a listener process (taken in the client library's callback: the earliest moment);
//   3. the CPU time of the scoreboard process while its countdown runs on its 30 ms timer, against
//      the minimal label set on a 30 ms timer: both running, measured in turns over short windows
//      (the other one stopped meanwhile), from the processes' CPU clocks in nanoseconds.
//   bench_display --ohne-cpu   without the third
//   bench_display --ansehen S  shows the scoreboard with sample data for S seconds on $DISPLAY
// The console runs as a child process of this program (--konsole DB PASSWORD).
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "IBQuery.h"
#include "ListenerProcess.h"
#include "Median.h"
#include "Pixelwaechter.h"
#include "Programmstart.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "XServer.h"

namespace {

constexpr int kBreite = 1920, kHoehe = 1080;
constexpr int kPaare = 9;
// The CPU: pairs of windows, one of each program, in the order AB BA AB ...; after a program is
// let go on, a rest in which it catches up on what it missed while stopped.
constexpr int kCpuPaare = 10, kCpuFensterMs = 5000, kCpuRuheMs = 500;

const QString kZeileEinfuegen = QStringLiteral(
    "insert into ANZEIGETORE (FLAECHE, NAMELANGLINKS, NAMELANGRECHTS, NAMEKURZLINKS, NAMEKURZRECHTS, TORELINKS, "
    "TORERECHTS, MINUTEN, SEKUNDEN, HALBZEIT, MANNSCHAFTLINKS, MANNSCHAFTRECHTS, AUSBLENDEN, SPIELNAME, SPIEL_ID) "
    "select '0', 'RV Kelbach I', 'RSV Grünwalde', 'Kelbach I', 'Grünwalde', :ToreLinks, 1, 7, 0, '1', "
    "(select MANNSCHAFTEN_ID from MANNSCHAFTEN where NAME = 'RV Kelbach I'), "
    "(select MANNSCHAFTEN_ID from MANNSCHAFTEN where NAME = 'RSV Grünwalde'), 'n', 'Vorrunde Spiel 1', null "
    "from RDB$DATABASE");

// The console in its own process: for each goal number on stdin it rewrites the row, executes
// TOR1 and prints the clock value taken right before the commit.
int konsole(const QString& datenbank, const QString& passwort)
{
    TIBDatabase db;
    db.BeforeConnect = [datenbank, passwort](TIBDatabase* d) {
        d->DatabaseName = datenbank;
        d->UserName = QStringLiteral("SYSDBA");
        d->Password = passwort;
    };
    TIBTransaction trLoeschen(&db), trEinfuegen(&db), trTor(&db);
    TIBQuery loeschen(&db, &trLoeschen, QStringLiteral("delete from ANZEIGETORE where FLAECHE = :Flaeche"));
    TIBQuery einfuegen(&db, &trEinfuegen, kZeileEinfuegen);
    TIBStoredProc tor(&db, &trTor, QStringLiteral("TOR1"));
    std::printf("BEREIT\n");
    std::fflush(stdout);
    char zeile[64];
    while (std::fgets(zeile, sizeof zeile, stdin)) {
        const QString n = QString::fromLatin1(zeile).trimmed();
        loeschen.write({{QStringLiteral("Flaeche"), QStringLiteral("0")}});
        einfuegen.write({{QStringLiteral("ToreLinks"), n}});
        tor.ExecProc();
        const qint64 t0 = jetztNs();
        trTor.Commit();
        std::printf("%lld\n", static_cast<long long>(t0));
        std::fflush(stdout);
    }
    return 0;
}

double perzentil(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// The CPU nanoseconds of a process so far, all its threads: its CPU clock. -1 when it is gone.
qint64 cpuNs(qint64 pid)
{
    clockid_t uhr;
    timespec t{};
    if (clock_getcpuclockid(pid_t(pid), &uhr) != 0 || clock_gettime(uhr, &t) != 0)
        return -1;
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The CPU share of one core a process takes over one window, the other program stopped meanwhile.
double cpuAnteil(qint64 pid, qint64 anderer)
{
    ::kill(pid_t(anderer), SIGSTOP);
    ::kill(pid_t(pid), SIGCONT);
    QThread::msleep(kCpuRuheMs);
    const qint64 c0 = cpuNs(pid), t0 = jetztNs();
    QThread::msleep(kCpuFensterMs);
    const qint64 c1 = cpuNs(pid), t1 = jetztNs();
    return c0 < 0 || c1 < 0 ? -1 : 100.0 * double(c1 - c0) / double(t1 - t0);
}

// The smallest rectangle holding every pixel in which two grabs of the whole screen differ.
QRect unterschied(const QByteArray& a, const QByteArray& b)
{
    QRect r;
    const qsizetype zeile = a.size() / kHoehe;
    const int bytesProPixel = int(zeile / kBreite);
    for (int y = 0; y < kHoehe; ++y) {
        const char* pa = a.constData() + y * zeile;
        const char* pb = b.constData() + y * zeile;
        if (std::equal(pa, pa + zeile, pb))
            continue;
        int links = 0, rechts = kBreite - 1;
        while (std::equal(pa + links * bytesProPixel, pa + (links + 1) * bytesProPixel, pb + links * bytesProPixel))
            ++links;
        while (std::equal(pa + rechts * bytesProPixel, pa + (rechts + 1) * bytesProPixel, pb + rechts * bytesProPixel))
            --rechts;
        r |= QRect(links, y, rechts - links + 1, 1);
    }
    return r;
}

// True when every pixel of a grab is the same: a background without anything painted on it.
bool einfarbig(const QByteArray& b)
{
    for (qsizetype i = 4; i + 4 <= b.size(); i += 4)
        if (std::memcmp(b.constData() + i, b.constData(), 3) != 0)
            return false;
    return true;
}

// The next line of a helper process as a number; 0 when none came within 3 s.
qint64 zahl(QProcess& p)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(3000))
            return 0;
    return p.readLine().trimmed().toLongLong();
}

// The arrival time of the next Tor1 at the listener; 0 when none came.
qint64 gehoert(ListenerProcess& l, int anzahl)
{
    const QStringList z = l.waitFor(anzahl, 3000);
    return z.size() >= anzahl ? z[anzahl - 1].section(QLatin1Char(' '), 1).toLongLong() : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--konsole") {
        QCoreApplication app(argc, argv);
        return konsole(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    setzeTestUmgebung();
    QCoreApplication app(argc, argv);
    const QStringList argumente = app.arguments();

    auto& inst = TestInstallation::instance();
    inst.isqlFile(QStringLiteral("sample.sql"));
    inst.isqlFile(QStringLiteral("layout.sql"));
    TestConnection con;
    con.exec(QStringLiteral(
        "insert into ANZEIGE (FLAECHE, ART, WETTBEWERB_ID) select '0', 'TabelleSpiel', ID from WETTBEWERB"));
    con.exec(QStringLiteral("update SPIELE set TORE1 = '3', TORE2 = '1' where REIHENFOLGE = 1"));
    con.exec(QStringLiteral("update SPIELE set TORE1 = '2', TORE2 = '2' where REIHENFOLGE = 2"));
    con.exec(kZeileEinfuegen, {{QStringLiteral("ToreLinks"), QStringLiteral("0")}});
    con.proc(QStringLiteral("TABELLESPIEL1"));

    QTemporaryDir programme;
    const QString sorvane = installiert(QStringLiteral(SORVANE_PROGRAMM), programme.path());
    const QString minimal = installiert(QStringLiteral(MINIMAL_PROGRAMM), programme.path());
    if (sorvane.isEmpty() || minimal.isEmpty()) {
        std::fprintf(stderr, "the programs could not be installed\n");
        return 1;
    }

    if (argumente.size() >= 3 && argumente[1] == QLatin1String("--ansehen")) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(sorvane, {});
        QThread::sleep(3);
        con.proc(QStringLiteral("STARTZEIT1"));
        p.waitForFinished(argumente[2].toInt() * 1000);
        beende(p);
        return 0;
    }

    XServer x(QStringLiteral("%1x%2x24").arg(kBreite).arg(kHoehe));
    if (x.display().isEmpty()) {
        std::fprintf(stderr, "Xvfb is needed: %s\n", qPrintable(x.fehler()));
        return 1;
    }
    std::printf("programs as installed, without debug information, on a %dx%d Xvfb screen\n", kBreite, kHoehe);
    QProcessEnvironment env = x.umgebung();
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    const QRect schirm(0, 0, kBreite, kHoehe);

    // --- 1. the start ---
    {
        // The clock shows 7:00 once the match view is filled: where the layout places it, with
        // the character height it gives it. The yardstick's label shows its 7:00 there.
        const QStringList zeit =
            con.rows(QStringLiteral("select LINKS, OBEN, BREITE, HOEHE, GROESSE from DARSTELLUNG where NAME = 'Zeit'"));
        const QStringList z = zeit.value(0).split(QLatin1Char('|'));
        const QRect uhrOrt = z.size() == 5 ? QRect(z[0].toInt(), z[1].toInt(), z[2].toInt(), z[3].toInt()) & schirm : QRect();
        if (uhrOrt.isEmpty()) {
            std::fprintf(stderr, "the layout places no clock on the screen\n");
            return 1;
        }
        Programmstart s{sorvane, {}, env};
        Programmstart m{minimal,
                        {QStringLiteral("--uhr"), QString::number(uhrOrt.x()), QString::number(uhrOrt.y()),
                         QString::number(uhrOrt.width()), QString::number(uhrOrt.height()), z[4]},
                        env};
        std::vector<double> ss, ms, abstand;
        for (int lauf = 0; lauf <= kPaare; ++lauf) {
            const Programmstart::Ergebnis a = s.miss(x, uhrOrt);
            const Programmstart::Ergebnis b = m.miss(x, uhrOrt);
            if (a.ms < 0 || b.ms < 0) {
                std::fprintf(stderr, "the clock's region did not reach its final content (Sorvane %.1f ms, minimal %.1f ms)\n",
                             a.ms, b.ms);
                return 1;
            }
            if (lauf == 0) {
                // Both must have painted their clock there, not just a background.
                if (einfarbig(s.endInhalt) || einfarbig(m.endInhalt)) {
                    std::fprintf(stderr, "the clock's region holds no clock at the end (Sorvane or minimal)\n");
                    return 1;
                }
                bildAblegen(s.endInhalt, uhrOrt.size(), QStringLiteral("sorvane start"));
                bildAblegen(m.endInhalt, uhrOrt.size(), QStringLiteral("minimal clock start"));
            } else {
                ss.push_back(a.ms);
                ms.push_back(b.ms);
                abstand.push_back(a.abstandMs);
                abstand.push_back(b.abstandMs);
            }
        }
        std::printf("start -> the clock's region %d,%d %dx%d holds its final content (%d pairs, one grab every %.1f ms):\n",
                    uhrOrt.x(), uhrOrt.y(), uhrOrt.width(), uhrOrt.height(), kPaare, median(abstand));
        paareDrucken("Sorvane", ss, "minimal Qt label", ms);
        std::fflush(stdout);
    }

    // --- 2. a goal: commit of TOR1 in another process to changed pixels, and to a listener ---
    QProcess anzeige;
    {
        Programmstart s{sorvane, {}, env};
        if (s.miss(x, schirm, &anzeige).ms < 0) {
            std::fprintf(stderr, "the display did not settle\n");
            return 1;
        }
    }
    QProcess kind;
    kind.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--konsole"), inst.databaseFile(), inst.password()});
    if (!kind.waitForReadyRead(10000) || kind.readLine().trimmed() != "BEREIT") {
        std::fprintf(stderr, "console process did not start\n");
        return 1;
    }
    ListenerProcess horcher({QStringLiteral("Tor1")}, true);
    int tore = 0;
    const auto tor = [&](int n) {
        kind.write(QByteArray::number(n) + '\n');
        kind.waitForBytesWritten(1000);
        ++tore;
    };
    // Scores as a match has them: 1 to 30, again and again. The first round learns where a goal
    // changes the screen; the rest of each redraw (the standings) finishes before the next goal.
    QRect bereich;
    const int aufwaermen = 30, anzahl = 250;
    const auto stand = [](int i) { return (i - 1) % 30 + 1; };
    for (int i = 1; i <= aufwaermen; ++i) {
        const QByteArray vorher = x.pixel(schirm);
        tor(stand(i));
        if (!zahl(kind) || !gehoert(horcher, tore)) {
            std::fprintf(stderr, "goal %d was not heard within 3 s\n", i);
            return 1;
        }
        QThread::msleep(300);
        bereich |= unterschied(vorher, x.pixel(schirm));
    }
    if (bereich.isEmpty()) {
        std::fprintf(stderr, "the goals changed nothing on the screen\n");
        return 1;
    }
    Pixelwaechter waechter(x, bereich);
    std::vector<double> gezeigtMs, gehoertMs;
    for (int i = aufwaermen + 1; i <= aufwaermen + anzahl; ++i) {
        waechter.merke();
        tor(stand(i));
        const qint64 gezeigt = waechter.bisAnders(3000);
        const qint64 t0 = zahl(kind);
        const qint64 angekommen = gehoert(horcher, tore);
        if (!gezeigt || !t0 || !angekommen) {
            std::fprintf(stderr, "goal %d: %s within 3 s\n", i,
                         !gezeigt ? "no change on the screen" : !t0 ? "no commit" : "not heard by the listener");
            return 1;
        }
        gezeigtMs.push_back(double(gezeigt - t0) / 1e6);
        gehoertMs.push_back(double(angekommen - t0) / 1e6);
        QThread::msleep(100);
    }
    kind.closeWriteChannel();
    kind.waitForFinished(5000);
    std::printf("Tor1 commit -> goal pixels changed on the screen, %d goals (region %d,%d %dx%d, one grab every %.2f ms, "
                "a grab takes %.2f ms): median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                anzahl, bereich.x(), bereich.y(), bereich.width(), bereich.height(), waechter.msAbstand(),
                waechter.msProAufnahme(), perzentil(gezeigtMs, 0.5), perzentil(gezeigtMs, 0.95), perzentil(gezeigtMs, 1.0));
    std::printf("Tor1 commit -> event arrived in a listener process (its client library's callback): median %.2f ms, "
                "p95 %.2f ms, max %.2f ms\n",
                perzentil(gehoertMs, 0.5), perzentil(gehoertMs, 0.95), perzentil(gehoertMs, 1.0));
    const std::vector<double> q = quotienten(gezeigtMs, gehoertMs);
    std::printf("scoreboard / listener: ratio of the medians %.2f; within a goal: median %.2f (p5 %.2f, p95 %.2f)\n",
                perzentil(gezeigtMs, 0.5) / perzentil(gehoertMs, 0.5), perzentil(q, 0.5), perzentil(q, 0.05),
                perzentil(q, 0.95));
    std::fflush(stdout);
    if (argumente.contains(QStringLiteral("--ohne-cpu"))) {
        beende(anzeige);
        return 0;
    }

    // --- 3. CPU with a running countdown ---
    con.proc(QStringLiteral("STARTZEIT1"));
    QProcess uhr;
    uhr.setProcessEnvironment(env);
    x.beobachten();
    uhr.start(minimal, {QStringLiteral("--uhr"), QStringLiteral("laeuft")});
    if (!x.warteAufFenster(QStringLiteral("Uhr"), 20000)) {
        std::fprintf(stderr, "the minimal clock did not appear\n");
        return 1;
    }
    QThread::sleep(1);
    const qint64 s = anzeige.processId(), m = uhr.processId();
    std::vector<double> sorvaneCpu, uhrCpu;
    for (int i = 0; i < kCpuPaare; ++i) {
        const bool sorvaneZuerst = i % 2 == 0;
        const double erster = cpuAnteil(sorvaneZuerst ? s : m, sorvaneZuerst ? m : s);
        const double zweiter = cpuAnteil(sorvaneZuerst ? m : s, sorvaneZuerst ? s : m);
        if (erster < 0 || zweiter < 0) {
            std::fprintf(stderr, "a program ended while its CPU was measured\n");
            return 1;
        }
        sorvaneCpu.push_back(sorvaneZuerst ? erster : zweiter);
        uhrCpu.push_back(sorvaneZuerst ? zweiter : erster);
    }
    ::kill(pid_t(s), SIGCONT);
    ::kill(pid_t(m), SIGCONT);
    beende(anzeige);
    beende(uhr);
    double summeS = 0, summeM = 0;
    for (size_t i = 0; i < sorvaneCpu.size(); ++i) {
        summeS += sorvaneCpu[i];
        summeM += uhrCpu[i];
    }
    const std::vector<double> r = quotienten(sorvaneCpu, uhrCpu);
    std::printf("countdown running, %d windows of %.0f s each, in turns (CPU clock of the process, ns):\n"
                "    Sorvane                            median %.3f %% of one core (min %.3f, max %.3f)\n"
                "    minimal Qt label on a 30 ms timer  median %.3f %% (min %.3f, max %.3f)\n"
                "    ratio of the medians %.2f, of the sums %.2f; within a pair: median %.2f (min %.2f, max %.2f)\n",
                kCpuPaare, kCpuFensterMs / 1000.0, median(sorvaneCpu), minimum(sorvaneCpu), maximum(sorvaneCpu), median(uhrCpu),
                minimum(uhrCpu), maximum(uhrCpu), median(sorvaneCpu) / median(uhrCpu), summeS / summeM, median(r), minimum(r),
                maximum(r));
    return 0;
}
