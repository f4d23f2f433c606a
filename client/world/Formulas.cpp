/*
 * Turns a character record into derived figures: attack and defence, maximum HP and ESP, carrying
 * capacity, age, hit chance, repair cost and rating changes, plus a few fixed map positions.
 * Equipment enters through B, which adds up item bonuses of one kind; Q and QI add that sum to a
 * quality of the record, and Sum or Clamp brings the result back into int. Bonuses need the
 * definition table g_pObjDefs and count as 0 without it. Nothing here keeps state of its own, but
 * GetLiveClassValue also depends on the character currently in the object layer, and RollHitChance
 * advances the shared rand sequence.
 */
#include "client/world/Formulas.h"

#include "client/shell/DunmarkView.h"
#include "client/world/CharObj.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <limits>

namespace {

// Truncation toward zero into an int. Values from the record can be anything, so a
// result outside int saturates and NaN gives 0 instead of undefined behaviour.
int Trunc(double v)
{
    // This test has to come first: NaN fails both comparisons below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return int(v);
}

// Callers add and divide in 64 bits and narrow only here, so an extreme total saturates instead of
// wrapping to the other sign.
int Clamp(int64_t v)
{
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(v);
}

// Record offsets of the quality kinds 1-6 of items: strength, dexterity, wisdom,
// concentration, blessing, sinew.
constexpr int kQualityOffset[7] = {0, kRecStrength, kRecDexterity, kRecWisdom, kRecConcentration, kRecBlessing,
                                   kRecSinew};

// Null for an empty slot (id 0) or while no definition table exists. The record itself is not
// tested, so callers must rule out null first.
const CItemDef* EquippedDef(const CCharRecord* r, int slot)
{
    const int id = CCharData::GetEquipId(r, slot);
    if (id == 0 || g_pObjDefs == nullptr) return nullptr;
    return g_pObjDefs->GetItemDef(id);
}

// Bonus sum of kind k (1-14) over the equipment.
int64_t B(const CCharRecord* r, int kind)
{
    if (r == nullptr) return 0;
    int64_t sum = 0;
    for (int slot = 0; slot < kEquipSlots; ++slot) {
        const CItemDef* def = EquippedDef(r, slot);
        if (def == nullptr) continue;
        const CItemRecord* rec = def->GetRecord();
        const int type = rec->GetType();
        // Items of a type outside 0-10 contribute nothing, even when their bonus fields are
        // filled.
        if (type < 0 || type > 10) continue;
        // Each item has three kind/value pairs, 4 bytes apart. An item that names the same kind
        // twice counts both values.
        for (int i = 0; i < 3; ++i)
            if (rec->I32(kItmBonusKind1 + 4 * i) == kind) sum += rec->I32(kItmBonusValue1 + 4 * i);
    }
    return sum;
}

// Quality of item kind k (1-6) plus its bonus.
double Q(const CCharRecord* r, int kind)
{
    if (r == nullptr) return 0;
    // The kind indexes kQualityOffset directly, so it must be 1-6; the bonus kinds 7-14 may go to
    // B only.
    return double(r->I32(kQualityOffset[kind])) + double(B(r, kind));
}

// Integer form of Q for the class values, which divide only after adding their terms.
int64_t QI(const CCharRecord* r, int kind) { return r ? int64_t(r->I32(kQualityOffset[kind])) + B(r, kind) : 0; }

int Sum(int64_t a, int64_t b, int64_t c = 0, int64_t d = 0) { return Clamp(a + b + c + d); }

}  // namespace

int GetEquipBonus(const CCharRecord* r, int kind) { return Clamp(B(r, kind)); }
int GetEquipStrengthBonus(const CCharRecord* r) { return GetEquipBonus(r, 1); }
int GetEquipDexterityBonus(const CCharRecord* r) { return GetEquipBonus(r, 2); }
int GetEquipWisdomBonus(const CCharRecord* r) { return GetEquipBonus(r, 3); }
int GetEquipConcentrationBonus(const CCharRecord* r) { return GetEquipBonus(r, 4); }
int GetEquipBlessingBonus(const CCharRecord* r) { return GetEquipBonus(r, 5); }
int GetEquipSinewBonus(const CCharRecord* r) { return GetEquipBonus(r, 6); }

