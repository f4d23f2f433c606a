/*
 * Answers patch requests over TCP, one connection at a time, from content that LoadContent reads
 * into memory out of a folder. The constructor applies most list damage to its own copy of that
 * content, and ListBytes applies the rest as it builds the list. SetMode and Listen come before
 * Run, which accepts a connection and hands it to Serve. Serve reads a request, logs it and picks
 * the bytes, and Reply sends them in the manner set for that command. A false result from a send
 * or receive ends the connection. The waiting loops watch m_stop, so another thread can end Run.
 */
#include "tools/patchserver/PatchServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace patchserver {

namespace {

// Stores v low byte first, whatever the host's byte order: 0x01000007 becomes 07 00 00 01. The
// four bytes from at must already exist in out.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = (uint8_t)(v >> (8 * i));
}

// Replaces whatever out held. An existing empty file succeeds with no bytes; a file that cannot be
// opened leaves out as it was.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool ParseStamp(const std::string& text, uint32_t& out) {
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return false;
    out = ((a & 0xFF) << 24) | ((b & 0xFF) << 16) | ((c & 0xFF) << 8) | (d & 0xFF);
    return true;
}

// Writes everything or fails; a peer gone away is not a signal.
bool SendAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        // The kernel may take only part of the buffer, so the loop goes on from the first unsent
        // byte.
        p += k;
        n -= (size_t)k;
    }
    return true;
}

// Reads exactly n bytes; false on end of stream or error.
bool RecvAll(int fd, uint8_t* p, size_t n, const std::atomic<bool>& stop) {
    while (n > 0) {
        pollfd pfd{fd, POLLIN, 0};
        // The 50 ms limit bounds how long a silent peer can delay the look at stop. A timeout is
        // no failure; the loop just polls again.
        int r = ::poll(&pfd, 1, 50);
        if (stop) return false;
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        ssize_t k = ::recv(fd, p, n, 0);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= (size_t)k;
    }
    return true;
}

// Waits until the peer goes away (or the server stops), reading and dropping
// whatever it sends: a stalled server keeps the connection open and silent.
void WaitForPeer(int fd, const std::atomic<bool>& stop) {
    uint8_t sink[512];
    while (!stop) {
        pollfd pfd{fd, POLLIN, 0};
        int r = ::poll(&pfd, 1, 50);
        if (r <= 0) continue;
        // Zero means the peer closed its side and a negative value an error; either ends the wait.
        if (::recv(fd, sink, sizeof sink, 0) <= 0) return;
    }
}

}  // namespace

bool LoadContent(const std::string& dir, Content& out, std::string& error) {
    // Starts from empty content, so nothing of an earlier load remains. A program without a
    // manifest line keeps stamp 0 and no data. After a failure out may hold the lines read so far.
    out = Content{};
    out.programs[0].name = "Bramwold.exe";
    out.programs[1].name = "Zarn.exe";
    std::ifstream in(dir + "/manifest");
    if (!in) {
        error = "cannot open " + dir + "/manifest";
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Cuts at the first '#' anywhere in the line, so a file name cannot contain one. A line
        // left blank is skipped below but still counts in lineNo.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string kind, name;
        if (!(words >> kind)) continue;
        words >> name;
        if (kind == "program") {
            std::string stamp;
            words >> stamp;
            int which = name == "Bramwold.exe" ? 0 : name == "Zarn.exe" ? 1 : -1;
            if (which < 0 || !ParseStamp(stamp, out.programs[which].stamp) ||
                !ReadFile(dir + "/" + name, out.programs[which].data)) {
                error = "bad program line " + std::to_string(lineNo);
                return false;
            }
        } else if (kind == "member") {
            Member m;
            m.name = name;
            if (!(words >> m.stamp1 >> m.stamp2) || name.empty() || !ReadFile(dir + "/members/" + name, m.data)) {
                error = "bad member line " + std::to_string(lineNo);
                return false;
            }
            // The listed size starts out equal to the real one; only the damage applied in the
            // Server constructor makes them differ.
            m.size = (int32_t)m.data.size();
            out.members.push_back(std::move(m));
        } else if (kind == "generated") {
            Member m;
            m.name = name;
            long long size = -1;
            // The size is read as a wider type and checked before it is narrowed, because Member
            // keeps it in a signed 32-bit field. The preset -1 is outside the accepted range.
            if (!(words >> size >> m.stamp1 >> m.stamp2) || name.empty() || size < 0 || size > 0x7FFFFFFF) {
                error = "bad generated line " + std::to_string(lineNo);
                return false;
            }
            m.size = (int32_t)size;
            m.generated = true;
            out.members.push_back(std::move(m));
        } else {
            error = "unknown line " + std::to_string(lineNo);
            return false;
        }
    }
    return true;
}

