/*
 * Draws the colony's objects in world space, where a map cell is 100 units wide, and runs the
 * building and collapse of buildings. Meshes and textures sit in file-level groups shared by all
 * objects of a kind; loading does nothing until a kingdom display exists, so drawing code asks for
 * it again before use. The season and camera angle are shared state that the drawing reads, so
 * both must be set before a frame is drawn. Clouds are only queued while objects draw, and a later
 * DrawQueue call draws them all and empties the queue.
 */
#include "client/colony/Objects.h"

#include "client/colony/ColonyFiles.h"
#include "client/colony/ColonyTextures.h"
#include "client/colony/Economy.h"
#include "client/colony/Mesh.h"
#include "client/colony/MessageLog.h"
#include "client/colony/ObjectFiles.h"
#include "client/gfx/Display.h"
#include "client/gfx/Math3D.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

int g_nSeason = 0;
float g_fFrameCameraAngle = 0;

// Before the shared smoke, which uses the smoke's resources.
SColonyResourceGroup g_SmokeRes, g_CloudRes, g_GeyserRes;

// The road pads, scaffolding and collapse smoke that every colony object shares.
struct SSharedResources {
    SColonyResourceGroup road, scaffold;
    std::unique_ptr<CSmokeAnim> smoke[2];
};
SSharedResources g_Shared;

// The cloud positions of the frame.
D3DVECTOR g_aCloudQueue[CCloudAnim::kQueueSize];
// Entries below this index are valid; DrawQueue sets it back to 0 without clearing the positions.
int g_nCloudQueued = 0;

CDisplay* Display() { return GetKingdomDisplay(); }

}  // namespace

int GetSeason() { return g_nSeason; }
// The mask keeps the season in 0-3, so it can index the four-entry season tables directly: 4
// becomes 0 and -1 becomes 3.
void SetSeason(int season) { g_nSeason = season & 3; }
float GetFrameCameraAngle() { return g_fFrameCameraAngle; }
void SetFrameCameraAngle(float angle) { g_fFrameCameraAngle = angle; }

// Drops the fraction toward zero, 2.9 to 2 and -2.9 to -2. A plain cast of NaN or of a value
// outside the int range is undefined, so NaN gives 0 and the rest is clamped to the nearest limit
// first.
int TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// ---- SColonyResourceGroup ----------------------------------------------------------------

void SColonyResourceGroup::Load(const SColonyFileGroup& files, int meshTextureCount)
{
    // Without a display the group stays unloaded, so a later call can still load it.
    if (loaded || !GetKingdomDisplay())
        return;
    // Set whatever the single loads give, so a file that fails is not tried again on each draw,
    // only after Free.
    loaded = true;
    // Textures come first because the meshes are made with their handles. Both lists end at the
    // first null name or at the array size.
    for (int i = 0; i < 8 && files.textures[i]; ++i)
        LoadKingdomTexture(&textures[i], files.textures[i], files.textureFlags);
    for (int i = 0; i < 6 && files.meshes[i]; ++i)
        LoadMesh(&meshes[i], files.meshes[i], textures, meshTextureCount);
}

// Lets go of the meshes before the textures they were made with, and clears the flag so that Load
// can fill the group again. The user count is left alone.
void SColonyResourceGroup::Free()
{
    for (auto& mesh : meshes)
        mesh.reset();
    for (int& texture : textures)
        ReleaseKingdomTexture(&texture);
    loaded = false;
}

void SColonyResourceGroup::AddUser(const SColonyFileGroup& files, int meshTextureCount)
{
    // Counted even when Load can do nothing yet, so each AddUser is matched by one RemoveUser.
    ++users;
    Load(files, meshTextureCount);
}

void SColonyResourceGroup::RemoveUser()
{
    if (--users > 0)
        return;
    // The last user frees the files; resetting to 0 keeps the count from going negative on an
    // extra call.
    users = 0;
    Free();
}

// Draws mesh 0 turned by the camera angle, with the texture of the given frame in place of the
// mesh's own. ONE/ONE blending adds the colours to the picture, so black leaves it unchanged. A
// frame outside 0-7 or a missing mesh draws nothing.
void SColonyResourceGroup::DrawBillboard(int frame, float x, float y, float z) const
{
    CDisplay* display = GetKingdomDisplay();
    CMesh* mesh = meshes[0].get();
    if (!display || !mesh || frame < 0 || frame >= 8)
        return;
    display->SetTexture(textures[frame]);
    SetWorldBillboard(x, y, z);
    CBlendScope blend(D3DBLEND_ONE, D3DBLEND_ONE, true);
    mesh->DrawCurrentTexture(0);
}

