// The in-game interface's two small services: what talking to an NPC does (the
// shop's buy list, the NPC's script) and the ranking pages asked of the server.
#include "client/ingame/GameUI.h"

#include "client/ingame/GameWindows.h"
#include "client/ingame/RankingWin.h"
#include "client/ingame/TradeLists.h"
#include "client/net/WireBytes.h"
#include "client/script/ScriptRunner.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "client/world/LangText.h"
#include "client/world/ObjLayerWire.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

int g_nRankingPos = kRankingNone;
RankingRecord g_RankingData[kRankingRecords] = {};

namespace {
constexpr int kRankingCommand = 27;
constexpr int kRankingBody = kRankingRecords * int(sizeof(RankingRecord));

// The name the last request asked about when it was a by-name request; the
// not-ranked notice names it (else the own character).
char s_szAskedName[RankingRecord::kNameSize] = {};

struct NpcAction {
    int npc;
    bool buyList;
    const char* script;
};
constexpr NpcAction kNpcActions[] = {
    {50, true, "WepMerc"},    {51, true, nullptr},         {52, false, "Banker"},
    {55, false, "Crackpot"},  {9001, true, nullptr},       {9011, true, nullptr},
    {10001, false, "Herb"},   {10002, false, "S1arrowsw"}, {10003, false, "S1arrowse"},
    {10004, false, "S1arrowsw2"}, {10005, false, "S1arrowjail"}, {10006, false, "Poison"},
};

void SendRanking(const CWireWriter& w, const BYTE* msg) { objmsg::Send(w, msg); }
}  // namespace

void CGameUI::TalkToNpc(int npc)
{
    // Talking opens no window: the market NPCs post their own command for that.
    for (const NpcAction& action : kNpcActions) {
        if (action.npc != npc)
            continue;
        if (action.buyList)
            g_ShopList.BuildBuyList();
        if (action.script)
            g_ScriptRunner.RunScript(action.script);
        return;
    }
}

void CGameUI::RequestRankingTop()
{
    g_nRankingPos = kRankingNone;
    s_szAskedName[0] = '\0';
    BYTE msg[2];
    CWireWriter w(msg, sizeof msg);
    w.U8(kRankingCommand).U8(0);
    SendRanking(w, msg);
}

void CGameUI::RequestRankingFrom(int start)
{
    g_nRankingPos = kRankingNone;
    s_szAskedName[0] = '\0';
    start = std::clamp(start, 0, kRankingLastStart);
    BYTE msg[3];
    CWireWriter w(msg, sizeof msg);
    w.U8(kRankingCommand).U8(2).U8(unsigned(start));
    SendRanking(w, msg);
}

void CGameUI::RequestRankingByName(const char* name)
{
    // Kept whole in the field: at most 11 bytes and the terminator.
    std::memset(s_szAskedName, 0, sizeof s_szAskedName);
    if (name)
        std::strncpy(s_szAskedName, name, sizeof s_szAskedName - 1);
    BYTE msg[2 + RankingRecord::kNameSize];
    CWireWriter w(msg, sizeof msg);
    w.U8(kRankingCommand).U8(1).Text(s_szAskedName, RankingRecord::kNameSize);
    SendRanking(w, msg);
}

void CGameUI::RequestRankingByNumber(const char* text)
{
    // Parsed in 64 bits, so a long number clamps instead of wrapping.
    const long long n = text ? std::strtoll(text, nullptr, 10) : 0;
    const int rank = int(std::clamp<long long>(n, 1, kRankingMost));
    s_szAskedName[0] = '\0';
    BYTE msg[3];
    CWireWriter w(msg, sizeof msg);
    w.U8(kRankingCommand).U8(3).U8(unsigned(rank));
    SendRanking(w, msg);
}

void CGameUI::OnRankingReply(const BYTE* body)
{
    if (!body)
        return;
    if (body[0] == kRankingNone) {
        static const CLangText kNotRanked(
            LangLiteral("%s님은 순위 안에 없습니다.\0%s is not in ranking."));
        const char* name = s_szAskedName[0] ? s_szAskedName : g_pMyChar ? g_pMyChar->GetName() : "";
        objmsg::ShowLang(kNotRanked, {TextArg(name, RankingRecord::kNameSize - 1)});
        return;
    }
    g_nRankingPos = body[0];
    std::memcpy(g_RankingData, body + 1, kRankingBody);
    if (CWndBase* w = FindWindow(kWndRanking))
        w->Refresh();
}
