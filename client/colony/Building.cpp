/*
 * Runs the tick of a finished building and manages the meshes and textures its class shares.
 * Update goes in a fixed order: wear check, repair, staff, production, upkeep; a stopped building
 * leaves after its staff step. Staff, money and materials move between the building and the one
 * global policy, so buildings updated earlier draw on the stocks first. The output getters report
 * the result by what the row feeds. The class statics load with the first object, or later once a
 * display exists, and are freed with the last.
 */
#include "client/colony/Building.h"

#include "client/colony/ColonyTextures.h"
#include "client/colony/Economy.h"
#include "client/colony/Mesh.h"
#include "platform/Text.h"

#include <cstring>

// Output per second at efficiency 1 over the 600,000 tick units of a second.
static constexpr float kTicksPerSecond = 600000.0f;

CBuilding::CBuilding(int x, int y, float outputRate, float maxOutput, float staffNeeded)
    : CColonyObject(x, y), m_fMaxOutput(maxOutput), m_fOutputRate(outputRate), m_fStaffNeeded(staffNeeded)
{
}

// Turns the row's output per second into output per tick unit: 3000 / 600000 = 0.005. The other
// constructor leaves m_pData null, and the getters that read the row then answer 0 or null.
CBuilding::CBuilding(int x, int y, const SBuildingData& data)
    : CBuilding(x, y, data.outputPerSecond / kTicksPerSecond, data.maxOutput, data.staffNeeded)
{
    // Only the address is kept, so the row must outlive the building.
    m_pData = &data;
    // Keeps the index inside kBuildingFiles; another type gets no footprint from here.
    if (data.type >= 1 && data.type <= 51) {
        const SBuildingFiles& files = kBuildingFiles[data.type];
        SetFootprint(files.w, files.h, files.levels);
    }
    m_fMaxDurability = data.maxDurability;
    m_fBuildTime = data.buildTime;
    m_fCostMoney = m_fCostGas = m_fCostLidium = m_fCostLetom = 100;
    m_fCostForce = data.costForce;
    m_fUpkeepMoney = m_fUpkeepGas = m_fUpkeepLetom = m_fUpkeepLidium = 1;
    m_fUpkeepPower = data.upkeepPower;
    m_fWeightDurability = data.weightDurability;
    m_fWeightStaff = data.weightStaff;
    m_fWeightOpinion = data.weightOpinion;
}

float CBuilding::GetStaffRatio() const { return m_fStaffNeeded > 0 ? m_fStaff / m_fStaffNeeded : 0; }

