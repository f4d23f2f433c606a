/*
 * Loads effect pictures into memory and turns them into textured quads held in fixed tables. Load
 * reads colour and alpha frames from the archive and keeps their common header, from which
 * CreateQuad later takes the width, height and row pitches. A caller gets a slot from GetSlot,
 * passes it to CreateQuad with a frame number, and afterwards draws through GetQuad. LoadSlrFile
 * is a second source that fills the same colour frame block from a plain file, together with its
 * own rectangles, points and lengths. Sizes read from either kind of file are checked before they
 * are used to allocate or copy.
 */
#include "client/gfx/EffectFrame.h"

#include "client/gfx/Blit.h"
#include "client/gfx/Display.h"
#include "client/gfx/EffectFrameQuad.h"
#include "client/res/ResFile.h"
#include "client/gfx/SpriteStream.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstring>

namespace {

// Reads one ".eff" file: header, then N frames of at least minFrame bytes each.
bool ReadEffFile(const char* name, int32_t header[4], std::vector<std::vector<BYTE>>& frames, bool alpha)
{
    CResFile file(name, 1);
    CSpriteStream in(file);
    uint32_t h[4];
    for (uint32_t& v : h)
        if (!in.U32(v)) return false;
    // The sides and the frame count (at most 30 * 100 = 3000) are bounded while still unsigned, so
    // the casts to int below cannot turn negative.
    if (h[2] > uint32_t(kMaxImageSide) || h[3] > uint32_t(kMaxImageSide) || h[1] > uint32_t(CEffectData::kHandleCount * 100))
        return false;
    const int w = int(h[2]), height = int(h[3]);
    // A frame shorter than its rows would be read past its end by the texture upload.
    const size_t need = size_t(alpha ? EffectAlphaPitch(w) : EffectColourPitch(w)) * size_t(height);
    // Each frame starts with a 4-byte length, so a count that could not fit in the remaining bytes
    // is refused before the vector is allocated.
    if (uint64_t(h[1]) * 4 > in.Left()) return false;
    std::vector<std::vector<BYTE>> read(h[1]);
    for (auto& f : read) {
        uint32_t length;
        // The length is checked before the resize. A 5-pixel-wide frame 10 rows high needs 12 * 10
        // = 120 colour bytes or 8 * 10 = 80 alpha bytes; a longer one is accepted.
        if (!in.U32(length) || length > in.Left() || length < need) return false;
        f.resize(length);
        if (!in.Read(f.data(), length)) return false;
    }
    // The outputs are written only once every frame has been read, so a failed read leaves the
    // caller's header and frames untouched.
    for (int i = 0; i < 4; ++i) header[i] = int32_t(h[i]);
    frames = std::move(read);
    file.Close();
    return true;
}

}  // namespace

CEffectData::CEffectData()
{
    // The tables get their full size here and are not resized later, so a slot address from
    // GetSlot stays valid as long as this object lives.
    for (int t = 0; t < kTableCount; ++t) m_aTables[size_t(t)].resize(size_t(kTableCapacity[size_t(t)]));
}

CEffectData::~CEffectData() { FreeFrames(); }

void CEffectData::FreeFrames()
{
    m_aColour.clear();
    m_aAlpha.clear();
}

int CEffectData::Load(const char* colourFile, const char* alphaFile)
{
    // A second load replaces the first.
    FreeFrames();
    m_nFrameCount = 0;
    int32_t colourHeader[4] = {};
    if (colourFile != nullptr) {
        if (!ReadEffFile(colourFile, colourHeader, m_aColour, false)) {
            FreeFrames();
            return -1;
        }
        std::memcpy(m_anHeader, colourHeader, sizeof m_anHeader);
        m_nFrameCount = m_anHeader[1];
    }
    if (alphaFile != nullptr) {
        int32_t alphaHeader[4] = {};
        // The quads take both from one header: the alpha frames must match the colour ones.
        if (!ReadEffFile(alphaFile, alphaHeader, m_aAlpha, true) ||
            (colourFile != nullptr && (alphaHeader[2] != colourHeader[2] || alphaHeader[3] != colourHeader[3]))) {
            FreeFrames();
            m_nFrameCount = 0;
            return -1;
        }
        // The alpha header replaces the colour one, so the frame count becomes the alpha file's.
        // The two counts are not compared: with 10 colour and 8 alpha frames the count is 8, and
        // CreateQuad still makes frame 9, without alpha.
        std::memcpy(m_anHeader, alphaHeader, sizeof m_anHeader);
        m_nFrameCount = m_anHeader[1];
    }
    m_nCurrentLength = 0;
    return 1;
}

