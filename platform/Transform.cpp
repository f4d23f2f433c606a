#include "platform/Transform.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::tnl {
namespace {

#if defined(__SSE2__)
constexpr int kBestLevel = 0;
#else
constexpr int kBestLevel = -1;
#endif
int g_level = kBestLevel;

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
#if defined(__SSE2__)
    // Each row of the product at once, summed from zero in the same order.
    if (g_level >= 0) {
        const float* pa = &a._11;
        const float* pb = &b._11;
        D3DMATRIX r{};
        float* pr = &r._11;
        const __m128 b0 = _mm_loadu_ps(pb), b1 = _mm_loadu_ps(pb + 4), b2 = _mm_loadu_ps(pb + 8),
                     b3 = _mm_loadu_ps(pb + 12);
        for (int i = 0; i < 4; ++i) {
            __m128 sum = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(_mm_set1_ps(pa[i * 4]), b0));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(pa[i * 4 + 1]), b1));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(pa[i * 4 + 2]), b2));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(pa[i * 4 + 3]), b3));
            _mm_storeu_ps(pr + i * 4, sum);
        }
        return r;
    }
#endif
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

// The unit direction to a point light from a position and the light's
// attenuation there; false beyond its range.
bool TowardPointLight(const D3DLIGHT2& light, const D3DVECTOR& from, D3DVECTOR* toLight, float* attenuation)
{
    D3DVECTOR t{light.dvPosition.x - from.x, light.dvPosition.y - from.y, light.dvPosition.z - from.z};
    const float distance = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
    if (!(distance <= light.dvRange))
        return false;
    if (distance > 0) {
        t.x /= distance;
        t.y /= distance;
        t.z /= distance;
    }
    *toLight = t;
    *attenuation = 1;
    const float denominator =
        light.dvAttenuation0 + light.dvAttenuation1 * distance + light.dvAttenuation2 * distance * distance;
    if (denominator > 0)
        *attenuation = std::min(1.0f / denominator, 1.0f);
    return true;
}

// The material's ambient colour under the ambient light.
void AmbientTerm(const Setup& setup, float sum[3])
{
    const D3DMATERIAL& m = setup.material;
    const float ambient[3] = {static_cast<float>((setup.ambient >> 16) & 0xFF) / 255.0f,
                              static_cast<float>((setup.ambient >> 8) & 0xFF) / 255.0f,
                              static_cast<float>(setup.ambient & 0xFF) / 255.0f};
    sum[0] = m.ambient.r * ambient[0];
    sum[1] = m.ambient.g * ambient[1];
    sum[2] = m.ambient.b * ambient[2];
}

// A draw's lights as the vertices meet them: a light whose direction and
// distance do not depend on the vertex (directional, parallel point) has them
// worked out once. Every value is the one LightVertex computes, in its order.
struct PreparedLight {
    bool perVertex;  // a point light: all of it at each vertex
    const D3DLIGHT2* light;
    D3DVECTOR toLight;
    float attenuation;
    float diffuse[3];  // material diffuse times light colour
};

struct PreparedLights {
    float base[3];  // the ambient term
    std::vector<PreparedLight> lights;
};

void Prepare(const Setup& setup, const D3DVECTOR& origin, PreparedLights* out)
{
    const D3DMATERIAL& m = setup.material;
    AmbientTerm(setup, out->base);
    out->lights.clear();
    for (const D3DLIGHT2& light : setup.lights) {
        if (!(light.dwFlags & D3DLIGHT_ACTIVE))
            continue;
        PreparedLight p{};
        p.light = &light;
        p.attenuation = 1;
        p.diffuse[0] = m.diffuse.r * light.dcvColor.r;
        p.diffuse[1] = m.diffuse.g * light.dcvColor.g;
        p.diffuse[2] = m.diffuse.b * light.dcvColor.b;
        if (light.dltType == D3DLIGHT_POINT) {
            p.perVertex = true;
        } else if (light.dltType == D3DLIGHT_PARALLELPOINT) {
            if (!TowardPointLight(light, origin, &p.toLight, &p.attenuation))
                continue;
        } else if (light.dltType == D3DLIGHT_DIRECTIONAL) {
            p.toLight = Normalize({-light.dvDirection.x, -light.dvDirection.y, -light.dvDirection.z});
        } else {
            continue;
        }
        out->lights.push_back(p);
    }
}

