/*
 * Gives homes, food, water, education and research their values, and adds what they do beyond
 * CBuilding. The rows go through the constructors to CBuilding, which keeps pointers to them;
 * neighbourhood buildings also copy the modifiers. In a tick a finished neighbourhood building
 * sets its look from its efficiency, a home also moves its residents, and CBuilding::Update then
 * handles repair, staff and upkeep. The glass objects share one resource group, which counts them
 * as users.
 */
#include "client/colony/BuildingClasses.h"

#include "client/colony/ColonyTextures.h"
#include "client/colony/Economy.h"
#include "client/colony/Mesh.h"
#include "client/gfx/Display.h"

namespace {

// A staff need of 0 makes GetStaffRatio return 0, so CBuilding::Update skips production for homes
// but still takes their upkeep. Durability takes over the weight that staff has in a StaffedRow.
constexpr SBuildingData Home(int type, float maxDurability, float buildTime, float costForce, float upkeepPower,
                             float viewDistance, float maxResidents, float factory)
{
    // No staff, no output of their own: the residents are what a home gives.
    // Flags 0 and 1 (education, never set) +0.1, a factory nearby costs, a
    // security building -0.05.
    return {type, maxDurability, buildTime, costForce, upkeepPower, 0.8f, 0, 0.2f, 1, 0, 0, EOutputFeeds::Residents,
            viewDistance, 0, maxResidents, {0.1f, 0.1f, factory, -0.05f, 0, 0, 0, 0}, nullptr};
}

// type, durability, build time, Force, power, view distance, residents, factory modifier.
constexpr SBuildingData kHomes[3] = {
    Home(1, 20, 14400000, 5, 0, 0, 500, -0.1f),
    Home(2, 40, 28800000, 25, 40, 1000, 1000, -0.05f),
    Home(3, 60, 43200000, 80, 70, 0, 2000, -0.05f),
};

constexpr EOutputFeeds kFood = EOutputFeeds::Food, kWater = EOutputFeeds::Water,
                       kEducation = EOutputFeeds::Education;

// type, durability, build time, Force, power, output per second, max output, staff, feeds, view distance.
constexpr SBuildingData kServices[8] = {
    StaffedRow(4, 20, 14400000, 7, 0, 1000, 1000, 50, kFood, 1000),
    StaffedRow(5, 60, 28800000, 25, 30, 3000, 3000, 100, kFood, 1000),
    StaffedRow(6, 20, 14400000, 7, 0, 1000, 1000, 10, kWater, 400),
    StaffedRow(7, 40, 28800000, 80, 40, 3000, 3000, 50, kWater, 1000),
    StaffedRow(8, 30, 14400000, 10, 10, 100, 100, 500, kEducation, 1000),
    StaffedRow(9, 60, 28800000, 40, 60, 200, 200, 1000, kEducation, 1000),
    StaffedRow(10, 50, 43200000, 60, 60, 300, 300, 2000, kEducation, 0),
    StaffedRow(11, 60, 43200000, 80, 70, 1000, 0, 60, EOutputFeeds::None, 0),
};

SColonyResourceGroup g_GlassRes;

}  // namespace

// The research institute weighs durability and opinion like the homes.
static constexpr SBuildingData ResearchInstitute()
{
    // The weights still add up to 1: 0.8 + 0 + 0.2. The 60 staff are hired all the same; they just
    // no longer count in the efficiency.
    SBuildingData data = kServices[7];
    data.weightDurability = 0.8f;
    data.weightStaff = 0;
    return data;
}
// CBuilding keeps the address of its row, so the changed row needs static storage too.
static constexpr SBuildingData kResearchInstitute = ResearchInstitute();

// ---- Neighbourhood bonus and looks -------------------------------------------------------

CNeighbourhoodBuilding::CNeighbourhoodBuilding(int x, int y, const SBuildingData& data) : CBuilding(x, y, data)
{
    for (int k = 0; k < 8; ++k)
        m_afModifiers[k] = data.modifiers[k];
}

float CNeighbourhoodBuilding::GetEfficiency() const
{
    float e = CColonyObject::GetEfficiency();
    // Any nonzero flag adds its modifier once, and the sum is not limited: a home of type 2 with
    // flags 0, 1 and 2 gains 0.1 + 0.1 - 0.05 = 0.15.
    for (int k = 0; k < 8; ++k)
        if (m_abyNeighbourhood[k])
            e += m_afModifiers[k];
    return e;
}

void CNeighbourhoodBuilding::SetNeighbourhood(const BYTE flags[8])
{
    for (int k = 0; k < 8; ++k)
        m_abyNeighbourhood[k] = flags[k];
}

// The shops and factories: look by efficiency, then the building's tick.
int CNeighbourhoodBuilding::Update(int elapsed)
{
    if (m_bBuilding) {
        ConstructionStep(elapsed);
        // Going on to CBuilding::Update could run a second construction step in the same tick.
        return 1;
    }
    UpdateLook(GetEfficiency());
    return CBuilding::Update(elapsed);
}

