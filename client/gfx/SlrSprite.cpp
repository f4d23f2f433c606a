/*
 * Holds the frames of one picture file in memory and draws, hit-tests, copies and edits them.
 * LoadSlr parses the archive member into parallel arrays indexed by frame number, and HasFrame
 * guards the drawing and lookup calls against numbers outside them. Loaded images are strip
 * pictures, while CropFrom, DecodeRle and FindKeyPixel treat the same storage as an 8-byte header
 * followed by 8-bit data. Drawing checks an image's layout before its bare pointer goes to a
 * blitter. A nonzero m_bNotLoaded bars a sprite as a source for cropping and pixel copying.
 */
#include "client/gfx/SlrSprite.h"

#include "client/gfx/SpriteStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

// Smallest space one frame takes in the file: four rectangles (64), four points (32), width and
// height (8), the length (4) and 8 bytes of image, 116 in all.
constexpr size_t kSlrFrameRecordMin = 64 + 32 + 8 + 4 + 8;
// Frame counters of the window toolkit are 16-bit.
constexpr uint32_t kMaxSlrFrames = 65535;

// Joins the bytes lowest first, so p needs no alignment. The unsigned casts keep a top byte of 128
// or more from being shifted into a sign bit. Bytes 64, 1, 0, 0 give 320.
int32_t Le32(const BYTE* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
void Put32(BYTE* p, int32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = BYTE(uint32_t(v) >> (8 * i));
}

// Each bad file is named once, however many windows load it.
void ReportBadSlr(const char* name, const char* what)
{
    // The set lives as long as the program, so a second failure of the same name stays silent even
    // when its cause differs.
    static std::set<std::string> reported;
    if (reported.insert(name).second) std::fprintf(stderr, "sprite file %s: %s\n", name, what);
}

}  // namespace

// Gives the five arrays the same length with zeroed entries and empty images. m_nCount is left to
// the caller, and HasFrame needs both to agree.
void CSlrSprite::Allocate(UINT count)
{
    m_aImages.assign(count, {});
    m_aRects.assign(count, std::array<RECT, 4>{});
    m_aPoints.assign(count, std::array<POINT, 4>{});
    m_anFirstWords.assign(count, 0);
    m_anLengths.assign(count, 0);
}

// Width, height and m_abyTable keep their old values; only the frames go.
void CSlrSprite::Free()
{
    m_aImages.clear();
    m_aRects.clear();
    m_aPoints.clear();
    m_anFirstWords.clear();
    m_anLengths.clear();
    // No frames remain, so none may be drawn or hit-tested.
    m_nCount = 0;
}

int CSlrSprite::LoadSlr(const char* fileName)
{
    // Compares the whole path, case included, and is set even when the load then fails.
    m_bNameFlag = std::strcmp(fileName, "data\\main02.slr") == 0 ? 1 : 0;
    Free();
    CResFile file;
    if (!file.Open(fileName, 1)) {
        ReportBadSlr(fileName, "not in the archive");
        return 0;
    }
    CSpriteStream in(file);
    uint32_t count;
    // The count sits between 40 and 8 skipped bytes. Multiplying it by the smallest record rejects
    // a count the rest of the file cannot hold before memory is taken for it: 1000 frames need at
    // least 116000 bytes.
    if (!in.Skip(40) || !in.Count(count, 0, kMaxSlrFrames) || !in.Skip(8) ||
        uint64_t(count) * kSlrFrameRecordMin > in.Left()) {
        ReportBadSlr(fileName, "bad header");
        return 0;
    }
    Allocate(count);
    m_nCount = count;
    for (UINT i = 0; i < count; ++i) {
        bool ok = true;
        for (RECT& r : m_aRects[i])
            ok = ok && in.I32(r.left) && in.I32(r.top) && in.I32(r.right) && in.I32(r.bottom);
        for (POINT& p : m_aPoints[i]) ok = ok && in.I32(p.x) && in.I32(p.y);
        uint32_t length = 0;
        // Each frame overwrites the sprite's single width and height, so those of the last frame
        // remain. The length is held against the bytes left before the image is resized to it.
        ok = ok && in.I32(m_nWidth) && in.I32(m_nHeight) && in.U32(length) && length <= in.Left();
        if (ok) {
            m_aImages[i].resize(length);
            ok = in.Read(m_aImages[i].data(), length) && ValidateStripImage(m_aImages[i].data(), length);
        }
        // One bad frame empties the whole sprite, including the frames already read, so a partly
        // loaded file is never drawn.
        if (!ok) {
            Free();
            ReportBadSlr(fileName, "bad frame");
            return 0;
        }
        m_anLengths[i] = int32_t(length);
        m_anFirstWords[i] = Le32(m_aImages[i].data());
    }
    file.Close();
    m_bNotLoaded = 0;
    return 0;
}

