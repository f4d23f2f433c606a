#include "platform/Transform.h"

#include <algorithm>
#include <cmath>

namespace platform::tnl {
namespace {

struct ClipVertex {
    float x, y, z, w;
    float c[4];  // a, r, g, b in 0..255
    float u, v;
};

// The planes a triangle may be cut by: near, far, w > 0, and the guard band.
// Distances are positive inside.
enum Plane { kNear, kFar, kPositiveW, kGuardLeft, kGuardRight, kGuardBottom, kGuardTop, kPlaneCount };

inline float Distance(const ClipVertex& v, int plane)
{
    switch (plane) {
    case kNear:
        return v.z;
    case kFar:
        return v.w - v.z;
    case kPositiveW:
        return v.w - 1e-5f;
    case kGuardLeft:
        return v.x + kGuardBand * v.w;
    case kGuardRight:
        return kGuardBand * v.w - v.x;
    case kGuardBottom:
        return v.y + kGuardBand * v.w;
    default:
        return kGuardBand * v.w - v.y;
    }
}

inline unsigned CutCodes(const ClipVertex& v)
{
    unsigned codes = 0;
    for (int p = 0; p < kPlaneCount; ++p)
        if (!(Distance(v, p) >= 0))  // NaN counts as outside
            codes |= 1u << p;
    return codes;
}

// Outside the clip volume's sides, near or far: a triangle with all three
// corners outside one of these is not seen.
inline unsigned ViewCodes(const ClipVertex& v, const D3DVIEWPORT2& vp)
{
    const float xlo = vp.dvClipX, xhi = vp.dvClipX + vp.dvClipWidth;
    const float yhi = vp.dvClipY, ylo = vp.dvClipY - vp.dvClipHeight;
    unsigned codes = 0;
    if (v.x < xlo * v.w)
        codes |= 1;
    if (v.x > xhi * v.w)
        codes |= 2;
    if (v.y < ylo * v.w)
        codes |= 4;
    if (v.y > yhi * v.w)
        codes |= 8;
    if (v.z < 0)
        codes |= 16;
    if (v.z > v.w)
        codes |= 32;
    return codes;
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t)
{
    ClipVertex r;
    r.x = a.x + (b.x - a.x) * t;
    r.y = a.y + (b.y - a.y) * t;
    r.z = a.z + (b.z - a.z) * t;
    r.w = a.w + (b.w - a.w) * t;
    for (int k = 0; k < 4; ++k)
        r.c[k] = a.c[k] + (b.c[k] - a.c[k]) * t;
    r.u = a.u + (b.u - a.u) * t;
    r.v = a.v + (b.v - a.v) * t;
    return r;
}

inline uint32_t PackColor(const float c[4])
{
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        // A mesh's colours are outside input: NaN counts as 0.
        float v = c[k] > 0 ? std::min(c[k], 255.0f) : 0.0f;
        out |= static_cast<uint32_t>(v + 0.5f) << (24 - 8 * k);
    }
    return out;
}

inline void UnpackColor(uint32_t color, float c[4])
{
    for (int k = 0; k < 4; ++k)
        c[k] = static_cast<float>((color >> (24 - 8 * k)) & 0xFF);
}

struct Mapping {
    float sx, ox, sy, oy, sz, oz;
};

Mapping MakeMapping(const D3DVIEWPORT2& vp)
{
    Mapping m{};
    const float cw = vp.dvClipWidth != 0 ? vp.dvClipWidth : 1.0f;
    const float ch = vp.dvClipHeight != 0 ? vp.dvClipHeight : 1.0f;
    // sx = X + (x - clipX) / clipWidth * width; sy = Y + (clipY - y) / clipHeight * height.
    m.sx = static_cast<float>(vp.dwWidth) / cw;
    m.ox = static_cast<float>(vp.dwX) - vp.dvClipX * m.sx;
    m.sy = -static_cast<float>(vp.dwHeight) / ch;
    m.oy = static_cast<float>(vp.dwY) + vp.dvClipY * static_cast<float>(vp.dwHeight) / ch;
    m.sz = vp.dvMaxZ - vp.dvMinZ;
    m.oz = vp.dvMinZ;
    return m;
}

inline raster::Vertex ToScreen(const ClipVertex& v, const Mapping& m)
{
    const float rhw = 1.0f / v.w;
    raster::Vertex s;
    s.x = m.ox + v.x * rhw * m.sx;
    s.y = m.oy + v.y * rhw * m.sy;
    s.z = m.oz + v.z * rhw * m.sz;
    s.rhw = rhw;
    s.diffuse = PackColor(v.c);
    s.specular = 0;
    s.u = v.u;
    s.v = v.v;
    return s;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    const float* pa = &a._11;
    const float* pb = &b._11;
    D3DMATRIX r{};
    float* pr = &r._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += pa[i * 4 + k] * pb[k * 4 + j];
            pr[i * 4 + j] = sum;
        }
    return r;
}

