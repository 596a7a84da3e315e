// The supervisor of an installation's database server and the commands that ask it:
//   supervise run ROOT       the supervisor: repairs after a crash, runs the server, ends it on a stop
//   supervise start ROOT     starts the supervisor unless one runs; waits until the server accepts
//   supervise stop ROOT      ends the server (during a repair: after it, with no server started)
//   supervise running ROOT   exit 0 when the server runs or is being started
//   supervise shared ROOT    the files of ROOT that have another name (a copy made with cp -al)
// Exit codes as fbserver.sh gives them: 0 done, 1 failed, 2 usage.
#include "Aufsicht.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace {

int ausgeben(const aufsicht::Ergebnis& e)
{
    if (!e.hinweis.empty())
        std::printf("%s\n", e.hinweis.c_str());
    if (!e.meldung.empty())
        std::fprintf(stderr, "%s\n", e.meldung.c_str());
    return e.code;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: supervise run|start|stop|running|shared ROOT\n");
        return 2;
    }
    const std::string befehl = argv[1], root = argv[2];
    if (befehl == "run")
        // Started by a start, which reads its answer on descriptor 3.
        return aufsicht::beaufsichtigen(root, ::fcntl(3, F_GETFD) >= 0 ? 3 : -1);
    if (befehl == "start")
        return ausgeben(aufsicht::starten(root, aufsicht::Uhr::now() + aufsicht::kStartFrist));
    if (befehl == "stop")
        return ausgeben(aufsicht::stoppen(root));
    if (befehl == "running")
        return aufsicht::laeuft(root) ? 0 : 1;
    if (befehl == "shared") {
        for (const auto& d : aufsicht::geteilteDateien(root))
            std::printf("%s\n", d.c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: supervise run|start|stop|running|shared ROOT\n");
    return 2;
}
