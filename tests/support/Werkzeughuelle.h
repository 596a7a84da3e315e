#pragma once
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

#include "Umgebung.h"

// A tool of the same name first on PATH for the life of the object: a bash script whose body finds
// the real tool in $ECHT, and in $HIER a folder of its own for what it notes (see datei).
class Werkzeughuelle {
public:
    Werkzeughuelle(const QString& werkzeug, const QString& rumpf)
    {
        const QString echt = QStandardPaths::findExecutable(werkzeug);
        QFile f(m_dir.filePath(werkzeug));
        if (echt.isEmpty() || !f.open(QIODevice::WriteOnly))
            throw std::runtime_error("no " + werkzeug.toStdString() + " to wrap");
        f.write((QStringLiteral("#!/bin/bash\nECHT='%1'\nHIER='%2'\n").arg(echt, m_dir.path()) + rumpf).toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        m_pfad = std::make_unique<Umgebung>("PATH", m_dir.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    }

    // A file NAME in $HIER.
    QString datei(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Umgebung> m_pfad;
};
