#pragma once
#include <QFile>

// Whether this process has mapped a library whose file name contains the text.
inline bool geladen(const char* bibliothek)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(bibliothek);
}
