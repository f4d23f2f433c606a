/*
 * Holds the objects placed in the game world in fixed pools (two of characters, one of marks, one
 * of map objects) and in grids indexed by cell, and places, finds and removes them. Placing runs
 * one way: the cell is checked against the map, the definition is looked up in the tables, a pool
 * slot is taken, and Spawn or Init fills it. Definitions and their sprite sets belong to the
 * tables, so whatever was placed from them is removed before they are freed. The same code reads
 * the object section of a map file and then lays the terrain's blocked cells over the result. The
 * rest builds short messages in local buffers and passes them through objmsg::Send, which shows
 * them to an observer and hands them to the socket.
 */
#include "client/world/ObjLayer.h"

#include "client/gfx/SpriteStream.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/MessageLine.h"
#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/net/WireBytes.h"
#include "client/res/ResFile.h"
#include "client/shell/FrameState.h"
#include "client/shell/InputState.h"
#include "client/sound/SoundManager.h"
#include "client/text/OverlayList.h"
#include "client/ui/CommandQueue.h"
#include "client/world/BgLayer.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayerWire.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int g_bMoneyOnCursor = 0;
// A global copy of the layer's m_pMyChar. SetMyChar writes both together; setting one alone would
// let them disagree.
CCharObj* g_pMyChar = nullptr;
// When set, it sees each message that Send accepts, before the socket does, and also when there is
// no socket.
void (*g_pfnRequestObserver)(const BYTE* data, int length) = nullptr;

namespace {
// Places in the saved own record and the account record the senders read.
constexpr int kRecordClassCode = 56;
// Three name fields of kNameSize bytes follow each other from here: slot 1 at 299, slot 2 at 311,
// slot 3 at 323.
constexpr int kAccountSlotNames = 299;
constexpr int kNameSize = 12;
// The battle mark's character definition.
constexpr int kBattleMarkType = 51;
// Map-object section records.
constexpr int32_t kRecordMapObject = 1;
// A record that is read past and leaves nothing in the world.
constexpr int32_t kRecordKind3 = 3;
constexpr int kMapObjDataMax = 255;

// The object grid's value for a cell the terrain blocks. Its address is the marker;
// the accessors never hand it out.
CObj g_BlockedCell;

// The first element of a pool for which the test holds, or null.
template <class T, class Test>
T* FirstIn(T* pool, int size, Test test)
{
    for (int i = 0; i < size; ++i)
        if (test(pool[i]))
            return &pool[i];
    return nullptr;
}

// The slot of obj in pool, or -1 when it is not one of its elements: the slot the
// address would have, confirmed by the element itself.
template <typename T>
int SlotIn(const T* pool, int size, const CObj* obj)
{
    // The addresses are compared as integers because ordering pointers of unrelated objects is not
    // defined in C++. The test against first stands before the subtraction, which would otherwise
    // wrap round.
    const uintptr_t first = reinterpret_cast<uintptr_t>(pool);
    const uintptr_t at = reinterpret_cast<uintptr_t>(obj);
    if (!pool || !obj || at < first || (at - first) / sizeof(T) >= size_t(size))
        return -1;
    const int slot = static_cast<int>((at - first) / sizeof(T));
    // The division rounds down, so an address in the middle of slot 2 also gives 2; comparing with
    // the element itself turns that into -1.
    return static_cast<const CObj*>(&pool[slot]) == obj ? slot : -1;
}

int SendBytes(const CWireWriter& w, const BYTE* data)
{
    return objmsg::Send(w, data);
}

// Case-insensitive comparison of two texts, each read at most n bytes.
bool NamesEqualNoCase(const char* a, const char* b, size_t n)
{
    // Reaching n without a difference counts as equal, so a fixed field that fills all its bytes
    // and has no NUL can be compared directly. With n = 12, texts that differ from the 13th
    // character on are equal.
    for (size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values other than EOF, and plain char may be signed,
        // so the bytes go through unsigned char.
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (std::tolower(ca) != std::tolower(cb))
            return false;
        if (ca == 0)
            return true;
    }
    return true;
}

// The first active element of a pool with this name (any case), or null (also for no name).
template <class T>
T* ActiveNamed(T* pool, int size, const char* name)
{
    if (!name)
        return nullptr;
    return FirstIn(pool, size,
                   [name](const T& m) { return m.IsActive() && NamesEqualNoCase(m.GetName(), name, kObjNameSize); });
}

// Removes every active element of a pool but `keep`.
template <class T, class Keep = T>
void RemoveActive(T* pool, int size, const Keep* keep = nullptr)
{
    // With keep null no address matches it, so the whole pool is emptied.
    for (int i = 0; i < size; ++i)
        if (pool[i].IsActive() && &pool[i] != keep)
            pool[i].Remove();
}

// The name field of a record or object as a terminated text.
void CopyField(char* out, size_t outSize, const void* field, size_t fieldSize)
{
    // One byte of out is held back for the terminator: a full 12-byte field needs 13 bytes to
    // survive whole, and a smaller buffer cuts the text. The terminator is written
    // unconditionally, so outSize must be at least 1.
    size_t n = 0;
    const char* text = static_cast<const char*>(field);
    while (n + 1 < outSize && n < fieldSize && text[n])
        ++n;
    std::memcpy(out, text, n);
    out[n] = 0;
}
}  // namespace

// The per-cell state of the world, each array indexed row first, [y][x]. Zero bytes mean empty in
// all of them (no object, no item, no mark), which lets ClearWorld reset the struct with one
// memset; a member whose empty value is not zero, or that has a constructor, would break that.
struct CObjLayer::Grids {
    CObj* obj[kMapCells][kMapCells];
    int32_t path[kMapCells][kMapCells];
    struct GroundItem {
        int16_t id;
        int16_t count;
    } ground[kMapCells][kMapCells];
    uint16_t spare[kMapCells][kMapCells];
    int32_t id[kMapCells][kMapCells];
    CMapObj* anchor[kMapCells][kMapCells];
    // One bit a cell (bit x % 64 of word x / 64 of row y), set where obj holds anything:
    // the path stepping reads a whole box of cells a row at a time. Every write of obj
    // goes through Put, which keeps it exact (the world clear zeroes both at once).
    uint64_t occupied[kMapCells][kOccupancyWords];