int GetBasePhysicalAttack(const CCharRecord* r)
{
    // Each term is truncated by itself before adding. Strength 10, dexterity 7 and concentration 7
    // give 10 + 1 + 1 = 12, although the two quarters together would make 3.5.
    return Sum(Trunc(Q(r, 1) * 1.0), Trunc(Q(r, 2) * 0.25), Trunc(Q(r, 4) * 0.25));
}
int GetBaseMagicAttack(const CCharRecord* r) { return Sum(Trunc(Q(r, 3) * 0.75), Trunc(Q(r, 4) * 0.5)); }
int GetBasePhysicalDefence(const CCharRecord* r) { return Sum(Trunc(Q(r, 6) * 0.5), Trunc(Q(r, 2) * 0.25)); }
int GetBaseMagicDefence(const CCharRecord* r) { return Sum(Trunc(Q(r, 5) * 0.5), Trunc(Q(r, 6) * 0.25)); }
// Equipment counts in two ways here: kind 7 directly, and kinds 1, 2 and 4 through the qualities
// inside the base value.
int GetPhysicalAttack(const CCharRecord* r) { return Sum(B(r, 7), GetBasePhysicalAttack(r)); }
int GetMagicAttack(const CCharRecord* r) { return Sum(B(r, 8), GetBaseMagicAttack(r)); }
int GetPhysicalDefence(const CCharRecord* r) { return Sum(B(r, 9), GetBasePhysicalDefence(r)); }
int GetMagicDefence(const CCharRecord* r) { return Sum(B(r, 10), GetBaseMagicDefence(r)); }
int GetStatKind11(const CCharRecord* r) { return Sum(B(r, 11), Trunc(Q(r, 4) * 0.25), Trunc(Q(r, 2) * 0.5)); }
int GetStatKind12(const CCharRecord* r) { return Sum(B(r, 12), Trunc(Q(r, 5) * 0.25), Trunc(Q(r, 3) * 0.25)); }
int GetMaxHpWithEquipment(const CCharRecord* r)
{
    // The 200 is added even for a null record, where GetMaxHp returns 0.
    return Sum(B(r, 13), Trunc(Q(r, 5) * 0.25), Trunc(Q(r, 6) * 0.25), 200);
}
int GetMaxEspWithEquipment(const CCharRecord* r)
{
    return Sum(B(r, 14), Trunc(Q(r, 5) * 0.25), Trunc(Q(r, 3) * 0.25), 50);
}
int GetCarryCapacity(const CCharRecord* r) { return Sum(Trunc(Q(r, 1) * 0.25), Trunc(Q(r, 6) * 0.25), 150); }

int GetMaxHp(const CCharRecord* r)
{
    if (r == nullptr) return 0;
    // Uses the record's qualities without equipment and truncates once, at the end: sinew 7 and
    // blessing 7 give 203.5, so 203, where truncating each term would give 202.
    return Trunc(r->GetSinew() * 0.25 + 200 + r->GetBlessing() * 0.25);
}
int GetMaxEsp(const CCharRecord* r)
{
    if (r == nullptr) return 0;
    return Trunc(r->GetWisdom() * 0.25 + 100 + r->GetBlessing() * 0.25);
}
int GetMaxStamina(const CCharRecord* r)
{
    if (r == nullptr) return 0;
    return Trunc(r->GetDexterity() * 2.0 / 8 + r->GetConcentration() * 2.0 / 8 + 30);
}

// A year is 2880 counts, twelve months of 240. A counter of 3000 gives age 17 + 1 = 18 and month
// 12 % 12 + 1 = 1.
int GetAgeYears(const CCharRecord* r) { return r ? r->GetAgeCounter() / 2880 + 17 : 0; }
int GetAgeMonths(const CCharRecord* r) { return r ? r->GetAgeCounter() / 240 % 12 + 1 : 0; }

