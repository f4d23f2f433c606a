/*
 * Loads colony meshes from a file image and draws them through the display. LoadMesh reads the
 * whole file into a buffer, and the constructor parses it with Read, which checks counts and
 * indices before anything relies on them. A mesh that fails is emptied and marked invalid, and
 * LoadMesh then drops it. Drawing goes part by part through DrawPart for one chosen variant,
 * either setting each part's texture and material or keeping those already set.
 */
#include "client/colony/Mesh.h"

#include "client/colony/ColonyTextures.h"
#include "client/gfx/Display.h"
#include "client/res/FileSource.h"
#include "client/res/MemReader.h"

#include <algorithm>
#include <cstring>

namespace {

// The bytes Read takes for each part before its variants: texture index 4, colour 12, vertex count
// 4 and index count 4.
constexpr size_t kPartHeaderBytes = 24;
// Eight floats of 4 bytes.
constexpr size_t kVertexBytes = 32;
constexpr size_t kIndexBytes = 2;

// Grows the box in place, so lo and hi must already hold a real vertex; starting from zeros would
// pull the origin into the box.
void Widen(D3DVECTOR* lo, D3DVECTOR* hi, const D3DVERTEX& v)
{
    lo->x = std::min(lo->x, v.x);
    lo->y = std::min(lo->y, v.y);
    lo->z = std::min(lo->z, v.z);
    hi->x = std::max(hi->x, v.x);
    hi->y = std::max(hi->y, v.y);
    hi->z = std::max(hi->z, v.z);
}

void SetMaterialOn(CDisplay* display, float r, float g, float b)
{
    if (display)
        display->SetMaterial(r, g, b);
}

}  // namespace

CMesh::CMesh(CDisplay* display, CMemReader& reader, const int* textureHandles, int handleCount)
    : m_pDisplay(display)
{
    // The handles are copied, so the caller's array may go away. The textures they name must still
    // exist when the mesh is drawn.
    if (textureHandles && handleCount > 0)
        m_handles.assign(textureHandles, textureHandles + handleCount);
    m_bValid = Read(reader);
    // Read may fail halfway with some parts filled. Clearing them, with a variant count of 0,
    // makes both draw methods do nothing.
    if (!m_bValid) {
        m_parts.clear();
        m_nVariants = 0;
        m_min = m_max = {};
    }
}

CMesh::~CMesh() = default;

bool CMesh::Read(CMemReader& reader)
{
    // The file is outside input: every count is bounded by the bytes that are
    // left before it sizes anything.
    auto left = [&] { return reader.GetSize() - reader.GetPosition(); };
    int32_t parts = 0, variants = 0;
    if (reader.ReadInt(&parts) < 0 || reader.ReadInt(&variants) < 0 || parts < 0 || variants < 0)
        return false;
    // Dividing what is left avoids a product that could overflow. With 100 bytes left, at most 100
    // / 24 = 4 parts are accepted.
    if (static_cast<size_t>(parts) > left() / kPartHeaderBytes)
        return false;
    // A part without vertices or indices takes no bytes in a variant, so the
    // variant count alone would size every part's list: each variant of each
    // part must be worth at least one byte of what is left.
    if (parts > 0 && static_cast<size_t>(variants) > left() / static_cast<size_t>(parts))
        return false;
    m_nVariants = variants;
    m_parts.resize(static_cast<size_t>(parts));
    const int handleCount = static_cast<int>(m_handles.size());
    for (Part& part : m_parts) {
        int32_t texture = 0, n = 0, m = 0;
        float rgb[3] = {};
        // The order of these reads is the file's layout: texture index, colour, vertex count,
        // index count.
        if (reader.ReadInt(&texture) < 0 || reader.ReadFloats(rgb, 3) < 0 || reader.ReadInt(&n) < 0 ||
            reader.ReadInt(&m) < 0)
            return false;
        // An index beyond the handles the object passed draws the part untextured.
        if (texture < -1 || texture >= handleCount)
            texture = -1;
        // The indices are drawn as a triangle list, so they must come in threes.
        if (n < 0 || m < 0 || m % 3 != 0)
            return false;
        if (static_cast<size_t>(n) > left() / kVertexBytes || static_cast<size_t>(m) > left() / kIndexBytes)
            return false;
        // Both counts were bounded just above, so this sum cannot overflow. For 4 vertices and 6
        // indices it is 4 * 32 + 6 * 2 = 140 bytes, and 3 variants need 420.
        const size_t perVariant = static_cast<size_t>(n) * kVertexBytes + static_cast<size_t>(m) * kIndexBytes;
        // A part with no vertices and no indices gives 0 here, which must not be divided by.
        if (perVariant != 0 && static_cast<size_t>(variants) > left() / perVariant)
            return false;
        part.textureIndex = texture;
        part.red = rgb[0];
        part.green = rgb[1];
        part.blue = rgb[2];
        part.vertexCount = n;
        part.indexCount = m;
        part.variants.resize(static_cast<size_t>(variants));
        std::vector<BYTE> raw;
        for (Variant& variant : part.variants) {
            variant.vertices.resize(static_cast<size_t>(n));
            // The vertices are filled by copying raw floats, which needs a vertex of exactly eight
            // floats.
            static_assert(sizeof(D3DVERTEX) == 8 * sizeof(float));
            std::vector<float> floats(static_cast<size_t>(n) * 8);
            if (reader.ReadFloats(floats.data(), floats.size()) < 0)
                return false;
            if (n)
                std::memcpy(variant.vertices.data(), floats.data(), floats.size() * sizeof(float));
            raw.resize(static_cast<size_t>(m) * kIndexBytes);
            if (reader.ReadBytes(raw.data(), raw.size()) < 0)
                return false;
            variant.indices.resize(static_cast<size_t>(m));
            for (int32_t i = 0; i < m; ++i) {
                // The low byte comes first: bytes 0x34 0x12 give 0x1234.
                WORD index = static_cast<WORD>(raw[2 * i] | (raw[2 * i + 1] << 8));
                // The draw call and the box below use the indices without another check, so one at
                // or past the vertex count refuses the whole mesh.
                if (index >= n)
                    return false;
                variant.indices[static_cast<size_t>(i)] = index;
            }
        }
    }
    // The box of the vertices the triangles use; a mesh without any keeps (0, 0, 0).
    // It walks the variants the parts hold: a mesh of no parts may claim any count.
    bool first = true;
    for (const Part& part : m_parts)
        for (const Variant& variant : part.variants)
            for (WORD index : variant.indices) {
                const D3DVERTEX& v = variant.vertices[index];
                // The first vertex used sets both corners, so the box does not start from the
                // origin.
                if (first) {
                    m_min = m_max = {v.x, v.y, v.z};
                    first = false;
                }
                Widen(&m_min, &m_max, v);
            }
    return true;
}

