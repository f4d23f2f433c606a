// The 51 building classes by family, with their bases: the homes, the
// shops and factories (looks and neighbourhood bonus), and the animations
// some of them own.
#pragma once

#include "client/colony/Building.h"

#include <memory>

// A building whose efficiency takes a bonus from its neighbourhood and whose
// look (0, 1 or 2) follows its efficiency: the homes, shops and factories.
class CNeighbourhoodBuilding : public CBuilding {
public:
    // Copies the row's eight modifiers into the object. The flags start at 0, so there is no bonus
    // until SetNeighbourhood is called.
    CNeighbourhoodBuilding(int x, int y, const SBuildingData& data);

    // Under construction: the construction step (1). Otherwise the look from
    // the efficiency, then the building's tick.
    int Update(int elapsed) override;
    // Overrides the base efficiency, so the bonus also changes what CBuilding::Update produces,
    // not only the look.
    float GetEfficiency() const override;
    bool WantsNeighbourhood() const override { return true; }
    // Replaces all eight flags at once. The parameter is really a pointer, so the caller must
    // supply at least eight bytes.
    void SetNeighbourhood(const BYTE flags[8]) override;
    // GetMesh passes this to ClassMesh as an index into the three class meshes, so it must stay
    // within 0 to 2.
    int GetLook() const override { return m_nMeshVariant; }

    // Flag k switches on m_afModifiers[k], so both arrays must keep the same order.
    BYTE m_abyNeighbourhood[8] = {};
    // Renewed in each finished tick; draws in between keep the last look.
    int m_nMeshVariant = 0;
    float m_afModifiers[8] = {};

protected:
    // Look 0; 1 from efficiency 0.8; 2 from 1.0.
    void UpdateLook(float efficiency);
};

// A home has residents where other buildings have output. They grow or shrink in its own Update,
// because the production step of CBuilding never runs without staff.
class CHomeBase : public CNeighbourhoodBuilding {
public:
    CHomeBase(int x, int y, const SBuildingData& data);

    // Repeats the construction test and the look step rather than calling the direct base's
    // Update, so that one efficiency value serves both residents and look.
    int Update(int elapsed) override;
    float GetResidents() const override { return m_fResidents; }
    // Code that reads or sets output through the base class reaches the residents here, not
    // m_fOutput.
    float GetOutput() const override { return m_fResidents; }
    void SetOutput(float output) override { m_fResidents = output; }

    // Comes from the row: 500, 1000 or 2000 for the three homes.
    float m_fMaxResidents;
    // A new home starts empty. At efficiency 1 and 0.0001 residents per unit, the first home needs
    // 5000000 tick units to reach its 500.
    float m_fResidents = 0;
};

// Adds no behaviour of its own: tick, bonus and look all come from CNeighbourhoodBuilding.
class CShopBase : public CNeighbourhoodBuilding {
public:
    CShopBase(int x, int y, const SBuildingData& data) : CNeighbourhoodBuilding(x, y, data) {}
};

class CFactoryBase : public CNeighbourhoodBuilding {
public:
    CFactoryBase(int x, int y, const SBuildingData& data);
    ~CFactoryBase() override;
    // The usual draw; a factory with a cloud smokes while its look is 2.
    void Draw() override;

protected:
    // Gives the factory its cloud, (dx, dy, 305) from its corner in world units.
    void StartCloud(int dx, int dy);

private:
    // Starts out null, so a factory has no cloud until one is given to it.
    std::unique_ptr<CCloudAnim> m_pCloud;
    float m_fCloudPos[3] = {};
};

// The glass over food 2, drawn additively.
class CGreenhouseGlass {
public:
    CGreenhouseGlass();
    ~CGreenhouseGlass();
    // A copy would not call AddUser, yet its destructor would call RemoveUser, and the shared
    // count would fall too low.
    CGreenhouseGlass(const CGreenhouseGlass&) = delete;
    CGreenhouseGlass& operator=(const CGreenhouseGlass&) = delete;
    // Expects the world placement to be set already; the arguments do not move the mesh.
    void Draw(int x, int y, int z);
    // Reads the user count of the shared group. Only this class uses that group, so the count is
    // the number of living glass objects.
    static int GetInstanceCount();

private:
    int m_nX = 0, m_nY = 0, m_nZ = 0;
};

// The fire of gas well 3.
class CFireAnim {
public:
    CFireAnim(int x, int y, int z);
    ~CFireAnim();
    // Copying is barred for the same reason as with the glass: the user count must match the
    // living objects.
    CFireAnim(const CFireAnim&) = delete;
    CFireAnim& operator=(const CFireAnim&) = delete;
    // Advances the frame every 33 ms and draws the fire billboard at the position.
    void AnimateAndDraw(const float position[3]);
    int GetFrame() const { return m_nFrame; }
    static int GetInstanceCount();

private:
    // The clock and frame belong to each fire, so two wells need not show the same frame; only the
    // textures are shared.
    DWORD m_dwTime = 0;
    int m_nFrame = 0;
    // Set once by the constructor; drawing uses the position passed to AnimateAndDraw.
    int m_nX, m_nY, m_nZ;
};