#if defined(__SSE2__)
// A matrix's rows; a point's image is x * r0 + y * r1 + z * r2 + r3, summed
// in that order as the plain code sums each coordinate.
struct Rows {
    __m128 r[4];
    explicit Rows(const D3DMATRIX& m)
    {
        const float* f = &m._11;
        for (int k = 0; k < 4; ++k)
            r[k] = _mm_loadu_ps(f + 4 * k);
    }
    __m128 Point(float x, float y, float z) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(x), r[0]), _mm_mul_ps(_mm_set1_ps(y), r[1])),
                                     _mm_mul_ps(_mm_set1_ps(z), r[2])),
                          r[3]);
    }
};

// Clip coordinates and ViewCodes of every vertex; returns the codes all share.
unsigned TransformSse2(const Setup& setup, const D3DMATRIX& all, const D3DVERTEX* vertices, DWORD count,
                       ClipVertex* clip, unsigned* view)
{
    const Rows rows(all);
    const D3DVIEWPORT2& vp = setup.viewport;
    const __m128 limits =
        _mm_setr_ps(vp.dvClipX, vp.dvClipX + vp.dvClipWidth, vp.dvClipY - vp.dvClipHeight, vp.dvClipY);
    unsigned outside = ~0u;
    for (DWORD i = 0; i < count; ++i) {
        const D3DVERTEX& v = vertices[i];
        const __m128 p = rows.Point(v.x, v.y, v.z);
        _mm_storeu_ps(&clip[i].x, p);
        clip[i].u = v.tu;
        clip[i].v = v.tv;
        const __m128 w = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 xxyy = _mm_unpacklo_ps(p, p);
        const __m128 bounds = _mm_mul_ps(limits, w);  // xlo w, xhi w, ylo w, yhi w
        unsigned codes = (static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(xxyy, bounds))) & 5u) |
                         (static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(xxyy, bounds))) & 10u);
        // z < 0 and z > w
        const __m128 zz = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 zeroW = _mm_unpackhi_ps(_mm_setzero_ps(), p);  // 0, z, 0, w
        codes |= (static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(zz, zeroW))) & 1u) << 4;
        codes |= (static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(zz, zeroW))) & 8u) << 2;
        view[i] = codes;
        outside &= codes;
    }
    return outside;
}

// Whether an index is at or past count, eight at a time.
bool IndexPastSse2(const WORD* indices, DWORD n, DWORD count)
{
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    __m128i top = _mm_set1_epi16(static_cast<short>(0x8000));  // 0, flipped
    DWORD i = 0;
    for (; i + 8 <= n; i += 8)
        top = _mm_max_epi16(top, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), flip));
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_xor_si128(top, flip));
    DWORD highest = 0;
    for (uint16_t l : lanes)
        highest = std::max<DWORD>(highest, l);
    for (; i < n; ++i)
        highest = std::max<DWORD>(highest, indices[i]);
    return highest >= count;
}

