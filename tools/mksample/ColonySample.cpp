#include "tools/mksample/ColonySample.h"
#include "tools/mksample/ColonyUiSample.h"
#include "tools/mksample/ColonySceneSample.h"

#include "client/colony/ColonyFiles.h"
#include "client/colony/ObjectFiles.h"
#include "tools/writers/BmpWriter.h"
#include "tools/writers/SampleWriters.h"
#include "tools/writers/ValWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <system_error>

namespace sample {
namespace {

using writers::Rgb;
using writers::ValPart;
using writers::ValVertex;
using Bytes = std::vector<uint8_t>;

// ---- Pictures ---------------------------------------------------------------------------
// Row 0 of a picture is its top. The texture load flips the rows twice, so the
// file's first stored row becomes texture row 0 (v = 0): the rows are stored
// top row first, and the meshes put v = 0 at the top of their faces.

using Image = writers::RgbImage;

Rgb Shade(Rgb c, float f)
{
    auto ch = [f](uint8_t v) { return uint8_t(std::clamp(int(v * f), 0, 255)); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

// A per-name colour of moderate brightness.
Rgb NameColour(const std::string& name, int base = 90, int spread = 110)
{
    uint32_t h = writers::Fnv1a(name);
    return {uint8_t(base + h % spread), uint8_t(base + (h >> 8) % spread), uint8_t(base + (h >> 16) % spread)};
}

// One storey of wall: a plinth line, a row of windows with light frames.
Image WallTexture(const std::string& name)
{
    Image img(64, 64, NameColour(name));
    const Rgb frame = {230, 225, 210}, glass = {40, 70, 120}, line = Shade(img.px[0], 0.6f);
    const int windows = 2 + int(writers::Fnv1a(name) % 3);
    const int span = 64 / windows;
    for (int i = 0; i < windows; ++i) {
        int x0 = i * span + span / 4, x1 = (i + 1) * span - span / 4;
        img.Rect(x0 - 2, 14, x1 + 2, 46, frame);
        img.Rect(x0, 16, x1, 44, glass);
        img.Rect(x0, 16, x1, 22, {90, 130, 190});  // the sky in the upper pane
    }
    img.Rect(0, 0, 64, 4, line);
    img.Rect(0, 58, 64, 64, Shade(line, 0.8f));
    return img;
}

// Roof tiles in rows.
Image RoofTexture(const std::string& name)
{
    Rgb base = NameColour(name, 100, 100);
    base.r = uint8_t(std::min(255, base.r + 60));
    Image img(64, 64, base);
    for (int y = 0; y < 64; y += 8) {
        img.Rect(0, y, 64, y + 1, Shade(base, 0.55f));
        for (int x = (y / 8 % 2) * 8; x < 64; x += 16)
            img.Rect(x, y, x + 1, y + 8, Shade(base, 0.7f));
    }
    return img;
}

// A soft blob on black (keyed out where black): smoke, clouds and fire.
Image Blob(int w, int h, Rgb inner, Rgb outer, float radius, float cx = 0.5f, float cy = 0.5f)
{
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = (x + 0.5f) / w - cx, dy = (y + 0.5f) / h - cy;
            float d = std::sqrt(dx * dx + dy * dy) / radius;
            if (d >= 1)
                continue;
            float t = d * d;
            Rgb c{uint8_t(inner.r + (outer.r - inner.r) * t), uint8_t(inner.g + (outer.g - inner.g) * t),
                  uint8_t(inner.b + (outer.b - inner.b) * t)};
            img.At(x, y) = Shade(c, 1.0f - t * 0.6f);
        }
    return img;
}

// Season palettes: spring, summer, autumn, winter.
const Rgb kGrass[4] = {{110, 170, 80}, {60, 130, 50}, {170, 120, 50}, {225, 230, 240}};
const Rgb kLeaf[4] = {{120, 200, 90}, {40, 120, 40}, {210, 110, 30}, {235, 240, 250}};

Image Noise(int w, int h, Rgb base, float amount, uint32_t seed)
{
    Image img(w, h, base);
    uint32_t s = seed | 1;
    for (Rgb& c : img.px) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        float f = 1.0f + amount * (float(s % 1000) / 1000.0f - 0.5f);
        c = Shade(base, f);
    }
    return img;
}

// A tree on black: a trunk and a round crown (keyed out around it).
Image Tree(Rgb leaf)
{
    Image img = Blob(64, 128, Shade(leaf, 1.15f), Shade(leaf, 0.7f), 0.42f, 0.5f, 0.36f);
    img.Rect(28, 80, 36, 128, {90, 60, 30});
    return img;
}

int SeasonOf(const std::string& name)
{
    if (name.find("\\su_") != std::string::npos)
        return 1;
    if (name.find("\\fa_") != std::string::npos)
        return 2;
    if (name.find("\\wi_") != std::string::npos)
        return 3;
    return 0;
}

Image TextureFor(const std::string& name)
{
    const int season = SeasonOf(name);
    auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    if (has("\\special\\smoke")) {
        int frame = name[name.size() - 5] - '1';
        return Blob(64, 64, {200, 200, 200}, {70, 70, 70}, 0.30f + 0.03f * frame);
    }
    if (has("\\special\\cloudy")) {
        int frame = name[name.size() - 5] - '1';
        // Not a power of two: the rest of the 128 x 64 surface is black and keyed out.
        return Blob(100, 60, {250, 250, 250}, {150, 150, 160}, 0.42f + 0.02f * frame);
    }
    if (has("\\special\\fire")) {
        int frame = name[name.size() - 5] - '0';
        return Blob(64, 64, {255, 240, 120}, {230, 60, 10}, 0.32f + 0.015f * (frame % 4), 0.5f,
                    0.55f - 0.02f * (frame % 3));
    }
    if (has("\\special\\link")) {
        int frame = name[name.size() - 5] - '1';
        Image img(64, 16);
        for (int x = 0; x < 64; ++x) {
            int y = 8 + int(5 * std::sin((x + frame * 8) * 0.2f));
            img.Rect(x, y - 2, x + 1, y + 2, {120, 230, 255});
        }
        return img;
    }
    if (has("marker"))
        return Noise(32, 32, {250, 210, 40}, 0.3f, 7);
    if (has("cover")) {
        Image img(64, 64, {40, 40, 50});
        for (int i = 0; i < 64; i += 8)
            for (int k = 0; k < 64; ++k)
                img.At((i + k) % 64, k) = {70, 70, 85};
        return img;
    }
    if (has("\\nature\\ground"))
        return Noise(64, 64, {110, 80, 50}, 0.3f, 11);
    if (has("_ground"))
        return Noise(64, 64, kGrass[season], 0.25f, 13 + season);
    if (has("_mount"))
        return Noise(64, 64, Shade(kGrass[season], 0.8f), 0.5f, 17 + season);
    if (has("_forest1"))
        return Tree(kLeaf[season]);
    if (has("_forest2"))
        return Noise(64, 64, Shade(kGrass[season], 0.7f), 0.4f, 19 + season);
    if (has("_stone"))
        return Noise(32, 32, {uint8_t(120 + 20 * (name.back() % 3)), 120, 115}, 0.4f, writers::Fnv1a(name));
    if (has("_lake1"))
        return Noise(64, 64, season == 3 ? Rgb{200, 205, 215} : Rgb{170, 150, 100}, 0.3f, 23 + season);
    if (has("_lake2"))
        return Noise(64, 64, season == 3 ? Rgb{150, 170, 200} : Rgb{30, 70, 140}, 0.2f, 29 + season);
    if (has("\\road\\")) {
        Image img(64, 64, {70, 70, 72});
        img.Frame(3, {200, 200, 190}, {200, 200, 190});
        return img;
    }
    if (has("\\nature\\build")) {
        Image img(32, 32, {60, 50, 40});
        img.Frame(3, {230, 190, 40}, {230, 190, 40});
        for (int i = 0; i < 32; ++i)
            img.Rect(i, i, i + 2, i + 2, {230, 190, 40});
        return img;
    }
    if (has("\\building\\spa-"))
        return Blob(64, 64, Shade(kGrass[season], 0.5f), {90, 170, 230}, 0.75f);
    if (has("_glass"))
        return Noise(64, 64, {60, 90, 80}, 0.3f, 31);
    // Buildings: the first texture of a class is its wall, the others its roofs.
    if (name.size() > 6 && (name.compare(name.size() - 6, 6, "-2.bmp") == 0 ||
                            name.compare(name.size() - 6, 6, "-3.bmp") == 0))
        return RoofTexture(name);
    return WallTexture(name);
}

// ---- Meshes -------------------------------------------------------------------------------

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Unit(V3 a)
{
    float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? a * (1 / l) : a;
}

// One part of one variant while it is built.
struct PartBuilder {
    int texture = -1;
    float r = 1, g = 1, b = 1;
    std::vector<ValVertex> v;
    std::vector<uint16_t> i;

