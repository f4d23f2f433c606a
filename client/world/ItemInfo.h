// Lookups of item and skill definitions by id: each getter selects the id (copies the
// fields of its 400-byte record) and returns one field. An id off the table or an
// empty slot selects nothing: numbers 0, texts empty, pictures null. A negative id
// keeps the previous selection.
#pragma once

#include "client/world/ObjDefs.h"
#include "platform/Windows.h"

#include <cstdint>

class CSpriteFrame;

class CItemInfo {
public:
    CItemInfo();

    void Select(int id);
    // Selects a non-negative id: 1.
    int SelectIfValid(int id);
    // The selected id, -1 for none.
    int GetSelectedId() const { return m_nId; }

    int GetType(int id);
    int GetMaxDurability(int id);
    const char* GetName(int id);
    const char* GetDesc(int id);
    int GetRequiredLevel(int id);
    int GetPrice(int id);
    int GetWeight(int id);
    int GetUsableClass(int id);
    int CanDrop(int id);
    int IsTradable(int id);
    int GetReqStatKind1(int id);
    int GetReqStatKind2(int id);
    int GetReqStatValue1(int id);
    int GetReqStatValue2(int id);
    int GetBonusKind1(int id);
    int GetBonusKind2(int id);
    int GetBonusKind3(int id);
    int GetBonusValue1(int id);
    int GetBonusValue2(int id);
    int GetBonusValue3(int id);
    int GetField92(int id);
    int GetUpgradeMaterial(int id);
    int GetUpgradedId(int id);
    int GetUpgradeJuno(int id);
    int GetUpgradeExp(int id);

    // The strip image of the icon or ground frame and its byte length (null and 0
    // without a picture).
    const BYTE* GetIconData(int id);
    DWORD GetIconSize(int id);
    const BYTE* GetGroundData(int id);
    DWORD GetGroundSize(int id);

    // 5 for the ids 1, 2, 3, 60, 73, 96 and 97, else half the price.
    int GetSellPrice(int id);
    static int GetMoneyItemId() { return 100; }
    static int GetNitroboneId() { return 95; }
    static int GetCrystalId() { return 201; }

    // Names of stat kinds 1-14 and bonus or effect kinds 1-25, and the class-rank title
    // of an item, in the object's text buffer (CP949).
    const char* GetStatName(int kind);
    const char* GetEffectName(int kind);
    const char* GetRankName(int id);

private:
    void Clear();

    int32_t m_nId = -1;
    const CSpriteFrame* m_pIcon = nullptr;
    const CSpriteFrame* m_pGround = nullptr;
    int32_t m_nType = 0;
    char m_szName[kDefNameSize] = {};
    char m_szDesc[kItmDescSize + 1] = {};
    char m_szText[64] = {};
    CItemRecord m_Record{};
};

class CSkillInfo {
public:
    CSkillInfo();

    // Selects id; off the table nothing is selected (a negative id included).
    void Select(int id);
    int GetSelectedId() const { return m_nId; }

    int GetKind(int id);
    const char* GetName(int id);
    const char* GetDesc(int id);
    int GetUsableClass(int id);
    int GetRequiredLevel(int id);
    int GetGradeKind(int id);
    int GetEspCost(int id);
    int GetRequiredItem(int id);
    int GetJunoCost(int id);
    int GetExpCost(int id);
    int GetRequiredSkill(int id);
    int GetReqStatKind1(int id);
    int GetReqStatKind2(int id);
    int GetReqStatValue1(int id);
    int GetReqStatValue2(int id);
    int GetRange(int id);
    int GetTargetKind(int id);
    int GetDuration(int id);

    const BYTE* GetIconData(int id);
    DWORD GetIconSize(int id);
    const BYTE* GetDimIconData(int id);
    DWORD GetDimIconSize(int id);

    // The usable class's name in the text buffer; other values leave it unchanged.
    const char* GetClassText(int id);
    bool CanClassUse(int id);
    // Offered by the training window: required level at most 30 and not id 33.
    bool IsTrainable(int id);
    // All learning tests, stopping at the first that fails.
    bool CanLearn(int id);
    bool MeetsLevel(int id);
    bool HasRequiredItem(int id);
    bool CanPayJuno(int id);
    bool CanPayExp(int id);
    bool HasRequiredSkill(int id);
    bool MeetsStat1(int id);
    bool MeetsStat2(int id);
    // -1 without a required item, else the first inventory slot holding it, 30 for none.
    int FindRequiredItemSlot(int id);
    // Grade of a value in the skill's grade table: 12 at or above the cap; 0 below the
    // first row or for another grade kind; the last filled row's grade above the table.
    int GetGrade(int id, int value);

private:
    void Clear();

    int32_t m_nId = -1;
    const CSpriteFrame* m_pIcon = nullptr;
    const CSpriteFrame* m_pDimIcon = nullptr;
    int32_t m_nKind = 0;
    char m_szDesc[kSklDescSize + 1] = {};
    char m_szName[kDefNameSize] = {};
    char m_szText[64] = {};
    CSkillRecord m_Record{};
};

extern CItemInfo g_ItemInfo;
extern CSkillInfo g_SkillInfo;

class CLangText;
constexpr int kStatNameCount = 14;
// The stat names in both languages, an empty text first.
const CLangText* GetStatNameTable();