// True only when every vertex is certainly beyond one side of the view, as
// ViewCodes would find them: the vertices' box, whose corners lie beyond it
// with a margin far above the rounding of the per-vertex test. Most of a
// frame's meshes are off the screen; this spares them the transform.
bool BoxOutsideSse2(const D3DMATRIX& all, const D3DVIEWPORT2& vp, const D3DVERTEX* vertices, DWORD count)
{
    if (count == 0)
        return false;
    __m128 lo = _mm_loadu_ps(&vertices[0].x), hi = lo;  // x y z and nx, unused
    __m128 unordered = _mm_cmpunord_ps(lo, lo);
    for (DWORD i = 1; i < count; ++i) {
        const __m128 p = _mm_loadu_ps(&vertices[i].x);
        unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(p, p));
        lo = _mm_min_ps(lo, p);
        hi = _mm_max_ps(hi, p);
    }
    if (_mm_movemask_ps(unordered) & 7)
        return false;
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, lo);
    _mm_store_ps(h, hi);
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(l[k]) < 1e30f) || !(std::fabs(h[k]) < 1e30f))
            return false;
    // The sides as linear functions of clip coordinates, negative beyond:
    // x - xlo w, xhi w - x, y - ylo w, yhi w - y (one vector) and z, w - z
    // (the first two lanes of another). Each is a function a x + b y + c z + d
    // of object coordinates, whose largest value over the box is at the
    // corner each coefficient picks; size bounds the terms the per-vertex
    // test sums.
    const __m128 sign = _mm_setr_ps(1, -1, 1, -1);
    const __m128 limits = _mm_setr_ps(-vp.dvClipX, vp.dvClipX + vp.dvClipWidth, -(vp.dvClipY - vp.dvClipHeight),
                                      vp.dvClipY);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 bothSides = _mm_setr_ps(0, 1, 0, 0);
    const __m128 extent = _mm_and_ps(_mm_max_ps(_mm_and_ps(lo, magnitude), _mm_and_ps(hi, magnitude)), magnitude);
    alignas(16) float e[4];
    _mm_store_ps(e, extent);
    const float* m = &all._11;
    __m128 mostA = _mm_setzero_ps(), sizeA = _mm_setzero_ps(), mostB = _mm_setzero_ps(), sizeB = _mm_setzero_ps();
    for (int r = 0; r < 4; ++r) {
        const __m128 row = _mm_loadu_ps(m + 4 * r);
        const __m128 w = _mm_set1_ps(m[4 * r + 3]);
        const __m128 pairs = _mm_unpacklo_ps(row, row);  // m0 m0 m1 m1
        const __m128 lw = _mm_mul_ps(limits, w);
        const __m128 coefA = _mm_add_ps(_mm_mul_ps(pairs, sign), lw);
        const __m128 boundA = _mm_add_ps(_mm_and_ps(pairs, magnitude), _mm_and_ps(lw, magnitude));
        const __m128 z = _mm_set1_ps(m[4 * r + 2]);
        const __m128 coefB = _mm_add_ps(_mm_mul_ps(z, _mm_setr_ps(1, -1, 0, 0)), _mm_mul_ps(w, bothSides));
        const __m128 boundB = _mm_add_ps(_mm_and_ps(z, magnitude), _mm_and_ps(_mm_mul_ps(w, bothSides), magnitude));
        if (r == 3) {
            mostA = _mm_add_ps(mostA, coefA);
            sizeA = _mm_add_ps(sizeA, boundA);
            mostB = _mm_add_ps(mostB, coefB);
            sizeB = _mm_add_ps(sizeB, boundB);
        } else {
            const __m128 l0 = _mm_set1_ps(l[r]), h0 = _mm_set1_ps(h[r]), e0 = _mm_set1_ps(e[r]);
            mostA = _mm_add_ps(mostA, _mm_max_ps(_mm_mul_ps(coefA, l0), _mm_mul_ps(coefA, h0)));
            sizeA = _mm_add_ps(sizeA, _mm_mul_ps(boundA, e0));
            mostB = _mm_add_ps(mostB, _mm_max_ps(_mm_mul_ps(coefB, l0), _mm_mul_ps(coefB, h0)));
            sizeB = _mm_add_ps(sizeB, _mm_mul_ps(boundB, e0));
        }
    }
    // A matrix entry not finite, or terms too large for floats: the vertices' own test decides.
    const __m128 large = _mm_set1_ps(1e37f);
    if (_mm_movemask_ps(_mm_cmplt_ps(sizeA, large)) != 15 || (_mm_movemask_ps(_mm_cmplt_ps(sizeB, large)) & 3) != 3)
        return false;
    const __m128 margin = _mm_set1_ps(-1e-4f);
    const __m128 tiny = _mm_set1_ps(1e-30f);
    const int beyondA = _mm_movemask_ps(_mm_cmplt_ps(mostA, _mm_sub_ps(_mm_mul_ps(margin, sizeA), tiny)));
    const int beyondB = _mm_movemask_ps(_mm_cmplt_ps(mostB, _mm_sub_ps(_mm_mul_ps(margin, sizeB), tiny))) & 3;
    if (beyondA | beyondB)
        return true;
    return false;
}

