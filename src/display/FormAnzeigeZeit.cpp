// Countdown of the remaining game time between "StartZeit1" and "StopZeit1", and the
// end-of-time sound file.
#include <QDir>

#include "AudioGeraete.h"
#include "Clock.h"
#include "Dateien.h"
#include "FormAnzeige.h"

namespace sorvane {

void TFormQuendal::ZeitStarten()
{
    // Without a timer (activation ended early) the countdown cannot run at all.
    if (!Timer)
        return;
    // The added second keeps the console's start value on screen for the first full second.
    Sekunden = Sekunden + 1;
    Radballzeit = quint32(Minuten) * 60000u + quint32(Sekunden) * 1000u;
    Startzeit = platform::GetTickCount();
    Timer->SetEnabled(true);
}

void TFormQuendal::ZeitAnhalten()
{
    if (Timer)
        Timer->SetEnabled(false);
}

void TFormQuendal::TimerEvent(TMyThreadTimer*)
{
    if (Minuten <= 0 && Sekunden <= 0) {
        if (Timer)
            Timer->SetEnabled(false);
        Sekunden = 0;
        LZeit->setCaption(QString::number(Minuten) + QStringLiteral(":0") + QString::number(Sekunden));
        return;
    }
    // Unsigned arithmetic: the elapsed time stays right across a wrap of the tick counter.
    const quint32 vergangen = platform::GetTickCount() - Startzeit;
    const quint32 rest = vergangen >= Radballzeit ? 0u : Radballzeit - vergangen;
    Minuten = qint32((rest % 3600000u) / 60000u);
    Sekunden = qint32((rest % 60000u) / 1000u);
    zeigeZeit();
}

QString TFormQuendal::ZeitEndeDatei() { return QDir(QDir::tempPath()).filePath(QStringLiteral("zeitende.wav")); }

void TFormQuendal::SchreibeZeitEndeDatei()
{
    MemoryStreamZeitEnde.clear();
    if (IBQOptionenVelmar->FieldIsNull(QStringLiteral("SPIELENDETONBLOB")) || AnzahlAusgabegeraete() <= 0)
        return;
    MemoryStreamZeitEnde = IBQOptionenVelmar->FieldBytes(QStringLiteral("SPIELENDETONBLOB"));
    // The temporary folder is shared: a link planted under the name must not redirect the write.
    ErsetzeDatei(ZeitEndeDatei(), MemoryStreamZeitEnde);
    MemoryStreamZeitEnde.clear();
}

} // namespace sorvane
