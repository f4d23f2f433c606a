// GDI on 16-bit pixels: device contexts over surfaces and windows, fonts drawn
// with FreeType from the Nanum fonts (glyphs cached per face and size), solid
// brushes. Text arrives as CP949 bytes and is decoded through a per-character
// cache, so the many short draws of a frame cost no conversion calls.
#include "platform/Gdi.h"

#include "platform/Afx.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if BRAMWOLD_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace {

// ---- Fonts --------------------------------------------------------------------------------

// A glyph as runs of set pixels, row by row.
struct Glyph {
    // Positions are relative to the bitmap, so a cached glyph can be drawn at any pen position;
    // DrawGlyph adds the offsets.
    struct Run {
        int16_t y, x, length;  // relative to the bitmap's top-left corner
    };
    // The top offset counts upwards from the baseline and DrawGlyph subtracts it: with the
    // baseline at 20 and top 9, the first row lands on y = 11.
    int left = 0, top = 0;  // offset of the bitmap from the pen on the baseline
    int width = 0, height = 0;
    // Whole pixels the pen moves on. Measure and DrawString both add up this value, so measured
    // and drawn widths agree.
    int advance = 0;
    std::vector<Run> runs;
};

// One font file at one pixel size.
class FontFace {
public:
    FontFace(const std::string& path, int pixels, bool cellHeight);
    ~FontFace();
    // The reference stays good for the life of the face: the ASCII array never moves, and an
    // unordered_map keeps its elements in place when it grows.
    const Glyph& Get(uint32_t codepoint);
    int Ascent() const { return m_nAscent; }
    int Descent() const { return m_nDescent; }
    int Height() const { return m_nAscent + m_nDescent; }
    const std::string& Path() const { return m_path; }
    int Pixels() const { return m_nPixels; }

private:
    std::string m_path;
    int m_nPixels;
    int m_nAscent = 0, m_nDescent = 0;
    std::array<Glyph, 128> m_ascii;
    // Tells a glyph not yet loaded from one that loaded blank, such as the space.
    std::array<bool, 128> m_asciiLoaded{};
    std::unordered_map<uint32_t, Glyph> m_glyphs;
#if BRAMWOLD_HAVE_FREETYPE
    // Null means no font file could be opened; Load then gives advances without pixels.
    FT_Face m_face = nullptr;
#endif
    Glyph Load(uint32_t codepoint);
};

#if BRAMWOLD_HAVE_FREETYPE
// One FreeType library is shared by all faces and started on the first call; null means it failed
// to start. It is a plain pointer that is not shut down at exit, so faces held in FaceFor's static
// map can still be closed when that map is destroyed.
FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        return lib;
    }();
    return library;
}
#endif

// With cellHeight the ascent and descent together are fitted to the pixel count; without it the
// count is the font's nominal (em) size, and the line usually comes out taller.
FontFace::FontFace(const std::string& path, int pixels, bool cellHeight) : m_path(path), m_nPixels(pixels)
{
#if BRAMWOLD_HAVE_FREETYPE
    if (Library() && !path.empty() && FT_New_Face(Library(), path.c_str(), 0, &m_face) == 0) {
        FT_Size_RequestRec req{};
        req.type = cellHeight ? FT_SIZE_REQUEST_TYPE_CELL : FT_SIZE_REQUEST_TYPE_NOMINAL;
        // FreeType sizes are in 1/64 pixel: 12 pixels become 768.
        req.height = static_cast<FT_Long>(pixels) << 6;
        FT_Request_Size(m_face, &req);
        // Both metrics are rounded up so that no row is cut off. The descender is negative in
        // FreeType, hence the sign change: -160 (2.5 pixels below the baseline) becomes (160 + 63)
        // >> 6 = 3.
        m_nAscent = static_cast<int>((m_face->size->metrics.ascender + 63) >> 6);
        m_nDescent = static_cast<int>((-m_face->size->metrics.descender + 63) >> 6);
        return;
    }
    // Keeps Load and the destructor from using a face that did not open.
    m_face = nullptr;
#endif
    // Without a font file the layout still works: half-width cells for single
    // bytes, full-width cells for the rest, nothing drawn.
    m_nAscent = pixels * 5 / 6;
    // For 12 pixels the ascent is 10 and the descent 3, a line one pixel taller than the size
    // asked for.
    m_nDescent = pixels - m_nAscent + 1;
}

FontFace::~FontFace()
{
#if BRAMWOLD_HAVE_FREETYPE
    if (m_face)
        FT_Done_Face(m_face);
#endif
}

// Turns one character into runs of set pixels. If FreeType is absent or fails on the character,
// the result has only an advance, so the rest of the line keeps its place.
Glyph FontFace::Load(uint32_t codepoint)
{
    Glyph g;
#if BRAMWOLD_HAVE_FREETYPE
    // Hinted one-bit glyphs: crisp at these small sizes, as the system's own
    // bitmap fonts were, and exact colours on the 16-bit picture.
    if (m_face && FT_Load_Char(m_face, codepoint, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0 &&
        FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_MONO) == 0) {
        // The slot belongs to the face and is overwritten by the next load, so all that is needed
        // is copied out of it here.
        FT_GlyphSlot slot = m_face->glyph;
        // Rounds 1/64 pixels to the nearest whole one: 416 (6.5 pixels) gives 7.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.height = static_cast<int>(slot->bitmap.rows);
        for (int y = 0; y < g.height; ++y) {
            const unsigned char* in = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
            // One-bit rows hold eight pixels per byte with the leftmost in the high bit: x = 10
            // tests byte 1 with mask 0x20. Any other mode is read as one byte per pixel and cut at
            // half intensity.
            auto set = [&](int x) {
                return slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (in[x >> 3] & (0x80 >> (x & 7))) != 0
                                                                     : in[x] >= 128;
            };
            // Collects each unbroken stretch of set pixels: a row 0110111 yields the runs (start
            // 1, length 2) and (start 4, length 3).
            for (int x = 0; x < g.width;) {
                if (!set(x)) {
                    ++x;
                    continue;
                }
                int start = x;
                while (x < g.width && set(x))
                    ++x;
                g.runs.push_back({static_cast<int16_t>(y), static_cast<int16_t>(start), static_cast<int16_t>(x - start)});
            }
        }
        return g;
    }
#endif
    // The range 0xFF61 to 0xFFDC holds the half-width Katakana and Hangul forms, which take a half
    // cell like ASCII. At 12 pixels that is 6 for a letter and 12 for a Hangul syllable.
    g.advance = codepoint < 0x80 || (codepoint >= 0xFF61 && codepoint <= 0xFFDC) ? m_nPixels / 2 : m_nPixels;
    return g;
}

