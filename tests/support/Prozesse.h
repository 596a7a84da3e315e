#pragma once
// What /proc tells of other processes, read with plain system calls: a process that ends while it
// is read is simply gone (its files read as empty), nothing throws. Plain C++: the watchdog program
// (serverwache) uses it too.
#include <string>
#include <vector>
#include <sys/types.h>

// One process's /proc folder, held open: what is read through it is of that process, also when its
// pid is given to another one meanwhile (then, as when it ended, everything reads as empty).
class ProcOrdner {
public:
    explicit ProcOrdner(pid_t pid);
    ~ProcOrdner();
    ProcOrdner(const ProcOrdner&) = delete;
    ProcOrdner& operator=(const ProcOrdner&) = delete;

    // The whole file (e.g. "stat"); empty when the process is gone or the file cannot be read.
    std::string lies(const char* datei) const;
    // The NUL-separated entries of "cmdline" or "environ".
    std::vector<std::string> eintraege(const char* datei) const;
    // Where a link such as "exe" or "cwd" leads; empty when it cannot be read.
    std::string verweis(const char* link) const;
    // Not ended, nor a zombie waiting for its parent.
    bool lebt() const;
    // Its parent's pid; 0 when it is gone.
    pid_t eltern() const;

private:
    int m_fd = -1;
};

// The pids /proc lists now, this process's own among them.
std::vector<pid_t> allePids();

// Whether the process lives (not ended, nor a zombie waiting for its parent).
bool prozessLebt(pid_t pid);
