/*
 * Derives the paths of the database, client folder, settings file and display program from one
 * installation folder, and reads the settings file. The folder is worked out anew at each call, so
 * a changed QUENDAL_HOME takes effect with the next one. Einstellungen::laden either returns a set
 * of values, some of them defaults or empty, or throws; standardZiel turns a SettingsError into an
 * empty string.
 */
#include "Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString Installationsordner()
{
    QString dir = qEnvironmentVariable("QUENDAL_HOME");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    // A relative QUENDAL_HOME is resolved against the current directory. /opt/q and /opt/q/ both
    // end up as /opt/q/, and the root folder keeps its single slash.
    dir = QDir(dir).absolutePath();
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QString LokaleDatenbank() { return Installationsordner() + QStringLiteral("quendal.gdb"); }

QString FirebirdClientOrdner() { return Installationsordner() + QStringLiteral("firebird/client"); }

void SetzeFirebirdClient() { qputenv("FIREBIRD", FirebirdClientOrdner().toLocal8Bit()); }

QString EinstellungsDatei() { return Installationsordner() + QStringLiteral("quendal.ini"); }

QString SorvaneProgramm() { return Installationsordner() + QStringLiteral("sorvane"); }

Einstellungen Einstellungen::laden()
{
    const QString file = EinstellungsDatei();
    const QFileInfo fi(file);
    // QSettings takes a missing file for an empty one without an error, so this is checked first.
    if (!fi.exists())
        throw SettingsError(("Die Einstellungsdatei " + file + " fehlt.").toStdString());
    if (!fi.isReadable())
        throw SettingsError(("Die Einstellungsdatei " + file + " kann nicht gelesen werden.").toStdString());
    QSettings s(file, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        throw SettingsError(("Die Einstellungsdatei " + file + " ist fehlerhaft.").toStdString());
    Einstellungen e;
    e.datenbankBenutzer = s.value(QStringLiteral("Datenbank/Benutzer"), QStringLiteral("SYSDBA")).toString();
    e.datenbankPasswort = s.value(QStringLiteral("Datenbank/Passwort")).toString();
    e.externHost = s.value(QStringLiteral("Zentral/Host")).toString();
    e.externPfad = s.value(QStringLiteral("Zentral/Pfad"), QStringLiteral("/opt/databases/VELMAREXTERN.GDB")).toString();
    e.externBenutzer = s.value(QStringLiteral("Zentral/Benutzer")).toString();
    e.externPasswort = s.value(QStringLiteral("Zentral/Passwort")).toString();
    e.schemaServer = s.value(QStringLiteral("Internet/SchemaServer")).toString();
    e.standardZiel = s.value(QStringLiteral("Internet/StandardZiel"), QStringLiteral("www.kelbrand-velmar.de")).toString();
    e.erreichbarkeitsHost = s.value(QStringLiteral("Internet/ErreichbarkeitsHost")).toString();
    e.caDatei = s.value(QStringLiteral("Internet/CAFile")).toString();
    // The only required value; absent and empty count alike, while a missing Zentral/Host simply
    // stays empty.
    if (e.datenbankPasswort.isEmpty())
        throw SettingsError(("Die Einstellungsdatei " + file + " ist fehlerhaft: Datenbank/Passwort fehlt.").toStdString());
    return e;
}

QString standardZiel()
{
    // Goes through the full load, so a missing database password also gives an empty host here.
    try {
        return Einstellungen::laden().standardZiel;
    } catch (const SettingsError&) {
        return {};
    }
}
