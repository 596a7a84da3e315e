// The watchdog of a test's database server: ends the server when the test program is gone, however
// it went (killed at a time limit, crashed), so that no server runs on with its folder.
// Usage: serverwache FOLDER ROOT...   standard input: the read end of a pipe whose write end only the
// test program holds. When the pipe closes and FOLDER is still there (the program did not get to
// its own end), every process of the server started from ROOT (in each spelling given) is killed
// and FOLDER is removed.
#include "Serverende.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <csignal>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: serverwache FOLDER ROOT...\n");
        return 2;
    }
    // Nothing of the test program's beyond the pipe: a socket or file kept open here would live on.
    for (int fd = 3; fd < 1024; ++fd)
        ::close(fd);
    // Detached: a time limit kills the test program and its children; this one must stay.
    const pid_t kind = ::fork();
    if (kind < 0)
        return 1;
    if (kind > 0)
        return 0;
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

    char puffer[256];
    for (;;) {
        const ssize_t n = ::read(0, puffer, sizeof puffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    const std::string ordner = argv[1];
    struct stat st {};
    if (::lstat(ordner.c_str(), &st) != 0)
        return 0; // the program cleaned up itself
    const std::vector<std::string> roots(argv + 2, argv + argc);
    const Toetung t = serverProzesseToeten(roots, std::chrono::seconds(60));
    if (!t.getoetet.empty()) {
        std::fprintf(stderr, "serverwache: the test program is gone; killed %zu process(es) of the server of %s%s\n",
                     t.getoetet.size(), argv[2], t.alleWeg ? "" : " (some still live)");
    }
    ::nftw(ordner.c_str(), entferne, 16, FTW_DEPTH | FTW_PHYS);
    return t.alleWeg ? 0 : 1;
}
