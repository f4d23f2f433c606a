// The definition and sprite-set tables and the ".obr" chunk reader.
#include "client/world/ObjDefs.h"

#include "client/gfx/SpriteStream.h"
#include "client/res/ResFile.h"

#include <cstring>
#include <vector>

namespace {

// None stands for an unknown magic, which LoadChunk answers with 0 and loads nothing.
enum class Chunk { None, Chr, Itm, Skl, Bld, Blk };
// Where a file's definitions and sets go: at the count (which grows), or into the
// first empty slots (counts unchanged).
enum class Placement { Append, FirstFree };

// The magic stands at the start of these bytes, and CHR and BLD files also keep their definition
// count at offset 8.
constexpr size_t kHeaderSize = 20;
// The two record sizes here serve only the check that the file is long enough; they have to match
// what the Load methods read.
constexpr size_t kChrDefBytes = 66;
// Bytes between the last CHR definition and the sprite section, skipped unread.
constexpr size_t kChrTail = 64;
// Two 32-byte names, as CBuildingDef::Load reads them.
constexpr size_t kBldDefBytes = 64;

Chunk ChunkOf(const BYTE* head)
{
    // Only three bytes are compared, so the fourth may hold anything and the header needs no
    // terminator.
    const auto is = [head](const char* m) { return std::memcmp(head, m, 3) == 0; };
    if (is("CHR")) return Chunk::Chr;
    if (is("ITM")) return Chunk::Itm;
    if (is("SKL")) return Chunk::Skl;
    if (is("BLD")) return Chunk::Bld;
    if (is("BLK")) return Chunk::Blk;
    return Chunk::None;
}

int32_t Le32(const BYTE* p)
{
    // Each byte is widened to unsigned before the shift, so a high top byte cannot overflow an
    // int. 2C 01 00 00 gives 300; a set top bit gives a negative number, which LoadChunk refuses.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

template <class P, size_t N>
int FreeSlotsFrom(const std::array<P, N>& a, int from)
{
    int n = 0;
    for (size_t i = size_t(std::max(from, 0)); i < N; ++i) n += a[i] ? 0 : 1;
    return n;
}

// The slot the next entry takes, or -1 when the table is full. Appending takes the
// slot at the count, or the next empty one after it should a removal have left the
// count on an occupied slot.
template <class P, size_t N>
int PlaceSlot(std::array<P, N>& a, int32_t& count, Placement how)
{
    // With a count of 5, slot 5 occupied and slot 6 empty, appending returns 6 and sets the count
    // to 7. The slot stays empty until the caller stores into it, so that must happen before the
    // next call.
    for (size_t i = how == Placement::Append ? size_t(std::max(count, 0)) : 0; i < N; ++i) {
        if (a[i]) continue;
        if (how == Placement::Append) count = int32_t(i + 1);
        return int(i);
    }
    return -1;
}

template <class P, size_t N>
bool HasRoom(const std::array<P, N>& a, int32_t count, Placement how, uint32_t needed)
{
    // Counts free slots over the same range PlaceSlot searches. Asking first refuses a file that
    // does not fit before any of its entries is placed.
    return needed <= uint32_t(FreeSlotsFrom(a, how == Placement::Append ? count : 0));
}

// Takes over the exception: MFC exceptions are freed with Delete, so e must not be used
// afterwards.
int ReportAndFail(CException* e)
{
    e->ReportError();
    e->Delete();
    return -1;
}

// Reads the definitions and sets of one chunk into its two tables. Returns the slot of
// the last set placed (-1 for none), or -2 on failure; what was stored before stays.
template <class Def, class Set, size_t N, size_t M>
int ReadChunk(CResFile& file, CSpriteStream& in, const char* magic, uint32_t count, size_t defBytes, size_t tail,
              std::array<std::unique_ptr<Def>, N>& defs, int32_t& defCount, std::array<std::unique_ptr<Set>, M>& sets,
              int32_t& setCount, Placement how)
{
    // The product is taken in 64 bits because count comes from the file: 100,000,000 records of 66
    // bytes are 6,600,000,000, which would wrap in 32 bits and pass as a small size.
    if (uint64_t(count) * defBytes + tail > in.Left()) return -2;
    if (!HasRoom(defs, defCount, how, count)) return -2;
    // Plain pointers to this file's definitions. They stay valid after the move into the table,
    // since moving a unique_ptr does not move the object.
    std::vector<Def*> fresh;
    fresh.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto def = std::make_unique<Def>();
        if (def->Load(in) != 0) return -2;
        const int slot = PlaceSlot(defs, defCount, how);
        if (slot < 0) return -2;
        fresh.push_back(def.get());
        defs[size_t(slot)] = std::move(def);
    }
    if (tail != 0 && !in.Skip(tail)) return -2;

    // The sets follow the definitions in the file, and linking by name needs the definitions in
    // place, so this half cannot run first.
    uint32_t setTotal;
    if (ReadSpriteSection(file, magic, &setTotal) != 0) return -2;
    if (!HasRoom(sets, setCount, how, setTotal)) return -2;
    int lastSlot = -1;
    for (uint32_t i = 0; i < setTotal; ++i) {
        auto set = std::make_unique<Set>();
        if (set->Read(file) != 0) return -2;
        const int slot = PlaceSlot(sets, setCount, how);
        if (slot < 0) return -2;
        if (how == Placement::Append) {
            // Only this file's definitions take its sets.
            for (Def* def : fresh)
                if (SpriteNameEquals(def->GetSpriteSetName(), set->GetName())) def->SetSpriteSet(set.get());
        } else {
            // Here the whole table is searched and just the first definition with the name gets
            // the set, even if it came from an earlier file. The append branch links every match
            // among its own definitions.
            for (auto& def : defs)
                if (def && SpriteNameEquals(def->GetSpriteSetName(), set->GetName())) {
                    def->SetSpriteSet(set.get());
                    break;
                }
        }
        sets[size_t(slot)] = std::move(set);
        lastSlot = slot;
    }
    // Still -1 when the file held no sets, which is success; that is why failure needs the
    // separate value -2.
    return lastSlot;
}

// Clears every definition's pointer to a set that is about to go.
template <class Def, size_t N>
void Unlink(std::array<std::unique_ptr<Def>, N>& defs, const CAniSpriteBase* set)
{
    // Goes through the whole table without stopping, since several definitions may share one set.
    // It has to run while the set still exists.
    for (auto& def : defs)
        if (def && def->GetSpriteSet() == set) def->SetSpriteSet(nullptr);
}

template <class P, size_t N>
void FreeTable(std::array<P, N>& a, int32_t& count)
{
    // Walks all slots rather than the first count ones, because first-free loading fills slots
    // without counting them. With the count back at 0, appending starts from the first slot again.
    for (auto& p : a) p.reset();
    count = 0;
}

struct ShadowFile {
    const char* name;
    int slot;
};
// Slots 0 to 5 are followed by groups of three, 111 to 113, 121 to 123 and so on up to 241 to 243.
// LoadChunk indexes the shadow table with these numbers unchecked, so a new entry must stay below
// kShadowSetSlots.
constexpr ShadowFile kShadowFiles[] = {
    {"eric_black.obr", 0},          {"celinne_black.obr", 1},       {"andrew_black.obr", 2},
    {"julia_black.obr", 3},         {"reinhardt_black.obr", 4},     {"ingeborg_black.obr", 5},
    {"slug_black.obr", 111},        {"nailslug_black.obr", 112},    {"gslug_black.obr", 113},
    {"prote_black.obr", 121},       {"prost_black.obr", 122},       {"protail_black.obr", 123},
    {"campo_black.obr", 131},       {"compomo_black.obr", 132},     {"compos_black.obr", 133},
    {"sipa_black.obr", 141},        {"sipas_black.obr", 142},       {"sipasworm_black.obr", 143},
    {"gonas_black.obr", 151},       {"regonas_black.obr", 152},     {"biggonas_black.obr", 153},
    {"bumpy_black.obr", 161},       {"jumperbumpy_black.obr", 162}, {"capabumpy_black.obr", 163},
    {"hagerd_black.obr", 171},      {"bonehagerd_black.obr", 172},  {"skullhagerd_black.obr", 173},
    {"muzzly_black.obr", 181},      {"muzzley_black.obr", 182},     {"muzzlfly_black.obr", 183},
    {"scolin_black.obr", 191},      {"poyscolin_black.obr", 192},   {"bomberscolin_black.obr", 193},
    {"taron_black.obr", 201},       {"furtaron_black.obr", 202},    {"horntaron_black.obr", 203},
    {"gabial_black.obr", 211},      {"alligabial_black.obr", 212},  {"skingabial_black.obr", 213},
    {"terapin_black.obr", 221},     {"dobleterapin_black.obr", 222}, {"kingterapin_black.obr", 223},
    {"pentas_black.obr", 231},      {"reglpentas_black.obr", 232},  {"cropentas_black.obr", 233},
    {"taurus_black.obr", 241},      {"griltaurus_black.obr", 242},  {"sandtaurus_black.obr", 243},
};

}  // namespace