    // Sets the cell and its occupancy bit together. For x = 70 the word is 70 >> 6 = 1 and the bit
    // 70 & 63 = 6. The blocked marker is not null, so blocked cells have their bit set as well.
    // There is no range check here: callers test OnGrid or stay within kMapCells.
    void Put(int x, int y, CObj* o)
    {
        obj[y][x] = o;
        const uint64_t bit = uint64_t(1) << (x & 63);
        uint64_t& word = occupied[y][x >> 6];
        word = o ? word | bit : word & ~bit;
    }
};

// ResetSession runs in the body because it clears the grids and walks the pools, which must exist
// by then. The shop selector is set after it, since the reset zeroes both of its values.
CObjLayer::CObjLayer(CGameScreen* screen, CBgLayer* bgLayer)
    : m_pScreen(screen),
      m_pBgLayer(bgLayer),
      m_pGrids(std::make_unique<Grids>()),
      m_pDefs(std::make_unique<CObjDefTables>()),
      m_Transition(this),
      m_pChars(std::make_unique<CPoolChar[]>(kCharPoolSize)),
      m_pChars2(std::make_unique<CPoolChar2[]>(kCharPoolSize)),
      m_pMarks(std::make_unique<CMarkObj[]>(kMarkPoolSize)),
      m_pMapObjs(std::make_unique<CMapObj[]>(kMapObjPoolSize))
{
    m_pGameUI = g_pGameUI;
    ResetSession();
    m_bWorldDrawn = 0;
    // The first shop keeper's stock until another is clicked.
    m_anShopSelector[0] = 1;
    m_anShopSelector[1] = 0;
}

// Clears the global pointer only when it points into this layer's own pool, which is about to be
// destroyed; a character of another layer stays set.
CObjLayer::~CObjLayer()
{
    if (g_pMyChar && GetCharSlot(g_pMyChar) >= 0)
        g_pMyChar = nullptr;
    m_bWorldDrawn = 0;
}

// Puts the session's state back to its start. Most of it becomes 0, but the warp cell and the last
// own position become -1, because (0, 0) is a real cell.
void CObjLayer::ResetSession()
{
    m_bChatMode = 0;
    SetMyChar(nullptr);
    m_bInGame = 0;
    m_bOnMap = 0;
    std::memset(m_nDeathmatch, 0, sizeof m_nDeathmatch);
    m_nWarpMap = 0;
    m_nWarpX = -1;
    m_nWarpY = -1;
    ClearWorld();
    m_bEscQuits = 0;
    std::memset(m_abyMyRecord, 0, sizeof m_abyMyRecord);
    std::memset(m_abyGroupBlock, 0, sizeof m_abyGroupBlock);
    std::memset(m_abyMemberList, 0, sizeof m_abyMemberList);
    std::memset(m_abyGroupStatus, 0, sizeof m_abyGroupStatus);
    m_nSelectedMember = 0;
    m_nBattleCentreX = m_nBattleCentreY = 0;
    m_nLastKillerId = m_nLastVictimId = 0;
    m_nLastOwnX = m_nLastOwnY = -1;
    // No answer of the session's moves comes any more: the pending move goes with them.
    m_MovesOut.clear();
    ShowLatestMoveOut();
    std::memset(m_abyBattleBlock, 0, sizeof m_abyBattleBlock);
    m_bDead = 0;
    std::memset(m_anCursor, 0, sizeof m_anCursor);
    std::memset(m_anAbilityStamps, 0, sizeof m_anAbilityStamps);
    m_nBurrowDrainStamp = 0;
    m_bBurrowRings = 0;
    std::memset(m_anAbilityState, 0, sizeof m_anAbilityState);
    m_bShiftHold = 0;
    m_anShopSelector[0] = 0;
    m_anShopSelector[1] = 0;
    m_nRunStamp = 0;
    m_nClockStamp = 0;
    m_bWorldDrawn = 0;
}

// Drops the active flags without calling Remove, so the grids still name the objects afterwards
// unless the caller dealt with them first: ClearWorld zeroes the grids, LoadMapObjects takes the
// marks off. The first character pool is left alone.
void CObjLayer::ForgetPlacedObjects()
{
    for (int i = 0; i < kCharPoolSize; ++i)
        m_pChars2[i].m_bActive = 0;
    for (int i = 0; i < kMarkPoolSize; ++i)
        m_pMarks[i].m_bActive = 0;
    for (int i = 0; i < kMapObjPoolSize; ++i)
        m_pMapObjs[i].m_bActive = 0;
    m_nMarksInUse = 0;
    m_nMapObjsInUse = 0;
}

void CObjLayer::ClearWorld()
{
    // A clear in the middle of a battle (a log-out) leaves it as Space would, so
    // that the next log-in finds nothing of it.
    LeaveBattle();
    std::memset(m_pGrids.get(), 0, sizeof(Grids));
    // These point at things that are about to lose their slots or their cells, so they go in the
    // same step.
    m_pSeeThrough = nullptr;
    m_pPointedObj = nullptr;
    m_pPointedChar = nullptr;
    m_pPointedMapObj = nullptr;
    m_pPointedMark = nullptr;
    SetMyChar(nullptr);
    std::memset(m_nDeathmatch, 0, sizeof m_nDeathmatch);
    ForgetPlacedObjects();
    std::memset(m_abyMapBlock, 0, sizeof m_abyMapBlock);
    ClearMouseButtons();
    m_nBattleResult = 0;
}

// ---- Pools ---------------------------------------------------------------------------------------

CPoolChar* CObjLayer::GetPoolChar(int slot) const
{
    // The slot is returned whether or not it is active, here and in the three getters below;
    // callers that need a live object test IsActive themselves.
    return slot >= 0 && slot < kCharPoolSize ? &m_pChars[slot] : nullptr;
}

