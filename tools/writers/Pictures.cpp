// Procedural pictures of the sample data: windows, buttons, tiles, a walking
// figure, pointer frames and the title picture.
#include "tools/writers/SampleWriters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace writers {

namespace {

// Pictures meant for run-length encoding start out filled with this value, so whatever stays
// unpainted becomes transparent. A shape painted in exactly this colour would vanish the same way.
constexpr uint16_t kRleKey = 0xF81F;  // never drawn by the run-length encoder

// Works on the separate 5-6-5 channels and multiplies before dividing, so fractions are cut only
// once. Results are clamped at the top alone: a red of 20 at 3/2 gives 30, while 24 gives 36 and
// is held at 31. Without the clamp a channel would spill into its neighbour. `num` must not be
// negative and `den` must not be zero.
uint16_t Scale(uint16_t c, int num, int den)
{
    int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    r = std::min(31, r * num / den);
    g = std::min(63, g * num / den);
    b = std::min(31, b * num / den);
    return uint16_t((r << 11) | (g << 5) | b);
}

// Tests each pixel's centre, hence the added 0.5, against the ellipse equation. The loops run over
// the picture and not over the ellipse, so a centre or radius reaching past the border needs no
// clipping. Both radii must be non-zero.
void FillEllipse(Picture& p, double cx, double cy, double rx, double ry, uint16_t c)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) p.At(x, y) = c;
        }
}

// A 5 x 7 font of the title's letters.
const char* Glyph(char ch)
{
    // Each string holds seven rows of five cells, top row first, so the cell in column 2 of row 3
    // is character 17.
    switch (ch) {
    case 'B': return "11110100011000111110100011000111110";
    case 'R': return "11110100011000111110101001001010001";
    case 'A': return "01110100011000111111100011000110001";
    case 'M': return "10001110111010110101100011000110001";
    case 'W': return "10001100011000110101101011101110001";
    case 'O': return "01110100011000110001100011000101110";
    case 'L': return "10000100001000010000100001000011111";
    case 'D': return "11110100011000110001100011000111110";
    // A blank still needs all 35 characters, because DrawGlyphs reads that many whatever the
    // letter.
    default: return "00000000000000000000000000000000000";
    }
}

// Draws text in a 5 x 7 font given by `glyph`, one column of space between letters.
void DrawGlyphs(Picture& p, const std::string& text, int x, int y, int scale, uint16_t c, const char* (*glyph)(char))
{
    // `x` is the function's own copy and serves as the pen position. Each set cell becomes a
    // `scale` x `scale` square, and FillRect clips it, so text may run off the picture.
    for (char ch : text) {
        const char* g = glyph(ch);
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (g[gy * 5 + gx] == '1') FillRect(p, x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c);
        // Five columns of letter plus one of space. The pen moves on for blank glyphs too, which
        // is how a space gets its width.
        x += 6 * scale;
    }
}

void DrawText(Picture& p, const std::string& text, int x, int y, int scale, uint16_t c)
{
    DrawGlyphs(p, text, x, y, scale, c, Glyph);
}