// Homes and services.
class CHome1 final : public TBuildingClass<CHome1, CHomeBase, 1> {
public:
    CHome1(int x, int y);
};
// Each class names itself as the first template argument, which gives it statics of its own even
// where the base is the same. The number must equal the type in its row: here 2, as in kHomes[1].
class CHome2 final : public TBuildingClass<CHome2, CHomeBase, 2> {
public:
    CHome2(int x, int y);
};
class CHome3 final : public TBuildingClass<CHome3, CHomeBase, 3> {
public:
    CHome3(int x, int y);
};
// The season is read at each draw, so a change shows at once without a tick.
class CFood1 final : public TBuildingClass<CFood1, CBuilding, 4> {
public:
    CFood1(int x, int y);
    // The winter mesh while the season is winter.
    void Draw() override;
};
// The base constructor takes the class resources before the glass is made, and the glass is
// destroyed before they are released.
class CFood2 final : public TBuildingClass<CFood2, CBuilding, 5> {
public:
    CFood2(int x, int y);
    ~CFood2() override;
    void Draw() override;

private:
    std::unique_ptr<CGreenhouseGlass> m_pGlass;
    // The building's corner, 100 world units to a cell, at height 0.
    float m_fGlassPos[3];
};
class CWater1 final : public TBuildingClass<CWater1, CBuilding, 6> {
public:
    CWater1(int x, int y);
};
class CWater2 final : public TBuildingClass<CWater2, CBuilding, 7> {
public:
    CWater2(int x, int y);
};
class CSchool final : public TBuildingClass<CSchool, CBuilding, 8> {
public:
    CSchool(int x, int y);
};
class CLibrary final : public TBuildingClass<CLibrary, CBuilding, 9> {
public:
    CLibrary(int x, int y);
};
class CUniversity final : public TBuildingClass<CUniversity, CBuilding, 10> {
public:
    CUniversity(int x, int y);
};
// Has a row of its own, changed from the shared service row, so that staff do not count in its
// efficiency.
class CResearchInstitute final : public TBuildingClass<CResearchInstitute, CBuilding, 11> {
public:
    CResearchInstitute(int x, int y);
};

// Commerce and industry.
class CShop1 final : public TBuildingClass<CShop1, CShopBase, 12> {
public:
    CShop1(int x, int y);
};
class CShop2 final : public TBuildingClass<CShop2, CShopBase, 13> {
public:
    CShop2(int x, int y);
};
class CShop3 final : public TBuildingClass<CShop3, CShopBase, 14> {
public:
    CShop3(int x, int y);
};
class CFactory1 final : public TBuildingClass<CFactory1, CFactoryBase, 15> {
public:
    CFactory1(int x, int y);
};
class CFactory2 final : public TBuildingClass<CFactory2, CFactoryBase, 16> {
public:
    CFactory2(int x, int y);
};
class CFactory3 final : public TBuildingClass<CFactory3, CFactoryBase, 17> {
public:
    CFactory3(int x, int y);
};
// Derives straight from CBuilding, as the next two classes do: no neighbourhood bonus, and the
// look stays 0.
class CCooperative final : public TBuildingClass<CCooperative, CBuilding, 18> {
public:
    CCooperative(int x, int y);
};
class CStorage final : public TBuildingClass<CStorage, CBuilding, 19> {
public:
    CStorage(int x, int y);
};
class CLogisticsCentre final : public TBuildingClass<CLogisticsCentre, CBuilding, 20> {
public:
    CLogisticsCentre(int x, int y);
};

// Special buildings.
class CItemStorage final : public TBuildingClass<CItemStorage, CBuilding, 21> {
public:
    CItemStorage(int x, int y);
};
// The only one of the special and culture buildings whose row has a help text and a view distance.
class CBank final : public TBuildingClass<CBank, CBuilding, 22> {
public:
    CBank(int x, int y);
};
class CItemWorkshop final : public TBuildingClass<CItemWorkshop, CBuilding, 23> {
public:
    CItemWorkshop(int x, int y);
};
class CWarriorLab final : public TBuildingClass<CWarriorLab, CBuilding, 24> {
public:
    CWarriorLab(int x, int y);
};
class CPriestLab final : public TBuildingClass<CPriestLab, CBuilding, 25> {
public:
    CPriestLab(int x, int y);
};
class CEsperLab final : public TBuildingClass<CEsperLab, CBuilding, 26> {
public:
    CEsperLab(int x, int y);
};

