/*
 * Draws textured meshes at a position on the kingdom display, plus a ground layer made of a base
 * mesh and one of four seasonal surfaces. A marker loads its texture and mesh once, takes its
 * place from SetPos, and on Draw or Spin rebuilds the world matrix and hands it to DrawAt. Spin
 * also advances a time-based angle that the marker keeps between calls. DrawSeasonGround uses the
 * same DrawAt path for the ground meshes.
 */
#include "client/colony/Marker.h"

#include "client/colony/ColonyFiles.h"
#include "client/colony/ColonyTextures.h"
#include "client/colony/Mesh.h"
#include "client/gfx/Display.h"
#include "client/gfx/Math3D.h"
#include "platform/Windows.h"

namespace {

constexpr float kTurnStep = 0.13962634f;  // 8 degrees
constexpr DWORD kTurnPeriodMs = 33;

void DrawAt(const CMesh* mesh, const D3DMATRIX& world)
{
    CDisplay* display = GetKingdomDisplay();
    // A mesh that failed to load is null here and is skipped without an error.
    if (!display || !mesh)
        return;
    // SetTransform gets the address of a local copy because the caller's matrix is const.
    D3DMATRIX m = world;
    display->SetTransform(D3DTRANSFORMSTATE_WORLD, &m);
    mesh->Draw(0);
}

}  // namespace

CKingdomMarker::CKingdomMarker(const char* meshName, const char* textureName)
{
    LoadKingdomTexture(&m_nTexture, textureName);
    // The texture goes first: the mesh copies the handle's value while it is built, so a later
    // change to m_nTexture would not reach it.
    LoadMesh(&m_pMesh, meshName, &m_nTexture, 1);
    MakeIdentityMatrix(&m_world);
    m_dwLastTurn = timeGetTime();
}

CKingdomMarker::~CKingdomMarker()
{
    // The mesh holds the texture's handle, so it goes before the texture is released.
    m_pMesh.reset();
    ReleaseKingdomTexture(&m_nTexture);
}

void CKingdomMarker::SetPos(int x, int y, int z)
{
    m_nX = x;
    m_nY = y;
    m_nZ = z;
}

void CKingdomMarker::Draw()
{
    MakeTranslation(&m_world, static_cast<float>(m_nX), static_cast<float>(m_nY), static_cast<float>(m_nZ));
    DrawAt(m_pMesh.get(), m_world);
}

void CKingdomMarker::Spin()
{
    const DWORD now = timeGetTime();
    // The unsigned difference stays right when timeGetTime wraps. A late call turns by a single
    // step, however much time has passed.
    if (now - m_dwLastTurn > kTurnPeriodMs) {
        m_fAngle += kTurnStep;
        m_dwLastTurn = now;
    }
    D3DMATRIX translation, rotation;
    MakeTranslation(&translation, static_cast<float>(m_nX), static_cast<float>(m_nY), static_cast<float>(m_nZ));
    MakeRotationZMatrix(&rotation, m_fAngle);
    // rotation x translation: turned in place, then moved to the position.
    MultiplyMatrix(&m_world, translation, rotation);
    DrawAt(m_pMesh.get(), m_world);
}

CSeasonGround::CSeasonGround()
{
    LoadKingdomTexture(&m_nGroundTexture, colony_files::kGroundTexture);
    LoadMesh(&m_pGround, colony_files::kGroundMesh, &m_nGroundTexture, 1);
    for (int s = 0; s < 4; ++s) {
        LoadKingdomTexture(&m_anSeasonTexture[s], colony_files::kSeasonGroundTextures[s]);
        LoadMesh(&m_apSeason[s], colony_files::kSeasonGroundMeshes[s], &m_anSeasonTexture[s], 1);
    }
}

CSeasonGround::~CSeasonGround()
{
    m_pGround.reset();
    ReleaseKingdomTexture(&m_nGroundTexture);
    for (int s = 0; s < 4; ++s) {
        m_apSeason[s].reset();
        ReleaseKingdomTexture(&m_anSeasonTexture[s]);
    }
}

const CMesh* CSeasonGround::GetSeason(int season) const
{
    // A season outside 0-3 gives null, which DrawAt skips, so the base ground is still drawn.
    return season >= 0 && season < 4 ? m_apSeason[season].get() : nullptr;
}

void DrawSeasonGround(const CSeasonGround& ground, int season)
{
    D3DMATRIX world;
    MakeTranslation(&world, 0, 0, 1);
    DrawAt(ground.GetGround(), world);
    DrawAt(ground.GetSeason(season), world);
}
