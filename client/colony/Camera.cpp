/*
 * Keeps an eye point in orbit around a target and builds the matrices that the scene is drawn
 * with. Changes of angle, pitch or distance go through Rebuild, which works the eye out again from
 * the target; moves shift eye and target by the same amount and so need no rebuild. The combined
 * matrix is left in a global for other code to read.
 */
#include "client/colony/Camera.h"

#include "client/gfx/Math3D.h"

#include <cmath>

// Identity until the first call of MakeWorldViewProjection.
D3DMATRIX g_KingdomViewProj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void MakeWorldViewProjection(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection)
{
    // MultiplyMatrix (out, a, b) is b x a.
    D3DMATRIX worldView;
    MultiplyMatrix(&worldView, view, world);
    MultiplyMatrix(&g_KingdomViewProj, projection, worldView);
}

void MakeSceneProjection(D3DMATRIX* out, float fieldOfView, float nearZ, float farZ, float viewHeight,
                         float viewWidth)
{
    // A width of 0 would divide by zero, so the aspect falls back to 1.
    MakeProjectionMatrix(out, fieldOfView, viewWidth != 0 ? viewHeight / viewWidth : 1.0f, nearZ, farZ);
}

CKingdomCamera::CKingdomCamera() { Rebuild(); }

void CKingdomCamera::SetTarget(float x, float y, float z)
{
    // Moving by the difference carries the eye along, so the orbit offset stays as it was.
    MoveX(x - m_target.x);
    MoveY(y - m_target.y);
    MoveZ(z - m_target.z);
}

void CKingdomCamera::MoveX(float d)
{
    m_eye.x += d;
    m_target.x += d;
}

void CKingdomCamera::MoveY(float d)
{
    m_eye.y += d;
    m_target.y += d;
}

void CKingdomCamera::MoveZ(float d)
{
    m_eye.z += d;
    m_target.z += d;
}

void CKingdomCamera::SetAngle(float angle)
{
    m_fAngle = angle;
    Rebuild();
}

void CKingdomCamera::SetDistance(float distance)
{
    m_fDistance = distance;
    Rebuild();
}

void CKingdomCamera::SetPitch(float pitch)
{
    m_fPitch = pitch;
    Rebuild();
}

void CKingdomCamera::Rotate(bool positive)
{
    m_fAngle += positive ? kDegree : -kDegree;
    Rebuild();
}

void CKingdomCamera::Tilt(bool up)
{
    // A pitch that SetPitch left above the limit, say 80 degrees, comes back to 75 on the next
    // upward tilt.
    if (up)
        m_fPitch = m_fPitch >= kMaxPitch ? kMaxPitch : m_fPitch + kDegree;
    else if (m_fPitch > kDegree)
        m_fPitch -= kDegree;
    Rebuild();
}

void CKingdomCamera::Zoom(bool out)
{
    // The limit is tested before the step: 4950 still zooms out to 5050.
    if (out) {
        if (m_fDistance < kMaxDistance)
            m_fDistance += kZoomStep;
    } else if (m_fDistance > kMinDistance) {
        m_fDistance -= kZoomStep;
    }
    Rebuild();
}

void CKingdomCamera::Pan(float direction, bool negative)
{
    double dx = std::cos(direction) * m_dPanSpeed, dy = std::sin(direction) * m_dPanSpeed;
    if (negative) {
        dx = -dx;
        dy = -dy;
    }
    const double x = m_target.x + dx, y = m_target.y + dy;
    // A step that leaves the map in x is dropped whole; one that leaves it only in y still makes
    // its x part, so the target slides along that edge.
    if (!(x >= 0 && x < kMapSize))
        return;
    MoveX(static_cast<float>(dx));
    if (y >= 0 && y < kMapSize)
        MoveY(static_cast<float>(dy));
}

// At angle 0 and pan speed 60 this moves the target by (60, 0), and PanAlong moves it by about (0,
// 60).
void CKingdomCamera::PanAcross(bool negative) { Pan(m_fAngle, negative); }

void CKingdomCamera::PanAlong(bool negative) { Pan(m_fAngle + 1.5707964f, negative); }

void CKingdomCamera::BuildView(D3DMATRIX* out) const { MakeLookAtMatrix(out, m_eye, m_target, m_up); }

void CKingdomCamera::Rebuild()
{
    MakeRotationXMatrix(&m_rotationX, m_fPitch);
    MakeRotationZMatrix(&m_rotationZ, m_fAngle);
    // rotation X x rotation Z: the offset turns up by the pitch, then about z.
    MultiplyMatrix(&m_product, m_rotationZ, m_rotationX);
    D3DVECTOR offset{};
    // With the starting values (pitch 45 degrees, distance 3000, angle 0) the offset is about (0,
    // 2121, 2121).
    TransformPoint(&offset, {0, m_fDistance, 0}, m_product);
    m_eye = {m_target.x + offset.x, m_target.y + offset.y, m_target.z + offset.z};
}