inline D3DVECTOR Normalize(D3DVECTOR v)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 0) {
        v.x /= length;
        v.y /= length;
        v.z /= length;
    }
    return v;
}

}  // namespace

uint32_t LightVertex(const Setup& setup, const D3DVECTOR& p, const D3DVECTOR& n, const D3DVECTOR& origin)
{
    const D3DMATERIAL& m = setup.material;
    float ambient[3] = {static_cast<float>((setup.ambient >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((setup.ambient >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(setup.ambient & 0xFF) / 255.0f};
    float sum[3] = {m.ambient.r * ambient[0], m.ambient.g * ambient[1], m.ambient.b * ambient[2]};
    for (const D3DLIGHT2& light : setup.lights) {
        if (!(light.dwFlags & D3DLIGHT_ACTIVE))
            continue;
        D3DVECTOR toLight;
        float distance = 0;
        if (light.dltType == D3DLIGHT_POINT || light.dltType == D3DLIGHT_PARALLELPOINT) {
            // A parallel point light has one direction for the whole draw: from
            // the world transform's origin.
            const D3DVECTOR& from = light.dltType == D3DLIGHT_POINT ? p : origin;
            toLight = {light.dvPosition.x - from.x, light.dvPosition.y - from.y, light.dvPosition.z - from.z};
            distance = std::sqrt(toLight.x * toLight.x + toLight.y * toLight.y + toLight.z * toLight.z);
            if (!(distance <= light.dvRange))
                continue;
            if (distance > 0) {
                toLight.x /= distance;
                toLight.y /= distance;
                toLight.z /= distance;
            }
        } else if (light.dltType == D3DLIGHT_DIRECTIONAL) {
            toLight = Normalize({-light.dvDirection.x, -light.dvDirection.y, -light.dvDirection.z});
        } else {
            continue;
        }
        float dot = n.x * toLight.x + n.y * toLight.y + n.z * toLight.z;
        if (!(dot > 0))
            continue;
        float attenuation = 1;
        if (light.dltType != D3DLIGHT_DIRECTIONAL) {
            float denominator =
                light.dvAttenuation0 + light.dvAttenuation1 * distance + light.dvAttenuation2 * distance * distance;
            if (denominator > 0)
                attenuation = std::min(1.0f / denominator, 1.0f);
        }
        float f = dot * attenuation;
        sum[0] += m.diffuse.r * light.dcvColor.r * f;
        sum[1] += m.diffuse.g * light.dcvColor.g * f;
        sum[2] += m.diffuse.b * light.dcvColor.b * f;
    }
    float c[4] = {m.diffuse.a * 255.0f, sum[0] * 255.0f, sum[1] * 255.0f, sum[2] * 255.0f};
    return PackColor(c);
}

bool Process(const Setup& setup, const D3DVERTEX* vertices, DWORD vertexCount, const WORD* indices,
             DWORD indexCount, std::vector<raster::Vertex>* out)
{
    const DWORD usable = indexCount - indexCount % 3;
    for (DWORD i = 0; i < usable; ++i)
        if (indices[i] >= vertexCount)
            return false;
    if (usable == 0)
        return true;

    const D3DMATRIX& w = setup.world;
    const D3DMATRIX all = Multiply(Multiply(w, setup.view), setup.projection);
    const D3DVECTOR origin{w._41, w._42, w._43};
    const Mapping mapping = MakeMapping(setup.viewport);

    // Every vertex once: clip coordinates and which sides of the view it lies
    // beyond, then, unless the whole draw lies beyond one of them, the planes
    // that cut it and its lit colour.
    thread_local std::vector<ClipVertex> clip;
    thread_local std::vector<unsigned> cut, view;
    clip.resize(vertexCount);
    cut.resize(vertexCount);
    view.resize(vertexCount);
    unsigned outside = ~0u;
    for (DWORD i = 0; i < vertexCount; ++i) {
        const D3DVERTEX& v = vertices[i];
        ClipVertex& c = clip[i];
        c.x = v.x * all._11 + v.y * all._21 + v.z * all._31 + all._41;
        c.y = v.x * all._12 + v.y * all._22 + v.z * all._32 + all._42;
        c.z = v.x * all._13 + v.y * all._23 + v.z * all._33 + all._43;
        c.w = v.x * all._14 + v.y * all._24 + v.z * all._34 + all._44;
        c.u = v.tu;
        c.v = v.tv;
        view[i] = ViewCodes(c, setup.viewport);
        outside &= view[i];
    }
    if (outside != 0)
        return true;  // every triangle would be dropped below
    for (DWORD i = 0; i < vertexCount; ++i) {
        const D3DVERTEX& v = vertices[i];
        ClipVertex& c = clip[i];
        cut[i] = CutCodes(c);
        D3DVECTOR p{v.x * w._11 + v.y * w._21 + v.z * w._31 + w._41, v.x * w._12 + v.y * w._22 + v.z * w._32 + w._42,
                    v.x * w._13 + v.y * w._23 + v.z * w._33 + w._43};
        D3DVECTOR n = Normalize({v.nx * w._11 + v.ny * w._21 + v.nz * w._31, v.nx * w._12 + v.ny * w._22 + v.nz * w._32,
                                 v.nx * w._13 + v.ny * w._23 + v.nz * w._33});
        UnpackColor(LightVertex(setup, p, n, origin), c.c);
    }

    // The screen position of every vertex no plane cuts, once however many
    // triangles share it.
    thread_local std::vector<raster::Vertex> screen;
    screen.resize(vertexCount);
    for (DWORD i = 0; i < vertexCount; ++i)
        if (!cut[i])
            screen[i] = ToScreen(clip[i], mapping);
    out->reserve(out->size() + usable);

    ClipVertex polygon[2][3 + kPlaneCount];
    for (DWORD t = 0; t < usable; t += 3) {
        const WORD i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        if (view[i0] & view[i1] & view[i2])
            continue;
        if (!(cut[i0] | cut[i1] | cut[i2])) {
            out->push_back(screen[i0]);
            out->push_back(screen[i1]);
            out->push_back(screen[i2]);
            continue;
        }
        // Cut the triangle by each plane it crosses (Sutherland-Hodgman); the
        // order of the corners, and so the winding, is kept.
        int n = 3, from = 0;
        polygon[0][0] = clip[i0];
        polygon[0][1] = clip[i1];
        polygon[0][2] = clip[i2];
        const unsigned planes = cut[i0] | cut[i1] | cut[i2];
        for (int plane = 0; plane < kPlaneCount && n >= 3; ++plane) {
            if (!(planes & (1u << plane)))
                continue;
            const ClipVertex* in = polygon[from];
            ClipVertex* result = polygon[1 - from];
            int m = 0;
            for (int k = 0; k < n; ++k) {
                const ClipVertex& a = in[k];
                const ClipVertex& b = in[(k + 1) % n];
                float da = Distance(a, plane), db = Distance(b, plane);
                bool aIn = da >= 0, bIn = db >= 0;
                if (aIn)
                    result[m++] = a;
                if (aIn != bIn && std::isfinite(da) && std::isfinite(db))
                    result[m++] = Lerp(a, b, da / (da - db));
            }
            n = m;
            from = 1 - from;
        }
        if (n < 3)
            continue;
        const ClipVertex* p = polygon[from];
        raster::Vertex first = ToScreen(p[0], mapping);
        raster::Vertex previous = ToScreen(p[1], mapping);
        for (int k = 2; k < n; ++k) {
            raster::Vertex next = ToScreen(p[k], mapping);
            out->push_back(first);
            out->push_back(previous);
            out->push_back(next);
            previous = next;
        }
    }
    return true;
}

}  // namespace platform::tnl
