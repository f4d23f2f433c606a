/*
 * Cuts the socket's byte stream into messages with a small state machine over g_abyBuffer.
 * Assemble goes from the command byte to the fixed part to the variable part, asking the socket
 * only for the bytes the current stage still lacks, and s_asm keeps the progress between calls
 * when they have not all arrived. A complete message passes through FinishMessage, after which
 * ReadMessageBytes hands it out from the command byte on. The next Assemble call ends that reading
 * and reuses the buffer, so a handler must take what it needs first.
 */
#include "client/net/NetQueue.h"
#include "client/res/ExitStatus.h"

#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

BYTE g_abyBuffer[kNetBufferSize];

namespace {

// Fixed-part lengths (bytes after the command byte); -1 marks a command the
// server never sends, which leaves the stream unframeable.
constexpr std::array<short, 256> MakeFixedTable()
{
    std::array<short, 256> t{};
    for (auto& v : t)
        v = -1;
    // Pairs of command and length. No listed length is below 1, which lets GetVariableLength read
    // m[1] for every one of them. The offsets it reads must stay inside the lengths given here, so
    // the two have to change together.
    const short pairs[][2] = {
        {1, 2},   {2, 2},   {3, 11},  {4, 11},  {6, 2},   {7, 17},  {8, 5},   {10, 6},  {11, 6},
        {12, 11}, {13, 7},  {14, 6},  {15, 9},  {16, 18}, {17, 1},  {18, 5},  {19, 2},  {20, 1},
        {21, 7},  {22, 7},  {23, 2},  {24, 6},  {25, 2},  {26, 1},  {27, 1},  {30, 4},  {31, 15},
        {32, 10}, {36, 10}, {40, 1},  {41, 1},  {42, 1},  {43, 1},  {44, 1},  {45, 1},  {46, 18},
        {47, 10}, {48, 1},  {49, 10}, {50, 2},  {51, 3},  {60, 14}, {61, 4},  {62, 1},  {63, 2},
        {81, 80}, {82, 80}, {83, 14}, {120, 2}, {121, 1}, {123, 1}, {124, 1}, {125, 1},
    };
    for (const auto& p : pairs)
        t[static_cast<size_t>(p[0])] = p[1];
    return t;
}
constexpr std::array<short, 256> kFixed = MakeFixedTable();

// Field sizes of command 51 by field code; -1 for a code the stream cannot carry.
// Field 48 is the 22-byte field its handler reads and the client sends.
int FieldLength(int code)
{
    // The field code is the last fixed byte of command 51, so code 70 makes a message of 4 + 696 =
    // 700 bytes.
    switch (code) {
    case 0: case 1: case 2: return 12;
    case 4: case 6: case 22: case 23: case 24: case 25: case 39: case 41: case 42: case 44: case 45: case 47:
        return 2;
    case 5: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16:
    case 18: case 19: case 20: case 32: case 33:
        return 4;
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
    case 70: return 696;
    case 71: return 204;
    default: return -1;
    }
}

// Low byte first: the bytes 0x2C 0x01 give 300.
unsigned U16At(const BYTE* m, int at) { return m[at] | (m[at + 1] << 8); }

enum class Stage { Command, Fixed, Variable, Drop };

// State of the one message being assembled. received, fixedEnd and totalEnd count from the command
// byte, so they are also offsets into g_abyBuffer: a fixed part of 4 gives fixedEnd 5.
struct Assembler {
    // Set once the command byte is accepted; while it is false, the next Assemble call starts a
    // new message.
    bool inProgress = false;
    Stage stage = Stage::Command;
    int received = 0;
    int fixedEnd = 1;
    int totalEnd = 1;
    long dropLeft = 0;  // bytes of an oversized message still to be read and thrown away
    // Once set, Assemble returns 0 without touching the socket until ResetNetQueue clears it.
    bool failed = false;
    // The finished message.
    int readPos = 0;
    int length = 0;
    bool finished = false;
    // Changes only in FinishMessage and on a reset, so a dropped message leaves the previous
    // command here.
    int lastCommand = -1;
};
Assembler s_asm;

void ReportLostConnection()
{
    // Set before the message box, so that an Assemble call made while the box is up returns at
    // once and cannot report a second time.
    s_asm.failed = true;
    s_asm.inProgress = false;
    AfxMessageBox(kMsgConnectionLost);
    AfxSetExitStatus(kExitConnection);
    QuitGame();
}

void ReportBadLine()
{
    s_asm.failed = true;
    s_asm.inProgress = false;
    std::string text;
    char number[16];
    std::snprintf(number, sizeof number, "%d", s_asm.lastCommand);
    AfxFormatString1(text, kMsgBadLine, number);
    AfxMessageBox(text.c_str());
    AfxSetExitStatus(kExitLineTrouble);
    QuitGame();
}

// Takes the missing bytes up to `end` from the socket; false while they are not
// all there (or the connection is gone, which has then been reported).
bool Fill(CMySocket* socket, int end)
{
    if (s_asm.received >= end)
        return true;
    // Receive is given the wanted number in count and leaves the delivered number there. With end
    // 12 and 5 bytes held it asks for 7; if 3 come, received becomes 8 and a later call asks for
    // the remaining 4.
    int count = end - s_asm.received;
    if (socket->Receive(g_abyBuffer + s_asm.received, &count) == -1) {
        ReportLostConnection();
        return false;
    }
    s_asm.received += count;
    return s_asm.received >= end;
}

// Reads and throws away the rest of a message too long for the buffer, so that
// the next message is framed where it starts.
bool Drop(CMySocket* socket)
{
    BYTE scratch[kSockReadChunk];
    while (s_asm.dropLeft > 0) {
        // Never asks for more than dropLeft, or the start of the next message would be thrown away
        // too.
        int count = static_cast<int>(std::min<long>(s_asm.dropLeft, sizeof scratch));
        int rc = socket->Receive(scratch, &count);
        if (rc == -1) {
            ReportLostConnection();
            return false;
        }
        // Nothing more is waiting; dropLeft keeps the remainder and the stage stays Drop, so the
        // next Assemble call goes on from here.
        if (count == 0)
            return false;
        s_asm.dropLeft -= count;
    }
    return true;
}

int Assemble(CMySocket* socket)
{
    if (s_asm.failed)
        return 0;
    if (!s_asm.inProgress) {
        s_asm.received = 0;
        s_asm.stage = Stage::Command;
        s_asm.finished = false;
    }
    // Each stage that has its bytes moves on within the same call, so a message that has fully
    // arrived is finished in one go.
    for (;;) {
        switch (s_asm.stage) {
        case Stage::Command: {
            if (!Fill(socket, 1))
                return 0;
            int command = g_abyBuffer[0];
            int fixed = GetFixedLength(command);
            if (fixed < 0) {
                TRACE("%s", K("값 = "));
                TRACE("%d\n", command);
                ReportBadLine();
                return 0;
            }
            s_asm.fixedEnd = 1 + fixed;
            s_asm.inProgress = true;
            s_asm.stage = Stage::Fixed;
            break;
        }
        case Stage::Fixed: {
            if (!Fill(socket, s_asm.fixedEnd))
                return 0;
            // Valid only now: the length is computed from bytes of the fixed part, which Fill has
            // just completed.
            long variable = GetVariableLength(g_abyBuffer);
            if (variable < 0) {
                TRACE("g_abyBuffer[0]\n");
                ReportBadLine();
                return 0;
            }
            if (variable == 0) {
                s_asm.inProgress = false;
                FinishMessage(s_asm.received);
                return 1;
            }
            // Command 10 with a count of 908 needs 7 + 9988 = 9995 bytes and fits; a count of 909
            // needs 10006 and is dropped.
            if (s_asm.fixedEnd + variable > kNetBufferSize) {
                TRACE("receive command %d too long (%ld bytes): dropped\n", g_abyBuffer[0], s_asm.fixedEnd + variable);
                // The fixed part has already been read, so only the variable part is left to
                // discard.
                s_asm.dropLeft = variable;
                s_asm.stage = Stage::Drop;
                break;
            }
            s_asm.totalEnd = s_asm.fixedEnd + static_cast<int>(variable);
            s_asm.stage = Stage::Variable;
            break;
        }
        case Stage::Variable:
            if (!Fill(socket, s_asm.totalEnd))
                return 0;
            s_asm.inProgress = false;
            FinishMessage(s_asm.received);
            return 1;
        case Stage::Drop:
            if (!Drop(socket))
                return 0;
            s_asm.inProgress = false;
            s_asm.stage = Stage::Command;
            // No message is ready after a drop, even if the next one is already waiting; the next
            // call starts on it.
            return 0;
        }
    }
}

}  // namespace

