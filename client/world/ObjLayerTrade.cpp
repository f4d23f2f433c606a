// The shop, bank, stats, skills and profile messages: requests of the in-game
// windows and the own character's upkeep, and the answers that change the own record.
#include "client/world/ObjLayer.h"

#include "client/ingame/GameUI.h"
#include "client/net/Session.h"
#include "client/shell/Dunmark.h"
#include "client/world/ItemInfo.h"
#include "client/world/ObjLayerWire.h"

#include <cstring>

namespace {

// Packs the requests of the shop, bank, skill and profile windows, and applies the answers to the
// live own character's record. A request changes nothing locally: money, items and skills change
// when an answer is handled. Answers that need the own character return at once without one, and
// received slot numbers are checked before they index the record. Most handlers then refresh the
// windows or push a UI command so that the new values show.
constexpr int kProfileWindow = 26;
constexpr int kUiRebuildSellList = 74;
// Entries of the group table: ID at +0, HP at +4, ESP at +6.
constexpr int kEntryHp = 4, kEntryEsp = 6;

// Rank names by class line (warriors 0-1, espers 2-3, priests 4-5) and rank 1-6
// (Korean only: the English parts are empty).
const char* const kRankNames[3][6] = {
    {"파이터\0", "워리어\0", "나이트\0", "팰러딘\0", "챔피언\0", "그랜드 챔피언\0"},
    {"챠크라\0", "에델\0", "아스트랄\0", "멘탈\0", "코절\0", "코절 로드\0"},
    {"샤먼\0", "드루이드\0", "클레릭\0", "프리스트\0", "세인트\0", "홀리 세인트\0"},
};

}  // namespace

// Turns points into a rank from 0 to 6, in steps of 100: 1 to 100 give rank 1, 101 gives (101 - 1)
// / 100 + 1 = 2, and 500 gives 5. Anything below 1 is rank 0 and anything above 500 is rank 6.
int RankFromPoints(int value)
{
    if (value < 1)
        return 0;
    if (value > 500)
        return 6;
    return (value - 1) / 100 + 1;
}

// ---- Requests ---------------------------------------------------------------------------------------

void CObjLayer::SendQualityUp(int classGroup, int quality)
{
    BYTE msg[3];
    CWireWriter w(msg, sizeof msg);
    w.U8(14).U8(static_cast<unsigned>(classGroup)).U8(static_cast<unsigned>(quality));
    objmsg::Send(w, msg);
}

// The third parameter is unused, and the last four bytes of the message are always zero.
void CObjLayer::SendBankTransfer(int kind, int amount, int)
{
    BYTE msg[10];
    CWireWriter w(msg, sizeof msg);
    w.U8(15).U8(static_cast<unsigned>(kind)).U32(static_cast<uint32_t>(amount)).U32(0);
    objmsg::Send(w, msg);
}

void CObjLayer::RequestProfile(int objId)
{
    BYTE msg[3];
    CWireWriter w(msg, sizeof msg);
    w.U8(16).U16(static_cast<unsigned>(objId));
    objmsg::Send(w, msg);
}

// Skill, item slot and skill slot go out in the order in which OnSkillLearned reads them back.
// Each has one byte, enough for the item slot value 255 that means no item is needed.
void CObjLayer::SendLearnSkill(int skillId, int itemSlot, int skillSlot)
{
    BYTE msg[6];
    CWireWriter w(msg, sizeof msg);
    w.U8(18).U16(static_cast<unsigned>(g_nMyObjId)).U8(static_cast<unsigned>(skillId));
    w.U8(static_cast<unsigned>(itemSlot)).U8(static_cast<unsigned>(skillSlot));
    objmsg::Send(w, msg);
}

// The count comes right after the command and has one byte, so at most 255 fits; SendSellItem puts
// it last, with two bytes.
void CObjLayer::SendBuyItem(int ownId, int itemId, int listValue, int count)
{
    BYTE msg[8];
    CWireWriter w(msg, sizeof msg);
    w.U8(46).U8(static_cast<unsigned>(count)).U16(static_cast<unsigned>(ownId)).U16(static_cast<unsigned>(itemId));
    w.U16(static_cast<unsigned>(listValue));
    objmsg::Send(w, msg);
}