// The labels' 5 x 7 font: letters (either case), digits and some punctuation;
// anything else is blank.
const char* LabelGlyph(char ch)
{
    // Folding to upper case lets one table serve both cases. The arrowheads take the places of '^'
    // and '_', so those two characters cannot be shown as themselves.
    if (ch >= 'a' && ch <= 'z')
        ch = char(ch - 'a' + 'A');
    switch (ch) {
    case 'A': return "01110100011000111111100011000110001";
    case 'B': return "11110100011000111110100011000111110";
    case 'C': return "01110100011000010000100001000101110";
    case 'D': return "11110100011000110001100011000111110";
    case 'E': return "11111100001000011110100001000011111";
    case 'F': return "11111100001000011110100001000010000";
    case 'G': return "01110100011000010111100011000101111";
    case 'H': return "10001100011000111111100011000110001";
    case 'I': return "01110001000010000100001000010001110";
    case 'J': return "00111000100001000010000101001001100";
    case 'K': return "10001100101010011000101001001010001";
    case 'L': return "10000100001000010000100001000011111";
    case 'M': return "10001110111010110101100011000110001";
    case 'N': return "10001100011100110101100111000110001";
    case 'O': return "01110100011000110001100011000101110";
    case 'P': return "11110100011000111110100001000010000";
    case 'Q': return "01110100011000110001101011001001101";
    case 'R': return "11110100011000111110101001001010001";
    case 'S': return "01111100001000001110000010000111110";
    case 'T': return "11111001000010000100001000010000100";
    case 'U': return "10001100011000110001100011000101110";
    case 'V': return "10001100011000110001100010101000100";
    case 'W': return "10001100011000110101101011010101010";
    case 'X': return "10001100010101000100010101000110001";
    case 'Y': return "10001100011000101010001000010000100";
    case 'Z': return "11111000010001000100010001000011111";
    case '0': return "01110100011001110101110011000101110";
    case '1': return "00100011000010000100001000010001110";
    case '2': return "01110100010000100010001000100011111";
    case '3': return "11111000100010000010000011000101110";
    case '4': return "00010001100101010010111110001000010";
    case '5': return "11111100001111000001000011000101110";
    case '6': return "00110010001000011110100011000101110";
    case '7': return "11111000010001000100010000100001000";
    case '8': return "01110100011000101110100011000101110";
    case '9': return "01110100011000101111000010001001100";
    case '-': return "00000000000000011111000000000000000";
    case '.': return "00000000000000000000000000110001100";
    case ':': return "00000011000110000000011000110000000";
    case '/': return "00000000010001000100010001000000000";
    case '@': return "01110100011011110101101111000001110";
    case '?': return "01110100010000100010001000000000100";
    case '!': return "00100001000010000100001000000000100";
    case '\'': return "00100001000100000000000000000000000";
    case ',': return "00000000000000000000011000010001000";
    case '(': return "00010001000100001000010000010000010";
    case '+': return "00000001000010011111001000010000000";
    case '<': return "00010001000100010000010000010000010";
    case '>': return "01000001000001000001000100010001000";
    case '=': return "00000000001111100000111110000000000";
    // Arrowheads for the scroll buttons: '^' up, '_' down.
    case '^': return "00000000000010001110111110000000000";
    case '_': return "00000000001111101110001000000000000";
    case ')': return "01000001000001000010000100010001000";
    default: return "00000000000000000000000000000000000";
    }
}

}  // namespace

// The right and bottom limits are excluded, so x0 = 2 and x1 = 5 paint columns 2, 3 and 4. Limits
// are clipped to the picture, and an empty or reversed rectangle paints nothing. Callers rely on
// this clipping instead of checking their own coordinates.
void FillRect(Picture& p, int x0, int y0, int x1, int y1, uint16_t c)
{
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) p.At(x, y) = c;
}

// The frame lies one pixel wide inside the rectangle, whose x1 and y1 are excluded as in FillRect;
// hence the `- 1` on the last row and column.
void Outline(Picture& p, int x0, int y0, int x1, int y1, uint16_t c)
{
    FillRect(p, x0, y0, x1, y0 + 1, c);
    FillRect(p, x0, y1 - 1, x1, y1, c);
    FillRect(p, x0, y0, x0 + 1, y1, c);
    FillRect(p, x1 - 1, y0, x1, y1, c);
}

Bytes OneFrameSlr(const Picture& p) { return WriteSlr({SlrFrameOf(p)}); }

void DrawLabel(Picture& p, const std::string& text, int x, int y, int scale, uint16_t colour)
{
    DrawGlyphs(p, text, x, y, scale, colour, LabelGlyph);
}

Picture WindowPicture(int width, int height, uint16_t accent)
{
    Picture p(width, height, Rgb565(40, 44, 60));
    // The lighter tone goes on the top and left, the darker on the bottom and right, which makes
    // the window look raised.
    const uint16_t light = Scale(accent, 3, 2), dark = Scale(accent, 1, 2);
    for (int x = 0; x < width; ++x) {
        // The two-pixel border is written straight through At, without FillRect's clipping, so the
        // size must be large enough for it. The corner cut further down needs at least 3 pixels
        // each way.
        p.At(x, 0) = p.At(x, 1) = light;
        p.At(x, height - 1) = p.At(x, height - 2) = dark;
    }
    for (int y = 0; y < height; ++y) {
        // The side columns are painted after the rows and so win where they meet: the top right
        // corner comes out dark and the bottom left one light.
        p.At(0, y) = p.At(1, y) = light;
        p.At(width - 1, y) = p.At(width - 2, y) = dark;
    }
    // The caption strip starts inside the border and is at most 20 rows high. In a low window it
    // stops at `height - 2`, so the bottom border survives.
    FillRect(p, 2, 2, width - 2, std::min(height - 2, 22), accent);
    // Rounded corners: the strip blitter leaves the magenta key transparent.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3 - i; ++j) {
            // Cuts a staircase of 3, 2 and 1 pixels from each corner, mirrored from the top left
            // one. It has to come after the border, which would otherwise paint over the key.
            p.At(i, j) = p.At(width - 1 - i, j) = kSlrKeyMagenta;
            p.At(i, height - 1 - j) = p.At(width - 1 - i, height - 1 - j) = kSlrKeyMagenta;
        }
    return p;
}

