#pragma once
// Where the installation lies and what its settings file says. The installation folder is the
// folder of the program file; QUENDAL_HOME names another one (tests, a second installation).
#include <QString>
#include <stdexcept>

// Folder with a trailing separator.
QString Installationsordner();
// The local database: the installation folder followed by "quendal.gdb".
QString LokaleDatenbank();
// The client configuration folder of the database client library.
QString FirebirdClientOrdner();
// Points the database client at the installation's client configuration; before the first connect.
void SetzeFirebirdClient();
QString EinstellungsDatei();
// The display program of this installation; only a process of this very file is "the display".
QString SorvaneProgramm();

// A missing or unreadable settings file, named in the message.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Einstellungen {
    QString datenbankBenutzer;   // local database account
    QString datenbankPasswort;
    QString externHost;          // central competition server
    QString externPfad;
    QString externBenutzer;
    QString externPasswort;
    QString schemaServer;        // HTTPS base address of the schema files, ending in "/"
    QString standardZiel;        // host name every caller passes to the reachability check
    QString erreichbarkeitsHost; // host pinged for the reachability check
    QString caDatei;             // trusted CAs for HTTPS instead of the system's; empty: the system's

    // Reads the settings file of the installation; throws SettingsError naming the file.
    static Einstellungen laden();
};

// The host of the reachability check from the settings; empty when they cannot be read.
QString standardZiel();