CPoolChar2* CObjLayer::GetSecondPoolChar(int slot) const
{
    return slot >= 0 && slot < kCharPoolSize ? &m_pChars2[slot] : nullptr;
}

CMarkObj* CObjLayer::GetMark(int slot) const
{
    return slot >= 0 && slot < kMarkPoolSize ? &m_pMarks[slot] : nullptr;
}

CMapObj* CObjLayer::GetMapObject(int slot) const
{
    return slot >= 0 && slot < kMapObjPoolSize ? &m_pMapObjs[slot] : nullptr;
}

int CObjLayer::GetCharSlot(const CObj* obj) const
{
    return SlotIn(m_pChars.get(), kCharPoolSize, obj);
}

// Raises the pool's in-use count to one past the activated slot: slot 4 turns a count of 3 into 5
// and leaves 9 as it is. Nothing is lowered here when a slot empties, so the count is an upper
// mark and not a number of objects. The second character pool has no such count, and an object
// from it changes nothing.
void CObjLayer::NoteActivated(const CObj* obj)
{
    if (const int slot = SlotIn(m_pChars.get(), kCharPoolSize, obj); slot >= 0)
        m_nCharsInUse = std::max(m_nCharsInUse, slot + 1);
    else if (const int mark = SlotIn(m_pMarks.get(), kMarkPoolSize, obj); mark >= 0)
        m_nMarksInUse = std::max(m_nMarksInUse, mark + 1);
    else if (const int mapObj = SlotIn(m_pMapObjs.get(), kMapObjPoolSize, obj); mapObj >= 0)
        m_nMapObjsInUse = std::max(m_nMapObjsInUse, mapObj + 1);
}

// On a map of 100 by 80 cells, (99, 79) is on the map and (100, 0) is not, even where the grid
// itself reaches further.
bool CObjLayer::IsCellOnMap(int x, int y) const
{
    if (!OnGrid(x, y))
        return false;
    // Before any map is read the whole grid counts.
    if (!m_pBgLayer || m_pBgLayer->GetMapWidth() <= 0 || m_pBgLayer->GetMapHeight() <= 0)
        return true;
    return x < m_pBgLayer->GetMapWidth() && y < m_pBgLayer->GetMapHeight();
}

// Passing null clears both pointers but leaves the model number and class in g_CharData as they
// were. The model number is the leading number of the definition's name: "12" gives 12, and a name
// that does not start with a number gives 0.
void CObjLayer::SetMyChar(CCharObj* character)
{
    m_pMyChar = character;
    g_pMyChar = character;
    if (!character)
        return;
    if (CCharDef* def = character->GetDefinition())
        g_CharData.SetMyModelNo(std::atoi(def->GetName()));
    g_CharData.SetMyClass(character->GetClassCode());
}

CCharObj* CObjLayer::FindChar(int objId) const
{
    return FirstIn(m_pChars.get(), kCharPoolSize,
                   [objId](const CPoolChar& c) { return c.IsActive() && c.GetObjId() == objId; });
}

// Places a character other than the own one in the first free slot from 1 up. Null means an id
// already present while g_bOnline is 1, a cell off the map, an unknown type or a full pool. The id
// check is skipped otherwise, so FindChar may then have several matches and returns the lowest
// slot.
CCharObj* CObjLayer::AddChar(int objId, int x, int y, int typeId, int recordByte108, int field112, int mode)
{
    if (g_bOnline == 1 && FindChar(objId))
        return nullptr;
    if (!IsCellOnMap(x, y))
        return nullptr;
    CCharDef* def = FindCharDef(typeId);
    if (!def)
        return nullptr;
    const CCharRecord* record = def->GetDefaultRecord();
    for (int i = 1; i < kCharPoolSize; ++i) {
        CPoolChar& c = m_pChars[i];
        if (c.IsActive())
            continue;
        c.Spawn(this, objId, x, y, def, record, mode);
        CCharRecord* rec = c.GetRecord();
        // The clearing comes after Spawn, which is given the definition's default record, so the
        // character starts with no items whatever that record holds. Each slot is 4 bytes.
        std::memset(rec->aby + kRecInven, 0, kInvenSlots * 4);
        std::memset(rec->aby + kRecEquip, 0, kEquipSlots * 4);
        std::memset(c.GetExtraBlock(), 0, kStorageSlots * 4);
        // 0 means no value was given: the rank stays as Spawn left it.
        if (recordByte108 != 0)
            rec->SetU8(kRecClassRank, recordByte108);
        // A player's name is asked from the server the first time it is pointed at.
        if (objId < kFirstNpcId)
            c.m_byNameRequested = 0;
        rec->SetI32(kRecColour, field112);
        return &c;
    }
    return nullptr;
}

// Builds the own character from the saved record, so m_abyMyRecord and m_abyGroupBlock must be
// filled before the call; the class code in the record picks the definition. The method does not
// itself call SetMyChar.
CCharObj* CObjLayer::SpawnMyChar(int x, int y)
{
    if (!IsCellOnMap(x, y))
        return nullptr;
    CCharDef* def = FindCharDef(AsCharRecord(m_abyMyRecord)->GetClassCode());
    if (!def)
        return nullptr;
    CPoolChar& me = m_pChars[0];
    // Slot 0 belongs to the own character alone: a stale one goes first.
    if (me.IsActive()) {
        // The own pointers are dropped before the slot is emptied, so they do not go on naming a
        // removed character.
        if (m_pMyChar == &me)
            SetMyChar(nullptr);
        me.Remove();
    }
    me.Spawn(this, g_nMyObjId, x, y, def, AsCharRecord(m_abyMyRecord), 0);
    me.ResetAbilityState();
    std::memcpy(me.GetGroupTable(), m_abyGroupBlock, kGroupBlockSize);
    return &me;
}

