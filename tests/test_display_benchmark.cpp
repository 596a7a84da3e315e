// Benchmark of the scoreboard (built, not run by ctest):
//   bench_display              latency from the commit of TOR1 in another process to the goal
//                              label painting the new value (250 goals), and the CPU time of a
//                              shown scoreboard with a running countdown over 60 s
//   bench_display --ansehen S  shows the scoreboard with sample data for S seconds (screenshots)
// Run it on a 1920 x 1080 screen (Xvfb): elements outside a smaller window never paint.
// The console side runs as a child process of this program (--konsole DB PASSWORD).
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sys/resource.h>
#include <vector>

#include "DMSorvane.h"
#include "DialogAnswer.h"
#include "FormAnzeige.h"
#include "IBQuery.h"
#include "TestConnection.h"
#include "TestDatabase.h"

namespace {

qint64 jetztNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double cpuSekunden()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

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
    db.BeforeConnect = [&](TIBDatabase* d) {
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

// Records when the label paints the awaited caption.
class Malbeobachter : public QObject {
public:
    QString erwartet;
    qint64 zeit = 0;
    QEventLoop* schleife = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && zeit == 0 && static_cast<QLabel*>(o)->text() == erwartet) {
            zeit = jetztNs();
            if (schleife)
                schleife->quit();
        }
        return false;
    }
};

double perzentil(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--konsole") {
        QCoreApplication app(argc, argv);
        return konsole(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);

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

    TDMSorvane dm;
    if (QGuiApplication::primaryScreen()->geometry().size() != QSize(1920, 1080))
        answerNextDialog([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    sorvane::TFormQuendal w;
    w.show();

    if (argc >= 3 && QByteArray(argv[1]) == "--ansehen") {
        con.proc(QStringLiteral("STARTZEIT1"));
        QTimer::singleShot(QByteArray(argv[2]).toInt() * 1000, &app, &QCoreApplication::quit);
        return app.exec();
    }

    // --- latency: commit of TOR1 in another process to the painted goal label ---
    QProcess kind;
    kind.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--konsole"), inst.databaseFile(), inst.password()});
    if (!kind.waitForReadyRead(10000) || kind.readLine().trimmed() != "BEREIT") {
        std::cerr << "console process did not start\n";
        return 1;
    }
    Malbeobachter beobachter;
    w.LToreRechts->installEventFilter(&beobachter);
    const int anzahl = 250;
    std::vector<double> ms;
    for (int i = 1; i <= anzahl; ++i) {
        QEventLoop schleife;
        beobachter.erwartet = QString::number(i);
        beobachter.zeit = 0;
        beobachter.schleife = &schleife;
        kind.write(QByteArray::number(i) + '\n');
        QTimer::singleShot(3000, &schleife, &QEventLoop::quit);
        if (beobachter.zeit == 0)
            schleife.exec();
        beobachter.schleife = nullptr;
        while (!kind.canReadLine())
            kind.waitForReadyRead(1000);
        const qint64 t0 = kind.readLine().trimmed().toLongLong();
        if (beobachter.zeit == 0) {
            std::cerr << "goal " << i << " was not shown within 3 s\n";
            return 1;
        }
        ms.push_back(double(beobachter.zeit - t0) / 1e6);
        QThread::msleep(5);
    }
    kind.closeWriteChannel();
    kind.waitForFinished(5000);
    std::printf("Tor1 commit -> goal label painted, %d goals: median %.2f ms, p95 %.2f ms, max %.2f ms\n", anzahl,
                perzentil(ms, 0.5), perzentil(ms, 0.95), perzentil(ms, 1.0));

    // --- CPU of a shown scoreboard with a running countdown ---
    con.proc(QStringLiteral("STARTZEIT1"));
    QElapsedTimer uhr;
    uhr.start();
    const double cpu0 = cpuSekunden();
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = cpuSekunden() - cpu0;
    const double wand = double(uhr.elapsed()) / 1000.0;
    std::printf("countdown running %.1f s: CPU %.2f s (%.2f %% of one core), clock shows %s\n", wand, cpu,
                100.0 * cpu / wand, qPrintable(w.LZeit->Caption()));
    w.close();
    return 0;
}
