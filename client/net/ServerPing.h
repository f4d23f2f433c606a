// The round-trip time to a server by ICMP echo over a raw socket, and the choice
// of the fastest server of a list. Nothing in the client calls these; a raw
// socket needs the right to open one (CAP_NET_RAW), and without it the ping
// fails cleanly with -1.
#pragma once

#include "platform/Windows.h"

#include <cstddef>
#include <cstdint>

constexpr int kEchoRequestSize = 44;
constexpr int kEchoCount = 5;
// What an echo that gets no usable answer counts.
constexpr int kEchoLostMs = 1000;
constexpr int kFastEnoughMs = 600;

// The one's-complement sum of the 16-bit words (an odd last byte added as is),
// folded twice and complemented.
uint16_t IcmpChecksum(const BYTE* data, size_t length);
// Type 8, code 0, checksum, identifier, sequence, time stamp, 32 filler bytes 0x45.
void BuildEchoRequest(BYTE* out44, uint16_t identifier, uint16_t sequence, DWORD tick);

enum class EchoReply {
    Answer,    // an echo reply to this process: *ms is its round-trip time
    TooShort,  // too few bytes to hold an echo reply with its time stamp
    NotEcho,   // another ICMP type
    Stray,     // an echo reply to someone else
};
EchoReply EvaluateEchoReply(const BYTE* data, size_t length, uint16_t identifier, DWORD now, int* ms);

// The average round-trip time in ms over five echoes, -1 on failure. With
// `winsockStarted` 0 the function starts and ends Winsock itself.
int PingHost(int winsockStarted, const char* host);

// The two server lists: the fastest server of the list answering in 600 ms or
// less (1, ties to the later one), or 0 with the outputs untouched.
int ChooseFastestServer(char* host, size_t hostSize, int* port);
int ChooseFastestServer2(char* host, size_t hostSize, int* port);
// The list's first entry.
void GetDefaultServer(char* host, size_t hostSize, int* port);
void GetDefaultServer2(char* host, size_t hostSize, int* port);

// The choice over any list, with the ping given (tests).
struct PingServer {
    const char* host;
    int port;
};
int ChooseFastest(const PingServer* servers, int count, int (*ping)(int, const char*), char* host, size_t hostSize,
                  int* port);