int GetLevelActionValue(const CCharRecord* r)
{
    const int level = r ? r->GetLevel() : 0;
    if (level >= 200) return 9;
    const double d = level - 100;
    // A parabola with its lowest value, 4, at level 100: level 150 gives 1.75, so 1 + 4 = 5, and
    // level 1 gives 9. The test above holds it at 9 from level 200 on, where the curve would keep
    // climbing.
    return Trunc(d * d * 0.0005 + 0.5) + 4;
}

int GetLightRadius(const CCharRecord*) { return 10; }

int GetBaseClassRank(const CCharRecord* r)
{
    if (r == nullptr) return 0;
    const int code = r->GetClassCode();
    return code >= 0 && code <= 6 ? 2 : r->GetClassRank();
}

int GetAbilityEspCost(int, const CCharRecord*) { return 0; }

int GetRepairCost(int durability, int maximum, int price)
{
    // An item without a maximum has nothing to repair (and nothing to divide by).
    if (maximum <= 0) return 0;
    // Whole price per durability point, at least 1 so that cheap items still cost something. Price
    // 1000 with maximum 300 gives 3; at durability 100 the cost is 3 * 0.9 * 200 = 540.
    const int64_t f = price < maximum ? 1 : int64_t(price) / maximum;
    return Trunc(double(f) * 0.9 * double(int64_t(maximum) - durability));
}

void GetStartPosition(int* map, int* x, int* y)
{
    *map = 0;
    *x = 250;
    *y = 250;
}
void GetArrivalPosition(int* map, int* x, int* y)
{
    *map = 0;
    *x = 250;
    *y = 250;
}
void GetPrisonPosition(int* map, int* x, int* y)
{
    *map = 0;
    *x = 353;
    *y = 243;
}
void GetBattleExitPosition(int* map, int* x, int* y)
{
    *map = 0;
    *x = 219;
    *y = 314;
}

int GetHitChance(const CCharRecord* r, int v)
{
    if (r == nullptr) return 0;
    const int64_t dex = r->GetDexterity();
    // The 64-bit sums keep a large v from overflowing. Dexterity 50 against v 50 gives (50 + 25) /
    // 100 = 0.75, and 150 * 0.75 * 0.75 = 84.375, so 84. With v 0 and positive dexterity the
    // result is 150.
    const float q = float(double(dex + (int64_t(v) + 1) / 2) / double(int64_t(v) + dex));
    const double chance = 150.0 * double(q) * double(q);
    // 0 / 0 and n / 0 say nothing about a chance.
    if (!std::isfinite(chance)) return 0;
    return Trunc(chance);
}

// The roll is 0-99, so a chance of 100 or more always hits and 0 never does.
bool RollHitChance(const CCharRecord* r, int v) { return std::rand() % 100 < GetHitChance(r, v); }

int GetExtraBonusA(const CCharRecord* r)
{
    for (int slot = 0; slot < 8 && r; ++slot) (void)EquippedDef(r, slot);
    return 0;
}
int GetExtraBonusB(const CCharRecord* r) { return GetExtraBonusA(r); }

int GetClassValueA(const CCharRecord* r)
{
    if (r == nullptr) return 0;
    const int code = r->GetClassCode();
    const int div = code <= 1 && code >= 0 ? 4 : (code == 2 || code == 3) ? 6 : 5;
    // With strength 30 and dexterity 20, equipment included, the sum is 80: 20 for codes 0 and 1,
    // 13 for 2 and 3, 16 for the rest.
    return Clamp((QI(r, 2) + 2 * QI(r, 1)) / div + GetExtraBonusA(r));
}

int GetClassValueB(const CCharRecord* r)
{
    if (r == nullptr) return 0;
    const int code = r->GetClassCode();
    int div = 5;
    if (code == 2 || code == 3) div = 6;
    else if (code == 4 || code == 5) div = 4;
    return Clamp((QI(r, 2) + 2 * QI(r, 6)) / div + GetExtraBonusB(r));
}

