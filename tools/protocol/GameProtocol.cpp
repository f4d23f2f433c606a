/*
 * Finds where each message ends in a byte stream of either direction, builds the server's messages
 * and decodes the client's requests. Framing goes from the command byte to the fixed part and then
 * to the length which that part implies, so a caller can ask again with more bytes while the
 * answer is Incomplete. Writer appends little-endian fields, which makes the order of calls in a
 * builder the layout of its message. The decoders take one whole message and read it through fixed
 * offsets that must match that layout.
 */
#include "tools/protocol/GameProtocol.h"

#include "tools/protocol/KingdomRecorder.h"

#include <algorithm>
#include <cstring>

namespace gameproto {
namespace {

// The length leaves out the command byte, unlike the sizes in ClientFixed, which count the whole
// request.
struct Fixed {
    int command;
    int length;
};
// Bytes after the command byte of each server message.
constexpr Fixed kServerFixed[] = {
    {1, 2},   {2, 2},   {3, 11},  {4, 11},  {6, 2},   {7, 17},  {8, 5},   {10, 6},  {11, 6},  {12, 11},
    {13, 7},  {14, 6},  {15, 9},  {16, 18}, {17, 1},  {18, 5},  {19, 2},  {20, 1},  {21, 7},  {22, 7},
    {23, 2},  {24, 6},  {25, 2},  {26, 1},  {27, 1},  {30, 4},  {31, 15}, {32, 10}, {36, 10}, {40, 1},
    {41, 1},  {42, 1},  {43, 1},  {44, 1},  {45, 1},  {46, 18}, {47, 10}, {48, 1},  {49, 10}, {50, 2},
    {51, 3},  {60, 14}, {61, 4},  {62, 1},  {63, 2},  {81, 80}, {82, 80}, {83, 14}, {120, 2}, {121, 1},
    {123, 1}, {124, 1}, {125, 1},
};

// Reads two bytes without a bounds check, so callers first make sure that both have arrived.
unsigned U16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// Variable part of a server message whose fixed part is complete.
long ServerVariable(const uint8_t* m)
{
    // Offsets count from the command byte. Each fixed part has at least one byte, so m[1] can be
    // read for any command in the table.
    unsigned sub = m[1];
    switch (m[0]) {
    case 7: return U16(m + 16);
    case 8: return U16(m + 4);
    // One 11-byte entry per character, as AreaRefresh writes them: with a count of 2 the message
    // is 7 + 22 = 29 bytes.
    case 10: return 11L * U16(m + 5);
    case 16: return m[18];
    case 17: return sub == 1 ? 8 : (sub == 2 || sub == 3) ? 10 : 0;
    case 20: return sub == 1 ? 20 : sub == 3 ? 6 : sub == 4 ? 8 : 0;
    case 21: return 9L * m[7];
    case 23: return 6L * U16(m + 1);
    case 26: return sub == 1 ? 4 : sub == 2 ? 9 : 0;
    case 27: return sub == 101 ? 0 : 75;
    case 30: return m[4];
    case 40: return sub == 1 ? 6 : sub == 2 ? 12 : 0;
    case 41: return sub == 2 ? 11 : sub == 3 ? 10 : 0;
    case 42: return sub == 3 ? 8 : 0;
    case 43: return 8L * sub;
    case 44: return sub == 3 ? 9 : 0;
    case 48: return sub == 1 ? 8 : sub == 2 ? 2 : 0;
    // The one case that can be negative: an unknown field code gives -1, which FrameServerMessage
    // turns into Invalid.
    case 51: return ServerFieldLength(m[3]);
    case 61: return 22L * m[4];
    case 62: return (sub >= 2 && sub <= 4) ? 2 : 0;
    case 120: return sub == 5 ? static_cast<long>(kAccountRecordSize) : 0;
    default: return 0;
    }
}

// The length is filled in even when bytes are still missing, so the caller can tell how many to
// wait for. Bytes beyond the length belong to the next message and do not matter here.
Frame Need(size_t length, size_t size)
{
    Frame f;
    f.length = length;
    f.status = size >= length ? FrameStatus::Complete : FrameStatus::Incomplete;
    return f;
}

// Leaves the length at 0, which means that too little has arrived to know it.
Frame Incomplete() { return Frame{}; }
Frame Invalid() { return Frame{FrameStatus::Invalid, 0}; }

// The client's request sizes: fixed ones, and those that depend on a sub-code
// or a length field.
int ClientFixed(int command)
{
    // A command whose size varies must stay out of this list, because FrameClientRequest uses a
    // positive result at once and never reaches its own switch. The default of -1 sends it there.
    switch (command) {
    case 1: return 1;
    case 2: return 15;
    case 3: return 6;
    case 5: return 3;
    case 10: return 6;
    case 13: return 1;
    case 14: return 3;
    case 15: return 10;
    case 16: return 3;
    case 18: return 6;
    case 19: return 1;
    case 22: return 8;
    case 25: return 3;
    case 31: return 5;
    case 32: return 4;
    case 36: return 7;
    case 41: return 13;
    case 42: return 13;
    case 44: return 11;
    case 45: return 10;
    case 46: return 8;
    case 47: return 7;
    case 49: return 11;
    case 50: return 4;
    case 51: return 4;
    case 60: return 5;
    case 61: return 5;
    case 64: return 3;
    case 65: return 3;
    case 66: return 15;
    case 81: return 11;
    case 82: return 11;
    case 83: return 3;
    case 91: return 8;
    case 99: return 13;
    case 120: return 23;
    case 121: return 1 + static_cast<int>(kAccountRecordSize);
    case 122: return 36;
    case 125: return 13;
    case 151: return 7;
    default: return -1;
    }
}

// Whole request size by ability number, command byte included. These sizes must agree with the
// ones DecodeAbilityUse switches on, or a request would be framed at one size and refused at
// another.
int AbilityRequestLength(unsigned kind)
{
    switch (kind) {
    case 1: return 10;
    case 3: case 4: case 6: case 7: case 12: case 13: case 29: case 30: case 32: case 34: case 35: return 10;
    case 2: case 5: case 11: case 17: return 7;
    case 14: case 15: case 16: case 31: case 36: return 9;
    default: return 10;
    }
}

}  // namespace

// A linear search through the table; a command that is not listed gives -1, which the framing
// reports as Invalid.
int ServerFixedLength(int command)
{
    for (const auto& f : kServerFixed)
        if (f.command == command)
            return f.length;
    return -1;
}

int ServerFieldLength(int code)
{
    if (code >= 0 && code <= 2) return 12;
    switch (code) {
    case 4: case 6: case 22: case 23: case 24: case 25: case 39: case 41: case 42: case 44: case 45: case 47: return 2;
    case 5: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 18: case 19:
    case 20: case 32: case 33: return 4;
    case 17: case 21: case 28: case 29: case 30: case 40: case 43: return 1;
    case 26: case 27: return 32;
    case 31: return 64;
    case 34: return 120;
    case 35: return 44;
    case 36: return 40;
    case 37: return 240;
    case 38: return 80;
    case 46: return 72;
    case 48: return 22;
    case 70: return static_cast<int>(kCharRecordSize);
    case 71: return static_cast<int>(kCharBlockSize);
    default: return -1;
    }
}

// Codes listed here differ from the server's sizes or are spelled out; the others up to 51 share
// ServerFieldLength. Code 36, for example, takes 5 bytes here but 40 from the server. Codes 70 and
// 71, the whole record and block, are refused in this direction.
int OwnFieldLength(int code)
{
    switch (code) {
    case 0: return -1;
    case 3: return 32;
    case 5: return 4;
    case 28: case 29: return 1;
    case 36: return 5;
    case 51: return 1;
    case 60: return 48;
    case 61: return 35;
    case 62: return 37;
    default:
        return code >= 1 && code <= 51 ? ServerFieldLength(code) : -1;
    }
}

Frame FrameServerMessage(const uint8_t* data, size_t size)
{
    if (size < 1)
        return Incomplete();
    int fixed = ServerFixedLength(data[0]);
    if (fixed < 0)
        return Invalid();
    size_t fixedEnd = 1 + static_cast<size_t>(fixed);
    // ServerVariable reads as far as the last fixed byte, for example m[18] of command 16, so it
    // must not run before the fixed part is complete.
    if (size < fixedEnd)
        return Incomplete();
    long variable = ServerVariable(data);
    if (variable < 0)
        return Invalid();
    // A chat line with 5 bytes of text has 1 + 17 fixed bytes and 5 variable ones, so its length
    // is 23.
    return Need(fixedEnd + static_cast<size_t>(variable), size);
}

Frame FrameClientRequest(const uint8_t* data, size_t size)
{
    if (size < 1)
        return Incomplete();
    // Kingdom commands have their own framing and are handed over first, so an entry for one of
    // them in the tables below would have no effect.
    if (IsKingdomCommand(data[0]))
        return FrameKingdomMessage(data, size);
    int command = data[0];
    int fixed = ClientFixed(command);
    if (fixed > 0)
        return Need(static_cast<size_t>(fixed), size);
    // Each case checks that its sub-code or length field has arrived before reading it. Until then
    // the length is unknown and the result is a plain Incomplete.
    auto needBytes = [&](size_t n) { return size >= n; };
    switch (command) {
    case 7:
        if (!needBytes(18)) return Incomplete();
        return Need(18 + U16(data + 16), size);
    case 8:
        if (!needBytes(6)) return Incomplete();
        return Need(6 + U16(data + 4), size);
    case 17:
        if (!needBytes(2)) return Incomplete();
        // An unknown sub-code gives no length, so the start of the next message cannot be found
        // and the result is Invalid rather than Incomplete.
        return data[1] == 1 ? Need(10, size) : (data[1] == 2 || data[1] == 3) ? Need(12, size) : Invalid();
    case 20:
        if (!needBytes(2)) return Incomplete();
        return data[1] == 1 ? Need(22, size) : (data[1] == 2 || data[1] == 4) ? Need(10, size) : Invalid();
    case 27:
        if (!needBytes(2)) return Incomplete();
        return data[1] == 0 ? Need(2, size) : data[1] == 1 ? Need(14, size) : data[1] <= 3 ? Need(3, size) : Invalid();
    case 30:
        if (!needBytes(2)) return Incomplete();
        // The second byte is the ability number. The length never comes out Invalid here, since
        // unlisted numbers count as 10 bytes.
        return Need(static_cast<size_t>(AbilityRequestLength(data[1])), size);
    case 40:
        if (!needBytes(2)) return Incomplete();
        return data[1] == 1 ? Need(8, size) : data[1] == 2 ? Need(14, size) : Invalid();
    case 52: {
        // The code sits at byte 1 and its data follows, hence the 2 added to the field's size.
        if (!needBytes(2)) return Incomplete();
        int n = OwnFieldLength(data[1]);
        return n < 0 ? Invalid() : Need(2 + static_cast<size_t>(n), size);
    }
    case 62:
        if (!needBytes(2)) return Incomplete();
        return data[1] == 1 ? Need(2, size) : data[1] == 2 ? Need(4, size) : (data[1] == 3 || data[1] == 4) ? Need(6, size) : Invalid();
    case 150:
        if (!needBytes(7)) return Incomplete();
        return Need(7 + U16(data + 5), size);
    default:
        return Invalid();
    }
}

// ---- Writer and reader --------------------------------------------------------------------------

Writer& Writer::U8(unsigned v)
{
    // Keeps the low 8 bits and drops the rest without an error, so values that must saturate have
    // to be clamped before the call.
    m_Bytes.push_back(static_cast<uint8_t>(v));
    return *this;
}
Writer& Writer::U16(unsigned v)
{
    // Low byte first: 0x1234 is stored as 34 12.
    U8(v & 0xFF);
    return U8((v >> 8) & 0xFF);
}
Writer& Writer::U32(uint32_t v)
{
    U16(v & 0xFFFF);
    return U16(v >> 16);
}
Writer& Writer::Raw(const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // An empty vector may hand over a null pointer, and skipping n = 0 keeps it out of the insert.
    if (n)
        m_Bytes.insert(m_Bytes.end(), p, p + n);
    return *this;
}
Writer& Writer::Text(const std::string& text, size_t size)
{
    if (size == 0)
        return *this;
    // One byte is held back so that the field ends in at least one NUL. In a field of 12, "Bob"
    // becomes 3 letters and 9 zeros, and a text of 15 is cut to 11 letters and one zero.
    size_t n = std::min(text.size(), size - 1);
    Raw(text.data(), n);
    return Zeros(size - n);
}
Writer& Writer::Zeros(size_t n)
{
    m_Bytes.insert(m_Bytes.end(), n, 0);
    return *this;
}

unsigned Reader::U8(size_t at) const { return at < m_nSize ? m_pData[at] : 0; }
// A value that runs past the end reads as 0 as a whole, never as half a number. A 0 can therefore
// mean a missing field, which is why the decoders check the size first.
unsigned Reader::U16(size_t at) const { return at + 2 <= m_nSize ? (m_pData[at] | (m_pData[at + 1] << 8)) : 0; }
uint32_t Reader::U32(size_t at) const
{
    return at + 4 <= m_nSize ? (U16(at) | (static_cast<uint32_t>(U16(at + 2)) << 16)) : 0;
}
std::string Reader::Text(size_t at, size_t size) const
{
    std::string s;
    // Stops at the NUL, at the end of the field or at the end of the data, whichever comes first.
    // A field filled to its last byte needs no NUL.
    for (size_t i = 0; i < size && at + i < m_nSize && m_pData[at + i]; ++i)
        s.push_back(static_cast<char>(m_pData[at + i]));
    return s;
}
Bytes Reader::Slice(size_t at, size_t size) const
{
    // Besides giving an empty result, this keeps the subtraction below from wrapping around. A
    // slice that runs past the end is shortened, not padded.
    if (at >= m_nSize)
        return {};
    size_t n = std::min(size, m_nSize - at);
    return Bytes(m_pData + at, m_pData + at + n);
}

// ---- Server to client ----------------------------------------------------------------------------

Bytes Version(unsigned version) { return Writer().U8(1).U16(version).Take(); }
Bytes JoinReply(unsigned objId) { return Writer().U8(2).U16(objId).Take(); }
Bytes EnterMapReply(unsigned x, unsigned y) { return Writer().U8(3).Zeros(3).U16(x).U16(y).Zeros(4).Take(); }

Bytes CharAppear(const CharInView& c)
{
    // The zero byte after the id puts x at offset 4. CharStep has no such byte, so its x is at
    // offset 3, and the two layouts cannot be exchanged although both are 12 bytes long.
    return Writer().U8(4).U16(c.id).U8(0).U16(c.x).U16(c.y).U16(c.definition).U8(c.rankByte).U8(c.colour).Take();
}
Bytes CharGone(unsigned id) { return Writer().U8(6).U16(id).Take(); }

Bytes ChatLine(unsigned speaker, const std::string& name, unsigned kind, const std::string& text)
{
    // The length field has 16 bits, so the text is cut to what the field can announce. Otherwise
    // the receiver would take the surplus for a new message.
    size_t n = std::min<size_t>(text.size(), 0xFFFF);
    return Writer().U8(7).U16(speaker).Text(name, 12).U8(kind).U16(static_cast<unsigned>(n)).Raw(text.data(), n).Take();
}

Bytes AreaRefresh(unsigned x, unsigned y, const std::vector<CharInView>& chars)
{
    Writer w;
    w.U8(10).U16(x).U16(y).U16(static_cast<unsigned>(chars.size()));
    for (const auto& c : chars)
        w.U16(c.id).U16(c.x).U16(c.y).U16(c.definition).U8(c.rankByte).U8(c.colour).U8(c.state);
    return w.Take();
}

Bytes CharStep(const CharInView& c, unsigned gait)
{
    return Writer().U8(12).U16(c.id).U16(c.x).U16(c.y).U16(c.definition).U8(c.rankByte).U8(c.colour).U8(gait).Take();
}

Bytes SessionAnswer(unsigned sub, unsigned value) { return Writer().U8(50).U8(sub).U8(value).Take(); }

Bytes CharField(unsigned id, unsigned code, const Bytes& field)
{
    // The field carries no length of its own. It must be exactly ServerFieldLength(code) bytes, or
    // the receiver loses its place in the stream.
    return Writer().U8(51).U16(id).U8(code).Raw(field).Take();
}

Bytes LoginAnswer(unsigned code, unsigned value, const Bytes& record)
{
    Writer w;
    w.U8(120).U8(code);
    if (code == 5) {
        w.U8(value);
        Bytes r = record;
        // Framing expects exactly 341 bytes after code 5, so a shorter record is filled with zeros
        // and a longer one is cut. The copy leaves the caller's record as it was.
        r.resize(kAccountRecordSize, 0);
        w.Raw(r);
    } else {
        w.U8(value);
    }
    return w.Take();
}

// Fits only commands whose fixed part is one byte and which have no variable part for this code.
Bytes Answer(unsigned command, unsigned code) { return Writer().U8(command).U8(code).Take(); }

// ---- Client to server -----------------------------------------------------------------------------

bool DecodeLogin(const Bytes& m, LoginRequest* out)
{
    // 1 command byte, 12 for the id and 10 for the password make 23. As in the other decoders, a
    // refused message leaves *out unchanged.
    if (m.size() != 23 || m[0] != 120)
        return false;
    Reader r(m);
    out->id = r.Text(1, 12);
    out->password = r.Text(13, 10);
    return true;
}

bool DecodeJoin(const Bytes& m, JoinRequest* out)
{
    if (m.size() != 15 || m[0] != 2)
        return false;
    Reader r(m);
    out->fixedValue = r.U16(1);
    out->name = r.Text(3, 12);
    return true;
}

bool DecodeSessionState(const Bytes& m, SessionState* out)
{
    if (m.size() != 4 || m[0] != 50)
        return false;
    Reader r(m);
    out->code = r.U8(1);
    out->value = r.U16(2);
    return true;
}

bool DecodeMapEntry(const Bytes& m, MapEntry* out)
{
    if (m.size() != 6 || m[0] != 3)
        return false;
    Reader r(m);
    out->mapByte = r.U8(1);
    out->x = r.U16(2);
    out->y = r.U16(4);
    return true;
}

bool DecodeStep(const Bytes& m, Step* out)
{
    if (m.size() != 6 || m[0] != 10)
        return false;
    Reader r(m);
    out->x = r.U16(1);
    out->y = r.U16(3);
    out->gait = r.U8(5);
    return true;
}

bool DecodeFieldRequest(const Bytes& m, FieldRequest* out)
{
    if (m.size() != 4 || m[0] != 51)
        return false;
    Reader r(m);
    out->id = r.U16(1);
    out->code = r.U8(3);
    return true;
}

bool DecodeOwnField(const Bytes& m, OwnField* out)
{
    if (m.size() < 2 || m[0] != 52)
        return false;
    // The same table as in the framing, so a message framed as command 52 also passes here. The
    // size test above makes m[1] readable.
    int n = OwnFieldLength(m[1]);
    if (n < 0 || m.size() != 2 + static_cast<size_t>(n))
        return false;
    out->code = m[1];
    out->data.assign(m.begin() + 2, m.end());
    return true;
}

bool DecodeChat(const Bytes& m, ChatRequest* out)
{
    // The 18 bytes of the head must be present before the text length at offset 16 means anything.
    if (m.size() < 18 || m[0] != 7)
        return false;
    Reader r(m);
    size_t n = r.U16(16);
    // The announced length must match exactly, so a cut text and trailing bytes are both refused.
    if (m.size() != 18 + n)
        return false;
    out->speaker = r.U16(1);
    out->name = r.Text(3, 12);
    out->kind = r.U8(15);
    // Copied by size, not up to a NUL, so zero bytes inside the text are kept, unlike in the name.
    out->text.assign(m.begin() + 18, m.end());
    return true;
}

}  // namespace gameproto
