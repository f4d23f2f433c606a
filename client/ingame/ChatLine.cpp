/*
 * Turns received command 8 packets into chat lines, announcements or actions, and holds helpers
 * shared with the rest of the chat. OnChatPacket reads a fixed head and a bounded payload, chooses
 * a handler by sub-code, and refreshes the chat windows once the handler has added its lines.
 * Handlers take their data from 21-byte records or from the head's value alone. Requests leave
 * through a replaceable function pointer, and the teleport target's name is kept until the reply
 * that reports on it.
 */
#include "client/ingame/ChatLine.h"

#include "client/ingame/GameUI.h"
#include "client/ingame/MessageLine.h"
#include "client/net/MySocket.h"
#include "client/net/NetQueue.h"
#include "client/net/WireBytes.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/ui/EditWnd.h"
#include "client/ui/Window.h"
#include "client/world/BgLayer.h"
#include "client/world/LangText.h"
#include "client/world/MapTransition.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldFiles.h"
#include "platform/Afx.h"

#include <algorithm>
#include <cstring>

CChatLine g_ChatLine;
char g_szWhisperTarget[kWhisperTargetSize] = {};

namespace {

int SendToGame(const BYTE* data, int length)
{
    // Without a socket nothing is sent and the result is 0.
    return g_pSocket ? g_pSocket->Send(data, length) : 0;
}

constexpr int kChatWndId = 2;
constexpr int kChatMainId = 3;
// A display line of the replies.
constexpr size_t kLineSize = 256;

// The reply value telling this player that an operator acted on him.
constexpr int kValueByOperator = 99;

// The map's name for the replies; numbers without a name show as the number.
void MapName(int map, char* out, size_t size)
{
    if (map == 0)
        FormatLangText(out, size, CHAT_TEXT("Nothing\0Nothing"), {});
    else if (map == 1)
        FormatLangText(out, size, CHAT_TEXT("zod\0Zazedado"), {});
    else
        FormatText(out, size, "%d", {map});
}

// A name bounded to its field, for the formats.
TextArg Name(const BYTE* record) { return TextArg(reinterpret_cast<const char*>(record), CChatLine::kNameSize); }

}  // namespace

int (*g_pfnChatSend)(const BYTE* data, int length) = SendToGame;

void CopyWholeChars(char* field, size_t size, const char* text)
{
    if (!field || size == 0)
        return;
    // A null text counts as empty, so the whole field becomes NUL bytes.
    const char* from = text ? text : "";
    const int n = FitWholeChars(from, static_cast<int>(size));
    // memmove allows the text to overlap the field, as when a field is cut in place.
    std::memmove(field, from, size_t(n));
    // Clearing the rest leaves no bytes of a longer earlier text behind: "Anna" in a 12-byte field
    // is followed by 8 NULs.
    std::memset(field + n, 0, size - size_t(n));
}

int SendChatRequest(const BYTE* data, size_t length)
{
    // A null sink turns sending off; callers then get 0, as for empty data.
    if (!g_pfnChatSend || !data || length == 0)
        return 0;
    return g_pfnChatSend(data, static_cast<int>(length));
}

ChatStyle ChatDisplayStyle(int kind, int senderId, int ownId)
{
    // Kinds 2 wall, 3 group, 110 battle notice, 1 whisper; codes 100 white,
    // 101 whisper, 102 wall, 103 group.
    if (kind == 2)
        return {102, true};
    if (kind == 3)
        return {103, false};
    if (kind == 110)
        return {100, false};
    // The order of the tests matters from here on. The player's own line is white with a balloon
    // even when it is a whisper, and sender 0 is white without one, so the whisper colour is left
    // for whispers from others.
    if (senderId == ownId)
        return {100, true};
    if (senderId == 0)
        return {100, false};
    if (kind == 1)
        return {101, false};
    return {100, true};
}

CObjLayer* ChatObjLayer()
{
    // The view's layer is used when there is no interface or when the interface has no layer yet.
    // The result can still be null, so callers have to test it.
    if (g_pGameUI)
        if (CObjLayer* layer = g_pGameUI->GetObjLayer())
            return layer;
    return g_pView ? g_pView->GetObjLayer() : nullptr;
}

void RefreshChatWindows()
{
    if (!g_pGameRootWnd)
        return;
    if (CWndBase* chat = g_pGameRootWnd->FindChild(kChatWndId))
        chat->Refresh();
    if (CWndBase* main = g_pGameRootWnd->FindChild(kChatMainId))
        main->Refresh();
}

