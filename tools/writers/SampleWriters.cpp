/*
 * Turns pictures, frames and animations into the byte layouts of the sample files. ByteWriter is
 * the base: its calls append little-endian values to one buffer and chain, and Take hands over the
 * result. Pictures are first encoded, either run-length or as plain padded rows, then wrapped in
 * frame records, and those are joined into sets and whole files. The order of the chained calls is
 * the file format itself, so moving one changes what is written. Sizes and counts are taken from
 * the data just before it is written.
 */
#include "tools/writers/SampleWriters.h"

#include <algorithm>
#include <cstring>

namespace writers {

uint32_t Fnv1a(const uint8_t* data, size_t size)
{
    // The standard 32-bit FNV-1a: the byte is mixed in before the multiplication, and the product
    // wraps at 32 bits. Empty input returns the starting value.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

// Keeps the low eight bits and drops the rest without a check, as U16 does above 16 bits. Callers
// must stay in range.
ByteWriter& ByteWriter::U8(uint32_t v)
{
    m_b.push_back(uint8_t(v));
    return *this;
}
ByteWriter& ByteWriter::U16(uint32_t v)
{
    // Low byte first on any machine: 0x1234 is stored as 34 12.
    m_b.push_back(uint8_t(v));
    m_b.push_back(uint8_t(v >> 8));
    return *this;
}
ByteWriter& ByteWriter::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i) m_b.push_back(uint8_t(v >> (8 * i)));
    return *this;
}
ByteWriter& ByteWriter::Zeros(size_t n)
{
    m_b.insert(m_b.end(), n, 0);
    return *this;
}
ByteWriter& ByteWriter::Raw(const Bytes& b)
{
    m_b.insert(m_b.end(), b.begin(), b.end());
    return *this;
}
ByteWriter& ByteWriter::Raw(const void* p, size_t n)
{
    const auto* c = static_cast<const uint8_t*>(p);
    m_b.insert(m_b.end(), c, c + n);
    return *this;
}
// Fills exactly `n` bytes: "WALK_0" in a field of 32 is followed by 26 zeros. Longer text is cut,
// and text of `n` or more bytes leaves no closing zero.
ByteWriter& ByteWriter::Fixed(const std::string& s, size_t n)
{
    const size_t k = std::min(s.size(), n);
    m_b.insert(m_b.end(), s.begin(), s.begin() + k);
    return Zeros(n - k);
}

// ---- Images ------------------------------------------------------------------------------

Bytes RleImage(int width, const std::vector<std::vector<RleSegment>>& rows)
{
    ByteWriter w;
    w.I32(width).I32(int32_t(rows.size()));
    for (const auto& row : rows) {
        // A row needs at least one segment, since the end of a row is known only from a segment's
        // last word. An empty row is therefore written as skip 0, count 0, no more.
        if (row.empty()) {
            w.U16(0).U16(0).U16(0);
            continue;
        }
        for (size_t i = 0; i < row.size(); ++i) {
            w.U16(row[i].skip).U16(uint32_t(row[i].pixels.size()));
            for (uint16_t p : row[i].pixels) w.U16(p);
            // 1 announces another segment in this row, 0 ends it. One segment with skip 3 and two
            // pixels takes five words: 3, 2, the pixels, 0.
            w.U16(i + 1 < row.size() ? 1 : 0);
        }
    }
    return w.Take();
}

Bytes EncodeRle(const Picture& pic, uint16_t key)
{
    std::vector<std::vector<RleSegment>> rows(size_t(pic.height));
    for (int y = 0; y < pic.height; ++y) {
        int x = 0, last = 0;
        while (x < pic.width) {
            while (x < pic.width && pic.At(x, y) == key) ++x;
            // Key pixels at the end of a row are not stored; a row of nothing else stays without
            // segments.
            if (x >= pic.width) break;
            RleSegment seg;
            // Counted from the end of the previous segment, not from the row's start. With K for
            // the key, the row K K a b K c gives skip 2 with a, b and then skip 1 with c.
            seg.skip = uint16_t(x - last);
            while (x < pic.width && pic.At(x, y) != key) seg.pixels.push_back(pic.At(x++, y));
            last = x;
            rows[size_t(y)].push_back(std::move(seg));
        }
    }
    return RleImage(pic.width, rows);
}

Bytes EncodeStrip(const Picture& pic)
{
    ByteWriter w;
    w.I32(pic.width).I32(pic.height);
    // Rows are padded to a multiple of four bytes. A width of 3 takes 6 bytes and gets 2 zeros;
    // even widths get none.
    const size_t stride = (size_t(pic.width) * 2 + 3) & ~size_t(3);
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) w.U16(pic.At(x, y));
        w.Zeros(stride - size_t(pic.width) * 2);
    }
    return w.Take();
}

