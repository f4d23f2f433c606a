// The movement messages: the own character's steps, the steps of the others, and
// the area refresh that follows each own step with the characters around it.
#include "client/world/ObjLayer.h"

#include "client/net/NetQueue.h"
#include "client/net/Session.h"
#include "client/world/ObjLayerWire.h"

#include <algorithm>

namespace {

constexpr int kWindowBefore = 13;  // the 27 x 27 window: 13 cells before the centre,
constexpr int kWindowAfter = 14;   // 13 after (right and bottom edges excluded)
// Two bytes each for id, x, y and the value at offset 6, then three single bytes: 8 + 3 = 11.
constexpr int kAreaRecordSize = 11;

// Half-open, so two rectangles can share an edge without sharing a cell, and a rectangle whose
// left equals its right holds none.
struct CellRect {
    int left, top, right, bottom;  // right and bottom excluded
    bool Empty() const { return left >= right || top >= bottom; }
};

CellRect WindowAround(int x, int y)
{
    return {x - kWindowBefore, y - kWindowBefore, x + kWindowAfter, y + kWindowAfter};
}

// Clipping only moves edges inward, so an empty rectangle stays empty. A centre at x = 5 gives
// left = -8, which becomes 0.
CellRect ClipToMap(CellRect r)
{
    return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, kMapCells), std::min(r.bottom, kMapCells)};
}

}  // namespace

void CObjLayer::SendMove(int x, int y, int gait)
{
    // Exactly filled: opcode 1, x 2, y 2, gait 1. A new field needs a larger buffer.
    BYTE msg[6];
    CWireWriter w(msg, sizeof msg);
    w.U8(10).U16(static_cast<unsigned>(x)).U16(static_cast<unsigned>(y)).U8(static_cast<unsigned>(gait));
    objmsg::Send(w, msg);
}

// Unlike SendMove, this message names the object that moves, which adds two bytes before the cell.
void CObjLayer::SendBattleMove(int x, int y, int gait)
{
    BYTE msg[8];
    CWireWriter w(msg, sizeof msg);
    w.U8(22).U16(static_cast<unsigned>(g_nMyObjId)).U16(static_cast<unsigned>(x)).U16(static_cast<unsigned>(y));
    w.U8(static_cast<unsigned>(gait));
    objmsg::Send(w, msg);
}

