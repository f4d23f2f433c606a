/*
 * Draws the account screens' windows, buttons, class previews and loading bar as SLR images, from
 * fixed tables of sizes, labels and colours. AddAccountMembers first checks that the caller's list
 * already holds the sounds and cursor these screens need, then appends a name and a drawing
 * function for each image. Nothing is drawn until such a function is called, so the functions look
 * their data up again by index or carry a copy. The tables are built on first use and never change
 * afterwards, which keeps those indices valid.
 */
#include "tools/mksample/AccountSample.h"

#include "tools/writers/SampleWriters.h"

#include <algorithm>
#include <stdexcept>

namespace sample {

namespace {

using writers::Rgb565;

// Serves both for inset boxes and for free labels. A free label uses only x, y and the text, so
// its width and height stand at 0.
struct FieldBox {
    int x, y, width, height;
    const char* label;
};

// Positions are in pixels from the window's top left corner, and art gives the size of the picture
// they have to fit.
struct WindowLayout {
    AccountWindowArt art;
    const char* title;
    std::vector<FieldBox> fields;
    // Free labels: x, y, text.
    std::vector<FieldBox> notes;
};

const std::vector<WindowLayout>& Layouts()
{
    // The order here is also the order of AccountWindowArts and of the window members added to the
    // sample.
    static const std::vector<WindowLayout> kLayouts = {
        {{"initwin.slr", 800, 600, Rgb565(60, 120, 200)}, "TITLE", {}, {{304, 200, 0, 0, "BRAMWOLD"}}},
        {{"loginwin.slr", 280, 220, Rgb565(70, 170, 90)},
         "LOG IN",
         {{59, 81, 160, 25, "ID"}, {59, 141, 160, 25, "PASSWORD"}},
         {}},
        {{"newcharwin.slr", 800, 600, Rgb565(190, 110, 40)},
         "NEW CHARACTER",
         {{258, 186, 161, 24, "NAME"}, {495, 100, 48, 64, "PREVIEW"}},
         {{232, 221, 0, 0, "CLASS"}, {262, 294, 0, 0, "SEX"}, {302, 362, 0, 0, "HAIR"}}},
        {{"newidwin.slr", 800, 600, Rgb565(150, 70, 170)},
         "SIGN UP",
         {{500, 78, 275, 25, "ID"},
          {500, 125, 275, 25, "PASSWORD"},
          {500, 171, 275, 25, "AGAIN"},
          {500, 217, 275, 25, "NAME"},
          {500, 265, 275, 25, "BIRTH DATE"},
          {500, 313, 275, 25, "RESIDENT NO"},
          {500, 363, 275, 25, "PHONE"},
          {500, 409, 275, 25, "ADDRESS"},
          {500, 448, 275, 25, "ADDRESS 2"},
          {500, 492, 275, 25, "E-MAIL"},
          {62, 107, 48, 64, "PREVIEW"}},
         {}},
        {{"charselectwin.slr", 800, 600, Rgb565(40, 160, 160)},
         "CHARACTERS",
         {{495, 100, 48, 64, "PREVIEW"}},
         {{37, 176, 0, 0, "SLOTS"}}},
        {{"chardelwin.slr", 300, 250, Rgb565(200, 60, 60)},
         "RESET CHARACTER",
         {{164, 129, 111, 21, "RESIDENT NO"}, {164, 166, 111, 21, "PASSWORD"}},
         {}},
        {{"passwordchangewin.slr", 380, 390, Rgb565(200, 180, 50)},
         "CHANGE PASSWORD",
         {{192, 140, 160, 24, "RESIDENT NO"},
          {192, 208, 160, 24, "CURRENT"},
          {192, 269, 160, 24, "NEW"},
          {192, 310, 160, 24, "AGAIN"}},
         {}},
        {{"errormessagewin.slr", 300, 210, Rgb565(230, 90, 30)}, "MESSAGE", {{44, 74, 236, 96, ""}}, {}},
        {{"loginprocess.slr", 344, 200, Rgb565(90, 90, 220)},
         "ENTERING",
         {{45, 159, 254, 10, ""}},
         {{47, 140, 0, 0, "LOADING"}}},
        {{"charcutwin.slr", 300, 260, Rgb565(160, 160, 170)},
         "CONNECTED",
         {},
         {{24, 110, 0, 0, "THE ACCOUNT PLAYS"}, {24, 124, 0, 0, "ELSEWHERE. DROP IT?"}}},
    };
    return kLayouts;
}

constexpr uint16_t kLabelColour = Rgb565(240, 240, 230);
constexpr uint16_t kInsetFill = Rgb565(16, 18, 26);
constexpr uint16_t kInsetEdge = Rgb565(110, 114, 130);
// The progress bar, narrower than the window less its margins.
constexpr int kBarWidth = 250, kBarHeight = 6;

void InsetBox(writers::Picture& p, const FieldBox& box)
{
    // The far sides are exclusive: the log-in ID box at (59, 81), 160 by 25, covers x 59 to 218
    // and y 81 to 105.
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x) {
            // A box that reaches past the picture is cut off here, because the write below would
            // otherwise land outside the pixels.
            if (x < 0 || y < 0 || x >= p.width || y >= p.height)
                continue;
            const bool edge = y == box.y || x == box.x || y == box.y + box.height - 1 || x == box.x + box.width - 1;
            p.At(x, y) = edge ? kInsetEdge : kInsetFill;
        }
}

writers::Bytes MakeWindow(const WindowLayout& w)
{
    writers::Picture p = writers::WindowPicture(w.art.width, w.art.height, w.art.accent);
    // The title right of the accent probe, in the strip.
    writers::DrawLabel(p, w.title, 30, 8, 1, kLabelColour);
    for (const FieldBox& f : w.fields) {
        InsetBox(p, f);
        // The label stands left of a wide box, above a narrow one.
        const int labelWidth = 6 * int(std::char_traits<char>::length(f.label));
        // Letters are taken as 6 pixels wide, with 8 pixels between label and box and at least 4
        // left at the window's edge. In the log-in window "ID" starts at 59 - 12 - 8 = 39 and
        // stands left of its box, while "PASSWORD" would start at 59 - 48 - 8 = 3 and so goes 10
        // pixels above it.
        if (f.x - labelWidth - 8 >= 4)
            writers::DrawLabel(p, f.label, f.x - labelWidth - 8, f.y + (f.height - 7) / 2, 1, kLabelColour);
        else
            writers::DrawLabel(p, f.label, f.x, f.y - 10, 1, kLabelColour);
    }
    for (const FieldBox& n : w.notes) {
        // Picks out the big name on the title window, the one note at y 200 in an 800-wide window.
        // Moving it, or putting another note at that height, changes which text is drawn four
        // times as large.
        const int scale = w.art.width == 800 && n.y == 200 ? 4 : 1;
        writers::DrawLabel(p, n.label, n.x, n.y, scale, kLabelColour);
    }
    return writers::WriteSlr({writers::SlrFrameOf(p)});
}

// Class pairs warrior, esper, priest; the female of each pair lighter.
uint16_t PreviewColour(int classCode)
{
    static const int kBase[3][3] = {{190, 50, 40}, {40, 80, 200}, {200, 170, 40}};
    // Codes 0 and 1 take the first row, 2 and 3 the second, 4 and 5 the third; higher codes wrap
    // round instead of reading past the table.
    const int* c = kBase[(classCode / 2) % 3];
    if (classCode % 2 == 0)
        return Rgb565(c[0], c[1], c[2]);
    // Moves each channel two fifths of the way to 255, so it cannot overflow: code 1 turns (190,
    // 50, 40) into (216, 82, 86).
    return Rgb565(c[0] + (255 - c[0]) * 2 / 5, c[1] + (255 - c[1]) * 2 / 5, c[2] + (255 - c[2]) * 2 / 5);
}

writers::Bytes MakePreview(int classCode)
{
    // The facing changes every three frames but the pose runs on in a cycle of four, so facing 0
    // shows poses 0, 1, 2 and facing 1 shows 3, 0, 1.
    std::vector<writers::SlrFrame> frames;
    // A full turn through the eight facings, three steps each.
    for (int f = 0; f < kAccountPreviewFrames; ++f)
        frames.push_back(writers::SlrFrameOf(writers::FigurePicture(f / 3, f % 4, PreviewColour(classCode))));
    return writers::WriteSlr(frames);
}

uint16_t ButtonAccent(size_t index)
{
    static const uint16_t kAccents[] = {Rgb565(70, 110, 180), Rgb565(80, 150, 90), Rgb565(170, 80, 70),
                                        Rgb565(150, 120, 60), Rgb565(110, 80, 160)};
    // The colours repeat after five buttons, so the sixth has the first one's. Inserting a button
    // in the table recolours those after it.
    return kAccents[index % (sizeof kAccents / sizeof kAccents[0])];
}

}  // namespace

