/*
 * Defines the nine commerce buildings, types 12 to 20, as rows of one compile-time table, and the
 * constructors that hand each class its row. Each row joins the building's figures to a set of
 * eight neighbourhood modifiers. The factories share a base that fixes a cloud position at
 * construction and queues the cloud while drawing.
 */
#include "client/colony/BuildingClasses.h"

namespace {

struct SModifiers {
    // Indexed by the flag numbers listed below: in kShop1Bonus slot 2 (factory) is -0.05 and slot
    // 4 is 0.1.
    float m[8];
};
// Flags: 0 education, 1 never set, 2 factory, 3 security, 4 cooperative or
// logistics, 5 storage or logistics, 6 resource building, 7 power plant.
constexpr SModifiers kShop1Bonus = {{0, -0.05f, -0.05f, -0.05f, 0.1f, 0.1f, 0, 0}};
constexpr SModifiers kShop2Bonus = {{0, -0.05f, -0.1f, -0.1f, 0.1f, 0.1f, 0, 0}};
constexpr SModifiers kShop3Bonus = {{0, 0, -0.15f, -0.15f, 0.1f, 0.1f, 0, 0}};
constexpr SModifiers kFactoryBonus = {{0, 0, 0, -0.1f, 0, 0, 0.1f, 0.1f}};
// Empty braces zero all eight slots, so a row without modifiers still passes a real array.
constexpr SModifiers kNone = {};

constexpr SBuildingData Commerce(int type, float maxDurability, float buildTime, float costForce, float upkeepPower,
                                 float perSecond, float maxOutput, float staffNeeded, EOutputFeeds feeds,
                                 float viewDistance, const SModifiers& bonus)
{
    // Passes the address of the array, not a copy, so a bonus set needs static storage for the
    // table to stay constexpr.
    return StaffedRow(type, maxDurability, buildTime, costForce, upkeepPower, perSecond, maxOutput, staffNeeded, feeds,
                      viewDistance, 0, &bonus.m);
}

constexpr EOutputFeeds kMoney = EOutputFeeds::Money, kNothing = EOutputFeeds::None;

// type, durability, build time, Force, power, output per second, max output, staff, feeds, view, bonus.
constexpr SBuildingData kCommerce[9] = {
    Commerce(12, 30, 14400000, 10, 20, 1000, 1000, 1000, kMoney, 0, kShop1Bonus),
    Commerce(13, 40, 28800000, 30, 40, 1500, 1500, 2000, kMoney, 1200, kShop2Bonus),
    Commerce(14, 60, 28800000, 40, 60, 1500, 1500, 3000, kMoney, 1200, kShop3Bonus),
    Commerce(15, 30, 14400000, 5, 30, 1000, 1000, 1000, kMoney, 0, kFactoryBonus),
    Commerce(16, 40, 28800000, 30, 60, 2000, 2000, 4000, kMoney, 1000, kFactoryBonus),
    Commerce(17, 60, 28800000, 40, 100, 3000, 3000, 6000, kMoney, 1200, kFactoryBonus),
    Commerce(18, 40, 28800000, 15, 40, 1000, 1000, 100, kNothing, 0, kNone),
    Commerce(19, 40, 28800000, 20, 20, 2000, 2000, 300, kNothing, 1000, kNone),
    Commerce(20, 50, 28800000, 35, 50, 3000, 3000, 500, kNothing, 1000, kNone),
};

}  // namespace

CFactoryBase::CFactoryBase(int x, int y, const SBuildingData& data) : CNeighbourhoodBuilding(x, y, data) {}

CFactoryBase::~CFactoryBase() = default;

void CFactoryBase::StartCloud(int dx, int dy)
{
    // Needs m_nX and m_nY already set, which holds in a derived constructor's body. A cell is 100
    // units: cell (3, 2) with offsets (524, 276) gives (824, 476).
    m_pCloud = std::make_unique<CCloudAnim>();
    m_fCloudPos[0] = static_cast<float>(m_nX * 100 + dx);
    m_fCloudPos[1] = static_cast<float>(m_nY * 100 + dy);
    m_fCloudPos[2] = 305;
}

// Working at efficiency 1.0 or more, the factory smokes.
void CFactoryBase::Draw()
{
    DrawBuilding(GetMesh());
    // The pointer only tells whether a cloud was started; QueueCloud gets just the stored
    // position.
    if (m_pCloud && m_nMeshVariant == 2)
        CCloudAnim::QueueCloud(m_fCloudPos[0], m_fCloudPos[1], m_fCloudPos[2]);
}

// Rows are picked by position, type minus 12, so reordering the table would give classes the wrong
// data.
CShop1::CShop1(int x, int y) : TBuildingClass(x, y, kCommerce[0]) {}
CShop2::CShop2(int x, int y) : TBuildingClass(x, y, kCommerce[1]) {}
CShop3::CShop3(int x, int y) : TBuildingClass(x, y, kCommerce[2]) {}

CFactory1::CFactory1(int x, int y) : TBuildingClass(x, y, kCommerce[3]) { StartCloud(524, 276); }
CFactory2::CFactory2(int x, int y) : TBuildingClass(x, y, kCommerce[4]) { StartCloud(622, 339); }
// Starts no cloud, so m_pCloud is left empty and Draw shows the mesh alone.
CFactory3::CFactory3(int x, int y) : TBuildingClass(x, y, kCommerce[5]) {}
CCooperative::CCooperative(int x, int y) : TBuildingClass(x, y, kCommerce[6]) {}
CStorage::CStorage(int x, int y) : TBuildingClass(x, y, kCommerce[7]) {}
CLogisticsCentre::CLogisticsCentre(int x, int y) : TBuildingClass(x, y, kCommerce[8]) {}
