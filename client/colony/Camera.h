// The colony camera: an eye orbiting a target on the 128 x 128-cell map (100
// world units a cell, z up) at a distance, a pitch and an angle, with the
// limits the keys move it within.
#pragma once

#include "platform/D3D.h"

// The frame's world x view x projection (ground projection and picking read it).
extern D3DMATRIX g_KingdomViewProj;
// g_KingdomViewProj = world x view x projection.
void MakeWorldViewProjection(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection);
// The projection of a view of the size: aspect = height / width.
void MakeSceneProjection(D3DMATRIX* out, float fieldOfView, float nearZ, float farZ, float viewHeight,
                         float viewWidth);

class CKingdomCamera {
public:
    static constexpr float kDegree = 0.017453292f;
    static constexpr float kMaxPitch = 1.3089969847f;  // 75 degrees
    static constexpr float kMinDistance = 1500, kMaxDistance = 5000, kZoomStep = 100;
    static constexpr float kMapSize = 12800;  // world units

    // Up (0, 0, 1), target (0, 0, 0), angle 0, pitch 45 degrees, distance 3000,
    // pan speed 60.
    CKingdomCamera();

    void SetTarget(float x, float y, float z);
    void MoveX(float d);
    void MoveY(float d);
    void MoveZ(float d);
    const D3DVECTOR* GetTarget() const { return &m_target; }
    const D3DVECTOR* GetEye() const { return &m_eye; }
    float GetAngle() const { return m_fAngle; }
    float GetPitch() const { return m_fPitch; }
    float GetDistance() const { return m_fDistance; }
    double GetPanSpeed() const { return m_dPanSpeed; }
    void SetAngle(float angle);
    void SetDistance(float distance);
    // Changes the pitch directly (tests and the previews); Tilt keeps the limits.
    void SetPitch(float pitch);
    // One degree about z, positive: counter-clockwise seen from above.
    void Rotate(bool positive);
    void Tilt(bool up);
    void Zoom(bool out);
    // Along the view's direction on the ground (across) or at right angles to
    // it (along); a step that would take the target off the map is not made.
    void PanAcross(bool negative);
    void PanAlong(bool negative);
    void BuildView(D3DMATRIX* out) const;

private:
    void Rebuild();
    void Pan(float direction, bool negative);

    D3DVECTOR m_up{0, 0, 1};
    D3DVECTOR m_eye{};
    D3DVECTOR m_target{};
    D3DMATRIX m_rotationX{}, m_rotationZ{}, m_product{};
    float m_fAngle = 0;
    float m_fPitch = 0.7853982f;
    float m_fDistance = 3000;
    double m_dPanSpeed = 60;
};
