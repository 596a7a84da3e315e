// Benchmark, not a test: Quendal's start until the match list is on the screen, against a minimal
// Qt Widgets program with a table of as many rows at the same place (bench_minimal: a window over
// just the watched region, nothing else), started the same way in the same run, in turns: with 6
// matches (with a sound device, and on a machine without one: the start's message answered), and
// with 5,000; and, in this process, starts and re-reads of a 500-match list.
//
// The start is timed from the process start until the pixels of the list's region on a private
// X server hold their final content: the region is grabbed again and again through a connection
// of our own (shared memory, a pause between grabs, so that the server is not kept busy); its
// final content is learned in a first run that waits until nothing changes for 3 s. Quendal asks
// a question at the start; where it lies over the region, the yardstick asks one at the same
// place, so that both end with the same kind of pixels. Both programs run as installed: without
// debug information.
// Usage: bench_mainwindow [--mit-debug] [QUENDAL_PROGRAM]   (default: the program of this build;
// --mit-debug runs the programs as built, with their debug information)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "DMQuendal.h"
#include "DialogAnswer.h"
#include "FormQuendal.h"
#include "Median.h"
#include "Programmstart.h"
#include "ScrollDBGrid.h"
#include "TestConnection.h"
#include "TestDatabase.h"
#include "XServer.h"

namespace {

constexpr int kPaare = 9;
constexpr int kBreite = 1920, kHoehe = 1080;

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

// Where the match list lies on a screen kBreite pixels wide: the window's own layout, taken from a
// main window made in this process (maximised without a window manager, it lies at 0,0).
QRect listenOrt()
{
    quendal::TFormQuendal form;
    form.SetzeLayout(kBreite);
    form.resize(kBreite, kHoehe);
    form.layout()->activate();
    return {form.DBGridSpiele->mapTo(&form, QPoint(0, 0)), form.DBGridSpiele->size()};
}

// The two programs in turns, a learning run each first; the medians, their spread and ratio.
bool vergleiche(XServer& x, Programmstart q, Programmstart m, const QRect& bereich, const char* fall)
{
    std::vector<double> qs, ms, meldung, abstand;
    for (int lauf = 0; lauf <= kPaare; ++lauf) {
        const Programmstart::Ergebnis a = q.miss(x, bereich);
        const Programmstart::Ergebnis b = m.miss(x, bereich);
        if (a.ms < 0 || b.ms < 0) {
            std::fprintf(stderr, "%s: the list did not reach its final content (Quendal %.1f ms, minimal %.1f ms)\n", fall,
                         a.ms, b.ms);
            return false;
        }
        if (lauf == 0) {
            bildAblegen(q.endInhalt, bereich.size(), QStringLiteral("quendal %1").arg(QLatin1String(fall).trimmed()));
            bildAblegen(m.endInhalt, bereich.size(), QStringLiteral("minimal %1").arg(QLatin1String(fall).trimmed()));
            if (!q.meldung.isEmpty())
                bildAblegen(q.meldungsInhalt, q.meldungsGroesse, QStringLiteral("quendal message"));
        } else {
            qs.push_back(a.ms);
            ms.push_back(b.ms);
            meldung.push_back(a.meldungMs);
            abstand.push_back(a.abstandMs);
            abstand.push_back(b.abstandMs);
        }
    }
    std::printf("start -> list on the screen, %s (%d pairs, one grab every %.1f ms):\n", fall, kPaare, median(abstand));
    paareDrucken("Quendal", qs, "minimal Qt table", ms);
    if (!q.meldung.isEmpty())
        std::printf("    the message \"%s\" fully painted %.1f ms after the start (median), answered at once with Esc\n",
                    qPrintable(q.meldung), median(meldung));
    std::fflush(stdout);
    return true;
}

// Where Quendal's question at the start lies on the screen: taken from one start. Empty when it
// did not come.
QRect frageOrt(XServer& x, const QString& quendal, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    x.beobachten();
    p.start(quendal, {});
    unsigned fenster = 0;
    const QRect ort = x.warteAufFenster(QStringLiteral("Live-Upload "), 30000, &fenster) ? x.rechteck(fenster) : QRect();
    beende(p);
    return ort;
}

// A machine without a sound device: SDL's own order of drivers, no sound server to reach (a
// runtime folder of its own without a server's socket, a server address that leads nowhere) and
// ALSA without a card. `zustand` receives the state in words, for the output.
QProcessEnvironment ohneTon(QProcessEnvironment env, const QString& ordner, QString& zustand)
{
    for (const char* n : {"SDL_AUDIODRIVER", "AUDIODEV", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR", "JACK_DEFAULT_SERVER"})
        env.remove(QLatin1String(n));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), ordner);
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:%1/pulse/native").arg(ordner));
    QFile karten(QStringLiteral("/proc/asound/cards"));
    QString alsa;
    if (!karten.open(QIODevice::ReadOnly))
        alsa = QStringLiteral("no sound card (no /proc/asound/cards)");
    else if (const QByteArray k = karten.readAll().trimmed(); k.isEmpty() || k.contains("no soundcards"))
        alsa = QStringLiteral("no sound card (/proc/asound/cards lists none)");
    else
        alsa = QStringLiteral("WARNING: this machine has a sound card, so this is not the state of one without: ") +
               QString::fromLocal8Bit(k).simplified();
    zustand = QStringLiteral("SDL_AUDIODRIVER unset (SDL's own order of drivers), XDG_RUNTIME_DIR a folder of its "
                             "own without a sound server's socket, PULSE_SERVER a socket that does not exist, ALSA: %1")
                  .arg(alsa);
    return env;
}

} // namespace