// ---- Drawing helpers ---------------------------------------------------------------------

CBlendScope::CBlendScope(DWORD source, DWORD destination, bool alphaTest) : m_bAlphaTest(alphaTest)
{
    CDisplay* display = Display();
    if (!display)
        return;
    display->GetRenderState(D3DRENDERSTATE_SRCBLEND, &m_dwSource);
    display->GetRenderState(D3DRENDERSTATE_DESTBLEND, &m_dwDestination);
    display->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    // Pixels with alpha below 64 of 255 are dropped, so the see-through parts of a texture are not
    // written.
    if (alphaTest) {
        display->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        display->SetRenderState(D3DRENDERSTATE_ALPHAREF, 64);
        display->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    }
    display->SetRenderState(D3DRENDERSTATE_SRCBLEND, source);
    display->SetRenderState(D3DRENDERSTATE_DESTBLEND, destination);
}

CBlendScope::~CBlendScope()
{
    CDisplay* display = Display();
    if (!display)
        return;
    if (m_bAlphaTest)
        display->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    display->SetRenderState(D3DRENDERSTATE_SRCBLEND, m_dwSource);
    display->SetRenderState(D3DRENDERSTATE_DESTBLEND, m_dwDestination);
    display->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
}

// Moves on by one frame at most per call, once more than 33 ms have passed, so a long pause skips
// no frames. lastFrame is the last index, not the count: 5 runs through 0-5. The unsigned
// subtraction stays right when the timer wraps: from 0xFFFFFFF0 to 0x20 is 48 ms.
void StepAnimation(DWORD* time, int* frame, int lastFrame)
{
    DWORD now = timeGetTime();
    if (now - *time > 33) {
        *frame = *frame >= lastFrame ? 0 : *frame + 1;
        *time = now;
    }
}

void SetWorldTranslation(float x, float y, float z)
{
    if (CDisplay* display = Display()) {
        D3DMATRIX world;
        MakeTranslation(&world, x, y, z);
        display->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    }
}

void SetWorldBillboard(float x, float y, float z)
{
    if (CDisplay* display = Display()) {
        D3DMATRIX translation, rotation, world;
        MakeTranslation(&translation, x, y, z);
        MakeRotationZMatrix(&rotation, GetFrameCameraAngle());
        // Turned in place, then moved to the position.
        MultiplyMatrix(&world, translation, rotation);
        display->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    }
}

// ---- CColonyObject -----------------------------------------------------------------------

int CColonyObject::s_nInstances = 0;

// The first object sets up what all of them share. The smoke positions given here do not matter,
// since DrawCollapsed places the smoke before each draw.
CColonyObject::CColonyObject(int x, int y) : m_nX(x), m_nY(y)
{
    ++s_nInstances;
    g_Shared.road.Load(kRoadFiles, 1);
    g_Shared.scaffold.Load(kScaffoldFiles, 1);
    if (!g_Shared.smoke[0]) {
        g_Shared.smoke[0] = std::make_unique<CSmokeAnim>(100, 100, 100);
        g_Shared.smoke[1] = std::make_unique<CSmokeAnim>(100, 100, 100);
    }
}

CColonyObject::~CColonyObject()
{
    // The last object frees the shared parts. Dropping the two smokes also gives up their use of
    // the smoke files.
    if (--s_nInstances == 0) {
        g_Shared.smoke[0].reset();
        g_Shared.smoke[1].reset();
        g_Shared.road.Free();
        g_Shared.scaffold.Free();
    }
}

void CColonyObject::SetFootprint(int w, int h, int levels)
{
    m_nW = w;
    m_nH = h;
    m_nLevels = levels;
    // The order must match the road meshes in kRoadFiles, as the index picks one of them. Width
    // and height are not interchangeable: 6x4 gives 3, while 4x6 is not listed and falls back to
    // 0, the 2x2 pad.
    static constexpr int kSizes[6][2] = {{2, 2}, {4, 4}, {6, 6}, {6, 4}, {8, 4}, {8, 8}};
    m_nFootprintIndex = 0;
    for (int i = 0; i < 6; ++i)
        if (kSizes[i][0] == w && kSizes[i][1] == h)
            m_nFootprintIndex = i;
}

