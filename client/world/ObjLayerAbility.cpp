// The ability messages of command 30 (kinds 2-36), the end of the burrowed state
// and the own character's ability order. Their bodies belong to the skills: until
// those are built each handler takes its record and does nothing with it.
#include "client/world/ObjLayer.h"

void CObjLayer::UseAbility(int, CCharObj*, int, int) {}

void CObjLayer::OnBurrowEnd(const BYTE*) {}

void CObjLayer::OnAbility2(const BYTE*) {}
void CObjLayer::OnAbility5(const BYTE*) {}
void CObjLayer::OnAbility11(const BYTE*) {}
void CObjLayer::OnAbility14(const BYTE*) {}
void CObjLayer::OnAbility15(const BYTE*) {}
void CObjLayer::OnAbility16(const BYTE*) {}
void CObjLayer::OnAbility17(const BYTE*) {}
void CObjLayer::OnAbility31(const BYTE*) {}
void CObjLayer::OnAbility36(const BYTE*) {}

void CObjLayer::OnAbilityStart3(const BYTE*) {}
void CObjLayer::OnAbilityStart4(const BYTE*) {}
void CObjLayer::OnAbilityStart6(const BYTE*) {}
void CObjLayer::OnAbilityStart7(const BYTE*) {}
void CObjLayer::OnAbilityStart12(const BYTE*) {}
void CObjLayer::OnAbilityStart13(const BYTE*) {}
void CObjLayer::OnAbilityStart29(const BYTE*) {}
void CObjLayer::OnAbilityStart30(const BYTE*) {}
void CObjLayer::OnAbilityStart32(const BYTE*) {}
void CObjLayer::OnAbilityStart34(const BYTE*) {}
void CObjLayer::OnAbilityStart35(const BYTE*) {}

void CObjLayer::OnAbilityResult3(const BYTE*) {}
void CObjLayer::OnAbilityResult4(const BYTE*) {}
void CObjLayer::OnAbilityResult6(const BYTE*) {}
void CObjLayer::OnAbilityResult7(const BYTE*) {}
void CObjLayer::OnAbilityResult12(const BYTE*) {}
void CObjLayer::OnAbilityResult13(const BYTE*) {}
void CObjLayer::OnAbilityResult29(const BYTE*) {}
void CObjLayer::OnAbilityResult30(const BYTE*) {}
void CObjLayer::OnAbilityResult32(const BYTE*) {}
void CObjLayer::OnAbilityResult34(const BYTE*) {}
void CObjLayer::OnAbilityResult35(const BYTE*) {}