// LightVertex for up to four vertices, the lights prepared, each lane with
// the plain code's operations in its order (where a test of the plain code
// fails, the lane keeps what it had): their colours, packed and unpacked,
// into clip.
void LightFourSse2(const Setup& setup, const PreparedLights& lights, const D3DVERTEX* v, int n, ClipVertex* clip)
{
    const auto add = [](__m128 a, __m128 b) { return _mm_add_ps(a, b); };
    const auto mul = [](__m128 a, __m128 b) { return _mm_mul_ps(a, b); };
    const auto one = [](float f) { return _mm_set1_ps(f); };
    const auto pick = [](__m128 yes, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(yes, a), _mm_andnot_ps(yes, b)); };
    // By component, the lanes past n repeating the last vertex.
    const auto lanes = [&](float D3DVERTEX::*f) {
        return _mm_setr_ps(v[0].*f, v[std::min(1, n - 1)].*f, v[std::min(2, n - 1)].*f, v[std::min(3, n - 1)].*f);
    };
    const __m128 x = lanes(&D3DVERTEX::x), y = lanes(&D3DVERTEX::y), z = lanes(&D3DVERTEX::z);
    const __m128 vx = lanes(&D3DVERTEX::nx), vy = lanes(&D3DVERTEX::ny), vz = lanes(&D3DVERTEX::nz);
    const D3DMATRIX& w = setup.world;
    const __m128 px = add(add(add(mul(x, one(w._11)), mul(y, one(w._21))), mul(z, one(w._31))), one(w._41));
    const __m128 py = add(add(add(mul(x, one(w._12)), mul(y, one(w._22))), mul(z, one(w._32))), one(w._42));
    const __m128 pz = add(add(add(mul(x, one(w._13)), mul(y, one(w._23))), mul(z, one(w._33))), one(w._43));
    __m128 nx = add(add(mul(vx, one(w._11)), mul(vy, one(w._21))), mul(vz, one(w._31)));
    __m128 ny = add(add(mul(vx, one(w._12)), mul(vy, one(w._22))), mul(vz, one(w._32)));
    __m128 nz = add(add(mul(vx, one(w._13)), mul(vy, one(w._23))), mul(vz, one(w._33)));
    const __m128 zero = _mm_setzero_ps(), unit = one(1.0f);
    // Normalize
    const __m128 length = _mm_sqrt_ps(add(add(mul(nx, nx), mul(ny, ny)), mul(nz, nz)));
    const __m128 hasLength = _mm_cmpgt_ps(length, zero);
    nx = pick(hasLength, _mm_div_ps(nx, length), nx);
    ny = pick(hasLength, _mm_div_ps(ny, length), ny);
    nz = pick(hasLength, _mm_div_ps(nz, length), nz);
    __m128 sum[3] = {one(lights.base[0]), one(lights.base[1]), one(lights.base[2])};
    for (const PreparedLight& pl : lights.lights) {
        __m128 tx = one(pl.toLight.x), ty = one(pl.toLight.y), tz = one(pl.toLight.z);
        __m128 attenuation = one(pl.attenuation);
        __m128 lit = _mm_castsi128_ps(_mm_set1_epi32(-1));
        if (pl.perVertex) {
            // TowardPointLight
            const D3DLIGHT2& light = *pl.light;
            tx = _mm_sub_ps(one(light.dvPosition.x), px);
            ty = _mm_sub_ps(one(light.dvPosition.y), py);
            tz = _mm_sub_ps(one(light.dvPosition.z), pz);
            const __m128 distance = _mm_sqrt_ps(add(add(mul(tx, tx), mul(ty, ty)), mul(tz, tz)));
            lit = _mm_cmple_ps(distance, one(light.dvRange));
            const __m128 away = _mm_cmpgt_ps(distance, zero);
            tx = pick(away, _mm_div_ps(tx, distance), tx);
            ty = pick(away, _mm_div_ps(ty, distance), ty);
            tz = pick(away, _mm_div_ps(tz, distance), tz);
            const __m128 denominator = add(add(one(light.dvAttenuation0), mul(one(light.dvAttenuation1), distance)),
                                           mul(mul(one(light.dvAttenuation2), distance), distance));
            // min(1 / d, 1) as std::min takes it: 1 / d is never NaN where d > 0.
            attenuation = pick(_mm_cmpgt_ps(denominator, zero), _mm_min_ps(_mm_div_ps(unit, denominator), unit), unit);
        }
        const __m128 dot = add(add(mul(nx, tx), mul(ny, ty)), mul(nz, tz));
        lit = _mm_and_ps(lit, _mm_cmpgt_ps(dot, zero));
        const __m128 f = mul(dot, attenuation);
        for (int k = 0; k < 3; ++k)
            sum[k] = pick(lit, add(sum[k], mul(one(pl.diffuse[k]), f)), sum[k]);
    }
    // PackColor then UnpackColor: NaN and below 0 to 0, above 255 to 255, rounded to a byte.
    const auto channel = [&](__m128 c) {
        const __m128 clamped = _mm_and_ps(_mm_cmpgt_ps(c, zero), _mm_min_ps(c, one(255.0f)));
        return _mm_cvtepi32_ps(_mm_cvttps_epi32(add(clamped, one(0.5f))));
    };
    alignas(16) float a[4], r[4], g[4], b[4];
    _mm_store_ps(a, channel(one(setup.material.diffuse.a * 255.0f)));
    _mm_store_ps(r, channel(mul(sum[0], one(255.0f))));
    _mm_store_ps(g, channel(mul(sum[1], one(255.0f))));
    _mm_store_ps(b, channel(mul(sum[2], one(255.0f))));
    for (int i = 0; i < n; ++i) {
        clip[i].c[0] = a[i];
        clip[i].c[1] = r[i];
        clip[i].c[2] = g[i];
        clip[i].c[3] = b[i];
    }
}

