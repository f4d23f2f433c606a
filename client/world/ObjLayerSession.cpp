// The object layer's part of the session: entering the map, the characters that
// come into view, are placed and go, and the character record fields each way.
#include "client/world/ObjLayer.h"

#include "client/ingame/GameUI.h"
#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/NetQueue.h"
#include "client/net/Session.h"
#include "client/net/WireBytes.h"
#include "client/world/BgLayer.h"
#include "client/world/ObjLayerWire.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Applies the server's messages about characters to the layer and builds the requests that go the
// other way. LookUpField turns a field code into a place, an offset and a size, and both
// OnCharField and SendCharField depend on it. The own character's data exists twice: in the saved
// m_abyMyRecord and m_abyMyBlock, which received fields update even while there is no live
// character, and in the object m_pMyChar. The later half builds numbered commands and command-150
// records, takes in battle-mode records and fills the profile window.
enum class FieldPlace { Record, Block };

// Where a field code lives in the 696-byte record or the 204-byte block, and its
// size on the wire. Codes 3 and 51 are never received; 70 and 71 are never sent.
struct FieldLayout {
    FieldPlace place;
    int offset;
    int size;
    bool received;
    bool sent;
    // Bytes of a received field that are kept (the rest is read and dropped).
    int keep = -1;
};

// Returns true with *out filled for a known code. For an unknown one it returns false and leaves
// *out untouched, so callers must test the result before they read the layout. Entries that give
// no keep count get the default of -1, meaning the whole size is kept; code 31 is the one that
// sets it.
bool LookUpField(int code, FieldLayout* out)
{
    const FieldPlace R = FieldPlace::Record, B = FieldPlace::Block;
    switch (code) {
    // Both codes name the same 12 bytes, but only code 1 is marked as sent.
    case 0: case 1: *out = {R, 0, 12, true, code == 1}; return true;
    case 2: *out = {R, 12, 12, true, true}; return true;
    case 3: *out = {R, 24, 32, false, true}; return true;
    case 4: *out = {R, 56, 2, true, true}; return true;
    case 5: *out = {R, 60, 4, true, true}; return true;
    case 6: *out = {R, 64, 2, true, true}; return true;
    case 7: *out = {R, 68, 4, true, true}; return true;
    case 8: *out = {R, 72, 4, true, true}; return true;
    // Six 4-byte fields in a row: code 11 gives 76 + 4 * 2 = 84, and code 14 ends at 100, where
    // code 15 begins.
    case 9: case 10: case 11: case 12: case 13: case 14: *out = {R, 76 + 4 * (code - 9), 4, true, true}; return true;
    case 15: *out = {R, 100, 4, true, true}; return true;
    case 16: *out = {R, 104, 4, true, true}; return true;
    case 17: *out = {R, 108, 1, true, true}; return true;
    case 51: *out = {R, 109, 1, false, true}; return true;
    case 18: *out = {R, 112, 4, true, true}; return true;
    case 19: *out = {R, 116, 4, true, true}; return true;
    case 20: *out = {R, 120, 4, true, true}; return true;
    case 21: *out = {R, 128, 1, true, true}; return true;
    // Four 2-byte fields in a row: code 25 gives 130 + 2 * 3 = 136 and ends at 138, where code 26
    // begins.
    case 22: case 23: case 24: case 25: *out = {R, 130 + 2 * (code - 22), 2, true, true}; return true;
    case 26: *out = {R, 138, 32, true, true}; return true;
    case 27: *out = {R, 170, 32, true, true}; return true;
    case 28: *out = {R, 202, 1, true, true}; return true;
    case 29: *out = {R, 203, 1, true, true}; return true;
    case 30: *out = {R, 204, 1, true, true}; return true;
    // Received as 64 bytes from record byte 205, which would run over fields 32 to
    // 34: only the bytes up to field 32 are kept.
    case 31: *out = {R, 205, 64, true, true, 39}; return true;
    case 32: *out = {R, 244, 4, true, true}; return true;
    case 33: *out = {R, 248, 4, true, true}; return true;
    case 34: *out = {R, 252, 120, true, true}; return true;
    case 35: *out = {R, 372, 44, true, true}; return true;
    case 36: *out = {R, 416, 40, true, true}; return true;
    case 37: *out = {R, 456, 240, true, true}; return true;
    case 38: *out = {B, 0, 80, true, true}; return true;
    case 39: *out = {B, 80, 2, true, true}; return true;
    case 40: *out = {B, 82, 1, true, true}; return true;
    case 41: *out = {B, 84, 2, true, true}; return true;
    case 42: *out = {B, 86, 2, true, true}; return true;
    case 43: *out = {B, 88, 1, true, true}; return true;
    case 44: *out = {B, 90, 2, true, true}; return true;
    case 45: *out = {B, 92, 2, true, true}; return true;
    case 46: *out = {B, 94, 72, true, true}; return true;
    case 47: *out = {B, 166, 2, true, true}; return true;
    // Field 47 ends at block byte 168, so bytes 168 to 179 have no code of their own in this
    // table; they arrive with the whole block under code 71.
    case 48: *out = {B, 180, 22, true, true}; return true;
    case 70: *out = {R, 0, kCharRecordSize, true, false}; return true;
    case 71: *out = {B, 0, kCharExtraBlockSize, true, false}; return true;
    default: return false;
    }
}