const std::vector<AccountWindowArt>& AccountWindowArts()
{
    // Copied out of the layouts once, so a window's size is written down in one place only.
    static const std::vector<AccountWindowArt> kArts = [] {
        std::vector<AccountWindowArt> arts;
        for (const WindowLayout& w : Layouts()) arts.push_back(w.art);
        return arts;
    }();
    return kArts;
}

// Sizes that leave the neighbouring buttons' offsets free: the title's are 199
// pixels apart, OK and cancel 98, the class buttons 70, the slots 61, the slot
// tools 57. The slot buttons carry their label along the bottom edge: the slot's
// name and level are drawn across their upper half. The class and sex buttons share the
// small label size, which the widest of them needs.
const std::vector<AccountButtonArt>& AccountButtonArts()
{
    // The fifth value is the label's y and the sixth the limit on its scale; rows without them
    // take the type's defaults.
    static const std::vector<AccountButtonArt> kArts = {
        {"loginbtn.slr", 180, 40, "LOG IN"},
        {"newidbtn.slr", 180, 40, "NEW ID"},
        {"quitbtn.slr", 180, 40, "QUIT"},
        {"loginokbtn.slr", 88, 28, "OK"},
        {"logincancelbtn.slr", 88, 28, "CANCEL"},
        {"charwarriorbtn.slr", 64, 32, "WARRIOR", -1, 1},
        {"charesperbtn.slr", 64, 32, "ESPER", -1, 1},
        {"charmagicbtn.slr", 64, 32, "PRIEST", -1, 1},
        {"charmanbtn.slr", 64, 32, "MAN", -1, 1},
        {"charwomanbtn.slr", 64, 32, "WOMAN", -1, 1},
        {"charhairbtn.slr", 64, 32, "HAIR", -1, 1},
        {"charselectbtn.slr", 190, 50, "SELECT", 33},
        {"charpasswordbtn.slr", 180, 48, "PASSWORD"},
        {"deletecharbtn.slr", 180, 48, "DELETE"},
    };
    return kArts;
}

