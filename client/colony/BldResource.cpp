/*
 * Binds the letom, gas, lidium and power buildings to their rows and adds fire or a cloud to two
 * of them. Production runs in CBuilding::Update from the row; the matching output getter then
 * reports it, with a development term for letom, gas and lidium but not for power. The fires share
 * one resource group that counts them as users, so each construction must be matched by a
 * destruction.
 */
#include "client/colony/BuildingClasses.h"

#include "client/colony/ColonyTextures.h"
#include "client/colony/Mesh.h"
#include "client/gfx/Display.h"

namespace {

constexpr EOutputFeeds kLetom = EOutputFeeds::Letom, kGas = EOutputFeeds::Gas, kLidium = EOutputFeeds::Lidium,
                       kPower = EOutputFeeds::Power;

// type, durability, build time, Force, power, output per second, max output, staff, feeds, view distance.
constexpr SBuildingData kResource[11] = {
    StaffedRow(27, 30, 14400000, 6, 0, 20, 20, 100, kLetom, 1000),
    StaffedRow(28, 40, 28800000, 15, 40, 30, 30, 200, kLetom, 1000),
    StaffedRow(29, 50, 28800000, 35, 60, 600, 600, 300, kLetom, 1500),
    StaffedRow(30, 30, 14400000, 6, 0, 20, 20, 100, kGas, 1200),
    StaffedRow(31, 40, 28800000, 15, 40, 30, 30, 200, kGas, 1200),
    StaffedRow(32, 50, 28800000, 35, 60, 600, 600, 300, kGas, 1200),
    StaffedRow(33, 30, 14400000, 6, 0, 20, 20, 100, kLidium, 1000),
    StaffedRow(34, 40, 28800000, 15, 40, 30, 30, 200, kLidium, 1000),
    StaffedRow(35, 50, 28800000, 35, 60, 600, 600, 300, kLidium, 1500),
    StaffedRow(36, 30, 14400000, 9, 0, 100, 100, 100, kPower, 1200),
    StaffedRow(37, 40, 28800000, 20, 0, 500, 500, 200, kPower, 1200),
};

SColonyResourceGroup g_FireRes;

}  // namespace

// At full efficiency this one fills up in 600000 tick units, at 20 / 600000 per unit up to 20. It
// needs 30 of its 100 staff to produce at all.
CLetom1::CLetom1(int x, int y) : TBuildingClass(x, y, kResource[0]) {}
CLetom2::CLetom2(int x, int y) : TBuildingClass(x, y, kResource[1]) {}
CLetom3::CLetom3(int x, int y) : TBuildingClass(x, y, kResource[2]) {}
CGas1::CGas1(int x, int y) : TBuildingClass(x, y, kResource[3]) {}
CGas2::CGas2(int x, int y) : TBuildingClass(x, y, kResource[4]) {}
CLidium1::CLidium1(int x, int y) : TBuildingClass(x, y, kResource[6]) {}
CLidium2::CLidium2(int x, int y) : TBuildingClass(x, y, kResource[7]) {}
CLidium3::CLidium3(int x, int y) : TBuildingClass(x, y, kResource[8]) {}
CLidiumPlant2::CLidiumPlant2(int x, int y) : TBuildingClass(x, y, kResource[10]) {}

// The fire burns at a fixed offset from the building's corner, with 100 world units to a cell:
// cell (3, 2) puts it at (564, 425, 330).
CGas3::CGas3(int x, int y)
    : TBuildingClass(x, y, kResource[5]), m_pFire(std::make_unique<CFireAnim>(x * 100, y * 100, 10)),
      m_fFirePos{static_cast<float>(x * 100 + 264), static_cast<float>(y * 100 + 225), 330}
{
}

CGas3::~CGas3() = default;

void CGas3::Draw()
{
    DrawBuilding(GetMesh());
    if (IsShownFinished())
        m_pFire->AnimateAndDraw(m_fFirePos);
}

// For cell (3, 2) the cloud stands at (835, 448, 250).
CLidiumPlant1::CLidiumPlant1(int x, int y)
    : TBuildingClass(x, y, kResource[9]), m_pCloud(std::make_unique<CCloudAnim>()),
      m_fCloudPos{static_cast<float>(x * 100 + 535), static_cast<float>(y * 100 + 248), 250}
{
}

CLidiumPlant1::~CLidiumPlant1() = default;

void CLidiumPlant1::Draw()
{
    DrawBuilding(GetMesh());
    if (IsShownFinished())
        CCloudAnim::QueueCloud(m_fCloudPos[0], m_fCloudPos[1], m_fCloudPos[2]);
}

// ---- CFireAnim ---------------------------------------------------------------------------

CFireAnim::CFireAnim(int x, int y, int z) : m_nX(x), m_nY(y), m_nZ(z)
{
    g_FireRes.AddUser(kFireFiles, 8);
}

CFireAnim::~CFireAnim()
{
    g_FireRes.RemoveUser();
}

int CFireAnim::GetInstanceCount() { return g_FireRes.users; }

void CFireAnim::AnimateAndDraw(const float position[3])
{
    // Time moves only here, so a fire that is not drawn keeps its frame. The step comes first, so
    // the billboard already shows the new frame.
    StepAnimation(&m_dwTime, &m_nFrame, 7);
    g_FireRes.Load(kFireFiles, 8);
    g_FireRes.DrawBillboard(m_nFrame, position[0], position[1], position[2]);
}
