// Countdown of the remaining game time between "StartZeit1" and "StopZeit1", and the
// end-of-time sound file.
#include <QDir>
#include <QTemporaryFile>

#include "Audio.h"
#include "Clock.h"
#include "FormAnzeige.h"
#include "Installation.h"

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

QString TFormQuendal::ZeitEndeDatei() const { return m_zeitEndeDatei ? m_zeitEndeDatei->fileName() : QString(); }

void TFormQuendal::SchreibeZeitEndeDatei()
{
    MemoryStreamZeitEnde.clear();
    m_zeitEndeDatei.reset();
    if (IBQOptionenVelmar->FieldIsNull(QStringLiteral("SPIELENDETONBLOB")) || platform::audioOutputDevices() <= 0)
        return;
    MemoryStreamZeitEnde = IBQOptionenVelmar->FieldBytes(QStringLiteral("SPIELENDETONBLOB"));
    // A fresh name, created exclusively and readable by us only, in a folder of our own: nothing
    // another user plants in a shared folder can stand in the way or receive the write.
    const QString laufzeit = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString ordner = QDir::isAbsolutePath(laufzeit) ? laufzeit : Installationsordner();
    auto datei = std::make_unique<QTemporaryFile>(QDir(ordner).filePath(QStringLiteral("zeitende-XXXXXX.wav")));
    if (datei->open() && datei->write(MemoryStreamZeitEnde) == MemoryStreamZeitEnde.size() && datei->flush()) {
        datei->close();
        m_zeitEndeDatei = std::move(datei);
    } else {
        // Nothing plays the file, so a sound that cannot be written counts as none; the
        // activation goes on. A partly written file is removed with `datei`.
        qWarning("Der Ton zum Spielende kann nicht geschrieben werden (%s): %s", qPrintable(datei->fileName()),
                 qPrintable(datei->errorString()));
    }
    MemoryStreamZeitEnde.clear();
}

} // namespace sorvane
