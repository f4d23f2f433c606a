// The three request layouts of command 30 that announce the own character's use of
// an ability, and the ability families the use and cast steps sort numbers into.
#pragma once

class CObjLayer;

namespace ability {

// Abilities with a target character whose use starts a start/result pair.
bool IsOnTarget(int ability);
// Abilities acting on the caster alone.
bool IsNoTarget(int ability);
// Abilities naming a target (0 = the caster itself).
bool IsAtPos(int ability);

// Each sends nothing (and answers 0) for an ability outside its list; else the
// length sent. The battle number is the layer's while battle mode is on.
int UseAbilityOnTarget(const CObjLayer* layer, int targetId, int ability);   // 10 bytes
int UseAbilityNoTarget(const CObjLayer* layer, int ability);                 // 7 bytes
int UseAbilityAtPos(const CObjLayer* layer, int targetId, int ability);      // 9 bytes

}  // namespace ability
