#pragma once
// A program on a loopback port that listens and accepts nobody, its queue full of connections that
// wait: a connect to it hangs until its caller gives up. Closed with the object.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class VollerLauscher {
public:
    // On PORT (0: a free one), beside the lingering connections of a server that just ended there.
    explicit VollerLauscher(int port = 0) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const int ja = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
        sockaddr_in a = adresse(port);
        socklen_t n = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 0) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
            schliessen();
            throw std::runtime_error("no listener on the loopback port " + std::to_string(port));
        }
        m_port = ntohs(a.sin_port);
        // Connections it never accepts fill its queue.
        for (int i = 0; i < 3; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            const sockaddr_in ziel = adresse(m_port);
            ::connect(c, reinterpret_cast<const sockaddr*>(&ziel), sizeof ziel);
            m_wartend.push_back(c);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~VollerLauscher() { schliessen(); }
    VollerLauscher(const VollerLauscher&) = delete;
    VollerLauscher& operator=(const VollerLauscher&) = delete;

    int port() const { return m_port; }

private:
    static sockaddr_in adresse(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        return a;
    }
    void schliessen()
    {
        for (const int c : m_wartend)
            ::close(c);
        m_wartend.clear();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
    int m_port = 0;
    std::vector<int> m_wartend;
};
