// Items and money on the ground, hand-overs between players, and the messages that
// change the own character's items in place: moves, use, wear and the blacksmith.
// Every move request waits for its answer in the order sent, with the pending move as
// it went out; its answer puts it back into g_PendingMove and applies or undoes it.
#include "client/world/ObjLayer.h"

#include "client/ingame/GameUI.h"
#include "client/net/NetQueue.h"
#include "client/net/Session.h"
#include "client/text/HangulConv.h"
#include "client/world/CarriedItem.h"
#include "client/world/Formulas.h"
#include "client/world/ItemInfo.h"
#include "client/world/ObjLayerWire.h"

#include <algorithm>
#include <cstring>

namespace {

// Money is handled as an item with this ID, on the ground, on the cursor and in pending moves
// alike.
constexpr int kMoneyId = 100;
// Shared by money gifts, drops, pick-ups and refusals; the code after it tells them apart.
constexpr int kMoneyCommand = 17;
// Ground money travels in 16 bits.
constexpr int kGroundMoneyMax = 32767;
// A release below this screen line is not a drop onto the ground.
constexpr int kHudTop = 510;
constexpr int kStorageWindow = 347;
constexpr int kUiRefresh = 1;
constexpr int kUiRebuildRepairList = 363;
// The bonus kinds of an item that SendUseItem adds up as health and ESP.
constexpr int kBonusHp = 20, kBonusEsp = 21;
constexpr int kRankCap = 12;
// The highest even answer code that still refuses an item move.
constexpr int kLastRefusal = 18;

// Passes a missing own character on as a null record, so callers need a single test.
CCharRecord* OwnRecord(CCharObj* me) { return me ? me->GetRecord() : nullptr; }

// The item's name, or an empty text for an id without a definition.
const char* ItemName(const CObjLayer& layer, int id)
{
    return layer.GetItemDef(id) ? g_ItemInfo.GetName(id) : "";
}

// The server put an item into the own inventory: an item carried out of it meanwhile
// must not close up the slots behind it, which may hold the new one.
void ItemArrived()
{
    if (g_pGameUI)
        g_pGameUI->m_bItemArrived = 1;
}

// The cursor still holds the money that was sent.
bool CursorHoldsPendingMoney()
{
    // Place and count are compared as well as the ID, because the player may have changed what the
    // cursor holds since the request went out. This reads g_PendingMove, so it is meaningful after
    // BeginAnswer.
    return g_CursorItem.GetItemId() == kMoneyId && g_CursorItem.GetPlace() == kPlaceMoney &&
           g_CursorItem.GetCount() == g_PendingMove.GetCount();
}

// Refused money may come back onto the cursor: an item taken onto it meanwhile would
// be lost in its place, and the purse never lost the money.
bool CursorTakesMoney() { return g_CursorItem.GetItemId() == 0 || g_CursorItem.GetItemId() == kMoneyId; }

}  // namespace

// ---- The moves out ---------------------------------------------------------------------------------

bool CObjLayer::NoteRequest(int command, int code, bool sent)
{
    // Nothing went out, so no answer will come and the move must not enter the list.
    // g_PendingMove, which the caller had already filled, goes back to the newest move still
    // waiting.
    if (!sent) {
        ShowLatestMoveOut();
        return false;
    }
    // The code is set before the copy is made, so the waiting entry carries it too.
    g_PendingMove.SetMoveCode(code);
    // Appending keeps the list in sending order, which OldestMoveOut and the pairing with answers
    // depend on. The copy lets a further move reuse g_PendingMove before this one is answered.
    m_MovesOut.push_back(MoveOut{command, code, g_PendingMove});
    return true;
}

CObjLayer::MovesOut::iterator CObjLayer::OldestMoveOut(int command, std::initializer_list<int> codes)
{
    // The search runs from the front, so the first hit is the oldest. An empty code list accepts
    // any code of the command, and the result is end() when nothing matches.
    return std::find_if(m_MovesOut.begin(), m_MovesOut.end(), [&](const MoveOut& m) {
        return m.command == command &&
               (codes.size() == 0 || std::find(codes.begin(), codes.end(), m.code) != codes.end());
    });
}

void CObjLayer::BeginAnswer(MovesOut::iterator move)
{
    // Copied before the erase, which destroys the entry and makes the iterator useless. The
    // iterator must not be end(). Afterwards g_PendingMove is the answered move until the handler
    // calls ShowLatestMoveOut.
    g_PendingMove = move->move;
    m_MovesOut.erase(move);
}

// Between answers g_PendingMove stands for the move sent last. Handlers call this at the end,
// because BeginAnswer has put an older move in its place.
void CObjLayer::ShowLatestMoveOut()
{
    if (!m_MovesOut.empty()) {
        g_PendingMove = m_MovesOut.back().move;
        return;
    }
    // With nothing waiting, the move and its drop cell are both reset, so that no later step takes
    // them for a live request.
    g_PendingMove.ClearMove();
    g_PendingMove.SetDropCell(0, 0);
}

CObjLayer::MovesOut::iterator CObjLayer::MoveAnsweredBy(int command, int sub)
{
    // Item drops (42) and gifts (44) know two answers, 1 for done and 2 for refused. The answer
    // does not name the item, so the oldest request of the command is taken.
    if (command == 42 || command == 44)
        return sub == 1 || sub == 2 ? OldestMoveOut(command) : m_MovesOut.end();
    if (command == kMoneyCommand) {
        // These two refusals do not say whether a gift or a drop failed, so the oldest money move
        // of either kind is meant.
        if (sub == 11 || sub == 12)
            return OldestMoveOut(kMoneyCommand);
        if (sub != 1 && sub != 2)
            return m_MovesOut.end();
        // A gift's answer is the oldest gift's, a drop's the oldest drop's; the server
        // answers in order, so with none of its kind out it is the oldest money move's.
        const auto own = OldestMoveOut(kMoneyCommand, {sub});
        return own != m_MovesOut.end() ? own : OldestMoveOut(kMoneyCommand);
    }
    if (command != 45)
        return m_MovesOut.end();
    // The answer is the oldest item move of its request code, which it repeats to accept
    // and adds 1 to to refuse (request codes are odd).
    const auto asked = OldestMoveOut(45, {sub, sub - 1});
    if (asked == m_MovesOut.end())
        return asked;
    // For example, answer 6 refuses a move sent with code 5, while answer 5 accepts it. Even
    // numbers beyond the last refusal end nothing.
    const bool refused = sub % 2 == 0 && sub >= 2 && sub <= kLastRefusal;
    // Putting on equipment is accepted only for a move that began in the inventory, because
    // OnItemMoveAnswer empties an inventory slot for it.
    const bool applies = sub % 2 == 1 && sub <= kMoveInInventory &&
                         (sub != kMoveToEquipment || asked->move.GetPlace() == kPlaceInventory);
    // An answer that fits neither group gives end(), so the waiting move stays in the list.
    return refused || applies ? asked : m_MovesOut.end();
}

