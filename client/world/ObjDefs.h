// Definitions of everything the object layer can create, read from the object
// resource files (".obr": CHR, ITM, SKL, BLD and BLK chunks), with the tables that
// hold them and their sprite sets. The object layer owns one set of tables.
#pragma once

#include "client/gfx/SlrSprite.h"
#include "client/gfx/SpritesEx.h"
#include "client/world/CharData.h"
#include "platform/Afx.h"

#include <array>
#include <cstdint>
#include <memory>

class CSpriteStream;

// ---- The 400-byte data records of items and skills ------------------------------------------

constexpr int kItemRecordSize = 400;
constexpr int kSkillRecordSize = 400;

enum : int {
    kItmSpriteSet = 0,  // 12 bytes
    kItmIconFrame = 12,
    kItmType = 16,  // read as 16 bit
    kItmReqKind1 = 20,
    kItmReqKind2 = 24,
    kItmUsableClass = 28,
    kItmCanDrop = 32,
    kItmBonusKind1 = 36,  // 40, 44
    kItmField48 = 48,
    kItmPrice = 52,
    kItmRequiredLevel = 56,
    kItmMaxDurability = 60,
    kItmReqValue1 = 64,
    kItmReqValue2 = 68,
    kItmBonusValue1 = 72,  // 76, 80
    kItmWeight = 84,
    kItmTradable = 88,
    kItmField92 = 92,
    kItmUpgradeMaterial = 96,
    kItmUpgradedId = 100,
    kItmUpgradeJuno = 104,
    kItmUpgradeExp = 108,
    kItmDesc = 112,  // 255 bytes
    kItmDescSize = 255,
    kItmName = 367,  // 33 bytes
    kItmNameSize = 33,
};

enum : int {
    kSklSpriteSet = 0,  // 12 bytes
    kSklIconFrame = 12,
    kSklKind = 16,
    kSklUsableClass = 20,
    kSklRequiredLevel = 24,
    kSklRequiredItem = 28,
    kSklJunoCost = 32,
    kSklExpCost = 36,
    kSklRequiredSkill = 40,
    kSklReqKind1 = 44,
    kSklReqValue1 = 48,
    kSklReqKind2 = 52,
    kSklReqValue2 = 56,
    kSklRange = 60,
    kSklTargetKind = 64,
    kSklField68 = 68,
    kSklField72 = 72,
    kSklGradeKind = 76,
    kSklDuration = 80,
    kSklDouble88 = 88,
    kSklEspCost = 96,
    kSklField100 = 100,
    kSklField104 = 104,
    kSklName = 108,  // 32 bytes
    kSklNameSize = 32,
    kSklDesc = 140,  // 260 bytes
    kSklDescSize = 260,
};

// Name texts of items and skills: 32 characters, so at most 31 bytes and a terminator.
constexpr int kDefNameSize = 32;
// Names read from the 32-byte fields of CHR and BLD files keep all 32 bytes.
constexpr int kDefFieldSize = 32;

struct CRecord400 {
    BYTE aby[400];

    int32_t I32(int off) const
    {
        return int32_t(uint32_t(aby[off]) | uint32_t(aby[off + 1]) << 8 | uint32_t(aby[off + 2]) << 16 |
                       uint32_t(aby[off + 3]) << 24);
    }
    int16_t I16(int off) const { return int16_t(aby[off] | aby[off + 1] << 8); }
    // The text of a fixed field, cut at its first NUL, at the field's end and at
    // size - 1 bytes of the destination.
    void Text(int off, int fieldSize, char* out, int size) const;
};

struct CItemRecord : CRecord400 {
    int GetIconFrame() const { return I32(kItmIconFrame); }
    int GetType() const { return I16(kItmType); }
};
struct CSkillRecord : CRecord400 {
    int GetIconFrame() const { return I32(kSklIconFrame); }
};
static_assert(sizeof(CItemRecord) == kItemRecordSize && sizeof(CSkillRecord) == kSkillRecordSize);

// ---- Item and skill pictures --------------------------------------------------------------------

// A frame of an item or skill set: its image is a strip picture, which the callers
// wrap in a CSlrSprite. Checked as a strip when read; the run-length draw slots
// never see it.
class CIconFrame : public CSlrFrame {
public:
    using CSpriteFrame::Read;
    int Read(CSpriteStream& in) override;
    void Draw(int, int, const CDrawTarget*) override {}
    void DrawPlain(int, int, const CDrawTarget*) override {}
    void DrawShadowKey(int, int, const CDrawTarget*) override {}
    void DrawHalf(int, int, const CDrawTarget*) override {}
    void DrawSinking(int, int, const CDrawTarget*, int) override {}
    void DrawTranslucent(int, int, const CDrawTarget*, int) override {}
    void DrawTranslucent2(int, int, const CDrawTarget*, int) override {}
    void DrawTranslucentParity(int, int, const CDrawTarget*, int) override {}
    void DrawTinted(int, int, const CDrawTarget*) override {}
};