// The block fields that OnCharField also copies to the live own character. Code 71 lies outside
// this range, so a whole block goes to the saved copy alone.
constexpr int kFirstBlockField = 38, kLastBlockField = 48;
// Ten slots of 4 bytes make up the 40 bytes of field 36.
constexpr int kQuickBarSlots = 10;
constexpr int kAccountSlotData = 293, kAccountSlotDataSize = 48;

void SendRequest(const CWireWriter& w, const BYTE* data)
{
    objmsg::Send(w, data);
}

// A cell the loaded map holds: anything else spawns nothing.
bool InMap(const CBgLayer* bg, int x, int y)
{
    // The null test has to come first, as InBounds is called through the pointer.
    return bg && CBgLayer::OnGrid(x, y) && bg->InBounds(x, y);
}

}  // namespace

// Spawns the own character at the received cell (x at byte 3, y at byte 5) unless there is one
// already, so a repeated message does not make a second. The transition finishes only after a
// successful spawn. The message is ignored in battle mode.
void CObjLayer::OnEnterMap(const BYTE* body)
{
    if (m_bBattleMode)
        return;
    g_nMapEntered = 1;
    if (!m_pMyChar) {
        CWireReader r(body, 11);
        int x = static_cast<int>(r.U16(3));
        int y = static_cast<int>(r.U16(5));
        if (InMap(m_pBgLayer, x, y)) {
            if (CCharObj* own = SpawnMyChar(x, y)) {
                SetMyChar(own);
                m_Transition.Finish();
            }
        }
    }
    // Set even when the cell was off the map or the spawn failed, so this flag does not prove that
    // m_pMyChar exists.
    m_bOnMap = 1;
}

void CObjLayer::OnCharAppear(const BYTE* body)
{
    CWireReader r(body, 11);
    int id = static_cast<int>(r.U16(0));
    // A character already in the layer is neither moved nor added again by a repeated message, and
    // the own one is left to OnEnterMap.
    if (FindChar(id) || objmsg::IsOwnId(id))
        return;
    int x = static_cast<int>(r.U16(3));
    int y = static_cast<int>(r.U16(5));
    if (!InMap(m_pBgLayer, x, y))
        return;
    AddChar(id, x, y, static_cast<int>(r.U16(7)), static_cast<int>(r.U8(9)), static_cast<int>(r.U8(10)), 0);
}

// Does the same as OnCharAppear from a 10-byte body with another layout: the cell is at bytes 6
// and 8, not 3 and 5. The values are read as signed, so an ID of 0xFFFF is looked up as -1 here
// and as 65535 there.
void CObjLayer::OnCharPlaced(const BYTE* body)
{
    CWireReader r(body, 10);
    int id = r.I16(0);
    if (FindChar(id) || objmsg::IsOwnId(id))
        return;
    int x = r.I16(6);
    int y = r.I16(8);
    if (!InMap(m_pBgLayer, x, y))
        return;
    AddChar(id, x, y, r.I16(3), static_cast<int>(r.U8(5)), 0, 0);
}