void CObjLayer::SendSellItem(int ownId, int itemId, int count)
{
    BYTE msg[7];
    CWireWriter w(msg, sizeof msg);
    w.U8(47).U16(static_cast<unsigned>(ownId)).U16(static_cast<unsigned>(itemId)).U16(static_cast<unsigned>(count));
    objmsg::Send(w, msg);
}

// ---- Answers ------------------------------------------------------------------------------------------

void CObjLayer::OnStats(const BYTE* body)
{
    CWireReader r(body, 7);
    const unsigned sub = r.U8(0);
    // Kind 1 updates the own character and kind 2 a group member's entry; other kinds are ignored.
    if (sub == 1) {
        if (m_pMyChar) {
            m_pMyChar->GetRecord()->SetI32(kRecHp, r.I16(3));
            m_pMyChar->GetRecord()->SetI32(kRecEsp, r.I16(5));
        }
        return;
    }
    if (sub != 2)
        return;
    const int member = r.I16(1);
    // The search starts at entry 1, so entry 0 is never changed here. The stored ID is cast to
    // signed because member was read as signed: without the cast, 0xFFFF would be compared as
    // 65535 with -1.
    for (int i = 1; i < kGroupEntries; ++i) {
        BYTE* entry = m_abyGroupBlock + 2 + kGroupEntrySize * i;
        if (static_cast<int16_t>(GetU16(entry)) != member)
            continue;
        PutU16(entry + kEntryHp, r.U16(3));
        PutU16(entry + kEntryEsp, r.U16(5));
        return;
    }
}

void CObjLayer::OnQualityRaised(const BYTE* body)
{
    if (!m_pMyChar)
        return;
    CWireReader r(body, 6);
    CCharRecord* rec = m_pMyChar->GetRecord();
    const int column = static_cast<int>(r.U8(0));
    const int quality = static_cast<int>(r.U8(1));
    if (quality >= 1 && quality <= 6) {
        // Qualities 1 to 6 are consecutive 4-byte fields: quality 3 lies 8 bytes after
        // kRecStrength.
        const int at = kRecStrength + 4 * (quality - 1);
        // The cost row is the value before the raise plus one, so an old value of 14 uses row 15.
        // This must run before the new value is stored below, or the wrong row would be charged.
        // The sum is 64 bits wide so that adding 1 cannot overflow.
        const int64_t row = int64_t(rec->I32(at)) + 1;
        // A row or column the level table lacks costs nothing.
        if (row >= 0 && row < kExpUpRows && column >= 1 && column <= 3)
            rec->SetI32(kRecExperience, objmsg::Clamp32(int64_t(rec->GetExperience()) - g_anExpUpTable[row][column]));
        else
            TRACE("quality raise: no level-table cell at row %lld, column %d\n", static_cast<long long>(row), column);
        rec->SetI32(at, r.I16(2));
    }
    // The level and the sound follow even when the quality number is outside 1 to 6.
    rec->SetI16(kRecLevel, static_cast<int>(r.U16(4)));
    objmsg::PlaySound("lvup.wav");
}

void CObjLayer::OnBankAnswer(const BYTE* body)
{
    if (!m_pMyChar)
        return;
    CWireReader r(body, 9);
    // Both amounts are new totals that replace the old ones, not differences to add.
    m_pMyChar->GetRecord()->SetI32(kRecMoney, objmsg::NotBelowZero(r.I32(1)));
    m_pMyChar->GetRecord()->SetI32(kRecBank, r.I32(5));
    objmsg::RefreshWindows();
}

void CObjLayer::OnProfile(const BYTE* body)
{
    CWireReader r(body, 18);
    // An open window keeps the profile it shows and is only refreshed. Otherwise an unknown
    // character ends the handler before the window opens.
    if (!objmsg::IsWindowOpen(kProfileWindow)) {
        const int id = r.I16(0);
        if (!FindChar(id))
            return;
        if (g_pGameUI) {
            ProfileData& profile = g_pGameUI->m_Profile;
            profile.nCharId = id;
            if (m_pPointedChar) {
                const int code = m_pPointedChar->GetClassCode();
                const int rank = static_cast<int>(r.U8(2));
                // These limits keep both indexes inside the 3 by 6 table: class code 3 with rank 2
                // reads row 3 / 2 = 1, column 1. Outside them the rank name is left as it was.
                if (code >= 0 && code <= 5 && rank >= 1 && rank <= 6) {
                    const CLangText name(LangLiteral(kRankNames[code / 2][rank - 1]));
                    FormatText(profile.szRankName, sizeof profile.szRankName, "%s", {TextArg(name.GetKorean())});
                }
            }
            profile.nNumber = r.I16(3);
            const objmsg::Name12 name(body + 5);
            std::memset(profile.szName, 0, sizeof profile.szName);
            std::memcpy(profile.szName, name.text, std::min(std::strlen(name.text), sizeof profile.szName - 1));
        }
    }
    objmsg::SetWindowState(kProfileWindow, 1);
    objmsg::RefreshWindows();
    if (m_pMyChar)
        m_pMyChar->SetHoldPosition(0);
}

