// The chat line: slash commands typed into the chat edit windows, sent as
// command 8 requests, and the server's command 8 replies shown in the chat
// window. Also the chat state the chat sender and display share.
#pragma once

#include "platform/Windows.h"
#include "client/world/LangText.h"

#include <cstddef>

// A bilingual text of the chat ("한국어\0English"), built where it is used on
// first use and kept for the program's life.
#define CHAT_TEXT(literal) \
    ([]() -> const CLangText& { \
        static const CLangText chatText(LangLiteral(literal)); \
        return chatText; \
    }())

// Copies the text into a field of `size` bytes, cut so that no two-byte
// character is split, NUL bytes to the field's end.
void CopyWholeChars(char* field, size_t size, const char* text);

// The current whisper partner (at most 35 bytes).
constexpr int kWhisperTargetSize = 36;
extern char g_szWhisperTarget[kWhisperTargetSize];

// Where the chat requests (commands 7 and 8) go: the game connection by
// default; a test puts its own sink here.
extern int (*g_pfnChatSend)(const BYTE* data, int length);
int SendChatRequest(const BYTE* data, size_t length);

// How a chat packet's line shows: its colour code and whether a balloon rises
// over the speaker.
struct ChatStyle {
    int color;
    bool balloon;
};
ChatStyle ChatDisplayStyle(int kind, int senderId, int ownId);

class CChatLine {
public:
    // Command 8 sub-codes.
    enum : int {
        kSubWall = 1,
        kSubWho = 2,
        kSubWhere = 3,
        kSubDelUser = 4,
        kSubDelGhost = 5,
        kSubTeleport = 7,
    };
    static constexpr int kRequestHeadSize = 6;
    static constexpr int kReplyHeadSize = 5;
    // Reply payloads beyond this stay unread.
    static constexpr int kReplyPayloadMost = 675;
    static constexpr int kRecordSize = 21;
    static constexpr int kNameSize = 12;
    static constexpr int kMaxNames = 32;
    // Colour code of the reply lines in the chat window.
    static constexpr int kReplyColor = 198;
    // Message-line frames of the refusal and the announcement.
    static constexpr int kMessageFrames = 200;

    // Reads and handles the received command 8 itself (the command byte already read).
    void OnChatPacket();
    // 1 when the typed line was a slash command (sent as command 8 when its word
    // is known), else 0.
    int ParseSlashCommand(const char* line);

    void SendWall(const char* text);
    void SendWho(const char* text);
    void SendWhere(const char* text);
    // Sub-code 4 removes a user, 5 a ghost login.
    void SendRemove(const char* text, int subCode);
    void SendTeleport(const char* text);
    void ShowNoAuthority();

    // The reply handlers; `length` counts the payload bytes kept, whole records
    // are read from it.
    void OnWhoReply(int value, int length, const BYTE* records);
    void OnWhereReply(int value, int length, const BYTE* records);
    void OnRemoveReply(int value, int subCode);
    void OnTeleportReply(int value, int length, const BYTE* records);

    const char* GetTeleportTarget() const { return m_szTeleportTarget; }

private:
    // Name records of up to `most` names from the text; the number written.
    static int TakeNames(const char* text, BYTE* records, int most);
    void SendNames(int subCode, const char* text, int most);

    char m_szTeleportTarget[kNameSize] = {};
};

extern CChatLine g_ChatLine;

class CObjLayer;
// The object layer the chat acts on: the in-game interface's, else the view's.
CObjLayer* ChatObjLayer();

// Adds a line to the chat window (2) and refreshes it and the chat main window (3).
void AddChatWindowLine(const char* text, int color);
void RefreshChatWindows();