// Loads a glyph on first use and keeps it. A failed load is kept as well, so it is not tried again
// on every draw.
const Glyph& FontFace::Get(uint32_t codepoint)
{
    // ASCII goes through a plain array, which spares the commonest characters a hash lookup.
    if (codepoint < 128) {
        if (!m_asciiLoaded[codepoint]) {
            m_ascii[codepoint] = Load(codepoint);
            m_asciiLoaded[codepoint] = true;
        }
        return m_ascii[codepoint];
    }
    auto it = m_glyphs.find(codepoint);
    if (it == m_glyphs.end())
        it = m_glyphs.emplace(codepoint, Load(codepoint)).first;
    return it->second;
}

std::string FontDir()
{
    // An empty variable counts as unset.
    const char* env = std::getenv("BRAMWOLD_FONT_DIR");
    return env && *env ? env : "/usr/share/fonts/truetype/nanum";
}

bool FileExists(const std::string& path)
{
    // Tested by opening for reading, so a file that exists but can't be read is passed over too.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

// A monospaced request takes the coding face; everything else the plain Gothic.
std::string ResolveFontFile(bool mono, bool bold)
{
    // Candidates in order of preference. Bold monospaced text tries the bold coding face, the
    // regular coding face, bold Gothic and then regular Gothic, so weight is given up before fixed
    // pitch. With no file found the path is empty and FontFace falls back to layout without
    // pixels.
    std::vector<std::string> names;
    if (mono)
        names = {bold ? "NanumGothicCodingBold.ttf" : "NanumGothicCoding.ttf", "NanumGothicCoding.ttf"};
    names.push_back(bold ? "NanumGothicBold.ttf" : "NanumGothic.ttf");
    names.push_back("NanumGothic.ttf");
    names.push_back("NanumGothicCoding.ttf");
    std::string dir = FontDir();
    for (const std::string& name : names) {
        std::string path = dir + "/" + name;
        if (FileExists(path))
            return path;
    }
    return {};
}

FontFace* FaceFor(bool mono, bool bold, int pixels, bool cellHeight)
{
    // The faces stay in this map until exit, so the raw pointers held by font objects need no
    // ownership and outlast DeleteObject.
    static std::map<std::string, std::unique_ptr<FontFace>> faces;
    std::string path = ResolveFontFile(mono, bold);
    // The key uses the file found, not the font asked for, so fonts that resolve to the same file,
    // size and height mode share one glyph cache. The suffix separates cell from nominal height,
    // which scale differently at the same pixel count.
    std::string key = path + "|" + std::to_string(pixels) + (cellHeight ? "c" : "n");
    auto it = faces.find(key);
    if (it == faces.end())
        it = faces.emplace(key, std::make_unique<FontFace>(path, pixels, cellHeight)).first;
    return it->second.get();
}

// The default GUI font: 6 pixels per single byte, 12 per Hangul syllable.
constexpr int kGuiFontPixels = 12;

// ---- Objects -------------------------------------------------------------------------------

enum class Kind { Font, Brush };

// Base of everything an object handle can name. Handles hold the address of this base part, so
// code that makes one casts to GdiObject* first; AsObject looks up that same address.
struct GdiObject {
    Kind kind;
    // Shared for the whole run: DeleteObject reports success for it but leaves it alive.
    bool stock = false;
    explicit GdiObject(Kind k) : kind(k) {}
    // Has to be virtual because DeleteObject deletes fonts and brushes through the base pointer.
    virtual ~GdiObject() = default;
};

struct FontObject final : GdiObject {
    // The request as given, kept so that GetObject can hand it back; the size really used is in
    // the face.
    LOGFONT lf{};
    // Borrowed from FaceFor's map, not owned.
    FontFace* face = nullptr;
    FontObject() : GdiObject(Kind::Font) {}
};

struct BrushObject final : GdiObject {
    COLORREF color = 0;
    // A null brush: FillRect succeeds with it and paints nothing.
    bool hollow = false;
    BrushObject() : GdiObject(Kind::Brush) {}
};

// Handles are the objects' addresses: one is good only while its object is live.
template <class T>
std::unordered_set<T*>& Live()
{
    static std::unordered_set<T*> live;
    return live;
}

// Looks the address up in the registry before anything is read through it, so a null or deleted
// handle gives null instead of a read of freed memory.
template <class T, class Handle>
T* AsLive(Handle h)
{
    auto* o = reinterpret_cast<T*>(h);
    return o && Live<T>().count(o) ? o : nullptr;
}

std::unordered_set<GdiObject*>& LiveObjects() { return Live<GdiObject>(); }
GdiObject* AsObject(HGDIOBJ h) { return AsLive<GdiObject>(h); }

// Picks a face from pitch, family, name, weight and height. The other LOGFONT fields are stored
// but change nothing in the drawing.
FontObject* MakeFont(const LOGFONT& lf)
{
    auto* font = new FontObject;
    font->lf = lf;
    // The low two bits hold the pitch and the high four the family. A telling face name is enough
    // on its own, even when variable pitch was asked for.
    bool mono = (lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN ||
                std::strstr(lf.lfFaceName, "Coding") || std::strstr(lf.lfFaceName, "Mono");
    // A face name ending in "체" (CP949 0xC3BC) is the monospaced form of a Korean face.
    size_t n = std::strlen(lf.lfFaceName);
    // Compared as bytes, since the name is CP949 and the source text is not. The casts matter
    // where char is signed: 0xC3 would otherwise compare as a negative number.
    if (n >= 2 && static_cast<BYTE>(lf.lfFaceName[n - 2]) == 0xC3 && static_cast<BYTE>(lf.lfFaceName[n - 1]) == 0xBC)
        mono = true;
    bool bold = lf.lfWeight >= 600;
    int height = lf.lfHeight;
    bool cell = height > 0;
    // The sign follows the Windows rule: a positive height is the whole cell, a negative one the
    // character size, zero the default. So 16 means a 16-pixel cell, -12 a nominal 12 pixels, and
    // -2 is raised to 4.
    int pixels = height == 0 ? kGuiFontPixels : std::clamp(height < 0 ? -height : height, 4, 200);
    font->face = FaceFor(mono, bold, pixels, cell);
    LiveObjects().insert(font);
    return font;
}

FontObject* StockFont(int index)
{
    static FontObject* gui = nullptr;
    static FontObject* system = nullptr;
    // A reference to the static pointer, so that the assignment below fills the right one. Any
    // index but SYSTEM_FONT gives the GUI font.
    FontObject*& slot = index == SYSTEM_FONT ? system : gui;
    if (!slot) {
        LOGFONT lf{};
        lf.lfHeight = -kGuiFontPixels;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = HANGUL_CHARSET;
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        std::strcpy(lf.lfFaceName, "NanumGothicCoding");
        if (index == SYSTEM_FONT) {
            lf.lfHeight = 16;
            lf.lfWeight = FW_BOLD;
            lf.lfPitchAndFamily = VARIABLE_PITCH;
            std::strcpy(lf.lfFaceName, "NanumGothic");
        }
        slot = MakeFont(lf);
        // Marked only after MakeFont, which builds ordinary fonts that can be deleted.
        slot->stock = true;
    }
    return slot;
}

// Brushes are made on first use and kept. An index outside the stock brushes gives null, which
// GetStockObject passes on.
BrushObject* StockBrush(int index)
{
    static std::array<BrushObject*, 6> brushes{};
    if (index < 0 || index > NULL_BRUSH)
        return nullptr;
    if (!brushes[index]) {
        // Ordered by stock index: white, light grey, grey, dark grey, black, and the null brush,
        // whose colour is not used.
        static const COLORREF colors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000, 0};
        auto* b = new BrushObject;
        b->color = colors[index];
        b->hollow = index == NULL_BRUSH;
        b->stock = true;
        LiveObjects().insert(b);
        brushes[index] = b;
    }
    return brushes[index];
}

// ---- Device contexts ------------------------------------------------------------------------

struct DcObject {
    // Borrowed from a surface or a window's canvas. While it is null the context can still measure
    // text, and drawing leaves no pixels.
    uint16_t* pixels = nullptr;
    // The pitch is in bytes, the width in pixels; row addresses are therefore worked out on byte
    // pointers.
    int width = 0, height = 0, pitch = 0;
    // Font and brush are not owned. DeleteObject goes through the live contexts and replaces an
    // object it is about to free.
    FontObject* font = nullptr;
    BrushObject* brush = nullptr;
    COLORREF text = 0;
    COLORREF back = 0xFFFFFF;
    int bkMode = OPAQUE;
    HWND window = nullptr;
    bool* painted = nullptr;  // a window's canvas: set once something is drawn on it
};

std::unordered_set<DcObject*>& LiveDcs() { return Live<DcObject>(); }
DcObject* AsDc(HDC dc) { return AsLive<DcObject>(dc); }

// Puts back the drawing state a new context starts with, so that fonts and colours selected in one
// session do not carry over into the next. The pixels and the painted flag are left alone.
void ResetDc(DcObject* d)
{
    d->font = StockFont(SYSTEM_FONT);
    d->brush = StockBrush(WHITE_BRUSH);
    d->text = 0;
    d->back = 0xFFFFFF;
    d->bkMode = OPAQUE;
}

// A COLORREF has red in its lowest byte. The top 5, 6 and 5 bits are kept: RGB(255, 128, 0) gives
// 31 << 11 | 32 << 5 = 0xFC00.
inline uint16_t To565(COLORREF c)
{
    return static_cast<uint16_t>(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3));
}