Bytes MakeWindowSlr(int width, int height, uint16_t accent)
{
    return OneFrameSlr(WindowPicture(width, height, accent));
}

int LabelWidth(const std::string& text, int scale)
{
    // Each letter takes six columns, and the space after the last one is taken off again: five
    // letters at scale 2 give (30 - 1) * 2 = 58. Empty text is handled apart because the formula
    // would give a negative width.
    return text.empty() ? 0 : (6 * int(text.size()) - 1) * scale;
}

// Tries scales from the largest down and takes the first that fits. Five letters in 80 x 24 with a
// maximum of 3: scale 3 needs 87 + 12 = 99 columns and fails; scale 2 needs 58 + 8 = 66 columns
// and 14 + 4 + 2 = 20 rows and is chosen.
int LabelScaleToFit(const std::string& text, int width, int height, int maxScale)
{
    // A margin of at least two pixels beside the label, one above and below.
    for (int scale = maxScale; scale > 1; --scale)
        if (LabelWidth(text, scale) + 4 * scale <= width && 7 * scale + 2 * scale + 2 <= height)
            return scale;
    // Scale 1 is the fallback and is not measured, so a very long label can still be wider than
    // the picture. A maximum below 1 also ends here.
    return 1;
}

void DrawLabelCentred(Picture& p, const std::string& text, int y, int scale, uint16_t colour, int shift)
{
    // An odd remainder puts the extra pixel on the left: 58 columns in 81 start at (23 + 1) / 2 =
    // 12. Text too wide for the picture starts at column 1 and is cut off at the right.
    const int x = std::max(1, (p.width - LabelWidth(text, scale) + 1) / 2);
    // A negative `y` asks for vertical centring; zero or more is used as the top row. `shift` is
    // added afterwards, so it moves the label diagonally in both cases.
    if (y < 0)
        y = std::max(1, (p.height - 7 * scale + 1) / 2);
    DrawLabel(p, text, x + shift, y + shift, scale, colour);
}

Bytes MakeButtonSlr(int width, int height, uint16_t accent, const std::string& label, int labelY, int maxScale)
{
    std::vector<SlrFrame> frames;
    // The index is the button state and also the frame number in the file: plain, brighter,
    // pressed, grey. Reordering the faces would also break the tests on `state` below.
    const uint16_t faces[4] = {accent, Scale(accent, 4, 3), Scale(accent, 2, 3), Rgb565(110, 110, 110)};
    // Chosen once for the four states, so the label keeps its size when the state changes.
    const int scale = LabelScaleToFit(label, width, height, maxScale);
    for (int state = 0; state < 4; ++state) {
        Picture p(width, height, faces[state]);
        // The pressed state swaps the two edge tones, dark above and light below, so the face
        // looks pushed in.
        const uint16_t hi = state == 2 ? Scale(faces[state], 1, 2) : Scale(faces[state], 3, 2);
        const uint16_t lo = state == 2 ? Scale(faces[state], 3, 2) : Scale(faces[state], 1, 2);
        for (int x = 0; x < width; ++x) {
            p.At(x, 0) = hi;
            p.At(x, height - 1) = lo;
        }
        for (int y = 0; y < height; ++y) {
            p.At(0, y) = hi;
            p.At(width - 1, y) = lo;
        }
        // The label, sunk by a pixel when pressed and dimmed on the grey face.
        const uint16_t ink = state == 3 ? Rgb565(215, 215, 210) : Rgb565(250, 250, 230);
        if (!label.empty())
            DrawLabelCentred(p, label, labelY, scale, ink, state == 2 ? 1 : 0);
        else {
            // Without a label, a centred mark so the states read apart.
            const int off = state == 2 ? 1 : 0;
            // An 8 x 4 block around the middle, moved one pixel right and down when pressed, just
            // as a label would be.
            FillRect(p, width / 2 - 4 + off, height / 2 - 2 + off, width / 2 + 4 + off, height / 2 + 2 + off,
                     state == 3 ? Rgb565(70, 70, 70) : Rgb565(250, 250, 230));
        }
        frames.push_back(SlrFrameOf(p));
    }
    return WriteSlr(frames);
}

