/*
 * Passes the interface's cursor calls on to the global carried item and dragged skill and keeps no
 * state of its own. Calls that need the object layer look it up at the moment of use, so a changed
 * layer is picked up by the next call.
 */
#include "client/ingame/CursorDuties.h"

#include "client/ingame/GameUI.h"
#include "client/shell/DunmarkView.h"
#include "client/world/CarriedItem.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"

namespace {
// The interface's object layer (the view's, or the one a test gives it).
CObjLayer* Layer()
{
    // With an interface present its answer is final, even null; the view is asked directly only
    // when no interface exists.
    if (g_pGameUI)
        return g_pGameUI->GetObjLayer();
    return g_pView ? g_pView->GetObjLayer() : nullptr;
}
}  // namespace

namespace cursorduty {

int CarriedItemId() { return g_CursorItem.GetItemId(); }
bool IsDropPending() { return g_CursorItem.IsDropPending(); }
void PickItem(int id, int entry, int count) { g_CursorItem.Pick(id, kPlaceQuick, entry, count); }
void DropItemToQuickSlot(int slot) { g_CursorItem.DropToQuickSlot(slot); }
void PickMoney(int moneyId, int place, int amount) { g_CursorItem.Pick(moneyId, place, -1, amount); }
int DraggedSkillId() { return g_CursorSkill.GetSkillId(); }
void StoreHotKey(int entry, int id, int value) { CCursorSkill::StoreHotKey(entry, id, value); }
void DropSkillToHotKey(int entry) { g_CursorSkill.DropToHotKey(entry); }

void SendHotKey(int field, int entry)
{
    CObjLayer* layer = Layer();
    if (!layer || !g_pMyChar)
        return;
    // The send names only a field and an entry, so the layer is given the current record first.
    layer->SetMyRecord(g_pMyChar->GetRecord()->aby);
    layer->SendCharField(field, entry);
}

void Pressed() { CarriedItemPress(); }
void Released(bool windowTook, int x, int y) { CarriedItemRelease(Layer(), x, y, windowTook ? 1 : 0); }
void Draw(int x, int y, CDrawTarget* target) { CarriedItemFrame(x, y, target); }

}  // namespace cursorduty