CCharRecord* CObjLayer::OwnOrSavedRecord()
{
    // While the character is off the layer its record is not reachable, and the saved one takes
    // its place for changes to the purse.
    return m_pMyChar ? m_pMyChar->GetRecord() : AsCharRecord(m_abyMyRecord);
}

// Ends the move that an answer belongs to without applying it. If the entry stayed, the next
// answer of that kind would be paired with it and every later one would be off by one.
void CObjLayer::OnItemAnswerDropped(int command, int sub)
{
    const auto answered = MoveAnsweredBy(command, sub);
    if (answered == m_MovesOut.end())
        return;
    TRACE("answer %d/%d lost with the own character off the layer\n", command, sub);
    m_MovesOut.erase(answered);
    ShowLatestMoveOut();
}

namespace {
// An accepted drop or gift: the item leaves its inventory slot, the cursor lets it go
// and the windows are refreshed.
void ItemHandedOver(CCharObj* me)
{
    // The slot comes from g_PendingMove, so BeginAnswer must have run. Without an own character
    // the cursor and the windows are still brought up to date.
    if (CCharRecord* rec = OwnRecord(me))
        CCharData::SetInvenSlot(rec, g_PendingMove.GetFromSlot(), 0, 0);
    g_LastCursorItem.ResetRankItem();
    g_LastCursorItem.Reset();
    objmsg::PushUiCommand(kUiRefresh);
}

// An answered money move ends: the cursor lets the money go when it still holds it.
void EndMoneyMove()
{
    // If 500 was sent and the cursor now holds 200 or an item, it is left alone, because that is
    // not what the answer is about.
    if (CursorHoldsPendingMoney()) {
        g_CursorItem.Reset();
        g_bMoneyOnCursor = 0;
    }
}
}  // namespace

// ---- Requests ----------------------------------------------------------------------------------------

namespace {
// A ground item's request {command, 1, own id, item, count, slot, x, y}; what Send returned.
int SendGroundItem(int command, int itemId, int count, int slot, int x, int y)
{
    // The field widths add up to the 13 bytes. Item and count are cut to 16 bits and the slot to
    // 8.
    BYTE msg[13];
    CWireWriter w(msg, sizeof msg);
    w.U8(static_cast<unsigned>(command)).U8(1).U16(static_cast<unsigned>(g_nMyObjId));
    w.U16(static_cast<unsigned>(itemId)).U16(static_cast<unsigned>(count)).U8(static_cast<unsigned>(slot));
    w.U16(static_cast<unsigned>(x)).U16(static_cast<unsigned>(y));
    return objmsg::Send(w, msg);
}

// Ground money's request {17, code, own id, item, amount, x, y}; what Send returned.
int SendGroundMoney(int code, int itemId, int amount, int x, int y)
{
    // The amount has 16 bits here, unlike a gift's 32. DropCarriedItem keeps larger sums from
    // getting this far.
    BYTE msg[12];
    CWireWriter w(msg, sizeof msg);
    w.U8(17).U8(static_cast<unsigned>(code)).U16(static_cast<unsigned>(g_nMyObjId));
    w.U16(static_cast<unsigned>(itemId)).U16(static_cast<unsigned>(amount));
    w.U16(static_cast<unsigned>(x)).U16(static_cast<unsigned>(y));
    return objmsg::Send(w, msg);
}
}  // namespace

// No move is noted for a pick-up: OnPickUpAnswer gets item, count, slot and cell from the message
// itself. The slot sent is 0.
void CObjLayer::SendPickUp(int itemId, int count, int x, int y) { SendGroundItem(41, itemId, count, 0, x, y); }

bool CObjLayer::SendDrop(int itemId, int count, int slot, int x, int y)
{
    // The request is sent while the argument is evaluated, so NoteRequest learns whether it went
    // out. The caller must have filled g_PendingMove before, since that is what gets stored.
    return NoteRequest(42, 1, SendGroundItem(42, itemId, count, slot, x, y));
}

bool CObjLayer::SendGive(int receiverId, int itemId, int count, int slot)
{
    // Same order of command, code and own ID as a drop, but with the receiver's ID and without a
    // cell, 11 bytes in all.
    BYTE msg[11];
    CWireWriter w(msg, sizeof msg);
    w.U8(44).U8(1).U16(static_cast<unsigned>(g_nMyObjId)).U16(static_cast<unsigned>(receiverId));
    w.U16(static_cast<unsigned>(itemId)).U16(static_cast<unsigned>(count)).U8(static_cast<unsigned>(slot));
    return NoteRequest(44, 1, objmsg::Send(w, msg));
}

bool CObjLayer::SendGiveMoney(int receiverId, int amount)
{
    // A gift carries the amount in 32 bits, so it is not bound by the limit for ground money.
    BYTE msg[10];
    CWireWriter w(msg, sizeof msg);
    w.U8(17).U8(1).U16(static_cast<unsigned>(g_nMyObjId)).U16(static_cast<unsigned>(receiverId));
    w.U32(static_cast<uint32_t>(amount));
    return NoteRequest(kMoneyCommand, 1, objmsg::Send(w, msg));
}

bool CObjLayer::SendDropMoney(int itemId, int amount, int x, int y)
{
    return NoteRequest(kMoneyCommand, 2, SendGroundMoney(2, itemId, amount, x, y));
}

// Code 3 is not noted as a move either, so OnMoneyPickedUp has no entry to end.
void CObjLayer::SendPickUpMoney(int itemId, int amount, int x, int y) { SendGroundMoney(3, itemId, amount, x, y); }

