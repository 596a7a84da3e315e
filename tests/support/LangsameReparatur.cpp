#include "LangsameReparatur.h"

#include <QFile>
#include <QStandardPaths>
#include <stdexcept>

#include "Umgebung.h"

LangsameReparatur::LangsameReparatur(int sekunden)
{
    const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    QFile f(m_dir.filePath(QStringLiteral("gfix")));
    if (gfix.isEmpty() || !f.open(QIODevice::WriteOnly))
        throw std::runtime_error("no gfix to wrap");
    // The database is the last argument (gfix -mend -full FILE).
    f.write(QStringLiteral("#!/bin/sh\nfor db; do :; done\necho \"begin $db\" >> '%1'\nsleep %2\n'%3' \"$@\"; rc=$?\n"
                           "echo \"end $db\" >> '%1'\nexit $rc\n")
                .arg(m_dir.filePath(QStringLiteral("gfix.log")))
                .arg(sekunden)
                .arg(gfix)
                .toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_pfad = std::make_unique<Umgebung>("PATH", m_dir.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
}

LangsameReparatur::~LangsameReparatur() = default;

QStringList LangsameReparatur::protokoll() const
{
    QFile f(m_dir.filePath(QStringLiteral("gfix.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
