/*
 * Sends one ICMP echo request over IPv4 and turns the answer, or the failure to ask, into a time
 * or a negative result plus a code in LastError. A host name goes through GetIPByName first, and
 * its address is then handed to the other Execute. That one opens a socket, sends the packet and
 * collects up to three replies through readDgram or readRaw, depending on the socket kind it got.
 * LastError is shared and overwritten along the way, so read it straight after the call it belongs
 * to.
 */
#include "Ping.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Ping {

uint32_t LastError = PING_OK;

namespace {

// Closes the descriptor on each way out of Execute. Copying is deleted because two owners would
// close the same number twice.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

struct Reply {
    uint32_t status;
    int rtt;
};

// Internet checksum over big-endian 16-bit words; the checksum bytes must be zero beforehand. For
// id 0x1234 and sequence 1 the words 0x0800, 0x0000, 0x1234 and 0x0001 add up to 0x1A35, and the
// complement 0xE5CA is stored high byte first.
uint16_t checksum(const unsigned char* p, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2)
        sum += uint32_t(p[i] << 8 | p[i + 1]);
    if (n & 1)
        sum += uint32_t(p[n - 1] << 8);
    // One fold can carry again: 0x1FFFF becomes 0x10000 and then 0x0001, hence the loop.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

// An ICMP error as the status number of an echo reply.
uint32_t statusOf(int type, int code)
{
    switch (type) {
    case ICMP_ECHOREPLY:
        return IP_SUCCESS;
    case ICMP_DEST_UNREACH:
        switch (code) {
        case ICMP_NET_UNREACH:
        case ICMP_NET_UNKNOWN:
            return IP_DEST_NET_UNREACHABLE;
        case ICMP_PROT_UNREACH:
            return IP_DEST_PROT_UNREACHABLE;
        case ICMP_PORT_UNREACH:
            return IP_DEST_PORT_UNREACHABLE;
        case ICMP_FRAG_NEEDED:
            return IP_PACKET_TOO_BIG;
        case ICMP_SR_FAILED:
            return IP_BAD_ROUTE;
        default:
            return IP_DEST_HOST_UNREACHABLE;
        }
    case ICMP_TIME_EXCEEDED:
        return code == ICMP_EXC_FRAGTIME ? IP_TTL_EXPIRED_REASSEM : IP_TTL_EXPIRED_TRANSIT;
    case ICMP_PARAMETERPROB:
        return IP_PARAM_PROBLEM;
    case ICMP_SOURCE_QUENCH:
        return IP_SOURCE_QUENCH;
    default:
        return IP_GENERAL_FAILURE;
    }
}

// A send that the system refused, as the error the echo call would report.
uint32_t sendError(int err)
{
    switch (err) {
    case ENETUNREACH:
        return IP_DEST_NET_UNREACHABLE;
    case EHOSTUNREACH:
        return IP_DEST_HOST_UNREACHABLE;
    case ENOBUFS:
    case ENOMEM:
        return IP_NO_RESOURCES;
    case EMSGSIZE:
        return IP_PACKET_TOO_BIG;
    default:
        return IP_GENERAL_FAILURE;
    }
}

// Starts at 1 and wraps from 65535 to 0. A new number per request keeps a late answer to an
// earlier one from being counted. The counter has no lock.
uint16_t nextSequence()
{
    static uint16_t seq = 0;
    return ++seq;
}

int elapsedMs(std::chrono::steady_clock::time_point since)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// Reads what arrived on a raw socket; true when it concerns our request.
bool readRaw(int fd, uint16_t id, uint16_t seq, uint32_t& status)
{
    unsigned char buf[1500];
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 20)
        return false;
    // The low half of the first IP byte counts 32-bit words: 0x45 gives 5 * 4 = 20 bytes, so the
    // ICMP header then starts at offset 20.
    const size_t ihl = size_t(buf[0] & 0x0F) * 4;
    if (size_t(n) < ihl + 8)
        return false;
    const unsigned char* icmp = buf + ihl;
    const int type = icmp[0];
    // A raw socket also gets copies of ICMP traffic meant for other programs, so both the
    // identifier (bytes 4 and 5) and the sequence (bytes 6 and 7) must agree.
    auto matches = [&](const unsigned char* h) {
        return (uint16_t(h[4] << 8 | h[5]) == id) && (uint16_t(h[6] << 8 | h[7]) == seq);
    };
    if (type == ICMP_ECHOREPLY) {
        if (!matches(icmp))
            return false;
        status = IP_SUCCESS;
        return true;
    }
    if (type == ICMP_DEST_UNREACH || type == ICMP_TIME_EXCEEDED || type == ICMP_PARAMETERPROB || type == ICMP_SOURCE_QUENCH) {
        // The error carries our IP header and the first 8 bytes of our echo request.
        const unsigned char* inner = icmp + 8;
        // The quoted IP header must be there before its length field can be read; the second check
        // then covers the quoted echo header behind it.
        if (size_t(n) < ihl + 8 + 20)
            return false;
        const size_t innerIhl = size_t(inner[0] & 0x0F) * 4;
        if (size_t(n) < ihl + 8 + innerIhl + 8)
            return false;
        const unsigned char* innerIcmp = inner + innerIhl;
        if (innerIcmp[0] != ICMP_ECHO || !matches(innerIcmp))
            return false;
        status = statusOf(type, icmp[1]);
        return true;
    }
    return false; // our own request seen on loopback, or someone else's traffic
}