// The group keeps ownership of the mesh, which goes away with the last colony object. Null means a
// bad index or a mesh that is not loaded.
CMesh* CColonyObject::GetRoadMesh(int footprintIndex)
{
    if (footprintIndex < 0 || footprintIndex > 5)
        return nullptr;
    g_Shared.road.Load(kRoadFiles, 1);
    return g_Shared.road.meshes[footprintIndex].get();
}

int CColonyObject::Update(int elapsed)
{
    ConstructionStep(elapsed);
    return 0;
}

// Advances a running construction and finishes it once: when progress has reached the build time,
// the first test turns every later call away.
void CColonyObject::ConstructionStep(int elapsed)
{
    if (!m_bRunning || !(m_fBuildProgress < m_fBuildTime))
        return;
    m_fBuildProgress += static_cast<float>(elapsed);
    // Technology adds a truncated bonus to the elapsed time: 100 at a rate of 0.25 counts as 125.
    m_fBuildProgress += static_cast<float>(
        TruncToInt(static_cast<double>(static_cast<float>(elapsed) * g_KingdomPolicy.GetTechnologyRate())));
    if (m_fBuildTime > 0)
        m_nScaffoldBlocks = TruncToInt(static_cast<double>(
            static_cast<float>(m_nW * m_nH * m_nLevels) * m_fBuildProgress / m_fBuildTime));
    if (m_fBuildTime <= m_fBuildProgress) {
        m_bBuilding = 0;
        AddStanding();
        m_fDurability = m_fMaxDurability;
        char line[CMessageLog::kLineSize];
        std::snprintf(line, sizeof line, K("%s 건물이 완성되었습니다."), GetName());
        g_MessageLog.AddMessage(line);
        if (const char* help = GetHelpText())
            g_MessageLog.AddMessage(help);
    }
}

// Starts the sinking; a second call does nothing, because m_bStanding is already cleared.
void CColonyObject::Collapse()
{
    if (!m_bStanding)
        return;
    // Tested before m_bBuilding is set below. ConstructionStep clears the flag when it calls
    // AddStanding, so a building still under construction has nothing to take back.
    if (!m_bBuilding)
        RemoveStanding();
    m_bStanding = 0;
    // Counter and total start equal, so the building begins at ground level and sinks as the
    // counter falls.
    m_nSinkCounter = m_nSinkTotal = 3000;
    m_bBuilding = 1;
    // Smoke offsets from the building's corner in world units: the centre and the quarter point. A
    // 6x4 building gets (300, 200) and (150, 100).
    m_nSmokeX[0] = m_nW * 100 / 2;
    m_nSmokeY[0] = m_nH * 100 / 2;
    m_nSmokeX[1] = m_nW * 50 / 2;
    m_nSmokeY[1] = m_nH * 50 / 2;
}

// Weighted sum of the durability ratio, the staffing ratio and the public opinion. A zero maximum
// or no staff needed makes that ratio 0 instead of dividing by zero. The result is not clamped.
float CColonyObject::GetEfficiency() const
{
    float durability = m_fMaxDurability != 0 ? m_fDurability / m_fMaxDurability : 0;
    float needed = GetStaffNeeded();
    float staff = needed > 0 ? GetStaff() / needed : 0;
    return durability * m_fWeightDurability + staff * m_fWeightStaff + g_KingdomPolicy.opinion * m_fWeightOpinion;
}

void CColonyObject::Draw() { DrawColonyObject(); }

// Draws the ruin or the scaffolding; a finished, standing building gets nothing from here.
void CColonyObject::DrawColonyObject()
{
    if (!m_bStanding && m_nSinkCounter > 0)
        DrawCollapsed();
    else if (m_bStanding && m_fBuildTime > m_fBuildProgress)
        DrawScaffolding();
}

void CColonyObject::DrawScaffolding()
{
    g_Shared.scaffold.Load(kScaffoldFiles, 1);
    CMesh* block = g_Shared.scaffold.meshes[0].get();
    if (!block || !Display())
        return;
    // Blocks fill level by level.
    int n = 0;
    for (int level = 0; level < m_nLevels; ++level)
        for (int i = 0; i < m_nW; ++i)
            for (int j = 0; j < m_nH; ++j) {
                // With 20 blocks on a 4x4 footprint, the first 16 fill level 0 and the other 4
                // form the first row along y on level 1.
                if (n < m_nScaffoldBlocks) {
                    SetWorldTranslation(static_cast<float>((m_nX + i) * 100), static_cast<float>((m_nY + j) * 100),
                                        static_cast<float>(level * 100));
                    block->Draw(0);
                }
                ++n;
            }
}

