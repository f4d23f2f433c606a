// Draws dialog and message box panels into a 5-6-5 picture: a caption bar,
// static texts, push buttons, a progress bar and simple icons. Text goes
// through FreeType with a Korean font.
#include "platform/Core.h"
#include "platform/Text.h"

#ifdef BRAMWOLD_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#include <algorithm>
#include <cstdlib>

namespace platform::core {
namespace {

// Turns a window's state into pixels: DrawPanel looks the dialog up, paints its face and caption,
// then paints its visible children over them by kind. Target holds the picture and trims shapes to
// it, so a rectangle may hang over the edges. Text goes from Wrap, which splits it by measured
// width, to DrawLines, which places the lines, and on to Font, which blends glyphs into the
// picture. Measuring and drawing share the one Font behind TheFont, so centring and line breaks
// agree with what is drawn.
constexpr int kFontPixels = 12;
constexpr int kLineHeight = kPanelLineHeight;

// Drops the low bits of each channel, which must be 0 to 255 to stay in its field: (212, 208, 200)
// becomes 26, 52 and 25, packed as 0xD699.
uint16_t Rgb(int r, int g, int b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

const uint16_t kFace = Rgb(212, 208, 200);
const uint16_t kLight = Rgb(255, 255, 255);
const uint16_t kShadow = Rgb(128, 128, 128);
const uint16_t kDark = Rgb(64, 64, 64);
const uint16_t kBlack = Rgb(0, 0, 0);
const uint16_t kCaption = Rgb(10, 36, 106);
const uint16_t kGreyText = Rgb(128, 128, 128);
const uint16_t kBar = Rgb(10, 36, 106);

struct Target {
    uint16_t* pixels;
    // Counted in pixels, not bytes, as it indexes the uint16_t array directly; it may differ from
    // width.
    int pitch;
    int width;
    int height;
    void Put(int x, int y, uint16_t c) const {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[y * pitch + x] = c;
    }
    // The right and bottom edges are exclusive. The rectangle is cut to the picture before the
    // loops, so an empty or wholly outside one draws nothing.
    void Fill(RECT r, uint16_t c) const {
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, height); ++y)
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, width); ++x) pixels[y * pitch + x] = c;
    }
    // One-pixel border just inside the exclusive edges. The vertical pass runs last and so decides
    // the shared corners: bottom left gets topLeft, top right gets bottomRight.
    void Frame(RECT r, uint16_t topLeft, uint16_t bottomRight) const {
        for (int x = r.left; x < r.right; ++x) {
            Put(x, r.top, topLeft);
            Put(x, r.bottom - 1, bottomRight);
        }
        for (int y = r.top; y < r.bottom; ++y) {
            Put(r.left, y, topLeft);
            Put(r.right - 1, y, bottomRight);
        }
    }
};

