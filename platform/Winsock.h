// Winsock 1.1 as the programs use it: TCP sockets with window notifications
// (WSAAsyncSelect), asynchronous host lookup (WSAAsyncGetHostByName) and the raw
// ICMP socket of the server ping, with Windows' names, layouts and error numbers,
// over POSIX non-blocking sockets. Game code includes this file, never a POSIX header.
#pragma once

#include "platform/Windows.h"

#include <cstdint>

typedef uintptr_t SOCKET;
#define INVALID_SOCKET ((SOCKET)(~(uintptr_t)0))
#define SOCKET_ERROR (-1)


// ---- Addresses (Windows layouts; ports and addresses in network order) ---------------
#define AF_INET 2
#define PF_INET AF_INET
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3
#define IPPROTO_IP 0
#define IPPROTO_ICMP 1
#define IPPROTO_TCP 6
#define INADDR_ANY ((uint32_t)0x00000000)
#define INADDR_NONE ((uint32_t)0xFFFFFFFF)
#define INADDR_LOOPBACK ((uint32_t)0x7F000001)

struct in_addr {
    uint32_t s_addr;
};
struct sockaddr {
    uint16_t sa_family;
    char sa_data[14];
};
struct sockaddr_in {
    short sin_family;
    uint16_t sin_port;
    struct in_addr sin_addr;
    char sin_zero[8];
};
struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};
// The buffer size WSAAsyncGetHostByName needs at most.
#define MAXGETHOSTSTRUCT 1024

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

// ---- Options ----------------------------------------------------------------------------
#define SOL_SOCKET 0xFFFF
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDTIMEO 0x1005  // DWORD milliseconds
#define SO_RCVTIMEO 0x1006  // DWORD milliseconds
#define SO_ERROR 0x1007
#define TCP_NODELAY 0x0001
#define FIONBIO ((long)0x8004667E)
#define FIONREAD ((long)0x4004667F)
#define SOMAXCONN 5
#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

// ---- Asynchronous notifications -------------------------------------------------------------
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)
#define WSAGETASYNCBUFLEN(lParam) LOWORD(lParam)
#define WSAGETASYNCERROR(lParam) HIWORD(lParam)
#define WSAMAKESELECTREPLY(event, error) ((LPARAM)(DWORD)MAKELONG(event, error))
#define WSAMAKEASYNCREPLY(buflen, error) ((LPARAM)(DWORD)MAKELONG(buflen, error))

// ---- Errors ------------------------------------------------------------------------------------
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEMSGSIZE 10040
#define WSAEPROTONOSUPPORT 10043
#define WSAEOPNOTSUPP 10045
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// The process id (the server ping's echo identifier). A kernel call, kept here
// with the one user of it.
DWORD GetCurrentProcessId();

// ---- Calls ----------------------------------------------------------------------------------------
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int connect(SOCKET s, const struct sockaddr* name, int nameLength);
int bind(SOCKET s, const struct sockaddr* name, int nameLength);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, struct sockaddr* addr, int* addrLength);
// Never raises SIGPIPE: a write to a closed peer fails with WSAECONNRESET.
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
int sendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int toLength);
int recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromLength);
int shutdown(SOCKET s, int how);
int ioctlsocket(SOCKET s, long cmd, unsigned long* argp);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
int getsockname(SOCKET s, struct sockaddr* name, int* nameLength);

uint32_t inet_addr(const char* cp);
// Points into a per-thread buffer, valid until the next call.
char* inet_ntoa(struct in_addr in);
uint16_t htons(uint16_t hostShort);
uint16_t ntohs(uint16_t netShort);
uint32_t htonl(uint32_t hostLong);
uint32_t ntohl(uint32_t netLong);
// Blocking lookup; the result lives in a per-thread buffer until the next call.
struct hostent* gethostbyname(const char* name);

// Replaces the socket's notification mask (0 cancels): each event arrives as
// one message (wParam the socket, lParam WSAMAKESELECTREPLY(event, error)), in
// order through the process's one queue. The socket becomes non-blocking.
int WSAAsyncSelect(SOCKET s, HWND hWnd, UINT msg, long events);
// Looks the name up off the message thread; the reply message carries
// WSAMAKEASYNCREPLY(length, error) and, on success, a hostent written into buf.
// Returns a handle for WSACancelAsyncRequest, 0 on failure.
typedef void* HANDLE;
HANDLE WSAAsyncGetHostByName(HWND hWnd, UINT msg, const char* name, char* buf, int bufLength);
// After this no reply comes and nothing is written into the request's buffer.
int WSACancelAsyncRequest(HANDLE asyncTaskHandle);