int GetFixedLength(int command)
{
    if (command < 0 || command > 255)
        return -1;
    return kFixed[static_cast<size_t>(command)];
}

// Most variable parts are a count times an entry size, or a size picked by the sub-code in m[1].
// Command 21 with m[7] = 3 has 3 * 9 = 27 more bytes. A command without a case has no variable
// part.
long GetVariableLength(const BYTE* m)
{
    int sub = m[1];
    switch (m[0]) {
    case 7: return static_cast<long>(U16At(m, 16));
    case 8: return static_cast<long>(U16At(m, 4));
    case 10: return static_cast<long>(U16At(m, 5)) * 11;
    case 16: return m[18];
    case 17: return sub == 1 ? 8 : (sub == 2 || sub == 3) ? 10 : 0;
    case 20: return sub == 1 ? 20 : sub == 3 ? 6 : sub == 4 ? 8 : 0;
    case 21: return static_cast<long>(m[7]) * 9;
    case 23: return static_cast<long>(U16At(m, 1)) * 6;
    case 26: return sub == 1 ? 4 : sub == 2 ? 9 : 0;
    case 27: return sub == 101 ? 0 : 75;
    case 30: return m[4];
    case 40: return sub == 1 ? 6 : sub == 2 ? 12 : 0;
    case 41: return sub == 2 ? 11 : sub == 3 ? 10 : 0;
    case 42: return sub == 3 ? 8 : 0;
    case 43: return static_cast<long>(sub) * 8;
    case 44: return sub == 3 ? 9 : 0;
    case 48: return sub == 1 ? 8 : sub == 2 ? 2 : 0;
    case 51: return FieldLength(m[3]);
    case 61: return static_cast<long>(m[4]) * 22;
    case 62: return (sub == 2 || sub == 3 || sub == 4) ? 2 : 0;
    case 120: return sub == 5 ? kAccountRecordSize : 0;
    default: return 0;
    }
}

