/*
 * Puts a shell script in front of gfix that logs the start, sleeps, runs the real program with the
 * same arguments, logs the end and passes on its exit code; protokoll() reads that log back.
 */
#include "LangsameReparatur.h"

#include <QFile>

// The database is the last argument (gfix -mend -full FILE).
LangsameReparatur::LangsameReparatur(int sekunden)
    : m_gfix(QStringLiteral("gfix"), QStringLiteral("for db; do :; done\necho \"begin $db\" >> \"$HIER/gfix.log\"\nsleep %1\n"
                                                    "\"$ECHT\" \"$@\"; rc=$?\necho \"end $db\" >> \"$HIER/gfix.log\"\nexit $rc\n")
                                         .arg(sekunden))
{
}

QStringList LangsameReparatur::protokoll() const
{
    QFile f(m_gfix.datei(QStringLiteral("gfix.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