// The own character's record is saved first, while it still exists, so that SpawnMyChar can build
// the character again from it.
void CObjLayer::RemoveAllChars()
{
    if (m_pMyChar)
        SetMyRecord(m_pMyChar->GetRecord()->aby);
    SetMyChar(nullptr);
    RemoveActive(m_pChars.get(), kCharPoolSize);
}

CCharObj* CObjLayer::FindCharByName(const char* name) const
{
    if (!name)
        return nullptr;
    return FirstIn(m_pChars.get(), kCharPoolSize, [name](const CPoolChar& c) {
        // The record's name field is 12 bytes and may have no terminator, hence the limit. A
        // longer search text therefore matches on its first 12 characters.
        return c.IsActive() && NamesEqualNoCase(reinterpret_cast<const char*>(c.GetRecord()->aby + kRecName), name, kNameSize);
    });
}

void CObjLayer::RemoveAllCharsExcept(const CCharObj* keep) { RemoveActive(m_pChars.get(), kCharPoolSize, keep); }

// A null list counts as an empty one and removes everybody. The own character gets no exception:
// it stays only when its id is in the list.
void CObjLayer::RemoveCharsNotListed(const uint16_t* ids, int count)
{
    for (int i = 0; i < kCharPoolSize; ++i) {
        CPoolChar& c = m_pChars[i];
        if (!c.IsActive())
            continue;
        bool listed = false;
        for (int k = 0; ids && k < count && !listed; ++k)
            listed = ids[k] == c.GetObjId();
        if (!listed)
            c.Remove();
    }
}

// Looks for the reverse of the other name searches: an inactive slot whose record still holds the
// name. An empty name matches an inactive slot whose name field is empty.
CCharObj* CObjLayer::FindFreeSecondPoolChar(const char* name) const
{
    if (!name)
        return nullptr;
    return FirstIn(m_pChars2.get(), kCharPoolSize, [name](const CPoolChar2& c) {
        return !c.IsActive() && NamesEqualNoCase(reinterpret_cast<const char*>(c.GetRecord()->aby + kRecName), name, kNameSize);
    });
}

void CObjLayer::RemoveAllSecondPoolChars()
{
    RemoveActive(m_pChars2.get(), kCharPoolSize);
}

// Searches the first 24 slots, and unlike FindCharByName it respects case and requires a sprite
// set. A result of 0 can mean either no such player or a player with no state bits set.
int CObjLayer::FindPlayerStateByName(const char* name) const
{
    if (!name)
        return 0;
    for (int i = 0; i < 24; ++i) {
        CPoolChar& c = m_pChars[i];
        char own[kNameSize + 1];
        // strcmp needs a terminator, which a 12-character name in the record lacks, so the name is
        // compared from a copy.
        CopyField(own, sizeof own, c.GetRecord()->aby + kRecName, kNameSize);
        if (c.IsActive() && c.GetSpriteSet() && std::strcmp(own, name) == 0)
            return c.m_nStateBits;
    }
    return 0;
}

// ---- Marks -----------------------------------------------------------------------------------------

CMarkObj* CObjLayer::AddMark(int x, int y, int number)
{
    char name[kObjNameSize];
    // Number 7 gives the name "#7", so the mark can be found by FindMarkByName as well as by its
    // number.
    std::snprintf(name, sizeof name, "#%d", number);
    CMarkObj* mark = AddNamedMark(name, x, y, 0, kBattleMarkType);
    if (mark)
        mark->SetNumber(number);
    return mark;
}

// Null for a cell off the map, an unknown type or a full pool. Marks draw with character
// definitions, which is why FreeCharDefs has to remove them too. Whether the cell is already taken
// is not checked.
CMarkObj* CObjLayer::AddNamedMark(const char* name, int x, int y, int unused, int typeId)
{
    if (!IsCellOnMap(x, y))
        return nullptr;
    CCharDef* def = FindCharDef(typeId);
    if (!def)
        return nullptr;
    CMarkObj* mark = FirstIn(m_pMarks.get(), kMarkPoolSize, [](const CMarkObj& m) { return !m.IsActive(); });
    if (mark)
        mark->Init(this, name ? name : "", x, y, unused, def);
    return mark;
}

CMarkObj* CObjLayer::FindMark(int number) const
{
    return FirstIn(m_pMarks.get(), kMarkPoolSize,
                   [number](const CMarkObj& m) { return m.IsActive() && m.GetNumber() == number; });
}

CMarkObj* CObjLayer::FindMarkByName(const char* name) const
{
    return ActiveNamed(m_pMarks.get(), kMarkPoolSize, name);
}

void CObjLayer::RemoveAllMarks()
{
    RemoveAllMarksExcept(nullptr);
}

void CObjLayer::RemoveAllMarksExcept(const CMarkObj* keep) { RemoveActive(m_pMarks.get(), kMarkPoolSize, keep); }

// ---- Map objects ----------------------------------------------------------------------------------

CMapObj* CObjLayer::AddMapObject(const char* name, int x, int y, const char* defName, const BYTE* data, int length)
{
    // Data may be null only when length is 0.
    if (!IsCellOnMap(x, y) || length < 0 || length > kFootprintMax || (length > 0 && !data))
        return nullptr;
    CBuildingDef* def = FindBuildingDef(defName);
    if (!def)
        return nullptr;
    const CBuildingSprite* set = def->GetBuildingSprite();
    // Footprint bytes reach 15 cells back from the anchor: nothing larger is drawable.
    if (!set || set->m_nColumns < 1 || set->m_nRows < 1 || set->m_nColumns > kFootprintSideMax ||
        set->m_nRows > kFootprintSideMax || !set->GetFootprintMap(0) || !set->GetFootprintMap(1))
        return nullptr;
    // A full pool gives null, like the refusals above.
    CMapObj* obj = FirstIn(m_pMapObjs.get(), kMapObjPoolSize, [](const CMapObj& m) { return !m.IsActive(); });
    if (obj)
        obj->Init(this, name ? name : "", x, y, def, data, length);
    return obj;
}

CMapObj* CObjLayer::FindMapObjectByName(const char* name) const
{
    return ActiveNamed(m_pMapObjs.get(), kMapObjPoolSize, name);
}