void CNeighbourhoodBuilding::UpdateLook(float efficiency)
{
    // Both thresholds include their own value, and the later test overrides the earlier: 0.8 gives
    // look 1, 1.0 gives look 2.
    m_nMeshVariant = 0;
    if (efficiency >= 0.8f)
        m_nMeshVariant = 1;
    if (efficiency >= 1.0f)
        m_nMeshVariant = 2;
}

// ---- Homes -------------------------------------------------------------------------------

CHomeBase::CHomeBase(int x, int y, const SBuildingData& data)
    : CNeighbourhoodBuilding(x, y, data), m_fMaxResidents(data.maxResidents)
{
}

// Works out the efficiency once for both the residents and the look, so the look shows the state
// before this tick's repair and wear.
int CHomeBase::Update(int elapsed)
{
    if (m_bBuilding) {
        ConstructionStep(elapsed);
        return 1;
    }
    float e = GetEfficiency();
    // At efficiency 1 an elapsed of 10000 moves one resident; at 0.5 it moves half of one, whether
    // they come or leave.
    float d = static_cast<float>(elapsed) * 0.0001f * e;
    const float* factor = g_KingdomPolicy.factor;
    bool unhappy = factor[kFactorTax] < 0.2f || factor[kFactorWage] < 0.2f || factor[kFactorJobs] < 0.2f ||
                   factor[kFactorFood] < 0.2f || factor[kFactorWater] < 0.2f;
    // One policy factor below 0.2 is enough to drive residents out. A home that wears down to the
    // stopping point loses residents from the next tick on, because CBuilding::Update clears
    // m_bRunning only after this.
    if (unhappy || !m_bRunning)
        m_fResidents -= d;
    else
        m_fResidents += d;
    if (m_fResidents > m_fMaxResidents)
        m_fResidents = m_fMaxResidents;
    if (m_fResidents < 0)
        m_fResidents = 0;
    UpdateLook(e);
    return CBuilding::Update(elapsed);
}

CHome1::CHome1(int x, int y) : TBuildingClass(x, y, kHomes[0]) {}
CHome2::CHome2(int x, int y) : TBuildingClass(x, y, kHomes[1]) {}
CHome3::CHome3(int x, int y) : TBuildingClass(x, y, kHomes[2]) {}

// ---- Food, water, education, research ----------------------------------------------------

CFood1::CFood1(int x, int y) : TBuildingClass(x, y, kServices[0]) {}

// Names the mesh index itself because GetLook stays 0 for this class.
void CFood1::Draw() { DrawBuilding(ClassMesh(GetSeason() == 3 ? 1 : 0)); }

CFood2::CFood2(int x, int y)
    : TBuildingClass(x, y, kServices[1]), m_pGlass(std::make_unique<CGreenhouseGlass>()),
      m_fGlassPos{static_cast<float>(x * 100), static_cast<float>(y * 100), 0}
{
}

CFood2::~CFood2() = default;

void CFood2::Draw()
{
    DrawBuilding(GetMesh());
    // The glass goes over the finished building, with its placement still set.
    if (IsShownFinished())
        m_pGlass->Draw(static_cast<int>(m_fGlassPos[0]), static_cast<int>(m_fGlassPos[1]),
                       static_cast<int>(m_fGlassPos[2]));
}

CWater1::CWater1(int x, int y) : TBuildingClass(x, y, kServices[2]) {}
CWater2::CWater2(int x, int y) : TBuildingClass(x, y, kServices[3]) {}
CSchool::CSchool(int x, int y) : TBuildingClass(x, y, kServices[4]) {}
CLibrary::CLibrary(int x, int y) : TBuildingClass(x, y, kServices[5]) {}
CUniversity::CUniversity(int x, int y) : TBuildingClass(x, y, kServices[6]) {}
CResearchInstitute::CResearchInstitute(int x, int y) : TBuildingClass(x, y, kResearchInstitute) {}

// ---- CGreenhouseGlass --------------------------------------------------------------------

CGreenhouseGlass::CGreenhouseGlass()
{
    g_GlassRes.AddUser(kGlassFiles, 1);
}

CGreenhouseGlass::~CGreenhouseGlass()
{
    g_GlassRes.RemoveUser();
}

int CGreenhouseGlass::GetInstanceCount() { return g_GlassRes.users; }

void CGreenhouseGlass::Draw(int x, int y, int z)
{
    // The position is only stored; the mesh is drawn with the world placement that DrawBuilding
    // set just before.
    m_nX = x;
    m_nY = y;
    m_nZ = z;
    g_GlassRes.Load(kGlassFiles, 1);
    CDisplay* display = GetKingdomDisplay();
    CMesh* mesh = g_GlassRes.meshes[0].get();
    if (!display || !mesh)
        return;
    display->SetTexture(g_GlassRes.textures[0]);
    // Source and target both count in full, so black texels leave the picture unchanged. The scope
    // object lives to the end of the function and so covers the draw.
    CBlendScope blend(D3DBLEND_ONE, D3DBLEND_ONE, false);
    mesh->DrawCurrentTexture(0);
}
