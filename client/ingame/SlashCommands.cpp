/*
 * Turns a chat line that begins with a slash into a request to the server. ParseSlashCommand cuts
 * off the command word and hands the rest of the line to one of the Send methods. These check the
 * operator flag where the command needs it and pack the text into a payload, mostly fixed-size
 * records filled by TakeNames. SendCommand8 then puts the message head in front and sends it.
 */
#include "client/ingame/ChatLine.h"

#include "client/ingame/MessageLine.h"
#include "client/net/WireBytes.h"
#include "client/ui/EditWnd.h"
#include "client/ui/Window.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The longest word, delghost, fills all eight bytes, so a word has no room for a terminator and
// must be compared by size, not as a C string.
constexpr int kWordSize = 8;
// Teleport tokens live in five slots of 20 bytes.
constexpr int kTokenSlots = 5;
// A token may have at most 19 bytes, which leaves the last zero of its slot as the terminator.
constexpr int kTokenSize = 20;

bool IsBlank(char c) { return c == ' '; }

// The 8-byte command word as typed: up to the first blank, lower-cased in A to Z.
// Returns the bytes taken.
int TakeWord(const char* line, char (&word)[kWordSize])
{
    // WordIs compares all eight bytes, so the unused ones must be zero.
    std::memset(word, 0, sizeof word);
    int n = 0;
    while (n < kWordSize && line[n] != '\0' && !IsBlank(line[n])) {
        char c = line[n];
        word[n] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        ++n;
    }
    return n;
}

// Pads the name with zeros to the full word size, so a mere prefix does not match: "whom" is not
// "who".
bool WordIs(const char (&word)[kWordSize], const char* name)
{
    char padded[kWordSize] = {};
    std::memcpy(padded, name, std::min(std::strlen(name), sizeof padded));
    return std::memcmp(word, padded, sizeof padded) == 0;
}

// Writes the head (8, the sub code, a zero word, the payload length) and then the payload. The
// buffer holds a full set of name records plus 256 bytes, and a message the writer could not fit
// is not sent.
void SendCommand8(int subCode, const BYTE* payload, size_t n)
{
    BYTE message[CChatLine::kRequestHeadSize + CChatLine::kRecordSize * CChatLine::kMaxNames + 256];
    CWireWriter w(message, sizeof message);
    w.U8(8).U8(static_cast<unsigned>(subCode)).U16(0).U16(static_cast<unsigned>(n)).Bytes(payload, n);
    if (w.Ok())
        SendChatRequest(message, w.Size());
}

}  // namespace

int CChatLine::ParseSlashCommand(const char* line)
{
    if (!line)
        return 0;
    while (IsBlank(*line))
        ++line;
    if (*line != '/')
        return 0;
    // Blanks after the slash are not skipped, so "/ who" gives an empty word that matches no
    // command.
    ++line;
    char word[kWordSize];
    // The text still starts with the blank behind the word. TakeNames and SendTeleport skip it,
    // SendWall passes it on.
    const char* text = line + TakeWord(line, word);
    if (WordIs(word, "wall"))
        SendWall(text);
    else if (WordIs(word, K("누구")) || WordIs(word, "who"))
        SendWho(text);
    else if (WordIs(word, K("어디")) || WordIs(word, "where"))
        SendWhere(text);
    else if (WordIs(word, "deluser"))
        SendRemove(text, kSubDelUser);
    else if (WordIs(word, "delghost"))
        SendRemove(text, kSubDelGhost);
    else if (WordIs(word, K("이동")))
        SendTeleport(text);
    // An unknown word also counts as handled; 0 is returned just for lines without a leading
    // slash.
    return 1;
}

void CChatLine::ShowNoAuthority()
{
    if (g_pMessageLine)
        g_pMessageLine->ShowMessage(CHAT_TEXT("권한이 없습니다.\0You have no authority").Get(), kMessageFrames);
}