void AddChatWindowLine(const char* text, int color)
{
    if (!g_pGameRootWnd)
        return;
    // This only stores the line. Showing it is left to RefreshChatWindows, so a reply of many
    // lines is refreshed once.
    if (CWndBase* chat = g_pGameRootWnd->FindChild(kChatWndId))
        chat->AddLine(text, color);
}

void CChatLine::OnChatPacket()
{
    BYTE head[kReplyHeadSize];
    if (ReadMessageBytes(head, kReplyHeadSize) != kReplyHeadSize) {
        TRACE("ChatLine: short command 8 head\n");
        return;
    }
    // The head holds the sub-code in byte 0, the value in bytes 1-2 and the payload length in
    // bytes 3-4.
    const int subCode = head[0];
    const int value = static_cast<int>(GetU16(head + 1));
    const int stated = static_cast<int>(GetU16(head + 3));
    // One byte more than the payload keeps a final NUL for the announcement.
    BYTE payload[kReplyPayloadMost + 1] = {};
    // The limit keeps the read inside the buffer whatever length the head states: a stated 1000
    // reads 675. That holds 32 records of 21 bytes, 672 in all, with 3 bytes to spare.
    const int wanted = std::min(stated, kReplyPayloadMost);
    const int kept = wanted > 0 ? ReadMessageBytes(payload, wanted) : 0;
    // A short payload is still handled: the handlers get the number of bytes kept and use only
    // whole records of it.
    if (kept < wanted)
        TRACE("ChatLine: short command 8 payload (%d of %d)\n", kept, wanted);
    switch (subCode) {
    case kSubWall:
        // An announcement goes to the message line and not the chat window, so this case returns
        // without a refresh.
        if (stated != 0 && g_pMessageLine)
            g_pMessageLine->ShowMessage(reinterpret_cast<const char*>(payload), kMessageFrames);
        return;
    case kSubWho: OnWhoReply(value, kept, payload); break;
    case kSubWhere: OnWhereReply(value, kept, payload); break;
    case kSubDelUser:
    case kSubDelGhost:
        OnRemoveReply(value, subCode);
        // After an operator's dismissal the game is already quitting, so the chat windows are left
        // alone.
        if (value == kValueByOperator)
            return;
        break;
    case kSubTeleport: OnTeleportReply(value, kept, payload); break;
    default: return;
    }
    RefreshChatWindows();
}

void CChatLine::OnWhoReply(int value, int length, const BYTE* records)
{
    char line[kLineSize];
    // A value of 1 or more is a head count and the records are ignored; otherwise each record
    // gives one line.
    if (value >= 1) {
        FormatLangText(line, sizeof line,
                       CHAT_TEXT("현재 %d명이 브람월드에 들어와 있습니다.\0Now %d players is in Bramwold"), {value});
        AddChatWindowLine(line, kReplyColor);
        return;
    }
    // The division drops a cut record at the end: 50 bytes give 2 records and the last 8 bytes are
    // unused.
    for (int i = 0; i < length / kRecordSize; ++i) {
        const BYTE* record = records + size_t(i) * kRecordSize;
        // Byte 12, right after the name, is nonzero for a player who is in the world.
        if (record[12])
            FormatLangText(line, sizeof line, CHAT_TEXT("%s님은 브람월드를 여행 중입니다.\0%s is during travel in Bramwold"),
                           {Name(record)});
        else
            FormatLangText(line, sizeof line, CHAT_TEXT("%s님은 브람월드에 들어오지 않았습니다.\0%s do not enter Bramwold"),
                           {Name(record)});
        AddChatWindowLine(line, kReplyColor);
    }
}