Bytes MakeBarSlr(int width, int height, uint16_t colour)
{
    Picture p(width, height, colour);
    for (int x = 0; x < width; ++x) p.At(x, 0) = Scale(colour, 3, 2);
    return WriteSlr({SlrFrameOf(p)});
}

Bytes DiamondTileImage(uint16_t colour, uint16_t edge)
{
    Picture p(64, 32, kRleKey);
    for (int y = 0; y < 32; ++y) {
        // Rows widen by four pixels down to the middle and narrow again. Row 0 has half = 2 and
        // covers x 30 to 33, rows 15 and 16 both have half = 32 and fill the whole width, and row
        // 31 is back to four pixels.
        const int half = y < 16 ? (y + 1) * 2 : (32 - y) * 2;
        for (int x = 32 - half; x < 32 + half; ++x) {
            const bool border = x == 32 - half || x == 32 + half - 1;
            // A faint checker keeps scrolling visible.
            const bool shade = ((x / 8 + y / 4) & 1) != 0;
            // The first and last pixel of a row form the edge. Inside, blocks of 8 x 4 pixels
            // alternate: at (32, 4) the sum is 4 + 1, which is odd, so the pixel is shaded to 7/8.
            p.At(x, y) = border ? edge : (shade ? Scale(colour, 7, 8) : colour);
        }
    }
    return EncodeRle(p, kRleKey);
}

Bytes MakeTileSet(const std::string& name, const std::vector<uint16_t>& colours)
{
    std::vector<Bytes> tiles;
    // Tiles keep the order of `colours`, so a colour's position is its tile number. The edge is
    // the same colour at two thirds.
    for (uint16_t c : colours) tiles.push_back(DiamondTileImage(c, Scale(c, 2, 3)));
    return TleFile(name, tiles);
}

Picture FigurePicture(int direction, int step, uint16_t body)
{
    Picture p(48, 64, kRleKey);
    static const double kDir[8][2] = {{-1, -0.5}, {0, -1}, {1, -0.5}, {1, 0}, {1, 0.5}, {0, 1}, {-1, 0.5}, {-1, 0}};
    // Directions turn clockwise on the screen from upper left at 0, with y growing downwards: 1 is
    // up, 3 right, 5 down and 7 left. The mask wraps other values into the table.
    const double dx = kDir[direction & 7][0], dy = kDir[direction & 7][1];
    // Steps 1 and 3 lift one leg each.
    const int liftLeft = (step & 3) == 1 ? 5 : 0, liftRight = (step & 3) == 3 ? 5 : 0;
    // Legs, body, head and a facing mark.
    FillRect(p, 17, 44, 22, 62 - liftLeft, Scale(body, 1, 2));
    FillRect(p, 26, 44, 31, 62 - liftRight, Scale(body, 1, 2));
    // Painted after the legs to hide their tops: the legs start at row 44 and the body reaches
    // down to 48.
    FillEllipse(p, 24, 34, 10, 14, body);
    FillEllipse(p, 24, 13, 8, 8, Rgb565(236, 200, 160));
    FillEllipse(p, 24 + dx * 5, 13 + dy * 4, 2.5, 2.5, Rgb565(30, 30, 30));
    FillEllipse(p, 24 + dx * 8, 34 + dy * 6, 3, 3, Scale(body, 3, 2));
    return p;
}

static std::vector<Animation> FigureAnimations()
{
    std::vector<Animation> anims;
    const std::vector<std::string> names = ActionNames();
    for (size_t i = 0; i < names.size(); ++i) {
        // ActionNames lists eight directions per action, so the index splits into both. Index 26
        // is action 3, direction 2.
        const int action = int(i / 8), dir = int(i % 8);
        Animation a;
        a.name = names[i];
        a.delay = 4;
        const int steps = action == 1 ? 1 : 4;  // standing still shows one frame
        // The frame number follows the order in which MakeFigureRecord appends pictures: direction
        // 3, step 2 is frame 14. The other actions all reuse the walking steps, since this figure
        // has no poses of its own.
        for (int s = 0; s < steps; ++s) a.steps.push_back({dir * 4 + s, 0, 0, ""});
        anims.push_back(std::move(a));
    }
    return anims;
}