    // A rectangle from its bottom-left corner along right and up. right x up
    // is its outer normal: its corners then turn counter-clockwise seen from
    // outside, the winding the mirrored view keeps.
    void Quad(V3 origin, V3 right, V3 up)
    {
        V3 n = Unit(Cross(right, up));
        uint16_t base = uint16_t(v.size());
        const V3 corners[4] = {origin, origin + right, origin + right + up, origin + up};
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int k = 0; k < 4; ++k)
            v.push_back({corners[k].x, corners[k].y, corners[k].z, n.x, n.y, n.z, uv[k][0], uv[k][1]});
        for (uint16_t k : {0, 1, 2, 0, 2, 3})
            i.push_back(uint16_t(base + k));
    }
    // Seen from both sides (billboards and tree cards).
    void TwoSidedQuad(V3 origin, V3 right, V3 up)
    {
        Quad(origin, right, up);
        Quad(origin + right, right * -1, up);
    }
    void Triangle(V3 a, V3 b, V3 c)
    {
        V3 n = Unit(Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}));
        uint16_t base = uint16_t(v.size());
        v.push_back({a.x, a.y, a.z, n.x, n.y, n.z, 0, 1});
        v.push_back({b.x, b.y, b.z, n.x, n.y, n.z, 1, 1});
        v.push_back({c.x, c.y, c.z, n.x, n.y, n.z, 0.5f, 0});
        for (uint16_t k : {0, 1, 2})
            i.push_back(uint16_t(base + k));
    }
    // The four walls of a box between z0 and z1, one band per storey.
    void Walls(float x0, float y0, float x1, float y1, float z0, float z1, float storey)
    {
        for (float z = z0; z < z1 - 0.5f; z += storey) {
            float h = std::min(storey, z1 - z);
            Quad({x0, y0, z}, {x1 - x0, 0, 0}, {0, 0, h});  // -y
            Quad({x1, y0, z}, {0, y1 - y0, 0}, {0, 0, h});  // +x
            Quad({x1, y1, z}, {x0 - x1, 0, 0}, {0, 0, h});  // +y
            Quad({x0, y1, z}, {0, y0 - y1, 0}, {0, 0, h});  // -x
        }
    }
    void Top(float x0, float y0, float x1, float y1, float z) { Quad({x0, y0, z}, {x1 - x0, 0, 0}, {0, y1 - y0, 0}); }
    void Box(float x0, float y0, float x1, float y1, float z0, float z1)
    {
        Walls(x0, y0, x1, y1, z0, z1, z1 - z0);
        Top(x0, y0, x1, y1, z1);
    }
    ValPart Part(int variants = 1) const
    {
        ValPart p;
        p.texture = texture;
        p.red = r;
        p.green = g;
        p.blue = b;
        p.vertices.assign(size_t(variants), v);
        p.indices.assign(size_t(variants), i);
        return p;
    }
};