bool ParseMode(const std::string& text, Mode& out) {
    // Resets first, so fields the text does not set keep their defaults, and refused text leaves a
    // normal mode in out.
    out = Mode{};
    int a = 0, b = 0;
    long long k = 0;
    char tail;
    if (text == "normal") return true;
    if (text == "stall") {
        // Plain "stall" leaves bytes at -1, which Reply turns into sending nothing.
        out.kind = Mode::Stall;
        return true;
    }
    // As in ParseStamp, the extra %c refuses trailing text. "chunk:512:20" gives pieces of 512
    // bytes, 20 ms apart. A piece size of 0 is refused because the sending loop in Reply would
    // never advance.
    if (std::sscanf(text.c_str(), "chunk:%d:%d%c", &a, &b, &tail) == 2 && a > 0 && b >= 0) {
        out.kind = Mode::Chunked;
        out.chunk = a;
        out.delayMs = b;
        return true;
    }
    if (std::sscanf(text.c_str(), "stall:%lld%c", &k, &tail) == 1 && k >= 0) {
        out.kind = Mode::Stall;
        out.bytes = k;
        return true;
    }
    if (std::sscanf(text.c_str(), "close:%lld%c", &k, &tail) == 1 && k >= 0) {
        out.kind = Mode::Close;
        out.bytes = k;
        return true;
    }
    if (std::sscanf(text.c_str(), "gate:%d%c", &a, &tail) == 1 && a > 0) {
        out.kind = Mode::Gated;
        out.chunk = a;
        return true;
    }
    if (std::sscanf(text.c_str(), "ahead:%d%c", &a, &tail) == 1 && a > 0) {
        out.kind = Mode::Ahead;
        out.chunk = a;
        return true;
    }
    if (std::sscanf(text.c_str(), "extra:%d%c", &a, &tail) == 1 && a > 0) {
        out.kind = Mode::Extra;
        out.extra = a;
        return true;
    }
    return false;
}

bool ParseListDamage(const std::string& text, ListDamage& out) {
    static const std::pair<const char*, ListDamage> kNames[] = {
        {"none", ListDamage::None},
        {"count-beyond-size", ListDamage::CountBeyondSize},
        {"3001", ListDamage::TooMany},
        {"no-nul", ListDamage::NameWithoutNul},
        {"duplicate", ListDamage::Duplicate},
        {"negative-size", ListDamage::NegativeSize},
        {"zero-size", ListDamage::ZeroSize},
        {"huge-size", ListDamage::HugeSize},
        {"past-32bit", ListDamage::Past32Bit},
        {"empty-name", ListDamage::EmptyName},
    };
    // Names must match exactly, including case. An unknown name leaves out unchanged.
    for (auto& [name, value] : kNames) {
        if (text == name) {
            out = value;
            return true;
        }
    }
    return false;
}