void CObjLayer::OnCharGone(const BYTE* body)
{
    CWireReader r(body, 2);
    const int id = static_cast<int>(r.U16(0));
    // The own character leaves only with the map or the session: the layer and
    // g_pMyChar keep pointing at its slot.
    if (objmsg::IsOwnId(id))
        return;
    if (CCharObj* character = FindChar(id))
        character->Remove();
}

// Stores one received field. The body holds just the ID and the code; the field's bytes are read
// separately, since their number depends on the code. The character is looked up after that read,
// so a field for an unknown character is still read before it is dropped.
void CObjLayer::OnCharField(const BYTE* body)
{
    CWireReader r(body, 3);
    unsigned wireId = r.U16(0);
    int code = static_cast<int>(r.U8(2));
    FieldLayout layout;
    if (!LookUpField(code, &layout) || !layout.received)
        return;
    // The whole field first: a message cut short changes nothing.
    BYTE field[kCharRecordSize];
    // The buffer is as long as the whole record, the largest size in the table, so every layout
    // fits.
    if (ReadMessageBytes(field, layout.size) != layout.size)
        return;
    // Both sides are cut to 16 signed bits, so a wire ID of 65535 still matches an own ID held as
    // -1.
    bool own = static_cast<int16_t>(wireId) == static_cast<int16_t>(g_nMyObjId);
    BYTE* record = nullptr;
    BYTE* block = nullptr;
    if (own) {
        record = m_abyMyRecord;
        block = m_abyMyBlock;
    } else if (CCharObj* character = FindChar(static_cast<int>(wireId))) {
        record = character->GetRecord()->aby;
        block = character->GetExtraBlock();
    } else {
        return;
    }
    BYTE* target = layout.place == FieldPlace::Record ? record : block;
    // For code 31 this is 39 of the 64 bytes read: 205 + 39 = 244, where field 32 starts. Copying
    // the full size would overwrite fields 32 and 33 and the start of 34.
    const size_t keep = static_cast<size_t>(layout.keep >= 0 ? layout.keep : layout.size);
    std::memcpy(target + layout.offset, field, keep);
    // Block fields 38 to 48 reach the live character at once. Record fields change only the saved
    // copy here.
    if (own && code >= kFirstBlockField && code <= kLastBlockField && m_pMyChar)
        std::memcpy(m_pMyChar->GetExtraBlock() + layout.offset, field, keep);
    if (own && code == 71)
        g_bMyBlockReceived = 1;
}

// Sends command 52, the field code and the field's bytes. The source depends on the code: the live
// character for 28, 29, 46 and 47, the account record for 60, the saved copies for the rest. The
// argument matters for code 36 alone, and a case that returns early sends nothing.
void CObjLayer::SendCharField(int field, int arg, int)
{
    BYTE msg[2 + kCharRecordSize];
    CWireWriter w(msg, sizeof msg);
    w.U8(52).U8(static_cast<unsigned>(field));
    FieldLayout layout;
    switch (field) {
    case 0:
        return;
    case 28: case 29: case 46: case 47: {
        // The volumes and the options are the live own character's.
        if (!m_pMyChar || !LookUpField(field, &layout))
            return;
        const BYTE* from = layout.place == FieldPlace::Record ? m_pMyChar->GetRecord()->aby : m_pMyChar->GetExtraBlock();
        w.Bytes(from + layout.offset, static_cast<size_t>(layout.size));
        break;
    }
    case 36:
        // One quick-bar slot of the saved record: index, id, count.
        if (arg < 0 || arg >= kQuickBarSlots)
            return;
        // Slot 3 is read from 416 + 4 * 3 = 428. The 416 repeats the offset of field 36 in
        // LookUpField, so the two must change together.
        w.U8(static_cast<unsigned>(arg)).Bytes(m_abyMyRecord + 416 + 4 * arg, 4);
        break;
    case 60:
        w.Bytes(g_abyAccountRecord + kAccountSlotData, kAccountSlotDataSize);
        break;
    case 61: case 62:
        // The account screens' requests are theirs to send.
        return;
    default:
        // The sent flag stops codes 70 and 71 here: the whole record and the whole block are
        // received but never sent back.
        if (!LookUpField(field, &layout) || !layout.sent)
            return;
        w.Bytes((layout.place == FieldPlace::Record ? m_abyMyRecord : m_abyMyBlock) + layout.offset,
                static_cast<size_t>(layout.size));
        break;
    }
    SendRequest(w, msg);
}