Bytes Mesh(const std::vector<PartBuilder>& parts, int variants = 1)
{
    std::vector<ValPart> out;
    for (const PartBuilder& p : parts)
        if (!p.i.empty())
            out.push_back(p.Part(variants));
    return writers::ValMesh(out, variants);
}

// The material colour of a building family (its roof cap, texture index -1).
void FamilyColour(int type, float* r, float* g, float* b)
{
    struct C {
        float r, g, b;
    };
    C c = type <= 3    ? C{0.75f, 0.2f, 0.15f}   // homes
          : type <= 11 ? C{0.2f, 0.55f, 0.75f}  // food, water, education
          : type <= 14 ? C{0.2f, 0.3f, 0.8f}    // shops
          : type <= 20 ? C{0.5f, 0.5f, 0.5f}    // industry
          : type <= 26 ? C{0.8f, 0.8f, 0.85f}   // special
          : type <= 37 ? C{0.35f, 0.3f, 0.25f}  // resources
          : type <= 47 ? C{0.4f, 0.45f, 0.2f}   // military
                       : C{0.85f, 0.75f, 0.3f};  // culture
    *r = c.r;
    *g = c.g;
    *b = c.b;
}

// A building of w x h cells and the levels, in one of three looks: 0 a plain
// block, 1 a block with a set-back top storey, 2 that with two corner towers.
Bytes BuildingMesh(int type, int w, int h, int levels, int textures, int look)
{
    PartBuilder wall, roof, cap;
    wall.texture = 0;
    FamilyColour(type, &cap.r, &cap.g, &cap.b);
    // A class with one texture (its wall) roofs in a darker family colour.
    roof.texture = textures > 1 ? 1 : -1;
    roof.r = cap.r * 0.6f;
    roof.g = cap.g * 0.6f;
    roof.b = cap.b * 0.6f;
    const float x0 = 10, y0 = 10, x1 = w * 100.0f - 10, y1 = h * 100.0f - 10;
    const float top = levels * 100.0f;
    if (look == 0 || levels < 2) {
        wall.Walls(x0, y0, x1, y1, 0, top, 100);
        roof.Top(x0, y0, x1, y1, top);
        cap.Box(x0 + 20, y0 + 20, x0 + 80, y0 + 80, top, top + 12);
    } else {
        const float lower = top - 100;
        wall.Walls(x0, y0, x1, y1, 0, lower, 100);
        roof.Top(x0, y0, x1, y1, lower);
        const float inset = std::min(x1 - x0, y1 - y0) * 0.2f;
        wall.Walls(x0 + inset, y0 + inset, x1 - inset, y1 - inset, lower, top, 100);
        cap.Top(x0 + inset, y0 + inset, x1 - inset, y1 - inset, top);
        if (look == 2) {
            for (float x : {x0, x1 - 60})
                for (float y : {y0, y1 - 60}) {
                    if (x == x0 && y == y1 - 60)
                        continue;
                    if (x == x1 - 60 && y == y0)
                        continue;
                    wall.Walls(x, y, x + 60, y + 60, lower, top + 100, 100);
                    cap.Top(x, y, x + 60, y + 60, top + 100);
                }
        }
    }
    return Mesh({wall, roof, cap});
}

