/*
 * Fills in Direct3D and DirectDraw structures and does the matrix, vector and quaternion
 * arithmetic for the 3D side. Points are row vectors multiplied from the left, so a matrix keeps
 * its translation in _41 to _43. Angles are in radians. The builders write into storage owned by
 * the caller, and the look-at and projection builders leave it unchanged when they refuse their
 * input.
 */
#include "client/gfx/Math3D.h"

#include <cmath>
#include <cstring>
#include <utility>

// The nested capability blocks carry size fields of their own, which have to be set after the
// memset along with the outer one.
void InitDeviceDesc(D3DDEVICEDESC* desc)
{
    std::memset(desc, 0, sizeof(*desc));
    desc->dwSize = kD3dDeviceDescSize;
    desc->dtcTransformCaps.dwSize = 8;
    desc->dlcLightingCaps.dwSize = 16;
    desc->dpcLineCaps.dwSize = 56;
    desc->dpcTriCaps.dwSize = 56;
}

// DirectDraw reads only the fields that flags announces, so caps counts only if flags includes
// DDSD_CAPS.
void PrepareSurfaceDesc(DDSURFACEDESC2* desc, DWORD flags, DWORD caps)
{
    std::memset(desc, 0, sizeof(*desc));
    desc->dwSize = kDdSurfaceDescSize;
    desc->dwFlags = flags;
    desc->ddsCaps.dwCaps = caps;
    desc->ddpfPixelFormat.dwSize = kDdPixelFormatSize;
}

// The clip volume runs from -1 to 1 in x, from 1 at the top down to -1 in y, and from 0 to 1 in
// depth, the range MakeProjectionMatrix produces.
void InitViewport(D3DVIEWPORT2* vp, DWORD x, DWORD y, DWORD width, DWORD height)
{
    std::memset(vp, 0, sizeof(*vp));
    vp->dwSize = 44;
    vp->dwX = x;
    vp->dwY = y;
    vp->dwWidth = width;
    vp->dwHeight = height;
    vp->dvClipX = -1.0f;
    vp->dvClipY = 1.0f;
    vp->dvClipWidth = 2.0f;
    vp->dvClipHeight = 2.0f;
    vp->dvMinZ = 0.0f;
    vp->dvMaxZ = 1.0f;
}

void InitMaterial(D3DMATERIAL* m, float r, float g, float b)
{
    std::memset(m, 0, sizeof(*m));
    m->dwSize = 80;
    m->diffuse = {r, g, b, 0};
    m->ambient = {r, g, b, 0};
    m->dwRampSize = 16;
}

// The same vector goes into position and direction because the type decides which one Direct3D
// uses: a point light its position, a directional light its direction. Fields not set here, such
// as range and attenuation, stay 0.
void InitLight(D3DLIGHT* light, D3DLIGHTTYPE type, float x, float y, float z)
{
    std::memset(light, 0, sizeof(*light));
    light->dwSize = 76;
    light->dltType = type;
    light->dcvColor = {1.0f, 1.0f, 1.0f, 0};
    light->dvPosition = {x, y, z};
    light->dvDirection = {x, y, z};
}

// Nonzero flags in the hardware description select video memory, zero flags system memory. A null
// device or a failed query gives 0, which is neither.
DWORD GetDeviceMemoryType(IDirect3DDevice3* device)
{
    D3DDEVICEDESC hw, hel;
    InitDeviceDesc(&hw);
    InitDeviceDesc(&hel);
    if (!device || FAILED(device->GetCaps(&hw, &hel)))
        return 0;
    return hw.dwFlags ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
}

IDirectDraw4* GetDirectDrawFromDevice(IDirect3DDevice3*)
{
    // Surfaces of the stand-in do not tell their DirectDraw object.
    return nullptr;
}

// With a null argument a temporary DirectDraw object is created just for the query. Any failure
// gives 0.
DWORD GetDisplayBitDepth(IDirectDraw4* directDraw)
{
    IDirectDraw4* dd = directDraw;
    IDirectDraw* first = nullptr;
    if (!dd) {
        if (FAILED(DirectDrawCreate(nullptr, &first, nullptr)))
            return 0;
        if (FAILED(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd)))) {
            first->Release();
            return 0;
        }
        // The queried interface holds its own reference, so the first one can go at once.
        first->Release();
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = kDdSurfaceDescSize;
    DWORD bits = SUCCEEDED(dd->GetDisplayMode(&desc)) ? desc.ddpfPixelFormat.dwRGBBitCount : 0;
    // Only the temporary object is released; the caller's keeps its reference count.
    if (!directDraw)
        dd->Release();
    return bits;
}

