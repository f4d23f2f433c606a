/*
 * Measures servers with ICMP echoes and picks the quickest of a list. PingHost sends requests from
 * BuildEchoRequest one at a time, lets EvaluateEchoReply judge what comes back, and averages the
 * times, with lost echoes counted at a fixed penalty. ChooseFastest compares these averages
 * through a ping function it is given, so the choice does not depend on the network code. It tells
 * that function that Winsock is already started, so the caller must have started it before
 * choosing a server with PingHost.
 */
#include "client/net/ServerPing.h"

#include "client/net/WireBytes.h"
#include "platform/Winsock.h"

#include <cstdio>
#include <cstring>

namespace {

// Settings: the servers of the two lists.
constexpr PingServer kFirstList[] = {{"127.0.0.1", 8020}, {"127.0.0.1", 8020}};
constexpr PingServer kSecondList[] = {{"127.0.0.1", 6541}};

// Shared by all PingHost calls, so numbering goes on from one host to the next and wraps after
// 65535.
uint16_t s_nSequence = 0;

void CopyHost(char* out, size_t size, const char* host)
{
    if (!out || size == 0)
        return;
    std::snprintf(out, size, "%s", host);
}

}  // namespace

uint16_t IcmpChecksum(const BYTE* data, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
        sum += static_cast<uint32_t>(data[i] | (data[i + 1] << 8));
    if (i < length)
        sum += data[i];
    // The first fold can carry again, hence the second: 0x2FFFE gives 2 + 0xFFFE = 0x10000, then
    // 0x10001, whose low 16 bits are 1, and the complement is 0xFFFE.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

void BuildEchoRequest(BYTE* out, uint16_t identifier, uint16_t sequence, DWORD tick)
{
    CWireWriter w(out, kEchoRequestSize);
    // These fields fill 12 bytes. The checksum field goes in as 0 because the sum runs over the
    // whole request, itself included; the real value is written last, and any later change to the
    // bytes would invalidate it.
    w.U8(8).U8(0).U16(0).U16(identifier).U16(sequence).U32(tick);
    std::memset(out + 12, 0x45, kEchoRequestSize - 12);
    PutU16(out + 2, IcmpChecksum(out, kEchoRequestSize));
}

EchoReply EvaluateEchoReply(const BYTE* data, size_t length, uint16_t identifier, DWORD now, int* ms)
{
    CWireReader r(data, length);
    // A raw socket delivers the IP header too, and its low nibble gives the length in 32-bit
    // words: 0x45 means 5 * 4 = 20 bytes. The reply then needs 28 bytes for type and identifier
    // and 32 with the time stamp.
    size_t header = (r.U8(0) & 0x0F) * 4u;
    // The ICMP head tells the type and the identifier.
    if (length < header + 8)
        return EchoReply::TooShort;
    if (r.U8(header) != 0)
        return EchoReply::NotEcho;
    if (r.U16(header + 4) != identifier)
        return EchoReply::Stray;
    // An answer of ours must also bring back the time stamp.
    if (length < header + 12)
        return EchoReply::TooShort;
    // Unsigned subtraction survives the wrap of the tick count: sent at 0xFFFFFFF0 and answered at
    // 0x10 gives 32 ms.
    if (ms)
        *ms = static_cast<int>(now - r.U32(header + 8));
    return EchoReply::Answer;
}

int PingHost(int winsockStarted, const char* host)
{
    if (!winsockStarted) {
        WSADATA data;
        int rc = WSAStartup(0x0101, &data);
        if (rc != 0) {
            TRACE("WSAStartup failed: %d\n", rc);
            return -1;
        }
    }
    // Stays -1 unless the whole echo loop runs without a hard error, so each failing branch below
    // only has to log.
    int result = -1;
    SOCKET s = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    // Applied to sending and receiving alike, so a silent server holds each echo up for about a
    // second and PingHost for about five.
    DWORD timeout = 1000;
    if (s == INVALID_SOCKET) {
        TRACE("WSASocket() failed: %d\n", WSAGetLastError());
    } else if (setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout) ==
               SOCKET_ERROR) {
        TRACE("failed to set recv TimeOut: %d\n", WSAGetLastError());
    } else if (setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout) ==
               SOCKET_ERROR) {
        TRACE("failed to set send TimeOut: %d\n", WSAGetLastError());
    } else {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        bool resolved = false;
        if (host) {
            // Name lookup comes first; inet_addr is the fallback for a dotted address that the
            // lookup did not resolve.
            if (hostent* h = gethostbyname(host); h && h->h_addr_list && h->h_addr_list[0]) {
                std::memcpy(&to.sin_addr.s_addr, h->h_addr_list[0], 4);
                resolved = true;
            } else if (uint32_t a = inet_addr(host); a != INADDR_NONE) {
                to.sin_addr.s_addr = a;
                resolved = true;
            }
        }
        if (!resolved) {
            TRACE("Unable to resolve %s\n", host ? host : "");
        } else {
            // The ICMP identifier has 16 bits, so only the low half of the process id is used, and
            // the same value is compared in the reply.
            uint16_t identifier = static_cast<uint16_t>(GetCurrentProcessId());
            int total = 0;
            bool failed = false;
            for (int i = 0; i < kEchoCount && !failed; ++i) {
                BYTE request[kEchoRequestSize];
                BuildEchoRequest(request, identifier, s_nSequence++, GetTickCount());
                int sent = sendto(s, reinterpret_cast<const char*>(request), sizeof request, 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
                if (sent == SOCKET_ERROR) {
                    if (WSAGetLastError() == WSAETIMEDOUT) {
                        // A timeout is a lost echo, not a failure: it adds the penalty and goes on
                        // to the next request, without the pause at the loop's end.
                        total += kEchoLostMs;
                        continue;
                    }
                    TRACE("sendto failed: %d\n", WSAGetLastError());
                    failed = true;
                    break;
                }
                if (sent < kEchoRequestSize)
                    TRACE("Wrote %d bytes\n", sent);
                BYTE reply[1024];
                sockaddr_in from{};
                int fromLength = sizeof from;
                int got = recvfrom(s, reinterpret_cast<char*>(reply), sizeof reply, 0, reinterpret_cast<sockaddr*>(&from),
                                   &fromLength);
                if (got == SOCKET_ERROR) {
                    if (WSAGetLastError() == WSAETIMEDOUT || WSAGetLastError() == WSAEWOULDBLOCK) {
                        total += kEchoLostMs;
                        continue;
                    }
                    TRACE("recvfrom failed: %d\n", WSAGetLastError());
                    failed = true;
                    break;
                }
                int ms = 0;
                switch (EvaluateEchoReply(reply, static_cast<size_t>(got), identifier, GetTickCount(), &ms)) {
                case EchoReply::Answer:
                    TRACE("%d bytes from %s:", got, inet_ntoa(from.sin_addr));
                    TRACE(" icmp_seq = %d. ", i);
                    TRACE(" time: %d ms \n", ms);
                    total += ms;
                    break;
                case EchoReply::TooShort:
                    TRACE("Too few bytes from %s\n", inet_ntoa(from.sin_addr));
                    total += kEchoLostMs;
                    break;
                // Another type or another's echo counts as lost, not as 0 ms: a router's
                // unreachable notice must not make a dead server the fastest.
                case EchoReply::NotEcho:
                    // The type can be read here because EvaluateEchoReply has already checked that
                    // the ICMP head lies within the received bytes.
                    TRACE("non-echo type %d recvd\n", reply[(reply[0] & 0x0F) * 4]);
                    total += kEchoLostMs;
                    break;
                case EchoReply::Stray:
                    TRACE("someone else's packet!\n");
                    total += kEchoLostMs;
                    break;
                }
                Sleep(50);
            }
            // Lost echoes stay in the average: four answers of 20 ms and one loss give (80 + 1000)
            // / 5 = 216. A hard error discards the total.
            if (!failed)
                result = total / kEchoCount;
        }
        closesocket(s);
    }
    if (!winsockStarted)
        WSACleanup();
    return result;
}