// A plate of w x h cells at height z with texture 0, in tiles of at most
// tile units (so no triangle spans the whole map).
PartBuilder Plate(float x0, float y0, float x1, float y1, float z, float tile)
{
    PartBuilder p;
    p.texture = 0;
    for (float y = y0; y < y1 - 0.5f; y += tile)
        for (float x = x0; x < x1 - 0.5f; x += tile)
            p.Top(x, y, std::min(x + tile, x1), std::min(y + tile, y1), z);
    return p;
}

// A box with texture 0 on its walls and top.
PartBuilder TexturedBox(float x0, float y0, float x1, float y1, float z0, float z1)
{
    PartBuilder p;
    p.texture = 0;
    p.Box(x0, y0, x1, y1, z0, z1);
    return p;
}

// A billboard in the x-z plane facing +y (the camera at angle 0), centred on x = 0.
Bytes Billboard(float width, float height)
{
    PartBuilder p;
    p.texture = 0;
    p.Quad({width / 2, 0, 0}, {-width, 0, 0}, {0, 0, height});
    return Mesh({p});
}

Bytes Mountain(int season)
{
    PartBuilder p;
    p.texture = 0;
    const V3 a{0, 0, 0}, b{1500, 0, 0}, c{1500, 1500, 0}, d{0, 1500, 0};
    const V3 peak{750 + 100.0f * season, 700, 900};
    p.Triangle(a, b, peak);
    p.Triangle(b, c, peak);
    p.Triangle(c, d, peak);
    p.Triangle(d, a, peak);
    const V3 e{200, 900, 0}, f{800, 900, 0}, g{800, 1500, 0}, k{200, 1500, 0}, top{450, 1200, 600};
    p.Triangle(e, f, top);
    p.Triangle(f, g, top);
    p.Triangle(g, k, top);
    p.Triangle(k, e, top);
    return Mesh({p});
}

Bytes Forest()
{
    PartBuilder trees, floor = Plate(0, 0, 1500, 1500, 2, 750);
    trees.texture = 0;
    floor.texture = 1;
    for (int k = 0; k < 24; ++k) {
        float x = 120 + float((k * 397) % 1260), y = 120 + float((k * 631) % 1260);
        float s = 160 + float((k * 53) % 120);
        trees.TwoSidedQuad({x - s / 2, y, 0}, {s, 0, 0}, {0, 0, s * 1.6f});
        trees.TwoSidedQuad({x, y - s / 2, 0}, {0, s, 0}, {0, 0, s * 1.6f});
    }
    return Mesh({floor, trees});
}

