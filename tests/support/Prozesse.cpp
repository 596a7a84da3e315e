/*
 * Reads facts about processes from /proc through a folder descriptor that each ProcOrdner opens
 * once. lies() fetches whole files, and eintraege(), lebt() and eltern() parse its text, so a
 * failed read reaches them as an empty string and ends as no entries, not alive or parent 0.
 */
#include "Prozesse.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

ProcOrdner::ProcOrdner(pid_t pid)
{
    if (pid > 0)
        m_fd = ::open(("/proc/" + std::to_string(pid)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

ProcOrdner::~ProcOrdner()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string ProcOrdner::lies(const char* datei) const
{
    std::string text;
    if (m_fd < 0)
        return text;
    const int fd = ::openat(m_fd, datei, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    // Files in /proc report no usable size, so reading goes on until read() returns 0.
    char puffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, puffer, sizeof puffer);
        if (n > 0) {
            text.append(puffer, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // ESRCH: the process ended between the open and the read; what it gave so far is not all.
        if (n < 0)
            text.clear();
        break;
    }
    ::close(fd);
    return text;
}

std::vector<std::string> ProcOrdner::eintraege(const char* datei) const
{
    const std::string text = lies(datei);
    std::vector<std::string> teile;
    std::string::size_type anfang = 0;
    // A NUL ends an entry: "a\0b\0" gives a and b, with no empty entry after the last. Text
    // without a closing NUL still yields its final piece.
    while (anfang < text.size()) {
        const auto ende = text.find('\0', anfang);
        teile.push_back(text.substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang));
        if (ende == std::string::npos)
            break;
        anfang = ende + 1;
    }
    return teile;
}

std::string ProcOrdner::verweis(const char* link) const
{
    if (m_fd < 0)
        return {};
    char puffer[4096];
    const ssize_t n = ::readlinkat(m_fd, link, puffer, sizeof puffer);
    // readlinkat() cuts a long target without notice, so a completely filled buffer counts as
    // unreadable.
    return n > 0 && size_t(n) < sizeof puffer ? std::string(puffer, size_t(n)) : std::string();
}

namespace {
// The fields of "stat" after the command name, which may itself hold blanks and parentheses.
std::string nachDemNamen(const std::string& stat)
{
    // The last parenthesis closes the name: "42 (a) b) S 1 42" leaves "S 1 42".
    const auto zu = stat.rfind(')');
    return zu == std::string::npos || zu + 2 >= stat.size() ? std::string() : stat.substr(zu + 2);
}
} // namespace

bool ProcOrdner::lebt() const
{
    const std::string rest = nachDemNamen(lies("stat"));
    return !rest.empty() && rest[0] != 'Z' && rest[0] != 'X';
}

pid_t ProcOrdner::eltern() const
{
    // "STATE PPID ..."
    const std::string rest = nachDemNamen(lies("stat"));
    const auto blank = rest.find(' ');
    return blank == std::string::npos ? 0 : pid_t(std::strtol(rest.c_str() + blank + 1, nullptr, 10));
}

std::vector<pid_t> allePids()
{
    std::vector<pid_t> pids;
    DIR* d = ::opendir("/proc");
    if (!d)
        return pids;
    while (const dirent* e = ::readdir(d)) {
        char* ende = nullptr;
        const long pid = std::strtol(e->d_name, &ende, 10);
        // A name such as "self" gives 0, and "12ab" stops before its end, so neither gets in.
        if (pid > 0 && *ende == '\0')
            pids.push_back(pid_t(pid));
    }
    ::closedir(d);
    return pids;
}

bool prozessLebt(pid_t pid) { return ProcOrdner(pid).lebt(); }