Bytes MakeFigureRecord(const std::string& name, uint16_t body)
{
    std::vector<SlrFrame> frames;
    // Direction must stay the outer loop, as FigureAnimations counts four frames per direction.
    // The hotspot (24, 62) lies midway across the picture, just below the feet.
    for (int d = 0; d < 8; ++d)
        for (int s = 0; s < 4; ++s) frames.push_back(RleFrameOf(FigurePicture(d, s, body), kRleKey, {24, 62}));
    return AnimatedRecord(name, frames, FigureAnimations());
}

namespace {

// The character set's frames: the 32 walking frames (direction x 4 + step) first,
// then per direction the six poses of the other actions.
enum Pose { kWindUp, kStrike, kBend, kFlinch, kKneel, kLying, kPoseCount };
// Eight directions of four steps. The enum above has to keep kPoseCount last, because its value is
// used as the number of poses.
constexpr int kWalkFrames = 32;
// Bending in direction 2 is 32 + 2 * 6 + 2 = 46. CharacterPictures must append its pictures in
// this same order.
int PoseFrame(int direction, int pose) { return kWalkFrames + direction * kPoseCount + pose; }
int StepFrame(int direction, int step) { return direction * 4 + step; }

// Holds the same values as the table in FigurePicture. If the two differed, a character would turn
// when going from a step to a pose.
const double kFacing[8][2] = {{-1, -0.5}, {0, -1}, {1, -0.5}, {1, 0}, {1, 0.5}, {0, 1}, {-1, 0.5}, {-1, 0}};
constexpr uint16_t kSkin = Rgb565(236, 200, 160);

// A thick line of round dots from (x0, y0) to (x1, y1).
void FillLine(Picture& p, double x0, double y0, double x1, double y1, double radius, uint16_t c)
{
    // Adding one keeps `n` above zero when both ends coincide, so the division below is defined.
    // It also keeps neighbouring dots less than a pixel apart, which leaves no gaps in the line.
    const int n = int(std::hypot(x1 - x0, y1 - y0)) + 1;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        FillEllipse(p, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, radius, radius, c);
    }
}

// The figure in one of the action poses; the striking pose reaches out in the
// facing direction, the lying pose is flat on the ground at the foot point.
Picture PosePicture(int direction, int pose, uint16_t body)
{
    // The same canvas size and foot position as in FigurePicture, so that steps and poses can
    // share one hotspot and one shadow routine.
    Picture p(48, 64, kRleKey);
    const double dx = kFacing[direction & 7][0], dy = kFacing[direction & 7][1];
    const uint16_t legs = Scale(body, 1, 2);
    switch (pose) {
    case kWindUp:
    case kStrike: {
        FillRect(p, 17, 44, 22, 62, legs);
        FillRect(p, 26, 44, 31, 62, legs);
        FillEllipse(p, 24, 34, 10, 14, body);
        FillEllipse(p, 24, 13, 8, 8, kSkin);
        FillEllipse(p, 24 + dx * 5, 13 + dy * 4, 2.5, 2.5, Rgb565(30, 30, 30));
        // The arm is raised backwards, away from the facing side, to wind up and stretched
        // forwards to strike. Facing straight up or down dx is 0, so the strike leans 10 pixels to
        // the right to stay visible: direction 1 ends at (34, 18), direction 3 at (45, 30).
        if (pose == kWindUp)
            FillLine(p, 24, 28, 24 - dx * 10, 6, 2.5, kSkin);
        else
            FillLine(p, 24, 30, 24 + dx * 21 + (dx == 0 ? 10 : 0), 30 + dy * 12, 2.5, Rgb565(250, 250, 250));
        break;
    }
    // From this pose on, only dx shapes the picture, so directions 2, 3 and 4 look alike, as do 0,
    // 6 and 7.
    case kBend:
        FillRect(p, 17, 50, 22, 62, legs);
        FillRect(p, 26, 50, 31, 62, legs);
        FillEllipse(p, 24 + dx * 4, 44, 11, 10, body);
        FillEllipse(p, 24 + dx * 9, 32, 8, 8, kSkin);
        FillLine(p, 24 + dx * 4, 44, 24 + dx * 10, 60, 2.5, kSkin);
        break;
    case kFlinch:
        FillRect(p, 17, 44, 22, 62, legs);
        FillRect(p, 26, 44, 31, 62, legs);
        // Body and head are thrown back against the facing direction. For directions 1 and 5 there
        // is no such shift, and the red spot is what mainly tells the pose apart.
        FillEllipse(p, 24 - dx * 4, 35, 10, 14, body);
        FillEllipse(p, 24 - dx * 7, 15, 8, 8, kSkin);
        FillEllipse(p, 24 - dx * 7, 15, 3, 3, Rgb565(200, 30, 30));
        break;
    case kKneel:
        FillRect(p, 14, 56, 34, 62, legs);
        FillEllipse(p, 24, 45, 10, 12, body);
        FillEllipse(p, 24 + dx * 3, 27, 8, 8, kSkin);
        break;
    default:  // lying
        FillEllipse(p, 24 - dx * 4, 56, 17, 6, body);
        // The head lies towards the facing side. With dx = 0 it goes to the right, where x = 42
        // and radius 6 just reach the picture's edge at 48.
        FillEllipse(p, 24 + (dx == 0 ? 18 : dx * 17), 55, 6, 6, kSkin);
        FillRect(p, 4, 60, 16, 63, legs);
        break;
    }
    return p;
}

