/*
 * Starts a program, has its screen region watched and turns the clock values into milliseconds
 * since the start. If a message is expected, miss() waits for it and answers it with Esc before it
 * watches the region. Contents learned in one run stay in the object for later runs to compare
 * with, so the runs of one measurement need the same object.
 */
#include "Programmstart.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "Pixelwaechter.h"
#include "XServer.h"

// A process given in `laufend` stays the caller's to end, also when a wait failed; otherwise a
// local one is used and ended here.
Programmstart::Ergebnis Programmstart::miss(XServer& x, const QRect& bereich, QProcess* laufend)
{
    Ergebnis e;
    QProcess eigener;
    QProcess& proc = laufend ? *laufend : eigener;
    proc.setProcessEnvironment(umgebung);
    proc.setProcessChannelMode(fehlerZeigen ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
    if (!fehlerZeigen)
        proc.setStandardErrorFile(QProcess::nullDevice());
    proc.setStandardOutputFile(QProcess::nullDevice());
    x.beobachten();
    const qint64 t0 = jetztNs();
    proc.start(pfad, argumente);
    bool gut = true;
    if (!meldung.isEmpty()) {
        unsigned fenster = 0;
        gut = x.warteAufFenster(meldung, 30000, &fenster) != 0;
        if (gut) {
            const QRect ort = x.rechteck(fenster);
            meldungsGroesse = ort.size();
            Pixelwaechter m(x, ort);
            // Empty means not learned yet, and bisEndgueltig() takes it as waiting for a change.
            // Once the content is known, Esc follows the first matching grab without a time of
            // rest.
            const bool lernen = meldungsInhalt.isEmpty();
            const qint64 gezeigt = m.bisEndgueltig(meldungsInhalt, lernen ? 1000 : 0, 20000);
            if (lernen)
                meldungsInhalt = m.endgueltigerInhalt();
            gut = gezeigt != 0;
            e.meldungMs = double(gezeigt - t0) / 1e6;
            x.taste(fenster, 0xff1b); // Esc
        }
    }
    if (gut) {
        Pixelwaechter w(x, bereich);
        const bool lernen = endInhalt.isEmpty();
        // The rest does not add to the figure: a region final 700 ms after t0 and unchanged for
        // the next 3000 ms gives 700.
        const qint64 fertig = w.bisEndgueltig(endInhalt, lernen ? 3000 : 1000, 30000);
        if (lernen)
            endInhalt = w.endgueltigerInhalt();
        if (fertig)
            e.ms = double(fertig - t0) / 1e6;
        e.abstandMs = w.msAbstand();
    }
    if (!laufend)
        beende(proc);
    return e;
}

void bildAblegen(const QByteArray& inhalt, const QSize& groesse, const QString& name)
{
    const QString ordner = qEnvironmentVariable("QUENDAL_BENCH_BILDER");
    // A region of 200 by 100 must have 80000 bytes; the picture below uses them in place, so a
    // shorter array would be read past its end.
    if (ordner.isEmpty() || inhalt.size() != qsizetype(groesse.width()) * groesse.height() * 4)
        return;
    // 24-bit screens deliver 32 bits a pixel, blue first: Qt's RGB32 on this machine.
    const QImage bild(reinterpret_cast<const uchar*>(inhalt.constData()), groesse.width(), groesse.height(),
                      groesse.width() * 4, QImage::Format_RGB32);
    bild.save(QDir(ordner).filePath(name + QStringLiteral(".png")));
}

void beende(QProcess& p)
{
    // Both waits together can block the caller for 15 s.
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

QString installiert(const QString& programm, const QString& ordner)
{
    const QString ziel = ordner + QLatin1Char('/') + QFileInfo(programm).fileName();
    QProcess install;
    install.start(QStringLiteral("install"), {QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("755"), programm, ziel});
    install.waitForFinished(60000);
    return install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0 ? ziel : QString();
}