// ---- Requests and handlers nothing in the client uses ------------------------------------------------

namespace {
constexpr int kProfileWindow = 26;
constexpr int kUiToggleProfile = 12;
constexpr int kProfileDataSize = 88;

void PutI16(CWireWriter& w, int v) { w.U16(static_cast<unsigned>(v)); }

// A request of the command byte and up to three 16-bit values (more overflow: nothing goes).
void SendShorts(int command, std::initializer_list<int> values)
{
    BYTE msg[1 + 2 * 3];
    // The limit fits the number of values: one value gives 3 bytes, three give 7. Four would need
    // 9 but get 7, the size of msg, so the writer overflows and Send drops the message.
    CWireWriter w(msg, std::min(sizeof msg, 1 + 2 * values.size()));
    w.U8(static_cast<unsigned>(command));
    for (int v : values)
        PutI16(w, v);
    SendRequest(w, msg);
}

// A command-150 record: head (command, flag, zone, kind, body length), then the body.
void SendRecord150(int flag, int zone, int kind, const BYTE* body, int length)
{
    // The head takes 1 + 1 + 2 + 1 + 2 = 7 bytes, which leaves 32 for the body. The longest body
    // built below is 26 bytes; a longer kind than 32 needs a larger buffer.
    BYTE msg[7 + 32];
    CWireWriter w(msg, sizeof msg);
    w.U8(150).U8(static_cast<unsigned>(flag)).U16(static_cast<unsigned>(zone)).U8(static_cast<unsigned>(kind));
    w.U16(static_cast<unsigned>(length)).Bytes(body, static_cast<size_t>(length));
    objmsg::Send(w, msg);
}
}  // namespace

int CObjLayer::GetZoneNumber() const
{
    // Puts the number together from the lowest byte up, whatever the alignment or the machine's
    // byte order: bytes 44, 1, 0, 0 give 44 + 256 = 300.
    return static_cast<int32_t>(uint32_t(m_abyMapBlock[0]) | uint32_t(m_abyMapBlock[1]) << 8 |
                                uint32_t(m_abyMapBlock[2]) << 16 | uint32_t(m_abyMapBlock[3]) << 24);
}

void CObjLayer::SendCommand36(int a, int b) { SendShorts(36, {g_nMyObjId, a, b}); }

// Unlike SendCommand36, this sends the zone in place of the own ID and gives b four bytes, which
// makes 1 + 2 + 2 + 4 = 9.
void CObjLayer::SendCommand36Zone(int a, int b)
{
    BYTE msg[9];
    CWireWriter w(msg, sizeof msg);
    w.U8(36);
    PutI16(w, GetZoneNumber());
    PutI16(w, a);
    w.U32(static_cast<uint32_t>(b));
    SendRequest(w, msg);
}

void CObjLayer::SendCommand64(int a) { SendShorts(64, {a}); }

void CObjLayer::SendCommand65(int a) { SendShorts(65, {a}); }

// The caller must hand at least 14 readable bytes; null sends nothing.
void CObjLayer::SendCommand66(const BYTE* fourteenBytes)
{
    if (!fourteenBytes)
        return;
    BYTE msg[15];
    CWireWriter w(msg, sizeof msg);
    w.U8(66).Bytes(fourteenBytes, 14);
    SendRequest(w, msg);
}

// Refuses an unknown character, an ID from kFirstNpcId up and the own character. The text is not
// part of the request: it only fills the local notice, which appears whether or not the message
// could be sent.
void CObjLayer::SendCommand83(int playerId, const char* text)
{
    CCharObj* player = FindChar(playerId);
    if (!player || playerId >= kFirstNpcId || player == m_pMyChar)
        return;
    SendShorts(83, {playerId});
    objmsg::Notice(71, {TextArg(text ? text : "")});
}

