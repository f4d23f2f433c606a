// The building base: staff, output and the per-tick life of a finished
// building (repair, hiring, dismissing, production, upkeep, collapse), the
// per-class statics every building class keeps, and the factory.
#pragma once

#include "client/colony/ObjectFiles.h"
#include "client/colony/Objects.h"
#include "client/colony/Prerequisites.h"

#include <memory>

// What a building's output feeds in the kingdom's sums.
enum class EOutputFeeds { None, Residents, Food, Water, Education, Money, Letom, Gas, Lidium, Power, Security };

// One row of a family table: the values a class changes from the object
// defaults. Costs (money, gas, lidium, letom 100) and upkeep (money, gas,
// letom, lidium 1) are the same for every class.
struct SBuildingData {
    int type;
    float maxDurability;
    float buildTime;
    float costForce;
    float upkeepPower;
    float weightDurability, weightStaff, weightOpinion;
    float outputPerSecond;  // output per tick unit is this / 600000
    float maxOutput;
    float staffNeeded;
    EOutputFeeds feeds;
    float viewDistance;
    int coverage;
    float maxResidents;
    float modifiers[8];  // by neighbourhood flag
    const char* helpText;  // UTF-8, or none
};

// The row of a class that works with staff: durability and staff weigh 0.4 each
// in its efficiency, opinion 0.2; it has no residents.
constexpr SBuildingData StaffedRow(int type, float maxDurability, float buildTime, float costForce, float upkeepPower,
                                   float perSecond, float maxOutput, float staffNeeded, EOutputFeeds feeds,
                                   float viewDistance, int coverage = 0, const float (*modifiers)[8] = nullptr,
                                   const char* helpText = nullptr)
{
    SBuildingData row = {type, maxDurability, buildTime, costForce, upkeepPower, 0.4f, 0.4f, 0.2f, perSecond,
                         maxOutput, staffNeeded, feeds, viewDistance, coverage, 0, {}, helpText};
    if (modifiers)
        for (int k = 0; k < 8; ++k)
            row.modifiers[k] = (*modifiers)[k];
    return row;
}

class CBuilding : public CColonyObject {
public:
    CBuilding(int x, int y, float outputRate, float maxOutput, float staffNeeded);
    // Takes the footprint of the class's files and the values of its family row.
    CBuilding(int x, int y, const SBuildingData& data);

    int Update(int elapsed) override;
    // The usual draw with the class mesh of the current look.
    void Draw() override;
    float GetStaff() const override { return m_fStaff; }
    void SetStaff(float staff) override { m_fStaff = staff; }
    float GetStaffNeeded() const override { return m_fStaffNeeded; }
    void ResetOutput() override { m_fOutput = 0; }
    // 0 for a building that needs no staff (the homes).
    float GetStaffRatio() const override;
    float GetOutput() const override { return m_fOutput; }
    void SetOutput(float output) override { m_fOutput = output; }

    float GetViewDistance() const override;
    const char* GetHelpText() const override;
    int GetCoverage() const override;
    // The slot of what the output feeds answers; the others 0.
    float GetLidiumOutput() override;
    float GetGasOutput() override;
    float GetLetomOutput() override;
    float GetFoodOutput() override;
    float GetWaterOutput() override;
    float GetPowerOutput() override;
    float GetMoneyOutput() override;
    float GetEducationOutput() override;
    float GetSecurityOutput() override;

    const SBuildingData* GetData() const { return m_pData; }
    // The look (mesh index) the class mesh is drawn with: 0 unless the class has three.
    virtual int GetLook() const { return 0; }

    float m_fMaxOutput;
    float m_fOutputRate;
    float m_fStaffNeeded;
    float m_fOutput = 0;
    float m_fStaff = 0;

protected:
    // The usual draw: the object draw while building or ruined, else the mesh
    // at height 4 with the road pad of the footprint.
    void DrawBuilding(CMesh* mesh);
    // True when the finished building was drawn (not building, not a ruin).
    bool IsShownFinished() const { return !m_bBuilding && m_bStanding; }

private:
    const SBuildingData* m_pData = nullptr;
};

// What every building class keeps for all of its objects.
struct SBuildingStatics {
    explicit SBuildingStatics(int type) : typeNumber(type) {}
    int typeNumber;
    char name[64] = {};
    int textures[3] = {};
    std::unique_ptr<CMesh> meshes[3];
    int instanceCount = 0;
    int standingCount = 0;
    bool loaded = false;

    // The first object of the class loads the name, textures and meshes.
    void Acquire(int type);
    // The textures and meshes, when not loaded yet and a kingdom display is there.
    void Load(int type);
    // The last object frees them.
    void ReleaseOne();
};

// The per-class slots, written once for all classes: Type is the factory
// type number, with which the class's type-number static starts.
template <class Derived, class Base, int Type>
class TBuildingClass : public Base {
public:
    static constexpr int kType = Type;

    template <class... Args>
    explicit TBuildingClass(Args&&... args) : Base(static_cast<Args&&>(args)...)
    {
        s_statics.Acquire(Type);
    }
    ~TBuildingClass() override { s_statics.ReleaseOne(); }

    void SetTypeNumber(int type) override { s_statics.typeNumber = type; }
    const char* GetName() const override { return s_statics.name; }
    CMesh* GetMesh() const override { return ClassMesh(this->GetLook()); }
    void AddStanding() override { ++s_statics.standingCount; }
    void RemoveStanding() override { --s_statics.standingCount; }
    BYTE GetTypeNumber() const override { return static_cast<BYTE>(s_statics.typeNumber); }
    bool CanBuild() const override { return MeetsPrerequisites(Type); }

    static int GetStandingCount() { return s_statics.standingCount; }
    static int GetInstanceCount() { return s_statics.instanceCount; }
    static int GetClassTypeNumber() { return s_statics.typeNumber; }
    // For tests: a kingdom started anew counts no standing buildings.
    static void ResetStandingCount() { s_statics.standingCount = 0; }

protected:
    static CMesh* ClassMesh(int index)
    {
        s_statics.Load(Type);
        return s_statics.meshes[index].get();
    }

private:
    static inline SBuildingStatics s_statics{Type};
};

// The Korean name (UTF-8) of the class of a type number 1-52; "" for another number.
const char* GetBuildingClassName(int type);

// Makes a new object of the class of a type number 1-52 at the cell and gives
// the class its type number; none for another number.
std::unique_ptr<CColonyObject> CreateBuilding(int type, int x, int y);
// Clears every class's standing count (tests start from an empty kingdom).
void ResetStandingCounts();