// Fills the part of the rectangle that lies on the surface. The rectangle is a copy, so clipping
// it does not reach the caller.
void FillClipped(DcObject* d, RECT r, uint16_t value)
{
    // Set before clipping, so a fill that misses the canvas still counts as painting.
    if (d->painted)
        *d->painted = true;
    RECT bounds{0, 0, d->width, d->height};
    if (!d->pixels || !IntersectRect(&r, &r, &bounds))
        return;
    for (int y = r.top; y < r.bottom; ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(d->pixels) + static_cast<ptrdiff_t>(y) * d->pitch);
        std::fill(row + r.left, row + r.right, value);
    }
}

// ---- Text ------------------------------------------------------------------------------------

uint32_t DecodeUtf8(const std::string& s)
{
    // Decodes only the first character of the string. EA B0 80 gives 0xA000 | 0xC00 | 0 = 0xAC00;
    // an empty string, a cut-off sequence or a byte that can't lead gives U+FFFD.
    if (s.empty())
        return 0xFFFD;
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[i])); };
    uint32_t c = b(0);
    if (c < 0x80)
        return c;
    if ((c & 0xE0) == 0xC0 && s.size() >= 2)
        return ((c & 0x1F) << 6) | (b(1) & 0x3F);
    if ((c & 0xF0) == 0xE0 && s.size() >= 3)
        return ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    if ((c & 0xF8) == 0xF0 && s.size() >= 4)
        return ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    return 0xFFFD;
}