void CObjLayer::SendCommand91(int a, int b, int c)
{
    BYTE msg[8];
    CWireWriter w(msg, sizeof msg);
    w.U8(91);
    PutI16(w, g_nMyObjId);
    PutI16(w, a);
    PutI16(w, b);
    w.U8(static_cast<unsigned>(c));
    SendRequest(w, msg);
}

void CObjLayer::SendCommand151(int a, int b) { SendShorts(151, {g_nMyObjId, a, b}); }

void CObjLayer::SendRecord150Kind1(int a)
{
    // Four values fill the first 8 bytes; the other 18 go out as zeros, so the initializer is
    // needed. Strength and dexterity come from the saved record, not the live one.
    BYTE body[26] = {};
    const CCharRecord* saved = AsCharRecord(m_abyMyRecord);
    PutU16(body, static_cast<unsigned>(g_nMyObjId));
    PutU16(body + 2, static_cast<unsigned>(a));
    PutU16(body + 4, static_cast<unsigned>(saved->I32(kRecStrength)));
    PutU16(body + 6, static_cast<unsigned>(saved->I32(kRecDexterity)));
    SendRecord150(0, GetZoneNumber(), 1, body, sizeof body);
}

void CObjLayer::SendRecord150Kind2(int a, int b, int c, int d)
{
    BYTE body[12] = {};
    const int values[] = {g_nMyObjId, a, b, c, d, AsCharRecord(m_abyMyRecord)->GetHp()};
    for (int i = 0; i < 6; ++i)
        PutU16(body + 2 * i, static_cast<unsigned>(values[i]));
    SendRecord150(0, GetZoneNumber(), 2, body, sizeof body);
}

void CObjLayer::SendRecord150Kind9(int a, int b, int c, int d, int e)
{
    // Same six values as kind 2, then e as a thirteenth byte. This is the one kind here sent with
    // flag 1.
    BYTE body[13] = {};
    const int values[] = {g_nMyObjId, a, b, c, d, AsCharRecord(m_abyMyRecord)->GetHp()};
    for (int i = 0; i < 6; ++i)
        PutU16(body + 2 * i, static_cast<unsigned>(values[i]));
    body[12] = static_cast<BYTE>(e);
    SendRecord150(1, GetZoneNumber(), 9, body, sizeof body);
}

void CObjLayer::SendRecord150Kind7(int a, int b, int c, int d)
{
    BYTE body[10] = {};
    const int values[] = {g_nMyObjId, a, b, c, d};
    for (int i = 0; i < 5; ++i)
        PutU16(body + 2 * i, static_cast<unsigned>(values[i]));
    SendRecord150(0, GetZoneNumber(), 7, body, sizeof body);
}

namespace {
// Record body: 0 u16 value, 2 u8 flag, 3 u16 value, 5 u16 object ID.
void TakeRecord150(int32_t (*table)[3], const BYTE* body, unsigned flag)
{
    CWireReader r(body, 7);
    // OnRecord150A passes flag 0 and OnRecord150B flag 1, so a record with the other flag or for
    // another character is dropped.
    if (r.U8(2) != flag || !objmsg::IsOwnId(static_cast<int>(r.U16(5))))
        return;
    // Takes the first of the 20 rows whose three values are all zero. To free a row, all three
    // must be cleared; with no free row the record is dropped.
    for (int i = 0; i < 20; ++i)
        if (table[i][0] == 0 && table[i][1] == 0 && table[i][2] == 0) {
            table[i][0] = static_cast<int32_t>(r.U16(0));
            table[i][1] = static_cast<int32_t>(r.U16(3));
            table[i][2] = g_nMyObjId;
            return;
        }
}
}  // namespace

void CObjLayer::OnRecord150A(const BYTE* body)
{
    if (m_bBattleMode && body)
        TakeRecord150(m_anRecord150A, body, 0);
}

void CObjLayer::OnRecord150B(const BYTE* body)
{
    if (m_bBattleMode && body)
        TakeRecord150(m_anRecord150B, body, 1);
}

