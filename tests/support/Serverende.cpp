#include "Serverende.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace {

std::string lies(const std::string& pfad)
{
    std::ifstream f(pfad, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The NUL-separated entries of /proc/PID/cmdline or /proc/PID/environ.
std::vector<std::string> eintraege(const std::string& text)
{
    std::vector<std::string> teile;
    std::string::size_type anfang = 0;
    while (anfang < text.size()) {
        const auto ende = text.find('\0', anfang);
        teile.push_back(text.substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang));
        if (ende == std::string::npos)
            break;
        anfang = ende + 1;
    }
    return teile;
}

bool gehoertZurWurzel(pid_t pid, const std::vector<std::string>& roots)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    // The launcher exports FIREBIRD only for what it starts: itself it is known by its script.
    const auto argv = eintraege(lies(proc + "/cmdline"));
    for (const auto& r : roots)
        if (argv.size() >= 2 && argv[1] == r + "/firebird")
            return true;
    const auto env = eintraege(lies(proc + "/environ"));
    for (const auto& r : roots)
        if (std::find(env.begin(), env.end(), "FIREBIRD=" + r) != env.end())
            return true;
    return false;
}

} // namespace

bool prozessLebt(pid_t pid)
{
    const std::string st = lies("/proc/" + std::to_string(pid) + "/stat");
    const auto zu = st.rfind(')');
    if (zu == std::string::npos || zu + 2 >= st.size())
        return false;
    const char zustand = st[zu + 2];
    return zustand != 'Z' && zustand != 'X';
}

std::vector<pid_t> serverProzesse(const std::vector<std::string>& rootSchreibweisen)
{
    std::vector<pid_t> pids;
    DIR* d = ::opendir("/proc");
    if (!d)
        return pids;
    while (const dirent* e = ::readdir(d)) {
        char* ende = nullptr;
        const long pid = std::strtol(e->d_name, &ende, 10);
        if (pid <= 0 || *ende != '\0' || pid == ::getpid())
            continue;
        if (gehoertZurWurzel(pid_t(pid), rootSchreibweisen) && prozessLebt(pid_t(pid)))
            pids.push_back(pid_t(pid));
    }
    ::closedir(d);
    return pids;
}

Toetung serverProzesseToeten(const std::vector<std::string>& rootSchreibweisen, std::chrono::milliseconds grenze)
{
    Toetung t;
    const auto schluss = std::chrono::steady_clock::now() + grenze;
    for (;;) {
        // Looked for anew each round: a launcher killed between two looks may have started one more.
        const auto pids = serverProzesse(rootSchreibweisen);
        if (pids.empty())
            return t;
        if (std::chrono::steady_clock::now() >= schluss) {
            t.alleWeg = false;
            return t;
        }
        for (const pid_t pid : pids) {
            ::kill(pid, SIGKILL);
            if (std::find(t.getoetet.begin(), t.getoetet.end(), pid) == t.getoetet.end())
                t.getoetet.push_back(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