void CChatLine::OnWhereReply(int value, int length, const BYTE* records)
{
    char line[kLineSize];
    char map[32];
    // A value of 1 or more is this player's own map; otherwise the records tell where others are.
    if (value >= 1) {
        MapName(value, map, sizeof map);
        FormatLangText(line, sizeof line, CHAT_TEXT("당신은 지금 %s에 있습니다.\0You are now in %s"), {map});
        AddChatWindowLine(line, kReplyColor);
        return;
    }
    const CLangText& inMap = CHAT_TEXT("%s님은 지금 %s에 있습니다.\0%s is now in %s");
    for (int i = 0; i < length / kRecordSize; ++i) {
        // A record is the name in bytes 0-11, the map in 12, x in 13-14, y in 15-16 and the room
        // in 17-20.
        CWireReader r(records + size_t(i) * kRecordSize, kRecordSize);
        const BYTE* record = records + size_t(i) * kRecordSize;
        const int mapNo = static_cast<int>(r.U8(12));
        const int x = static_cast<int>(r.U16(13));
        const int y = static_cast<int>(r.U16(15));
        const int room = r.I32(17);
        MapName(mapNo, map, sizeof map);
        // The first match wins. Map 0 means the player is not in the world, and x 0xFFFF means
        // that no position is shown. Map 5, x 30, y 40 and room 0 give "5 (30 / 40)"; room 3 adds
        // "#3". Room 1 at 0, 0 is the prison, so it must be tested before the general room text.
        if (mapNo == 0)
            FormatLangText(line, sizeof line, CHAT_TEXT("%s님은 브람월드에 들어오지 않았습니다.\0%s do not enter Bramwold"),
                           {Name(record)});
        else if (room == 0 && x == 0xFFFF)
            FormatLangText(line, sizeof line, inMap, {Name(record), map});
        else if (room == 0)
            FormatLangText(line, sizeof line, CHAT_TEXT("%s님은 지금 %s에 있습니다. (%d / %d)\0%s is now in %s (%d / %d)"),
                           {Name(record), map, x, y});
        else if (x == 0xFFFF)
            FormatLangText(line, sizeof line, inMap, {Name(record), map});
        else if (room == 1 && x == 0 && y == 0)
            FormatLangText(line, sizeof line, CHAT_TEXT("%s님은 지금 감옥에 있습니다.\0%s is in the prison now"),
                           {Name(record)});
        else
            FormatLangText(line, sizeof line,
                           CHAT_TEXT("%s님은 지금 %s에 있습니다. (%d / %d) #%d\0%s is now in %s (%d / %d) #%d"),
                           {Name(record), map, x, y, room});
        AddChatWindowLine(line, kReplyColor);
    }
}

void CChatLine::OnRemoveReply(int value, int subCode)
{
    if (value == kValueByOperator) {
        // The box is modal, so the player reads the notice before the game quits.
        AfxMessageBox(CHAT_TEXT("운영자의 명령으로 당신은 퇴장되었습니다.\0You are dismissed by administrator.").Get());
        QuitGame();
        return;
    }
    char line[kLineSize];
    // Nonzero means success. Every sub-code other than kSubDelUser is worded as a ghost removal.
    if (subCode == kSubDelUser)
        FormatLangText(line, sizeof line,
                       value ? CHAT_TEXT("/deluser 성공\0/deluser %s success") : CHAT_TEXT("/deluser 실패\0/deluser %s fail"), {});
    else
        FormatLangText(line, sizeof line,
                       value ? CHAT_TEXT("/delghost 성공\0/delghost %s success") : CHAT_TEXT("/delghost 실패\0/delghost %s fail"),
                       {});
    AddChatWindowLine(line, kReplyColor);
}

void CChatLine::OnTeleportReply(int value, int length, const BYTE* records)
{
    char line[kLineSize];
    if (value == kValueByOperator) {
        // Only a present record naming a known map and a cell on it moves the player.
        if (length < kRecordSize)
            return;
        CWireReader r(records, kRecordSize);
        // The map byte counts from one here: 1 gives map 0, and 0 gives -1. The where replies use
        // the same byte without this shift.
        const int map = static_cast<int>(r.U8(12)) - 1;
        const int x = static_cast<int>(r.U16(13));
        const int y = static_cast<int>(r.U16(15));
        CObjLayer* obj = ChatObjLayer();
        // Everything is tested before the transition starts, so a refused record changes nothing
        // and shows no line.
        if (!worldfiles::MapFileName(map) || !CBgLayer::OnGrid(x, y) || !obj)
            return;
        obj->GetMapTransition().Start(CMapTransition::kStageMove, map, x, y);
        FormatLangText(line, sizeof line,
                       CHAT_TEXT("운영자에 의해서 순간이동 되었습니다.\0You are twenkly transfered by managers "), {});
        AddChatWindowLine(line, kReplyColor);
        return;
    }
    // Values 1 and 0 answer this player's own request. The name comes from the stored target, as
    // the records are not read here; other values leave that target in place.
    if (value == 1)
        FormatLangText(line, sizeof line, CHAT_TEXT("%s님을 순간이동 하였습니다.\0You twenkly transfer now"),
                       {TextArg(m_szTeleportTarget, kNameSize)});
    else if (value == 0)
        FormatLangText(line, sizeof line, CHAT_TEXT("%s님은 브람월드에 들어오지 않았습니다.\0%s does not enter Bramwold"),
                       {TextArg(m_szTeleportTarget, kNameSize)});
    else
        return;
    // Cleared only after the line is formatted, since the format reads the name from this field.
    std::memset(m_szTeleportTarget, 0, sizeof m_szTeleportTarget);
    AddChatWindowLine(line, kReplyColor);
}