void CObjLayer::RemoveAllMapObjects()
{
    RemoveActive(m_pMapObjs.get(), kMapObjPoolSize);
    m_pSeeThrough = nullptr;
    m_pPointedMapObj = nullptr;
}

// Takes out the objects placed from one definition so that the definition can be deleted. The null
// test matters: without it an active object that has no definition would count as a match.
void CObjLayer::RemoveMapObjectsOf(const CBuildingDef* def)
{
    if (!def)
        return;
    for (int i = 0; i < kMapObjPoolSize; ++i) {
        CMapObj& obj = m_pMapObjs[i];
        if (!obj.IsActive() || obj.GetDefinition() != def)
            continue;
        // The ground it hid comes back with it gone.
        obj.SetGroundShown(1);
        obj.Remove();
        // Slots are reused, so a pointer left here would later name whatever object takes the slot
        // next.
        if (m_pSeeThrough == &obj)
            m_pSeeThrough = nullptr;
        if (m_pPointedMapObj == &obj)
            m_pPointedMapObj = nullptr;
        if (m_pPointedObj == &obj)
            m_pPointedObj = nullptr;
    }
}

namespace {
// A length-prefixed text of the map file: one byte, 255 meaning a 16-bit length follows.
bool SkipMapText(CSpriteStream& in)
{
    uint8_t n8;
    if (!in.U8(n8))
        return false;
    size_t n = n8;
    if (n8 == 255) {
        uint8_t lo, hi;
        if (!in.U8(lo) || !in.U8(hi))
            return false;
        // The low byte comes first: the bytes 255, 44, 1 mean 44 + 256 = 300 bytes of text. A text
        // of exactly 255 bytes also needs the long form.
        n = size_t(lo) | size_t(hi) << 8;
    }
    return in.Skip(n);
}

// A 32-byte name field as a terminated text.
bool ReadName(CSpriteStream& in, char (&out)[kObjNameSize + 1])
{
    char field[kObjNameSize];
    if (!in.Read(field, sizeof field))
        return false;
    CopyField(out, sizeof out, field, sizeof field);
    return true;
}
}  // namespace

// Replaces the placed objects with those of the map file and returns 0, or -1 for a short or
// damaged section or a file exception. On -1 the objects read so far stay and the terrain step has
// not run. With clear 0, ground items, ids and the first character pool are kept.
int CObjLayer::LoadMapObjects(CResFile& file, int clear)
{
    if (clear) {
        ClearWorld();
    } else {
        // The objects of the previous reading give their cells back before they go.
        for (int i = 0; i < kMapObjPoolSize; ++i)
            if (m_pMapObjs[i].IsActive()) {
                m_pMapObjs[i].SetGroundShown(1);
                m_pMapObjs[i].MarkGrid(0);
            }
        for (int i = 0; i < kMarkPoolSize; ++i)
            if (m_pMarks[i].IsActive())
                m_pMarks[i].MarkGrid(0);
        for (int i = 0; i < kCharPoolSize; ++i)
            if (m_pChars2[i].IsActive())
                m_pChars2[i].MarkGrid(0);
    }
    // This must follow the loops above, which find the objects to unmark by their active flags.
    ForgetPlacedObjects();
    m_pSeeThrough = nullptr;
    m_pPointedMapObj = nullptr;
    m_pPointedMark = nullptr;
    m_pPointedObj = nullptr;

    try {
        CSpriteStream in(file);
        char name[kObjNameSize + 1];
        uint32_t count = 0;
        if (!in.Skip(20) || !ReadName(in, name) || !SkipMapText(in))
            return -1;
        std::memcpy(m_szSectionName, name, sizeof m_szSectionName);
        // Every record holds at least its kind.
        if (!in.Count(count, 4, 0x7FFFFFFFu))
            return -1;
        for (uint32_t r = 0; r < count; ++r)
            if (!ReadMapObjectRecord(in))
                return -1;
    } catch (CException* e) {
        e->ReportError();
        // MFC exceptions caught by pointer are released with Delete, not with the delete operator.
        e->Delete();
        return -1;
    }

    // Terrain comes after the records, so a blocked cell replaces an object already entered there.
    // The edge comes last and overrides both, emptying its cells whoever holds them.
    if (m_pBgLayer) {
        // Only the map's own cells hold terrain (the layer is reset before a map is read).
        const int w = m_pBgLayer->GetMapWidth();
        const int h = m_pBgLayer->GetMapHeight();
        for (int y = 0; y < std::min(h, kMapCells); ++y)
            for (int x = 0; x < std::min(w, kMapCells); ++x)
                if (m_pBgLayer->GetCellFlags(x, y) & kCellBlocked)
                    m_pGrids->Put(x, y, &g_BlockedCell);
        // The map's edge stays open whatever the terrain says.
        for (int x = 0; x < w; ++x) {
            // SetGridFree ignores cells off the grid, so a map wider or higher than the grid needs
            // no clamping here, unlike in the loop above.
            SetGridFree(x, 0);
            SetGridFree(x, h - 1);
        }
        // Rows 0 and h - 1 are already free, corners included, so the sides run from 1 to h - 2.
        for (int y = 1; y < h - 1; ++y) {
            SetGridFree(0, y);
            SetGridFree(w - 1, y);
        }
    }
    return 0;
}