int ReadNetMessage()
{
    if (!g_pView || !g_pSocket)
        return 0;
    return Assemble(g_pSocket);
}

int ReadNetMessageFrom(CMySocket* socket)
{
    if (!socket)
        return 0;
    return Assemble(socket);
}

void FinishMessage(int length)
{
    s_asm.readPos = 0;
    // The clamp keeps ReadMessageBytes inside g_abyBuffer whatever length a caller passes.
    s_asm.length = std::clamp(length, 0, kNetBufferSize);
    s_asm.finished = true;
    s_asm.lastCommand = g_abyBuffer[0];
}

int ReadMessageBytes(void* destination, int n)
{
    if (!s_asm.finished || !destination || n <= 0)
        return 0;
    // With 3 bytes left and n = 8 only 3 are copied, and the rest of the destination stays as it
    // was, so callers must check the returned count.
    int count = std::min(n, s_asm.length - s_asm.readPos);
    if (count <= 0)
        return 0;
    std::memcpy(destination, g_abyBuffer + s_asm.readPos, static_cast<size_t>(count));
    s_asm.readPos += count;
    return count;
}

int GetMessageBytesLeft()
{
    return s_asm.finished ? s_asm.length - s_asm.readPos : 0;
}

int GetLastNetCommand()
{
    return s_asm.lastCommand;
}

void ResetNetQueue()
{
    // Clears the failed state and the drop counter as well, so assembly starts again at a command
    // byte; the bytes in g_abyBuffer stay.
    s_asm = Assembler{};
}