// The region the strike reaches: rectangle 0 of the striking frame (a non-zero
// left is what marks the frame that lands the blow).
Rect StrikeRect(int direction)
{
    // The horizontal parts are whole numbers, -1, 0 or 1, so the cast loses nothing.
    const int dx = int(kFacing[direction & 7][0]);
    // The left half starts at 1 and not at 0, because a zero left would leave the frame unmarked.
    // Directions 1 and 5 fall through to the right half, the side the striking line leans to.
    if (dx < 0) return {1, 20, 24, 46};
    return {24, 20, 47, 46};
}

// Each entry becomes one step with the same delay, so listing a frame twice holds it twice as
// long.
Animation Anim(const std::string& name, uint8_t delay, std::initializer_list<int> frames)
{
    Animation a;
    a.name = name;
    a.delay = delay;
    for (int f : frames) a.steps.push_back({f, 0, 0, ""});
    return a;
}

// The nine actions in the action-name order, each in eight directions.
std::vector<Animation> CharacterAnimations()
{
    std::vector<Animation> anims;
    const std::vector<std::string> names = ActionNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const int action = int(i / 8), d = int(i % 8);
        const int stand = StepFrame(d, 0);
        const std::string& n = names[i];
        switch (action) {
        case 0: anims.push_back(Anim(n, 4, {StepFrame(d, 0), StepFrame(d, 1), StepFrame(d, 2), StepFrame(d, 3)})); break;
        case 1: anims.push_back(Anim(n, 4, {stand})); break;
        // Taking an item lasts 20 frames: the pick-up happens on the 17th.
        case 2: anims.push_back(Anim(n, 4, {stand, PoseFrame(d, kBend), PoseFrame(d, kBend), PoseFrame(d, kBend), stand})); break;
        // Running uses the walking frames with a shorter delay, 3 instead of 4.
        case 3: anims.push_back(Anim(n, 3, {StepFrame(d, 0), StepFrame(d, 1), StepFrame(d, 2), StepFrame(d, 3)})); break;
        case 4: anims.push_back(Anim(n, 3, {PoseFrame(d, kFlinch), PoseFrame(d, kFlinch), stand})); break;
        // Ends on the lying frame, with no return to standing as in the other pose actions.
        case 5: anims.push_back(Anim(n, 4, {PoseFrame(d, kFlinch), PoseFrame(d, kKneel), PoseFrame(d, kLying)})); break;
        // One striking image among three.
        case 6: anims.push_back(Anim(n, 4, {PoseFrame(d, kWindUp), PoseFrame(d, kStrike), stand})); break;
        case 7: anims.push_back(Anim(n, 4, {PoseFrame(d, kWindUp), stand})); break;
        default: anims.push_back(Anim(n, 4, {PoseFrame(d, kWindUp), PoseFrame(d, kWindUp), stand})); break;
        }
    }
    return anims;
}

