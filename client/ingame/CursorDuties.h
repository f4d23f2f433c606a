// What the interface asks of the item carried by the mouse cursor, the dragged
// skill and the cursor object: one place, so the HUD and the frame call the
// same operations.
#pragma once

struct CDrawTarget;

namespace cursorduty {

// The carried item's id (0 nothing, 100 money).
int CarriedItemId();
// An item dropped on the map waits for the server's answer.
bool IsDropPending();
// Takes a quick-slot entry onto the cursor.
void PickItem(int id, int entry, int count);
void DropItemToQuickSlot(int slot);
// Puts an amount of money (item id 100) on the cursor.
void PickMoney(int moneyId, int place, int amount);
int DraggedSkillId();
// Sets quick-bar entry n whatever the id.
void StoreHotKey(int entry, int id, int value);
void DropSkillToHotKey(int entry);
// Saves the own record into the object layer and sends the quick-bar entry (command 52).
void SendHotKey(int field, int entry);
// A left press went down (the cursor object's press).
void Pressed();
// Every left release, after the windows had it: when none took it, what the cursor
// carries goes onto the map; then the cursor object's release, the carried item back
// to its source, the dragged skill cleared.
void Released(bool windowTook, int x, int y);
// The cursor object, the carried item and the dragged skill at the mouse position.
void Draw(int x, int y, CDrawTarget* target);

}  // namespace cursorduty