// The code point of a two-byte CP949 character, converted once.
uint32_t DoubleByteCodepoint(uint8_t lead, uint8_t trail)
{
    // One entry for every byte pair, with the lead byte as the high half of the index. Zero means
    // not converted yet.
    static std::vector<uint32_t> cache(65536, 0);
    uint32_t& slot = cache[(static_cast<size_t>(lead) << 8) | trail];
    if (!slot) {
        char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        slot = DecodeUtf8(Cp949ToUtf8(std::string_view(pair, 2)));
        // A result of zero would look like an empty entry and be converted again on each use.
        if (!slot)
            slot = 0xFFFD;
    }
    return slot;
}

// Calls fn(codepoint) for each character of the CP949 text.
template <class Fn>
void ForEachChar(const char* text, int length, Fn fn)
{
    // A lead byte takes the next byte with it, whatever that is: the bytes 41 B0 A1 make two
    // calls, one for the letter A and one for the pair.
    for (int i = 0; i < length;) {
        auto b = static_cast<uint8_t>(text[i]);
        // The length test keeps a lead byte at the very end from reading past the text; it is
        // passed on as U+FFFD instead.
        if (b >= 0x81 && b <= 0xFE && i + 1 < length) {
            fn(DoubleByteCodepoint(b, static_cast<uint8_t>(text[i + 1])));
            i += 2;
        } else {
            fn(b < 0x80 ? static_cast<uint32_t>(b) : 0xFFFDu);
            i += 1;
        }
    }
}

int TextLength(const char* text, int length)
{
    // A negative length means the text ends at its NUL, as DrawText allows.
    if (!text)
        return 0;
    return length < 0 ? static_cast<int>(std::strlen(text)) : length;
}

// The width is the sum of the advances and the height is the face's, whatever the text. Empty text
// gives width 0 at full height. Line breaks get no special treatment: everything is one line.
SIZE Measure(FontFace* face, const char* text, int length)
{
    SIZE size{0, face->Height()};
    ForEachChar(text, length, [&](uint32_t c) { size.cx += face->Get(c).advance; });
    return size;
}

// The clip rectangle must lie within the surface and the pixels must not be null, since rows are
// written with no further test. DrawString sees to both.
void DrawGlyph(DcObject* d, const Glyph& g, int penX, int baseline, uint16_t color, const RECT& clip)
{
    const int x0 = penX + g.left, y0 = baseline - g.top;
    // Skips the glyph when its whole box is outside the clip.
    if (x0 >= clip.right || x0 + g.width <= clip.left || y0 >= clip.bottom || y0 + g.height <= clip.top)
        return;
    for (const Glyph::Run& run : g.runs) {
        int y = y0 + run.y;
        if (y < clip.top || y >= clip.bottom)
            continue;
        // Cuts the run at both sides: pixels 8 to 14 against a clip ending at 10 leave 8 to 10,
        // with the end not included.
        int from = std::max<int>(x0 + run.x, clip.left), to = std::min<int>(x0 + run.x + run.length, clip.right);
        if (from >= to)
            continue;
        uint16_t* row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(d->pixels) + static_cast<ptrdiff_t>(y) * d->pitch);
        std::fill(row + from, row + to, color);
    }
}

// Holds an optional listener for drawn text; an empty function means nobody listens.
std::function<void(const char*, int, int, COLORREF)>& TextRecorder()
{
    static std::function<void(const char*, int, int, COLORREF)> recorder;
    return recorder;
}

// Text at (x, y) = top-left of its cell, clipped to the rectangle and the pixels.
void DrawString(DcObject* d, int x, int y, const char* text, int length, const RECT* clip)
{
    // Comes before the clip and pixel tests, so the listener also hears of text that ends up
    // invisible. The copy supplies the closing NUL, which the caller's text need not have. The
    // length must not be negative here; the public text calls settle that first.
    if (TextRecorder())
        TextRecorder()(std::string(text, static_cast<size_t>(length)).c_str(), x, y, d->text);
    FontFace* face = d->font ? d->font->face : StockFont(DEFAULT_GUI_FONT)->face;
    RECT bounds{0, 0, d->width, d->height};
    RECT c = bounds;
    // A clip rectangle that misses the surface ends the call before the canvas is marked as
    // painted.
    if (clip && !IntersectRect(&c, clip, &bounds))
        return;
    if (!d->pixels)
        return;
    if (d->painted)
        *d->painted = true;
    // In opaque mode the background is laid under the whole text cell first, so that it can't
    // cover glyphs drawn before it.
    if (d->bkMode == OPAQUE) {
        SIZE size = Measure(face, text, length);
        RECT cell{x, y, x + size.cx, y + size.cy};
        if (IntersectRect(&cell, &cell, &c))
            FillClipped(d, cell, To565(d->back));
    }
    uint16_t color = To565(d->text);
    int pen = x, baseline = y + face->Ascent();
    ForEachChar(text, length, [&](uint32_t cp) {
        const Glyph& g = face->Get(cp);
        // Leaves out glyphs clear of the clip. The bitmap's width is added on the left because a
        // glyph may reach beyond its advance.
        if (pen < c.right && pen + g.advance + g.width > c.left)
            DrawGlyph(d, g, pen, baseline, color, c);
        // Moves on for skipped glyphs as well, or the ones after them would shift.
        pen += g.advance;
    });
}

// ---- Windows' own pictures ------------------------------------------------------------------

struct WindowCanvas {
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    // Owned by the canvas, and present only between GetDC and ReleaseDC.
    DcObject* dc = nullptr;
    // Only what a window painted itself is laid over the picture; a context
    // taken to measure text leaves the window's picture alone.
    bool painted = false;
};