int CBuilding::Update(int elapsed)
{
    CKingdomPolicy& policy = g_KingdomPolicy;
    if (m_bBuilding) {
        ConstructionStep(elapsed);
        return 1;
    }
    // A maximum of 0 counts as fully worn, which also avoids the division. The ratio is taken
    // before the repair, so a repair in the same tick does not undo the stop, and nothing in this
    // function sets m_bRunning again.
    float worn = m_fMaxDurability != 0 ? m_fDurability / m_fMaxDurability : 0;
    if (worn <= 0.2f)
        m_bRunning = 0;

    if (m_bRepair) {
        // The missing durability in whole percent; each percent costs 5 money. With 60 of 80 left,
        // n is 25: 125 money buys about 20 durability. When money runs short the repair stays
        // partial and m_bRepair stays set for the next tick.
        int n = TruncToInt(static_cast<double>((1 - worn) * 100));
        // Durability above the maximum makes n negative; nothing is paid then, and the cap below
        // ends the repair.
        if (n < 0 || n > 100)
            n = 0;
        for (int i = 0; i < n; ++i)
            if (policy.money > 5) {
                policy.money -= 5;
                m_fDurability += m_fMaxDurability * 0.01f;
            }
        if (m_fDurability >= m_fMaxDurability) {
            m_bRepair = 0;
            m_fDurability = m_fMaxDurability;
        }
    }

    // The most people that may move in or out in one tick: an elapsed of 10000 moves one.
    float step = static_cast<float>(elapsed) * 0.0001f;
    if (!m_bRunning) {
        // Stopped: the staff leave, nothing is made and nothing paid.
        if (m_fStaff > 0) {
            if (m_fStaff > step) {
                policy.freePopulation += step;
                m_fStaff -= step;
            } else {
                policy.freePopulation += m_fStaff;
                m_fStaff = 0;
            }
        }
        return 0;
    }

    // Hiring may overshoot, and the surplus goes back. With 49.5 of 50 staff, step 1 and 10 free
    // people, the staff reach 50.5, then 50, and 9.5 people stay free.
    if (policy.freePopulation > 0 && m_fStaffNeeded > m_fStaff) {
        if (policy.freePopulation > step) {
            m_fStaff += step;
            policy.freePopulation -= step;
        } else {
            m_fStaff += policy.freePopulation;
            policy.freePopulation = 0;
        }
        if (m_fStaff > m_fStaffNeeded) {
            policy.freePopulation += m_fStaff - m_fStaffNeeded;
            m_fStaff = m_fStaffNeeded;
        }
    }

    // A negative free population is a shortage that staffed buildings must fill. At -0.4 with 20
    // staff and step 1, the staff fall to 19 and the free population rises to 0.6; that 0.6
    // returns, leaving 19.6 and 0.
    if (policy.freePopulation < 0 && m_fStaff > 0) {
        if (m_fStaff > step) {
            m_fStaff -= step;
            policy.freePopulation += step;
        } else {
            policy.freePopulation += m_fStaff;
            m_fStaff = 0;
        }
        // What this dismissal gave beyond the shortage stays in the building;
        // outside this branch it would hand every free person to whoever comes first.
        if (policy.freePopulation > 0) {
            m_fStaff += policy.freePopulation;
            policy.freePopulation = 0;
        }
    }

    // Asked for after the staff have moved, so this tick's hiring already counts. The call is
    // virtual and includes a neighbourhood bonus where the class has one.
    float efficiency = GetEfficiency();
    // Below 30 percent staff nothing is added, but output made earlier stays.
    if (GetStaffRatio() >= 0.3f) {
        m_fOutput += static_cast<float>(elapsed) * m_fOutputRate * efficiency;
        if (m_fOutput > m_fMaxOutput)
            m_fOutput = m_fMaxOutput;
        if (m_fOutput < 0)
            m_fOutput = 0;
    }

    // Upkeep: each item only when strictly below the stock; an unpaid one wears
    // the building and ends the step.
    if (m_fUpkeepMoney < policy.money) {
        policy.money -= m_fUpkeepMoney;
    } else {
        // Letom, gas and lidium are not charged once the money payment fails. Durability of
        // exactly 0 collapses the building here; in the loop below it has to fall under 0.
        m_fDurability -= 1;
        if (m_fDurability <= 0) {
            m_fDurability = 0;
            Collapse();
        }
        return 0;
    }
    float* stocks[3] = {&policy.letom, &policy.gas, &policy.lidium};
    // Must keep the order of stocks, since both arrays share one index.
    float upkeep[3] = {m_fUpkeepLetom, m_fUpkeepGas, m_fUpkeepLidium};
    for (int i = 0; i < 3; ++i) {
        if (upkeep[i] < *stocks[i]) {
            *stocks[i] -= upkeep[i];
            continue;
        }
        // Items earlier in the order stay paid: a building short of gas has already used its
        // letom.
        m_fDurability -= 1;
        if (m_fDurability < 0) {
            m_fDurability = 0;
            Collapse();
        }
        return 0;
    }
    return 0;
}

void CBuilding::Draw() { DrawBuilding(GetMesh()); }

void CBuilding::DrawBuilding(CMesh* mesh)
{
    if (m_bBuilding) {
        DrawColonyObject();
        return;
    }
    if (!GetKingdomDisplay())
        return;
    // This placement serves the mesh and the road pad, and stays set for what a class draws on
    // top, such as the glass of CFood2.
    SetWorldTranslation(static_cast<float>(m_nX * 100), static_cast<float>(m_nY * 100), 4);
    if (mesh)
        mesh->Draw(0);
    if (CMesh* road = GetRoadMesh(m_nFootprintIndex))
        road->Draw(0);
}

