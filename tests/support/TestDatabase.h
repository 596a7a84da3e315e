#pragma once
// A real Firebird server for one test binary: a private installation folder with the server root,
// a fresh quendal.gdb built from db/, and the settings file; QUENDAL_HOME points at it.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

// The test program's own temporary folder, made at its start in the temporary location (TMPDIR,
// else /tmp) and removed at its end; TMPDIR points into it from then on, so that whatever the tests
// and the programs they start leave there goes with it. A detached watchdog (serverwache) watches
// it: when the program is gone without its own end (killed at a time limit, crashed) it ends the
// servers named to it by serverBewachen and removes the folder. The program stops, saying why, when
// the folder cannot be made or watched.
QString testOrdner();

// From now on the server of ROOT (in the test folder) is ended by the watchdog, should the program
// be gone without its own end.
void serverBewachen(const QString& root);

// Stops the program, saying why, when the folder `dir` of `wofuer` could not be made: nothing may be
// started from a folder that is not there (its path is empty; a server root in it would be /firebird).
void ordnerPruefen(const QTemporaryDir& dir, const char* wofuer);

// The watchdog of a folder (see testOrdner); the test folder has one, a test may start others.
class Serverwache {
public:
    // Watches ORDNER, a folder this program made in the temporary location ORT with the marker
    // (Testordner.h); throws when the watchdog cannot be started or refuses the folder.
    Serverwache(const QString& ort, const QString& ordner);
    // The program's end as the watchdog sees it.
    ~Serverwache();
    Serverwache(const Serverwache&) = delete;
    Serverwache& operator=(const Serverwache&) = delete;
    // The server of ROOT (in the folder) is ended too; throws when the watchdog is gone.
    void bewache(const QString& root);
    // The watching process.
    pid_t pid() const { return m_pid; }

private:
    int m_fd = -1;
    pid_t m_pid = 0;
};

// Stops the server of ROOT through the script; whatever of it still runs then (the stop failed,
// threw, ran out of time or left it running) is killed, and that is said on stderr. Returns when
// none of its processes lives. Throws nothing: it runs in destructors.
void serverBeenden(const QString& root) noexcept;

class TestInstallation {
public:
    // Starts the server and creates the database; the process-wide instance lives until exit.
    static TestInstallation& instance();

    QString folder() const;        // with trailing separator
    QString databaseFile() const;
    QString password() const { return m_password; }
    int port() const { return m_port; }

    // Runs an isql script (statements separated by ';') against the database, or another database
    // of this server; throws on failure.
    void isql(const QString& script, const QString& dbFile = {}) const;
    // Runs an isql script file as it stands (isql -i); throws on failure.
    void isqlDatei(const QString& pfad, const QString& dbFile = {}) const;
    // Runs a command-line tool of the server (gfix, isql-fb, ...) as SYSDBA through this server, the
    // password in the environment; throws with its output when it fails.
    QString tool(const QString& program, const QStringList& args, const QByteArray& input = {}) const;
    // Runs a file of db/ (e.g. "sample.sql").
    void isqlFile(const QString& dbFile) const;
    // The text of a file of db/, to run it together with other statements.
    static QString dbScript(const QString& dbFile);
    // Throws the database away and creates it anew from db/ (no connection may be open).
    void recreateDatabase() const;
    // Kills the server at once (SIGKILL), as a crash would, and waits until it is gone.
    void killServer() const;
    // Starts the server again on its port; returns when it accepts connections.
    void startServer() const;

    ~TestInstallation();

private:
    TestInstallation();
    std::unique_ptr<QTemporaryDir> m_dir;
    pid_t m_eigner; // a child forked from this process, leaving through exit(), must not stop the server
    QString m_password;
    int m_port = 0;
};

// Another installation on this machine: its folder with a database server root made by the setup
// script for a free loopback port, the server not started. A server running from that root at the
// end is stopped (killed where the stop fails, or by the watchdog when the program is gone).
class AndereInstallation {
public:
    AndereInstallation();
    ~AndereInstallation();
    AndereInstallation(const AndereInstallation&) = delete;
    AndereInstallation& operator=(const AndereInstallation&) = delete;

    QString folder() const;        // with trailing separator
    QString serverRoot() const { return folder() + QStringLiteral("firebird"); }
    int port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    int m_port = 0;
};

// The environment every test and benchmark program runs in, set before the application object:
// its test folder (testOrdner), offscreen windows and the dummy sound driver unless asked
// otherwise, and a runtime folder of its own in the test folder (so Quendal's single-instance lock
// is private to the program).
void setzeTestUmgebung();

// A script's exit code (-1 when it did not end normally within its time, two minutes unless said)
// and its output.
struct SkriptErgebnis {
    int code = -1;
    QString ausgabe;
};
// Runs a script of the project (scripts/...); a password reaches it in ISC_PASSWORD.
SkriptErgebnis skriptAufruf(const QString& script, const QStringList& args, const QByteArray& input = {},
                            const QString& password = {}, int grenzeMs = 120000);
// The same, throwing with its output when it fails.
QString runScript(const QString& script, const QStringList& args, const QByteArray& input = {},
                  const QString& password = {});
// One SQL statement (or several, separated by ';') run by isql as SYSDBA against the database file
// through the server whose client configuration is in `client`; its output in list form,
// simplified ("N 1"), empty when it prints nothing.
QString isqlListe(const QString& client, const QString& password, const QString& db, const QString& sql);
int freeLoopbackPort();