void CColonyObject::DrawCollapsed()
{
    if (!Display())
        return;
    // The remaining share, from 1 down to 0, sets the depth: 4 levels with 1500 of 3000 left lie
    // at 4 * (0.5 - 1) * 100 = -200. A zero total leaves the mesh at ground level.
    float sunk = m_nSinkTotal > 0 ? static_cast<float>(m_nSinkCounter) / static_cast<float>(m_nSinkTotal) : 1.0f;
    SetWorldTranslation(static_cast<float>(m_nX * 100), static_cast<float>(m_nY * 100),
                        static_cast<float>(m_nLevels) * (sunk - 1) * 100);
    if (CMesh* mesh = GetMesh())
        mesh->Draw(0);
    for (int k = 0; k < 2; ++k) {
        CSmokeAnim* smoke = g_Shared.smoke[k].get();
        if (!smoke)
            continue;
        // Every collapsing building borrows the same two smokes, so each is placed right before it
        // is drawn. The random height of 0-7 makes the smoke flicker.
        smoke->Place(m_nX * 100 + m_nSmokeX[k], m_nY * 100 + m_nSmokeY[k], std::rand() % 8);
        smoke->AnimateAndDraw();
    }
}

// ---- CSmokeAnim --------------------------------------------------------------------------

CSmokeAnim::CSmokeAnim(int x, int y, int z) : m_nX(x), m_nY(y), m_nZ(z)
{
    g_SmokeRes.AddUser(kSmokeFiles, 6);
}

CSmokeAnim::~CSmokeAnim()
{
    g_SmokeRes.RemoveUser();
}

void CSmokeAnim::Place(int x, int y, int z)
{
    m_nX = x;
    m_nY = y;
    m_nZ = z;
}

void CSmokeAnim::AnimateAndDraw()
{
    StepAnimation(&m_dwTime, &m_nFrame, 5);
    g_SmokeRes.Load(kSmokeFiles, 6);
    g_SmokeRes.DrawBillboard(m_nFrame, static_cast<float>(m_nX), static_cast<float>(m_nY), static_cast<float>(m_nZ));
}

// ---- CCloudAnim --------------------------------------------------------------------------

CCloudAnim::CCloudAnim() : m_nFrame(std::rand() % 5)
{
    g_CloudRes.AddUser(kCloudFiles, 5);
}

CCloudAnim::~CCloudAnim()
{
    g_CloudRes.RemoveUser();
}

// Static, so an object can queue a cloud without owning an animation. Positions beyond kQueueSize
// are dropped silently.
void CCloudAnim::QueueCloud(float x, float y, float z)
{
    if (g_nCloudQueued >= kQueueSize)
        return;
    g_aCloudQueue[g_nCloudQueued++] = D3DVECTOR{x, y, z};
}

int CCloudAnim::GetQueuedCount() { return g_nCloudQueued; }

D3DVECTOR CCloudAnim::GetQueued(int index)
{
    return index >= 0 && index < g_nCloudQueued ? g_aCloudQueue[index] : D3DVECTOR{};
}

// Call once per frame, after the objects have queued their clouds. One frame counter serves the
// whole queue, so all clouds show the same picture. If the call is left out, old positions stay
// and fill the queue.
void CCloudAnim::DrawQueue()
{
    StepAnimation(&m_dwTime, &m_nFrame, 4);
    for (int i = 0; i < g_nCloudQueued; ++i)
        DrawCloud(m_nFrame, g_aCloudQueue[i]);
    g_nCloudQueued = 0;
}

void CCloudAnim::DrawCloud(int frame, const D3DVECTOR& position)
{
    if (frame < 0 || frame > 4)
        return;
    m_fX = position.x;
    m_fY = position.y;
    m_fZ = position.z;
    g_CloudRes.Load(kCloudFiles, 5);
    g_CloudRes.DrawBillboard(frame, position.x, position.y, position.z);
}

// ---- CGeyser -----------------------------------------------------------------------------

// Starts at the factory number, so a map made before any geyser exists marks its cells 52.
int CGeyser::s_nTypeNumber = 52;

CGeyser::CGeyser(int x, int y) : CColonyObject(x, y)
{
    SetFootprint(6, 4, 1);
    // Held to keep the cloud files in use while a geyser exists; Draw itself goes through the
    // static queue.
    m_pCloud = std::make_unique<CCloudAnim>();
    g_GeyserRes.AddUser(kGeyserFiles, 2);
}

