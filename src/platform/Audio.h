#pragma once
// Sound output: one device opened at start-up, WAV sounds played from memory.
#include <QByteArray>

namespace platform {

// Opens the default output device at the given rate. False when no device can be opened.
bool audioInit(int frequency = 44100);
bool audioAvailable();
void audioShutdown();

// Plays a WAV file held in memory; false when it cannot be decoded or no device is open.
bool playWav(const QByteArray& wav);
// Drops what is queued and not yet heard, so that the next sound starts at once.
void stopSound();
// Bytes queued on the device and not yet played.
unsigned queuedSoundBytes();

} // namespace platform
