// A local patch server for tests and for trying the updater: it serves a folder of
// new program files and archive members over the patch protocol on 127.0.0.1, and
// can be told to misbehave per command. See main.cpp for the command line.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace patchserver {

// How the server answers one command.
struct Mode {
    enum Kind { Normal, Chunked, Stall, Close, Extra, Gated, Ahead };
    Kind kind = Normal;
    int chunk = 0;    // Chunked, Gated and Ahead: bytes per write
    int delayMs = 0;  // Chunked: pause between writes
    int64_t bytes = -1;  // Stall/Close: bytes sent before stalling or closing (-1 = none for stall)
    int extra = 0;    // Extra: surplus bytes appended to the reply
};

// Damage done to the archive list (replies 5 and 6 stay consistent with it
// unless the damage is the inconsistency itself).
enum class ListDamage {
    None,
    CountBeyondSize,  // reply 5 announces more records than the list size holds
    TooMany,          // 3001 records
    NameWithoutNul,   // the first record's name fills its field without a NUL
    Duplicate,        // the first name listed again in upper case
    NegativeSize,     // the first member's size is negative
    ZeroSize,         // an extra member of no bytes
    HugeSize,         // reply 5 announces a list of almost 2 GB
    Past32Bit,        // members whose sizes together pass the archive's 32-bit offsets
    EmptyName,        // the first record's name is empty
};

struct Program {
    std::string name;     // "Bramwold.exe" or "Zarn.exe"
    uint32_t stamp = 0;
    std::vector<uint8_t> data;
};

struct Member {
    std::string name;
    int32_t size = 0;  // as listed (may differ from data for damaged lists)
    uint32_t stamp1 = 0, stamp2 = 0;
    std::vector<uint8_t> data;
    std::vector<uint8_t> rawName;  // when set, the name field's 31 bytes as listed
    // Served as `size` bytes made as they are sent (GeneratedByte), not from `data`:
    // a member of any size that the server does not hold in memory.
    bool generated = false;
};

// Byte `at` of a generated member.
inline uint8_t GeneratedByte(int64_t at) { return (uint8_t)((at * 131) ^ (at >> 12)); }

struct Content {
    Program programs[2];  // [0] "Bramwold.exe" (commands 1, 2), [1] "Zarn.exe" (3, 4)
    std::vector<Member> members;
};

// Reads DIR/manifest: lines "program NAME a.b.c.d" (file DIR/NAME),
// "member NAME STAMP1 STAMP2" (file DIR/members/NAME) and "generated NAME SIZE
// STAMP1 STAMP2" (SIZE bytes made as they are sent), in list order; '#' starts a
// comment. Returns false with a reason.
bool LoadContent(const std::string& dir, Content& out, std::string& error);

// "normal", "chunk:SIZE:MS", "stall", "stall:K", "close:K", "extra:N",
// "gate:SIZE" (pieces of SIZE bytes, each sent only when Server::ReleasePiece
// lets it go: for a test in the same process), and "ahead:SIZE" (command 7 only:
// a member's reply is followed at once by the next listed member's, as if its
// request had come, all in pieces of SIZE bytes that run across the two; a later
// request for a member already sent gets nothing).
bool ParseMode(const std::string& text, Mode& out);
bool ParseListDamage(const std::string& text, ListDamage& out);

class Server {
public:
    Server(Content content, ListDamage damage);
    ~Server();

    void SetMode(int command, const Mode& mode);
    // Binds 127.0.0.1:port (0 = any); false when it cannot.
    bool Listen(int port);
    int Port() const { return m_port; }
    // Serves one connection after another until Stop.
    void Run();
    void Stop() { m_stop = true; }
    // Lets the next piece of a gated reply go.
    void ReleasePiece() { ++m_released; }
    // "cmd N" or "cmd 7 NAME" per request received, in order; also appended to
    // the log file when one is set.
    std::vector<std::string> Log() const;
    void SetLogFile(const std::string& path) { m_logFile = path; }
    void SetEcho(bool echo) { m_echo = echo; }
    int Connections() const { return m_connections; }

private:
    void Serve(int fd);
    bool Reply(int fd, int command, const uint8_t* bytes, size_t length);
    bool SendGenerated(int fd, const Member& member);
    void Record(const std::string& line);
    std::vector<uint8_t> ListBytes(int32_t& count, int32_t& size) const;

    Content m_content;
    ListDamage m_damage;
    Mode m_modes[8];
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_released{0};
    int m_gatedSent = 0;  // pieces of gated replies sent; the serving thread's own
    mutable std::mutex m_logLock;
    std::vector<std::string> m_log;
    std::string m_logFile;
    bool m_echo = false;
};

}  // namespace patchserver
