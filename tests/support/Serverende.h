#pragma once
// The processes of a test's database server, found without its pid file, and their end by force.
// Plain C++: the watchdog program (serverwache) uses it too.
#include <chrono>
#include <string>
#include <vector>
#include <sys/types.h>

// The living processes of the server started from ROOT (one root, in each spelling the scripts may
// have used): its launcher ("sh ROOT/firebird") and every process with the launcher's environment
// (FIREBIRD=ROOT): the server, a repair, the launcher's short waits. The pid file is not asked: a
// start or stop cut off may leave it naming the launcher or nobody, and it goes with the folder.
std::vector<pid_t> serverProzesse(const std::vector<std::string>& rootSchreibweisen);

// Kills them (SIGKILL, again while new ones turn up) and waits until none lives, at most `grenze`.
// Returns the pids killed; `alleWeg` tells whether none lives any more.
struct Toetung {
    std::vector<pid_t> getoetet;
    bool alleWeg = true;
};
Toetung serverProzesseToeten(const std::vector<std::string>& rootSchreibweisen, std::chrono::milliseconds grenze);

// Whether the process lives (not ended, nor a zombie waiting for its parent).
bool prozessLebt(pid_t pid);