// The animated set of the ITM and SKL sections: the CHR layout with strip frames.
class CIconSprite : public CAniSprite {
public:
    using CSpriteSet::Read;
    int Read(CSpriteStream& in) override;
};

// ---- Definitions --------------------------------------------------------------------------------

class CObjDef : public CObject {
public:
    CObjDef() = default;
    ~CObjDef() override = default;

    // Reads the definition's part of the chunk: 0, or non-0 on failure.
    virtual int Load(CSpriteStream& in) { return 0; }

    int GetKind() const { return m_nKind; }
    // NUL-terminated: at most 32 bytes (31 for items and skills).
    const char* GetName() const { return m_szName; }
    const char* GetSpriteSetName() const { return m_szSpriteSetName; }
    void SetSpriteSet(CAniSpriteBase* set) { m_pSpriteSet = set; }
    CAniSpriteBase* GetNineteenthField() const { return m_pSpriteSet; }
    CAniSpriteBase* GetSpriteSet() const { return m_pSpriteSet; }

protected:
    int32_t m_nKind = 0;
    char m_szName[kDefFieldSize + 1] = {};
    char m_szSpriteSetName[kDefFieldSize + 1] = {};
    CAniSpriteBase* m_pSpriteSet = nullptr;
};

class CCharDef : public CObjDef {
public:
    CCharDef() { m_nKind = 0; }
    // Sprite-set name, name, int16 type; builds the default record.
    int Load(CSpriteStream& in) override;
    int GetTypeId() const { return m_nTypeId; }
    CCharRecord* GetDefaultRecord() { return &m_DefaultRecord; }
    BYTE* GetDefaultExtraBlock() { return m_abyDefaultBlock; }
    // The animated set of a character (CHR sets are animated sets), or null.
    CAniSprite* GetAniSprite() const { return static_cast<CAniSprite*>(m_pSpriteSet); }

    // The 34-byte file block: name (32 bytes) and int16 type.
    BYTE m_abyFileBlock[34] = {};

private:
    int32_t m_nTypeId = 0;
    CCharRecord m_DefaultRecord{};
    BYTE m_abyDefaultBlock[kCharExtraBlockSize] = {};
};

class CBuildingDef : public CObjDef {
public:
    CBuildingDef() { m_nKind = 1; }
    // Name, sprite-set name.
    int Load(CSpriteStream& in) override;
    CBuildingSprite* GetBuildingSprite() const { return static_cast<CBuildingSprite*>(m_pSpriteSet); }
};

// Frame n of an icon set, or null: no set, no such frame, or n past int.
const CSpriteFrame* IconSetFrame(const CIconSprite* set, int64_t n);

class CItemDef : public CObjDef {
public:
    CItemDef();
    ~CItemDef() override;
    int Load(CSpriteStream& in) override;
    const CItemRecord* GetRecord() const { return &m_Record; }
    CItemRecord* GetRecord() { return &m_Record; }
    CIconSprite* GetIconSprite() const { return static_cast<CIconSprite*>(m_pSpriteSet); }
    // Frame n of the icon set: the icon is the record's icon frame, the ground picture
    // the one after it.
    const CSpriteFrame* GetSetFrame(int64_t n) const { return IconSetFrame(GetIconSprite(), n); }
    // The ground picture ready to draw, made once rather than at every draw of every
    // item on the ground (again when the set's picture changes); null without one.
    CSlrSprite* GetGroundSprite();

private:
    CItemRecord m_Record{};
    std::unique_ptr<CSlrSprite> m_pGroundSprite;
    const BYTE* m_pGroundSource = nullptr;
    DWORD m_nGroundLength = 0;
};

class CSkillDef : public CObjDef {
public:
    CSkillDef() { m_nKind = 2; }
    int Load(CSpriteStream& in) override;
    const CSkillRecord* GetRecord() const { return &m_Record; }
    CSkillRecord* GetRecord() { return &m_Record; }
    CIconSprite* GetIconSprite() const { return static_cast<CIconSprite*>(m_pSpriteSet); }

private:
    CSkillRecord m_Record{};
};

// ---- Tables ------------------------------------------------------------------------------------

constexpr int kItemDefSlots = 10000;
constexpr int kSkillDefSlots = 500;
constexpr int kCharDefSlots = 1000;
constexpr int kBuildingDefSlots = 4096;
constexpr int kShadowSetSlots = 1000;
// FindBuildingDef looks at the first 1000 building slots only.
constexpr int kBuildingFindSlots = 1000;

