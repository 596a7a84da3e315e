#include "Serverende.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// The supervisor is started with the environment it gives its server and its repair.
bool gehoertZurWurzel(const ProcOrdner& p, const std::vector<std::string>& roots)
{
    const auto env = p.eintraege("environ");
    for (const auto& r : roots)
        if (std::find(env.begin(), env.end(), "FIREBIRD=" + r) != env.end())
            return true;
    return false;
}

// SIGKILL to the process, if it still is one of the server's. The pidfd is taken first: the look
// at /proc after it is of that very process or of none, so a pid taken by another process between
// the scan and the signal is not hit.
bool toeteWennNochSeiner(pid_t pid, const std::vector<std::string>& roots)
{
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0 && errno != ENOSYS)
        return false; // gone
    const ProcOrdner p(pid);
    bool getroffen = false;
    if (gehoertZurWurzel(p, roots) && p.lebt())
        getroffen = pidfd >= 0 ? ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0 : ::kill(pid, SIGKILL) == 0;
    if (pidfd >= 0)
        ::close(pidfd);
    return getroffen;
}

} // namespace

std::vector<pid_t> serverProzesse(const std::vector<std::string>& rootSchreibweisen)
{
    std::vector<pid_t> pids;
    const pid_t selbst = ::getpid();
    for (const pid_t pid : allePids()) {
        if (pid == selbst)
            continue;
        const ProcOrdner p(pid);
        if (gehoertZurWurzel(p, rootSchreibweisen) && p.lebt())
            pids.push_back(pid);
    }
    return pids;
}

Toetung serverProzesseToeten(const std::vector<std::string>& rootSchreibweisen, std::chrono::milliseconds grenze)
{
    Toetung t;
    const auto schluss = std::chrono::steady_clock::now() + grenze;
    for (;;) {
        // Looked for anew each round: a launcher killed between two looks may have started one more.
        auto pids = serverProzesse(rootSchreibweisen);
        if (pids.empty()) {
            // A server that is just being loaded shows neither its arguments nor its environment
            // for that moment: none counts as gone only when a second look finds none either.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pids = serverProzesse(rootSchreibweisen);
            if (pids.empty())
                return t;
        }
        if (std::chrono::steady_clock::now() >= schluss) {
            t.alleWeg = false;
            return t;
        }
        for (const pid_t pid : pids)
            if (toeteWennNochSeiner(pid, rootSchreibweisen) && std::find(t.getoetet.begin(), t.getoetet.end(), pid) == t.getoetet.end())
                t.getoetet.push_back(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
