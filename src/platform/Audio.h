#pragma once
// Sound output: the default device checked at start-up and opened with the first sound; sounds
// (WAV, MP3, OGG, FLAC) played from memory. The sound libraries are loaded only when first used.
#include <QByteArray>

namespace platform {

// Starts the audio system and checks that the default output device opens at the given rate.
// False when no device can be opened or the sound library is missing.
bool audioInit(int frequency = 44100);
bool audioAvailable();
void audioShutdown();
// Number of sound output devices the system offers; 0 without sound output or sound library.
int audioOutputDevices();

// True when the audio system is started, the device opens and the sound file held in memory can
// be decoded. The decoded sound is kept, so that playing the same sound later decodes nothing.
bool soundPlayable(const QByteArray& sound);
// Plays a sound file held in memory from its start, ending the one that sounds; false when it
// cannot be decoded or no device is open.
bool playSound(const QByteArray& sound);
// Ends what sounds, so that the next sound starts at once.
void stopSound();
// Bytes of the sounding sound (in the device's format) not yet played; 0 when none sounds.
unsigned queuedSoundBytes();

} // namespace platform