// Contexts point at a canvas's painted flag. That holds while other windows are added, because an
// unordered_map does not move its elements. ComposeWindowPictures removes the canvases of windows
// that are gone.
std::unordered_map<HWND, WindowCanvas>& WindowPictures()
{
    static std::unordered_map<HWND, WindowCanvas> pictures;
    return pictures;
}

}  // namespace

// ---- Device contexts ---------------------------------------------------------------------------

BOOL GetClientRect(HWND hWnd, RECT* rect)
{
    if (!rect)
        return FALSE;
    // An unknown window yields an empty rectangle as well as FALSE, so the output is defined
    // either way.
    CWnd* wnd = CWnd::FromHandle(hWnd);
    if (!wnd) {
        *rect = {};
        return FALSE;
    }
    wnd->GetClientRect(rect);
    return TRUE;
}

// Gives a context over the window's own canvas, not over the frame; ComposeWindowPictures lays the
// canvas on the frame later.
HDC GetDC(HWND hWnd)
{
    RECT client{};
    if (!GetClientRect(hWnd, &client))
        return nullptr;
    // The limit keeps a canvas to at most 4096 x 4096 pixels, 32 MiB.
    int w = std::clamp<int>(client.right - client.left, 0, 4096), h = std::clamp<int>(client.bottom - client.top, 0, 4096);
    WindowCanvas& pic = WindowPictures()[hWnd];
    // A change of size starts the canvas again from zeros; at the same size, what was drawn
    // earlier stays.
    if (pic.width != w || pic.height != h) {
        pic.pixels.assign(static_cast<size_t>(w) * h, 0);
        pic.width = w;
        pic.height = h;
    }
    // A second GetDC before the release returns the same context, with its drawing state reset.
    if (!pic.dc) {
        pic.dc = new DcObject;
        LiveDcs().insert(pic.dc);
    }
    // Set on every call, since resizing the vector may have moved its pixels.
    pic.dc->pixels = pic.pixels.data();
    pic.dc->width = w;
    pic.dc->height = h;
    pic.dc->pitch = w * 2;
    pic.dc->window = hWnd;
    pic.dc->painted = &pic.painted;
    ResetDc(pic.dc);
    return reinterpret_cast<HDC>(pic.dc);
}

int ReleaseDC(HWND hWnd, HDC dc)
{
    // Returns 0 unless the handle is the one this window has out now, so a second release does
    // nothing.
    auto it = WindowPictures().find(hWnd);
    if (it == WindowPictures().end() || !it->second.dc || reinterpret_cast<HDC>(it->second.dc) != dc)
        return 0;
    // The picture stays; the context goes until the next GetDC.
    LiveDcs().erase(it->second.dc);
    delete it->second.dc;
    it->second.dc = nullptr;
    return 1;
}

// The paint rectangle is the whole client area: no smaller damaged region is tracked.
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps)
{
    HDC dc = GetDC(hWnd);
    if (ps) {
        *ps = {};
        ps->hdc = dc;
        GetClientRect(hWnd, &ps->rcPaint);
    }
    return dc;
}

// Releases the context that BeginPaint stored in the structure, so the same structure must come
// back here.
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* ps)
{
    if (ps)
        ReleaseDC(hWnd, ps->hdc);
    return TRUE;
}

// At 96 dots per inch a 9-point font works out as 9 * 96 / 72 = 12 pixels. Other indices give 0.
int GetDeviceCaps(HDC, int index) { return index == LOGPIXELSX || index == LOGPIXELSY ? 96 : 0; }

// Multiplies in 64 bits, so the product can't overflow, and rounds halves away from zero: 5 * 1 /
// 2 gives (5 + 1) / 2 = 3, and -5 * 1 / 2 gives -3. A zero denominator or a result beyond int
// gives -1, which can also be a true result.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    long long product = static_cast<long long>(number) * numerator;
    long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    // The sign is set aside and the division done on absolute values, so that rounding is the same
    // on both sides of zero.
    bool negative = (product < 0) != (denominator < 0);
    long long q = (std::llabs(product) + half) / std::llabs(static_cast<long long>(denominator));
    q = negative ? -q : q;
    if (q > 0x7FFFFFFF || q < -0x7FFFFFFFLL - 1)
        return -1;
    return static_cast<int>(q);
}

// ---- Objects -------------------------------------------------------------------------------------

HGDIOBJ GetStockObject(int index)
{
    if (index == DEFAULT_GUI_FONT || index == SYSTEM_FONT)
        return reinterpret_cast<HGDIOBJ>(static_cast<GdiObject*>(StockFont(index)));
    if (BrushObject* b = StockBrush(index))
        return reinterpret_cast<HGDIOBJ>(static_cast<GdiObject*>(b));
    return nullptr;
}

// Returns the object that was selected before, so the caller can put it back. The object's kind
// decides which slot changes. A dead context or object gives null and changes nothing.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DcObject* d = AsDc(dc);
    GdiObject* o = AsObject(object);
    if (!d || !o)
        return nullptr;
    if (o->kind == Kind::Font) {
        GdiObject* old = d->font;
        d->font = static_cast<FontObject*>(o);
        return reinterpret_cast<HGDIOBJ>(old);
    }
    GdiObject* old = d->brush;
    d->brush = static_cast<BrushObject*>(o);
    return reinterpret_cast<HGDIOBJ>(old);
}

BOOL DeleteObject(HGDIOBJ object)
{
    GdiObject* o = AsObject(object);
    if (!o)
        return FALSE;
    // Success without deleting, so callers may treat stock and created objects alike.
    if (o->stock)
        return TRUE;
    // A context still holding the object falls back to the stock one.
    for (DcObject* d : LiveDcs()) {
        if (d->font == o)
            d->font = StockFont(SYSTEM_FONT);
        if (d->brush == o)
            d->brush = StockBrush(WHITE_BRUSH);
    }
    // Taken out of the registry before it is freed, so the handle stops resolving.
    LiveObjects().erase(o);
    delete o;
    return TRUE;
}