int ShadowSlotOfFile(const char* fileName)
{
    // The archive path's first five characters are the "data\" folder.
    if (fileName == nullptr || strnlen(fileName, 5) < 5) return -1;
    // The comparison is case-sensitive and covers the whole rest of the path:
    // "data\julia_black.obr" gives 3, while a name in capitals gives -1.
    for (const ShadowFile& f : kShadowFiles)
        if (std::strcmp(fileName + 5, f.name) == 0) return f.slot;
    return -1;
}

CObjDefTables::CObjDefTables()
{
    // The first instance becomes the global one; a later one leaves the pointer alone, and the
    // destructor clears it only if it is its own.
    if (g_pObjDefs == nullptr) g_pObjDefs = this;
}

CObjDefTables::~CObjDefTables()
{
    FreeAll();
    if (g_pObjDefs == this) g_pObjDefs = nullptr;
}

int CObjDefTables::LoadObr(const char* fileName) { return LoadChunk(fileName, 0); }
int CObjDefTables::LoadBuildingObr(const char* fileName) { return LoadChunk(fileName, 1); }
int CObjDefTables::LoadCharObr(const char* fileName) { return LoadChunk(fileName, 2); }

// placement 0: any chunk, appended; 1: BLD only, first empty slots; 2: CHR only, likewise.
int CObjDefTables::LoadChunk(const char* fileName, int placement)
{
    // Errors thrown while reading are turned into -1 below, so callers of the three loaders test a
    // return value and need no handler for CException.
    try {
        CResFile file(fileName, RES_MODE_READ);
        CSpriteStream in(file);
        BYTE head[kHeaderSize];
        if (!in.Read(head, sizeof head)) return -1;
        const Chunk chunk = ChunkOf(head);
        const char* magic = reinterpret_cast<const char*>(head);
        const Placement how = placement == 0 ? Placement::Append : Placement::FirstFree;
        // An unknown magic counts as nothing to do (0), but a known chunk of the wrong kind is an
        // error (-1). Nothing has been stored at this point.
        if (placement == 1 && chunk != Chunk::Bld) return chunk == Chunk::None ? 0 : -1;
        if (placement == 2 && chunk != Chunk::Chr) return chunk == Chunk::None ? 0 : -1;

        int32_t count = 0;
        if (chunk == Chunk::Chr || chunk == Chunk::Bld) count = Le32(head + 8);
        // ITM and SKL files keep the count in the four bytes after the header, so reading it also
        // moves the stream to the first record. BLK files have no definitions, and their count
        // stays 0.
        if (chunk == Chunk::Itm || chunk == Chunk::Skl) {
            uint32_t c;
            if (!in.U32(c)) return -1;
            count = int32_t(c);
        }
        // Has to precede the unsigned conversion, where -1 would become 4,294,967,295.
        if (count < 0) return -1;
        const uint32_t n = uint32_t(count);

        int result = -2;
        switch (chunk) {
        case Chunk::None:
            return 0;
        case Chunk::Chr:
            result = ReadChunk(file, in, magic, n, kChrDefBytes, kChrTail, m_apCharDefs, m_nCharCount, m_apCharSets,
                             m_nCharSetCount, how);
            break;
        case Chunk::Itm:
            result = ReadChunk(file, in, magic, n, kItemRecordSize, 0, m_apItemDefs, m_nItemCount, m_apItemSets,
                             m_nItemSetCount, how);
            break;
        case Chunk::Skl:
            result = ReadChunk(file, in, magic, n, kSkillRecordSize, 0, m_apSkillDefs, m_nSkillCount, m_apSkillSets,
                             m_nSkillSetCount, how);
            break;
        case Chunk::Bld:
            result = ReadChunk(file, in, magic, n, kBldDefBytes, 0, m_apBuildingDefs, m_nBuildingCount,
                             m_apBuildingSets, m_nBuildingSetCount, how);
            break;
        case Chunk::Blk: {
            uint32_t sets;
            if (ReadSpriteSection(file, magic, &sets) != 0) return -1;
            const int slot = ShadowSlotOfFile(fileName);
            // All sets of one file go to the same slot, each replacing the one before, so the last
            // one read remains.
            for (uint32_t i = 0; i < sets; ++i) {
                // Read completely before it replaces anything, so a failed read leaves the slot's
                // present set in place.
                auto set = std::make_unique<CShadowSprite>();
                if (set->Read(file) != 0) return -1;
                // A file without a slot keeps nothing: its sets go with this scope.
                if (slot >= 0) m_apShadowSets[size_t(slot)] = std::move(set);
            }
            return 0;
        }
        }
        // Only -2 is a failure here. A CHR file without sets yields -1, which the next return
        // passes on for placement 2, so LoadCharObr's caller cannot tell it from an error.
        if (result == -2) return -1;
        // LoadCharObr answers with the slot of its last set.
        return placement == 2 ? result : 0;
    } catch (CException* e) {
        return ReportAndFail(e);
    }
}

