#include "tools/mksample/InventorySample.h"

#include "tools/mksample/GameUiSample.h"
#include "tools/writers/SampleWriters.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace sample {

namespace {

using writers::Picture;
using writers::Rgb565;

constexpr uint16_t kWell = Rgb565(22, 24, 34);
constexpr uint16_t kEdge = Rgb565(120, 126, 150);
constexpr uint16_t kLabel = Rgb565(240, 240, 230);
constexpr uint16_t kBodyLine = Rgb565(200, 60, 160);
// The equipment wells' size; the window places them (left, top) from its corner.
constexpr int kSlotW = 40, kSlotH = 44;
constexpr int kWindowW = 545, kWindowH = 365;

void Outline(Picture& p, int x0, int y0, int x1, int y1, uint16_t c)
{
    writers::FillRect(p, x0, y0, x1, y0 + 1, c);
    writers::FillRect(p, x0, y1 - 1, x1, y1, c);
    writers::FillRect(p, x0, y0, x0 + 1, y1, c);
    writers::FillRect(p, x1 - 1, y0, x1, y1, c);
}
Bytes One(const Picture& p) { return writers::WriteSlr({writers::SlrFrameOf(p)}); }

// Four looks (normal, hover, pressed, disabled), each with the button's sign.
Bytes Button(int w, int h, const char* sign)
{
    std::vector<writers::SlrFrame> frames;
    for (int look = 0; look < 4; ++look) {
        Picture p(w, h, ButtonLookColour(look));
        Outline(p, 0, 0, w, h, Rgb565(20, 20, 24));
        const int textW = 6 * int(std::string(sign).size());
        writers::DrawLabel(p, sign, std::max(1, (w - textW) / 2), std::max(1, (h - 7) / 2), 1, kLabel);
        frames.push_back(writers::SlrFrameOf(p));
    }
    return writers::WriteSlr(frames);
}

struct Place {
    const char* part;
    int male[2], female[2];
};
// The equipment slots' places in the two windows.
constexpr Place kSlots[] = {
    {"neck", {312, 19}, {312, 19}},       {"ear", {476, 19}, {476, 18}},     {"shoulder", {312, 71}, {312, 71}},
    {"breast", {383, 87}, {385, 76}},     {"right", {292, 127}, {292, 127}}, {"left", {476, 75}, {476, 75}},
    {"finger1", {312, 204}, {312, 204}}, {"finger2", {476, 205}, {476, 205}}, {"waist", {476, 153}, {476, 153}},
    {"leg", {383, 169}, {386, 159}},      {"foot", {312, 256}, {312, 256}},
};

// The window: the carried items' 4 x 5 cells from (20, -10), 60 each (the first row
// reaching above the top edge), the equipment wells, the scroll track and the footer boxes.
Bytes InventoryWindow(bool female)
{
    const char* member = female ? "InventoryWoman.slr" : "InventoryMan.slr";
    Picture p = writers::WindowPicture(kWindowW, kWindowH, GameUiWindowAccent(member));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            const int x = 20 + 60 * c, y = std::max(0, -10 + 60 * r);
            writers::FillRect(p, x + 2, y + 2, x + 58, -10 + 60 * r + 58, kWell);
            Outline(p, x + 2, y + 2, x + 58, -10 + 60 * r + 58, kEdge);
        }
    for (const Place& s : kSlots) {
        const int* at = female ? s.female : s.male;
        Outline(p, at[0] - 1, at[1] - 1, at[0] + kSlotW + 1, at[1] + kSlotH + 1, kEdge);
    }
    writers::FillRect(p, female ? 253 : 247, 30, female ? 260 : 265, 289, kWell);
    Outline(p, 80, 338, 180, 356, kEdge);
    Outline(p, 350, 338, 450, 356, kEdge);
    writers::DrawLabel(p, female ? "WOMAN" : "MAN", 270, 8, 1, kLabel);
    return One(p);
}

Bytes SlotWell()
{
    Picture p(kSlotW, kSlotH, kWell);
    Outline(p, 0, 0, kSlotW, kSlotH, kEdge);
    return One(p);
}

Bytes BodyLine()
{
    Picture p(20, 4, kBodyLine);
    return One(p);
}

// A hand's mark: a cross over the slot, see-through elsewhere.
Bytes HandMark()
{
    Picture p(kSlotW, kSlotH, writers::kSlrKeyMagenta);
    for (int i = 0; i < kSlotW; ++i) {
        const int y = i * (kSlotH - 1) / (kSlotW - 1);
        p.At(i, y) = p.At(kSlotW - 1 - i, y) = kBodyLine;
    }
    return One(p);
}

}  // namespace

void AddInventoryMembers(std::vector<SampleMember>& members)
{
    std::vector<SampleMember> own = {
        {"InventoryMan.slr", [] { return InventoryWindow(false); }},
        {"InventoryWoman.slr", [] { return InventoryWindow(true); }},
        {"moneybutton.slr", [] { return Button(56, 24, "JUNO"); }},
        {"pluswin.slr", [] { return Button(22, 20, "+"); }},
        {"minuswin.slr", [] { return Button(22, 20, "-"); }},
        {"okwin.slr", [] { return Button(28, 20, "OK"); }},
        {"cancelwin.slr", [] { return Button(28, 20, "X"); }},
    };
    for (const char* sex : {"man", "woman"}) {
        const std::string prefix = sex;
        for (const Place& s : kSlots) own.push_back({prefix + s.part + ".slr", SlotWell});
        for (int n = 1; n <= 9; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "%sline%02ds.slr", sex, n);
            own.push_back({name, BodyLine});
        }
        own.push_back({prefix + "rhandnot.slr", HandMark});
        own.push_back({prefix + "lhandnot.slr", HandMark});
    }
    for (const SampleMember& m : own) {
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [&](const SampleMember& other) { return other.name == m.name; }),
                      members.end());
        members.push_back(m);
    }
}

}  // namespace sample