void MakeIdentityMatrix(D3DMATRIX* m) { *m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Builds three perpendicular unit axes from the viewing direction and the up hint. Fails when eye
// and target practically coincide, as there is then no direction.
HRESULT MakeLookAtMatrix(D3DMATRIX* m, const D3DVECTOR& eye, const D3DVECTOR& target, const D3DVECTOR& up)
{
    D3DVECTOR view = VecSub(target, eye);
    float length = VecLength(view);
    if (length < 1e-6f)
        return E_INVALIDARG;
    view = VecDivide(view, length);
    // Removes the part of up that lies along the view. Looking straight up with up (0,1,0) leaves
    // nothing, and the y axis fails the same way, so the z axis (0,0,1) is taken.
    D3DVECTOR u = VecSub(up, VecScale(VecDot(up, view), view));
    if (VecLength(u) < 1e-6f) {
        u = VecSub({0, 1, 0}, VecScale(view.y, view));
        if (VecLength(u) < 1e-6f) {
            u = VecSub({0, 0, 1}, VecScale(view.z, view));
            if (VecLength(u) < 1e-6f)
                return E_INVALIDARG;
        }
    }
    u = VecNormalize(u);
    D3DVECTOR right = VecCross(u, view);
    // The axes go into the columns, which turns world coordinates into view coordinates; the last
    // row then moves the eye to the origin.
    MakeIdentityMatrix(m);
    m->_11 = right.x;
    m->_12 = u.x;
    m->_13 = view.x;
    m->_21 = right.y;
    m->_22 = u.y;
    m->_23 = view.y;
    m->_31 = right.z;
    m->_32 = u.z;
    m->_33 = view.z;
    m->_41 = -VecDot(eye, right);
    m->_42 = -VecDot(eye, u);
    m->_43 = -VecDot(eye, view);
    return S_OK;
}

// fov is the vertical angle, and aspect is height over width (0.75 for 800 x 600) because it
// multiplies the x scale. The two checks keep the divisions below away from zero.
HRESULT MakeProjectionMatrix(D3DMATRIX* m, float fov, float aspect, float nearZ, float farZ)
{
    if (std::fabs(farZ - nearZ) < 0.01f)
        return E_INVALIDARG;
    if (std::fabs(std::sin(fov / 2)) < 0.01f)
        return E_INVALIDARG;
    float c = std::cos(fov / 2) / std::sin(fov / 2);
    // Depth maps near to 0 and far to 1 after the division by w, which _34 makes equal to z. With
    // near 1 and far 101, q is 1.01: z = 1 gives 0, and z = 101 gives 101 / 101 = 1.
    float q = farZ / (farZ - nearZ);
    std::memset(m, 0, sizeof(*m));
    m->_11 = aspect * c;
    m->_22 = c;
    m->_33 = q;
    m->_34 = 1.0f;
    m->_43 = -q * nearZ;
    return S_OK;
}

// A quarter turn takes (0,1,0) to (0,0,1).
void MakeRotationXMatrix(D3DMATRIX* m, float a)
{
    MakeIdentityMatrix(m);
    m->_22 = std::cos(a);
    m->_23 = std::sin(a);
    m->_32 = -std::sin(a);
    m->_33 = std::cos(a);
}

// A quarter turn takes (0,0,1) to (1,0,0).
void MakeRotationYMatrix(D3DMATRIX* m, float a)
{
    MakeIdentityMatrix(m);
    m->_11 = std::cos(a);
    m->_13 = -std::sin(a);
    m->_31 = std::sin(a);
    m->_33 = std::cos(a);
}

// A quarter turn takes (1,0,0) to (0,1,0).
void MakeRotationZMatrix(D3DMATRIX* m, float a)
{
    MakeIdentityMatrix(m);
    m->_11 = std::cos(a);
    m->_12 = std::sin(a);
    m->_21 = -std::sin(a);
    m->_22 = std::cos(a);
}

// Turns the opposite way from the three single-axis builders: axis (0,0,1) with angle a equals
// MakeRotationZMatrix with -a. The axis may have any length except zero, since a zero axis leaves
// only a scaling by the cosine.
void MakeAxisRotationMatrix(D3DMATRIX* m, const D3DVECTOR& axis, float angle)
{
    D3DVECTOR v = VecNormalize(axis);
    float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    std::memset(m, 0, sizeof(*m));
    m->_11 = c + v.x * v.x * t;
    m->_12 = v.x * v.y * t - v.z * s;
    m->_13 = v.x * v.z * t + v.y * s;
    m->_21 = v.y * v.x * t + v.z * s;
    m->_22 = c + v.y * v.y * t;
    m->_23 = v.y * v.z * t - v.x * s;
    m->_31 = v.z * v.x * t - v.y * s;
    m->_32 = v.z * v.y * t + v.x * s;
    m->_33 = c + v.z * v.z * t;
    m->_44 = 1;
}

namespace {
// Treats the matrix as 16 floats stored row by row, with indices from 0: At(m, 3, 0) is _41.
float& At(D3DMATRIX& m, int r, int c) { return (&m._11)[r * 4 + c]; }
float At(const D3DMATRIX& m, int r, int c) { return (&m._11)[r * 4 + c]; }
}  // namespace

// Computes b times a, so a point transformed by the result goes through b first and then a. The
// sum is built in a local, so out may be a or b.
void MultiplyMatrix(D3DMATRIX* out, const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += At(a, k, j) * At(b, i, k);
            At(r, i, j) = sum;
        }
    *out = r;
}

