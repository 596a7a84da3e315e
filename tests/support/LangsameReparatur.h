#pragma once
// A repair after a crash that takes its time, as on a large database or a slow disk: for the life of
// the object a gfix first on PATH notes each database it is given ("begin FILE", then "end FILE"
// once the real gfix, run after the pause, has finished with it). The launcher of the database
// server finds it on PATH, whoever starts the launcher from this process.
#include <QString>
#include <QStringList>

#include "Werkzeughuelle.h"

class LangsameReparatur {
public:
    explicit LangsameReparatur(int sekunden);

    // The lines noted so far.
    QStringList protokoll() const;

private:
    Werkzeughuelle m_gfix;
};
