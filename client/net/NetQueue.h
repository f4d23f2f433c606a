// The receive assembler: cuts the byte stream from the socket's receive queue
// into whole messages (one command byte, a fixed part whose length the command
// gives, and for some commands a variable part whose length follows from the
// fixed part) in g_abyBuffer, and lets the handlers read the finished message.
#pragma once

#include "platform/Windows.h"

#include <cstddef>

constexpr int kNetBufferSize = 10000;

// The message being assembled, command byte first.
extern BYTE g_abyBuffer[kNetBufferSize];

// 1 when a whole message is in g_abyBuffer and ready to be read; 0 otherwise
// (nothing yet, partly received, or a failure that has been handled: a lost
// connection shows string-table message 9, a stream that cannot be framed
// message 40, and both quit the game).
int ReadNetMessage();
class CMySocket;
// The same on a given socket, without asking for the view (tests, tools).
int ReadNetMessageFrom(CMySocket* socket);
// Makes the assembled message of `length` bytes readable from its start.
void FinishMessage(int length);
// Copies the next n bytes of the finished message (fewer when fewer are left)
// and advances; returns the bytes copied, 0 when no message is finished.
int ReadMessageBytes(void* destination, int n);
// Bytes of the finished message not read yet.
int GetMessageBytesLeft();
// The command byte of the last finished message, -1 before any.
int GetLastNetCommand();
// Forgets a partly assembled message and the finished one (tests, return to the title).
void ResetNetQueue();

// Framing of the server's messages: the fixed-part length of a command, -1 for
// a command byte the stream cannot carry.
int GetFixedLength(int command);
// The variable-part length of a message whose command byte and fixed part are
// in `message` (at least 1 + the fixed length bytes): -1 when the message cannot
// be framed (an invalid field code of command 51).
long GetVariableLength(const BYTE* message);