CGeyser::~CGeyser()
{
    m_pCloud.reset();
    g_GeyserRes.RemoveUser();
}

const char* CGeyser::GetName() const { return K("간헐천"); }

CMesh* CGeyser::GetMesh() const
{
    g_GeyserRes.Load(kGeyserFiles, 2);
    return g_GeyserRes.meshes[0].get();
}

// Makes the geyser visible again, as Draw skips it while m_bFree is 0, and hands back its type
// number.
int CGeyser::Release()
{
    m_bFree = 1;
    return s_nTypeNumber;
}

void CGeyser::Draw()
{
    if (!m_bFree)
        return;
    CDisplay* display = Display();
    CMesh* mesh = GetMesh();
    if (display && mesh) {
        SetWorldTranslation(static_cast<float>(m_nX * 100), static_cast<float>(m_nY * 100), 10);
        // The season's texture replaces the ones the mesh was made with; SetSeason keeps the index
        // within the four.
        display->SetTexture(g_GeyserRes.textures[GetSeason()]);
        mesh->DrawCurrentTexture(0);
    }
    // The centre of the 6x4 footprint, 600 by 400 units, at height 100. It is queued even when the
    // mesh could not be drawn.
    CCloudAnim::QueueCloud(static_cast<float>(m_nX * 100 + 300), static_cast<float>(m_nY * 100 + 200), 100);
}

// ---- Nature ------------------------------------------------------------------------------

namespace {

// One nature class's meshes by season, each with the textures loaded for it.
struct SNatureResources {
    // Three per season is the largest count in the nature tables, used by the stone.
    int textures[4][3] = {};
    std::unique_ptr<CMesh> meshes[4];
    bool loaded = false;

    void Load(const SNatureFiles& files)
    {
        if (loaded || !GetKingdomDisplay())
            return;
        loaded = true;
        for (int s = 0; s < 4; ++s) {
            int count = files.textureCount[s];
            // Each season loads its own run of the file list. Stone in autumn starts at 0 with 3
            // textures, so it loads the spring files again into its own slots, and Free can
            // release every slot separately.
            for (int t = 0; t < count; ++t)
                LoadKingdomTexture(&textures[s][t], files.textures[files.textureFirst[s] + t], files.textureFlags);
            meshes[s] = LoadNatureMesh(files.meshes[s], textures[s], count);
        }
    }
    void Free()
    {
        for (auto& mesh : meshes)
            mesh.reset();
        for (auto& season : textures)
            for (int& texture : season)
                ReleaseKingdomTexture(&texture);
        loaded = false;
    }
    CMesh* Get(int season) const { return meshes[season & 3].get(); }
};

SNatureResources g_Mountain, g_Forest, g_Stone, g_LakeBed, g_LakeWater;

// The barrier link marker's frames and its two link meshes.
struct SLinkResources {
    int textures[8] = {};
    std::unique_ptr<CMesh> alongX, alongY;
    bool loaded = false;

    void Load()
    {
        if (loaded || !GetKingdomDisplay())
            return;
        loaded = true;
        for (int i = 0; i < 8; ++i)
            LoadKingdomTexture(&textures[i], colony_files::kLinkTextures[i], kColonyKeyedTexture);
        // Made with the first frame only; the marker sets the current frame's texture before
        // drawing.
        LoadMesh(&alongX, colony_files::kLinkAlongX, textures, 1);
        LoadMesh(&alongY, colony_files::kLinkAlongY, textures, 1);
    }
    void Free()
    {
        alongX.reset();
        alongY.reset();
        for (int& texture : textures)
            ReleaseKingdomTexture(&texture);
        loaded = false;
    }
};
SLinkResources g_Link;

}  // namespace

std::unique_ptr<CMesh> LoadNatureMesh(const char* name, const int* textures, int count)
{
    std::unique_ptr<CMesh> mesh;
    LoadMesh(&mesh, name, textures, count);
    return mesh;
}

// Nature and link files have no user count, so they stay loaded until this call. Objects still
// alive remain usable, because their Draw loads the files again.
void FreeNatureResources()
{
    g_Mountain.Free();
    g_Forest.Free();
    g_Stone.Free();
    g_LakeBed.Free();
    g_LakeWater.Free();
    g_Link.Free();
}

CNatureObject::CNatureObject(int x, int y, int kind) : m_nX(x), m_nY(y), m_nKind(kind) {}

