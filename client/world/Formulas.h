// Game-rule formulas: the numbers a character record shows and tests (equipment
// bonuses, attack and defence, maxima, age, fixed positions, repair cost). The server
// decides every real outcome; these serve display, local tests and request decisions.
// Fractions are computed in floating point and truncated toward zero.
#pragma once

#include "client/world/CharData.h"

// Bonus sums of the equipped items, one per quality kind (1 strength, 2 dexterity,
// 3 wisdom, 4 concentration, 5 blessing, 6 sinew). Items without a definition or
// whose equipment type is outside 0..10 add nothing.
int GetEquipBonus(const CCharRecord* r, int kind);
int GetEquipStrengthBonus(const CCharRecord* r);
int GetEquipDexterityBonus(const CCharRecord* r);
int GetEquipWisdomBonus(const CCharRecord* r);
int GetEquipConcentrationBonus(const CCharRecord* r);
int GetEquipBlessingBonus(const CCharRecord* r);
int GetEquipSinewBonus(const CCharRecord* r);

int GetBasePhysicalAttack(const CCharRecord* r);
int GetBaseMagicAttack(const CCharRecord* r);
int GetBasePhysicalDefence(const CCharRecord* r);
int GetBaseMagicDefence(const CCharRecord* r);
int GetPhysicalAttack(const CCharRecord* r);
int GetMagicAttack(const CCharRecord* r);
int GetPhysicalDefence(const CCharRecord* r);
int GetMagicDefence(const CCharRecord* r);
int GetStatKind11(const CCharRecord* r);
int GetStatKind12(const CCharRecord* r);
int GetMaxHpWithEquipment(const CCharRecord* r);
int GetMaxEspWithEquipment(const CCharRecord* r);
int GetCarryCapacity(const CCharRecord* r);
int GetMaxHp(const CCharRecord* r);
int GetMaxEsp(const CCharRecord* r);
int GetMaxStamina(const CCharRecord* r);
int GetAgeYears(const CCharRecord* r);
int GetAgeMonths(const CCharRecord* r);
int GetLevelActionValue(const CCharRecord* r);
int GetLightRadius(const CCharRecord* r);
int GetBaseClassRank(const CCharRecord* r);
int GetAbilityEspCost(int ability, const CCharRecord* r);
// 0 for a maximum of 0 or below.
int GetRepairCost(int durability, int maximum, int price);

// Fixed positions: map number and cell.
void GetStartPosition(int* map, int* x, int* y);
void GetArrivalPosition(int* map, int* x, int* y);
void GetPrisonPosition(int* map, int* x, int* y);
void GetBattleExitPosition(int* map, int* x, int* y);

// Present but not called by the client.
bool RollHitChance(const CCharRecord* r, int v);
int GetClassValueA(const CCharRecord* r);
int GetClassValueB(const CCharRecord* r);
int GetLiveClassValue(const CCharRecord* r);
int GetExtraBonusA(const CCharRecord* r);
int GetExtraBonusB(const CCharRecord* r);
int GetClassFrameCount(const CCharRecord* r);
int GetRatingAfterWin(const CCharRecord* r, int opponent);
int GetRatingAfterLoss(const CCharRecord* r, int opponent);
int GetStrengthClassValue(const CCharRecord* r);
int GetFormulaZero();
int GetMyStartValueRow();

// Hit chance in per cent (0..150) behind RollHitChance; 0 where the quotient is not finite.
int GetHitChance(const CCharRecord* r, int v);