// The shadow-set slot that a BLK file's name (after its "data\" prefix) gives, or -1.
int ShadowSlotOfFile(const char* fileName);

// The tables of definitions and sprite sets. Every definition and set is owned by its
// table. Loaders return 0 or -1; what was stored before a failure stays.
class CObjDefTables {
public:
    // The first tables built become the ones the item, skill and formula lookups read
    // (g_pObjDefs), until they are destroyed.
    CObjDefTables();
    ~CObjDefTables();
    CObjDefTables(const CObjDefTables&) = delete;
    CObjDefTables& operator=(const CObjDefTables&) = delete;

    // One ".obr" file (archive path); -1 for a short or damaged file, a version the
    // chunk refuses, a count below 0 or beyond what the member or the table holds, or
    // a member the archive lacks (reported with the exception's box).
    int LoadObr(const char* fileName);
    // A BLD file into the first empty slots (counts unchanged), each set linked to the
    // first definition of any file whose sprite-set name matches.
    int LoadBuildingObr(const char* fileName);
    // A CHR file into the first empty slots: the slot of the last set placed, or -1.
    int LoadCharObr(const char* fileName);

    // The first definition in slot order whose type id matches, or null.
    CCharDef* FindCharDef(int typeId) const;
    // The first building definition among the first 1000 slots with that name (any case).
    CBuildingDef* FindBuildingDef(const char* name) const;
    // The first building definition over all slots whose sprite-set name matches (any
    // case), or null: the one RemoveBuildingDef would delete.
    CBuildingDef* FindBuildingDefBySet(const char* spriteSetName) const;
    // Null off the table (negative or at or above the count) or for an empty slot.
    CItemDef* GetItemDef(int id) const;
    CSkillDef* GetSkillDef(int id) const;
    // Null outside 0..999 or for an empty slot.
    CShadowSprite* GetShadowSet(int slot) const;
    CBuildingDef* GetBuildingDefSlot(int slot) const;
    CCharDef* GetCharDefSlot(int slot) const;
    // Null outside 0..999 or for an empty slot.
    CAniSprite* GetCharSet(int slot) const;
    int GetCharSetCount() const { return m_nCharSetCount; }

    int GetItemCount() const { return m_nItemCount; }
    int GetSkillCount() const { return m_nSkillCount; }
    int GetCharCount() const { return m_nCharCount; }
    int GetBuildingCount() const { return m_nBuildingCount; }
    int GetShadowCount() const { return m_nShadowCount; }

    void FreeItemDefs();
    void FreeSkillDefs();
    void FreeCharDefs();
    void FreeBuildingDefs();
    void FreeShadowSets();
    void FreeAll();

    // Deletes the first building definition whose sprite-set name matches, then the
    // first building set of that name; counts unchanged. Map objects that draw the
    // definition must be gone first.
    void RemoveBuildingDef(const char* spriteSetName);
    // The same for characters, each count one less.
    void RemoveCharDef(const char* spriteSetName);
    // The first shadow set of that name; the count one less.
    void RemoveShadowSet(const char* setName);

private:
    int LoadChunk(const char* fileName, int placement);

    std::array<std::unique_ptr<CItemDef>, kItemDefSlots> m_apItemDefs;
    std::array<std::unique_ptr<CIconSprite>, kItemDefSlots> m_apItemSets;
    std::array<std::unique_ptr<CSkillDef>, kSkillDefSlots> m_apSkillDefs;
    std::array<std::unique_ptr<CIconSprite>, kSkillDefSlots> m_apSkillSets;
    std::array<std::unique_ptr<CCharDef>, kCharDefSlots> m_apCharDefs;
    std::array<std::unique_ptr<CAniSprite>, kCharDefSlots> m_apCharSets;
    std::array<std::unique_ptr<CBuildingDef>, kBuildingDefSlots> m_apBuildingDefs;
    std::array<std::unique_ptr<CBuildingSprite>, kBuildingDefSlots> m_apBuildingSets;
    std::array<std::unique_ptr<CShadowSprite>, kShadowSetSlots> m_apShadowSets;
    int32_t m_nItemCount = 0;
    int32_t m_nItemSetCount = 0;
    int32_t m_nSkillCount = 0;
    int32_t m_nSkillSetCount = 0;
    int32_t m_nCharCount = 0;
    int32_t m_nCharSetCount = 0;
    int32_t m_nBuildingCount = 0;
    int32_t m_nBuildingSetCount = 0;
    int32_t m_nShadowCount = 0;
};

// The tables the item, skill and formula lookups read, or null before any exist.
extern CObjDefTables* g_pObjDefs;
