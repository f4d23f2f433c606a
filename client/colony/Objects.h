// The objects of the kingdom's object table (buildings and geysers), the
// resources they share, the small billboard animations, the nature objects
// and the barrier link marker.
#pragma once

#include "client/colony/Mesh.h"
#include "platform/D3D.h"
#include "platform/Windows.h"

#include <memory>

struct SColonyFileGroup;

// Textures and meshes of one group of files, loaded together and freed
// together. Loading waits for a kingdom display: objects made before there is
// one load their resources when they first draw.
struct SColonyResourceGroup {
    int textures[8] = {};
    std::unique_ptr<CMesh> meshes[6];
    bool loaded = false;
    int users = 0;

    // Every texture, and every mesh made with the first meshTextureCount of
    // them; nothing when loaded already or without a kingdom display.
    void Load(const SColonyFileGroup& files, int meshTextureCount);
    void Free();
    // One more object uses the group: it is loaded if it is not yet.
    void AddUser(const SColonyFileGroup& files, int meshTextureCount);
    // The last user frees it.
    void RemoveUser();
    // Mesh 0 with texture `frame`, turned to the camera at (x, y, z), added
    // onto the picture with black keyed out (smoke, clouds, fire).
    void DrawBillboard(int frame, float x, float y, float z) const;
};

// Season index 0-3 (spring, summer, autumn, winter) kept by the scene's clock.
int GetSeason();
void SetSeason(int season);
// The camera angle of the frame being drawn: billboards turn by it to face the camera.
float GetFrameCameraAngle();
void SetFrameCameraAngle(float angle);

// Saturating float-to-int truncation toward zero: NaN gives 0, values beyond
// the int range give its ends.
int TruncToInt(double value);

class CColonyObject {
public:
    CColonyObject(int x, int y);
    // Frees the shared resources when the last object goes.
    virtual ~CColonyObject();
    CColonyObject(const CColonyObject&) = delete;
    CColonyObject& operator=(const CColonyObject&) = delete;

    // The virtual operations in slot order.
    virtual void SetTypeNumber(int type) = 0;
    virtual const char* GetName() const = 0;
    virtual const char* GetHelpText() const { return nullptr; }
    virtual float GetViewDistance() const { return 0; }
    virtual void Draw();
    virtual CMesh* GetMesh() const = 0;
    virtual int Update(int elapsed);
    virtual void AddStanding() = 0;
    virtual void RemoveStanding() = 0;
    virtual void Occupy() {}
    // The geyser answers its type number; every other object 0.
    virtual int Release() { return 0; }
    virtual BYTE GetTypeNumber() const = 0;
    virtual bool CanBuild() const { return true; }
    virtual float GetEfficiency() const;
    // The footprint's centre cell (integer halves of the size).
    int GetCentreX() const { return m_nX + m_nW / 2; }
    int GetCentreY() const { return m_nY + m_nH / 2; }
    virtual float GetLidiumOutput() { return 0; }
    virtual float GetGasOutput() { return 0; }
    virtual float GetLetomOutput() { return 0; }
    virtual float GetFoodOutput() { return 0; }
    virtual float GetWaterOutput() { return 0; }
    virtual float GetPowerOutput() { return 0; }
    virtual float GetMoneyOutput() { return 0; }
    virtual float GetEducationOutput() { return 0; }
    virtual float GetSecurityOutput() { return 0; }
    virtual int GetCoverage() const { return 0; }
    virtual float GetResidents() const { return 0; }
    virtual float GetStaff() const = 0;
    virtual void SetStaff(float staff) = 0;
    virtual float GetStaffNeeded() const = 0;
    virtual bool WantsNeighbourhood() const { return false; }
    virtual void SetNeighbourhood(const BYTE flags[8]) {}
    virtual void ResetOutput() {}
    virtual float GetStaffRatio() const { return 0; }
    virtual float GetOutput() const = 0;
    virtual void SetOutput(float output) = 0;

    void SetFootprint(int w, int h, int levels);
    // Turns a standing object into a ruin. Only a finished building leaves the
    // standing count: one still under construction was never counted.
    void Collapse();
    // The construction step; also run by the buildings' Update while building.
    void ConstructionStep(int elapsed);
    // Scaffolding while under construction, the sunk ruin after a collapse.
    void DrawColonyObject();
    // The road pad mesh of a footprint index 0-5 (none without resources).
    static CMesh* GetRoadMesh(int footprintIndex);
    static int GetInstanceCount() { return s_nInstances; }

    BYTE m_bStanding = 1;
    int m_nSinkCounter = 0;
    int m_nSinkTotal = 0;
    int m_nX, m_nY;
    int m_nW = 0, m_nH = 0, m_nLevels = 0;
    int m_nFootprintIndex = 0;
    int m_nSmokeX[2] = {}, m_nSmokeY[2] = {};
    int m_nScaffoldBlocks = 0;
    BYTE m_bRunning = 1;
    BYTE m_bRepair = 0;
    BYTE m_bBuilding = 1;
    int m_nId = 0;
    float m_fDurability = 0;
    float m_fBuildProgress = 0;
    float m_fMaxDurability = 10000;
    float m_fBuildTime = 10000;
    float m_fCostMoney = 1000, m_fCostForce = 3, m_fCostGas = 17, m_fCostLidium = 178, m_fCostLetom = 200;
    float m_fUpkeepMoney = 1, m_fUpkeepPower = 30, m_fUpkeepGas = 1, m_fUpkeepLetom = 1, m_fUpkeepLidium = 1;
    float m_fWeightDurability = 0.6f, m_fWeightStaff = 0.2f, m_fWeightOpinion = 0.2f;

private:
    void DrawScaffolding();
    void DrawCollapsed();