Bytes Stone(int textures)
{
    std::vector<PartBuilder> parts(static_cast<size_t>(textures));
    for (int t = 0; t < textures; ++t)
        parts[size_t(t)].texture = t;
    for (int k = 0; k < 10; ++k) {
        float x = 150 + float((k * 457) % 1100), y = 150 + float((k * 283) % 1100);
        float s = 80 + float((k * 71) % 150);
        parts[size_t(k % textures)].Box(x, y, x + s, y + s * 0.8f, 0, s * 0.6f);
    }
    return Mesh(parts);
}

Bytes LakeBed()
{
    PartBuilder bed = Plate(0, 0, 1500, 1500, 1, 750);
    return Mesh({bed});
}

Bytes LakeWater()
{
    PartBuilder water = Plate(100, 100, 1400, 1400, 15, 650);
    return Mesh({water});
}

void Add(std::map<std::string, Bytes>& files, const std::string& name, Bytes data)
{
    files.emplace(name, std::move(data));
}

void AddTexture(std::map<std::string, Bytes>& files, const char* name)
{
    if (name && !files.count(name))
        files.emplace(name, TextureFor(name).Bmp());
}

void AddGroup(std::map<std::string, Bytes>& files, const SColonyFileGroup& group)
{
    for (const char* t : group.textures)
        AddTexture(files, t);
}

void AddNature(std::map<std::string, Bytes>& files, const SNatureFiles& group)
{
    for (const char* t : group.textures)
        AddTexture(files, t);
}

}  // namespace