// Answers for fonts only. Without a buffer it returns the size needed; a smaller buffer gets the
// leading part of the LOGFONT.
int GetObject(HGDIOBJ object, int size, void* out)
{
    GdiObject* o = AsObject(object);
    if (!o || o->kind != Kind::Font)
        return 0;
    if (!out)
        return static_cast<int>(sizeof(LOGFONT));
    int n = std::min<int>(size, sizeof(LOGFONT));
    std::memcpy(out, &static_cast<FontObject*>(o)->lf, static_cast<size_t>(std::max(n, 0)));
    return n;
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR faceName)
{
    // Zeroed, so that the bounded name copy below leaves a closing NUL.
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName)
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HFONT CreateFontIndirect(const LOGFONT* font)
{
    if (!font)
        return nullptr;
    // Works on a copy so that the name can be terminated; MakeFont searches it as a C string.
    LOGFONT lf = *font;
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(static_cast<GdiObject*>(MakeFont(lf)));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = new BrushObject;
    // Drops the top byte, which holds no colour.
    b->color = color & 0xFFFFFF;
    LiveObjects().insert(b);
    return reinterpret_cast<HBRUSH>(static_cast<GdiObject*>(b));
}

// ---- Drawing -------------------------------------------------------------------------------------

int SetBkMode(HDC dc, int mode)
{
    DcObject* d = AsDc(dc);
    // Zero reports a dead context or an unknown mode, and the old mode stays.
    if (!d || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int old = d->bkMode;
    d->bkMode = mode;
    return old;
}

int GetBkMode(HDC dc)
{
    DcObject* d = AsDc(dc);
    return d ? d->bkMode : 0;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    DcObject* d = AsDc(dc);
    // CLR_INVALID marks failure because 0 is black, a proper colour. Stored colours are cut to 24
    // bits and so can't be mistaken for it.
    if (!d)
        return CLR_INVALID;
    COLORREF old = d->back;
    d->back = color & 0xFFFFFF;
    return old;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    DcObject* d = AsDc(dc);
    if (!d)
        return CLR_INVALID;
    COLORREF old = d->text;
    d->text = color & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC dc)
{
    DcObject* d = AsDc(dc);
    return d ? d->text : CLR_INVALID;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length)
{
    DcObject* d = AsDc(dc);
    // The length must be given: a negative one is refused here, while DrawText takes it as
    // NUL-terminated.
    if (!d || !text || length < 0)
        return FALSE;
    DrawString(d, x, y, text, length, nullptr);
    return TRUE;
}

// The array of character spacings is not used; the glyphs' own advances place the text.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const int*)
{
    DcObject* d = AsDc(dc);
    if (!d)
        return FALSE;
    // Comes before the text, and also happens without any, so a call with empty text serves as a
    // plain rectangle fill in the background colour.
    if ((options & ETO_OPAQUE) && rect)
        FillClipped(d, *rect, To565(d->back));
    if (!text || length == 0)
        return TRUE;
    // The cap keeps the length positive once it is an int.
    DrawString(d, x, y, text, static_cast<int>(std::min<UINT>(length, 1u << 20)),
               (options & ETO_CLIPPED) ? rect : nullptr);
    return TRUE;
}

// Draws one line and returns its height; text is neither wrapped nor split at line breaks.
int DrawText(HDC dc, LPCSTR text, int length, RECT* rect, UINT format)
{
    DcObject* d = AsDc(dc);
    if (!d || !text || !rect)
        return 0;
    int n = TextLength(text, length);
    FontFace* face = d->font ? d->font->face : StockFont(DEFAULT_GUI_FONT)->face;
    SIZE size = Measure(face, text, n);
    int x = rect->left, y = rect->top;
    // A 36-pixel text centred in a rectangle from 0 to 100 starts at (100 - 36) / 2 = 32. Text
    // wider than the rectangle starts to the left of it and is clipped.
    if (format & DT_CENTER)
        x = rect->left + ((rect->right - rect->left) - size.cx) / 2;
    else if (format & DT_RIGHT)
        x = rect->right - size.cx;
    // As in Windows, vertical alignment counts only together with DT_SINGLELINE.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + ((rect->bottom - rect->top) - size.cy) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - size.cy;
    }
    // Only measures: the rectangle keeps its top-left corner, takes the size of the text, and
    // nothing is drawn.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + size.cx;
        rect->bottom = rect->top + size.cy;
        return size.cy;
    }
    DrawString(d, x, y, text, n, (format & DT_NOCLIP) ? nullptr : rect);
    return size.cy;
}

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, SIZE* size)
{
    DcObject* d = AsDc(dc);
    // Null text is accepted with length 0, since no byte is then read.
    if (!d || !size || length < 0 || (!text && length > 0))
        return FALSE;
    FontFace* face = d->font ? d->font->face : StockFont(DEFAULT_GUI_FONT)->face;
    *size = Measure(face, text, length);
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    DcObject* d = AsDc(dc);
    GdiObject* o = AsObject(brush);
    // The kind is checked before the cast, so a font handle passed as a brush is refused.
    if (!d || !rect || !o || o->kind != Kind::Brush)
        return 0;
    auto* b = static_cast<BrushObject*>(o);
    if (!b->hollow)
        FillClipped(d, *rect, To565(b->color));
    return 1;
}

