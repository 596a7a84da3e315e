#pragma once
// The processes of a test's database server, found without its pid file, and their end by force.
// Plain C++: the watchdog program (serverwache) uses it too.
#include <chrono>
#include <string>
#include <vector>
#include <sys/types.h>

#include "Prozesse.h"

// The living processes of the server started from ROOT (one root, in each spelling the scripts may
// have used): every process with the environment a start gives the root's supervisor, which passes
// it on (FIREBIRD=ROOT): the supervisor, its server and a repair. A process that merely names the
// root in its arguments (an editor, a tail of its log) is none of them; nor is a program of the
// installation, whose FIREBIRD is ROOT/client. The pid file is not asked: it goes with the folder.
std::vector<pid_t> serverProzesse(const std::vector<std::string>& rootSchreibweisen);

// Kills them (SIGKILL, again while new ones turn up) and waits until none lives, at most `grenze`.
// Each is looked at once more right before its signal, so that a pid given to another process
// meanwhile is left alone. Returns the pids killed; `alleWeg` tells whether none lives any more.
struct Toetung {
    std::vector<pid_t> getoetet;
    bool alleWeg = true;
};
Toetung serverProzesseToeten(const std::vector<std::string>& rootSchreibweisen, std::chrono::milliseconds grenze);