// False ends the whole section, so it is kept for data that cannot be read. A kind that is neither
// of the two known ones consumes just its 4-byte kind and returns true.
bool CObjLayer::ReadMapObjectRecord(CSpriteStream& in)
{
    int32_t kind;
    if (!in.I32(kind))
        return false;
    char name[kObjNameSize + 1];
    if (kind == kRecordMapObject) {
        char defName[kObjNameSize + 1];
        int32_t x, y, length;
        BYTE data[kMapObjDataMax + 1];
        if (!ReadName(in, name) || !in.I32(x) || !in.I32(y) || !ReadName(in, defName) || !in.I32(length))
            return false;
        // The length is checked before the read because data holds 256 bytes and the value comes
        // straight from the file. A negative length would also turn into a huge size_t.
        if (length < 0 || length > kMapObjDataMax || !in.Read(data, size_t(length)) || !SkipMapText(in))
            return false;
        // An object off the map or of an unknown building is left out; the section goes on.
        AddMapObject(name, x, y, defName, data, length);
        return true;
    }
    if (kind == kRecordKind3) {
        // The four values are read to move past them, so one variable takes them all.
        int32_t unused;
        return ReadName(in, name) && in.I32(unused) && in.I32(unused) && in.I32(unused) && in.I32(unused) &&
               SkipMapText(in);
    }
    return true;
}

// ---- Grids ------------------------------------------------------------------------------------------

CObj* CObjLayer::GetGridObj(int x, int y) const
{
    // Null stands for three cases: off the grid, empty, or blocked by terrain. IsCellBlocked and
    // IsCellOccupied tell them apart.
    if (!OnGrid(x, y))
        return nullptr;
    CObj* obj = m_pGrids->obj[y][x];
    return obj == &g_BlockedCell ? nullptr : obj;
}

CCharObj* CObjLayer::GetGridChar(int x, int y) const
{
    CObj* obj = GetGridObj(x, y);
    return obj && obj->IsCharacter() ? static_cast<CCharObj*>(obj) : nullptr;
}

bool CObjLayer::IsCellBlocked(int x, int y) const
{
    return OnGrid(x, y) && m_pGrids->obj[y][x] == &g_BlockedCell;
}

// A cell off the grid counts as occupied, so a search for free cells stops at the border without a
// test of its own.
bool CObjLayer::IsCellOccupied(int x, int y) const
{
    return !OnGrid(x, y) || m_pGrids->obj[y][x] != nullptr;
}

void CObjLayer::SetGridObj(int x, int y, CObj* obj)
{
    if (OnGrid(x, y))
        m_pGrids->Put(x, y, obj);
}

// Empties the cell only while it still holds obj, so an object that leaves late does not wipe out
// one that has since taken its place. SetGridFree, by contrast, empties the cell whoever holds it.
void CObjLayer::ClearGridObjIf(int x, int y, const CObj* obj)
{
    if (OnGrid(x, y) && obj && m_pGrids->obj[y][x] == obj)
        m_pGrids->Put(x, y, nullptr);
}

void CObjLayer::SetGridBlocked(int x, int y)
{
    if (OnGrid(x, y))
        m_pGrids->Put(x, y, &g_BlockedCell);
}

void CObjLayer::SetGridFree(int x, int y)
{
    if (OnGrid(x, y))
        m_pGrids->Put(x, y, nullptr);
}

// -1 means off the grid, which keeps it apart from 0, the value of a cell with no mark.
int32_t CObjLayer::GetPathMark(int x, int y) const
{
    return OnGrid(x, y) ? m_pGrids->path[y][x] : -1;
}

void CObjLayer::SetPathMark(int x, int y, int32_t mark)
{
    if (OnGrid(x, y))
        m_pGrids->path[y][x] = mark;
}

// Numbers the characters of both pools without overlap, leaving 0 for none. Slot 0 of the first
// pool gives 1, its last slot kCharPoolSize, and slot 0 of the second pool kCharPoolSize + 1.
// CharOfPathMark reverses this, so the two must change together.
int32_t CObjLayer::PathMarkOf(const CCharObj* character) const
{
    const int slot = GetCharSlot(character);
    if (slot >= 0)
        return slot + 1;
    const CPoolChar2* second = FirstIn(m_pChars2.get(), kCharPoolSize,
                                       [character](const CPoolChar2& c) { return &c == character; });
    return second ? kCharPoolSize + int(second - m_pChars2.get()) + 1 : 0;
}

int32_t* CObjLayer::PathGridData()
{
    // Cell (x, y) is at index y * kMapCells + x. Access through this pointer has no range check.
    return &m_pGrids->path[0][0];
}

const uint64_t* CObjLayer::OccupancyData() const
{
    // Each row takes kOccupancyWords words. The pointer is read-only because the bits must change
    // along with the object grid, which Put does.
    return &m_pGrids->occupied[0][0];
}

// A consistency check that visits every cell of the grid; a blocked cell must have its bit set
// just like one that holds an object.
bool CObjLayer::OccupancyMatchesGrid() const
{
    for (int y = 0; y < kMapCells; ++y)
        for (int x = 0; x < kMapCells; ++x)
            if (((m_pGrids->occupied[y][x >> 6] >> (x & 63)) & 1) != (m_pGrids->obj[y][x] != nullptr))
                return false;
    return true;
}

CCharObj* CObjLayer::CharOfPathMark(int32_t mark) const
{
    // The slot is returned even if its character has gone since the mark was written.
    if (mark >= 1 && mark <= kCharPoolSize)
        return &m_pChars[mark - 1];
    if (mark > kCharPoolSize && mark <= 2 * kCharPoolSize)
        return &m_pChars2[mark - kCharPoolSize - 1];
    return nullptr;
}

int CObjLayer::GetGroundItemId(int x, int y) const
{
    return OnGrid(x, y) ? m_pGrids->ground[y][x].id : 0;
}

int CObjLayer::GetGroundItemCount(int x, int y) const
{
    return OnGrid(x, y) ? m_pGrids->ground[y][x].count : 0;
}

void CObjLayer::SetGroundItem(int x, int y, int id, int count)
{
    if (!OnGrid(x, y))
        return;
    // Id and count are stored in 16 bits, so both have to stay within 32767. Item ids below
    // kItemDefSlots (10000) fit.
    m_pGrids->ground[y][x].id = static_cast<int16_t>(id);
    m_pGrids->ground[y][x].count = static_cast<int16_t>(count);
}

void CObjLayer::ClearAllGroundItems()
{
    std::memset(m_pGrids->ground, 0, sizeof m_pGrids->ground);
}

