// Benchmark of the scoreboard (built, not run by ctest), with the program sorvane as installed
// (without debug information) in a process of its own on a private X server of 1920 x 1080 (Xvfb),
// its pixels grabbed through a connection of our own:
//   1. the start until the display's pixels hold their final content, against a minimal Qt
//      program with one large label (bench_minimal --uhr), in turns, 9 pairs;
//   2. a goal: from the commit of TOR1 in another process (the console's stored procedure) until
//      the pixels of the goals on the screen change (250 goals), against the bare delivery of the
//      same event to a listener process;
//   3. the CPU time of the scoreboard process while its countdown runs on its 30 ms timer, against
//      the minimal label set on a 30 ms timer, each over the same time.
//   bench_display --ohne-cpu   without the third
//   bench_display --ansehen S  shows the scoreboard with sample data for S seconds on $DISPLAY
// The console runs as a child process of this program (--konsole DB PASSWORD).
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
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
constexpr int kPaare = 9, kCpuSekunden = 30;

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

// CPU seconds of a process so far, all its threads (utime + stime of /proc/PID/stat).
double cpuSekunden(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray zeile = stat.readAll();
    const QList<QByteArray> f = zeile.mid(zeile.lastIndexOf(')') + 2).split(' ');
    return double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The CPU share of one core a running process takes over kCpuSekunden.
double cpuAnteil(const QProcess& p)
{
    const double vorher = cpuSekunden(p.processId());
    const qint64 t0 = jetztNs();
    QThread::sleep(kCpuSekunden);
    const double cpu = cpuSekunden(p.processId()) - vorher;
    return 100.0 * cpu / (double(jetztNs() - t0) / 1e9);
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
        std::fprintf(stderr, "Xvfb is needed\n");
        return 1;
    }
    std::printf("programs as installed, without debug information, on a %dx%d Xvfb screen\n", kBreite, kHoehe);
    QProcessEnvironment env = x.umgebung();
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    const QRect schirm(0, 0, kBreite, kHoehe);

    // --- 1. the start ---
    {
        Programmstart s{sorvane, {}, env};
        Programmstart m{minimal, {QStringLiteral("--uhr")}, env};
        std::vector<double> ss, ms;
        double aufnahme = 0;
        for (int lauf = 0; lauf <= kPaare; ++lauf) {
            const Programmstart::Ergebnis a = s.miss(x, schirm);
            const Programmstart::Ergebnis b = m.miss(x, schirm);
            if (a.ms < 0 || b.ms < 0) {
                std::fprintf(stderr, "the screen did not reach its final content (Sorvane %.1f ms, minimal %.1f ms)\n", a.ms,
                             b.ms);
                return 1;
            }
            if (lauf == 0) {
                bildAblegen(s.endInhalt, schirm.size(), QStringLiteral("sorvane start"));
                bildAblegen(m.endInhalt, schirm.size(), QStringLiteral("minimal clock start"));
            } else {
                ss.push_back(a.ms);
                ms.push_back(b.ms);
            }
        }
        {
            Pixelwaechter w(x, schirm);
            w.merke();
            aufnahme = w.msProAufnahme();
        }
        std::printf("start -> display on the screen: Sorvane median %.1f ms (min %.1f), minimal Qt label median %.1f ms "
                    "(min %.1f), ratio %.2f (%d pairs; one grab of the screen takes %.1f ms)\n",
                    median(ss), *std::min_element(ss.begin(), ss.end()), median(ms), *std::min_element(ms.begin(), ms.end()),
                    median(ss) / median(ms), kPaare, aufnahme);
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
    std::printf("Tor1 commit -> goal pixels changed on the screen, %d goals (region %d,%d %dx%d, one grab %.2f ms): "
                "median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                anzahl, bereich.x(), bereich.y(), bereich.width(), bereich.height(), waechter.msProAufnahme(),
                perzentil(gezeigtMs, 0.5), perzentil(gezeigtMs, 0.95), perzentil(gezeigtMs, 1.0));
    std::printf("Tor1 commit -> event delivered to a listener process: median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                perzentil(gehoertMs, 0.5), perzentil(gehoertMs, 0.95), perzentil(gehoertMs, 1.0));
    std::printf("scoreboard / listener (medians): %.2f\n", perzentil(gezeigtMs, 0.5) / perzentil(gehoertMs, 0.5));
    std::fflush(stdout);
    if (argumente.contains(QStringLiteral("--ohne-cpu"))) {
        beende(anzeige);
        return 0;
    }

    // --- 3. CPU with a running countdown ---
    con.proc(QStringLiteral("STARTZEIT1"));
    QThread::sleep(1);
    const double sorvaneCpu = cpuAnteil(anzeige);
    beende(anzeige);
    QProcess uhr;
    uhr.setProcessEnvironment(env);
    x.beobachten();
    uhr.start(minimal, {QStringLiteral("--uhr"), QStringLiteral("laeuft")});
    if (!x.warteAufFenster(QStringLiteral("Uhr"), 20000)) {
        std::fprintf(stderr, "the minimal clock did not appear\n");
        return 1;
    }
    QThread::sleep(1);
    const double uhrCpu = cpuAnteil(uhr);
    beende(uhr);
    std::printf("countdown running, %d s each: Sorvane %.2f %% of one core, minimal Qt label on a 30 ms timer %.2f %%, "
                "ratio %.2f\n",
                kCpuSekunden, sorvaneCpu, uhrCpu, sorvaneCpu / uhrCpu);
    return 0;
}
