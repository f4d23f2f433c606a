// Writers of the game's 16-bit image formats and sprite files, straight from
// their byte layouts, plus procedural pictures for the sample data. Everything
// returns bytes; nothing here touches the file system.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace writers {

using Bytes = std::vector<uint8_t>;

// Little-endian byte writer.
class ByteWriter {
public:
    ByteWriter& U8(uint32_t v);
    ByteWriter& U16(uint32_t v);
    ByteWriter& U32(uint32_t v);
    ByteWriter& I32(int32_t v) { return U32(uint32_t(v)); }
    ByteWriter& Zeros(size_t n);
    ByteWriter& Raw(const Bytes& b);
    ByteWriter& Raw(const void* p, size_t n);
    // A text in a fixed field of n bytes, NUL-padded (cut to n bytes).
    ByteWriter& Fixed(const std::string& s, size_t n);
    size_t Size() const { return m_b.size(); }
    const Bytes& Data() const { return m_b; }
    Bytes Take() { return std::move(m_b); }

private:
    Bytes m_b;
};

// A 16-bit picture, row after row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;
    Picture() = default;
    Picture(int w, int h, uint16_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint16_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    uint16_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// 5-6-5 pixel from 8-bit channels.
constexpr uint16_t Rgb565(int r, int g, int b)
{
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
constexpr uint16_t kSlrKeyMagenta = 0xF81F;
constexpr uint16_t kSlrKeyGreen = 0x07E0;

// The 32-bit FNV-1a hash: the samples' colours by name and the members' stamps.
uint32_t Fnv1a(const uint8_t* data, size_t size);
inline uint32_t Fnv1a(std::string_view s) { return Fnv1a(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
inline uint32_t Fnv1a(const Bytes& b) { return Fnv1a(b.data(), b.size()); }

// ---- Images -------------------------------------------------------------------------
// One segment of a run-length row: transparent skip, then pixels; more is written
// as 1 for every segment but the row's last.
struct RleSegment {
    uint16_t skip = 0;
    std::vector<uint16_t> pixels;
};
// Run-length image from explicit rows (an empty row becomes {0, 0, more 0}).
Bytes RleImage(int width, const std::vector<std::vector<RleSegment>>& rows);
// Run-length image of a picture; pixels equal to the key are left transparent.
Bytes EncodeRle(const Picture& pic, uint16_t key);
// Strip image: width, height, rows padded to a multiple of 4 bytes.
Bytes EncodeStrip(const Picture& pic);

// ---- Frame records ----------------------------------------------------------------------
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct Point {
    int32_t x = 0, y = 0;
};
// A frame with hit rectangles and points (".slr" frames and rect-and-point records).
struct SlrFrame {
    std::array<Rect, 4> rects{};
    std::array<Point, 4> points{};
    int32_t width = 0, height = 0;
    Bytes image;
};
// Rect-and-point record: rectangles, points, size, length, image.
Bytes RectPointRecord(const SlrFrame& f);
// Tile record: flag byte, length, image.
Bytes TileRecord(uint8_t flag, const Bytes& image);
// Building record: hotspot, size, length, image.
Bytes BuildingRecord(Point hotspot, int32_t width, int32_t height, const Bytes& image);

// ".slr" file: 40-byte header, frame count, 8 bytes, the frame records.
Bytes WriteSlr(const std::vector<SlrFrame>& frames);
// A frame of a strip picture with rectangle 0 covering it.
SlrFrame SlrFrameOf(const Picture& pic);
// A frame of a run-length picture with point 0 = hotspot.
SlrFrame RleFrameOf(const Picture& pic, uint16_t key, Point hotspot);

// ---- Sprite sets ---------------------------------------------------------------------------
struct AniStep {
    int32_t frame = 0;
    int32_t a = 0, b = 0;
    std::string text;
};
struct Animation {
    std::string name;
    uint8_t delay = 1;
    std::vector<AniStep> steps;
};
// Animated record (CHR, ITM and SKL sprite sections).
Bytes AnimatedRecord(const std::string& name, const std::vector<SlrFrame>& frames,
                     const std::vector<Animation>& anims);
// Standalone animated file: 8 bytes, name, count, 8 bytes, frames, 36 bytes, animations.
Bytes AnimatedFile(const std::string& name, const std::vector<SlrFrame>& frames, const std::vector<Animation>& anims);
// ".e2f" file: name, count, frames, animations without frame delays.
Bytes E2fFile(const std::string& name, const std::vector<SlrFrame>& frames, const std::vector<Animation>& anims);
// Tile-set record: name, count, tile records.
Bytes TileSetRecord(const std::string& name, const std::vector<Bytes>& tileImages);
// ".tle" file: the 20-byte "TLE" header (version 256), then the tile-set record.
Bytes TleFile(const std::string& name, const std::vector<Bytes>& tileImages);

struct BuildingFrame {
    Point hotspot;
    int32_t width = 0, height = 0;
    Bytes image;
};
struct Footprint {
    Point origin;
    int32_t width = 0, height = 0;
    int32_t columns = 0, rows = 0;
    std::array<Bytes, 3> maps;  // columns x rows bytes each
    Bytes extra1, extra2;       // the two passed-over blocks
};
// Building record (BLD sprite sections).
Bytes BuildingSetRecord(const std::string& name, const std::vector<BuildingFrame>& frames, const Footprint& fp);
// Shadow record (BLK sprite sections).
Bytes ShadowRecord(const std::string& name, const std::vector<SlrFrame>& frames);
// Standalone shadow file: the standalone animated layout without animations.
Bytes ShadowFile(const std::string& name, const std::vector<SlrFrame>& frames);
// Sprite section of an object resource file: 4 bytes, version, set count, 8 bytes, sets.
Bytes SpriteSection(uint32_t version, const std::vector<Bytes>& sets);

// The 72 action names, action a in direction d at 8a + d.
std::vector<std::string> ActionNames();

// ---- Effects ---------------------------------------------------------------------------------
// ".eff" file of equally sized frames; each frame is stored bottom row first, with
// rows of width x 2 bytes padded to a multiple of 4, so that a bottom-up texture
// upload shows it upright.
Bytes EffFile(int width, int height, const std::vector<Picture>& frames);
// The same frames as raw frame blobs (tests of odd lengths).
Bytes EffFileRaw(uint32_t width, uint32_t height, const std::vector<Bytes>& frames);

// ---- Procedural pictures for the sample data ---------------------------------------------------
// Fills the rectangle from (x0, y0) up to (x1, y1), excluded, clipped to the picture.
void FillRect(Picture& p, int x0, int y0, int x1, int y1, uint16_t colour);
// The one-pixel edge of that rectangle.
void Outline(Picture& p, int x0, int y0, int x1, int y1, uint16_t colour);
// A ".slr" of the picture as its one frame.
Bytes OneFrameSlr(const Picture& p);
// Text in a 5 x 7 font (letters of either case, digits, some punctuation; '^' and
// '_' are up and down arrowheads), each font pixel scale x scale, 6 x scale pixels
// a character.
void DrawLabel(Picture& p, const std::string& text, int x, int y, int scale, uint16_t colour);
// The width a label covers (without the space after its last character).
int LabelWidth(const std::string& text, int scale);
// The largest scale up to maxScale at which the label fits a width x height face
// with a margin; 1 when none does.
int LabelScaleToFit(const std::string& text, int width, int height, int maxScale);
// The label centred across the picture at row y (centred down it when y < 0),
// both moved by shift pixels.
void DrawLabelCentred(Picture& p, const std::string& text, int y, int scale, uint16_t colour, int shift = 0);
// A window: bevelled frame, title strip and panel; the corners are transparent.
Picture WindowPicture(int width, int height, uint16_t accent);
// A one-frame ".slr" window picture.
Bytes MakeWindowSlr(int width, int height, uint16_t accent);
// A button ".slr" of four frames: normal, hover, pressed, selected/disabled, each
// with the label centred (at row labelY when that is not negative; sunk a pixel
// when pressed; at the largest scale up to maxScale that fits), or with a centred
// mark when the label is empty.
Bytes MakeButtonSlr(int width, int height, uint16_t accent, const std::string& label = "", int labelY = -1,
                    int maxScale = 2);
// A gauge bar ".slr" (one frame, width x height).
Bytes MakeBarSlr(int width, int height, uint16_t colour);
// The 64 x 32 isometric diamond tile as a run-length image.
Bytes DiamondTileImage(uint16_t colour, uint16_t edge);
// A ".tle" tile set of diamond tiles in the given colours.
Bytes MakeTileSet(const std::string& name, const std::vector<uint16_t>& colours);
// One frame of the walking figure: direction 0-7, step 0-3.
Picture FigurePicture(int direction, int step, uint16_t body);
// An animated set record of the figure: 32 frames (8 directions x 4 steps) and
// animations for all 72 action names.
Bytes MakeFigureRecord(const std::string& name, uint16_t body);
// Its shadow set record (the same frames, in the shadow key colour).
Bytes MakeFigureShadowRecord(const std::string& name);
// A character's whole set: the figure's 32 walking frames, then per direction a
// wind-up, a strike, a bend, a flinch, a kneel and a lying pose; the nine actions
// in 8 directions: ATTACK wind-up, strike, stand (only the strike's rectangle 0 has
// a non-zero left), GETITEM 5 images of 4 frames, DEAD ending lying.
Bytes MakeCharacterRecord(const std::string& name, uint16_t body);
// Its shadow set: one shadow frame per frame, in the same order.
Bytes MakeCharacterShadowRecord(const std::string& name);
int CharacterFrameCount();
int CharacterStrikeFrame(int direction);
int CharacterLyingFrame(int direction);
// The pointer frames of the mouse-image effect: 20 frames of 32 x 32.
Bytes MakeMouseImageEff();
// The four cursor-kind frames of the second mouse-image effect.
Bytes MakeMouseImage2Eff();
// A generic effect of n frames (a pulsing ring).
Bytes MakeRingEff(int frames, int size, uint16_t colour);
// The title picture: 800 x 600, also a valid ".slr" whose first 960000 bytes are
// the 800 x 600 loading picture row after row.
Bytes MakeLoginSlr();
Picture TitlePicture();

}  // namespace writers