bool CObjLayer::SendItemMove(int code, int itemId, int count, int sourceSlot, int targetSlot)
{
    BYTE msg[10];
    CWireWriter w(msg, sizeof msg);
    w.U8(45).U8(static_cast<unsigned>(code)).U16(static_cast<unsigned>(g_nMyObjId)).U16(static_cast<unsigned>(itemId));
    w.U16(static_cast<unsigned>(count)).U8(static_cast<unsigned>(sourceSlot)).U8(static_cast<unsigned>(targetSlot));
    // The code is stored with the move because the answer repeats it, or gives the next even
    // number to refuse. MoveAnsweredBy finds the move by it.
    return NoteRequest(45, code, objmsg::Send(w, msg));
}

void CObjLayer::SendUseItem(int place, int itemId, int count, int slot)
{
    // The sums are 64-bit, so three bonus values cannot overflow them.
    int64_t hp = 0, esp = 0;
    if (GetItemDef(itemId)) {
        const int kinds[3] = {g_ItemInfo.GetBonusKind1(itemId), g_ItemInfo.GetBonusKind2(itemId),
                              g_ItemInfo.GetBonusKind3(itemId)};
        const int values[3] = {g_ItemInfo.GetBonusValue1(itemId), g_ItemInfo.GetBonusValue2(itemId),
                               g_ItemInfo.GetBonusValue3(itemId)};
        // An item has up to three bonuses, each a kind and a value. Several of the same kind add
        // up, for example 30 and 20 health to 50; other kinds are ignored here.
        for (int i = 0; i < 3; ++i) {
            if (kinds[i] == kBonusHp)
                hp += values[i];
            else if (kinds[i] == kBonusEsp)
                esp += values[i];
        }
    }
    // A drink that cannot help is not asked for.
    if (const CCharRecord* rec = OwnRecord(m_pMyChar)) {
        if (hp != 0 && rec->GetHp() >= GetMaxHp(rec))
            return;
        if (esp != 0 && rec->GetEsp() >= GetMaxEsp(rec))
            return;
    }
    // Nothing is noted as a pending move. OnItemUsed takes the place, the slot and what is left
    // from the server's message.
    BYTE msg[11];
    CWireWriter w(msg, sizeof msg);
    w.U8(49).U8(static_cast<unsigned>(place)).U16(static_cast<unsigned>(itemId)).U16(static_cast<unsigned>(count));
    w.U8(static_cast<unsigned>(slot)).U16(0).U16(0);
    objmsg::Send(w, msg);
}

void CObjLayer::SendUpgradeItem(int itemId, int count, int sourceSlot)
{
    // Command 40 serves the blacksmith: sub-code 1 is an upgrade, 2 a repair. The item stays in
    // its slot until OnUpgradeResult says what became of it.
    BYTE msg[8];
    CWireWriter w(msg, sizeof msg);
    w.U8(40).U8(1).U16(static_cast<unsigned>(itemId)).U16(static_cast<unsigned>(count));
    w.U8(static_cast<unsigned>(sourceSlot)).U8(0);
    objmsg::Send(w, msg);
}

void CObjLayer::SendRepairItem(int place, int itemId, int durability, int slot)
{
    // Fourteen bytes, the last five of them zero. The place tells equipment from inventory, in the
    // same position as in the request's answer, where 1 and 2 are told apart.
    BYTE msg[14];
    CWireWriter w(msg, sizeof msg);
    w.U8(40).U8(2).U8(static_cast<unsigned>(place)).U16(static_cast<unsigned>(itemId));
    w.U16(static_cast<unsigned>(durability)).U16(static_cast<unsigned>(slot)).U32(0).U8(0);
    objmsg::Send(w, msg);
}

// ---- The player's two entry points ----------------------------------------------------------------------

void CObjLayer::DropCarriedItem(int screenX, int screenY)
{
    const int place = g_CursorItem.GetPlace();
    // Nothing carried, an assigned battle team or a release over the lower screen area ends it,
    // and the item stays on the cursor.
    if (g_CursorItem.GetItemId() == 0 || g_CharData.GetBattleTeam() != 0 || screenY > kHudTop)
        return;
    // Items taken from these places cannot be dropped or given directly; their moves go through
    // SendItemMove's codes instead.
    if (place == kPlaceEquipment || place == kPlaceStorage || place == kPlaceQuick || place == kPlaceWorkSlot)
        return;
    // Starting from -1 makes the map test below fail when there is no background layer to convert
    // the position.
    int x = -1, y = -1;
    if (m_pBgLayer)
        m_pBgLayer->ScreenToCell(screenX, screenY, &x, &y);
    // A cell holds one ground item, so an occupied cell is refused before anything is sent.
    if (!IsCellOnMap(x, y) || IsCellOccupied(x, y) || GetGroundItemId(x, y) != 0)
        return;
    CCharObj* pointed = m_pPointedChar;
    // A gift needs another player under the pointer. NPCs and the own character are pointed at as
    // well but do not count, and the branches below refuse them.
    const bool toPlayer = pointed && pointed->GetObjId() < kFirstNpcId && pointed != m_pMyChar;
    const int id = g_CursorItem.GetItemId();
    const int count = g_CursorItem.GetCount();
    // Only money on the cursor goes out as money: the flag still tells of the money the
    // cursor showed when an item was pressed onto it (a gift's money shows until its answer).
    if (g_bMoneyOnCursor && id == kMoneyId && place == kPlaceMoney) {
        // Money released over an NPC or the own character is neither given nor dropped on the cell
        // behind.
        if (pointed && !toPlayer)
            return;
        // Ground money is 16-bit on the wire: a larger amount stays on the cursor.
        if (count <= 0 || (!pointed && count > kGroundMoneyMax))
            return;
        // Money has no inventory slot, hence the -1 for both slots. The move must be set before
        // the request is sent, because NoteRequest stores a copy of it.
        g_PendingMove.SetMove(id, kPlaceMoney, -1, -1, count);
        g_PendingMove.SetDropCell(0, 0);
        // The cursor keeps showing the money after the request. EndMoneyMove takes it off once the
        // answer arrives, if it is still the same amount.
        if (pointed)
            SendGiveMoney(pointed->GetObjId(), count);
        else
            SendDropMoney(kMoneyId, count, x, y);
        return;
    }
    // Items are not given to NPCs or to oneself, nor to a player while the storage window is open.
    if (pointed && (!toPlayer || objmsg::IsWindowOpen(kStorageWindow)))
        return;
    // An item that may not be dropped goes back to where it was taken from, and no request is
    // made. This covers gifts as well as drops.
    if (!GetItemDef(id) || !g_ItemInfo.CanDrop(id)) {
        g_CursorItem.SetDropCell(0, 0);
        g_CursorItem.ReturnToSource();
        return;
    }
    g_PendingMove.SetMove(id, place, g_CursorItem.GetSlot(), 0, count);
    // The cell is remembered because the answer to a drop carries no position; OnDropAnswer places
    // the item from here.
    g_PendingMove.SetDropCell(x, y);
    const bool sent = pointed ? SendGive(pointed->GetObjId(), id, count, g_CursorItem.GetSlot())
                              : SendDrop(id, count, g_CursorItem.GetSlot(), x, y);
    // Nothing went out (offline): the item stays where it was.
    if (sent)
        g_CursorItem.Clear();
}