// CutCodes and the lit colour of every vertex.
void CutAndLightSse2(const Setup& setup, const PreparedLights& lights, const D3DVERTEX* vertices, DWORD count,
                     ClipVertex* clip, unsigned* cut)
{
    const __m128 guard = _mm_set1_ps(kGuardBand);
    const __m128 zero = _mm_setzero_ps();
    const __m128 epsilon = _mm_set1_ps(-1e-5f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (DWORD i = 0; i < count; ++i) {
        const ClipVertex& c = clip[i];
        // The planes' distances, a - b as a + (-b), which is the same:
        // z, w - z, w - 1e-5, x + g w and g w - x, y + g w, g w - y.
        const __m128 p = _mm_loadu_ps(&c.x);  // x y z w
        const __m128 n = _mm_xor_ps(p, sign);
        const __m128 gw = _mm_mul_ps(guard, _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128 zwwx = _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 3, 3, 2));
        const __m128 addend1 = _mm_movelh_ps(_mm_unpacklo_ps(zero, _mm_shuffle_ps(n, n, _MM_SHUFFLE(2, 2, 2, 2))),
                                             _mm_unpacklo_ps(epsilon, gw));  // 0, -z, -1e-5, g w
        const __m128 d1 = _mm_add_ps(zwwx, addend1);
        const __m128 d2 = _mm_add_ps(_mm_unpacklo_ps(gw, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1))),
                                     _mm_unpacklo_ps(n, gw));  // (g w, y, g w) + (-x, g w, -y)
        cut[i] = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnge_ps(d1, zero))) |
                 ((static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnge_ps(d2, zero))) & 7u) << 4);
    }
    for (DWORD i = 0; i < count; i += 4)
        LightFourSse2(setup, lights, vertices + i, static_cast<int>(std::min<DWORD>(4, count - i)), clip + i);
}
#endif

}  // namespace