// Reads what arrived on a datagram ICMP socket: replies on the normal queue (the system already
// filters them by our socket), ICMP errors on the error queue.
bool readDgram(int fd, short revents, uint16_t seq, uint32_t& status)
{
    // POLLERR is reported although the caller asks for POLLIN alone. A normal reply waiting at the
    // same time stays queued for the next poll.
    if (revents & POLLERR) {
        unsigned char data[64];
        char control[512];
        iovec iov{data, sizeof data};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        if (::recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) >= 0) {
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR) {
                    sock_extended_err ee;
                    std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
                    // Errors raised by the local system can arrive on this queue too and are
                    // passed over.
                    if (ee.ee_origin == SO_EE_ORIGIN_ICMP) {
                        status = statusOf(ee.ee_type, ee.ee_code);
                        return true;
                    }
                }
            }
        }
        return false;
    }
    unsigned char buf[1500];
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    // The identifier is not compared: on such a socket the kernel puts its own in place of the one
    // in the packet, so the id Execute wrote does not come back.
    if (n < 8 || buf[0] != ICMP_ECHOREPLY || uint16_t(buf[6] << 8 | buf[7]) != seq)
        return false;
    status = IP_SUCCESS;
    return true;
}

} // namespace

uint32_t CheckErrorCode(uint32_t ErrorCode)
{
    // 11002 is both TRY_AGAIN_ERROR and IP_DEST_NET_UNREACHABLE; the ICMP status becomes
    // 0x20002AFA, while 11005 passes unchanged.
    if (ErrorCode >= 11001 && ErrorCode <= 11004)
        return ErrorCode + PING_ERR_BASE;
    return ErrorCode;
}

uint32_t LookupErrorCode(int gaiError)
{
    switch (gaiError) {
    case 0:
        return PING_OK;
    case EAI_NONAME:
        return HOST_NOT_FOUND_ERROR;
    case EAI_AGAIN:
        return TRY_AGAIN_ERROR;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return NO_DATA_ERROR;
    case EAI_MEMORY:
        return NOT_ENOUGH_MEMORY_ERROR;
    default:
        return NO_RECOVERY_ERROR;
    }
}

bool GetIPByName(const QByteArray& Hostname, IPAddr& IPv4)
{
    IPv4 = INADDR_NONE_ADDR;
    // Stays in place if gethostname fails, which makes the Execute overload for names return -2.
    LastError = PING_WSASTARTUP;
    QByteArray name = Hostname;
    if (name.isEmpty()) {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0)
            return false;
        name = host;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* res = nullptr;
    const int rc = ::getaddrinfo(name.constData(), nullptr, &hints, &res);
    if (rc != 0 || !res) {
        LastError = LookupErrorCode(rc != 0 ? rc : EAI_NONAME);
        return false;
    }
    IPv4 = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(res);
    LastError = PING_OK;
    return true;
}

int Execute(IPAddr IPv4, uint16_t Timeout)
{
    // The system always offers ICMP, so the "library not loaded" state does not arise here.
    int result = -2;
    LastError = PING_ICMP_INVALID_HANDLE;
    // Unprivileged echo sockets where the system allows them, otherwise a raw socket (root).
    bool raw = false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (fd < 0)
        return result;
    Socket sock(fd);
    // Without IP_RECVERR the ICMP errors would not reach the error queue that readDgram reads. A
    // raw socket receives them as ordinary packets.
    if (!raw) {
        const int on = 1;
        ::setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
    }

    const uint16_t id = uint16_t(::getpid() & 0xFFFF);
    const uint16_t seq = nextSequence();
    unsigned char packet[8] = {ICMP_ECHO, 0, 0, 0, uint8_t(id >> 8), uint8_t(id & 0xFF), uint8_t(seq >> 8), uint8_t(seq & 0xFF)};
    const uint16_t sum = checksum(packet, sizeof packet);
    packet[2] = uint8_t(sum >> 8);
    packet[3] = uint8_t(sum & 0xFF);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = IPv4;
    const auto start = std::chrono::steady_clock::now();
    if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        LastError = CheckErrorCode(sendError(errno));
        return result;
    }

    std::vector<Reply> replies;
    while (replies.size() < size_t(MAX_ECHO_REPLY + 1)) {
        // After the first reply only what has already arrived is taken.
        const int wait = replies.empty() ? int(Timeout) - elapsedMs(start) : 0;
        // poll takes a negative timeout as waiting without end, so used-up time must leave the
        // loop here. An unrelated packet or a signal does not restart the timeout, since the wait
        // is worked out from the start time in each round.
        if (wait < 0)
            break;
        pollfd p{fd, POLLIN, 0};
        const int pr = ::poll(&p, 1, wait);
        if (pr < 0 && errno == EINTR)
            continue;
        if (pr <= 0)
            break;
        uint32_t status = 0;
        const bool ours = raw ? readRaw(fd, id, seq, status) : readDgram(fd, p.revents, seq, status);
        if (ours)
            replies.push_back({status, elapsedMs(start)});
    }

    if (!replies.empty()) {
        result = -1;
        // The first success wins: after a TTL error followed by an echo reply, the reply's time is
        // returned and LastError ends as 0. With errors alone the last one stays in LastError and
        // the result is -1. An answer within a millisecond gives 0, so 0 is a success too.
        for (const Reply& r : replies) {
            LastError = CheckErrorCode(r.status);
            if (r.status == IP_SUCCESS) {
                result = r.rtt;
                break;
            }
        }
    } else {
        LastError = CheckErrorCode(IP_REQ_TIMED_OUT);
        result = -1;
    }
    return result;
}

int Execute(const QByteArray& Hostname, uint16_t Timeout)
{
    IPAddr address = INADDR_NONE_ADDR;
    if (GetIPByName(Hostname, address))
        return Execute(address, Timeout);
    // Compares the plain lookup numbers, which GetIPByName stores without adding PING_ERR_BASE.
    return (LastError == HOST_NOT_FOUND_ERROR || LastError == TRY_AGAIN_ERROR) ? -1 : -2;
}

} // namespace Ping