void CObjLayer::PickUpGroundItem(int x, int y)
{
    const int id = GetGroundItemId(x, y);
    const int count = GetGroundItemCount(x, y);
    // ID 0 is an empty cell.
    if (id <= 0 || count < 0)
        return;
    static const CLangText tooMany(LangLiteral(" 더 이상 가질 수 없습니다.\0You have too many items."));
    static const CLangText tooHeavy(LangLiteral("더 이상 가질 수 없습니다.\0You have too heavy items."));
    // Money goes into the purse and needs no free slot, so a full inventory does not stop it.
    if (id != kMoneyId && g_CharData.IsInventoryFull()) {
        objmsg::ShowLang(tooMany, {}, objmsg::kRefusalFrames);
        return;
    }
    // Money is weighed like any item.
    const int check = GetItemDef(id) ? g_CharData.CheckCarryWeight(id, 1) : 0;
    // Result 1 stands for too many items and 2 for too much weight; other results let the pick-up
    // go on. Items without a definition are not checked.
    if (check == 1 || check == 2) {
        objmsg::ShowLang(check == 1 ? tooMany : tooHeavy, {}, objmsg::kRefusalFrames);
        return;
    }
    if (id == kMoneyId)
        SendPickUpMoney(id, count, x, y);
    else
        SendPickUp(id, count, x, y);
}

// ---- Answers to the own pick-ups, drops and gifts ------------------------------------------------------

void CObjLayer::OnPickUpAnswer(int, const BYTE* body)
{
    // The body is the player's ID, item, count, an 8-bit slot at 6 and the cell at 7 and 9.
    CWireReader r(body, 11);
    if (!m_pMyChar || !objmsg::IsOwnId(r.I16(0)))
        return;
    const int x = r.I16(7), y = r.I16(9);
    // The ground cell is emptied even if the slot below turns out to be unusable, since the item
    // is no longer lying there.
    if (IsCellOnMap(x, y))
        SetGroundItem(x, y, 0, 0);
    else
        objmsg::TraceCell("pick-up answer cell", x, y);
    // The lowest bit of the class code picks which of the two windows belongs to the character.
    const int window = (m_pMyChar->GetClassCode() & 1) ? 201 : 200;
    const bool wasOpen = objmsg::IsWindowOpen(window);
    // The window is closed before the slot changes and brought up again after it, so it is not
    // open across the change.
    if (wasOpen)
        objmsg::SetWindowState(window, 3);
    const int slot = static_cast<int>(r.U8(6));
    const int id = r.I16(2), count = r.I16(4);
    // The slot comes from the message and is used as an index, so its range is tested first. Item
    // and count are signed 16-bit values, and negative ones are refused.
    if (objmsg::InRange(slot, 0, kInvenSlots - 1, "pick-up slot") && id >= 0 && count >= 0) {
        CCharData::SetInvenSlot(m_pMyChar->GetRecord(), slot, id, count);
        ItemArrived();
    }
    if (wasOpen)
        objmsg::SetWindowState(window, 1);
    // Brings the saved record in line, which stands in for the character when it is off the layer.
    SetMyRecord(m_pMyChar->GetRecord()->aby);
    m_bPickUpFlag = 0;
}

void CObjLayer::OnPickUpNotice(const BYTE* body)
{
    CWireReader r(body, 10);
    const int x = r.I16(6), y = r.I16(8);
    // Someone picked up an item: the picker plays the motion toward the cell. The ground itself is
    // not changed here.
    if (CCharObj* picker = FindChar(r.I16(0))) {
        if (IsCellOnMap(x, y))
            picker->StartGetItem(x, y, 0);
        else
            objmsg::TraceCell("pick-up notice cell", x, y);
    }
    m_bPickUpFlag = 1;
}

void CObjLayer::OnDropAnswer(int sub)
{
    // The answer says only accepted or refused. What was dropped, and where, is known from the
    // waiting move alone.
    const auto drop = MoveAnsweredBy(42, sub);
    if (drop == m_MovesOut.end()) {
        TRACE("drop answer %d without a drop out\n", sub);
        return;
    }
    // The iterator is used up by this call; from here on the move is read from g_PendingMove.
    BeginAnswer(drop);
    if (sub == 1) {
        int x = 0, y = 0;
        // The cell was stored by DropCarriedItem when the request was made.
        g_PendingMove.GetDropCell(&x, &y);
        SetGroundItem(x, y, g_PendingMove.GetItemId(), g_PendingMove.GetCount());
        ItemHandedOver(m_pMyChar);
    } else {
        // The cell is reset before the undo, as in a refused item move, because the item does not
        // go to the ground.
        g_PendingMove.SetDropCell(0, 0);
        g_PendingMove.UndoPendingMove();
    }
    ShowLatestMoveOut();
}

void CObjLayer::OnGroundItem(const BYTE* body)
{
    CWireReader r(body, 8);
    const int id = r.I16(0), count = r.I16(2), x = r.I16(4), y = r.I16(6);
    if (!IsCellOnMap(x, y)) {
        objmsg::TraceCell("ground item cell", x, y);
        return;
    }
    // ID 0 is let through on purpose: SetGroundItem with 0 is how a cell is emptied.
    if (id < 0 || count < 0)
        return;
    SetGroundItem(x, y, id, count);
}

