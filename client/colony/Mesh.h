// The colony mode's ".val" meshes: parts of indexed triangle lists of 32-byte
// vertices (position, normal, uv), one or more variants of the same shape, each
// part with a texture of the handle list or a material colour.
#pragma once

#include "platform/D3D.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDisplay;
class CMemReader;

constexpr DWORD kMeshVertexFormat = D3DFVF_VERTEX;  // 0x112

class CMesh {
public:
    struct Variant {
        std::vector<D3DVERTEX> vertices;
        std::vector<WORD> indices;
    };
    struct Part {
        int32_t vertexCount = 0, indexCount = 0;
        std::vector<Variant> variants;
        int32_t textureIndex = -1;  // into the handle list; -1: material colour
        float red = 1, green = 1, blue = 1;
    };

    // Reads a ".val" image from the reader's position. A mesh the file does not
    // describe soundly (counts negative or beyond the file, more variants times
    // parts than bytes after the counts, an index count not a multiple of 3, an
    // index at or past the vertex count) is refused: it keeps no parts and
    // IsValid is false. A part whose texture index is below -1 or past the
    // handle list is kept and drawn untextured, in its material colour.
    CMesh(CDisplay* display, CMemReader& reader, const int* textureHandles, int handleCount);
    ~CMesh();
    CMesh(const CMesh&) = delete;
    CMesh& operator=(const CMesh&) = delete;

    bool IsValid() const { return m_bValid; }
    // Each part of the variant with its texture (material white) or, for texture
    // index -1, no texture and its material colour.
    void Draw(int variant) const;
    // The same draw with whatever texture and material are set.
    void DrawCurrentTexture(int variant) const;

    int GetPartCount() const { return static_cast<int>(m_parts.size()); }
    int GetVariantCount() const { return m_nVariants; }
    const Part& GetPart(int i) const { return m_parts[static_cast<size_t>(i)]; }
    const std::vector<int>& GetTextureHandles() const { return m_handles; }
    // The box of every vertex that an index names, over all variants.
    D3DVECTOR GetMin() const { return m_min; }
    D3DVECTOR GetMax() const { return m_max; }

private:
    bool Read(CMemReader& reader);
    void DrawPart(const Part& part, int variant) const;

    std::vector<int> m_handles;
    CDisplay* m_pDisplay;
    int m_nVariants = 0;
    std::vector<Part> m_parts;
    D3DVECTOR m_min{}, m_max{};
    bool m_bValid = false;
};

// Reads a ".val" file of the kingdom file source into a mesh of the kingdom
// display. False, with the out pointer empty, for a missing or refused file.
bool LoadMesh(std::unique_ptr<CMesh>* out, const char* fileName, const int* textureHandles, int handleCount);

// A material of diffuse and ambient colour (r, g, b) on the kingdom display.
void SetMaterialColour(float r, float g, float b);
// Identity with the translation (x, y, z) in the last row.
void MakeTranslation(D3DMATRIX* m, float x, float y, float z);
