// One echo from another process, so that a test can run it without the rights of the test
// itself: prints the result and the last error code.
#include <cstdio>

#include "Ping.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ping_probe HOST\n");
        return 2;
    }
    const int result = Ping::Execute(QByteArray(argv[1]), Ping::PING_DEFAULT_TIMEOUT);
    std::printf("%d %u\n", result, unsigned(Ping::LastError));
    return 0;
}