// The message is one count byte and then that many 8-byte records, read one at a time. If it ends
// early, the records already placed stay.
void CObjLayer::OnGroundItems()
{
    BYTE n = 0;
    if (ReadMessageBytes(&n, 1) != 1)
        return;
    for (int i = 0; i < n; ++i) {
        BYTE record[8];
        if (ReadMessageBytes(record, sizeof record) != static_cast<int>(sizeof record))
            return;
        CWireReader r(record, sizeof record);
        // The cell comes first here and the item after it, the reverse of the single-item message
        // in OnGroundItem.
        const int x = r.I16(0), y = r.I16(2), id = r.I16(4), count = r.I16(6);
        if (!IsCellOnMap(x, y)) {
            objmsg::TraceCell("ground items cell", x, y);
            // A bad cell costs just this record; its 8 bytes are already read, so the next one
            // starts in the right place.
            continue;
        }
        if (id >= 0 && count >= 0)
            SetGroundItem(x, y, id, count);
    }
}

void CObjLayer::OnGiveAnswer(int sub)
{
    const auto gift = MoveAnsweredBy(44, sub);
    if (gift == m_MovesOut.end()) {
        TRACE("give answer %d without a gift out\n", sub);
        return;
    }
    // As with drops, the gift's item and slot come from the stored move, since the answer has no
    // more than its sub-code.
    BeginAnswer(gift);
    if (sub == 1) {
        const int id = g_PendingMove.GetItemId();
        const char* name = ItemName(*this, id);
        static const CLangText given(LangLiteral("%s%s 주었습니다.\0A %s is transfered."));
        static const CLangText objectParticle(LangLiteral("을\0"));
        static const CLangText otherParticle(LangLiteral("를\0"));
        // Korean marks the object with 을 after a final consonant and 를 after a vowel, so the
        // particle depends on how the item's name ends.
        const char* particle =
            g_HangulConv.HasFinalConsonant(name) ? objectParticle.GetKorean() : otherParticle.GetKorean();
        objmsg::ShowLang(given, {TextArg(name), TextArg(particle)});
        ItemHandedOver(m_pMyChar);
    } else {
        // The receiver could not take it, so the move is undone and the item returns to the own
        // side.
        g_PendingMove.UndoPendingMove();
        static const CLangText refused(LangLiteral("더 이상 받을 수 없습니다.\0A item is not transfered."));
        objmsg::ShowLang(refused, {});
    }
    ShowLatestMoveOut();
}

void CObjLayer::OnItemReceived(const BYTE* body)
{
    if (!m_pMyChar)
        return;
    CWireReader r(body, 9);
    // The giver's ID is at 0, item and count at 4 and 6, and the slot the server chose at 8.
    const int id = r.I16(4), count = r.I16(6);
    const int slot = static_cast<int>(r.U8(8));
    if (!objmsg::InRange(slot, 0, kInvenSlots - 1, "received item slot") || id < 0 || count < 0)
        return;
    // The item is stored before the giver is looked up. A gift from someone not on the layer is
    // therefore kept, and only its message is missing.
    CCharData::SetInvenSlot(m_pMyChar->GetRecord(), slot, id, count);
    ItemArrived();
    objmsg::RefreshWindows();
    SetMyRecord(m_pMyChar->GetRecord()->aby);
    CCharObj* giver = FindChar(r.I16(0));
    if (!giver)
        return;
    const objmsg::Name12 giverName(giver->GetRecord()->aby + kRecName);
    const char* itemName = ItemName(*this, id);
    static const CLangText fromGiver(LangLiteral("%s님에게서 %s아이템을 받았습니다.\0%s has presented a %s."));
    static const CLangText fromNobody(LangLiteral(" %s아이템을 받았습니다.\0%s has presented a %s."));
    // A giver without a name gets the text that has the item as its one argument.
    if (giverName.text[0])
        objmsg::ShowLang(fromGiver, {TextArg(giverName.text), TextArg(itemName)});
    else
        objmsg::ShowLang(fromNobody, {TextArg(itemName)});
}

// ---- Money ----------------------------------------------------------------------------------------------

void CObjLayer::OnMoneyHandedOver(const BYTE* body)
{
    CWireReader r(body, 8);
    // This is the new content of the purse, not the amount that changed hands. The amount has to
    // be worked out from it where no move tells it.
    const int32_t money = r.I32(4);
    if (objmsg::IsOwnId(r.I16(0))) {
        // Off the layer (a map change) the purse is the saved record's.
        CCharRecord* own = OwnOrSavedRecord();
        // The answer names its move's amount whatever the purse says (a gift to the own
        // character from a giver off the map leaves the purse behind the server's); an
        // answer to no move reads as the purse's loss.
        const auto gift = MoveAnsweredBy(kMoneyCommand, 1);
        const bool answers = gift != m_MovesOut.end();
        if (answers)
            BeginAnswer(gift);
        // Without a matching move, a purse of 1000 and a new value of 700 give 300. If the new
        // value is higher, the result is held at 0 instead of showing a negative gift.
        const int64_t given =
            answers ? g_PendingMove.GetCount() : std::max<int64_t>(own->GetMoney() - int64_t(money), 0);
        static const CLangText givenText(LangLiteral(" %d JUNO를 주었습니다.\0s has presented a %s."));
        objmsg::ShowLang(givenText, {TextArg(static_cast<long long>(given))});
        // Set after the amount was computed, which still needs the old purse.
        own->SetI32(kRecMoney, objmsg::NotBelowZero(money));
        objmsg::RefreshWindows();
        // The flag goes in any case, even if the cursor has picked up something else by now;
        // EndMoneyMove then clears the cursor only if it still holds this money.
        if (answers) {
            g_bMoneyOnCursor = 0;
            EndMoneyMove();
            ShowLatestMoveOut();
        }
        objmsg::PlaySound("money.wav");
        return;
    }
    CCharRecord* rec = OwnRecord(m_pMyChar);
    CCharObj* giver = FindChar(r.I16(0));
    // From here on the own character must be the receiver, and the giver must be on the layer for
    // the text to name them.
    if (!rec || !objmsg::IsOwnId(r.I16(2)) || !giver)
        return;
    objmsg::PlaySound("money.wav");
    // The difference must be taken before the purse is overwritten: a new value of 1500 over an
    // old one of 1000 shows 500. It is 64-bit, so extreme values do not overflow.
    const int64_t received = int64_t(money) - rec->GetMoney();
    const objmsg::Name12 name(giver->GetRecord()->aby + kRecName);
    static const CLangText fromGiver(LangLiteral("%s님으로부터 %dJUNO를  받았습니다.\0%s has presented a %d."));
    static const CLangText fromNobody(LangLiteral("%dJUNO를  받았습니다.\0%s has presented a %d."));
    if (name.text[0])
        objmsg::ShowLang(fromGiver, {TextArg(name.text), TextArg(static_cast<long long>(received))});
    else
        objmsg::ShowLang(fromNobody, {TextArg(static_cast<long long>(received))});
    rec->SetI32(kRecMoney, objmsg::NotBelowZero(money));
}