std::vector<ColonyFile> ColonyFiles()
{
    std::map<std::string, Bytes> files;

    // Buildings: every class's textures and meshes; the homes, shops and
    // factories in their three looks.
    for (int type = 1; type <= 51; ++type) {
        const SBuildingFiles& b = kBuildingFiles[type];
        int textures = 0;
        for (const char* t : b.textures)
            if (t) {
                AddTexture(files, t);
                ++textures;
            }
        for (int look = 0; look < 3; ++look) {
            const char* mesh = b.meshes[look];
            if (!mesh || files.count(mesh))
                continue;
            const bool looks = b.meshes[2] != nullptr;
            Add(files, mesh, BuildingMesh(type, b.w, b.h, b.levels, textures, looks ? look : 1));
        }
    }
    // Food 1's winter mesh: the same block under a snow-coloured cap.
    files["\\building\\food1-winter.val"] = BuildingMesh(11 /* a light cap */, 8, 4, 2, 2, 0);

    // Shared resources: road pads by footprint, the scaffold block, billboards.
    AddGroup(files, kRoadFiles);
    const int pads[6][2] = {{2, 2}, {4, 4}, {6, 6}, {6, 4}, {8, 4}, {8, 8}};
    for (int k = 0; k < 6; ++k)
        Add(files, kRoadFiles.meshes[k], Mesh({Plate(0, 0, pads[k][0] * 100.0f, pads[k][1] * 100.0f, 2, 400)}));
    AddGroup(files, kScaffoldFiles);
    Add(files, kScaffoldFiles.meshes[0], Mesh({TexturedBox(5, 5, 95, 95, 0, 95)}));
    AddGroup(files, kSmokeFiles);
    Add(files, kSmokeFiles.meshes[0], Billboard(220, 220));
    AddGroup(files, kCloudFiles);
    Add(files, kCloudFiles.meshes[0], Billboard(420, 260));
    AddGroup(files, kFireFiles);
    Add(files, kFireFiles.meshes[0], Billboard(140, 200));
    AddGroup(files, kGlassFiles);
    Add(files, kGlassFiles.meshes[0], Mesh({TexturedBox(30, 30, 570, 570, 300, 540)}));
    // The geyser: a pool with a rim, in two variants (the second a higher spout).
    AddGroup(files, kGeyserFiles);
    {
        PartBuilder pool = Plate(0, 0, 600, 400, 2, 200);
        const PartBuilder spout = TexturedBox(260, 160, 340, 240, 0, 60);
        std::vector<ValPart> parts = {pool.Part(2), spout.Part(2)};
        for (ValVertex& v : parts[1].vertices[1])
            if (v.z > 1)
                v.z = 140;
        Add(files, kGeyserFiles.meshes[0], writers::ValMesh(parts, 2));
    }

    // Nature, 15 x 15 cells from the region corner, by season.
    AddNature(files, kMountainFiles);
    for (int s = 0; s < 4; ++s)
        Add(files, kMountainFiles.meshes[s], Mountain(s));
    AddNature(files, kForestFiles);
    for (int s = 0; s < 4; ++s)
        Add(files, kForestFiles.meshes[s], Forest());
    AddNature(files, kStoneFiles);
    for (int s = 0; s < 4; ++s)
        Add(files, kStoneFiles.meshes[s], Stone(kStoneFiles.textureCount[s]));
    AddNature(files, kLakeBedFiles);
    AddNature(files, kLakeWaterFiles);
    for (int s = 0; s < 4; ++s) {
        Add(files, kLakeBedFiles.meshes[s], LakeBed());
        Add(files, kLakeWaterFiles.meshes[s], LakeWater());
    }

    // The files named by the kingdom itself.
    {
        PartBuilder ok, no;
        ok.r = 0.1f, ok.g = 0.7f, ok.b = 0.1f;
        no.r = 0.8f, no.g = 0.1f, no.b = 0.1f;
        ok.Top(4, 4, 96, 96, 0);
        no.Top(4, 4, 96, 96, 0);
        Add(files, colony_files::kCursorSuits, Mesh({ok}));
        Add(files, colony_files::kCursorRefuses, Mesh({no}));
    }
    for (const char* t : colony_files::kLinkTextures)
        AddTexture(files, t);
    {
        PartBuilder x, y;
        x.texture = y.texture = 0;
        x.TwoSidedQuad({0, 0, 0}, {100, 0, 0}, {0, 0, 30});
        y.TwoSidedQuad({0, 0, 0}, {0, 100, 0}, {0, 0, 30});
        Add(files, colony_files::kLinkAlongX, Mesh({x}));
        Add(files, colony_files::kLinkAlongY, Mesh({y}));
    }
    AddTexture(files, colony_files::kMarkerTexture);
    {
        // A point downwards: four faces from a square at the top to a tip at the position.
        PartBuilder m;
        m.texture = 0;
        const V3 tip{0, 0, 0}, a{-60, -60, 140}, b{60, -60, 140}, c{60, 60, 140}, d{-60, 60, 140};
        m.Triangle(b, a, tip);
        m.Triangle(c, b, tip);
        m.Triangle(d, c, tip);
        m.Triangle(a, d, tip);
        m.Top(-60, -60, 60, 60, 140);
        Add(files, colony_files::kMarkerMesh, Mesh({m}));
    }
    AddTexture(files, colony_files::kCoverTexture);
    Add(files, colony_files::kCoverMesh, Mesh({Plate(0, 0, 1600, 1600, 0, 800)}));
    AddTexture(files, colony_files::kGroundTexture);
    {
        // The map's edge going down from the season's surface.
        PartBuilder base;
        base.texture = 0;
        base.Quad({0, 0, -400}, {12800, 0, 0}, {0, 0, 399});
        base.Quad({12800, 0, -400}, {0, 12800, 0}, {0, 0, 399});
        base.Quad({12800, 12800, -400}, {-12800, 0, 0}, {0, 0, 399});
        base.Quad({0, 12800, -400}, {0, -12800, 0}, {0, 0, 399});
        Add(files, colony_files::kGroundMesh, Mesh({base}));
    }
    for (int s = 0; s < 4; ++s) {
        AddTexture(files, colony_files::kSeasonGroundTextures[s]);
        Add(files, colony_files::kSeasonGroundMeshes[s], Mesh({Plate(0, 0, 12800, 12800, 0, 800)}));
    }
    AddColonyUiFiles(files);
    AddColonySceneFiles(files);

    std::vector<ColonyFile> out;
    out.reserve(files.size());
    for (auto& [name, data] : files)
        out.push_back({name, std::move(data)});
    return out;
}

std::filesystem::path ColonyPath(const std::filesystem::path& dir, const std::string& name)
{
    std::filesystem::path p = dir / "colony";
    std::string part;
    for (char c : name) {
        if (c == '\\') {
            if (!part.empty())
                p /= part;
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        p /= part;
    return p;
}

bool WriteColonyFolder(const std::filesystem::path& dir, WriteFileFn write)
{
    for (const ColonyFile& f : ColonyFiles()) {
        const std::filesystem::path target = ColonyPath(dir, f.name);
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec || !write(target, f.data))
            return false;
    }
    return true;
}

}  // namespace sample
