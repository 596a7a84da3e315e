// The watchdog of a test program's own temporary folder: ends the database servers the program
// started there and removes the folder when the program is gone without its own end (killed at a
// time limit, crashed), so that no server runs on and nothing of the program is left.
// Usage: serverwache ORT ORDNER
//   ORDNER is the program's folder in the temporary location ORT (see keinTestordner: a folder not
//   told as the program's own is refused at once, and left alone at the end).
//   Standard input: a socket whose other end only the test program holds; on it the program names
//   the roots of the servers it starts in ORDNER, each ended by NUL.
// It prints the pid of the detached process that watches, and leaves. When the socket closes and
// ORDNER is still there, every process of those servers is killed and ORDNER is removed (left, and
// said so, while one of them lives on).
#include "Serverende.h"
#include "Testordner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// What cannot be removed is left; the rest goes.
int entferne(const char* pfad, const struct stat*, int, FTW*)
{
    ::remove(pfad);
    return 0;
}

int wache(const std::string& ort, const std::string& ordner)
{
    std::string gesagt;
    char puffer[4096];
    for (;;) {
        const ssize_t n = ::read(0, puffer, sizeof puffer);
        if (n > 0)
            gesagt.append(puffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    struct stat st {};
    if (::lstat(ordner.c_str(), &st) != 0)
        return 0; // the program cleaned up itself
    // Looked at again: what is there now must still be the program's own.
    if (const std::string fehler = keinTestordner(ort, ordner); !fehler.empty()) {
        std::fprintf(stderr, "serverwache: %s left alone: %s\n", ordner.c_str(), fehler.c_str());
        return 1;
    }
    std::vector<std::string> roots;
    for (std::string::size_type anfang = 0, ende; (ende = gesagt.find('\0', anfang)) != std::string::npos; anfang = ende + 1) {
        const std::string root = gesagt.substr(anfang, ende - anfang);
        if (liegtIn(root, ordner))
            roots.push_back(root);
    }
    bool alleWeg = true;
    try {
        const Toetung t = serverProzesseToeten(roots, std::chrono::seconds(60));
        alleWeg = t.alleWeg;
        if (!t.getoetet.empty())
            std::fprintf(stderr, "serverwache: the test program is gone; killed %zu process(es) of its servers in %s%s\n",
                         t.getoetet.size(), ordner.c_str(), t.alleWeg ? "" : " (some still live)");
    } catch (...) {
        alleWeg = false;
    }
    // A server runs on when its root is removed under it (launcher, server and port and all): a root
    // is left for its server to be stopped by its scripts, and the folder with it.
    if (!alleWeg) {
        std::fprintf(stderr, "serverwache: servers in %s could not all be ended; the folder is left (stop them with "
                             "scripts/fbserver.sh stop ROOT)\n", ordner.c_str());
        return 1;
    }
    // Not into other file systems mounted below it, nor along links.
    ::nftw(ordner.c_str(), entferne, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc != 3) {
            std::fprintf(stderr, "usage: serverwache ORT ORDNER\n");
            return 2;
        }
        const std::string ort = argv[1], ordner = argv[2];
        if (const std::string fehler = keinTestordner(ort, ordner); !fehler.empty()) {
            std::fprintf(stderr, "serverwache: %s is not watched: %s\n", ordner.c_str(), fehler.c_str());
            return 3;
        }
        // Nothing of the test program's beyond the socket: a socket or file kept open here would live on.
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        // Detached: a time limit kills the test program and its children; this one must stay.
        const pid_t kind = ::fork();
        if (kind < 0)
            return 1;
        if (kind > 0) {
            std::printf("%d\n", int(kind));
            return 0;
        }
        ::setsid();
        // The test program's output pipe kept open would make its runner wait for this one; a terminal
        // still shows what happens.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        if (!::isatty(2))
            ::dup2(null, 2);
        if (null > 2)
            ::close(null);
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGINT, SIG_IGN);
        return wache(ort, ordner);
    } catch (...) {
        return 1;
    }
}