void CObjLayer::OnSkillLearned(const BYTE* body)
{
    if (!m_pMyChar)
        return;
    CWireReader r(body, 5);
    const int skill = static_cast<int>(r.U8(2));
    if (!GetSkillDef(skill)) {
        // No byte value lies in -1 to -1, so this call serves only to trace the unknown ID.
        objmsg::InRange(skill, -1, -1, "learned skill id");
        return;
    }
    CCharRecord* rec = m_pMyChar->GetRecord();
    // The costs come from the client's skill table, not from the message. Money of 100 with a cost
    // of 150 ends at 0.
    rec->SetI32(kRecMoney, objmsg::NotBelowZero(int64_t(rec->GetMoney()) - g_SkillInfo.GetJunoCost(skill)));
    rec->SetI32(kRecExperience, objmsg::NotBelowZero(int64_t(rec->GetExperience()) - g_SkillInfo.GetExpCost(skill)));
    // The slot echoes the required-item lookup: 255 (no item needed) and 30 (not
    // carried) name no inventory slot.
    const int itemSlot = static_cast<int>(r.U8(3));
    if (itemSlot >= 0 && itemSlot < kInvenSlots)
        CCharData::SetInvenSlot(rec, itemSlot, 0, 0);
    const int skillSlot = static_cast<int>(r.U8(4));
    // A bad skill slot skips only these two writes; the costs and the required item are already
    // gone by then.
    if (objmsg::InRange(skillSlot, 0, kSkillSlots - 1, "learned skill slot")) {
        CCharData::SetSkillId(rec, skillSlot, skill);
        CCharData::SetSkillValue(rec, skillSlot, 1);
    }
    static const CLangText learned(LangLiteral("%s 기술을 습득하셨습니다.\0%s has presented  ."));
    objmsg::ShowLang(learned, {TextArg(g_SkillInfo.GetName(skill))});
}

void CObjLayer::OnBought(const BYTE* body)
{
    if (!m_pMyChar)
        return;
    CWireReader r(body, 18);
    const int k = static_cast<int>(r.U8(0));
    // The slot bytes start at 5 and the money at 14, so nine slots, bytes 5 to 13, are the most
    // the body can hold.
    if (k < 1 || k > 9)
        return;
    CCharRecord* rec = m_pMyChar->GetRecord();
    for (int i = 0; i < k; ++i) {
        const int slot = static_cast<int>(r.U8(5 + i));
        // Every listed slot gets the same pair of values; a slot out of range is skipped and the
        // others are still filled.
        if (objmsg::InRange(slot, 0, kInvenSlots - 1, "bought item slot"))
            CCharData::SetInvenSlot(rec, slot, r.I16(1), r.I16(3));
    }
    rec->SetI32(kRecMoney, objmsg::NotBelowZero(r.I32(14)));
    objmsg::RefreshWindows();
}

void CObjLayer::OnSold(const BYTE* body)
{
    if (!m_pMyChar)
        return;
    CWireReader r(body, 10);
    if (r.U8(0) != 1)
        return;
    CCharRecord* rec = m_pMyChar->GetRecord();
    const int slot = static_cast<int>(r.U8(5));
    if (objmsg::InRange(slot, 0, kInvenSlots - 1, "sold item slot"))
        CCharData::SetInvenSlot(rec, slot, 0, 0);
    // Money is never below 0.
    rec->SetI32(kRecMoney, objmsg::NotBelowZero(r.I32(6)));
    objmsg::PushUiCommand(kUiRebuildSellList);
}