void CEffectData::CreateQuad(std::unique_ptr<CTexQuad>* slot, int n)
{
    // Only frames the file holds become quads, however large the table.
    if (slot == nullptr || n < 0 || size_t(n) >= m_aColour.size()) return;
    const int w = m_anHeader[2], h = m_anHeader[3];
    const bool withAlpha = size_t(n) < m_aAlpha.size();
    const auto* colour = reinterpret_cast<const WORD*>(m_aColour[size_t(n)].data());
    *slot = MakeEffectQuad(w, h, EffectColourPitch(w), colour, withAlpha ? EffectAlphaPitch(w) : 0,
                           withAlpha ? m_aAlpha[size_t(n)].data() : nullptr);
    // The handle is filed by frame number alone, whichever table the slot belongs to, so the last
    // quad made from frame n decides what GetTextureHandle(n) returns.
    if (*slot && n < kHandleCount) m_anHandles[size_t(n)] = EffectQuadTextureHandle(**slot);
}

// Gives the slot itself rather than the quad, so that CreateQuad can fill it. The null for a bad
// index can be passed straight on, because CreateQuad ignores a null slot.
std::unique_ptr<CTexQuad>* CEffectData::GetSlot(int table, int n)
{
    if (table < 0 || table >= kTableCount) return nullptr;
    auto& t = m_aTables[size_t(table)];
    return n >= 0 && size_t(n) < t.size() ? &t[size_t(n)] : nullptr;
}

CTexQuad* CEffectData::GetQuad(int table, int n) const
{
    if (table < 0 || table >= kTableCount) return nullptr;
    const auto& t = m_aTables[size_t(table)];
    return n >= 0 && size_t(n) < t.size() ? t[size_t(n)].get() : nullptr;
}

int CEffectData::LoadSlrFile(const char* fileName)
{
    FILE* f = std::fopen(platform::ToHostPath(fileName).c_str(), "rb");
    if (f == nullptr) return 0;
    std::vector<BYTE> bytes;
    BYTE buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);

    size_t pos = 0;
    auto take32 = [&](int32_t& v) {
        // The subtraction is unsigned and relies on pos never passing the end; each advance of pos
        // is checked against the bytes left first.
        if (bytes.size() - pos < 4) return false;
        v = int32_t(uint32_t(bytes[pos]) | uint32_t(bytes[pos + 1]) << 8 | uint32_t(bytes[pos + 2]) << 16 |
                    uint32_t(bytes[pos + 3]) << 24);
        pos += 4;
        return true;
    };
    int32_t count = 0;
    pos = 40;
    // The size test must come first, since take32 reads at offset 40. A record has 64 bytes of
    // rectangles, 32 of points, 8 of size and 4 of length, plus at least 8 of image, which makes
    // the 116 used to bound the count.
    if (bytes.size() < 52 || !take32(count) || count < 0 || uint64_t(count) * 116 > bytes.size()) return 0;
    pos = 52;
    FreeFrames();
    const size_t n = static_cast<size_t>(count);
    // Records are gathered in locals and moved into the members at the end, so a malformed record
    // leaves no half-filled tables.
    std::vector<std::vector<BYTE>> frames(n);
    std::vector<std::array<RECT, 4>> rects(n);
    std::vector<std::array<POINT, 4>> points(n);
    std::vector<int32_t> lengths(n), firsts(n);
    SIZE size{};
    for (int32_t i = 0; i < count; ++i) {
        bool ok = true;
        for (RECT& r : rects[size_t(i)]) ok = ok && take32(r.left) && take32(r.top) && take32(r.right) && take32(r.bottom);
        for (POINT& p : points[size_t(i)]) ok = ok && take32(p.x) && take32(p.y);
        // One size variable serves all the records, so the value kept is that of the last one.
        ok = ok && take32(size.cx) && take32(size.cy) && take32(lengths[size_t(i)]);
        if (!ok || lengths[size_t(i)] < 8 || size_t(lengths[size_t(i)]) > bytes.size() - pos) return 0;
        frames[size_t(i)].assign(bytes.begin() + long(pos), bytes.begin() + long(pos) + lengths[size_t(i)]);
        if (!ValidateStripImage(frames[size_t(i)].data(), frames[size_t(i)].size())) return 0;
        // The minimum length of 8 guarantees these four bytes, and memcpy avoids reading them
        // through a misaligned pointer.
        std::memcpy(&firsts[size_t(i)], frames[size_t(i)].data(), 4);
        pos += size_t(lengths[size_t(i)]);
    }
    m_aColour = std::move(frames);
    m_aSlrRects = std::move(rects);
    m_aSlrPoints = std::move(points);
    m_anSlrLengths = std::move(lengths);
    m_anSlrFirstWords = std::move(firsts);
    m_slrSize = size;
    m_nSlrCount = count;
    return 1;
}

std::unique_ptr<CTexQuad> MakeEffectQuad(int width, int height, int pitch, const WORD* colour, int alphaPitch,
                                         const BYTE* alpha)
{
    // The quad is tied to the global display when it is made, so a display has to exist before
    // CreateQuad can fill a slot.
    if (g_pDisplay == nullptr) return nullptr;
    auto quad = std::make_unique<CTexQuad>(g_pDisplay, width, height, pitch, colour, alphaPitch, alpha);
    quad->m_bBlend = alpha != nullptr ? 1 : 0;
    quad->m_nIntensity = 255;
    return quad;
}

int EffectQuadTextureHandle(const CTexQuad& quad) { return quad.GetTextureHandle(); }
