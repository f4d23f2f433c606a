/*
 * Holds the values of the military buildings and binds each class to its row. A row marked as
 * security feeds the kingdom's security sum through CBuilding::GetSecurityOutput; the others
 * answer 0 there, whatever they make. Hiring, production and upkeep are the work of
 * CBuilding::Update, driven by these numbers. CBuilding points into the table, so it must outlive
 * the buildings.
 */
#include "client/colony/BuildingClasses.h"

namespace {

constexpr SBuildingData Military(int type, float maxDurability, float buildTime, float costForce, float upkeepPower,
                                 float perSecond, float maxOutput, float staffNeeded, bool security, int coverage,
                                 float viewDistance)
{
    // Coverage and view distance change places here: the table gives coverage first, StaffedRow
    // takes it after the view distance. Both accept plain integers, so a swapped pair would still
    // compile.
    return StaffedRow(type, maxDurability, buildTime, costForce, upkeepPower, perSecond, maxOutput, staffNeeded,
                      security ? EOutputFeeds::Security : EOutputFeeds::None, viewDistance, coverage);
}

// type, durability, build time, Force, power, output per second, max output, staff, security, coverage, view.
constexpr SBuildingData kMilitary[10] = {
    Military(38, 50, 28800000, 15, 40, 100, 100, 200, true, 10, 1200),
    Military(39, 60, 28800000, 20, 20, 200, 200, 10, true, 15, 2000),
    Military(40, 80, 14400000, 30, 1, 10, 10, 2, true, 5, 600),
    Military(41, 70, 28800000, 40, 40, 300, 300, 20, true, 20, 0),
    Military(42, 80, 43200000, 60, 50, 400, 400, 10, false, 25, 0),
    Military(43, 60, 43200000, 80, 80, 1, 0, 500, false, 0, 0),
    Military(44, 100, 43200000, 80, 60, 500, 500, 20, true, 30, 0),
    Military(45, 50, 43200000, 60, 60, 1, 0, 200, false, 0, 0),
    Military(46, 60, 43200000, 80, 80, 1, 0, 20, false, 0, 0),
    Military(47, 80, 43200000, 100, 40, 1, 0, 20, false, 0, 0),
};

}  // namespace

CPoliceStation::CPoliceStation(int x, int y) : TBuildingClass(x, y, kMilitary[0]) {}
CWatchTower::CWatchTower(int x, int y) : TBuildingClass(x, y, kMilitary[1]) {}
CPsychicBarricade::CPsychicBarricade(int x, int y) : TBuildingClass(x, y, kMilitary[2]) {}
CBunker::CBunker(int x, int y) : TBuildingClass(x, y, kMilitary[3]) {}
// Makes up to 400 and has coverage 25, but its row feeds nothing, so GetSecurityOutput gives 0.
CTurret::CTurret(int x, int y) : TBuildingClass(x, y, kMilitary[4]) {}
// The maximum of 0 in this row cuts the output back to 0 each time it grows.
CPsychicBattery::CPsychicBattery(int x, int y) : TBuildingClass(x, y, kMilitary[5]) {}
CObelisk::CObelisk(int x, int y) : TBuildingClass(x, y, kMilitary[6]) {}
CDnaLab::CDnaLab(int x, int y) : TBuildingClass(x, y, kMilitary[7]) {}
CBarrack::CBarrack(int x, int y) : TBuildingClass(x, y, kMilitary[8]) {}
CTrainingCamp::CTrainingCamp(int x, int y) : TBuildingClass(x, y, kMilitary[9]) {}