void CObjLayer::OnMoneyDropped(const BYTE* body)
{
    CWireReader r(body, 10);
    // The amount is read as a signed 16-bit value. That is why kGroundMoneyMax is 32767: one more
    // would arrive as a negative number.
    const int amount = r.I16(4), x = r.I16(6), y = r.I16(8);
    const bool own = objmsg::IsOwnId(r.I16(0));
    // A negative amount is no money, but an own drop's answer still ends its move.
    if (amount >= 0) {
        objmsg::PlaySound("money.wav");
        // The money is laid on the ground for everybody's drop, the own one included; the purse
        // and the move below concern the own drop alone.
        if (IsCellOnMap(x, y))
            SetGroundItem(x, y, r.I16(2), amount);
        else
            objmsg::TraceCell("dropped money cell", x, y);
    }
    if (!own)
        return;
    // Off the layer the purse is the saved record's. The answer ends its move whatever
    // amount the server took.
    CCharRecord* rec = OwnOrSavedRecord();
    // Here the message gives the amount and not the new purse, so it is subtracted: 1000 less 300
    // leaves 700, and the result is held at 0 or above.
    if (amount >= 0)
        rec->SetI32(kRecMoney, objmsg::NotBelowZero(int64_t(rec->GetMoney()) - amount));
    const auto drop = MoveAnsweredBy(kMoneyCommand, 2);
    // The purse has been corrected already, so an answer without a waiting move needs nothing
    // more.
    if (drop == m_MovesOut.end())
        return;
    BeginAnswer(drop);
    // Has to follow BeginAnswer, because it compares the cursor with g_PendingMove.
    EndMoneyMove();
    ShowLatestMoveOut();
}

void CObjLayer::OnMoneyPickedUp(const BYTE* body)
{
    CWireReader r(body, 10);
    const int amount = r.I16(4), x = r.I16(6), y = r.I16(8);
    // The map test guards both the ground cell and the picker's motion. The own purse is credited
    // even if the cell is bad.
    const bool onMap = IsCellOnMap(x, y);
    if (!onMap)
        objmsg::TraceCell("picked-up money cell", x, y);
    if (objmsg::IsOwnId(r.I16(0))) {
        if (onMap)
            SetGroundItem(x, y, 0, 0);
        CCharRecord* rec = OwnRecord(m_pMyChar);
        // The amount is added to the purse, since the message does not carry the new total. The
        // sum is formed in 64 bits before it is brought back into range.
        if (rec && amount > 0)
            rec->SetI32(kRecMoney, objmsg::NotBelowZero(int64_t(rec->GetMoney()) + amount));
        // A pick-up sends no pending move: what waits is a drop or gift of its own.
    } else if (CCharObj* picker = FindChar(r.I16(0))) {
        if (onMap)
            picker->StartGetItem(x, y, 0);
    }
    m_bPickUpFlag = 1;
}

void CObjLayer::OnMoneyRefused(int sub)
{
    // Either refuses the oldest money move; only 12 gives its money back, and 11 leaves
    // the cursor as it is.
    const auto refused = MoveAnsweredBy(kMoneyCommand, sub);
    // An answer that matches nothing must not touch the cursor, which may hold money for a request
    // not yet made.
    if (refused == m_MovesOut.end()) {
        TRACE("money refusal %d without a money move out\n", sub);
        return;
    }
    BeginAnswer(refused);
    // The money is put back with the amount that was sent, and with slot -1 because money has
    // none. The purse needs no correction.
    if (sub == 12 && CursorTakesMoney())
        g_CursorItem.Pick(g_PendingMove.GetItemId(), kPlaceMoney, -1, g_PendingMove.GetCount());
    ShowLatestMoveOut();
}

// ---- Item moves, use and wear ----------------------------------------------------------------------------

void CObjLayer::OnItemMoveAnswer(int code)
{
    CCharRecord* rec = OwnRecord(m_pMyChar);
    // Applying a move needs the record. OnItemAnswerDropped is the way to end a move whose answer
    // cannot be applied.
    if (!rec)
        return;
    const auto asked = MoveAnsweredBy(45, code);
    if (asked == m_MovesOut.end()) {
        TRACE("item-move answer %d ends no item move out\n", code);
        return;
    }
    BeginAnswer(asked);
    // The answer is a bare code, so item, count and both slots come from the stored request.
    const int id = g_PendingMove.GetItemId(), count = g_PendingMove.GetCount();
    const int from = g_PendingMove.GetFromSlot(), to = g_PendingMove.GetToSlot();
    // The refusals are the even codes up to 18.
    if (code % 2 == 0) {
        // A refusal puts the item back where the move began and changes nothing else, whatever
        // kind of move it was.
        g_PendingMove.SetDropCell(0, 0);
        g_PendingMove.UndoPendingMove();
        ShowLatestMoveOut();
        return;
    }
    switch (code) {
    case kMoveToEquipment:
        // Equipping the rank item raises the class rank to one above the base rank of the saved
        // record, unless the rank has reached the cap. The base must be read before SetMyRecord
        // overwrites the saved record.
        if (id == kRankItem && rec->GetClassRank() < kRankCap) {
            rec->SetU8(kRecClassRank, GetBaseClassRank(AsCharRecord(m_abyMyRecord)) + 1);
            SetMyRecord(rec->aby);
        }
        // The item is written to the equipment slot and then removed from the inventory; the saved
        // record is updated once both are done.
        CCharData::SetEquipSlot(rec, to, id, count);
        CCharData::SetInvenSlot(rec, from, 0, 0);
        SetMyRecord(rec->aby);
        break;
    case kMoveEquipmentToInventory:
        // The source slot is emptied first and the item then placed in the inventory from the
        // values held in id and count.
        CCharData::SetEquipSlot(rec, from, 0, 0);
        g_PendingMove.PutInInventory(to, id, count);
        break;
    case kMoveToStorage:
        CCharData::SetInvenSlot(rec, from, 0, 0);
        // Storage is part of the character's extra block and not of the record, hence the
        // different first argument.
        CCharData::SetStorageSlot(m_pMyChar->GetExtraBlock(), to, id, count);
        // The fee is charged for putting an item in; the way back out costs nothing here. A purse
        // smaller than the fee ends at 0.
        rec->SetI32(kRecMoney, objmsg::NotBelowZero(int64_t(rec->GetMoney()) - kStorageFee));
        break;
    case kMoveStorageToInventory:
        CCharData::SetStorageSlot(m_pMyChar->GetExtraBlock(), from, 0, 0);
        g_PendingMove.PutInInventory(to, id, count);
        break;
    case kMoveToQuick:
        CCharData::SetInvenSlot(rec, from, 0, 0);
        g_PendingMove.AddToQuickSlot(to, id, count);
        break;
    case kMoveQuickToInventory:
        // One item at a time leaves a quick slot for the inventory, so the count passed on is 1
        // whatever the move says.
        g_PendingMove.TakeFromQuickSlot(from);
        g_PendingMove.PutInInventory(to, id, 1);
        break;
    case kMoveStorageToStorage:
        g_PendingMove.MoveInStorage(from, to, id, count);
        break;
    case kMoveQuickToQuick:
        g_PendingMove.AddToQuickSlot(to, id, count);
        g_PendingMove.TakeFromQuickSlot(from);
        break;
    case kMoveInInventory:
        g_PendingMove.MoveInInventory(from, to, id, count);
        break;
    // An accepted code without a case changes no item, but its move is still ended below.
    default:
        break;
    }
    ShowLatestMoveOut();
}