// BltStrip receives no image size, so the strip must be proven to fit its own bytes for this
// rowWidth first. The unnamed parameter is ignored.
void CSlrSprite::DrawFrame(int frame, int x, int y, const CDrawTarget* target, int, int rowWidth, int lastRows)
{
    if (!HasFrame(frame) || target == nullptr) return;
    const std::vector<BYTE>& img = m_aImages[size_t(frame)];
    if (!StripFitsRowWidth(img.data(), img.size(), rowWidth)) return;
    BltStrip(x, y, img.data(), target, rowWidth, lastRows);
}

void CSlrSprite::DrawFrameBlend(int frame, int x, int y, const CDrawTarget* target, int, int rowWidth, int lastRows)
{
    if (!HasFrame(frame) || target == nullptr) return;
    const std::vector<BYTE>& img = m_aImages[size_t(frame)];
    if (!StripFitsRowWidth(img.data(), img.size(), rowWidth)) return;
    BltStripHalf(x, y, img.data(), target, rowWidth, lastRows);
}

// Uses a run-length blitter on the stored bytes, hence a different check from the strip draws. It
// runs on each call because loading validated the image only as a strip.
void CSlrSprite::DrawFrameTranslucent(int frame, int x, int y, const CDrawTarget* target, int)
{
    if (!HasFrame(frame) || target == nullptr) return;
    // Strip pictures rarely parse as run-length data; only one that does is drawn.
    const std::vector<BYTE>& img = m_aImages[size_t(frame)];
    if (!ValidateRleImage(img.data(), img.size())) return;
    BltSpriteTranslucent(x, y, img.data(), target, 3);
}

// Edges do not count: a rectangle from 0 to 10 is hit from 1 to 9, and an all-zero one is never
// hit. Wrapped images have no rectangles, which is why the array size is tested as well.
int CSlrSprite::HitRect(int frame, int x, int y) const
{
    if (!HasFrame(frame) || size_t(frame) >= m_aRects.size()) return 0;
    for (const RECT& r : m_aRects[size_t(frame)])
        if (r.left < x && x < r.right && r.top < y && y < r.bottom) return 1;
    return 0;
}

// Replaces only the first rectangle of each frame; the other three still take part in HitRect.
void CSlrSprite::ResetHitRects()
{
    for (auto& rects : m_aRects) rects[0] = RECT{0, 0, m_nWidth, m_nHeight};
}

// Writes (0, 0) before the range checks, so a bad frame or point yields a zero offset that
// CSlrFrameList::DrawFrame can subtract without a test.
POINT* CSlrSprite::GetPoint(int frame, int point, POINT* out) const
{
    if (out == nullptr) return nullptr;
    *out = POINT{0, 0};
    if (HasFrame(frame) && size_t(frame) < m_aPoints.size() && point >= 0 && point < 4)
        *out = m_aPoints[size_t(frame)][size_t(point)];
    return out;
}

BYTE* CSlrSprite::GetFrameImage(int frame) { return HasFrame(frame) ? m_aImages[size_t(frame)].data() : nullptr; }

DWORD CSlrSprite::GetFrameLength(int frame) const
{
    return HasFrame(frame) ? DWORD(m_aImages[size_t(frame)].size()) : 0;
}

// Changes just the lowest byte of the image's first word: 300 is stored as 44, and the three bytes
// above it stay.
void CSlrSprite::SetFirstFrameWidth(int value)
{
    if (HasFrame(0) && m_aImages[0].size() >= 4) m_aImages[0][0] = BYTE(value);
}

