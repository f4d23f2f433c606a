/*
 * Paints the inventory windows and their small parts from plain fills, outlines and labels, and
 * lists each picture as a member. The entries hold generators, so nothing is drawn until a
 * member's make is called. One routine draws both windows, and the slot table feeds it the well
 * positions as well as giving the list its slot names. The finished list goes through
 * ReplaceMembers.
 */
#include "tools/mksample/InventorySample.h"

#include "tools/mksample/GameUiSample.h"
#include "tools/mksample/MemberLists.h"
#include "tools/writers/SampleWriters.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace sample {

namespace {

using writers::Picture;
using writers::Rgb565;

constexpr uint16_t kBodyLine = Rgb565(200, 60, 160);
// The equipment wells' size; the window places them (left, top) from its corner.
constexpr int kSlotW = 40, kSlotH = 44;
constexpr int kWindowW = 545, kWindowH = 365;

// One equipment slot. The part is the middle of its member name, so "neck" becomes "manneck.slr"
// and "womanneck.slr". The pairs are left and top in each window.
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
            // Only the fill's top is clamped; the bottom still counts from the unclamped row. Row
            // 0 therefore runs from y 2 to 48, while row 1 has its full height, from 52 to 108.
            const int x = 20 + 60 * c, y = std::max(0, -10 + 60 * r);
            writers::FillRect(p, x + 2, y + 2, x + 58, -10 + 60 * r + 58, kWindowWell);
            writers::Outline(p, x + 2, y + 2, x + 58, -10 + 60 * r + 58, kWindowWellEdge);
        }
    for (const Place& s : kSlots) {
        const int* at = female ? s.female : s.male;
        // The outline lies one pixel outside the slot, so a slot picture placed at the same corner
        // leaves it visible. For the neck at (312, 19) it runs from (311, 18) to (353, 64).
        writers::Outline(p, at[0] - 1, at[1] - 1, at[0] + kSlotW + 1, at[1] + kSlotH + 1, kWindowWellEdge);
    }
    writers::FillRect(p, female ? 253 : 247, 30, female ? 260 : 265, 289, kWindowWell);
    writers::Outline(p, 80, 338, 180, 356, kWindowWellEdge);
    writers::Outline(p, 350, 338, 450, 356, kWindowWellEdge);
    writers::DrawLabel(p, female ? "WOMAN" : "MAN", 270, 8, 1, kWindowLabel);
    return writers::OneFrameSlr(p);
}

Bytes SlotWell()
{
    Picture p(kSlotW, kSlotH, kWindowWell);
    writers::Outline(p, 0, 0, kSlotW, kSlotH, kWindowWellEdge);
    return writers::OneFrameSlr(p);
}

Bytes BodyLine()
{
    Picture p(20, 4, kBodyLine);
    return writers::OneFrameSlr(p);
}

// A hand's mark: a cross over the slot, see-through elsewhere.
Bytes HandMark()
{
    Picture p(kSlotW, kSlotH, writers::kSlrKeyMagenta);
    for (int i = 0; i < kSlotW; ++i) {
        // Scaling by the sizes less one brings both strokes exactly into the corners: i = 0 gives
        // y 0 and i = 39 gives 43, the last row.
        const int y = i * (kSlotH - 1) / (kSlotW - 1);
        p.At(i, y) = p.At(kSlotW - 1 - i, y) = kBodyLine;
    }
    return writers::OneFrameSlr(p);
}

}  // namespace

void AddInventoryMembers(std::vector<SampleMember>& members)
{
    std::vector<SampleMember> own = {
        {"InventoryMan.slr", [] { return InventoryWindow(false); }},
        {"InventoryWoman.slr", [] { return InventoryWindow(true); }},
        {"moneybutton.slr", [] { return LookButton(56, 24, "MONEY", kWindowLabel); }},
        {"pluswin.slr", [] { return LookButton(22, 20, "+", kWindowLabel); }},
        {"minuswin.slr", [] { return LookButton(22, 20, "-", kWindowLabel); }},
        {"okwin.slr", [] { return LookButton(28, 20, "OK", kWindowLabel); }},
        {"cancelwin.slr", [] { return LookButton(28, 20, "X", kWindowLabel); }},
    };
    // Each sex gets 22 members: eleven wells, nine body lines ("manline01s.slr" to
    // "manline09s.slr") and two hand marks.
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
    // SampleMembers calls this generator last, so these pictures win over earlier ones of the same
    // name and close the list.
    ReplaceMembers(members, own);
}

}  // namespace sample