// Only for matrices whose last column is 0, 0, 0, 1, such as rotation, scale and translation; a
// projection is refused and needs InvertMatrixFull. out may be the input itself.
HRESULT InvertMatrix(D3DMATRIX* out, const D3DMATRIX& a)
{
    if (std::fabs(a._44 - 1) > 0.001f || std::fabs(a._14) > 0.001f || std::fabs(a._24) > 0.001f ||
        std::fabs(a._34) > 0.001f)
        return E_INVALIDARG;
    float det = a._11 * (a._22 * a._33 - a._23 * a._32) - a._12 * (a._21 * a._33 - a._23 * a._31) +
                a._13 * (a._21 * a._32 - a._22 * a._31);
    if (det == 0)
        return E_INVALIDARG;
    float inv = 1 / det;
    D3DMATRIX r{};
    r._11 = inv * (a._22 * a._33 - a._23 * a._32);
    r._12 = -inv * (a._12 * a._33 - a._13 * a._32);
    r._13 = inv * (a._12 * a._23 - a._13 * a._22);
    r._21 = -inv * (a._21 * a._33 - a._23 * a._31);
    r._22 = inv * (a._11 * a._33 - a._13 * a._31);
    r._23 = -inv * (a._11 * a._23 - a._13 * a._21);
    r._31 = inv * (a._21 * a._32 - a._22 * a._31);
    r._32 = -inv * (a._11 * a._32 - a._12 * a._31);
    r._33 = inv * (a._11 * a._22 - a._12 * a._21);
    // The inverse translation is the negated old one run through the inverted 3 x 3 part: a pure
    // move by 5 in x gives _41 = -5.
    r._41 = -(a._41 * r._11 + a._42 * r._21 + a._43 * r._31);
    r._42 = -(a._41 * r._12 + a._42 * r._22 + a._43 * r._32);
    r._43 = -(a._41 * r._13 + a._42 * r._23 + a._43 * r._33);
    r._44 = 1;
    *out = r;
    return S_OK;
}

bool InvertMatrix4(const double in[4][4], double out[4][4])
{
    // Gauss-Jordan elimination on [a | I], each column's pivot the largest
    // remaining entry, so a small leading entry (an upright view's first
    // column) loses no precision.
    double m[4][8];
    double scale = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            m[r][c] = in[r][c];
            m[r][c + 4] = r == c ? 1.0 : 0.0;
            scale = std::fmax(scale, std::fabs(m[r][c]));
        }
    // Rejects an all-zero matrix and infinite entries.
    if (!(scale > 0) || !std::isfinite(scale))
        return false;
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c]))
                pivot = r;
        // The limit is relative to the largest input entry: with entries up to 1000, a pivot of
        // 1e-9 or less counts as singular. Written as a negation so that NaN fails too.
        if (!(std::fabs(m[pivot][c]) > scale * 1e-12))
            return false;
        // The swap covers all eight columns, so the right half stays in step and needs no
        // reordering at the end.
        if (pivot != c)
            for (int k = 0; k < 8; ++k)
                std::swap(m[c][k], m[pivot][k]);
        const double inv = 1.0 / m[c][c];
        for (int k = 0; k < 8; ++k)
            m[c][k] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c || m[r][c] == 0)
                continue;
            const double f = m[r][c];
            for (int k = 0; k < 8; ++k)
                m[r][k] -= f * m[c][k];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Entries are stored as they are checked, so after a false result out may be partly
            // written.
            if (!std::isfinite(m[i][j + 4]))
                return false;
            out[i][j] = m[i][j + 4];
        }
    return true;
}

