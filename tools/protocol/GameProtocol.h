// The game protocol as the test peers see it: how each message of either
// direction is framed (one command byte, a fixed part, a variable part that the
// fixed part announces), encoders of the server's messages and decoders of the
// client's requests. Independent of the client's own code, so that tests can
// hold one against the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gameproto {

using Bytes = std::vector<uint8_t>;

constexpr int kVersion = 149;
constexpr size_t kAccountRecordSize = 341;
constexpr size_t kCharRecordSize = 696;
constexpr size_t kCharBlockSize = 204;

enum class FrameStatus { Incomplete, Complete, Invalid };
struct Frame {
    FrameStatus status = FrameStatus::Incomplete;
    size_t length = 0;  // the whole message's length once it is known
};

// Server to client: fixed-part length of a command (-1: the command is not sent
// by the server), and the framing of the message at the start of `data`.
int ServerFixedLength(int command);
// Size of a command-51 field by its code, -1 for a code that is not sent.
int ServerFieldLength(int code);
Frame FrameServerMessage(const uint8_t* data, size_t size);

// Client to server. Command 30's ability requests share the command with the
// attack and hit reports; they are framed by the ability's form (10, 7 or 9
// bytes), which misframes the 10-byte hit-by-ability report of the 7- and 9-byte
// abilities: nothing the test peers answer uses those.
Frame FrameClientRequest(const uint8_t* data, size_t size);
// The size command 52 carries for a field code (the bytes after the code), -1 when none.
int OwnFieldLength(int code);

// ---- Little-endian building and reading ---------------------------------------------------------
class Writer {
public:
    Writer& U8(unsigned v);
    Writer& U16(unsigned v);
    Writer& U32(uint32_t v);
    Writer& Raw(const void* data, size_t n);
    Writer& Raw(const Bytes& b) { return Raw(b.data(), b.size()); }
    // A text in a fixed field: at most size - 1 bytes, NUL-padded.
    Writer& Text(const std::string& text, size_t size);
    Writer& Zeros(size_t n);
    Bytes Take() { return std::move(m_Bytes); }
    const Bytes& Get() const { return m_Bytes; }

private:
    Bytes m_Bytes;
};

// Reads at fixed offsets; outside the bytes it gives 0 and an empty text.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}
    explicit Reader(const Bytes& b) : Reader(b.data(), b.size()) {}
    unsigned U8(size_t at) const;
    unsigned U16(size_t at) const;
    uint32_t U32(size_t at) const;
    int I16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    // The text of a fixed field, up to its first NUL.
    std::string Text(size_t at, size_t size) const;
    Bytes Slice(size_t at, size_t size) const;
    size_t Size() const { return m_nSize; }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
};

// ---- Server to client ---------------------------------------------------------------------------
Bytes Version(unsigned version);
Bytes JoinReply(unsigned objId);
Bytes EnterMapReply(unsigned x, unsigned y);
struct CharInView {
    unsigned id = 0, x = 0, y = 0, definition = 0, rankByte = 0, colour = 0, state = 0;
};
Bytes CharAppear(const CharInView& c);
Bytes CharGone(unsigned id);
// A chat packet: 17-byte head (speaker, name, kind, text length), then the text.
Bytes ChatLine(unsigned speaker, const std::string& name, unsigned kind, const std::string& text);
Bytes AreaRefresh(unsigned x, unsigned y, const std::vector<CharInView>& chars);
Bytes CharStep(const CharInView& c, unsigned gait);
Bytes SessionAnswer(unsigned sub, unsigned value);
Bytes CharField(unsigned id, unsigned code, const Bytes& field);
// Code 5 carries the value byte and the 341-byte account record.
Bytes LoginAnswer(unsigned code, unsigned value = 0, const Bytes& record = {});
Bytes Answer(unsigned command, unsigned code);  // 121, 123, 124, 125

// ---- Client to server ------------------------------------------------------------------------------
struct LoginRequest {
    std::string id, password;
};
bool DecodeLogin(const Bytes& m, LoginRequest* out);
struct JoinRequest {
    unsigned fixedValue = 0;
    std::string name;
};
bool DecodeJoin(const Bytes& m, JoinRequest* out);
struct SessionState {
    unsigned code = 0, value = 0;
};
bool DecodeSessionState(const Bytes& m, SessionState* out);
struct MapEntry {
    unsigned mapByte = 0, x = 0, y = 0;
};
bool DecodeMapEntry(const Bytes& m, MapEntry* out);
struct Step {
    unsigned x = 0, y = 0, gait = 0;
};
bool DecodeStep(const Bytes& m, Step* out);
struct FieldRequest {
    unsigned id = 0, code = 0;
};
bool DecodeFieldRequest(const Bytes& m, FieldRequest* out);
struct OwnField {
    unsigned code = 0;
    Bytes data;
};
bool DecodeOwnField(const Bytes& m, OwnField* out);
struct ChatRequest {
    unsigned speaker = 0, kind = 0;
    std::string name, text;
};
bool DecodeChat(const Bytes& m, ChatRequest* out);

// Account record layout (both the sign-up record and the log-in answer's record).
namespace account {
constexpr size_t kId = 4, kIdSize = 17;
constexpr size_t kHolder = 21, kHolderSize = 12;
constexpr size_t kPassword = 33, kPasswordSize = 10;
constexpr size_t kResident = 43, kResidentSize = 15;
constexpr size_t kGrade = 193;
constexpr size_t kSlotClasses = 293;
constexpr size_t kSlotNames = 299;
constexpr size_t kSlotLevels = 335;
}  // namespace account

}  // namespace gameproto