void CObjLayer::OnRecord150Stats(const BYTE* body)
{
    if (!m_bBattleMode || !body)
        return;
    CWireReader r(body, 10);
    CCharObj* character = FindChar(static_cast<int>(r.U16(0)));
    if (!character)
        return;
    CCharRecord* rec = character->GetRecord();
    // The values are read as unsigned, so 0xFFFF is stored as 65535, while OnStats reads its HP
    // and ESP as signed.
    rec->SetI32(kRecHp, static_cast<int32_t>(r.U16(2)));
    rec->SetI32(kRecEsp, static_cast<int32_t>(r.U16(4)));
    rec->SetI32(kRecSinew, static_cast<int32_t>(r.U16(6)));
    rec->SetI32(kRecWisdom, static_cast<int32_t>(r.U16(8)));
}

namespace {
// A 10-byte pick-up body: picker at 0, cell at 6 and 8.
void OtherPicksUp(CObjLayer& layer, const BYTE* body)
{
    CWireReader r(body, 10);
    const int id = r.I16(0);
    CCharObj* picker = layer.FindChar(id);
    const int x = r.I16(6), y = r.I16(8);
    if (picker && picker != layer.GetMyChar() && layer.IsCellOnMap(x, y))
        picker->StartGetItem(x, y, 0);
    // Cleared even when no animation starts, for instance for an unknown picker or a cell off the
    // map.
    layer.m_bPickUpFlag = 0;
}
}  // namespace

void CObjLayer::OnPickUpNoticeOther(const BYTE* body)
{
    if (body)
        OtherPicksUp(*this, body);
}

void CObjLayer::OnMoneyPickedUpOther(const BYTE* body)
{
    if (body)
        OtherPicksUp(*this, body);
}

// Fills the profile from what the client already knows, without asking the server. When the window
// is open or the character is unknown, the old data stays, but the UI command is pushed all the
// same.
void CObjLayer::ShowLocalProfile(int objId)
{
    CCharObj* character = FindChar(objId);
    if (!objmsg::IsWindowOpen(kProfileWindow) && character && g_pGameUI) {
        ProfileData& p = g_pGameUI->m_Profile;
        p.nCharId = objId;
        std::memset(p.szName, 0, sizeof p.szName);
        const objmsg::Name12 name(character->GetRecord()->aby + kRecName);
        // The copy stops one byte short of the array, so the last zero from the memset ends the
        // name.
        std::memcpy(p.szName, name.text, std::min(std::strlen(name.text), sizeof p.szName - 1));
        p.nNumber = character->GetClassCode();
        std::memset(p.szText, 0, sizeof p.szText);
        std::memcpy(p.szText, "???", 3);
    }
    objmsg::PushUiCommand(kUiToggleProfile);
}

void CObjLayer::SetProfileData(const BYTE* data)
{
    // The caller hands 140 bytes; the profile block holds 88 of them (ID, rank name,
    // number, name and text), and the rest has no place in it: copying them all would
    // write past the block.
    static_assert(sizeof(int) + 28 + sizeof(int) + 12 + 40 == kProfileDataSize);
    if (data && g_pGameUI) {
        ProfileData& p = g_pGameUI->m_Profile;
        // The fields lie at 0, 4, 32, 36 and 48, and the last ends at 48 + 40 = 88. The copies
        // take their lengths from the ProfileData arrays, so those must stay 28, 12 and 40 bytes
        // long to match these offsets.
        CWireReader r(data, kProfileDataSize);
        p.nCharId = r.I32(0);
        std::memcpy(p.szRankName, data + 4, sizeof p.szRankName);
        p.nNumber = r.I32(32);
        std::memcpy(p.szName, data + 36, sizeof p.szName);
        std::memcpy(p.szText, data + 48, sizeof p.szText);
        // Texts taken whole keep a terminator.
        p.szRankName[sizeof p.szRankName - 1] = 0;
        p.szName[sizeof p.szName - 1] = 0;
        p.szText[sizeof p.szText - 1] = 0;
    }
    objmsg::PushUiCommand(kUiToggleProfile);
}

// Both corners are inclusive and are clipped to the grid: x from -5 to 3 clears columns 0 to 3.
// Corners given in reverse order clear nothing.
void CObjLayer::ClearGroundItems(int x0, int y0, int x1, int y1)
{
    for (int y = std::max(y0, 0); y <= std::min(y1, kMapCells - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, kMapCells - 1); ++x)
            SetGroundItem(x, y, 0, 0);
}