void CObjLayer::OnAreaRefresh(const BYTE* body)
{
    if (m_bBattleMode)
        return;
    CWireReader head(body, 6);
    const int cx = static_cast<int>(head.U16(0));
    const int cy = static_cast<int>(head.U16(2));
    const int n = static_cast<int>(head.U16(4));
    // The ground items of the cells that have just come into the window are forgotten:
    // the server sends those that lie there again.
    if (m_pMyChar && objmsg::InRange(cx, 0, kMapCells - 1, "refresh centre x") &&
        objmsg::InRange(cy, 0, kMapCells - 1, "refresh centre y")) {
        const CellRect now = WindowAround(cx, cy);
        CellRect clear[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
        // With no earlier centre to compare against, the whole window counts as new.
        if (m_nWarpX < 1) {
            clear[0] = now;
        } else {
            const CellRect old = WindowAround(m_nWarpX, m_nWarpY);
            const CellRect overlap{std::max(now.left, old.left), std::max(now.top, old.top),
                                   std::min(now.right, old.right), std::min(now.bottom, old.bottom)};
            if (!overlap.Empty()) {
                // The new cells form an L, cut into a full-width strip of rows and a strip of
                // columns beside the overlap. From centre (100,100) to (101,101) the window is
                // 88..115 both ways and the overlap 88..114, so this strip is row 114, x 88 to
                // 114.
                clear[0] = now.top == overlap.top ? CellRect{now.left, overlap.bottom, now.right, now.bottom}
                                                  : CellRect{now.left, now.top, now.right, overlap.top};
                // Limited to the overlap's rows, so the corner is not cleared twice. In the same
                // example this is column 114, y 88 to 113. A purely sideways step leaves the row
                // strip empty.
                clear[1] = now.left == overlap.left ? CellRect{overlap.right, overlap.top, now.right, overlap.bottom}
                                                    : CellRect{now.left, overlap.top, overlap.left, overlap.bottom};
            }
        }
        for (const CellRect& r : clear) {
            const CellRect c = ClipToMap(r);
            for (int y = c.top; y < c.bottom; ++y)
                for (int x = c.left; x < c.right; ++x)
                    SetGroundItem(x, y, 0, 0);
        }
        // Stored only after the strips are worked out, since the old window is built from these
        // values; they are the base for the next refresh.
        m_nWarpX = cx;
        m_nWarpY = cy;
    }
    // The records are read even if the centre was refused above. The count comes from the message,
    // so a short read ends the loop early.
    for (int i = 0; i < n; ++i) {
        BYTE record[kAreaRecordSize];
        // The read comes before the checks below, so a skipped record is still consumed and the
        // next one starts at the right byte.
        if (ReadMessageBytes(record, kAreaRecordSize) != kAreaRecordSize)
            break;
        CWireReader r(record, sizeof record);
        const int id = static_cast<int>(r.U16(0));
        // The own character comes only through the map entry.
        if (objmsg::IsOwnId(id) || FindChar(id))
            continue;
        const int x = static_cast<int>(r.U16(2));
        const int y = static_cast<int>(r.U16(4));
        if (!IsCellOnMap(x, y)) {
            objmsg::TraceCell("refresh record cell", x, y);
            continue;
        }
        AddChar(id, x, y, static_cast<int>(r.U16(6)), static_cast<int>(r.U8(8)), static_cast<int>(r.U8(9)),
                r.U8(10) == 1 ? 1 : 0);
    }
}

void CObjLayer::OnCharStep(const BYTE* body)
{
    if (m_bBattleMode)
        return;
    // Same layout as an area record, except that the last byte is the gait.
    CWireReader r(body, 11);
    const int id = static_cast<int>(r.U16(0));
    const int x = static_cast<int>(r.U16(2));
    const int y = static_cast<int>(r.U16(4));
    const bool onMap = IsCellOnMap(x, y);
    if (!onMap)
        objmsg::TraceCell("step cell", x, y);
    CCharObj* character = FindChar(id);
    // A step by an unknown character introduces it: it is placed directly on the target cell, with
    // no walk or run.
    if (!character) {
        if (onMap && !objmsg::IsOwnId(id))
            AddChar(id, x, y, static_cast<int>(r.U16(6)), static_cast<int>(r.U8(8)), static_cast<int>(r.U8(9)), 0);
        return;
    }
    const unsigned gait = r.U8(10);
    if (onMap && gait == 0)
        character->StartWalk(x, y, 0);
    else if (onMap && gait == 1)
        character->StartRun(x, y, 0);
    // Updated on every step of a known character, even when the cell is off the map or the gait is
    // neither 0 nor 1.
    character->GetRecord()->SetU8(kRecClassRank, static_cast<int>(r.U8(8)));
    character->GetRecord()->SetI32(kRecColour, static_cast<int32_t>(r.U8(9)));
}

void CObjLayer::OnBattleStep(const BYTE* body)
{
    if (!m_bBattleMode)
        return;
    CWireReader r(body, 7);
    // Read as signed here, while the handlers outside battle read ids and cells as unsigned.
    const int id = r.I16(0);
    if (id == 0)
        TRACE("battle step for object 0\n");
    const int x = r.I16(2);
    const int y = r.I16(4);
    if (!IsCellOnMap(x, y)) {
        objmsg::TraceCell("battle step cell", x, y);
        return;
    }
    const unsigned gait = r.U8(6);
    if (CCharObj* character = FindChar(id)) {
        if (gait == 0)
            character->StartWalk(x, y, 1);
        else if (gait == 1)
            character->StartRun(x, y, 1);
        return;
    }
    if (objmsg::IsOwnId(id))
        return;
    // The step carries no appearance, so an unknown mover is looked up in the stored battle block,
    // whose participant entries start at byte 16. An id without an entry is dropped.
    for (int i = 0; i < kBattleParticipants; ++i) {
        CWireReader p(m_abyBattleBlock + 16 + kParticipantSize * i, kParticipantSize);
        // Id 0 never matches, so a zeroed entry cannot produce a character.
        if (p.I16(0) != id || id == 0)
            continue;
        // The group value can be written only once the character exists, hence the test of the
        // result.
        if (CCharObj* added = AddChar(id, x, y, p.I16(2), static_cast<int>(p.U8(4)), p.I16(5), 0))
            PutU16(added->GetGroupTable(), static_cast<unsigned>(p.I16(7)));
        return;
    }
}