void CMesh::DrawPart(const Part& part, int variant) const
{
    // The variant is not checked here; both callers have compared it with m_nVariants, which is
    // the length of each part's list.
    const Variant& v = part.variants[static_cast<size_t>(variant)];
    if (v.indices.empty() || !m_pDisplay)
        return;
    m_pDisplay->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kMeshVertexFormat, const_cast<D3DVERTEX*>(v.vertices.data()),
                                     static_cast<DWORD>(v.vertices.size()), const_cast<WORD*>(v.indices.data()),
                                     static_cast<DWORD>(v.indices.size()), 0);
}

void CMesh::Draw(int variant) const
{
    if (variant < 0 || variant >= m_nVariants || !m_pDisplay)
        return;
    for (const Part& part : m_parts) {
        if (part.textureIndex == -1) {
            m_pDisplay->SetTexture(0);
            SetMaterialOn(m_pDisplay, part.red, part.green, part.blue);
        } else {
            // White replaces the colour an untextured part before this one may have set, which
            // would otherwise carry over.
            SetMaterialOn(m_pDisplay, 1, 1, 1);
            m_pDisplay->SetTexture(m_handles[static_cast<size_t>(part.textureIndex)]);
        }
        DrawPart(part, variant);
    }
}

void CMesh::DrawCurrentTexture(int variant) const
{
    if (variant < 0 || variant >= m_nVariants)
        return;
    for (const Part& part : m_parts)
        DrawPart(part, variant);
}

bool LoadMesh(std::unique_ptr<CMesh>* out, const char* fileName, const int* textureHandles, int handleCount)
{
    if (!out)
        return false;
    // Emptied first, so each failure below leaves the caller with null and not with the previous
    // mesh.
    out->reset();
    CFileSource* source = GetKingdomFileSource();
    if (!source || !fileName)
        return false;
    size_t size = source->GetSize(fileName);
    // Size 0 counts as a failure, whether the file is missing or empty.
    if (!size)
        return false;
    std::vector<BYTE> buffer(size);
    if (source->Read(fileName, buffer.data(), size) != size)
        return false;
    // The reader works on the local buffer. The mesh copies what it needs during construction, so
    // the buffer may go when the function returns.
    CMemReader reader(buffer.data(), buffer.size());
    auto mesh = std::make_unique<CMesh>(GetKingdomDisplay(), reader, textureHandles, handleCount);
    if (!mesh->IsValid())
        return false;
    *out = std::move(mesh);
    return true;
}

void SetMaterialColour(float r, float g, float b) { SetMaterialOn(GetKingdomDisplay(), r, g, b); }

void MakeTranslation(D3DMATRIX* m, float x, float y, float z)
{
    *m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}
