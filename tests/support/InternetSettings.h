#pragma once
// The [Internet] keys of the test installation's settings file, set for one test and put back
// as they were when it ends.
#include <QMap>
#include <QString>
#include <QVariant>

class InternetSettings {
public:
    // Keys without the group, e.g. {"ErreichbarkeitsHost", "127.0.0.1"}.
    explicit InternetSettings(const QMap<QString, QString>& values);
    ~InternetSettings();
    InternetSettings(const InternetSettings&) = delete;
    InternetSettings& operator=(const InternetSettings&) = delete;

    void set(const QString& key, const QString& value);

private:
    QMap<QString, QVariant> m_before; // invalid: the key was missing
};