uint32_t LightVertex(const Setup& setup, const D3DVECTOR& p, const D3DVECTOR& n, const D3DVECTOR& origin)
{
    const D3DMATERIAL& m = setup.material;
    float sum[3];
    AmbientTerm(setup, sum);
    for (const D3DLIGHT2& light : setup.lights) {
        if (!(light.dwFlags & D3DLIGHT_ACTIVE))
            continue;
        D3DVECTOR toLight;
        float attenuation = 1;
        if (light.dltType == D3DLIGHT_POINT || light.dltType == D3DLIGHT_PARALLELPOINT) {
            // A parallel point light has one direction for the whole draw: from
            // the world transform's origin.
            if (!TowardPointLight(light, light.dltType == D3DLIGHT_POINT ? p : origin, &toLight, &attenuation))
                continue;
        } else if (light.dltType == D3DLIGHT_DIRECTIONAL) {
            toLight = Normalize({-light.dvDirection.x, -light.dvDirection.y, -light.dvDirection.z});
        } else {
            continue;
        }
        float dot = n.x * toLight.x + n.y * toLight.y + n.z * toLight.z;
        if (!(dot > 0))
            continue;
        float f = dot * attenuation;
        sum[0] += m.diffuse.r * light.dcvColor.r * f;
        sum[1] += m.diffuse.g * light.dcvColor.g * f;
        sum[2] += m.diffuse.b * light.dcvColor.b * f;
    }
    float c[4] = {m.diffuse.a * 255.0f, sum[0] * 255.0f, sum[1] * 255.0f, sum[2] * 255.0f};
    return PackColor(c);
}

namespace {

// Whether an index of the whole triangles is at or past count.
bool IndexPast(const WORD* indices, DWORD usable, DWORD count)
{
#if defined(__SSE2__)
    if (g_level >= 0)
        return IndexPastSse2(indices, usable, count);
#endif
    for (DWORD i = 0; i < usable; ++i)
        if (indices[i] >= count)
            return true;
    return false;
}

// The vector stage's drop of a mesh certainly beyond a side of the view, by its box.
bool BoxDrops(const D3DMATRIX& all, const D3DVIEWPORT2& viewport, const D3DVERTEX* vertices, DWORD count)
{
#if defined(__SSE2__)
    if (g_level >= 0)
        return BoxOutsideSse2(all, viewport, vertices, count);
#endif
    (void)all, (void)viewport, (void)vertices, (void)count;
    return false;
}

}  // namespace

bool OffView(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection, const D3DVIEWPORT2& viewport,
             const D3DVERTEX* vertices, DWORD vertexCount, const WORD* indices, DWORD indexCount)
{
    const DWORD usable = indexCount - indexCount % 3;
    if (IndexPast(indices, usable, vertexCount))
        return false;
    return usable == 0 || BoxDrops(Multiply(Multiply(world, view), projection), viewport, vertices, vertexCount);
}

bool Process(const Setup& setup, const D3DVERTEX* vertices, DWORD vertexCount, const WORD* indices,
             DWORD indexCount, std::vector<raster::Vertex>* out)
{
    const DWORD usable = indexCount - indexCount % 3;
    if (IndexPast(indices, usable, vertexCount))
        return false;
    if (usable == 0)
        return true;

    const D3DMATRIX& w = setup.world;
    const D3DMATRIX all = Multiply(Multiply(w, setup.view), setup.projection);
    if (BoxDrops(all, setup.viewport, vertices, vertexCount))
        return true;  // as the codes below would find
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
#if defined(__SSE2__)
    if (g_level >= 0) {
        if (TransformSse2(setup, all, vertices, vertexCount, clip.data(), view.data()) != 0)
            return true;  // every triangle would be dropped below
        thread_local PreparedLights lights;
        Prepare(setup, origin, &lights);
        CutAndLightSse2(setup, lights, vertices, vertexCount, clip.data(), cut.data());
    } else
#endif
    {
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

int SetVectorLevel(int level)
{
    g_level = std::clamp(level, -1, kBestLevel);
    return g_level;
}

}  // namespace platform::tnl