std::vector<Picture> CharacterPictures(uint16_t body)
{
    // The order is what StepFrame and PoseFrame compute: 32 steps first, then six poses per
    // direction. Figures and shadows are both built from this list, so a frame and its shadow
    // share one number.
    std::vector<Picture> pics;
    for (int d = 0; d < 8; ++d)
        for (int s = 0; s < 4; ++s) pics.push_back(FigurePicture(d, s, body));
    for (int d = 0; d < 8; ++d)
        for (int pose = 0; pose < kPoseCount; ++pose) pics.push_back(PosePicture(d, pose, body));
    return pics;
}

// The silhouette flattened onto the ground, drawn half over the terrain.
Picture ShadowOf(const Picture& fig)
{
    // Three eighths of the figure's height. Row y samples figure row y * 64 / 24, so row 23 takes
    // row 61, the last row of the feet. The figure must be 48 x 64.
    Picture shadow(48, 24, kRleKey);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x)
            if (fig.At(x, std::min(63, y * 64 / 24)) != kRleKey) shadow.At(x, y) = 0x0000;
    return shadow;
}

}  // namespace

// 32 + 8 * 6 = 80, the length of the list from CharacterPictures.
int CharacterFrameCount() { return kWalkFrames + 8 * kPoseCount; }

// Direction 3 gives 32 + 18 + 1 = 51.
int CharacterStrikeFrame(int direction) { return PoseFrame(direction & 7, kStrike); }

int CharacterLyingFrame(int direction) { return PoseFrame(direction & 7, kLying); }

Bytes MakeCharacterRecord(const std::string& name, uint16_t body)
{
    std::vector<SlrFrame> frames;
    const std::vector<Picture> pics = CharacterPictures(body);
    for (size_t i = 0; i < pics.size(); ++i) {
        SlrFrame f = RleFrameOf(pics[i], kRleKey, {24, 62});
        // RleFrameOf has set rectangle 0 to the whole picture with left = 0, which means no blow.
        // The eight striking frames get theirs replaced, so this must follow that call.
        for (int d = 0; d < 8; ++d)
            if (int(i) == CharacterStrikeFrame(d)) f.rects[0] = StrikeRect(d);
        frames.push_back(std::move(f));
    }
    return AnimatedRecord(name, frames, CharacterAnimations());
}

Bytes MakeCharacterShadowRecord(const std::string& name)
{
    std::vector<SlrFrame> frames;
    // The grey is arbitrary: ShadowOf only asks whether a pixel differs from the key.
    for (const Picture& fig : CharacterPictures(Rgb565(128, 128, 128)))
        frames.push_back(RleFrameOf(ShadowOf(fig), kRleKey, {24, 22}));
    return ShadowRecord(name, frames);
}

Bytes MakeFigureShadowRecord(const std::string& name)
{
    std::vector<SlrFrame> frames;
    // Same nesting as in MakeFigureRecord, so shadow n belongs to figure frame n.
    for (int d = 0; d < 8; ++d)
        for (int s = 0; s < 4; ++s)
            frames.push_back(RleFrameOf(ShadowOf(FigurePicture(d, s, Rgb565(128, 128, 128))), kRleKey, {24, 22}));
    return ShadowRecord(name, frames);
}

static Picture Arrow(int size, uint16_t fill, uint16_t rim)
{
    Picture p(size, size, 0);
    // A wedge with a straight left side in the upper three quarters of the square. Row 10 runs
    // from x = 0 to 5 + 2 = 7, with the rim at both ends. The rest stays 0.
    for (int y = 0; y < size * 3 / 4; ++y)
        for (int x = 0; x <= y / 2 + y / 4 && x < size; ++x) p.At(x, y) = (x == 0 || x == y / 2 + y / 4) ? rim : fill;
    return p;
}

Bytes MakeMouseImageEff()
{
    std::vector<Picture> frames;
    for (int i = 0; i < 20; ++i) {
        // Frame 10 is the still pointer; the others pulse its colour.
        const int glow = 160 + int(95 * std::abs(std::sin((i - 10) * 3.14159 / 20)));
        // Red and green start from 160 at frame 10 and climb evenly to both sides, reaching 254 at
        // frame 0, while blue stays full. The pointer thus fades between blue and near white.
        frames.push_back(Arrow(32, Rgb565(glow, glow, 255), Rgb565(20, 20, 40)));
    }
    return EffFile(32, 32, frames);
}

