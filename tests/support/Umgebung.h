#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// Sets an environment variable (or removes it, with no value) for the life of the object.
// Adding a variable the environment does not hold yet moves its table, and a thread reading the
// environment just then reads freed memory: the sound library's thread does as it starts. Add new
// ones only before a window starts sound; changing one that is set is safe at any time.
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
