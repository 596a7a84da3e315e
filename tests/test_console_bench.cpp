// Benchmark, not a test: the console's clock against a real server started for the run.
//  1. Accuracy: a 10-minute half on a stepped clock with irregular, late and bursty ticks;
//     the displayed clock is compared with the true remaining time at every millisecond.
//  2. Cost: CPU time of the process while the game clock runs on the real thread timer for
//     N seconds (argument, default 60); includes the timer's worker thread.
//  3. Goals: F5 on the console, 200 times per setting (quick table off and on, live mode "2"
//     against a live API on 127.0.0.1 that answers at once): the time until the key's handler
//     has returned (row written, TOR1 executed and committed, the live send done), and until a
//     listener in another process has received the Tor1 event; median and 95th percentile.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

#include "Clock.h"
#include "ConsoleFixture.h"
#include "DMQuendal.h"
#include "Dialogs.h"
#include "FormSpielen.h"
#include "ListenerProcess.h"
#include "TMyThreadTimer.h"
#include "TestConnection.h"
#include "TestDatabase.h"

namespace {

double cpuSekunden()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds per thread of this process, by thread id: name and time.
QMap<QString, std::pair<QByteArray, double>> threadCpu()
{
    QMap<QString, std::pair<QByteArray, double>> r;
    QDir task(QStringLiteral("/proc/self/task"));
    for (const QString& t : task.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(task.filePath(t + "/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        const QByteArray name = line.mid(line.indexOf('(') + 1, line.lastIndexOf(')') - line.indexOf('(') - 1);
        r[t] = {name + " " + t.toLatin1(), double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK))};
    }
    return r;
}

// Displayed "m:ss" in milliseconds of remaining time it stands for.
int64_t anzeigeMs(const QString& t)
{
    return int64_t(t.section(':', 0, 0).toInt()) * 60000 + int64_t(t.section(':', 1, 1).toInt()) * 1000;
}

// Median and 95th percentile of a series, in ms.
std::pair<double, double> median95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))]; };
    return {at(0.5), at(0.95)};
}

} // namespace