// Makes a one-frame sprite from a copy of the bytes, so the caller keeps its buffer. At least 8
// bytes are needed for the two size words; with less, or null, the sprite ends up empty.
void CSlrSprite::WrapImage(const BYTE* image, DWORD size)
{
    Free();
    if (image == nullptr || size < 8) return;
    m_nWidth = Le32(image);
    m_nHeight = Le32(image + 4);
    m_aImages.assign(1, std::vector<BYTE>(image, image + size));
    m_nCount = 1;
    m_bNotLoaded = 1;
}

// Copies the vectors deeply, so the two sprites share no pixels afterwards. m_bNameFlag keeps its
// own value.
void CSlrSprite::CopyFrom(const CSlrSprite& other)
{
    if (&other == this) return;
    m_nCount = other.m_nCount;
    m_bNotLoaded = other.m_bNotLoaded;
    m_nWidth = other.m_nWidth;
    m_nHeight = other.m_nHeight;
    m_aImages = other.m_aImages;
    m_aRects = other.m_aRects;
    m_anLengths = other.m_anLengths;
    // Points and first words are copied too, so no array is left unset.
    m_aPoints = other.m_aPoints;
    m_anFirstWords = other.m_anFirstWords;
    std::memcpy(m_abyTable, other.m_abyTable, sizeof m_abyTable);
}

void CSlrSprite::CopyFramesFrom(const CSlrSprite& source)
{
    if (&source == this) return;
    // An empty sprite first takes the source's shape with zeroed images, so that the comparison
    // and copy below serve both cases.
    if (m_aImages.empty()) {
        m_nCount = UINT(source.m_aImages.size());
        m_bNotLoaded = source.m_bNotLoaded;
        Allocate(m_nCount);
        m_nWidth = source.m_nWidth;
        m_nHeight = source.m_nHeight;
        for (UINT i = 0; i < m_nCount; ++i) {
            m_aImages[i].assign(source.m_aImages[i].size(), 0);
            m_anLengths[i] = int32_t(source.m_aImages[i].size());
        }
    }
    // A sprite that already has frames is left untouched unless count, width and height all match.
    if (m_bNotLoaded != 0 || source.m_bNotLoaded != 0 || m_nCount != source.m_nCount ||
        m_nWidth != source.m_nWidth || m_nHeight != source.m_nHeight)
        return;
    const size_t n = std::min(m_aImages.size(), source.m_aImages.size());
    for (size_t i = 0; i < n; ++i) {
        if (i < m_aRects.size() && i < source.m_aRects.size()) m_aRects[i] = source.m_aRects[i];
        // Frames of unequal length share only what both hold.
        const size_t bytes = std::min(m_aImages[i].size(), source.m_aImages[i].size());
        if (bytes) std::memcpy(m_aImages[i].data(), source.m_aImages[i].data(), bytes);
    }
    std::memcpy(m_abyTable, source.m_abyTable, sizeof m_abyTable);
}

// ---- 8-bit image operations ------------------------------------------------------------

void CSlrSprite::CropFrom(const CSlrSprite& source, int x, int y, int w, int h)
{
    if (source.m_bNotLoaded != 0 || &source == this) return;
    if (w < 0 || h < 0 || w > kMaxImageSide || h > kMaxImageSide || x < 0 || y < 0) return;
    // Rounds the width up to a multiple of 4, so 10 becomes 12. The added columns are filled from
    // the source too.
    const int width = (w + 3) & ~3;
    const UINT count = UINT(source.m_aImages.size());
    Free();
    m_nCount = count;
    m_bNotLoaded = source.m_bNotLoaded;
    Allocate(count);
    m_nWidth = width;
    m_nHeight = h;
    const size_t srcW = size_t(std::max(source.m_nWidth, 0));
    for (UINT i = 0; i < count; ++i) {
        const std::vector<BYTE>& src = source.m_aImages[i];
        std::vector<BYTE>& dst = m_aImages[i];
        dst.assign(size_t(width) * size_t(h) + 8, 0);
        Put32(dst.data(), width);
        Put32(dst.data() + 4, h);
        for (int j = 0; j < h; ++j) {
            // Skips the header, then whole source rows, then x pixels: with a source width of 64,
            // x 4 and y 2, the first row starts at 8 + 128 + 4 = 140. Rows past the end of the
            // source stay zero.
            const size_t from = 8 + size_t(y + j) * srcW + size_t(x);
            if (from >= src.size()) break;
            const size_t n = std::min(size_t(width), src.size() - from);
            std::memcpy(dst.data() + 8 + size_t(j) * size_t(width), src.data() + from, n);
        }
        m_anLengths[i] = int32_t(dst.size());
    }
    std::memcpy(m_abyTable, source.m_abyTable, sizeof m_abyTable);
}