// ---- Frame records ----------------------------------------------------------------------

static void PutRects(ByteWriter& w, const std::array<Rect, 4>& rects)
{
    for (const Rect& r : rects) w.I32(r.left).I32(r.top).I32(r.right).I32(r.bottom);
}
static void PutPoints(ByteWriter& w, const std::array<Point, 4>& points)
{
    for (const Point& p : points) w.I32(p.x).I32(p.y);
}

// 64 bytes of rectangles, 32 of points and 12 of sizes, so the image begins at byte 108.
// MakeLoginSlr depends on that figure. The stored length includes the image's own width and
// height.
Bytes RectPointRecord(const SlrFrame& f)
{
    ByteWriter w;
    PutRects(w, f.rects);
    PutPoints(w, f.points);
    w.I32(f.width).I32(f.height).U32(uint32_t(f.image.size())).Raw(f.image);
    return w.Take();
}

Bytes TileRecord(uint8_t flag, const Bytes& image)
{
    ByteWriter w;
    w.U8(flag).U32(uint32_t(image.size())).Raw(image);
    return w.Take();
}

Bytes BuildingRecord(Point hotspot, int32_t width, int32_t height, const Bytes& image)
{
    ByteWriter w;
    w.I32(hotspot.x).I32(hotspot.y).I32(width).I32(height).U32(uint32_t(image.size())).Raw(image);
    return w.Take();
}

Bytes WriteSlr(const std::vector<SlrFrame>& frames)
{
    ByteWriter w;
    // A header of 52 bytes with the frame count at byte 40.
    w.Zeros(40).U32(uint32_t(frames.size())).Zeros(8);
    for (const SlrFrame& f : frames) w.Raw(RectPointRecord(f));
    return w.Take();
}

SlrFrame SlrFrameOf(const Picture& pic)
{
    SlrFrame f;
    f.rects[0] = {0, 0, pic.width, pic.height};
    f.width = pic.width;
    f.height = pic.height;
    f.image = EncodeStrip(pic);
    return f;
}

SlrFrame RleFrameOf(const Picture& pic, uint16_t key, Point hotspot)
{
    SlrFrame f;
    f.rects[0] = {0, 0, pic.width, pic.height};
    f.points[0] = hotspot;
    f.width = pic.width;
    f.height = pic.height;
    f.image = EncodeRle(pic, key);
    return f;
}

// ---- Sprite sets ---------------------------------------------------------------------------

static void PutSteps(ByteWriter& w, const std::vector<AniStep>& steps)
{
    // 44 bytes per step: three numbers and a text field of fixed width.
    for (const AniStep& s : steps) w.I32(s.a).I32(s.b).I32(s.frame).Fixed(s.text, 32);
}

static void PutAnimations(ByteWriter& w, const std::vector<Animation>& anims)
{
    w.U32(uint32_t(anims.size()));
    for (const Animation& a : anims) {
        w.Fixed(a.name, 32).U8(a.delay).U32(uint32_t(a.steps.size()));
        PutSteps(w, a.steps);
    }
}

Bytes AnimatedRecord(const std::string& name, const std::vector<SlrFrame>& frames, const std::vector<Animation>& anims)
{
    ByteWriter w;
    w.Fixed(name, 32).U32(uint32_t(frames.size()));
    for (const SlrFrame& f : frames) w.Raw(RectPointRecord(f));
    PutAnimations(w, anims);
    return w.Take();
}

Bytes AnimatedFile(const std::string& name, const std::vector<SlrFrame>& frames, const std::vector<Animation>& anims)
{
    ByteWriter w;
    // Same frames and animations as AnimatedRecord, but with zeroed areas around the name and
    // count and 36 more bytes before the animations.
    w.Zeros(8).Fixed(name, 32).U32(uint32_t(frames.size())).Zeros(8);
    for (const SlrFrame& f : frames) w.Raw(RectPointRecord(f));
    w.Zeros(36);
    PutAnimations(w, anims);
    return w.Take();
}

Bytes E2fFile(const std::string& name, const std::vector<SlrFrame>& frames, const std::vector<Animation>& anims)
{
    ByteWriter w;
    w.Fixed(name, 32).U32(uint32_t(frames.size()));
    for (const SlrFrame& f : frames) w.Raw(RectPointRecord(f));
    w.U32(uint32_t(anims.size()));
    // Written out here instead of calling PutAnimations, because this layout has no delay byte;
    // the animation's `delay` is dropped.
    for (const Animation& a : anims) {
        w.Fixed(a.name, 32).U32(uint32_t(a.steps.size()));
        PutSteps(w, a.steps);
    }
    return w.Take();
}

