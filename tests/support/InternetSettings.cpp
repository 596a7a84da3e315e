/*
 * Writes keys of the Internet group to the ini file and puts the earlier state back in the
 * destructor, removing keys that were absent before.
 */
#include "InternetSettings.h"

#include <QSettings>

#include "TestDatabase.h"

namespace {
QString iniFile() { return TestInstallation::instance().folder() + QStringLiteral("quendal.ini"); }
} // namespace

InternetSettings::InternetSettings(const QMap<QString, QString>& values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        set(it.key(), it.value());
}

InternetSettings::~InternetSettings()
{
    QSettings s(iniFile(), QSettings::IniFormat);
    for (auto it = m_before.begin(); it != m_before.end(); ++it) {
        if (it.value().isValid())
            s.setValue(QStringLiteral("Internet/") + it.key(), it.value());
        else
            s.remove(QStringLiteral("Internet/") + it.key());
    }
}

void InternetSettings::set(const QString& key, const QString& value)
{
    QSettings s(iniFile(), QSettings::IniFormat);
    const QString full = QStringLiteral("Internet/") + key;
    // Only the first change of a key saves its value: with "a" in the file, setting "b" and then
    // "c" still restores "a".
    if (!m_before.contains(key))
        m_before.insert(key, s.contains(full) ? s.value(full) : QVariant());
    s.setValue(full, value);
}
