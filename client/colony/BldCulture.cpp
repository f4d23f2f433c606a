/*
 * Fixes the values of the special and culture buildings and hands each class its own row of one
 * constant table. The row passes through TBuildingClass to CBuilding, which copies numbers out of
 * it and also keeps a pointer to it, so the rows must outlive the buildings. These buildings hire
 * staff and pay upkeep in the common tick, but end it without output.
 */
#include "client/colony/BuildingClasses.h"

namespace {

// Rate 1 with maximum 0: CBuilding::Update adds output and cuts it back to 0 in the same tick.
constexpr SBuildingData Special(int type, float maxDurability, float buildTime, float costForce, float upkeepPower,
                                float staffNeeded, float viewDistance, const char* helpText)
{
    // Nothing they make feeds a sum: the output stays 0.
    return StaffedRow(type, maxDurability, buildTime, costForce, upkeepPower, 1, 0, staffNeeded, EOutputFeeds::None,
                      viewDistance, 0, nullptr, helpText);
}

// type, durability, build time, Force, power, staff, view distance, help text.
constexpr SBuildingData kSpecial[10] = {
    Special(21, 80, 14400000, 8, 0, 10, 0, nullptr),
    Special(22, 80, 14400000, 8, 0, 10, 1200, "은행을 더블클릭하면 은행을 이용할 수 있읍니다."),
    Special(23, 80, 43200000, 100, 40, 20, 0, nullptr),
    Special(24, 80, 43200000, 100, 80, 20, 0, nullptr),
    Special(25, 80, 43200000, 100, 80, 20, 0, nullptr),
    Special(26, 80, 43200000, 100, 80, 20, 0, nullptr),
    Special(48, 50, 43200000, 80, 60, 20, 0, nullptr),
    Special(49, 50, 43200000, 60, 60, 10, 0, nullptr),
    Special(50, 60, 43200000, 80, 20, 10, 0, nullptr),
    Special(51, 80, 43200000, 100, 30, 20, 0, nullptr),
};

}  // namespace

CItemStorage::CItemStorage(int x, int y) : TBuildingClass(x, y, kSpecial[0]) {}
CBank::CBank(int x, int y) : TBuildingClass(x, y, kSpecial[1]) {}
CItemWorkshop::CItemWorkshop(int x, int y) : TBuildingClass(x, y, kSpecial[2]) {}
CWarriorLab::CWarriorLab(int x, int y) : TBuildingClass(x, y, kSpecial[3]) {}
CPriestLab::CPriestLab(int x, int y) : TBuildingClass(x, y, kSpecial[4]) {}
CEsperLab::CEsperLab(int x, int y) : TBuildingClass(x, y, kSpecial[5]) {}
// The row index does not follow the type number: type 26 is row 5, but type 48 is row 6.
CPark::CPark(int x, int y) : TBuildingClass(x, y, kSpecial[6]) {}
CPlaza::CPlaza(int x, int y) : TBuildingClass(x, y, kSpecial[7]) {}
CStatue::CStatue(int x, int y) : TBuildingClass(x, y, kSpecial[8]) {}
CHeavenlyMusic::CHeavenlyMusic(int x, int y) : TBuildingClass(x, y, kSpecial[9]) {}