// Stores the matrix even without a display. The height of 1 lifts the mesh just above the zero
// level.
void CNatureObject::PlaceWorld()
{
    MakeTranslation(&m_world, static_cast<float>(m_nX * 100), static_cast<float>(m_nY * 100), 1);
    if (CDisplay* display = Display())
        display->SetTransform(D3DTRANSFORMSTATE_WORLD, &m_world);
}

void CNatureObject::DrawSeasonMesh(const CMesh* mesh)
{
    if (!mesh || !Display())
        return;
    PlaceWorld();
    mesh->Draw(0);
}

CMountain::CMountain(int x, int y) : CNatureObject(x, y, 2) { g_Mountain.Load(kMountainFiles); }

void CMountain::Draw()
{
    g_Mountain.Load(kMountainFiles);
    DrawSeasonMesh(g_Mountain.Get(GetSeason()));
}

CStone::CStone(int x, int y) : CNatureObject(x, y, 1) { g_Stone.Load(kStoneFiles); }

void CStone::Draw()
{
    g_Stone.Load(kStoneFiles);
    DrawSeasonMesh(g_Stone.Get(GetSeason()));
}

CForest::CForest(int x, int y) : CNatureObject(x, y, 3) { g_Forest.Load(kForestFiles); }

void CForest::Draw()
{
    g_Forest.Load(kForestFiles);
    CDisplay* display = Display();
    CMesh* mesh = g_Forest.Get(GetSeason());
    if (!mesh || !display)
        return;
    PlaceWorld();
    DWORD ambient = 0;
    display->GetLightState(D3DLIGHTSTATE_AMBIENT, &ambient);
    // Full white ambient light for the forest alone; the old value is put back below so that later
    // meshes keep their lighting.
    display->SetLightState(D3DLIGHTSTATE_AMBIENT, 0xFFFFFFFF);
    {
        CBlendScope blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true);
        mesh->Draw(0);
    }
    display->SetLightState(D3DLIGHTSTATE_AMBIENT, ambient);
}

CLake::CLake(int x, int y) : CNatureObject(x, y, 0)
{
    g_LakeBed.Load(kLakeBedFiles);
    g_LakeWater.Load(kLakeWaterFiles);
}

void CLake::Draw()
{
    g_LakeBed.Load(kLakeBedFiles);
    g_LakeWater.Load(kLakeWaterFiles);
    int season = GetSeason();
    if (!Display())
        return;
    PlaceWorld();
    // The bed must be drawn first, since the water only adds its colour to what is already there.
    if (CMesh* bed = g_LakeBed.Get(season))
        bed->Draw(0);
    if (CMesh* water = g_LakeWater.Get(season)) {
        CBlendScope blend(D3DBLEND_ONE, D3DBLEND_ONE, false);
        water->Draw(0);
    }
}

// The numbers match the kind each constructor passes to CNatureObject, so both places must change
// together. An unknown kind gives null; otherwise the caller owns the object.
std::unique_ptr<CNatureObject> CreateNatureObject(int kind, int x, int y)
{
    switch (kind) {
    case 0: return std::make_unique<CLake>(x, y);
    case 1: return std::make_unique<CStone>(x, y);
    case 2: return std::make_unique<CMountain>(x, y);
    case 3: return std::make_unique<CForest>(x, y);
    default: return nullptr;
    }
}

// ---- CBarrierLinkMarker ------------------------------------------------------------------

void CBarrierLinkMarker::SetCell(int x, int y, BYTE bits)
{
    m_nX = x;
    m_nY = y;
    m_byBits = bits;
}

void CBarrierLinkMarker::Draw()
{
    StepAnimation(&m_dwTime, &m_nFrame, 7);
    g_Link.Load();
    CDisplay* display = Display();
    if (!display)
        return;
    SetWorldTranslation(static_cast<float>(m_nX * 100), static_cast<float>(m_nY * 100), 65);
    CBlendScope blend(D3DBLEND_ONE, D3DBLEND_ONE, true);
    display->SetTexture(g_Link.textures[m_nFrame]);
    // The two bits are independent, so a cell linked both ways draws both meshes with the same
    // frame.
    if ((m_byBits & kLinkX) && g_Link.alongX)
        g_Link.alongX->DrawCurrentTexture(0);
    if ((m_byBits & kLinkY) && g_Link.alongY)
        g_Link.alongY->DrawCurrentTexture(0);
}