CCharDef* CObjDefTables::FindCharDef(int typeId) const
{
    // The type id is not the slot, so every slot is looked at; gaps left by removals are skipped
    // and the lowest slot wins among duplicates.
    for (const auto& def : m_apCharDefs)
        if (def && def->GetTypeId() == typeId) return def.get();
    return nullptr;
}

CBuildingDef* CObjDefTables::FindBuildingDef(const char* name) const
{
    if (name == nullptr) return nullptr;
    // The name may be a fixed field filled to its last byte without a terminator. The zeroed extra
    // byte ends the copy, and strnlen keeps the read inside the field.
    char text[kDefFieldSize + 1] = {};
    std::memcpy(text, name, strnlen(name, kDefFieldSize));
    // Stops at kBuildingFindSlots; a definition in a later slot can still be reached by its set
    // name or its slot number.
    for (int i = 0; i < kBuildingFindSlots; ++i) {
        const auto& def = m_apBuildingDefs[size_t(i)];
        if (def && SpriteNameEquals(def->GetName(), text)) return def.get();
    }
    return nullptr;
}

CBuildingDef* CObjDefTables::FindBuildingDefBySet(const char* spriteSetName) const
{
    if (spriteSetName == nullptr) return nullptr;
    char text[kDefFieldSize + 1] = {};
    std::memcpy(text, spriteSetName, strnlen(spriteSetName, kDefFieldSize));
    // Unlike the search by name, this one covers the whole table.
    for (const auto& def : m_apBuildingDefs)
        if (def && SpriteNameEquals(def->GetSpriteSetName(), text)) return def.get();
    return nullptr;
}