// Handles projections as well, working in double precision. out is written only on success and may
// be the input.
HRESULT InvertMatrixFull(D3DMATRIX* out, const D3DMATRIX& a)
{
    double in[4][4], inv[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            in[r][c] = At(a, r, c);
    if (!InvertMatrix4(in, inv))
        return E_INVALIDARG;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            At(*out, r, c) = static_cast<float>(inv[r][c]);
    return S_OK;
}

// Divides by w, so projections work directly. A point in the eye plane has w near 0 and fails,
// leaving out as it was. out may be the same object as p.
HRESULT TransformPoint(D3DVECTOR* out, const D3DVECTOR& p, const D3DMATRIX& m)
{
    float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
    float y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
    float z = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
    float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
    if (std::fabs(w) < 0.00001f)
        return E_INVALIDARG;
    *out = {x / w, y / w, z / w};
    return S_OK;
}

// Both points are attempted even if the first fails; the first failure is the one returned.
HRESULT TransformPointPair(D3DVECTOR out[2], const D3DVECTOR points[2], const D3DMATRIX& m)
{
    HRESULT first = TransformPoint(&out[0], points[0], m);
    HRESULT second = TransformPoint(&out[1], points[1], m);
    return FAILED(first) ? first : second;
}

HRESULT TransformPointTwice(D3DVECTOR* out, const D3DVECTOR& p, const D3DMATRIX& m)
{
    TransformPoint(out, p, m);
    return TransformPoint(out, p, m);
}

D3DVECTOR VecSub(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3DVECTOR VecScale(float s, const D3DVECTOR& v) { return {s * v.x, s * v.y, s * v.z}; }
D3DVECTOR VecDivide(const D3DVECTOR& v, float s) { return {v.x / s, v.y / s, v.z / s}; }
float VecSquaredLength(const D3DVECTOR& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float VecLength(const D3DVECTOR& v) { return std::sqrt(VecSquaredLength(v)); }
float VecDot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3DVECTOR VecCross(const D3DVECTOR& a, const D3DVECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back unchanged instead of being divided by 0.
D3DVECTOR VecNormalize(const D3DVECTOR& v)
{
    float length = VecLength(v);
    return length > 0 ? VecDivide(v, length) : v;
}
// An index other than 0 or 1 reads z.
float VecComponent(const D3DVECTOR& v, int index) { return index == 0 ? v.x : index == 1 ? v.y : v.z; }

// The axis must have unit length or the quaternion will not. A quarter turn about z gives about
// (0, 0, 0.707, 0.707).
void QuaternionFromAxisAngle(float* x, float* y, float* z, float* w, const D3DVECTOR& axis, float angle)
{
    float s = std::sin(angle / 2);
    *x = s * axis.x;
    *y = s * axis.y;
    *z = s * axis.z;
    *w = std::cos(angle / 2);
}

// w is clamped to -1..1 first, since rounding slightly past 1 would make acos return NaN.
void AxisAngleFromQuaternion(D3DVECTOR* axis, float* angle, float x, float y, float z, float w)
{
    *angle = 2 * std::acos(std::fmax(-1.0f, std::fmin(1.0f, w)));
    // With no rotation the sine is 0 and no axis can be recovered, so x, y and z are passed
    // through undivided.
    float s = std::sin(*angle / 2);
    *axis = s != 0 ? D3DVECTOR{x / s, y / s, z / s} : D3DVECTOR{x, y, z};
}

// Roll turns about x, pitch about y and yaw about z: with yaw and pitch 0, only x = sin(roll / 2)
// and w = cos(roll / 2) remain.
void QuaternionFromAngles(float* x, float* y, float* z, float* w, float yaw, float pitch, float roll)
{
    float sy = std::sin(yaw / 2), cy = std::cos(yaw / 2);
    float sp = std::sin(pitch / 2), cp = std::cos(pitch / 2);
    float sr = std::sin(roll / 2), cr = std::cos(roll / 2);
    *x = sr * cp * cy - cr * sp * sy;
    *y = cr * sp * cy + sr * cp * sy;
    *z = cr * cp * sy - sr * sp * cy;
    *w = cr * cp * cy + sr * sp * sy;
}

// Expects a unit quaternion. One from QuaternionFromAxisAngle gives the same matrix as
// MakeAxisRotationMatrix: about z, _11 = 1 - 2 sin²(a/2) = cos a.
void MatrixFromQuaternion(D3DMATRIX* m, float x, float y, float z, float w)
{
    std::memset(m, 0, sizeof(*m));
    m->_11 = 1 - 2 * (y * y + z * z);
    m->_12 = 2 * (x * y - w * z);
    m->_13 = 2 * (x * z + w * y);
    m->_21 = 2 * (x * y + w * z);
    m->_22 = 1 - 2 * (x * x + z * z);
    m->_23 = 2 * (y * z - w * x);
    m->_31 = 2 * (x * z - w * y);
    m->_32 = 2 * (y * z + w * x);
    m->_33 = 1 - 2 * (x * x + y * y);
    m->_44 = 1;
}

// The matrix is both input and output: it is rebuilt from the quaternion at the end. With a trace
// of 0 or less the quaternion is not computed, so x, y, z and w must hold values before the call.
void QuaternionFromMatrix(float* x, float* y, float* z, float* w, D3DMATRIX* m)
{
    float trace = m->_11 + m->_22 + m->_33;
    if (trace > 0) {
        // For a rotation with _44 = 1 the sum is 4w²; the identity gives s = 2 and w = 1.
        float s = std::sqrt(trace + m->_44);
        *x = (m->_23 - m->_32) / (2 * s);
        *y = (m->_31 - m->_13) / (2 * s);
        *z = (m->_12 - m->_21) / (2 * s);
        *w = s / 2;
    }
    MatrixFromQuaternion(m, *x, *y, *z, *w);
}

void CombineQuaternions(float* x, float* y, float* z, float* w, float ax, float ay, float az, float aw, float bx,
                        float by, float bz, float bw)
{
    *x = bw * ax + bx * aw + by * az + bz * ay;
    *y = bw * ay + by * aw + bz * ax + bx * az;
    *z = bw * az + bz * aw + bx * ay + by * ax;
    *w = bw * aw + bx * ax + by * ay + bz * az;
}

void SlerpQuaternions(float* x, float* y, float* z, float* w, float ax, float ay, float az, float aw, float bx,
                      float by, float bz, float bw, float alpha)
{
    float d = ax * bx + ay * by + az * bz + aw * bw;
    // A quaternion and its negative are the same rotation, so flipping one end makes the blend
    // take the shorter arc.
    if (d < 0) {
        ax = -ax;
        ay = -ay;
        az = -az;
        aw = -aw;
        d = -d;
    }
    float f1, f2;
    if (1 + d > 0.05f) {
        // Close ends are blended linearly, because the sine used as divisor below approaches 0.
        // The result is not rescaled to unit length.
        if (1 - d < 0.05f) {
            f1 = 1 - alpha;
            f2 = alpha;
        } else {
            // Weights that move along the arc at an even rate: d = 0.5 means theta is 60 degrees,
            // and alpha 0.5 gives both ends sin 30 / sin 60, about 0.577.
            float theta = std::acos(d), s = std::sin(theta);
            f1 = std::sin((1 - alpha) * theta) / s;
            f2 = std::sin(alpha * theta) / s;
        }
    } else {
        bx = -ay;
        by = ax;
        bz = -aw;
        bw = az;
        const float pi = 3.1415927f;
        f1 = std::sin((0.5f - alpha) * pi);
        f2 = std::sin(alpha * pi);
    }
    *x = f1 * ax + f2 * bx;
    *y = f1 * ay + f2 * by;
    *z = f1 * az + f2 * bz;
    *w = f1 * aw + f2 * bw;
}