int32_t CObjLayer::GetIdGridValue(int x, int y) const
{
    return OnGrid(x, y) ? m_pGrids->id[y][x] : 0;
}

void CObjLayer::SetIdGridValue(int x, int y, int32_t id)
{
    if (OnGrid(x, y))
        m_pGrids->id[y][x] = id;
}

CMapObj* CObjLayer::GetAnchor(int x, int y) const
{
    return OnGrid(x, y) ? m_pGrids->anchor[y][x] : nullptr;
}

void CObjLayer::SetAnchor(int x, int y, CMapObj* obj)
{
    if (OnGrid(x, y))
        m_pGrids->anchor[y][x] = obj;
}

// ---- Definition tables ----------------------------------------------------------------------------

int CObjLayer::LoadObr(const char* fileName)
{
    return m_pDefs->LoadObr(fileName);
}

int CObjLayer::LoadBuildingObr(const char* fileName)
{
    return m_pDefs->LoadBuildingObr(fileName);
}

CCharDef* CObjLayer::FindCharDef(int typeId) const
{
    return m_pDefs->FindCharDef(typeId);
}

CBuildingDef* CObjLayer::FindBuildingDef(const char* name) const
{
    return name ? m_pDefs->FindBuildingDef(name) : nullptr;
}

CItemDef* CObjLayer::GetItemDef(int id) const
{
    return m_pDefs->GetItemDef(id);
}

CSkillDef* CObjLayer::GetSkillDef(int id) const
{
    return m_pDefs->GetSkillDef(id);
}

CShadowSprite* CObjLayer::GetShadowSet(int slot) const
{
    return m_pDefs->GetShadowSet(slot);
}

int CObjLayer::GetCharSetCount() const { return m_pDefs->GetCharSetCount(); }

CAniSprite* CObjLayer::GetCharSet(int index) const { return m_pDefs->GetCharSet(index); }

// Placed objects point at definitions that the tables own, so the pools are emptied first; freeing
// the tables earlier would leave those pointers dangling while Remove runs. RemoveAllChars also
// saves the own record on the way.
void CObjLayer::FreeAllDefs()
{
    RemoveAllMapObjects();
    RemoveAllMarks();
    RemoveAllChars();
    RemoveAllSecondPoolChars();
    m_pDefs->FreeAll();
}

int CObjLayer::LoadCharObr(const char* fileName) { return m_pDefs->LoadCharObr(fileName); }

void CObjLayer::FreeItemDefs() { m_pDefs->FreeItemDefs(); }

void CObjLayer::FreeSkillDefs() { m_pDefs->FreeSkillDefs(); }

// Both character pools and the marks use these definitions, so all three go first. Map objects use
// building definitions and can stay.
void CObjLayer::FreeCharDefs()
{
    RemoveAllMarks();
    RemoveAllChars();
    RemoveAllSecondPoolChars();
    m_pDefs->FreeCharDefs();
}

void CObjLayer::FreeShadowSets() { m_pDefs->FreeShadowSets(); }

void CObjLayer::RemoveShadowSet(const char* setName) { m_pDefs->RemoveShadowSet(setName); }

void CObjLayer::FreeBuildingDefs()
{
    RemoveAllMapObjects();
    m_pDefs->FreeBuildingDefs();
}

void CObjLayer::RemoveBuildingDef(const char* spriteSetName)
{
    if (!spriteSetName)
        return;
    // Looks up the definition by sprite-set name, as the deletion below does, so the objects
    // removed are those of the definition about to go. With no match this does nothing.
    RemoveMapObjectsOf(m_pDefs->FindBuildingDefBySet(spriteSetName));
    m_pDefs->RemoveBuildingDef(spriteSetName);
}

// ---- Group, warp target and saved record ---------------------------------------------------------

void CObjLayer::SetOwnGroupId(int id)
{
    // The id is written to both of the first two 16-bit fields. SpawnMyChar copies this block into
    // the character, so a change made here later does not reach a character already spawned.
    PutU16(m_abyGroupBlock, static_cast<unsigned>(id));
    PutU16(m_abyGroupBlock + 2, static_cast<unsigned>(id));
}

void CObjLayer::SetWarpTarget(int map, int x, int y)
{
    m_nWarpMap = map;
    m_nWarpX = x;
    m_nWarpY = y;
}

// Null keeps the record saved before. Otherwise the full size of m_abyMyRecord is read, so the
// source must be at least that long.
void CObjLayer::SetMyRecord(const BYTE* record)
{
    if (record)
        std::memcpy(m_abyMyRecord, record, sizeof m_abyMyRecord);
}

void CObjLayer::SetMyExtraBlock(const BYTE* block)
{
    if (block)
        std::memcpy(m_abyMyBlock, block, sizeof m_abyMyBlock);
}

// ---- Session senders ---------------------------------------------------------------------------

void CObjLayer::RequestVersion()
{
    // The flag is lowered before the message goes out, so this call cannot wipe out a value set in
    // response to it. The other requests below that reset a global do it in the same order.
    g_bVersionChecked = 0;
    BYTE msg[1];
    CWireWriter w(msg, sizeof msg);
    w.U8(1);
    SendBytes(w, msg);
}

void CObjLayer::SendJoinGame(int slot)
{
    g_nJoinState = 0;
    // A slot outside 1 to 3 sends a name of zeros. At most 11 bytes are copied, so the 12th stays
    // NUL even when the account field is full.
    char name[kNameSize] = {};
    if (slot >= 1 && slot <= 3)
        std::memcpy(name, g_abyAccountRecord + kAccountSlotNames + (slot - 1) * kNameSize, kNameSize - 1);
    // 1 byte of message number, 2 of code and 12 of name make 15. The buffers of these senders are
    // sized exactly, so adding a field means enlarging the array.
    BYTE msg[15];
    CWireWriter w(msg, sizeof msg);
    w.U8(2).U16(0x0601).Text(name, kNameSize);
    SendBytes(w, msg);
}

