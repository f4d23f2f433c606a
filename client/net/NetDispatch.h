// The message dispatcher's buffers and the shared request buffer. The dispatcher
// itself is CDunmarkView::DispatchNetMessage, one message per frame.
#pragma once

#include "platform/Windows.h"
#include "client/net/NetQueue.h"

// Body (the bytes after the command byte) of the message being handled.
extern BYTE g_abyRecvBody[kNetBufferSize];
// Where handlers that read a variable part themselves put it.
extern BYTE g_abyRecvBody2[kNetBufferSize];
// Scratch buffer in which the senders build a request.
extern BYTE g_abySendBuffer[kNetBufferSize];

// The account record of a successful log-in answer (cleared on the return to the title).
constexpr int kAccountRecordSize = 341;
extern BYTE g_abyAccountRecord[kAccountRecordSize];
// The byte after the result code of the last successful log-in answer.
extern BYTE g_byLoginReplyValue;
// The record of the log-in answer being handled (code 5, whole), which the login
// layer's handler is given to accept into g_abyAccountRecord. Zeroed after.
extern BYTE g_abyLoginAnswerRecord[kAccountRecordSize];

class CMySocket;
class CObjLayer;
class CLoginLayer;
// Reads one message from the socket and routes it to the layers' handlers (the
// view's DispatchNetMessage with its own socket and layers).
void DispatchNetMessageFrom(CMySocket* socket, CObjLayer* objLayer, CLoginLayer* loginLayer);

// Told each routing decision of the dispatcher: the command, the handler's name
// ("CObjLayer::OnEnterMap", "dropped", "ignored", ...) and the sub-code or -1.
// Tests watch it; null in the game.
extern void (*g_pfnDispatchObserver)(int command, const char* handler, int sub);

// The string-table messages the network reports fail with.
constexpr UINT kMsgVersionMismatch = 6;
constexpr UINT kMsgConnectionLost = 9;
constexpr UINT kMsgBadLine = 40;
constexpr UINT kMsgCannotConnect = 43;