namespace {

// The reading side of a packed DIB's header.
struct DibView {
    // These pointers lead into the caller's memory and are good only while that is.
    const uint8_t* header = nullptr;
    const uint8_t* colours = nullptr;
    const uint8_t* bits = nullptr;
    // A palette entry takes 4 bytes after the 40-byte header and 3 after the older one.
    int width = 0, height = 0, bitCount = 0, colourCount = 0, entryBytes = 4;
    // A negative height, which marks a picture stored top row first, does not pass, so rows can be
    // taken as running from the bottom up.
    bool Valid() const { return width > 0 && height > 0; }
    // Row 0 is the first one stored, the bottom of the picture. The caller keeps x and row inside
    // the picture; only the palette index is checked here.
    COLORREF Pixel(int x, int row) const {
        // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which round up to 16
        // bytes.
        const int stride = (bitCount * width + 31) / 32 * 4;
        const uint8_t* line = bits + static_cast<ptrdiff_t>(row) * stride;
        auto entry = [&](int i) -> COLORREF {
            if (i >= colourCount) return 0;
            const uint8_t* c = colours + i * entryBytes;
            // The bytes are stored blue, green, red.
            return RGB(c[2], c[1], c[0]);
        };
        switch (bitCount) {
        // The leftmost pixel is in the highest bit; with 4 bits per pixel, even columns are in the
        // upper half of the byte.
        case 1: return entry((line[x >> 3] >> (7 - (x & 7))) & 1);
        case 4: return entry((line[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
        case 8: return entry(line[x]);
        case 16: {
            const unsigned v = line[2 * x] | (line[2 * x + 1] << 8);
            // Five bits per channel, moved to the top of a byte: 0x7FFF gives 248 for each.
            return RGB(((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3);
        }
        case 24: return RGB(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
        case 32: return RGB(line[4 * x + 2], line[4 * x + 1], line[4 * x]);
        default: return 0;
        }
    }
};

// Reads the header without knowing the buffer's size, so the caller must supply a complete header,
// palette and rows. Null input gives a view that is not Valid.
DibView ViewDib(const void* info, const void* bits) {
    DibView v;
    const auto* h = static_cast<const uint8_t*>(info);
    if (!h || !bits) return v;
    // Values are put together from single bytes, so the header may lie at any address.
    auto u16 = [&](int at) { return static_cast<int>(h[at] | (h[at + 1] << 8)); };
    auto i32 = [&](int at) {
        return static_cast<int>(static_cast<uint32_t>(h[at]) | (static_cast<uint32_t>(h[at + 1]) << 8) |
                                (static_cast<uint32_t>(h[at + 2]) << 16) | (static_cast<uint32_t>(h[at + 3]) << 24));
    };
    const int size = i32(0);
    int used = 0;
    // 40 is the size of BITMAPINFOHEADER. Any other size is read as the older core header, with
    // 16-bit width and height.
    if (size == 40) {
        v.width = i32(4);
        v.height = i32(8);
        v.bitCount = u16(14);
        if (i32(16) != 0) return DibView{};  // compressed rows are not drawn
        used = i32(32);
    } else {
        v.width = u16(4);
        v.height = u16(6);
        v.bitCount = u16(10);
        v.entryBytes = 3;
    }
    // A used count of zero means the full palette: 8 bits give 256 entries, or 16 if the header
    // says 16. Above 8 bits there is no palette.
    v.colourCount = used > 0 && v.bitCount <= 8 ? std::min(used, 1 << v.bitCount)
                    : v.bitCount <= 8           ? 1 << v.bitCount
                                                : 0;
    v.header = h;
    v.colours = h + size;
    v.bits = static_cast<const uint8_t*>(bits);
    return v;
}

// Checks the position but not the pixel pointer, which the callers test first.
void PutClipped(DcObject* d, int x, int y, COLORREF c) {
    if (x < 0 || y < 0 || x >= d->width || y >= d->height) return;
    reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(d->pixels) + static_cast<ptrdiff_t>(y) * d->pitch)[x] = To565(c);
}

}  // namespace

int SetStretchBltMode(HDC dc, int mode)
{
    // No mode is stored: StretchDIBits picks the nearest source pixel in any case.
    return AsDc(dc) ? (mode ? COLORONCOLOR : 0) : 0;
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const void* info, UINT)
{
    DcObject* d = AsDc(dc);
    const DibView v = ViewDib(info, bits);
    if (!d || !v.Valid())
        return 0;
    if (d->painted)
        *d->painted = true;
    // Source y counts from the picture's bottom row, as the rows are stored.
    const int w = static_cast<int>(std::min<DWORD>(width, 1u << 16));
    const int h = static_cast<int>(std::min<DWORD>(height, 1u << 16));
    // The rows from first up to, but not including, last are the ones offered by this call, held
    // to the picture's height.
    const int first = static_cast<int>(std::min<UINT>(startScan, static_cast<UINT>(v.height)));
    const int last = static_cast<int>(std::min<UINT>(startScan + std::min<UINT>(lines, 1u << 16), static_cast<UINT>(v.height)));
    for (int j = 0; j < h; ++j) {
        // The top destination row takes the highest source row: with ySrc 0 and height 10, j = 0
        // reads row 9 and j = 9 reads row 0.
        const int row = ySrc + (h - 1 - j);  // rows from the bottom
        if (row < first || row >= last)
            continue;
        for (int i = 0; i < w; ++i) {
            const int col = xSrc + i;
            if (col < 0 || col >= v.width)
                continue;
            if (d->pixels)
                PutClipped(d, xDest + i, yDest + j, v.Pixel(col, row));
        }
    }
    // Counts the rows offered, not those that reached the surface.
    return std::max(0, last - first);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const void* info, UINT, DWORD rop)
{
    DcObject* d = AsDc(dc);
    const DibView v = ViewDib(info, bits);
    // Plain copying is the only raster operation handled; anything else returns 0 with the surface
    // untouched.
    if (!d || !v.Valid() || rop != SRCCOPY || destWidth == 0 || destHeight == 0 || srcWidth <= 0 || srcHeight <= 0)
        return 0;
    if (d->painted)
        *d->painted = true;
    // The sizes are used without sign for the scaling; the sign only sets the direction of drawing
    // below.
    const int dw = std::abs(destWidth), dh = std::abs(destHeight);
    for (int j = 0; j < dh && j < (1 << 16); ++j) {
        // The source rectangle's top is ySrc counted from the picture's top.
        const int sy = ySrc + static_cast<int>(static_cast<int64_t>(j) * srcHeight / dh);
        // Turns a row counted from the top into one counted from the bottom, as Pixel expects: in
        // a picture 10 rows high, row 0 becomes 9.
        const int row = v.height - 1 - sy;
        if (row < 0 || row >= v.height)
            continue;
        for (int i = 0; i < dw && i < (1 << 16); ++i) {
            // Nearest pixel by whole-number scaling: 10 source columns over 20 destination ones
            // make i = 5 read column 2. The product is taken in 64 bits so that it can't overflow.
            const int col = xSrc + static_cast<int>(static_cast<int64_t>(i) * srcWidth / dw);
            if (col < 0 || col >= v.width)
                continue;
            // A negative destination size mirrors the picture by stepping left or up from the
            // destination point.
            if (d->pixels)
                PutClipped(d, destWidth < 0 ? xDest - i : xDest + i, destHeight < 0 ? yDest - j : yDest + j,
                           v.Pixel(col, row));
        }
    }
    return dh;
}

namespace platform {

// The context has no pixels until BeginSurfaceDC, but can measure text at once. It lives until
// DeleteSurfaceDC.
HDC CreateSurfaceDC()
{
    auto* d = new DcObject;
    LiveDcs().insert(d);
    ResetDc(d);
    return reinterpret_cast<HDC>(d);
}

void BeginSurfaceDC(HDC dc, uint16_t* pixels, int width, int height, int pitchBytes)
{
    DcObject* d = AsDc(dc);
    if (!d)
        return;
    // Borrowed: the memory must stay in place until EndSurfaceDC, because drawing writes straight
    // into it.
    d->pixels = pixels;
    d->width = width;
    d->height = height;
    d->pitch = pitchBytes;
    ResetDc(d);
}

void EndSurfaceDC(HDC dc)
{
    // Only lets go of the pixels. The handle stays live for the next BeginSurfaceDC, and drawing
    // in between writes nothing.
    if (DcObject* d = AsDc(dc))
        d->pixels = nullptr;
}

// For contexts from CreateSurfaceDC. One from GetDC goes back through ReleaseDC, since its canvas
// holds a pointer to it.
void DeleteSurfaceDC(HDC dc)
{
    DcObject* d = AsDc(dc);
    if (!d)
        return;
    LiveDcs().erase(d);
    delete d;
}

const char* DefaultFontFile()
{
    // A static copy, so the returned pointer stays good for the rest of the run. The path is empty
    // if no font file was found.
    static std::string path = StockFont(DEFAULT_GUI_FONT)->face->Path();
    return path.c_str();
}

int DefaultFontPixelSize() { return StockFont(DEFAULT_GUI_FONT)->face->Pixels(); }

void SetTextRecorder(std::function<void(const char* text, int x, int y, COLORREF color)> recorder)
{
    // Replaces the previous listener; an empty function turns recording off.
    TextRecorder() = std::move(recorder);
}

// Lays the painted windows over a copy of the frame. The copy is packed, with no padding between
// rows, whatever the frame's pitch. With nothing to lay over it returns false and leaves out as it
// was.
bool ComposeWindowPictures(const uint16_t* frame, int pitchBytes, int width, int height, std::vector<uint16_t>* out)
{
    auto& pictures = WindowPictures();
    bool any = false;
    for (auto it = pictures.begin(); it != pictures.end();) {
        // Windows that are gone are cleared away here, along with a context never released, which
        // must leave the registry before it is deleted.
        if (!IsWindow(it->first)) {
            if (it->second.dc) {
                LiveDcs().erase(it->second.dc);
                delete it->second.dc;
            }
            it = pictures.erase(it);
            continue;
        }
        CWnd* wnd = CWnd::FromHandle(it->first);
        if (wnd && wnd->IsWindowVisible() && it->second.painted && !it->second.pixels.empty()) {
            // The frame is copied only when the first picture turns up, so a frame without any
            // costs no copy.
            if (!any) {
                out->resize(static_cast<size_t>(width) * height);
                for (int y = 0; y < height; ++y)
                    std::memcpy(out->data() + static_cast<size_t>(y) * width,
                                reinterpret_cast<const uint8_t*>(frame) + static_cast<ptrdiff_t>(y) * pitchBytes,
                                static_cast<size_t>(width) * 2);
                any = true;
            }
            RECT at{};
            wnd->GetWindowRect(&at);
            const WindowCanvas& pic = it->second;
            for (int y = 0; y < pic.height; ++y) {
                int ty = at.top + y;
                if (ty < 0 || ty >= height)
                    continue;
                // Cuts the row to the frame: a 20-pixel picture at left = -5 copies its columns 5
                // to 19, starting at frame column 0.
                int from = std::max<int>(0, -at.left), to = std::min<int>(pic.width, width - at.left);
                if (from < to)
                    std::memcpy(out->data() + static_cast<size_t>(ty) * width + at.left + from,
                                pic.pixels.data() + static_cast<size_t>(y) * pic.width + from,
                                static_cast<size_t>(to - from) * 2);
            }
        }
        ++it;
    }
    return any;
}

const uint16_t* WindowPicture(HWND hWnd, int* width, int* height)
{
    // Width and height are written only on success. The pointer is good until the canvas is
    // resized by GetDC or removed with its window.
    auto it = WindowPictures().find(hWnd);
    if (it == WindowPictures().end() || it->second.pixels.empty())
        return nullptr;
    *width = it->second.width;
    *height = it->second.height;
    return it->second.pixels.data();
}

}  // namespace platform