CItemDef* CObjDefTables::GetItemDef(int id) const
{
    // The id is the slot itself, so the order in which item records were appended decides their
    // ids. The count makes all ids fail after FreeItemDefs, and a slot below it can still be empty
    // and give null.
    return id >= 0 && id < m_nItemCount && id < kItemDefSlots ? m_apItemDefs[size_t(id)].get() : nullptr;
}

CSkillDef* CObjDefTables::GetSkillDef(int id) const
{
    return id >= 0 && id < m_nSkillCount && id < kSkillDefSlots ? m_apSkillDefs[size_t(id)].get() : nullptr;
}

CShadowSprite* CObjDefTables::GetShadowSet(int slot) const
{
    return slot >= 0 && slot < kShadowSetSlots ? m_apShadowSets[size_t(slot)].get() : nullptr;
}

CBuildingDef* CObjDefTables::GetBuildingDefSlot(int slot) const
{
    // The count is not consulted: LoadBuildingObr fills slots without raising it, so a valid
    // definition may lie beyond it. GetCharDefSlot does the same because of LoadCharObr.
    return slot >= 0 && slot < kBuildingDefSlots ? m_apBuildingDefs[size_t(slot)].get() : nullptr;
}

CCharDef* CObjDefTables::GetCharDefSlot(int slot) const
{
    return slot >= 0 && slot < kCharDefSlots ? m_apCharDefs[size_t(slot)].get() : nullptr;
}