void CObjLayer::OnItemUsed(const BYTE* body)
{
    CCharRecord* rec = OwnRecord(m_pMyChar);
    if (!rec)
        return;
    CWireReader r(body, 10);
    // The body is the place at 0, the remaining count at 3, the slot at 5, and health and ESP at 6
    // and 8.
    const unsigned place = r.U8(0);
    const int slot = static_cast<int>(r.U8(5));
    if (place == 1 && objmsg::InRange(slot, 0, kInvenSlots - 1, "used inventory slot")) {
        // An inventory item is used up as a whole, so its slot is emptied; the remaining count
        // matters for quick slots only.
        CCharData::SetInvenSlot(rec, slot, 0, 0);
    } else if (place == 2 && objmsg::InRange(slot, 0, kItemQuickSlots - 1, "used quick slot")) {
        const int left = r.I16(3);
        // A quick slot holds a stack: the new count replaces the old one, and at 0 the ID is
        // removed too, so that no empty stack stays behind. A negative count changes nothing.
        if (left > 0) {
            CCharData::SetQuickCount(rec, slot, left);
        } else if (left == 0) {
            CCharData::SetQuickId(rec, slot, 0);
            CCharData::SetQuickCount(rec, slot, 0);
        }
    }
    // A value of -1 means "unchanged". Any other negative number is stored as 0. The same holds
    // for ESP below.
    if (r.I16(6) != -1)
        rec->SetI32(kRecHp, std::max(r.I16(6), 0));
    if (r.I16(8) != -1)
        rec->SetI32(kRecEsp, std::max(r.I16(8), 0));
    objmsg::PlaySound("drinking.wav");
}

namespace {

// One equipment slot's wear: the new durability, a warning at 5 or below, the item
// gone at 0; below 0 nothing.
void Wear(CObjLayer& layer, CCharRecord* rec, int slot, int durability, const CLangText& nearly,
          const CLangText& broken)
{
    // Read before the slot can be emptied, because the text for a broken item still needs its
    // name.
    const int id = CCharData::GetEquipId(rec, slot);
    if (durability > 0) {
        // Durability 6 is stored silently; 5 is stored and brings the warning.
        CCharData::SetEquipValue(rec, slot, durability);
        if (durability <= 5)
            objmsg::WarnLang(nearly, {TextArg(ItemName(layer, id))});
    } else if (durability == 0) {
        objmsg::WarnLang(broken, {TextArg(ItemName(layer, id))});
        CCharData::SetEquipSlot(rec, slot, 0, 0);
    }
}

}  // namespace

void CObjLayer::OnWear(const BYTE* body)
{
    CCharRecord* rec = OwnRecord(m_pMyChar);
    if (!rec)
        return;
    CWireReader r(body, 8);
    static const CLangText nearlyWaist(LangLiteral("%s 아이템이 부서지기 직전입니다.\0A faliure."));
    static const CLangText nearly(LangLiteral("%s아이템이 부서지기 직전입니다.\0A faliure."));
    static const CLangText broken(LangLiteral("%s아이템이 부서졌습니다.\0A faliure."));
    // The message lists slots 3, 4, 5 and 10 in that order, at offsets 0, 2, 4 and 6. The calls
    // run in a different order, which decides the order of the warnings when several items wear at
    // once.
    Wear(*this, rec, 4, r.I16(2), nearlyWaist, broken);
    Wear(*this, rec, 10, r.I16(6), nearly, broken);
    Wear(*this, rec, 5, r.I16(4), nearly, broken);
    Wear(*this, rec, 3, r.I16(0), nearly, broken);
}

void CObjLayer::OnRingWear(const BYTE* body)
{
    CCharRecord* rec = OwnRecord(m_pMyChar);
    if (!rec)
        return;
    static const CLangText nearly(LangLiteral("%s 아이템이 부서지기 직전입니다.\0A faliure."));
    static const CLangText broken(LangLiteral("%s 아이템이 부서졌습니다.\0A faliure."));
    // The cast restores the sign. The bytes FF FF must become -1, which Wear ignores, and not a
    // durability of 65535.
    Wear(*this, rec, 6, static_cast<int16_t>(GetU16(body)), nearly, broken);
}

// ---- The blacksmith --------------------------------------------------------------------------------------