// Takes over the content and alters its member list before anything is served, so replies 5, 6 and
// 7 all work from the same altered list. CountBeyondSize and HugeSize fall to the default case
// here, as they concern only the announced numbers.
Server::Server(Content content, ListDamage damage) : m_content(std::move(content)), m_damage(damage) {
    auto& members = m_content.members;
    switch (m_damage) {
        case ListDamage::TooMany:
            members.clear();
            for (int i = 0; i < 3001; ++i) {
                char name[16];
                // Names run from m0000.bin to m3000.bin, each with one byte of data, so the real
                // list is 3001 * 60 = 180060 bytes long.
                std::snprintf(name, sizeof name, "m%04d.bin", i);
                members.push_back(Member{name, 1, 1, 1, {0x5A}, {}});
            }
            break;
        case ListDamage::NameWithoutNul:
            if (members.empty()) members.push_back(Member{"x", 1, 1, 1, {1}, {}});
            // Only the listed name changes: ListBytes prefers rawName, while Serve still looks
            // members up by name.
            members[0].rawName.assign(31, 'A');
            break;
        case ListDamage::Duplicate:
            if (!members.empty()) {
                // A separate copy is needed, since its name is changed while the first entry keeps
                // its own. With an empty list there is nothing to repeat and the list stays empty.
                Member dup = members[0];
                for (char& c : dup.name) c = (char)std::toupper((unsigned char)c);
                members.push_back(dup);
            }
            break;
        case ListDamage::NegativeSize:
            if (members.empty()) members.push_back(Member{"x", 1, 1, 1, {1}, {}});
            // Only the listed number changes; a request for this member still gets all of its
            // data.
            members[0].size = -5;
            break;
        case ListDamage::ZeroSize:
            members.push_back(Member{"empty.bin", 0, 7, 7, {}, {}});
            break;
        case ListDamage::Past32Bit:
            // Each size fits a signed 32-bit number, but the two add up to 0xC0000000, which is
            // beyond 0x7FFFFFFF. They hold no data, so a request for either gets an empty reply.
            members.push_back(Member{"big1.bin", 0x60000000, 1, 1, {}, {}});
            members.push_back(Member{"big2.bin", 0x60000000, 1, 1, {}, {}});
            break;
        case ListDamage::EmptyName:
            if (members.empty()) members.push_back(Member{"x", 1, 1, 1, {1}, {}});
            members[0].rawName.assign(31, 0);
            break;
        default:
            break;
    }
}

Server::~Server() {
    if (m_listen >= 0) ::close(m_listen);
}

void Server::SetMode(int command, const Mode& mode) {
    // Other command numbers are ignored, which keeps the index within m_modes. The modes are read
    // without a lock while serving, so set them before Run.
    if (command >= 1 && command <= 7) m_modes[command] = mode;
}

bool Server::Listen(int port) {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0) return false;
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons((uint16_t)port);
    // Binding to the loopback address keeps the server out of reach of other machines.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, (sockaddr*)&addr, sizeof addr) < 0 || ::listen(m_listen, 8) < 0) return false;
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, (sockaddr*)&addr, &len);
    // With port 0 the system picks a free port, so the real number has to be read back from the
    // bound socket.
    m_port = ntohs(addr.sin_port);
    return true;
}

void Server::Run() {
    while (!m_stop) {
        pollfd pfd{m_listen, POLLIN, 0};
        // Polling before accept keeps the loop from blocking for good, so Stop takes effect within
        // about 50 ms when no connection is waiting.
        if (::poll(&pfd, 1, 50) <= 0) continue;
        int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0) continue;
        ++m_connections;
        // Turns off the delay TCP puts on small writes, so the pieces of a chunked reply leave
        // when they are written and are not gathered up.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Serve(fd);
        ::close(fd);
    }
}

std::vector<std::string> Server::Log() const {
    // Returns a copy made under the lock, so a caller may read it while the serving thread goes on
    // recording.
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_log;
}