// Expands run-length rows into plain pixels behind the unchanged 8-byte header. Call it once per
// image, since a second pass would read pixels as runs.
void CSlrSprite::DecodeRle()
{
    if (m_nWidth < 0 || m_nHeight < 0 || m_nWidth > kMaxImageSide || m_nHeight > kMaxImageSide) return;
    const size_t width = size_t(m_nWidth), height = size_t(m_nHeight);
    for (size_t f = 0; f < m_aImages.size(); ++f) {
        const std::vector<BYTE>& old = m_aImages[f];
        std::vector<BYTE> out(width * height + 8, 0);
        std::memcpy(out.data(), old.data(), std::min<size_t>(8, old.size()));
        size_t p = 8;
        for (size_t row = 0; row < height && p < old.size(); ++row) {
            size_t pos = 0;
            for (;;) {
                if (old.size() - p < 2) break;
                // A run is a skip, a count and that many pixels; the byte after it is 0 at the end
                // of a row. With width 6, the bytes 2 3 7 8 9 0 give 0 0 7 8 9 0. Pixels beyond
                // the width are consumed but dropped.
                pos += old[p];
                const size_t count = old[p + 1];
                p += 2;
                const size_t avail = std::min(count, old.size() - p);
                for (size_t k = 0; k < avail; ++k)
                    if (pos + k < width) out[8 + row * width + pos + k] = old[p + k];
                p += avail;
                pos += count;
                if (p >= old.size() || old[p++] == 0) break;
            }
        }
        m_aImages[f] = std::move(out);
        if (f < m_anLengths.size()) m_anLengths[f] = int32_t(m_aImages[f].size());
    }
    m_bNotLoaded = 0;
}

// Finds the first stored pixel of value 0 or 255, row by row, in still encoded data. Skipped
// pixels are not looked at: 2 3 7 0 9 in the first row gives (3, 0). On false, out is unchanged.
bool CSlrSprite::FindKeyPixel(int frame, POINT* out) const
{
    if (!HasFrame(frame) || out == nullptr) return false;
    const std::vector<BYTE>& img = m_aImages[size_t(frame)];
    size_t p = 8;
    for (int row = 0; row < m_nHeight && p < img.size(); ++row) {
        int col = 0;
        for (;;) {
            if (img.size() - p < 2) return false;
            col += img[p];
            const size_t count = img[p + 1];
            p += 2;
            for (size_t k = 0; k < count && p + k < img.size(); ++k)
                if (img[p + k] == 0 || img[p + k] == 255) {
                    *out = POINT{LONG(col + int(k)), row};
                    return true;
                }
            p += count;
            col += int(count);
            if (p >= img.size() || img[p++] == 0) break;
        }
    }
    return false;
}

void CSlrSprite::DeleteSelf(int flags)
{
    if (flags & 1)
        delete this;
    else
        Free();
}

int CSlrFrameList::LoadSlr(const char* fileName)
{
    const int result = m_Frames.LoadSlr(fileName);
    // The list keeps no flags of its own.
    m_Frames.m_bNameFlag = 0;
    return result;
}

// Only x is shifted by the point: x 100 with a point at 12 draws at 88.
void CSlrFrameList::DrawFrame(int frame, int x, int y, const CDrawTarget* target)
{
    POINT origin;
    m_Frames.GetPoint(frame, 0, &origin);
    m_Frames.DrawFrameBlend(frame, x - origin.x, y, target, 0, 0, 0);
}
