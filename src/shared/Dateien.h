#pragma once
// Writing files in folders that other users may write to as well.
#include <QByteArray>
#include <QString>

// Replaces the file `pfad` with `inhalt` in one step: written to a new private file beside it and
// renamed over it. Whatever stood at `pfad`, a symbolic link too, is replaced itself, never written
// through. Throws std::runtime_error naming the file when it cannot be written.
void ErsetzeDatei(const QString& pfad, const QByteArray& inhalt);