Bytes TileSetRecord(const std::string& name, const std::vector<Bytes>& tileImages)
{
    ByteWriter w;
    w.Fixed(name, 32).U32(uint32_t(tileImages.size()));
    for (const Bytes& img : tileImages) w.Raw(TileRecord(0, img));
    return w.Take();
}

Bytes TleFile(const std::string& name, const std::vector<Bytes>& tileImages)
{
    ByteWriter w;
    // Four bytes are taken from a three-letter literal, so its closing zero is part of the mark.
    w.Raw("TLE", 4).U32(256).I32(0).Zeros(8).Raw(TileSetRecord(name, tileImages));
    return w.Take();
}

Bytes BuildingSetRecord(const std::string& name, const std::vector<BuildingFrame>& frames, const Footprint& fp)
{
    ByteWriter w;
    w.Fixed(name, 32).U32(uint32_t(frames.size()));
    for (const BuildingFrame& f : frames) w.Raw(BuildingRecord(f.hotspot, f.width, f.height, f.image));
    w.I32(fp.origin.x).I32(fp.origin.y).I32(fp.width).I32(fp.height).I32(fp.columns).I32(fp.rows);
    // Negative counts are raised to 0 before the cast, which would otherwise turn them into huge
    // sizes.
    const size_t mapSize = size_t(std::max(fp.columns, 0)) * size_t(std::max(fp.rows, 0));
    for (const Bytes& m : fp.maps) {
        Bytes sized = m;
        // The maps carry no length of their own, so each is padded with zeros or cut to columns *
        // rows. The two extra blocks vary in size and are written with a length.
        sized.resize(mapSize, 0);
        w.Raw(sized);
    }
    w.U32(uint32_t(fp.extra1.size())).Raw(fp.extra1).U32(uint32_t(fp.extra2.size())).Raw(fp.extra2);
    return w.Take();
}

Bytes ShadowRecord(const std::string& name, const std::vector<SlrFrame>& frames)
{
    ByteWriter w;
    w.Fixed(name, 32).U32(uint32_t(frames.size()));
    for (const SlrFrame& f : frames) w.Raw(RectPointRecord(f));
    return w.Take();
}

Bytes ShadowFile(const std::string& name, const std::vector<SlrFrame>& frames)
{
    ByteWriter w;
    w.Zeros(8).Fixed(name, 32).U32(uint32_t(frames.size())).Zeros(8);
    for (const SlrFrame& f : frames) w.Raw(RectPointRecord(f));
    return w.Take();
}

Bytes SpriteSection(uint32_t version, const std::vector<Bytes>& sets)
{
    ByteWriter w;
    w.U32(0).U32(version).U32(uint32_t(sets.size())).Zeros(8);
    for (const Bytes& s : sets) w.Raw(s);
    return w.Take();
}

std::vector<std::string> ActionNames()
{
    static const char* const kActions[9] = {"WALK", "STOP", "GETITEM", "RUN", "DAMAGED",
                                            "DEAD", "ATTACK", "ACTION", "ACTION2"};
    std::vector<std::string> names;
    // The position in this list is action * 8 + direction, so "RUN_2" is 3 * 8 + 2 = 26.
    // FigureAnimations and CharacterAnimations divide it back, so a new order here would give
    // actions the wrong frames.
    for (const char* a : kActions)
        for (int d = 0; d < 8; ++d) names.push_back(std::string(a) + "_" + std::to_string(d));
    return names;
}

// ---- Effects ---------------------------------------------------------------------------------

Bytes EffFileRaw(uint32_t width, uint32_t height, const std::vector<Bytes>& frames)
{
    ByteWriter w;
    w.U32(0).U32(uint32_t(frames.size())).U32(width).U32(height);
    for (const Bytes& f : frames) w.U32(uint32_t(f.size())).Raw(f);
    return w.Take();
}

Bytes EffFile(int width, int height, const std::vector<Picture>& frames)
{
    std::vector<Bytes> blobs;
    const size_t pitch = (size_t(width) * 2 + 3) & ~size_t(3);
    for (const Picture& p : frames) {
        ByteWriter w;
        // Rows are stored from the bottom up, unlike in EncodeStrip. Pixels are read by the given
        // size and not the picture's own, so each picture must be at least that large.
        for (int y = height - 1; y >= 0; --y) {
            for (int x = 0; x < width; ++x) w.U16(p.At(x, y));
            w.Zeros(pitch - size_t(width) * 2);
        }
        blobs.push_back(w.Take());
    }
    return EffFileRaw(uint32_t(width), uint32_t(height), blobs);
}

}  // namespace writers