// Mixes in the 5-6-5 fields themselves, with alpha from 0 (dst kept) to 255 (src). Black at alpha
// 128 over a red field of 26 gives 26 + (-26 * 128) / 255 = 13. The differences are signed, so
// darkening works as well as lightening.
uint16_t Blend(uint16_t dst, uint16_t src, int alpha) {
    int dr = dst >> 11, dg = (dst >> 5) & 63, db = dst & 31;
    int sr = src >> 11, sg = (src >> 5) & 63, sb = src & 31;
    int r = dr + (sr - dr) * alpha / 255, g = dg + (sg - dg) * alpha / 255, b = db + (sb - db) * alpha / 255;
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

// Decodes one UTF-8 character; advances i.
uint32_t NextChar(const std::string& s, size_t& i) {
    // The caller must ensure i < s.size(). At least one byte is consumed whatever its value, which
    // is what lets the callers' loops end.
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // The mask keeps the lead byte's payload bits. For EA B0 80, extra is 2 and the mask 0x0F, so
    // cp goes 0x0A, 0x2B0, 0xAC00. A sequence cut off by the end of the string yields the bits
    // read so far.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra && i < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

#ifdef BRAMWOLD_HAVE_FREETYPE
class Font {
public:
    Font() {
        if (FT_Init_FreeType(&m_lib) != 0) return;
        const char* paths[] = {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
                               "/usr/share/fonts/truetype/nanum/NanumGothicCoding.ttf"};
        for (const char* p : paths)
            if (FT_New_Face(m_lib, p, 0, &m_face) == 0) break;
        if (m_face) FT_Set_Pixel_Sizes(m_face, 0, kFontPixels);
    }
    ~Font() {
        // The face goes first, because closing the library also destroys the faces still open in
        // it.
        if (m_face) FT_Done_Face(m_face);
        if (m_lib) FT_Done_FreeType(m_lib);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int Advance(uint32_t cp) {
        if (!m_face) return cp < 0x80 ? 6 : 12;
        if (FT_Load_Char(m_face, cp, FT_LOAD_DEFAULT) != 0) return 0;
        // FreeType gives advances in 26.6 fixed point, so the shift leaves whole pixels; Draw does
        // the same, keeping measured and drawn widths in step.
        return static_cast<int>(m_face->glyph->advance.x >> 6);
    }

    // Draws one character with its baseline at y; returns the advance.
    int Draw(const Target& t, int x, int y, uint32_t cp, uint16_t colour, const RECT& clip) {
        if (!m_face) return Advance(cp);
        if (FT_Load_Char(m_face, cp, FT_LOAD_RENDER) != 0) return 0;
        FT_GlyphSlot g = m_face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                int a = bm.buffer[row * static_cast<unsigned>(bm.pitch) + col];
                // bitmap_left and bitmap_top place the bitmap relative to the pen: bitmap_top
                // counts upwards from the baseline, hence the subtraction.
                int px = x + g->bitmap_left + static_cast<int>(col), py = y - g->bitmap_top + static_cast<int>(row);
                if (!a || px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
                // The clip box may itself reach beyond the picture, so this second test guards the
                // direct access below, which bypasses Put.
                if (px < 0 || py < 0 || px >= t.width || py >= t.height) continue;
                uint16_t& d = t.pixels[py * t.pitch + px];
                d = Blend(d, colour, a);
            }
        return static_cast<int>(g->advance.x >> 6);
    }

private:
    FT_Library m_lib = nullptr;
    FT_Face m_face = nullptr;
};
#else
class Font {
public:
    int Advance(uint32_t cp) { return cp < 0x80 ? 6 : 12; }
    int Draw(const Target&, int, int, uint32_t cp, uint16_t, const RECT&) { return Advance(cp); }
};
#endif

// Built on first use and kept until the program exits, so the font file is opened once rather than
// for each string.
Font& TheFont() {
    static Font font;
    return font;
}

int Width(const std::string& utf8) {
    int w = 0;
    for (size_t i = 0; i < utf8.size();) w += TheFont().Advance(NextChar(utf8, i));
    return w;
}

// Breaks the text into lines that fit the width: at line breaks, else at the
// last blank that fits, else between characters.
std::vector<std::string> Wrap(const std::string& utf8, int width, bool wrap) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t nl = utf8.find('\n', start);
        std::string para = utf8.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        if (!wrap) {
            lines.push_back(para);
        } else {
            std::string line;
            size_t lastBlank = std::string::npos;
            for (size_t i = 0; i < para.size();) {
                size_t from = i;
                uint32_t cp = NextChar(para, i);
                std::string ch = para.substr(from, i - from);
                // An empty line takes any character, so a width narrower than one glyph gives one
                // character a line instead of empty lines.
                if (!line.empty() && Width(line + ch) > width) {
                    // At six pixels a character and width 24, "ab cd" overflows on d with
                    // lastBlank 2: "ab" is pushed and "c" carried over, to become "cd". If the
                    // overflowing character is itself a blank, the whole line fits and is pushed
                    // as it is.
                    if (lastBlank != std::string::npos && cp != ' ') {
                        std::string rest = line.substr(lastBlank + 1);
                        line.resize(lastBlank);
                        lines.push_back(line);
                        line = rest;
                    } else {
                        lines.push_back(line);
                        line.clear();
                    }
                    // The offset belonged to the line just pushed, and the carried rest starts
                    // after its last blank, so it holds none.
                    lastBlank = std::string::npos;
                    // The blank at the break is dropped, or the next line would start indented.
                    if (cp == ' ') continue;
                }
                // Taken before the append, so it is the blank's own byte offset in line, not in
                // para.
                if (cp == ' ') lastBlank = line.size();
                line += ch;
            }
            lines.push_back(line);
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

void DrawIcon(const Target& t, RECT r, const std::string& tag) {
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2, rad = std::min(r.right - r.left, r.bottom - r.top) / 2;
    if (tag == "warning") {
        for (int y = 0; y < 2 * rad; ++y) {
            // Widens by a pixel a side every two rows: with rad 16 the rows grow from 3 to 33
            // pixels.
            int half = y / 2 + 1;
            for (int x = cx - half; x <= cx + half; ++x) t.Put(x, r.top + y, Rgb(255, 204, 0));
        }
        t.Fill(RECT{cx - 1, r.top + rad / 2, cx + 2, r.top + rad + rad / 2}, kBlack);
        t.Fill(RECT{cx - 1, r.top + 2 * rad - 6, cx + 2, r.top + 2 * rad - 3}, kBlack);
        return;
    }
    uint16_t colour = tag == "error" ? Rgb(204, 0, 0) : tag == "application" ? Rgb(0, 128, 64) : Rgb(0, 64, 200);
    for (int y = -rad; y <= rad; ++y)
        for (int x = -rad; x <= rad; ++x)
            if (x * x + y * y <= rad * rad) t.Put(cx + x, cy + y, colour);
    if (tag == "error") {
        for (int d = -rad / 2; d <= rad / 2; ++d)
            for (int k = -1; k <= 1; ++k) {
                t.Put(cx + d + k, cy + d, kLight);
                t.Put(cx + d + k, cy - d, kLight);
            }
    } else {
        // A dot above a stem, three pixels wide: with rad 16 the dot covers rows cy - 8 to cy - 6
        // and the stem cy - 3 to cy + 8.
        t.Fill(RECT{cx - 1, cy - rad / 2, cx + 2, cy - rad / 2 + 3}, kLight);
        t.Fill(RECT{cx - 1, cy - rad / 4 + 1, cx + 2, cy + rad / 2 + 1}, kLight);
    }
}

void DrawLines(const Target& t, const RECT& box, const std::vector<std::string>& lines, uint16_t colour, bool centre,
               int firstBaseline) {
    int y = firstBaseline;
    for (const std::string& line : lines) {
        // A centred line wider than the box hangs over both sides equally, and Draw trims it to
        // the box.
        int x = centre ? (box.left + box.right - Width(line)) / 2 : box.left;
        for (size_t i = 0; i < line.size();) x += TheFont().Draw(t, x, y, NextChar(line, i), colour, box);
        y += kLineHeight;
    }
}

}  // namespace

int TextWidth(const std::string& utf8) { return Width(utf8); }

void DrawText565(uint16_t* pixels, int pitchPixels, int width, int height, const RECT& box, const std::string& utf8,
                 uint16_t colour, bool centre, bool wrap) {
    Target t{pixels, pitchPixels, width, height};
    DrawLines(t, box, Wrap(utf8, box.right - box.left, wrap), colour, centre, box.top + kFontPixels);
}

void DrawPanel(HWND dialog, uint16_t* pixels, int pitchPixels, int width, int height) {
    Window* w = Find(dialog);
    if (!w || !w->visible) return;
    Target t{pixels, pitchPixels, width, height};
    RECT r = ScreenRect(dialog);
    // Painted back to front: the fill covers the whole rectangle, so frame, caption and children
    // must follow it.
    t.Fill(r, kFace);
    t.Frame(r, kLight, kDark);
    RECT bar{r.left + 2, r.top + 2, r.right - 2, r.top + kCaptionHeight - 1};
    t.Fill(bar, kCaption);
    RECT captionBox{bar.left + 4, bar.top, bar.right - 4, bar.bottom};
    DrawLines(t, captionBox, {Cp949ToUtf8(w->text)}, kLight, false, bar.top + 13);

    for (HWND c : w->children) {
        Window* cw = Find(c);
        if (!cw || !cw->visible) continue;
        RECT cr = ScreenRect(c);
        std::string text = Cp949ToUtf8(cw->text);
        switch (cw->kind) {
        case Kind::Static:
            DrawLines(t, cr, Wrap(text, cr.right - cr.left, true), cw->enabled ? kBlack : kGreyText, cw->centred,
                      cr.top + kFontPixels - 1);
            break;
        case Kind::Button: {
            t.Fill(cr, kFace);
            if (cw->isDefault) t.Frame(cr, kBlack, kBlack);
            // The default button's black outline takes the outer pixel, so the bevel moves in by
            // one to stay visible.
            RECT inner = cw->isDefault ? RECT{cr.left + 1, cr.top + 1, cr.right - 1, cr.bottom - 1} : cr;
            if (cw->pressed) t.Frame(inner, kDark, kLight);
            else t.Frame(inner, kLight, kDark);
            int shift = cw->pressed ? 1 : 0;
            int baseline = (cr.top + cr.bottom) / 2 + kFontPixels / 2 - 1 + shift;
            // Both sides move, so the centre DrawLines computes moves by exactly one pixel,
            // matching the baseline's shift down.
            RECT box{cr.left + shift, cr.top, cr.right + shift, cr.bottom};
            DrawLines(t, box, {text}, cw->enabled ? kBlack : kGreyText, true, baseline);
            break;
        }
        case Kind::Progress: {
            t.Fill(cr, kFace);
            t.Frame(cr, kShadow, kLight);
            int lower = 0, upper = 100, pos = 0;
            // A null wnd or one of another class leaves the defaults, which draw an empty bar.
            if (auto* p = dynamic_cast<CProgressCtrl*>(cw->wnd)) {
                lower = p->m_nLower;
                upper = p->m_nUpper;
                pos = p->m_nPos;
            }
            int span = upper - lower;
            int inner = (cr.right - cr.left) - 4;
            // Multiplying first keeps the fraction: position 50 of 0 to 200 over 100 pixels fills
            // 25. An empty or reversed range fills nothing instead of dividing by zero, and the
            // clamp holds an out-of-range position inside the border.
            int filled = span > 0 ? std::clamp((pos - lower) * inner / span, 0, inner) : 0;
            t.Fill(RECT{cr.left + 2, cr.top + 2, cr.left + 2 + filled, cr.bottom - 2}, kBar);
            break;
        }
        // For icons the window text is the tag that picks the picture, so it is passed unconverted
        // and not drawn as text.
        case Kind::Icon: DrawIcon(t, cr, cw->text); break;
        default: break;
        }
    }
}

}  // namespace platform::core
