#pragma once
// One ICMP echo at a time, with the result and error codes the reachability check relies on:
// a round-trip time in ms, -1 (no answer, or the name does not resolve) or -2 (could not ask).
// The status numbers are the ones the operators' support knows from the Windows program.
#include <QByteArray>
#include <cstdint>

namespace Ping {

// IPv4 address in network byte order.
using IPAddr = uint32_t;
constexpr IPAddr INADDR_NONE_ADDR = 0xFFFFFFFFu; // 255.255.255.255: no address

constexpr uint16_t PING_DEFAULT_TIMEOUT = 1000;
constexpr uint32_t PING_ERR_BASE = 0x20000000;
constexpr int MAX_ECHO_REPLY = 2; // replies 0..2 are examined

constexpr uint32_t PING_OK = 0;
constexpr uint32_t PING_LOAD_DLL = PING_ERR_BASE + 2;
constexpr uint32_t PING_ICMP_INVALID_HANDLE = PING_ERR_BASE + 3;
constexpr uint32_t PING_WSASTARTUP = PING_ERR_BASE + 4;

constexpr uint32_t IP_STATUS_BASE = 11000;
constexpr uint32_t IP_SUCCESS = 0;
constexpr uint32_t IP_BUF_TOO_SMALL = IP_STATUS_BASE + 1;
constexpr uint32_t IP_DEST_NET_UNREACHABLE = IP_STATUS_BASE + 2;
constexpr uint32_t IP_DEST_HOST_UNREACHABLE = IP_STATUS_BASE + 3;
constexpr uint32_t IP_DEST_PROT_UNREACHABLE = IP_STATUS_BASE + 4;
constexpr uint32_t IP_DEST_PORT_UNREACHABLE = IP_STATUS_BASE + 5;
constexpr uint32_t IP_NO_RESOURCES = IP_STATUS_BASE + 6;
constexpr uint32_t IP_BAD_OPTION = IP_STATUS_BASE + 7;
constexpr uint32_t IP_HW_ERROR = IP_STATUS_BASE + 8;
constexpr uint32_t IP_PACKET_TOO_BIG = IP_STATUS_BASE + 9;
constexpr uint32_t IP_REQ_TIMED_OUT = IP_STATUS_BASE + 10;
constexpr uint32_t IP_BAD_REQ = IP_STATUS_BASE + 11;
constexpr uint32_t IP_BAD_ROUTE = IP_STATUS_BASE + 12;
constexpr uint32_t IP_TTL_EXPIRED_TRANSIT = IP_STATUS_BASE + 13;
constexpr uint32_t IP_TTL_EXPIRED_REASSEM = IP_STATUS_BASE + 14;
constexpr uint32_t IP_PARAM_PROBLEM = IP_STATUS_BASE + 15;
constexpr uint32_t IP_SOURCE_QUENCH = IP_STATUS_BASE + 16;
constexpr uint32_t IP_OPTION_TOO_BIG = IP_STATUS_BASE + 17;
constexpr uint32_t IP_BAD_DESTINATION = IP_STATUS_BASE + 18;
constexpr uint32_t IP_GENERAL_FAILURE = IP_STATUS_BASE + 50;

// Name lookup errors, numbered as the sockets library numbers them.
constexpr uint32_t HOST_NOT_FOUND_ERROR = 11001;
constexpr uint32_t TRY_AGAIN_ERROR = 11002;
constexpr uint32_t NO_RECOVERY_ERROR = 11003;
constexpr uint32_t NO_DATA_ERROR = 11004;
constexpr uint32_t NOT_ENOUGH_MEMORY_ERROR = 8;

// Code of the last operation of this process (main thread only).
extern uint32_t LastError;

// ErrorCode + PING_ERR_BASE for 11001..11004, so that an ICMP status differs from a lookup error.
uint32_t CheckErrorCode(uint32_t ErrorCode);

// The lookup error number for a getaddrinfo() result.
uint32_t LookupErrorCode(int gaiError);

// First IPv4 address of the host; an empty name is this computer. False with LastError set.
bool GetIPByName(const QByteArray& Hostname, IPAddr& IPv4);

// One echo request without data. Round-trip time in ms, -1 when it timed out or an ICMP error
// came back, -2 when no request could be sent.
int Execute(IPAddr IPv4, uint16_t Timeout);
// As above after a lookup; a name that does not resolve gives -1 (not found, try again) or -2.
int Execute(const QByteArray& Hostname, uint16_t Timeout);

} // namespace Ping