const std::vector<std::string>& AccountPreviewNames()
{
    // The position is the class code that MakePreview colours by, so the order must stay: each
    // even index is followed by its lighter partner.
    static const std::vector<std::string> kNames = {"eric.slr",  "Celline.slr",   "andrew.slr",
                                                    "julia.slr", "reinhardt.slr", "ingeborg.slr"};
    return kNames;
}

// Call this after the members it checks for have been added. It throws before appending anything,
// so a failed call leaves the list as it was, and the message names just the first missing member.
void AddAccountMembers(std::vector<SampleMember>& members)
{
    // The screens play and draw these; a sample without them would be silently incomplete.
    if (const auto missing = MissingAccountMembers(members); !missing.empty())
        throw std::runtime_error("the account screens need the sample member " + missing.front());
    for (size_t i = 0; i < Layouts().size(); ++i)
        members.push_back({Layouts()[i].art.member, [i] { return MakeWindow(Layouts()[i]); }});
    members.push_back({"loginbar.slr", [] { return writers::MakeBarSlr(kBarWidth, kBarHeight, Rgb565(90, 200, 240)); }});
    const auto& buttons = AccountButtonArts();
    for (size_t i = 0; i < buttons.size(); ++i) {
        // A copy, captured by value, since the drawing function runs after this loop has ended.
        const AccountButtonArt b = buttons[i];
        members.push_back(
            {b.member, [b, i] { return writers::MakeButtonSlr(b.width, b.height, ButtonAccent(i), b.label, b.labelY,
                                                           b.maxScale); }});
    }
    for (size_t c = 0; c < AccountPreviewNames().size(); ++c)
        members.push_back({AccountPreviewNames()[c], [c] { return MakePreview(int(c)); }});
}

std::vector<std::string> MissingAccountMembers(const std::vector<SampleMember>& members)
{
    std::vector<std::string> missing;
    // Names must match exactly, including case. The result keeps this order and is empty when all
    // four are present.
    for (const char* name : {"introclick.wav", "click.wav", "title.wav", "mouseimage.eff"})
        if (std::none_of(members.begin(), members.end(), [name](const SampleMember& m) { return m.name == name; }))
            missing.push_back(name);
    return missing;
}

}  // namespace sample