int ChooseFastest(const PingServer* servers, int count, int (*ping)(int, const char*), char* host, size_t hostSize,
                  int* port)
{
    // Starting at the limit makes it the first time to beat: 601 is never chosen, 600 is. Times of
    // 300, 250 and 250 choose the third server, since an equal time replaces the earlier choice.
    int best = kFastEnoughMs;
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
        int t = ping(1, servers[i].host);
        // A failed ping is negative and would otherwise win as the smallest time.
        if (t < 0)
            continue;
        if (t <= best) {
            chosen = i;
            if (t < best)
                best = t;
        }
    }
    if (chosen < 0)
        return 0;
    CopyHost(host, hostSize, servers[chosen].host);
    if (port)
        *port = servers[chosen].port;
    return 1;
}

int ChooseFastestServer(char* host, size_t hostSize, int* port)
{
    // The count must match the list, because ChooseFastest reads every entry below it.
    return ChooseFastest(kFirstList, 2, PingHost, host, hostSize, port);
}

int ChooseFastestServer2(char* host, size_t hostSize, int* port)
{
    return ChooseFastest(kSecondList, 1, PingHost, host, hostSize, port);
}

void GetDefaultServer(char* host, size_t hostSize, int* port)
{
    // Sends no ping, so it needs neither Winsock nor a raw socket.
    CopyHost(host, hostSize, kFirstList[0].host);
    if (port)
        *port = kFirstList[0].port;
}

void GetDefaultServer2(char* host, size_t hostSize, int* port)
{
    CopyHost(host, hostSize, kSecondList[0].host);
    if (port)
        *port = kSecondList[0].port;
}
