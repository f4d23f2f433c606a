// The object layer's part of the session: entering the map, the characters that
// come into view, are placed and go, and the character record fields each way.
#include "client/world/ObjLayer.h"

#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/NetQueue.h"
#include "client/net/Session.h"
#include "client/net/WireBytes.h"
#include "client/world/BgLayer.h"

#include <cstring>

namespace {

enum class FieldPlace { Record, Block };

// Where a field code lives in the 696-byte record or the 204-byte block, and its
// size on the wire. Codes 3 and 51 are never received; 70 and 71 are never sent.
struct FieldLayout {
    FieldPlace place;
    int offset;
    int size;
    bool received;
    bool sent;
};

bool LookUpField(int code, FieldLayout* out)
{
    const FieldPlace R = FieldPlace::Record, B = FieldPlace::Block;
    switch (code) {
    case 0: case 1: *out = {R, 0, 12, true, code == 1}; return true;
    case 2: *out = {R, 12, 12, true, true}; return true;
    case 3: *out = {R, 24, 32, false, true}; return true;
    case 4: *out = {R, 56, 2, true, true}; return true;
    case 5: *out = {R, 60, 4, true, true}; return true;
    case 6: *out = {R, 64, 2, true, true}; return true;
    case 7: *out = {R, 68, 4, true, true}; return true;
    case 8: *out = {R, 72, 4, true, true}; return true;
    case 9: case 10: case 11: case 12: case 13: case 14: *out = {R, 76 + 4 * (code - 9), 4, true, true}; return true;
    case 15: *out = {R, 100, 4, true, true}; return true;
    case 16: *out = {R, 104, 4, true, true}; return true;
    case 17: *out = {R, 108, 1, true, true}; return true;
    case 51: *out = {R, 109, 1, false, true}; return true;
    case 18: *out = {R, 112, 4, true, true}; return true;
    case 19: *out = {R, 116, 4, true, true}; return true;
    case 20: *out = {R, 120, 4, true, true}; return true;
    case 21: *out = {R, 128, 1, true, true}; return true;
    case 22: case 23: case 24: case 25: *out = {R, 130 + 2 * (code - 22), 2, true, true}; return true;
    case 26: *out = {R, 138, 32, true, true}; return true;
    case 27: *out = {R, 170, 32, true, true}; return true;
    case 28: *out = {R, 202, 1, true, true}; return true;
    case 29: *out = {R, 203, 1, true, true}; return true;
    case 30: *out = {R, 204, 1, true, true}; return true;
    // Received as 64 bytes from record byte 205; sent the same way.
    case 31: *out = {R, 205, 64, true, true}; return true;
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
    case 48: *out = {B, 180, 22, true, true}; return true;
    case 70: *out = {R, 0, kCharRecordSize, true, false}; return true;
    case 71: *out = {B, 0, kCharExtraBlockSize, true, false}; return true;
    default: return false;
    }
}

constexpr int kFirstBlockField = 38, kLastBlockField = 48;
constexpr int kQuickBarSlots = 10;
constexpr int kAccountSlotData = 293, kAccountSlotDataSize = 48;

void SendRequest(const CWireWriter& w, const BYTE* data)
{
    if (g_pSocket && w.Ok() && w.Size() > 0)
        g_pSocket->Send(data, static_cast<int>(w.Size()));
}

// A cell the loaded map holds: anything else spawns nothing.
bool InMap(const CBgLayer* bg, int x, int y)
{
    return bg && CBgLayer::OnGrid(x, y) && bg->InBounds(x, y);
}

}  // namespace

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
    m_bOnMap = 1;
}

void CObjLayer::OnCharAppear(const BYTE* body)
{
    CWireReader r(body, 11);
    int id = static_cast<int>(r.U16(0));
    if (FindChar(id))
        return;
    int x = static_cast<int>(r.U16(3));
    int y = static_cast<int>(r.U16(5));
    if (!InMap(m_pBgLayer, x, y))
        return;
    AddChar(id, x, y, static_cast<int>(r.U16(7)), static_cast<int>(r.U8(9)), static_cast<int>(r.U8(10)), 0);
}

void CObjLayer::OnCharPlaced(const BYTE* body)
{
    CWireReader r(body, 10);
    int id = r.I16(0);
    if (FindChar(id))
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
    if (CCharObj* character = FindChar(static_cast<int>(r.U16(0))))
        character->Remove();
}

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
    if (ReadMessageBytes(field, layout.size) != layout.size)
        return;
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
    std::memcpy(target + layout.offset, field, static_cast<size_t>(layout.size));
    if (own && code >= kFirstBlockField && code <= kLastBlockField && m_pMyChar)
        std::memcpy(m_pMyChar->GetExtraBlock() + layout.offset, field, static_cast<size_t>(layout.size));
    if (own && code == 71)
        g_bMyBlockReceived = 1;
}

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
        w.U8(static_cast<unsigned>(arg)).Bytes(m_abyMyRecord + 416 + 4 * arg, 4);
        break;
    case 60:
        w.Bytes(g_abyAccountRecord + kAccountSlotData, kAccountSlotDataSize);
        break;
    case 61: case 62:
        // The account screens' requests are theirs to send.
        return;
    default:
        if (!LookUpField(field, &layout) || !layout.sent)
            return;
        w.Bytes((layout.place == FieldPlace::Record ? m_abyMyRecord : m_abyMyBlock) + layout.offset,
                static_cast<size_t>(layout.size));
        break;
    }
    SendRequest(w, msg);
}