int main(int argc, char** argv)
{
    setzeTestUmgebung();
    QApplication app(argc, argv);
    auto& inst = TestInstallation::instance();
    inst.isqlFile(QStringLiteral("sample.sql"));
    TestConnection c;
    quendal::TFormQuendal::ProgrammEnde = [] {};

    // --- the programs' start against the minimal program ---
    QStringList argumente = app.arguments().mid(1);
    const bool mitDebug = argumente.removeAll(QStringLiteral("--mit-debug")) > 0;
    const QString gebaut = argumente.isEmpty() ? QStringLiteral(QUENDAL_PROGRAMM) : argumente.first();
    QTemporaryDir programme;
    const QString quendal = mitDebug ? gebaut : installiert(gebaut, programme.path());
    const QString minimal = mitDebug ? QStringLiteral(MINIMAL_PROGRAMM) : installiert(QStringLiteral(MINIMAL_PROGRAMM), programme.path());
    std::printf("programs %s\n", mitDebug ? "as built, with debug information" : "as installed, without debug information");
    XServer x(QStringLiteral("%1x%2x24").arg(kBreite).arg(kHoehe));
    const bool mitX = !x.display().isEmpty() && !quendal.isEmpty() && !minimal.isEmpty();
    // The grid, and a few pixels of the window around it.
    const QRect liste = listenOrt();
    const QRect bereich = liste.adjusted(-8, -8, 8, 8) & QRect(0, 0, kBreite, kHoehe);
    // SDL_AUDIODRIVER=dummy: a sound device is there.
    QTemporaryDir laufzeit;
    QString zustand;
    const QProcessEnvironment mitTon = [&] {
        QProcessEnvironment env = x.umgebung();
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        return env;
    }();
    const QProcessEnvironment ohne = ohneTon(x.umgebung(), laufzeit.path(), zustand);
    // Without sound ALSA's complaints about the missing card would fill the output.
    const auto quendalMit = [&](bool ton) {
        Programmstart p{quendal, {}, ton ? mitTon : ohne, ton ? QString() : QStringLiteral("Velmar   ---   Meldung")};
        p.fehlerZeigen = ton;
        return p;
    };
    // The yardstick's window covers the watched region; its table lies where Quendal's list does,
    // its question where Quendal's is.
    QRect frage;
    const auto minimalMit = [&](int zeilen, bool ton) {
        QStringList args{QString::number(zeilen)};
        for (const QRect& r : {liste, bereich, frage})
            if (!r.isEmpty())
                args << QString::number(r.x()) << QString::number(r.y()) << QString::number(r.width()) << QString::number(r.height());
        Programmstart p{minimal, args, ton ? mitTon : ohne};
        p.fehlerZeigen = ton;
        return p;
    };
    if (!mitX) {
        std::printf("start comparison skipped: %s\n",
                    x.display().isEmpty() ? qPrintable(x.fehler()) : "the programs could not be installed without debug information");
    } else {
        std::printf("list region %d,%d %dx%d on a %dx%d screen\n", bereich.x(), bereich.y(), bereich.width(),
                    bereich.height(), kBreite, kHoehe);
        const QRect f = frageOrt(x, quendal, mitTon);
        if (f.intersects(bereich))
            frage = f;
        std::printf("Quendal's question at the start: %s\n",
                    f.isEmpty()          ? "none"
                    : frage.isEmpty()    ? "outside the list region, the yardstick asks none"
                                         : qPrintable(QStringLiteral("at %1,%2 %3x%4, over the list region: the yardstick asks one there too")
                                                          .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())));
        if (!vergleiche(x, quendalMit(true), minimalMit(6, true), bereich, "    6 matches, sound available"))
            return 1;
        std::printf("no sound: %s (the programs' error output thrown away)\n", qPrintable(zustand));
        if (!vergleiche(x, quendalMit(false), minimalMit(6, false), bereich, "    6 matches, no sound (message)"))
            return 1;
    }

    // --- in this process: 500 matches ---
    spieleBis(500);
    std::printf("matches: %s\n", qPrintable(c.scalar(QStringLiteral("select count(*) from SPIELE"))));

    std::vector<double> starts;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        double filled = 0;
        auto form = std::make_unique<quendal::TFormQuendal>();
        TDMQuendal dm;
        // The question comes right after the list is filled (not yet painted): that is the moment
        // measured here, without a screen.
        answerNextDialog([&](QWidget* w) {
            filled = double(t.nsecsElapsed()) / 1e6;
            w->close();
        }, 10000);
        form->FormActivate();
        starts.push_back(filled);
    }
    std::printf("start until the match list is filled (500 matches, in this process, no baseline): median %.1f ms, min %.1f ms\n",
                median(starts), minimum(starts));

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
        std::printf("re-read of the 500-match list incl. grid reset (in this process, no baseline): median %.2f ms, max %.2f ms\n",
                    median(rereads), *std::max_element(rereads.begin(), rereads.end()));
    }
    c.db.Close();

    // --- 5,000 matches ---
    if (mitX) {
        spieleBis(5000);
        if (!vergleiche(x, quendalMit(true), minimalMit(5000, true), bereich, "5,000 matches, sound available"))
            return 1;
    }
    return 0;
}
