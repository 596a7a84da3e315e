#pragma once
// The supervisor of an installation's database server and the commands that ask it, in one place:
// the supervise program, fbserver.sh (through that program) and both Quendal and Sorvane use this
// code. Plain C++ without Qt.
//
// The supervisor is the server's parent for the server's whole life. It holds a lock on the server
// root's directory itself (moved or renamed with the folder, never shared with a copy made with
// cp -al, which makes new folders; the lock's holder can be asked for) and one on ROOT/lock that
// keeps a second supervisor out, knows its server as its own child, and writes what it does into
// ROOT/server.status. A stop is a SIGTERM to the holder of the root's lock; the supervisor ends its
// server and leaves. Nothing here takes a process for the server because of a name or a pid file.
//
// ROOT/server.pid holds the running server's pid; it stays behind only when the server or the
// supervisor ended without a stop, and then, as a status other than "stopped", makes the next start
// repair the installation's databases.
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace aufsicht {

using Uhr = std::chrono::steady_clock;

// The longest a start waits for the server to accept (a repair after a crash may come first).
constexpr std::chrono::seconds kStartFrist{120};

// Whether anything accepts on the loopback port within `grenze`. A listener whose queue is full
// lets a connect hang for minutes: after the limit the port counts as not accepting.
bool portOffen(int port, std::chrono::milliseconds grenze = std::chrono::seconds(3));

// Whether a server could listen on the loopback port: nothing holds it bound (a program may hold it
// bound without listening, or listen with a full queue).
bool portFrei(int port);

// RemoteServicePort of ROOT/firebird.conf; 0 when there is none.
int portVon(const std::string& root);

// The files of ROOT (outside ROOT/tmp) that have another name: a copy of the folder made with
// cp -al shares them all with the original, and its server would serve the other's databases.
std::vector<std::string> geteilteDateien(const std::string& root);

// What the supervisor of a root last wrote: its state ("repairing", "starting", "serving",
// "stopped", "failed" (ended before it accepted), "killed", "crashed"; empty when it never ran) with its pid, the server's and the port.
struct Status {
    std::string zustand;
    pid_t aufseher = 0;
    pid_t server = 0;
    int port = 0;
    int nach = 0;     // killed: the seconds it was given to end on SIGTERM
    std::string text; // the whole line
};
Status statusVon(const std::string& root);

// The pid of the supervisor that holds ROOT's lock; 0 when none does.
pid_t halter(const std::string& root);

// Whether a server started by the launcher script of earlier setups runs from ROOT (its launcher
// holds ROOT/server.lock).
bool alterLauncherAktiv(const std::string& root);

// Whether the server of ROOT runs or is being started (repaired first): its supervisor, or a
// launcher of earlier setups, holds the root's lock.
bool laeuft(const std::string& root);

// What a command has to say, and its exit code as the scripts give it.
struct Ergebnis {
    int code = 0;
    std::string meldung; // for stderr; empty when there is nothing to say
    std::string hinweis; // for stdout
};

// Starts the root's supervisor unless one runs (ROOT/supervise, detached) and waits until the
// server accepts, at most until `frist`. `langsam` is called once, when after two seconds the
// server does not accept yet (a repair under way): the programs show the hourglass then.
Ergebnis starten(const std::string& root, Uhr::time_point frist, const std::function<void()>& langsam = {});

// Asks the root's supervisor to stop (SIGTERM to the lock's holder) and waits until it has left.
Ergebnis stoppen(const std::string& root);

// The supervisor itself (supervise run ROOT). `meldeFd` (or -1) gets one line once it is decided
// whether this supervisor goes on ("ok PID"), another one holds the root ("busy") or it is refused
// ("refused TEXT"), and is closed then.
int beaufsichtigen(const std::string& root, int meldeFd);

} // namespace aufsicht