// Resource buildings and power plants.
class CLetom1 final : public TBuildingClass<CLetom1, CBuilding, 27> {
public:
    CLetom1(int x, int y);
};
class CLetom2 final : public TBuildingClass<CLetom2, CBuilding, 28> {
public:
    CLetom2(int x, int y);
};
class CLetom3 final : public TBuildingClass<CLetom3, CBuilding, 29> {
public:
    CLetom3(int x, int y);
};
class CGas1 final : public TBuildingClass<CGas1, CBuilding, 30> {
public:
    CGas1(int x, int y);
};
class CGas2 final : public TBuildingClass<CGas2, CBuilding, 31> {
public:
    CGas2(int x, int y);
};
class CGas3 final : public TBuildingClass<CGas3, CBuilding, 32> {
public:
    CGas3(int x, int y);
    ~CGas3() override;
    void Draw() override;
    // The building keeps ownership; the pointer is valid only while the building lives.
    const CFireAnim* GetFire() const { return m_pFire.get(); }

private:
    std::unique_ptr<CFireAnim> m_pFire;
    float m_fFirePos[3];
};
class CLidium1 final : public TBuildingClass<CLidium1, CBuilding, 33> {
public:
    CLidium1(int x, int y);
};
class CLidium2 final : public TBuildingClass<CLidium2, CBuilding, 34> {
public:
    CLidium2(int x, int y);
};
class CLidium3 final : public TBuildingClass<CLidium3, CBuilding, 35> {
public:
    CLidium3(int x, int y);
};
// Its row feeds power, so GetPowerOutput answers for it and GetLidiumOutput gives 0.
class CLidiumPlant1 final : public TBuildingClass<CLidiumPlant1, CBuilding, 36> {
public:
    CLidiumPlant1(int x, int y);
    ~CLidiumPlant1() override;
    void Draw() override;

private:
    // Lives as long as the plant. Draw queues the cloud through a static function with the
    // position below, and only for a finished, standing building.
    std::unique_ptr<CCloudAnim> m_pCloud;
    float m_fCloudPos[3];
};
class CLidiumPlant2 final : public TBuildingClass<CLidiumPlant2, CBuilding, 37> {
public:
    CLidiumPlant2(int x, int y);
};

// Military buildings.
class CPoliceStation final : public TBuildingClass<CPoliceStation, CBuilding, 38> {
public:
    CPoliceStation(int x, int y);
};
// Needs only 10 staff for up to 200 output, so production starts with 3.
class CWatchTower final : public TBuildingClass<CWatchTower, CBuilding, 39> {
public:
    CWatchTower(int x, int y);
};
class CPsychicBarricade final : public TBuildingClass<CPsychicBarricade, CBuilding, 40> {
public:
    CPsychicBarricade(int x, int y);
};
class CBunker final : public TBuildingClass<CBunker, CBuilding, 41> {
public:
    CBunker(int x, int y);
};
class CTurret final : public TBuildingClass<CTurret, CBuilding, 42> {
public:
    CTurret(int x, int y);
};
class CPsychicBattery final : public TBuildingClass<CPsychicBattery, CBuilding, 43> {
public:
    CPsychicBattery(int x, int y);
};
// Has the widest coverage in the military table, 30, and the largest maximum output, 500.
class CObelisk final : public TBuildingClass<CObelisk, CBuilding, 44> {
public:
    CObelisk(int x, int y);
};
class CDnaLab final : public TBuildingClass<CDnaLab, CBuilding, 45> {
public:
    CDnaLab(int x, int y);
};
// Hires up to 20 staff and pays upkeep like the others, but its maximum of 0 leaves it without
// output.
class CBarrack final : public TBuildingClass<CBarrack, CBuilding, 46> {
public:
    CBarrack(int x, int y);
};
class CTrainingCamp final : public TBuildingClass<CTrainingCamp, CBuilding, 47> {
public:
    CTrainingCamp(int x, int y);
};

// Culture buildings.
class CPark final : public TBuildingClass<CPark, CBuilding, 48> {
public:
    CPark(int x, int y);
};
class CPlaza final : public TBuildingClass<CPlaza, CBuilding, 49> {
public:
    CPlaza(int x, int y);
};
class CStatue final : public TBuildingClass<CStatue, CBuilding, 50> {
public:
    CStatue(int x, int y);
};
// Type 51 is the last number for which CBuilding looks up a footprint and files; a higher one
// needs those range checks widened.
class CHeavenlyMusic final : public TBuildingClass<CHeavenlyMusic, CBuilding, 51> {
public:
    CHeavenlyMusic(int x, int y);
};