Bytes MakeMouseImage2Eff()
{
    std::vector<Picture> frames;
    const uint16_t colours[4] = {Rgb565(255, 80, 80), Rgb565(80, 255, 80), Rgb565(255, 220, 60), Rgb565(120, 160, 255)};
    for (uint16_t c : colours) frames.push_back(Arrow(32, c, Rgb565(20, 20, 20)));
    return EffFile(32, 32, frames);
}

Bytes MakeRingEff(int count, int size, uint16_t colour)
{
    std::vector<Picture> frames;
    for (int i = 0; i < count; ++i) {
        Picture p(size, size, 0);
        // Counting from `i + 1` lets the last ring reach the full radius. With size 64 and 8
        // frames, `r` grows from 3.875 to 31 and `w` is 4, so the first frame is a filled disc and
        // the last is cut by the picture's edges.
        const double r = (size / 2.0 - 1) * (i + 1) / count, w = std::max(1.5, size / 16.0);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double d = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0);
                if (std::abs(d - r) <= w) p.At(x, y) = colour;
            }
        frames.push_back(std::move(p));
    }
    return EffFile(size, size, frames);
}

Picture TitlePicture()
{
    Picture p(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // Runs from 0 in the top row to 255 in row 599, so the sky goes from (20, 24, 70) to
            // (105, 87, 197).
            const int t = y * 255 / 599;
            p.At(x, y) = Rgb565(20 + t / 3, 24 + t / 4, 70 + t / 2);
        }
    // Hills and a low sun.
    FillEllipse(p, 600, 380, 70, 70, Rgb565(250, 200, 110));
    // Painted after the sun to cover its lower part. The sun spans rows 310 to 450, and the hills
    // begin between rows 360 and 480.
    for (int x = 0; x < 800; ++x) {
        const int top = 420 + int(40 * std::sin(x / 90.0) + 20 * std::sin(x / 37.0));
        for (int y = std::max(0, top); y < 600; ++y) p.At(x, y) = Rgb565(30, 60 + (y - top) / 4, 40);
    }
    // Eight letters of six columns at scale 8 make 384 pixels, so the text starts at 400 - 192 =
    // 208. DrawText's table has just the letters of this title; others would come out blank.
    DrawText(p, "BRAMWOLD", 400 - 8 * 6 * 8 / 2, 120, 8, Rgb565(240, 230, 200));
    // The top row holds the file's headers on the loading screen: keep it black.
    for (int x = 0; x < 800; ++x) p.At(x, 0) = 0;
    return p;
}

Bytes MakeLoginSlr()
{
    // Layout: the ".slr" header and frame 0 (a 2 x 329 strip) fill the first
    // 1592 bytes; frame 1's record ends there, so its 800 x 599 pixel rows start at
    // byte 1600, exactly where row 1 of the 800 x 600 loading picture begins.
    // Row 0 of the loading picture is thus the headers and frame 0's pixels.
    const Picture title = TitlePicture();
    ByteWriter w;
    // The same 52 bytes that WriteSlr puts first, with a frame count of 2.
    w.Zeros(40).U32(2).Zeros(8);

    Picture head(2, 329);
    // Frame 0's pixels start at byte 52 + 108 + 8 = 168, which is pixel 84 of the loading picture.
    // The 2 x 329 strip holds 658 pixels and ends at byte 1484; the next 116 bytes of headers fill
    // the row up to 1600.
    for (int i = 0; i < 658; ++i) head.pixels[size_t(i)] = title.At(84 + i, 0);
    SlrFrame f0;
    f0.width = 2;
    f0.height = 329;
    f0.image = EncodeStrip(head);
    w.Raw(RectPointRecord(f0));

    Picture body(800, 599);
    // Copies rows 1 to 599, each 800 pixels of two bytes, one row up. This relies on a picture's
    // rows lying one after another without gaps.
    for (int y = 1; y < 600; ++y) std::memcpy(&body.At(0, y - 1), &title.pixels[size_t(y) * 800], 1600);
    SlrFrame f1 = SlrFrameOf(body);
    w.Raw(RectPointRecord(f1));
    // 600 rows of 1600 bytes. A change to the header, the record layout or the row padding shifts
    // the pixels, and most such changes show up here as a wrong total.
    if (w.Size() != 960000) throw std::logic_error("login picture layout");
    return w.Take();
}

}  // namespace writers