void Server::Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_logLock);
    m_log.push_back(line);
    if (m_echo) std::fprintf(stderr, "%s\n", line.c_str());
    if (!m_logFile.empty()) {
        // Opened and closed for each line, so a reader of the file sees every finished line while
        // the server runs.
        if (FILE* f = std::fopen(m_logFile.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
}

// Builds one 60-byte record per member, zero where nothing is written. count and size are what
// reply 5 announces and may be damaged; the returned bytes are always the real list.
std::vector<uint8_t> Server::ListBytes(int32_t& count, int32_t& size) const {
    const auto& members = m_content.members;
    std::vector<uint8_t> list(members.size() * 60, 0);
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        size_t at = i * 60;
        list[at] = 1;
        // A raw name may fill all 31 bytes of the field, whereas an ordinary name is cut to 30 so
        // that a zero byte always ends it.
        if (!m.rawName.empty())
            std::memcpy(&list[at + 1], m.rawName.data(), std::min<size_t>(31, m.rawName.size()));
        else
            std::memcpy(&list[at + 1], m.name.data(), std::min<size_t>(30, m.name.size()));
        list[at + 32] = (uint8_t)i;
        list[at + 33] = (uint8_t)(i >> 8);
        PutU32(list, at + 40, (uint32_t)m.size);
        PutU32(list, at + 44, (uint32_t)m.size);
        PutU32(list, at + 52, m.stamp1);
        PutU32(list, at + 56, m.stamp2);
    }
    count = (int32_t)members.size();
    size = (int32_t)list.size();
    // Three members give a size of 180 with a count of 8, so the announced records do not fit the
    // announced size.
    if (m_damage == ListDamage::CountBeyondSize) count += 5;
    if (m_damage == ListDamage::HugeSize) size = 0x7FFFFFF0;
    return list;
}

// True means the connection can take another request; false makes Serve return and Run close the
// socket. The command must be 1 to 7, as it indexes m_modes.
bool Server::Reply(int fd, int command, const uint8_t* bytes, size_t length) {
    const Mode& mode = m_modes[command];
    switch (mode.kind) {
        case Mode::Normal:
            return SendAll(fd, bytes, length);
        case Mode::Chunked:
        case Mode::Ahead:
            // The last piece is whatever remains: 10 bytes in pieces of 4 go out as 4, 4 and 2. An
            // empty reply sends nothing and succeeds.
            for (size_t at = 0; at < length; at += (size_t)mode.chunk) {
                if (at > 0 && mode.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(mode.delayMs));
                if (!SendAll(fd, bytes + at, std::min(length - at, (size_t)mode.chunk))) return false;
            }
            return true;
        case Mode::Stall: {
            // The negative default is tested before the cast, which would otherwise turn it into a
            // huge length and send the whole reply.
            size_t n = mode.bytes < 0 ? 0 : std::min(length, (size_t)mode.bytes);
            SendAll(fd, bytes, n);
            WaitForPeer(fd, m_stop);
            return false;
        }
        case Mode::Close: {
            size_t n = std::min(length, (size_t)mode.bytes);
            SendAll(fd, bytes, n);
            return false;
        }
        case Mode::Gated:
            for (size_t at = 0; at < length; at += (size_t)mode.chunk) {
                while (m_released <= m_gatedSent && !m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // Both counters run on across replies and connections, so pieces released early
                // are credit for later ones. The stop test comes first because the wait also ends
                // on Stop, without a release.
                if (m_stop || !SendAll(fd, bytes + at, std::min(length - at, (size_t)mode.chunk))) return false;
                ++m_gatedSent;
            }
            return true;
        case Mode::Extra: {
            // In one piece with the reply, as a server that miscounts would send it.
            std::vector<uint8_t> more(bytes, bytes + length);
            more.insert(more.end(), (size_t)mode.extra, 0xEE);
            return SendAll(fd, more.data(), more.size());
        }
    }
    return false;
}

// Fills and sends one buffer of 1 MiB at a time, so memory use does not grow with the member:
// 2500000 bytes go out as 1048576, 1048576 and 402848. It sends directly, not through Reply, so
// the mode of command 7 does not shape it.
bool Server::SendGenerated(int fd, const Member& member) {
    std::vector<uint8_t> piece(1 << 20);
    for (int64_t at = 0; at < member.size;) {
        size_t n = (size_t)std::min<int64_t>((int64_t)piece.size(), member.size - at);
        for (size_t i = 0; i < n; ++i) piece[i] = GeneratedByte(at + (int64_t)i);
        if (!SendAll(fd, piece.data(), n)) return false;
        at += (int64_t)n;
    }
    return true;
}

void Server::Serve(int fd) {
    // Members an "ahead" reply has already sent on this connection.
    std::vector<bool> sentAhead(m_content.members.size(), false);
    for (;;) {
        uint8_t request[52];
        // Each request begins with 20 bytes, of which only the first four are used, as the command
        // number with its low byte first. Command 7 alone brings 32 more bytes, the name.
        if (!RecvAll(fd, request, 20, m_stop)) return;
        uint32_t command = request[0] | (request[1] << 8) | (request[2] << 16) | ((uint32_t)request[3] << 24);
        std::vector<uint8_t> reply;
        // Member and program bodies are sent from where they are kept.
        const std::vector<uint8_t>* body = &reply;
        if (command == 7) {
            if (!RecvAll(fd, request + 20, 32, m_stop)) return;
            std::string name;
            for (int i = 20; i < 52 && request[i] != 0; ++i) {
                unsigned char c = request[i];
                // Spaces, backslashes and bytes outside printable ASCII are logged in hex, so "a
                // b" becomes a\x20b. A name thus stays one word on one line, and an escape cannot
                // be confused with a literal backslash.
                if (c >= 0x21 && c < 0x7F && c != '\\') {
                    name += (char)c;
                } else {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\x%02X", c);
                    name += esc;
                }
            }
            Record("cmd 7 " + name);
            const Member* found = nullptr;
            size_t at = 0;
            for (; at < m_content.members.size(); ++at) {
                const Member& m = m_content.members[at];
                // The limit of 32 keeps the comparison inside the request, whose name field need
                // not end in a zero byte. Case counts, and the first match in list order wins.
                if (std::strncmp(m.name.c_str(), (const char*)request + 20, 32) == 0) {
                    found = &m;
                    break;
                }
            }
            // An unknown name gets no answer: the protocol has none for it.
            if (!found) {
                WaitForPeer(fd, m_stop);
                return;
            }
            body = &found->data;
            // Tested before the ahead mode, so a generated member is sent in full even when the
            // member before it has marked it as sent.
            if (found->generated) {
                if (!SendGenerated(fd, *found)) return;
                continue;
            }
            if (m_modes[7].kind == Mode::Ahead) {
                // With members A, B and C, a request for A sends A and B together, the request for
                // B is logged but gets nothing, and C is then sent as usual. The marks last for
                // one connection.
                if (sentAhead[at]) continue;
                sentAhead[at] = true;
                reply = found->data;
                if (at + 1 < m_content.members.size() && !sentAhead[at + 1]) {
                    sentAhead[at + 1] = true;
                    const std::vector<uint8_t>& next = m_content.members[at + 1].data;
                    reply.insert(reply.end(), next.begin(), next.end());
                }
                body = &reply;
            }
        } else {
            Record("cmd " + std::to_string(command));
            int32_t count = 0, size = 0;
            switch (command) {
                case 1:
                case 3: {
                    const Program& p = m_content.programs[command == 1 ? 0 : 1];
                    reply.assign(8, 0);
                    PutU32(reply, 0, p.stamp);
                    PutU32(reply, 4, (uint32_t)p.data.size());
                    break;
                }
                case 2:
                case 4:
                    body = &m_content.programs[command == 2 ? 0 : 1].data;
                    break;
                case 5:
                    // Called for count and size only; building the list here too keeps the
                    // announcement in step with reply 6.
                    ListBytes(count, size);
                    reply.assign(8, 0);
                    PutU32(reply, 0, (uint32_t)count);
                    PutU32(reply, 4, (uint32_t)size);
                    break;
                case 6:
                    reply = ListBytes(count, size);
                    break;
                default:
                    // An unknown command is left unanswered until the peer goes away. Returning
                    // here also keeps its number from reaching Reply as an index.
                    WaitForPeer(fd, m_stop);
                    return;
            }
        }
        if (!Reply(fd, (int)command, body->data(), body->size())) return;
    }
}

}  // namespace patchserver
