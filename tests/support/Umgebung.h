#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// Sets an environment variable (or removes it, with no value) for the life of the object.
class Umgebung {
public:
    Umgebung(const char* name, const std::optional<QString>& wert)
        : m_name(name), m_alt(qgetenv(name)), m_gesetzt(qEnvironmentVariableIsSet(name))
    {
        if (wert)
            qputenv(name, wert->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~Umgebung()
    {
        if (m_gesetzt)
            qputenv(m_name, m_alt);
        else
            qunsetenv(m_name);
    }
    Umgebung(const Umgebung&) = delete;
    Umgebung& operator=(const Umgebung&) = delete;

private:
    const char* m_name;
    QByteArray m_alt;
    bool m_gesetzt;
};