int main(int argc, char** argv)
{
    setzeTestUmgebung();
    QApplication app(argc, argv);
    const int sekunden = argc > 1 ? std::atoi(argv[1]) : 60;

    konsole::einrichten();
    TestConnection db;
    konsole::grundzustand(db);
    const konsole::Spiel s = konsole::Spiel::nummer(db, 1);

    // 1. Accuracy on a stepped clock.
    {
        auto f = konsole::geoeffnet(db, s.wettbewerb, s.spiel);
        f->MRest = 10;
        f->SRest = 0;
        f->StartenClick();
        const uint32_t start = konsole::jetzt();
        const int64_t dauer = 601000; // 10:00 plus the added second
        std::mt19937 zufall(4711);
        std::uniform_int_distribution<int> art(0, 99), normal(20, 45), spaet(100, 2500), schub(0, 2);
        int ticks = 0, spaete = 0, schuebe = 0, falschNachTick = 0, lagUeberLuecke = 0;
        int64_t maxLag = 0, maxLuecke = 0;
        while (f->UhrZustand() == TFormSpielen::TUhrZustand::RUNNING) {
            const int a = art(zufall);
            const int luecke = a < 85 ? normal(zufall) : a < 93 ? (++spaete, spaet(zufall)) : (++schuebe, schub(zufall));
            // Between two ticks the display stands still. Where the truth has moved on, the lag is
            // the time since the truth left the displayed value; it must stay within the gap.
            const int64_t angezeigt = anzeigeMs(f->STSpielzeit->text());
            for (int ms = 1; ms <= luecke; ++ms) {
                const int64_t vergangen = int64_t(konsole::jetzt() - start) + ms;
                const int64_t wahr = std::max<int64_t>(0, dauer - vergangen) / 1000 * 1000;
                if (wahr != angezeigt) {
                    const int64_t lag = vergangen - (dauer - angezeigt);
                    maxLag = std::max(maxLag, lag);
                    if (lag > luecke)
                        ++lagUeberLuecke;
                }
            }
            konsole::weiter(uint32_t(luecke));
            maxLuecke = std::max<int64_t>(maxLuecke, luecke);
            f->TimerEvent(f->Timer);
            ++ticks;
            const int64_t wahr = std::max<int64_t>(0, dauer - int64_t(konsole::jetzt() - start)) / 1000 * 1000;
            if (anzeigeMs(f->STSpielzeit->text()) != wahr)
                ++falschNachTick;
        }
        std::printf("accuracy: %d ticks (%d late, %d in bursts), 0:00 at %.3f s after the start (10:00 set, plus the added second)\n",
                    ticks, spaete, schuebe, double(konsole::jetzt() - start) / 1000.0);
        std::printf("accuracy: display wrong right after a tick: %d times; largest lag behind the true clock %lld ms, "
                    "largest tick gap %lld ms; lags longer than their tick gap: %d\n",
                    falschNachTick, (long long)maxLag, (long long)maxLuecke, lagUeberLuecke);
        f->AnhaltenClick();
        f->done(0);
        platform::setTickSource({});
    }

    // 2. CPU cost with the game clock running on the real timer.
    {
        auto f = konsole::geoeffnet(db, s.wettbewerb, s.spiel);
        f->show();
        f->MRest = 59;
        f->SRest = 0;
        f->StartenClick();
        const auto vorher = threadCpu();
        const double cpu0 = cpuSekunden();
        QElapsedTimer wand;
        wand.start();
        // A loop of our own: quitting the application would ask the console to close, which it refuses.
        QEventLoop schleife;
        QTimer::singleShot(sekunden * 1000, &schleife, &QEventLoop::quit);
        schleife.exec();
        const double cpu = cpuSekunden() - cpu0;
        const auto nachher = threadCpu();
        for (auto it = nachher.begin(); it != nachher.end(); ++it) {
            const double d = it.value().second - vorher.value(it.key()).second;
            if (d > 0)
                std::printf("cpu:   thread %s: %.3f s = %.3f %%\n", it.value().first.constData(), d, 100.0 * d / (double(wand.elapsed()) / 1000.0));
        }
        const double wall = double(wand.elapsed()) / 1000.0;
        std::printf("cpu: game clock running %.1f s on %s: %.3f s CPU = %.3f %% of one core; display %s\n", wall,
                    qPrintable(QGuiApplication::platformName()), cpu, 100.0 * cpu / wall, qPrintable(f->STSpielzeit->text()));
        f->AnhaltenClick();
        f->done(0);
    }

    // 3. Goals.
    struct Einstellung {
        const char* name;
        bool blitz;
        const char* live;
    };
    for (const Einstellung& e : {Einstellung{"quick table off", false, "0"}, Einstellung{"quick table on", true, "0"},
                                 Einstellung{"live mode 2, quick table off", false, "2"}, Einstellung{"live mode 2, quick table on", true, "2"}}) {
        konsole::grundzustand(db);
        db.exec("update OPTIONEN set BLITZTABELLE = :b", {{"b", e.blitz ? "1" : "0"}});
        std::optional<LiveApi> api;
        if (QByteArray(e.live) == "2") {
            api.emplace();
            konsole::liveUpload(db, *api, QString::fromLatin1(e.live));
        }
        auto f = konsole::geoeffnet(db, s.wettbewerb, s.spiel);
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowActive(f.get()))
            std::printf("goals: the console did not become active\n");
        ListenerProcess listener({QStringLiteral("Tor1")});
        const int tore = 200;
        std::vector<double> handler, ereignis;
        for (int i = 0; i < tore; ++i) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(f.get(), Qt::Key_F5);
            handler.push_back(double(t.nsecsElapsed()) / 1e6);
            if (listener.waitFor(i + 1, 5000).size() < i + 1)
                std::printf("goals: event %d did not arrive\n", i + 1);
            ereignis.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const auto [hm, h95] = median95(handler);
        const auto [em, e95] = median95(ereignis);
        std::printf("goals, %s: %d goals (score %d, %d live posts): handler median %.2f ms, p95 %.2f ms; "
                    "Tor1 at the other process median %.2f ms, p95 %.2f ms\n",
                    e.name, tore, f->TLinks, api ? api->posts() : 0, hm, h95, em, e95);
        f->done(mr::Cancel);
    }
    konsole::abbauen();
    return 0;
}
