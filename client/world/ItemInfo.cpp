/*
 * Looks up item and skill definitions through two global objects that each hold one selected
 * record. Selecting an id copies its record, texts and two picture frames into the object, and the
 * getters then answer from that copy. A failed selection leaves a zeroed record, so the getters
 * need no error path of their own. The skill half also tests requirements against the player's own
 * record and turns a value into a grade. Returned texts point into buffers of the shared object,
 * so a later call can overwrite them.
 */
#include "client/world/ItemInfo.h"

#include "client/shell/Dunmark.h"
#include "client/world/LangText.h"
#include "platform/Text.h"

#include <cstring>

CItemInfo g_ItemInfo;
CSkillInfo g_SkillInfo;

namespace {

// Cuts by bytes to size - 1 and always terminates. The size must be at least 1, because size - 1
// would wrap around at 0.
void SetText(char* buffer, size_t size, const char* text)
{
    const size_t n = std::min(size - 1, std::strlen(text));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

const BYTE* ImageOf(const CSpriteFrame* f) { return f ? f->GetImage() : nullptr; }
// A frame without an image counts as length 0, so pointer and length agree.
DWORD LengthOf(const CSpriteFrame* f) { return f && f->GetImage() ? f->GetLength() : 0; }

}  // namespace

// ---- Items ---------------------------------------------------------------------------------

CItemInfo::CItemInfo() { Clear(); }

// The text buffer m_szText is left alone, so names built by the kind and rank functions survive a
// failed selection.
void CItemInfo::Clear()
{
    m_nId = -1;
    m_pIcon = m_pGround = nullptr;
    m_nType = 0;
    m_szName[0] = 0;
    m_szDesc[0] = 0;
    std::memset(m_Record.aby, 0, sizeof m_Record.aby);
}

void CItemInfo::Select(int id)
{
    // A negative id keeps the selection; it is read again so that it never outlives
    // the definitions it came from.
    if (id < 0) id = m_nId;
    // The id is still -1 here if nothing was selected before, and the definition table may not
    // exist yet; both cases end in Clear.
    const CItemDef* def = (id >= 0 && g_pObjDefs) ? g_pObjDefs->GetItemDef(id) : nullptr;
    if (def == nullptr) {
        Clear();
        return;
    }
    m_nId = id;
    m_Record = *def->GetRecord();
    m_nType = m_Record.GetType();
    m_Record.Text(kItmName, kItmNameSize, m_szName, sizeof m_szName);
    m_Record.Text(kItmDesc, kItmDescSize, m_szDesc, sizeof m_szDesc);
    const int64_t n = m_Record.GetIconFrame();
    // The ground picture directly follows the icon in the set: icon frame 12 means ground frame
    // 13.
    m_pIcon = def->GetSetFrame(n);
    m_pGround = def->GetSetFrame(n + 1);
}

int CItemInfo::SelectIfValid(int id)
{
    if (id < 0) return 0;
    Select(id);
    return 1;
}

// Builds a getter that selects and then reads a 32-bit field at a byte offset. After a failed
// selection the record is all zero, so the getter returns 0.
#define ITEM_FIELD(name, offset)       \
    int CItemInfo::name(int id)        \
    {                                  \
        Select(id);                    \
        return m_Record.I32(offset);   \
    }

// Answers from the value Select took through the record's own GetType, not from a raw field offset
// as the generated getters do.
int CItemInfo::GetType(int id)
{
    Select(id);
    return m_nType;
}
// The three bonus kinds lie side by side as 32-bit fields, and so do the three bonus values; hence
// the offsets + 4 and + 8 for the second and third.
ITEM_FIELD(GetMaxDurability, kItmMaxDurability)
ITEM_FIELD(GetRequiredLevel, kItmRequiredLevel)
ITEM_FIELD(GetPrice, kItmPrice)
ITEM_FIELD(GetWeight, kItmWeight)
ITEM_FIELD(GetUsableClass, kItmUsableClass)
ITEM_FIELD(CanDrop, kItmCanDrop)
ITEM_FIELD(IsTradable, kItmTradable)
ITEM_FIELD(GetReqStatKind1, kItmReqKind1)
ITEM_FIELD(GetReqStatKind2, kItmReqKind2)
ITEM_FIELD(GetReqStatValue1, kItmReqValue1)
ITEM_FIELD(GetReqStatValue2, kItmReqValue2)
ITEM_FIELD(GetBonusKind1, kItmBonusKind1)
ITEM_FIELD(GetBonusKind2, kItmBonusKind1 + 4)
ITEM_FIELD(GetBonusKind3, kItmBonusKind1 + 8)
ITEM_FIELD(GetBonusValue1, kItmBonusValue1)
ITEM_FIELD(GetBonusValue2, kItmBonusValue1 + 4)
ITEM_FIELD(GetBonusValue3, kItmBonusValue1 + 8)
ITEM_FIELD(GetField92, kItmField92)
ITEM_FIELD(GetUpgradeMaterial, kItmUpgradeMaterial)
ITEM_FIELD(GetUpgradedId, kItmUpgradedId)
ITEM_FIELD(GetUpgradeJuno, kItmUpgradeJuno)
ITEM_FIELD(GetUpgradeExp, kItmUpgradeExp)
#undef ITEM_FIELD

const char* CItemInfo::GetName(int id)
{
    // The pointer stays the same for every id; its content changes with the next selection, so
    // copy the text before asking for another item.
    Select(id);
    return m_szName;
}

const char* CItemInfo::GetDesc(int id)
{
    Select(id);
    return m_szDesc;
}

const BYTE* CItemInfo::GetIconData(int id)
{
    Select(id);
    return ImageOf(m_pIcon);
}
DWORD CItemInfo::GetIconSize(int id)
{
    Select(id);
    return LengthOf(m_pIcon);
}
const BYTE* CItemInfo::GetGroundData(int id)
{
    Select(id);
    return ImageOf(m_pGround);
}
DWORD CItemInfo::GetGroundSize(int id)
{
    Select(id);
    return LengthOf(m_pGround);
}

int CItemInfo::GetSellPrice(int id)
{
    Select(id);
    // Tests the selected id rather than the argument, so a negative argument prices the kept
    // selection. The half is truncated: a price of 75 sells for 37, and an empty selection gives
    // 0.
    switch (m_nId) {
    case 1: case 2: case 3: case 60: case 73: case 96: case 97: return 5;
    default: return m_Record.I32(kItmPrice) / 2;
    }
}

const char* CItemInfo::GetStatName(int kind)
{
    static const char* const kNames[] = {"힘",   "민첩", "지혜",   "집중력",   "축복",   "근골",   "일공",
                                         "마공", "일방", "마방",   "정확도",   "보조능력", "최대HP", "최대ESP"};
    // Kinds count from 1, the array from 0. A kind outside 1..14 returns whatever text the buffer
    // held before.
    if (kind >= 1 && kind <= 14) SetText(m_szText, sizeof m_szText, K(kNames[kind - 1]));
    return m_szText;
}

const char* CItemInfo::GetEffectName(int kind)
{
    static const char* const kNames[] = {
        "힘",     "민첩",    "지혜",   "집중",       "축복",   "근골",     "일공",     "마공",     "일방",
        "마방",   "정확도",  "보조능력", "최대HP",   "최대ESP", "기술사정거리", "기술확률", "HP회복",   "ESP회복",
        "이동력회복", "HP", "ESP",      "이동력",     "라이트", "큐어",     "맥스큐어"};
    // Unlike GetStatName, an unknown kind overwrites the buffer, with the word for "none".
    SetText(m_szText, sizeof m_szText, K(kind >= 1 && kind <= 25 ? kNames[kind - 1] : "없음"));
    return m_szText;
}

const char* CItemInfo::GetRankName(int id)
{
    static const char* const kWarrior[] = {"파이터", "워리어", "나이트", "팰러딘", "챔피언", "그랜드 챔피언"};
    static const char* const kEsper[] = {"챠크라", "에델", "아스트랄", "멘탈", "코절", "코절 로드"};
    static const char* const kPriest[] = {"샤먼", "드루이드", "클레릭", "프리스트", "세인트", "홀리 세인트"};
    // This call also makes the selection, which is why the level can be read straight from the
    // record on the next line. Keep the two in this order.
    const int usable = GetUsableClass(id);
    const int level = m_Record.I32(kItmRequiredLevel);
    const char* const* titles = nullptr;
    // Usable class 1 has no rank title and gives an empty text.
    if (usable == 1) {
        m_szText[0] = 0;
        return m_szText;
    }
    if (usable >= 2 && usable <= 4) titles = kWarrior;
    if (usable >= 5 && usable <= 7) titles = kPriest;
    if (usable >= 8 && usable <= 10) titles = kEsper;
    // A class outside 2..10 or a level above 501 leaves the previous text in the buffer.
    if (titles == nullptr || level > 501) return m_szText;
    // Bands are 100 levels wide from 1 on, and exactly 501 has the top title to itself. Level 250
    // gives band 2, so usable class 3 shows the third warrior title; level 500 still gives band 4.
    const int band = level == 501 ? 5 : level < 101 ? 0 : level < 201 ? 1 : level < 301 ? 2 : level < 401 ? 3 : 4;
    SetText(m_szText, sizeof m_szText, K(titles[band]));
    return m_szText;
}

// ---- Skills --------------------------------------------------------------------------------

CSkillInfo::CSkillInfo() { Clear(); }

void CSkillInfo::Clear()
{
    m_nId = -1;
    m_pIcon = m_pDimIcon = nullptr;
    m_nKind = 0;
    m_szName[0] = 0;
    m_szDesc[0] = 0;
    std::memset(m_Record.aby, 0, sizeof m_Record.aby);
}

// A negative id clears the selection here, unlike CItemInfo::Select. Getters that should keep it
// go through SelectField instead.
void CSkillInfo::Select(int id)
{
    const CSkillDef* def = (id >= 0 && g_pObjDefs) ? g_pObjDefs->GetSkillDef(id) : nullptr;
    if (def == nullptr) {
        Clear();
        return;
    }
    m_nId = id;
    m_Record = *def->GetRecord();
    m_nKind = m_Record.I32(kSklKind);
    m_Record.Text(kSklName, kSklNameSize, m_szName, sizeof m_szName);
    m_Record.Text(kSklDesc, kSklDescSize, m_szDesc, sizeof m_szDesc);
    const CIconSprite* set = def->GetIconSprite();
    const int64_t n = m_Record.GetIconFrame();
    // The dimmed icon is the frame right after the normal one.
    m_pIcon = IconSetFrame(set, n);
    m_pDimIcon = IconSetFrame(set, n + 1);
}

namespace {
// Field getters select a non-negative id; a negative one keeps (and rereads) the selection.
void SelectField(CSkillInfo& info, int id) { info.Select(id >= 0 ? id : info.GetSelectedId()); }
}  // namespace

// Same pattern as the item getters, except that SelectField handles the negative id.
#define SKILL_FIELD(name, offset)    \
    int CSkillInfo::name(int id)     \
    {                                \
        SelectField(*this, id);      \
        return m_Record.I32(offset); \
    }

SKILL_FIELD(GetUsableClass, kSklUsableClass)
SKILL_FIELD(GetRequiredLevel, kSklRequiredLevel)
SKILL_FIELD(GetGradeKind, kSklGradeKind)
SKILL_FIELD(GetEspCost, kSklEspCost)
SKILL_FIELD(GetRequiredItem, kSklRequiredItem)
SKILL_FIELD(GetJunoCost, kSklJunoCost)
SKILL_FIELD(GetExpCost, kSklExpCost)
SKILL_FIELD(GetRequiredSkill, kSklRequiredSkill)
SKILL_FIELD(GetReqStatKind1, kSklReqKind1)
SKILL_FIELD(GetReqStatKind2, kSklReqKind2)
SKILL_FIELD(GetReqStatValue1, kSklReqValue1)
SKILL_FIELD(GetReqStatValue2, kSklReqValue2)
SKILL_FIELD(GetRange, kSklRange)
SKILL_FIELD(GetTargetKind, kSklTargetKind)
SKILL_FIELD(GetDuration, kSklDuration)
#undef SKILL_FIELD

int CSkillInfo::GetKind(int id)
{
    SelectField(*this, id);
    return m_nKind;
}

const char* CSkillInfo::GetName(int id)
{
    SelectField(*this, id);
    return m_szName;
}

const char* CSkillInfo::GetDesc(int id)
{
    SelectField(*this, id);
    return m_szDesc;
}

const BYTE* CSkillInfo::GetIconData(int id)
{
    // The four picture getters select directly, so a negative id drops the selection and yields
    // null or 0.
    Select(id);
    return ImageOf(m_pIcon);
}
DWORD CSkillInfo::GetIconSize(int id)
{
    Select(id);
    return LengthOf(m_pIcon);
}
const BYTE* CSkillInfo::GetDimIconData(int id)
{
    Select(id);
    return ImageOf(m_pDimIcon);
}
DWORD CSkillInfo::GetDimIconSize(int id)
{
    Select(id);
    return LengthOf(m_pDimIcon);
}

const char* CSkillInfo::GetClassText(int id)
{
    static const char* const kNames[] = {"공통",   "전사",   "남전사",   "여전사",   "사제",   "남사제",
                                         "여사제", "에스퍼", "남에스퍼", "여에스퍼", "운영자"};
    const int usable = GetUsableClass(id);
    if (usable >= 1 && usable <= 11) SetText(m_szText, sizeof m_szText, K(kNames[usable - 1]));
    return m_szText;
}

bool CSkillInfo::CanClassUse(int id)
{
    // Unlike items, operator skills (usable class 11) are for nobody.
    return ClassCodeFitsUsableClass(GetUsableClass(id), g_CharData.GetMyClassCode());
}

bool CSkillInfo::IsTrainable(int id)
{
    Select(id);
    // The id test is needed because a cleared record has required level 0, which would pass the
    // level limit.
    return m_nId >= 0 && m_Record.I32(kSklRequiredLevel) <= 30 && id != 33;
}

bool CSkillInfo::MeetsLevel(int id) { return GetRequiredLevel(id) <= g_CharData.GetMyLevel(); }

// A required item of 0 means none is needed. Otherwise the search result equals kInvenSlots when
// no slot holds the item.
bool CSkillInfo::HasRequiredItem(int id) { return GetRequiredItem(id) == 0 || FindRequiredItemSlot(id) < kInvenSlots; }

bool CSkillInfo::CanPayJuno(int id)
{
    // A cost of 0 passes without looking at the player's money.
    const int cost = GetJunoCost(id);
    return cost == 0 || g_CharData.GetMyMoney() >= cost;
}

bool CSkillInfo::CanPayExp(int id)
{
    const int cost = GetExpCost(id);
    const CCharRecord* r = g_CharData.GetMyRecord();
    // Without a player record the experience counts as 0, so any positive cost fails.
    return cost == 0 || (r ? r->GetExperience() : 0) >= cost;
}

bool CSkillInfo::HasRequiredSkill(int id)
{
    const int skill = GetRequiredSkill(id);
    // 0 means no earlier skill is required.
    if (skill == 0) return true;
    const CCharRecord* r = g_CharData.GetMyRecord();
    for (int n = 0; n < kSkillSlots; ++n)
        if (CCharData::GetSkillId(r, n) == skill) return true;
    return false;
}

namespace {

// Skill requirements name the qualities in record order: strength, dexterity,
// wisdom, sinew, blessing, concentration; no equipment bonus counts.
bool MeetsQuality(int kind, int value)
{
    // Kind 0 or value 0 means no requirement, while any other kind outside 1..6 can never be met.
    if (kind == 0 || value == 0) return true;
    if (kind < 1 || kind > 6) return false;
    const CCharRecord* r = g_CharData.GetMyRecord();
    // The qualities are consecutive 32-bit fields starting at strength, so kind 4 reads 12 bytes
    // past it. A missing record counts as quality 0.
    const int quality = r ? r->I32(kRecStrength + 4 * (kind - 1)) : 0;
    return quality >= value;
}

}  // namespace

bool CSkillInfo::MeetsStat1(int id) { return MeetsQuality(GetReqStatKind1(id), GetReqStatValue1(id)); }
bool CSkillInfo::MeetsStat2(int id) { return MeetsQuality(GetReqStatKind2(id), GetReqStatValue2(id)); }

bool CSkillInfo::CanLearn(int id)
{
    Select(id);
    // Must come before the tests: a cleared record demands nothing, so an unknown skill could pass
    // them. Class fit and the training-window limit are separate questions, answered by
    // CanClassUse and IsTrainable.
    if (m_nId < 0) return false;
    return MeetsLevel(id) && HasRequiredItem(id) && CanPayJuno(id) && CanPayExp(id) && HasRequiredSkill(id) &&
           MeetsStat1(id) && MeetsStat2(id);
}

int CSkillInfo::FindRequiredItemSlot(int id)
{
    const int item = GetRequiredItem(id);
    // -1 (nothing required) and kInvenSlots (required but not held) are different answers, and
    // neither is a usable slot index.
    if (item == 0) return -1;
    const CCharRecord* r = g_CharData.GetMyRecord();
    for (int n = 0; n < kInvenSlots; ++n)
        if (CCharData::GetInvenId(r, n) == item) return n;
    return kInvenSlots;
}

int CSkillInfo::GetGrade(int id, int value)
{
    const int kind = GetGradeKind(id);
    const int32_t(*table)[kTableCols] = nullptr;
    int cap = 0;
    // The grade kind picks both the table and the value from which the top grade 12 is given
    // without a search.
    if (kind == 1) table = g_anGradeTable1, cap = 5852;
    if (kind == 2) table = g_anGradeTable2, cap = 3852;
    if (kind == 3) table = g_anGradeTable3, cap = 2890;
    if (table == nullptr) return 0;
    if (value >= cap) return 12;
    int lastFilled = -1;
    for (int row = 0; row < kGradeRows; ++row) {
        const int32_t* cells = table[row];
        // Column 2 is the lowest value of a row and column 0 its grade, so the first row starting
        // above the value ends the search and the row before it applies. With rows starting at 0,
        // 100 and 250, a value of 180 stops at the third row and returns the second row's grade.
        if (cells[2] > value) return row == 0 ? 0 : table[row - 1][0];
        // All-zero rows are unused. They never stop a search for a value of 0 or more, so the last
        // filled row is remembered for values beyond the table.
        if (cells[0] || cells[1] || cells[2] || cells[3]) lastFilled = row;
    }
    return lastFilled >= 0 ? table[lastFilled][0] : 0;
}

const CLangText* GetStatNameTable()
{
    // Built on the first call; the entries keep pointers into LangLiteral results, which stay
    // valid until the program ends. The order is not that of GetStatName: index 2 is sinew here
    // but dexterity there.
    static const CLangText s_aNames[kStatNameCount] = {
        CLangText(LangLiteral("\0")),
        CLangText(LangLiteral("힘\0STR")),
        CLangText(LangLiteral("근골\0SIN")),
        CLangText(LangLiteral("민첩성\0DEX")),
        CLangText(LangLiteral("지혜\0WIS")),
        CLangText(LangLiteral("용기\0BRV")),
        CLangText(LangLiteral("명중률\0HIT")),
        CLangText(LangLiteral("회복률\0REC")),
        CLangText(LangLiteral("최대HP\0MaxHP")),
        CLangText(LangLiteral("최대MP\0MaxMP")),
        CLangText(LangLiteral("HP\0HP")),
        CLangText(LangLiteral("MP\0MP")),
        CLangText(LangLiteral("공격력\0Attack")),
        CLangText(LangLiteral("방어력\0Defence")),
    };
    return s_aNames;
}
