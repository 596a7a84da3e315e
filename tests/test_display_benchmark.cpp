// Benchmark of the scoreboard (built, not run by ctest):
//   bench_display              latency from the commit of TOR1 in another process to the goal
//                              on the scoreboard (250 goals), against the bare delivery of the
//                              same event to a listener process; and the CPU time of a shown
//                              scoreboard with a running countdown over 60 s
//   bench_display --ohne-cpu   the latencies only
//   bench_display --ansehen S  shows the scoreboard with sample data for S seconds (screenshots)
// Without a display the scoreboard runs on a private X server of 1920 x 1080 (Xvfb) when there is
// one: the goal counts as shown when the label's pixels on the screen have changed, read by a
// connection of our own. Otherwise (offscreen) when the label paints the new value.
// The console and the listener run as child processes of this program (--konsole DB PASSWORD,
// --lauscher DB PASSWORD).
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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "DMSorvane.h"
#include "DialogAnswer.h"
#include "FormAnzeige.h"
#include "IBEvents.h"
#include "IBQuery.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "XServer.h"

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

// Both helper processes log in as SYSDBA to the test database.
void anmelden(TIBDatabase& db, const QString& datenbank, const QString& passwort)
{
    db.BeforeConnect = [datenbank, passwort](TIBDatabase* d) {
        d->DatabaseName = datenbank;
        d->UserName = QStringLiteral("SYSDBA");
        d->Password = passwort;
    };
}

// The console in its own process: for each goal number on stdin it rewrites the row, executes
// TOR1 and prints the clock value taken right before the commit.
int konsole(const QString& datenbank, const QString& passwort)
{
    TIBDatabase db;
    anmelden(db, datenbank, passwort);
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

// The listener in its own process: prints the clock value at the arrival of every "Tor1".
int lauscher(const QString& datenbank, const QString& passwort)
{
    TIBDatabase db;
    anmelden(db, datenbank, passwort);
    TIBEvents ev(&db);
    ev.Events = {QStringLiteral("Tor1")};
    ev.OnEventAlert = [](TIBEvents*, const QString&, int) {
        std::printf("%lld\n", static_cast<long long>(jetztNs()));
        std::fflush(stdout);
    };
    ev.RegisterEvents();
    QTimer::singleShot(150, [] {
        std::printf("BEREIT\n");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

// Watches a rectangle of the screen from another thread until its pixels differ from `alt`.
class Pixelwaechter {
public:
    Pixelwaechter(XServer& x, const QRect& r) : m_x(x), m_r(r) {}
    void start()
    {
        m_zeit = 0;
        m_alt = m_x.pixel(m_r);
        m_ende = false;
        m_faden = std::thread([this] {
            while (!m_ende) {
                if (m_x.pixel(m_r) != m_alt) {
                    m_zeit = jetztNs();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    // The clock value of the change, 0 when none came within the time.
    qint64 warte(int ms)
    {
        const qint64 bis = jetztNs() + qint64(ms) * 1000000;
        while (m_zeit == 0 && jetztNs() < bis)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        m_ende = true;
        m_faden.join();
        return m_zeit;
    }

private:
    XServer& m_x;
    QRect m_r;
    QByteArray m_alt;
    std::atomic<qint64> m_zeit{0};
    std::atomic<bool> m_ende{false};
    std::thread m_faden;
};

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
    if (argc >= 4 && QByteArray(argv[1]) == "--lauscher") {
        QCoreApplication app(argc, argv);
        return lauscher(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    std::unique_ptr<XServer> x;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        x = std::make_unique<XServer>(QStringLiteral("1920x1080x24"));
        if (x->display().isEmpty()) {
            x.reset();
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else {
            qputenv("DISPLAY", x->display().toLatin1());
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
    }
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

    // --- latency: commit of TOR1 in another process to the goal on the scoreboard, and to a listener ---
    QProcess kind, horcher;
    kind.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--konsole"), inst.databaseFile(), inst.password()});
    horcher.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--lauscher"), inst.databaseFile(), inst.password()});
    if (!kind.waitForReadyRead(10000) || kind.readLine().trimmed() != "BEREIT" || !horcher.waitForReadyRead(10000) ||
        horcher.readLine().trimmed() != "BEREIT") {
        std::cerr << "console or listener process did not start\n";
        return 1;
    }
    auto zeile = [](QProcess& p) {
        while (!p.canReadLine())
            if (!p.waitForReadyRead(3000))
                return qint64(0);
        return p.readLine().trimmed().toLongLong();
    };
    // Let the window settle: the first showing paints everything.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Malbeobachter beobachter;
    w.LToreRechts->installEventFilter(&beobachter);
    std::unique_ptr<Pixelwaechter> waechter;
    if (x)
        waechter = std::make_unique<Pixelwaechter>(*x, QRect(w.LToreRechts->mapToGlobal(QPoint(0, 0)), w.LToreRechts->size()));
    const int aufwaermen = 20, anzahl = 250;
    std::vector<double> ms, lauscherMs;
    for (int i = 1; i <= aufwaermen + anzahl; ++i) {
        beobachter.erwartet = QString::number(i);
        beobachter.zeit = 0;
        qint64 gezeigt = 0;
        if (waechter) {
            waechter->start();
            kind.write(QByteArray::number(i) + '\n');
            gezeigt = waechter->warte(3000);
        } else {
            QEventLoop schleife;
            beobachter.schleife = &schleife;
            kind.write(QByteArray::number(i) + '\n');
            QTimer::singleShot(3000, &schleife, &QEventLoop::quit);
            if (beobachter.zeit == 0)
                schleife.exec();
            beobachter.schleife = nullptr;
            gezeigt = beobachter.zeit;
        }
        const qint64 t0 = zeile(kind);
        const qint64 gehoert = zeile(horcher);
        if (gezeigt == 0 || gehoert == 0 || t0 == 0) {
            std::cerr << "goal " << i << " was not shown or heard within 3 s\n";
            return 1;
        }
        // The rest of the redraw (the standings) finishes before the next goal.
        for (int j = 0; j < 5; ++j)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (i > aufwaermen) {
            ms.push_back(double(gezeigt - t0) / 1e6);
            lauscherMs.push_back(double(gehoert - t0) / 1e6);
        }
        QThread::msleep(5);
    }
    kind.closeWriteChannel();
    kind.waitForFinished(5000);
    horcher.terminate();
    horcher.waitForFinished(5000);
    std::printf("Tor1 commit -> goal %s, %d goals: median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                waechter ? "pixels changed on the screen (Xvfb)" : "label painted (offscreen)", anzahl, perzentil(ms, 0.5),
                perzentil(ms, 0.95), perzentil(ms, 1.0));
    std::printf("Tor1 commit -> event delivered to a listener process: median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                perzentil(lauscherMs, 0.5), perzentil(lauscherMs, 0.95), perzentil(lauscherMs, 1.0));
    std::printf("scoreboard / listener (medians): %.2f (goal <= 2)\n", perzentil(ms, 0.5) / perzentil(lauscherMs, 0.5));
    std::fflush(stdout);
    if (argc >= 2 && QByteArray(argv[1]) == "--ohne-cpu")
        return 0;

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