    static int s_nInstances;
};

// Saves the source and destination blends and switches alpha blending on with
// the given factors (and the alpha test, greater-or-equal 64, when asked); the
// destructor switches both off and restores the blends.
class CBlendScope {
public:
    CBlendScope(DWORD source, DWORD destination, bool alphaTest);
    ~CBlendScope();
    CBlendScope(const CBlendScope&) = delete;
    CBlendScope& operator=(const CBlendScope&) = delete;

private:
    DWORD m_dwSource = 0, m_dwDestination = 0;
    bool m_bAlphaTest;
};

// The animations' clock: more than 33 ms after *time the frame moves on
// (after lastFrame back to 0) and *time becomes now.
void StepAnimation(DWORD* time, int* frame, int lastFrame);

// Sets the world transform to the translation (x, y, z).
void SetWorldTranslation(float x, float y, float z);
// Sets the world transform to a billboard at (x, y, z) turned by the frame's camera angle.
void SetWorldBillboard(float x, float y, float z);

class CSmokeAnim {
public:
    CSmokeAnim(int x, int y, int z);
    ~CSmokeAnim();
    CSmokeAnim(const CSmokeAnim&) = delete;
    CSmokeAnim& operator=(const CSmokeAnim&) = delete;
    void Place(int x, int y, int z);
    void AnimateAndDraw();
    int GetFrame() const { return m_nFrame; }

private:
    DWORD m_dwTime = 0;
    int m_nFrame = 0;
    int m_nX, m_nY, m_nZ;
};

class CCloudAnim {
public:
    static constexpr int kQueueSize = 500;
    CCloudAnim();
    ~CCloudAnim();
    CCloudAnim(const CCloudAnim&) = delete;
    CCloudAnim& operator=(const CCloudAnim&) = delete;

    // Appends to the frame's cloud queue; dropped when 500 are queued.
    static void QueueCloud(float x, float y, float z);
    static int GetQueuedCount();
    static D3DVECTOR GetQueued(int index);
    // Advances the cloud frame every 33 ms, draws one cloud at every queued
    // position and empties the queue.
    void DrawQueue();
    void DrawCloud(int frame, const D3DVECTOR& position);

private:
    DWORD m_dwTime = 0;
    int m_nFrame;
    float m_fX = 0, m_fY = 0, m_fZ = 0;
};

class CGeyser final : public CColonyObject {
public:
    CGeyser(int x, int y);
    ~CGeyser() override;

    void SetTypeNumber(int type) override { s_nTypeNumber = type; }
    const char* GetName() const override;
    void Draw() override;
    CMesh* GetMesh() const override;
    int Update(int elapsed) override { return 0; }
    void AddStanding() override {}
    void RemoveStanding() override {}
    void Occupy() override { m_bFree = 0; }
    int Release() override;
    BYTE GetTypeNumber() const override { return static_cast<BYTE>(s_nTypeNumber); }
    float GetStaff() const override { return 0; }
    void SetStaff(float) override {}
    float GetStaffNeeded() const override { return 0; }
    float GetOutput() const override { return 0; }
    void SetOutput(float) override {}

    bool IsFree() const { return m_bFree != 0; }
    static int GetClassTypeNumber() { return s_nTypeNumber; }

private:
    BYTE m_bFree = 1;
    std::unique_ptr<CCloudAnim> m_pCloud;
    static int s_nTypeNumber;
};

// Mountain, forest, stone and lake: drawn by season from meshes their class
// loads with its first object. FreeNatureResources releases them all.
class CNatureObject {
public:
    CNatureObject(int x, int y, int kind);
    virtual ~CNatureObject() = default;
    CNatureObject(const CNatureObject&) = delete;
    CNatureObject& operator=(const CNatureObject&) = delete;

    virtual int GetX() const { return m_nX; }
    virtual int GetY() const { return m_nY; }
    virtual void Draw() = 0;
    virtual int GetKind() const { return m_nKind; }

protected:
    // Places the world transform at the object's corner.
    void PlaceWorld();
    // Places the object and draws the mesh of the season with its textures.
    void DrawSeasonMesh(const CMesh* mesh);

    D3DMATRIX m_world{};
    int m_nX, m_nY;
    int m_nKind;
};

// Reads a whole mesh file through the kingdom file source; none when it is
// missing or refused.
std::unique_ptr<CMesh> LoadNatureMesh(const char* name, const int* textures, int count);
// Frees the nature and barrier link resources (the kingdom does, before the display goes).
void FreeNatureResources();

class CMountain final : public CNatureObject {
public:
    CMountain(int x, int y);
    void Draw() override;
};

class CForest final : public CNatureObject {
public:
    CForest(int x, int y);
    void Draw() override;
};

class CStone final : public CNatureObject {
public:
    CStone(int x, int y);
    void Draw() override;
};

class CLake final : public CNatureObject {
public:
    CLake(int x, int y);
    void Draw() override;
};

// Makes the nature object of a kind (0 lake, 1 stone, 2 mountain, 3 forest); none for another kind.
std::unique_ptr<CNatureObject> CreateNatureObject(int kind, int x, int y);

class CBarrierLinkMarker {
public:
    // Bits: 2 link along x, 4 link along y.
    static constexpr BYTE kLinkX = 2, kLinkY = 4;
    CBarrierLinkMarker() = default;
    void SetCell(int x, int y, BYTE bits);
    void Draw();
    int GetFrame() const { return m_nFrame; }

private:
    DWORD m_dwTime = 0;
    int m_nFrame = 0;
    int m_nX = 0, m_nY = 0;
    BYTE m_byBits = 0;
};
