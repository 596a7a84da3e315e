#pragma once
// Small sound files for the tests: a WAV made in code, and the same sound encoded by the
// command-line encoders (lame, oggenc, flac) into the other formats.
#include <QByteArray>
#include <QString>

// A mono 16-bit WAV of `ms` milliseconds at `rate` Hz: a square wave.
QByteArray testWav(int ms, int rate = 22050);
// The WAV encoded as "mp3", "ogg" or "flac"; throws when the encoder fails or is missing.
QByteArray kodiert(const QByteArray& wav, const QString& format);