float CBuilding::GetViewDistance() const { return m_pData ? m_pData->viewDistance : 0; }

const char* CBuilding::GetHelpText() const { return m_pData && m_pData->helpText ? K(m_pData->helpText) : nullptr; }

int CBuilding::GetCoverage() const { return m_pData ? m_pData->coverage : 0; }

namespace {

// Accepts a null row, so a building made without one feeds nothing.
bool Feeds(const SBuildingData* data, EOutputFeeds feeds) { return data && data->feeds == feeds; }

}  // namespace

// The resource and security terms count whatever the building's state.
float CBuilding::GetLidiumOutput()
{
    // The development term does not depend on production: at a rate of 0.25 a building with output
    // 20 gives 45, and an empty one still gives 25.
    return Feeds(m_pData, EOutputFeeds::Lidium) ? g_KingdomPolicy.GetDevelopmentRate() * 100 + GetOutput() : 0;
}
float CBuilding::GetGasOutput()
{
    return Feeds(m_pData, EOutputFeeds::Gas) ? g_KingdomPolicy.GetDevelopmentRate() * 100 + GetOutput() : 0;
}
float CBuilding::GetLetomOutput()
{
    return Feeds(m_pData, EOutputFeeds::Letom) ? g_KingdomPolicy.GetDevelopmentRate() * 100 + GetOutput() : 0;
}
float CBuilding::GetSecurityOutput()
{
    return Feeds(m_pData, EOutputFeeds::Security) ? g_KingdomPolicy.GetMilitaryRate() * 100 + GetOutput() : 0;
}
float CBuilding::GetFoodOutput() { return Feeds(m_pData, EOutputFeeds::Food) ? GetOutput() : 0; }
float CBuilding::GetWaterOutput() { return Feeds(m_pData, EOutputFeeds::Water) ? GetOutput() : 0; }
float CBuilding::GetPowerOutput() { return Feeds(m_pData, EOutputFeeds::Power) ? GetOutput() : 0; }
float CBuilding::GetMoneyOutput() { return Feeds(m_pData, EOutputFeeds::Money) ? GetOutput() : 0; }
float CBuilding::GetEducationOutput() { return Feeds(m_pData, EOutputFeeds::Education) ? GetOutput() : 0; }

// ---- Per-class statics -------------------------------------------------------------------

void SBuildingStatics::Acquire(int type)
{
    // The name is filled once and survives the last release. At most 63 bytes are copied into the
    // zeroed buffer, so it stays terminated.
    ++instanceCount;
    if (!name[0]) {
        const char* text = K(GetBuildingClassName(type));
        std::strncpy(name, text, sizeof name - 1);
    }
    Load(type);
}

void SBuildingStatics::Load(int type)
{
    // Called again on each mesh request, so a class whose first object came before the display
    // still gets its meshes later.
    if (loaded || !GetKingdomDisplay() || type < 1 || type > 51)
        return;
    // Set before the files are read, so a failed file is not tried again until the last object has
    // gone.
    loaded = true;
    const SBuildingFiles& files = kBuildingFiles[type];
    // Textures load before the meshes because each mesh is given the whole set. Both lists end at
    // their first null entry.
    int count = 0;
    for (int i = 0; i < 3 && files.textures[i]; ++i)
        LoadKingdomTexture(&textures[count++], files.textures[i], 0);
    for (int i = 0; i < 3 && files.meshes[i]; ++i)
        LoadMesh(&meshes[i], files.meshes[i], textures, count);
}

void SBuildingStatics::ReleaseOne()
{
    if (--instanceCount > 0)
        return;
    instanceCount = 0;
    for (auto& mesh : meshes)
        mesh.reset();
    for (int& texture : textures)
        ReleaseKingdomTexture(&texture);
    // Lets the next object of the class load everything again.
    loaded = false;
}
