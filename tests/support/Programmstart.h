#pragma once
// A program started as the user starts it, on the private X server, and timed until a region of
// the screen holds its final content; for the start-up benchmarks of both programs and of their
// minimal Qt yardsticks.
#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

class XServer;

struct Programmstart {
    Programmstart(QString p, QStringList a, QProcessEnvironment u, QString m = {})
        : pfad(std::move(p)), argumente(std::move(a)), umgebung(std::move(u)), meldung(std::move(m))
    {
    }

    QString pfad;
    QStringList argumente;
    QProcessEnvironment umgebung;
    // The caption of a message the start shows before the region's content; answered with Esc as
    // soon as it is fully painted, as a user who knows it would.
    QString meldung;
    // The program's error output on ours; otherwise thrown away (where it only says what the
    // machine state makes it say).
    bool fehlerZeigen = true;
    // Learned in the first run, which waits until nothing changes for 3 s (the message: 1 s).
    QByteArray endInhalt, meldungsInhalt;
    QSize meldungsGroesse;

    struct Ergebnis {
        double ms = -1;        // process start until the region holds its final content
        double meldungMs = -1; // process start until the message is fully painted
        double abstandMs = 0;  // the watcher's mean time from one grab to the next: the resolution
    };
    // Starts the program and watches `bereich`; the program is ended afterwards, or keeps running
    // in `laufend` when that is given. ms stays -1 when the final content did not come.
    Ergebnis miss(XServer& x, const QRect& bereich, QProcess* laufend = nullptr);
};

// Saves a region's grabbed content as a PNG picture, to look at what a benchmark watched, when
// the environment names a folder in QUENDAL_BENCH_BILDER; `name` without extension.
void bildAblegen(const QByteArray& inhalt, const QSize& groesse, const QString& name);

// Ends a started program (SIGTERM, then SIGKILL).
void beende(QProcess& p);

// A copy of `programm` in `ordner` as the setup installs it: without debug information (install
// -s). Empty when that failed.
QString installiert(const QString& programm, const QString& ordner);