void CChatLine::SendWall(const char* text)
{
    if (!g_bOperator) {
        ShowNoAuthority();
        return;
    }
    // The chat input keeps lines far below this; a longer text is cut on a character.
    char payload[256];
    const int n = FitWholeChars(text ? text : "", sizeof payload);
    std::memcpy(payload, text, size_t(n));
    payload[n] = '\0';
    // The terminator is sent too, so " hi" goes out as four bytes.
    SendCommand8(kSubWall, reinterpret_cast<const BYTE*>(payload), size_t(n) + 1);
}

// Splits the text at blanks into zero-padded records and returns how many were filled. The caller
// provides room for as many records as it allows; names beyond that are ignored.
int CChatLine::TakeNames(const char* text, BYTE* records, int most)
{
    int count = 0;
    const char* p = text ? text : "";
    while (count < most) {
        while (IsBlank(*p))
            ++p;
        if (*p == '\0')
            break;
        BYTE* record = records + size_t(count) * kRecordSize;
        // SendNames passes an uninitialised buffer, and this clearing also ends each name with a
        // zero.
        std::memset(record, 0, kRecordSize);
        int n = 0;
        while (p[n] != '\0' && !IsBlank(p[n]) && n < kNameSize - 1) {
            // A two-byte character that would not fit whole starts the next name.
            if (static_cast<unsigned char>(p[n]) >= 0x80 && p[n + 1] != '\0') {
                if (n + 2 > kNameSize - 1)
                    break;
                n += 2;
            } else {
                // A lead byte at the very end of the line is taken alone, so the scan cannot step
                // over the terminator.
                ++n;
            }
        }
        std::memcpy(record, p, size_t(n));
        p += n;
        ++count;
    }
    return count;
}

// Without any name the request still goes out, with an empty payload. The limit must not exceed
// kMaxNames, the size of the buffer.
void CChatLine::SendNames(int subCode, const char* text, int most)
{
    BYTE records[kRecordSize * kMaxNames];
    const int count = TakeNames(text, records, most);
    SendCommand8(subCode, records, size_t(count) * kRecordSize);
}

// Other players get no refusal message here, unlike with the other operator commands.
void CChatLine::SendWho(const char* text)
{
    if (!g_bOperator)
        return;
    SendNames(kSubWho, text, kMaxNames);
}

// Open to every player, so there is no operator check.
void CChatLine::SendWhere(const char* text) { SendNames(kSubWhere, text, kMaxNames); }

void CChatLine::SendRemove(const char* text, int subCode)
{
    if (!g_bOperator) {
        ShowNoAuthority();
        return;
    }
    SendNames(subCode, text, 1);
}

void CChatLine::SendTeleport(const char* text)
{
    if (!g_bOperator) {
        ShowNoAuthority();
        return;
    }
    char tokens[kTokenSlots][kTokenSize] = {};
    int count = 0;
    const char* p = text ? text : "";
    auto separator = [](char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n'; };
    while (true) {
        while (*p != '\0' && separator(*p))
            ++p;
        if (*p == '\0')
            break;
        size_t n = 0;
        while (p[n] != '\0' && !separator(p[n]))
            ++n;
        // Beyond the slots the line is refused as a wrong count is.
        if (count == kTokenSlots || n >= size_t(kTokenSize))
            return;
        std::memcpy(tokens[count++], p, n);
        p += n;
    }
    // Exactly a name and three numbers are accepted, as in "Bob 3 100,200". The fifth slot lets
    // one token too many be counted and refused here.
    if (count != 4)
        return;
    BYTE record[kRecordSize] = {};
    CWireWriter w(record, sizeof record);
    // Text that is no number becomes 0, and larger numbers keep just their low bits: 300 in the
    // byte field is sent as 44.
    w.Text(tokens[0], kNameSize)
        .U8(static_cast<unsigned>(std::atoi(tokens[1])) & 0xFF)
        .U16(static_cast<unsigned>(std::atoi(tokens[2])) & 0xFFFF)
        .U16(static_cast<unsigned>(std::atoi(tokens[3])) & 0xFFFF)
        .U32(0);
    // Keeps the name just as it stands in the record's first field.
    std::memcpy(m_szTeleportTarget, record, kNameSize);
    SendCommand8(kSubTeleport, record, sizeof record);
}
