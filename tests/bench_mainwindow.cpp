// Benchmark, not a test: Quendal's start until the match list is filled, against a minimal Qt
// Widgets program with a table of as many rows started the same way in the same run, with 6 and
// with 5,000 matches; and, in this process, starts and re-reads of a 500-match list.
//
// The start is timed from the process start to the mapping of the window that each program opens
// right after its list is filled (Quendal's live-upload question), on a private X server, watched
// by a connection of our own. Both programs run as installed: without debug information.
// Usage: bench_mainwindow [--mit-debug] [QUENDAL_PROGRAM]   (default: the program of this build;
// --mit-debug runs the programs as built, with their debug information)
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "DMQuendal.h"
#include "DialogAnswer.h"
#include "FormQuendal.h"
#include "Median.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "XServer.h"

namespace {

constexpr int kLaeufe = 7;

qint64 jetztNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Matches 7 to `bis` added to the sample's six.
void spieleBis(int bis)
{
    TestInstallation::instance().isql(QStringLiteral(
        "set term ^ ;\nexecute block as declare i integer; begin\n"
        "select coalesce(max(REIHENFOLGE), 0) + 1 from SPIELE into :i;\n"
        "while (i <= %1) do begin\n"
        "insert into SPIELE (WETTBEWERB_ID, REIHENFOLGE, MANNSCHAFT1, MANNSCHAFT2, SPIELNAME, GESPIELT, TORE1, TORE2) "
        "select ID, :i, 'Team A ' || :i, 'Team B ' || :i, 'Runde', 'N', '', '' from WETTBEWERB;\n"
        "i = i + 1; end end^\nset term ; ^\n")
                                                  .arg(bis));
}

// A copy as the setup installs it: without debug information.
QString installiert(const QString& programm, const QString& ordner)
{
    const QString ziel = ordner + QLatin1Char('/') + QFileInfo(programm).fileName();
    QProcess install;
    install.start(QStringLiteral("install"), {QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("755"), programm, ziel});
    install.waitForFinished(60000);
    return install.exitCode() == 0 ? ziel : QString();
}

// Milliseconds from the process start until the window `fenster` is mapped; -1 when it is not.
double start(XServer& x, const QString& programm, const QStringList& argumente, const QString& fenster)
{
    QProcess p;
    p.setProcessEnvironment(x.umgebung());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    x.beobachten();
    const qint64 t0 = jetztNs();
    p.start(programm, argumente);
    const qint64 t1 = x.warteAufFenster(fenster, 60000);
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    return t1 ? double(t1 - t0) / 1e6 : -1.0;
}

// Quendal and the minimal program in turns, a warm-up each first; the medians and their ratio.
bool vergleiche(XServer& x, const QString& quendal, const QString& minimal, int spiele)
{
    std::vector<double> q, m;
    for (int lauf = 0; lauf <= kLaeufe; ++lauf) {
        const double a = start(x, quendal, {}, QStringLiteral("Live-Upload "));
        const double b = start(x, minimal, {QString::number(spiele)}, QStringLiteral("Frage "));
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a window did not appear (Quendal %.1f, minimal %.1f)\n", a, b);
            return false;
        }
        if (lauf > 0) {
            q.push_back(a);
            m.push_back(b);
        }
    }
    std::printf("start -> list filled, %5d matches: Quendal median %7.1f ms (min %7.1f), minimal Qt table median %7.1f ms "
                "(min %7.1f), ratio %.2f (goal <= 2)\n",
                spiele, median(q), *std::min_element(q.begin(), q.end()), median(m), *std::min_element(m.begin(), m.end()),
                median(q) / median(m));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    setzeTestUmgebung();
    QApplication app(argc, argv);
    auto& inst = TestInstallation::instance();
    inst.isqlFile(QStringLiteral("sample.sql"));
    TestConnection c;

    // --- the programs' start against the minimal program ---
    QStringList argumente = app.arguments().mid(1);
    const bool mitDebug = argumente.removeAll(QStringLiteral("--mit-debug")) > 0;
    const QString gebaut = argumente.isEmpty() ? QStringLiteral(QUENDAL_PROGRAMM) : argumente.first();
    QTemporaryDir programme;
    const QString quendal = mitDebug ? gebaut : installiert(gebaut, programme.path());
    const QString minimal = mitDebug ? QStringLiteral(MINIMAL_PROGRAMM) : installiert(QStringLiteral(MINIMAL_PROGRAMM), programme.path());
    std::printf("programs %s\n", mitDebug ? "as built, with debug information" : "as installed, without debug information");
    XServer x(QStringLiteral("1920x1080x24"));
    const bool mitX = !x.display().isEmpty() && !quendal.isEmpty() && !minimal.isEmpty();
    if (!mitX)
        std::printf("start comparison skipped: Xvfb is needed\n");
    else if (!vergleiche(x, quendal, minimal, 6))
        return 1;

    // --- in this process: 500 matches ---
    spieleBis(500);
    std::printf("matches: %s\n", qPrintable(c.scalar(QStringLiteral("select count(*) from SPIELE"))));
    quendal::TFormQuendal::ProgrammEnde = [] {};

    std::vector<double> starts;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        double filled = 0;
        auto form = std::make_unique<quendal::TFormQuendal>();
        TDMQuendal dm;
        // The question comes right after the list is filled: that is the moment we measure.
        answerNextDialog([&](QWidget* w) {
            filled = double(t.nsecsElapsed()) / 1e6;
            w->close();
        }, 10000);
        form->FormActivate();
        starts.push_back(filled);
    }
    std::printf("start until the match list is filled (500 matches, in this process): median %.1f ms, min %.1f ms\n",
                median(starts), *std::min_element(starts.begin(), starts.end()));

    {
        auto form = std::make_unique<quendal::TFormQuendal>();
        TDMQuendal dm;
        answerNextDialog([](QWidget* w) { w->close(); });
        form->FormActivate();
        const QString id = form->IBQWettbewerb->Field(QStringLiteral("ID"));
        std::vector<double> rereads;
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer t;
            t.start();
            form->IBQSpielListe->reread({{QStringLiteral("Wettbewerb"), id}});
            QApplication::processEvents();
            rereads.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::printf("re-read of the 500-match list incl. grid reset: median %.2f ms, max %.2f ms\n", median(rereads),
                    *std::max_element(rereads.begin(), rereads.end()));
    }
    c.db.Close();

    // --- 5,000 matches ---
    if (mitX) {
        spieleBis(5000);
        if (!vergleiche(x, quendal, minimal, 5000))
            return 1;
    }
    return 0;
}