namespace {

// The state flags of the live character named like the record, among the first 24
// slots of the character pool; 0 for none.
int LiveCharStateFlags(const CCharRecord* r)
{
    CObjLayer* layer = g_pView ? g_pView->GetObjLayer() : nullptr;
    if (layer == nullptr) return 0;
    char name[13];
    r->GetName(name);
    return layer->FindPlayerStateByName(name);
}

}  // namespace

int GetLiveClassValue(const CCharRecord* r)
{
    if (r == nullptr) return 0;
    const int code = r->GetClassCode();
    if (code > 6) return 0;
    const int flags = LiveCharStateFlags(r);
    // Plain record qualities, without equipment bonuses. The flags tested below are the three bits
    // that CCharObj groups as kBitsEffect, a different one for each pair of class codes.
    const int64_t a = int64_t(r->GetDexterity()) + 2 * int64_t(r->GetSinew());
    if ((code == 0 || code == 1) && (flags & 4)) return Clamp(a / 5);
    if ((code == 2 || code == 3) && (flags & 0x10)) return Clamp(a / 6);
    if ((code == 4 || code == 5) && (flags & 8)) return Clamp(a / 4);
    return 0;
}

int GetClassFrameCount(const CCharRecord* r)
{
    const int code = r ? r->GetClassCode() : -1;
    int k = 0;
    if (code == 0 || code == 1) k = 8;
    if (code == 2 || code == 3) k = 7;
    if (code == 4 || code == 5) k = 9;
    // Classes without a frame rule get the least count.
    if (k == 0) return 1;
    // Rounds to the nearest whole number: k 8 gives 9.375, so 9; k 7 gives 11 and k 9 gives 8.
    return std::max(1, Trunc(1800.0 / (24 * k) + 0.5));
}

namespace {
double RatingX(int rating, int opponent)
{
    // The difference counts in whole steps of 40: 0-39 gives 0, 40-79 gives 0.5, 80-119 gives 2/3,
    // approaching 1.
    const int64_t d = std::llabs(int64_t(rating) - opponent) / 40;
    return 1.0 - 1.0 / double(d + 1);
}
}  // namespace

int GetRatingAfterWin(const CCharRecord* r, int opponent)
{
    if (r == nullptr) return 0;
    const int rating = r->GetRating();
    const double x = RatingX(rating, opponent);
    // Beating an equal or stronger opponent earns 30. A lead shrinks the gain: 40 points ahead
    // earns 15, and from 2400 ahead nothing.
    const int gain = rating >= opponent ? Trunc((1 - x) * 30 + 0.5) : Trunc((1 - x / 100) * 30 + 0.5);
    return int(std::min<int64_t>(int64_t(rating) + gain, 30000));
}

int GetRatingAfterLoss(const CCharRecord* r, int opponent)
{
    if (r == nullptr) return 0;
    const int rating = r->GetRating();
    const double x = RatingX(rating, opponent);
    // Mirror of the win: the higher or equally rated loser pays by the x / 100 branch, which comes
    // to 30, while one rated 40 below pays 15. The rating stops at 0.
    const int loss = rating >= opponent ? Trunc((1 - x / 100) * 30 + 0.5) : Trunc((1 - x) * 30 + 0.5);
    return int(std::max<int64_t>(int64_t(rating) - loss, 0));
}

int GetStrengthClassValue(const CCharRecord* r)
{
    if (r == nullptr) return 0;
    const int code = r->GetClassCode();
    const double s = r->GetStrength();
    // A negative strength has no root: its term is 0 rather than a converted NaN.
    if (code == 0 || code == 1) return Sum(Trunc(std::sqrt(s * 600)), 350);
    // Strength 10 gives a root of 100, so 600. For codes 0 and 1 above, strength 6 gives 60 + 350
    // = 410.
    return Sum(Trunc(std::sqrt(s * 1000)), 500);
}

int GetFormulaZero() { return 0; }

int GetMyStartValueRow()
{
    (void)g_CharData.GetMyStartValues();
    return 0;
}