CAniSprite* CObjDefTables::GetCharSet(int slot) const
{
    // Takes the slot of a set, as LoadCharObr returns it. Sets and definitions are placed
    // independently, so the slot of a definition may be a different number.
    return slot >= 0 && slot < kCharDefSlots ? m_apCharSets[size_t(slot)].get() : nullptr;
}

void CObjDefTables::FreeItemDefs()
{
    // Definitions go before their sets, here and in the three functions alike, so that none is
    // left holding a pointer to a freed set.
    FreeTable(m_apItemDefs, m_nItemCount);
    FreeTable(m_apItemSets, m_nItemSetCount);
}

void CObjDefTables::FreeSkillDefs()
{
    FreeTable(m_apSkillDefs, m_nSkillCount);
    FreeTable(m_apSkillSets, m_nSkillSetCount);
}

void CObjDefTables::FreeCharDefs()
{
    FreeTable(m_apCharDefs, m_nCharCount);
    FreeTable(m_apCharSets, m_nCharSetCount);
}

void CObjDefTables::FreeBuildingDefs()
{
    FreeTable(m_apBuildingDefs, m_nBuildingCount);
    FreeTable(m_apBuildingSets, m_nBuildingSetCount);
}

void CObjDefTables::FreeShadowSets() { FreeTable(m_apShadowSets, m_nShadowCount); }

void CObjDefTables::FreeAll()
{
    FreeItemDefs();
    FreeSkillDefs();
    FreeBuildingDefs();
    FreeCharDefs();
    FreeShadowSets();
}

namespace {

// Deletes the first definition whose sprite-set name matches, then the first set of
// that name, clearing any definition still pointing at it. True when something went.
template <class Def, class Set, size_t N, size_t M>
void RemoveBySetName(std::array<std::unique_ptr<Def>, N>& defs, std::array<std::unique_ptr<Set>, M>& sets,
                     const char* name, int32_t* defCount, int32_t* setCount)
{
    if (name == nullptr) return;
    // Copied before anything is deleted: the caller may pass the name held by the very definition
    // or set that goes, and the second loop still needs it.
    char text[kDefFieldSize + 1] = {};
    std::memcpy(text, name, strnlen(name, kDefFieldSize));
    for (auto& def : defs)
        if (def && SpriteNameEquals(def->GetSpriteSetName(), text)) {
            def.reset();
            // The other entries keep their slots. With slots 0 to 4 filled, removing slot 2 leaves
            // a count of 4 while slot 4 is occupied, so the next append takes slot 5 and sets the
            // count to 6.
            if (defCount && *defCount > 0) --*defCount;
            break;
        }
    for (auto& set : sets)
        if (set && SpriteNameEquals(set->GetName(), text)) {
            // Other definitions may share this set; they stay in the table without a picture.
            Unlink(defs, set.get());
            set.reset();
            if (setCount && *setCount > 0) --*setCount;
            break;
        }
}

}  // namespace

void CObjDefTables::RemoveBuildingDef(const char* spriteSetName)
{
    // Null counters leave both building counts as they are, just as LoadBuildingObr does when it
    // fills free slots.
    RemoveBySetName(m_apBuildingDefs, m_apBuildingSets, spriteSetName, nullptr, nullptr);
}

void CObjDefTables::RemoveCharDef(const char* spriteSetName)
{
    RemoveBySetName(m_apCharDefs, m_apCharSets, spriteSetName, &m_nCharCount, &m_nCharSetCount);
}

void CObjDefTables::RemoveShadowSet(const char* setName)
{
    if (setName == nullptr) return;
    char text[kDefFieldSize + 1] = {};
    std::memcpy(text, setName, strnlen(setName, kDefFieldSize));
    // The definition tables hold no pointers to shadow sets, so the set can go without the
    // unlinking the other removals need.
    for (auto& set : m_apShadowSets)
        if (set && SpriteNameEquals(set->GetName(), text)) {
            set.reset();
            if (m_nShadowCount > 0) --m_nShadowCount;
            return;
        }
}
