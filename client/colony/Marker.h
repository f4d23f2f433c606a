// The kingdom's 3D markers (the selection marker turning over the chosen
// building, the cover over a region not owned) and the seasonal ground.
#pragma once

#include "platform/D3D.h"

#include <memory>

class CMesh;

class CKingdomMarker {
public:
    // Loads the mesh and its texture through the kingdom display and file source.
    CKingdomMarker(const char* meshName, const char* textureName);
    virtual ~CKingdomMarker();
    CKingdomMarker(const CKingdomMarker&) = delete;
    CKingdomMarker& operator=(const CKingdomMarker&) = delete;

    virtual int GetX() const { return m_nX; }
    virtual int GetY() const { return m_nY; }
    // Draws the mesh at the position, unturned.
    virtual void Draw();
    void SetPos(int x, int y, int z);
    // Turns by 8 degrees every 33 ms about the vertical through the position and draws.
    void Spin();
    float GetAngle() const { return m_fAngle; }
    bool HasMesh() const { return m_pMesh != nullptr; }

private:
    std::unique_ptr<CMesh> m_pMesh;
    int m_nTexture = 0;
    D3DMATRIX m_world{};
    int m_nX = 0, m_nY = 0, m_nZ = 0;
    float m_fAngle = 0;
    DWORD m_dwLastTurn = 0;
};

// The ground meshes: the map's base and the surface of each season.
class CSeasonGround {
public:
    CSeasonGround();
    ~CSeasonGround();
    CSeasonGround(const CSeasonGround&) = delete;
    CSeasonGround& operator=(const CSeasonGround&) = delete;
    const CMesh* GetGround() const { return m_pGround.get(); }
    const CMesh* GetSeason(int season) const;

private:
    std::unique_ptr<CMesh> m_pGround;
    std::unique_ptr<CMesh> m_apSeason[4];
    int m_nGroundTexture = 0;
    int m_anSeasonTexture[4] = {};
};

// world = translation (0, 0, 1); the ground mesh, then the season's (0-3).
void DrawSeasonGround(const CSeasonGround& ground, int season);
