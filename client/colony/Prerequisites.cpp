/*
 * Answers whether a building type may be built now by combining two inputs: how many buildings of
 * other classes stand, and the kingdom's policy record. MeetsPrerequisites picks one boolean
 * expression by type number and evaluates it from left to right. Both inputs are read afresh on
 * each call and nothing is kept here, so an answer holds only until a building or the policy
 * changes.
 */
#include "client/colony/Prerequisites.h"

#include "client/colony/BuildingClasses.h"

namespace {

// The class is chosen at compile time and no object is needed, so a class named in the table must
// offer a static GetStandingCount. One standing building is enough; more make no difference.
template <class T>
bool Stands()
{
    return T::GetStandingCount() >= 1;
}

// School, shop 1 and factory 1: the three that open the second level.
bool SecondLevelOpen() { return Stands<CSchool>() && Stands<CShop1>() && Stands<CFactory1>(); }

}  // namespace

bool CheckPolicyHigh() { return g_KingdomPolicy.CheckPolicyHigh(); }
bool CheckPolicyLow() { return g_KingdomPolicy.CheckPolicyLow(); }

// In the combined cases the buildings are tested first, so the policy is not consulted when one is
// lacking: type 40 with CShop2 and CHome2 standing but no CFactory2 is false before CheckPolicyLow
// runs.
bool MeetsPrerequisites(int type)
{
    switch (type) {
    case 1: return Stands<CLetom1>() || Stands<CGas1>() || Stands<CLidium1>();
    case 2: return Stands<CWatchTower>() && CheckPolicyLow();
    case 3: return Stands<CPark>() && CheckPolicyHigh();
    case 4: return Stands<CHome1>();
    case 5: return Stands<CStorage>() && CheckPolicyLow();
    case 6: return Stands<CHome1>();
    case 7: return Stands<CLidiumPlant2>() && CheckPolicyLow();
    case 8: return Stands<CLidiumPlant1>();
    case 9: return Stands<CLogisticsCentre>() && CheckPolicyLow();
    case 10: return Stands<CLibrary>() && CheckPolicyHigh();
    case 11: return Stands<CUniversity>() && CheckPolicyHigh();
    case 12: return Stands<CLidiumPlant1>();
    case 13: return Stands<CFood2>() && CheckPolicyLow();
    case 14: return Stands<CPsychicBarricade>() && CheckPolicyLow();
    case 15: return Stands<CLidiumPlant1>();
    case 16: return Stands<CWater2>() && CheckPolicyLow();
    case 17: return Stands<CPsychicBarricade>() && CheckPolicyLow();
    case 18: return SecondLevelOpen() && CheckPolicyLow();
    case 19: return Stands<CCooperative>() && CheckPolicyLow();
    case 20: return Stands<CShop2>() && CheckPolicyLow();
    case 21:
    case 22: return Stands<CFood1>() && Stands<CWater1>();
    case 23: return Stands<CResearchInstitute>() && CheckPolicyHigh();
    case 24:
    case 25:
    case 26: return Stands<CStatue>() && CheckPolicyHigh();
    // Types 27 to 35 form three runs of three: the first of each run is free, the second needs the
    // second level, the third needs CFactory2.
    case 27:
    case 30:
    case 33: return true;
    case 28:
    case 31:
    case 34: return SecondLevelOpen() && CheckPolicyLow();
    case 29:
    case 32:
    case 35: return Stands<CFactory2>() && CheckPolicyLow();
    case 36: return Stands<CBank>() && Stands<CItemStorage>();
    case 37: return Stands<CPoliceStation>() && CheckPolicyLow();
    case 38: return SecondLevelOpen() && CheckPolicyLow();
    // The parentheses matter: && binds tighter than ||, so without them the policy test would
    // apply to CGas2 alone.
    case 39: return (Stands<CLetom2>() || Stands<CLidium2>() || Stands<CGas2>()) && CheckPolicyLow();
    case 40: return Stands<CShop2>() && Stands<CHome2>() && Stands<CFactory2>() && CheckPolicyLow();
    case 41: return (Stands<CLetom3>() || Stands<CLidium3>() || Stands<CGas3>()) && CheckPolicyLow();
    case 42: return Stands<CBunker>() && CheckPolicyHigh();
    case 43: return Stands<CTurret>() && CheckPolicyHigh();
    case 44: return Stands<CPsychicBattery>() && CheckPolicyHigh();
    case 45: return Stands<CBunker>() && CheckPolicyHigh();
    case 46: return Stands<CDnaLab>() && CheckPolicyHigh();
    case 47: return Stands<CBarrack>() && CheckPolicyHigh();
    case 48: return Stands<CShop3>() && Stands<CFactory3>() && CheckPolicyHigh();
    case 49: return Stands<CLibrary>() && CheckPolicyHigh();
    case 50: return Stands<CPlaza>() && CheckPolicyHigh();
    case 51: return Stands<CHome3>() && CheckPolicyHigh();
    // The geyser keeps the object default.
    case 52: return true;
    default: return false;
    }
}
