// Benchmark, not a test: a match day's worth of scoreboard rows. The console (opened for real)
// rewrites the court's row and announces each stop 3,000 times while the scoreboard window,
// attached on a connection of its own, redraws on every event. Compared at the start and at the
// end: the time to read the scoreboard row, and how far the oldest active transaction lags behind
// the next one. Exit code 1 when the end is not within 1.5 times the
// start or the oldest active transaction lags by more than a few.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "DMQuendal.h"
#include "DMSorvane.h"
#include "DialogAnswer.h"
#include "Dialogs.h"
#include "FormAnzeige.h"
#include "FormSpielen.h"
#include "IBDatabaseInfo.h"
#include "Median.h"
#include "TestConnection.h"
#include "TestDatabase.h"

namespace {

constexpr int kUmschreibungen = 3000;

// Median microseconds of the scoreboard's own re-read of the row.
double lesezeit(sorvane::TFormQuendal& anzeige)
{
    std::vector<double> t;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer e;
        e.start();
        anzeige.IBQTore->reread({{QStringLiteral("flaeche"), QStringLiteral("0")}});
        t.push_back(double(e.nsecsElapsed()) / 1e3);
    }
    return median(t);
}

std::pair<qint64, qint64> transaktionen(TestConnection& c)
{
    TIBDatabaseInfo info(&c.db);
    return {info.OldestActive(), info.NextTransaction()};
}

} // namespace

int main(int argc, char** argv)
{
    setzeTestUmgebung();
    QApplication app(argc, argv);
    auto& inst = TestInstallation::instance();
    inst.isqlFile(QStringLiteral("sample.sql"));
    inst.isqlFile(QStringLiteral("layout.sql"));
    TestConnection c;
    Spielflaeche = QStringLiteral("0");
    TDMQuendal dmQuendal;
    TDMSorvane dmSorvane;

    TFormSpielen konsole;
    konsole.Wettbew = c.scalar(QStringLiteral("select ID from WETTBEWERB"));
    konsole.Spiel = c.scalar(QStringLiteral("select SPIEL_ID from SPIELE where REIHENFOLGE = 1"));
    konsole.FormActivate();

    if (QGuiApplication::primaryScreen()->geometry().size() != QSize(1920, 1080))
        answerNextDialog([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    sorvane::TFormQuendal anzeige;
    anzeige.show();
    QCoreApplication::processEvents();

    lesezeit(anzeige); // warm-up: statements prepared, pages cached
    const double vorher = lesezeit(anzeige);
    const auto [vorherAlt, vorherNaechste] = transaktionen(c);

    QElapsedTimer dauer;
    dauer.start();
    for (int i = 0; i < kUmschreibungen; ++i) {
        konsole.MRest = 7 - (i / 60) % 8;
        konsole.SRest = 59 - i % 60;
        konsole.UhrAnhalten(); // the row rewritten, then STOPZEIT1
        QCoreApplication::processEvents();
    }
    // Let the scoreboard catch up with the last events.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double sekunden = double(dauer.elapsed()) / 1000.0;

    const double nachher = lesezeit(anzeige);
    const auto [alt, naechste] = transaktionen(c);

    std::printf("%d scoreboard-row rewrites with STOPZEIT1 in %.1f s, the scoreboard redrawing on each\n", kUmschreibungen, sekunden);
    std::printf("read of the scoreboard row: start %.1f us, end %.1f us, ratio %.2f\n", vorher, nachher, nachher / vorher);
    std::printf("oldest active / next transaction: start %lld / %lld, end %lld / %lld (lag %lld)\n", vorherAlt,
                vorherNaechste, alt, naechste, naechste - alt);

    anzeige.close();
    konsole.done(mr::Cancel);
    const bool gut = nachher <= 1.5 * vorher && naechste - alt <= 5;
    std::printf("%s\n", gut ? "within bounds" : "OUT OF BOUNDS");
    return gut ? 0 : 1;
}