void CObjLayer::SendDropOldSession(const char* text)
{
    g_nJoinState = 0;
    BYTE msg[13];
    CWireWriter w(msg, sizeof msg);
    w.U8(99).Text(text, kNameSize);
    SendBytes(w, msg);
}

void CObjLayer::SendSessionState(int code)
{
    g_nEnterAnswer = 0;
    // The class code goes along only when entering, taken from the saved record, which must be set
    // by then; other codes send 0.
    unsigned value = 0;
    if (code == kSessionEntering)
        value = GetU16(m_abyMyRecord + kRecordClassCode);
    BYTE msg[4];
    CWireWriter w(msg, sizeof msg);
    w.U8(50).U8(static_cast<unsigned>(code)).U16(value);
    SendBytes(w, msg);
}

void CObjLayer::RequestEnterMap()
{
    g_nMapEntered = 0;
    BYTE msg[6];
    CWireWriter w(msg, sizeof msg);
    // The map number is sent one higher than it is stored: map 0 goes out as 1. SetWarpTarget must
    // have set the target before this.
    w.U8(3).U8(static_cast<unsigned>(m_nWarpMap + 1)).U16(static_cast<unsigned>(m_nWarpX)).U16(static_cast<unsigned>(m_nWarpY));
    SendBytes(w, msg);
}

void CObjLayer::SendLeaveMap()
{
    BYTE msg[3];
    CWireWriter w(msg, sizeof msg);
    w.U8(5).U16(static_cast<unsigned>(g_nMyObjId));
    SendBytes(w, msg);
    // The flag falls whatever the send returned, so a failed send still counts as having left.
    m_bOnMap = 0;
}

void CObjLayer::RequestCharField(int objId, int field)
{
    BYTE msg[4];
    CWireWriter w(msg, sizeof msg);
    w.U8(51).U16(static_cast<unsigned>(objId)).U8(static_cast<unsigned>(field));
    SendBytes(w, msg);
}

void CObjLayer::RequestStatRefresh()
{
    BYTE msg[1];
    CWireWriter w(msg, sizeof msg);
    w.U8(13);
    SendBytes(w, msg);
}

void CObjLayer::SendAbilityEnd(int ability)
{
    BYTE msg[4];
    CWireWriter w(msg, sizeof msg);
    w.U8(32).U16(static_cast<unsigned>(g_nMyObjId)).U8(static_cast<unsigned>(ability));
    SendBytes(w, msg);
}

// ---- What the message files share -----------------------------------------------------------------

namespace objmsg {

// The one way out for the messages built here; data must be the buffer that w wrote into. A writer
// that is not Ok, or is empty, sends nothing and gives 0. Without a socket the result is the full
// length if an observer is set, so callers see a success, and 0 if not.
int Send(const CWireWriter& w, const BYTE* data)
{
    if (!w.Ok() || w.Size() == 0)
        return 0;
    const int length = static_cast<int>(w.Size());
    if (g_pfnRequestObserver)
        g_pfnRequestObserver(data, length);
    if (!g_pSocket)
        return g_pfnRequestObserver ? length : 0;
    return g_pSocket->Send(data, length);
}

// Both ends are included: 0 to 9 accepts 0 and 9 and refuses 10. A refusal leaves a trace, and the
// caller is the one that skips the step.
bool InRange(int value, int first, int last, const char* what)
{
    if (value >= first && value <= last)
        return true;
    TRACE("received %s %d outside %d-%d: step skipped\n", what, value, first, last);
    return false;
}

void TraceCell(const char* what, int x, int y)
{
    TRACE("received %s (%d, %d) off the map: step skipped\n", what, x, y);
}

// For sums worked out in 64 bits: 2147483647 + 1 comes back as 2147483647 and does not wrap to a
// negative number.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// As Clamp32 but with 0 as the floor: 3 - 8 gives 0.
int32_t NotBelowZero(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

void ShowMessage(const char* text, int frames)
{
    if (g_pMessageLine)
        g_pMessageLine->ShowMessage(text, frames);
}

void ShowWarning(const char* text, int frames)
{
    if (g_pMessageLine)
        g_pMessageLine->ShowWarning(text, frames);
}

void ShowLang(const CLangText& text, std::initializer_list<TextArg> args, int frames)
{
    char line[512];
    FormatLangText(line, sizeof line, text, args);
    ShowMessage(line, frames);
}

void WarnLang(const CLangText& text, std::initializer_list<TextArg> args, int frames)
{
    char line[512];
    FormatLangText(line, sizeof line, text, args);
    ShowWarning(line, frames);
}

void Notice(UINT id, std::initializer_list<TextArg> args)
{
    // Starts as zeros so that a missing string resource leaves an empty format and not stray
    // bytes.
    char format[256] = {};
    LoadString(nullptr, id, format, sizeof format);
    char line[CNoticeList::kTextSize];
    FormatText(line, sizeof line, format, args);
    g_NoticeList.AddNotice(line);
}

void PlaySound(const char* name)
{
    g_SoundManager.PlaySoundAt(name, 0, 0);
}

void PushUiCommand(int command)
{
    g_CommandQueue.PushCommand(command);
}

bool IsWindowOpen(int windowId)
{
    // With no game UI every window counts as closed, and the two functions below do nothing.
    return g_pGameUI && g_pGameUI->IsWindowOpen(windowId);
}

void SetWindowState(int windowId, int state)
{
    if (g_pGameUI)
        g_pGameUI->SetWindowState(windowId, state);
}

void RefreshWindows()
{
    if (g_pGameUI)
        g_pGameUI->RefreshWindows();
}

bool IsOwnId(int wireId)
{
    // Ids travel as 16 bits, so both sides are cut to that before comparing: an id held as -1 on
    // one side and 65535 on the other still matches.
    return static_cast<uint16_t>(wireId) == static_cast<uint16_t>(g_nMyObjId);
}

Name12::Name12(const BYTE* field)
{
    // A 12-byte field may be full and have no terminator; the copy has one, so text can be used as
    // an ordinary string.
    CopyField(text, sizeof text, field, 12);
}

}  // namespace objmsg