void CObjLayer::OnUpgradeResult(const BYTE* body)
{
    CCharRecord* rec = OwnRecord(m_pMyChar);
    if (!rec)
        return;
    CWireReader r(body, 6);
    // Item, count, an 8-bit slot and the result follow each other in 6 bytes. The item is the one
    // that was to be upgraded; its definition supplies the product, the material and the costs.
    const int id = r.I16(0), count = r.I16(2);
    const int slot = static_cast<int>(r.U8(4));
    const unsigned result = r.U8(5);
    // An unknown result leaves everything as it is, the work item included.
    if (result < 1 || result > 4)
        return;
    // Result 1 is success, 2 a failure that returns the item and 3 one that destroys it. Result 4
    // changes no slot and costs nothing; it just releases the work item at the end.
    if (result != 4) {
        if (!GetItemDef(id)) {
            TRACE("upgrade result for item %d without a definition\n", id);
        } else {
            // A bad slot stops the change to that slot, but the materials and the costs are still
            // taken.
            const bool slotOk = objmsg::InRange(slot, 0, kInvenSlots - 1, "upgrade slot");
            const int upgraded = g_ItemInfo.GetUpgradedId(id);
            const int material = g_ItemInfo.GetUpgradeMaterial(id);
            const int exp = g_ItemInfo.GetUpgradeExp(id), juno = g_ItemInfo.GetUpgradeJuno(id);
            // Empties the first slot that holds the item and then stops, so one slot of a material
            // is used even if there are more.
            auto clearFirst = [rec](int item) {
                for (int i = 0; i < kInvenSlots; ++i)
                    if (CCharData::GetInvenId(rec, i) == item) {
                        CCharData::SetInvenSlot(rec, i, 0, 0);
                        return;
                    }
            };
            // The name must be fetched now, because the work item is cleared at the end and the
            // texts below still mention it.
            const char* workName = ItemName(*this, g_CharData.GetWorkItemId());
            if (result == 1) {
                // The upgraded item starts with its full durability, not with that of the old one.
                // If the product has no definition the slot keeps what it had.
                if (slotOk && GetItemDef(upgraded))
                    CCharData::SetInvenSlot(rec, slot, upgraded, g_ItemInfo.GetMaxDurability(upgraded));
                clearFirst(CItemInfo::GetNitroboneId());
                // Crystal is used up on success alone, and only for items whose material is 3. The
                // other two results take just the nitrobone.
                if (material == 3)
                    clearFirst(CItemInfo::GetCrystalId());
            } else if (result == 2) {
                // The item goes back into its slot with the ID and count the server sent.
                if (slotOk && id >= 0 && count >= 0)
                    CCharData::SetInvenSlot(rec, slot, id, count);
                clearFirst(CItemInfo::GetNitroboneId());
            } else {
                if (slotOk)
                    CCharData::SetInvenSlot(rec, slot, 0, 0);
                clearFirst(CItemInfo::GetNitroboneId());
            }
            // Experience and money are charged for all three results, success or not. The
            // subtraction is done in 64 bits and held at 0 or above.
            rec->SetI32(kRecExperience, objmsg::NotBelowZero(int64_t(rec->GetExperience()) - exp));
            rec->SetI32(kRecMoney, objmsg::NotBelowZero(int64_t(rec->GetMoney()) - juno));
            static const CLangText smiled(
                LangLiteral(" 피터가 미소를 지으며 %s 아이템을 건네받았습니다.\0A faliure."));
            static const CLangText again(LangLiteral("미안해,재료를 다시 구해다 줘야겠어.\0A faliure."));
            static const CLangText handed(LangLiteral("%s 아이템을 건네받았습니다.\0A faliure."));
            static const CLangText unlucky(
                LangLiteral("이를 어쩌나 ,이렇게 부서질 줄이야... 당신이 운이 없구만.\0A faliure."));
            static const CLangText lost(LangLiteral("%s 아이템을 잃었습니다.\0A faliure."));
            if (result == 1) {
                objmsg::ShowLang(smiled, {TextArg(ItemName(*this, upgraded))});
            } else if (result == 2) {
                objmsg::ShowLang(again, {});
                objmsg::ShowLang(handed, {TextArg(workName)});
            } else {
                objmsg::ShowLang(unlucky, {});
                objmsg::ShowLang(lost, {TextArg(workName)});
            }
        }
    }
    // Reached for results 1 to 4, also when the item has no definition, so the blacksmith's place
    // is free again.
    g_CharData.SetWorkItem(0, 0, 0);
}

void CObjLayer::OnRepairResult(const BYTE* body)
{
    CWireReader r(body, 12);
    // The result is the last of 12 bytes; before it are the place, item, durability, slot and the
    // new purse as a 32-bit value at 7.
    const unsigned result = r.U8(11);
    CCharRecord* rec = OwnRecord(m_pMyChar);
    if (result == 1 && rec) {
        const unsigned place = r.U8(0);
        const int id = r.I16(1), durability = r.I16(3), slot = r.I16(5);
        // Place 1 is the equipment and 2 the inventory, each with its own slot range. The slot
        // gets both item and durability from the message.
        if (place == 1 && objmsg::InRange(slot, 0, kEquipSlots - 1, "repaired equipment slot"))
            CCharData::SetEquipSlot(rec, slot, id, durability);
        else if (place == 2 && objmsg::InRange(slot, 0, kInvenSlots - 1, "repaired inventory slot"))
            CCharData::SetInvenSlot(rec, slot, id, durability);
        // The server sends the purse after payment, so it replaces the old value and nothing is
        // subtracted here.
        rec->SetI32(kRecMoney, objmsg::NotBelowZero(r.I32(7)));
        static const CLangText done(LangLiteral("옜다.너무험하게 다루지 말어.\0A faliure."));
        static const CLangText spent(LangLiteral("%d JUNO가 소비되었습니다.\0A faliure."));
        objmsg::ShowLang(done, {});
        // The cost is not part of the message. It was kept in g_CharData, is shown once and then
        // reset so that it cannot turn up with a later repair.
        objmsg::ShowLang(spent, {TextArg(g_CharData.GetLastRepairCost())});
        g_CharData.SetLastRepairCost(0);
    } else if (result == 2) {
        static const CLangText failed(LangLiteral("실패했습니다.\0A faliure."));
        objmsg::ShowLang(failed, {});
        // Nothing was paid, so the remembered cost is dropped without being shown.
        g_CharData.SetLastRepairCost(0);
    }
    // Sent for any result, even an unknown one, so the list is rebuilt from the current items.
    objmsg::PushUiCommand(kUiRebuildRepairList);
}
