#pragma once
// Sound output: one device opened at start-up; sounds (WAV, MP3, OGG, FLAC) played from memory.
#include <QByteArray>

namespace platform {

// Opens the default output device at the given rate. False when no device can be opened.
bool audioInit(int frequency = 44100);
bool audioAvailable();
void audioShutdown();

// True when the device is open and the sound file held in memory can be decoded. The decoded
// sound is kept, so that playing the same sound later decodes nothing.
bool soundPlayable(const QByteArray& sound);
// Plays a sound file held in memory from its start, ending the one that sounds; false when it
// cannot be decoded or no device is open.
bool playSound(const QByteArray& sound);
// Ends what sounds, so that the next sound starts at once.
void stopSound();
// Bytes of the sounding sound (in the device's format) not yet played; 0 when none sounds.
unsigned queuedSoundBytes();

} // namespace platform
