#include "tools/mksample/NpcWindowSample.h"

#include "tools/mksample/GameUiSample.h"
#include "tools/mksample/MemberLists.h"
#include "tools/writers/SampleWriters.h"

namespace sample {

namespace {

using writers::Picture;
using writers::Rgb565;

constexpr uint16_t kMark = Rgb565(250, 210, 60);

// A sunken well where a child or a text goes.
void Well(Picture& p, int x, int y, int w, int h)
{
    writers::FillRect(p, x, y, x + w, y + h, kWindowWell);
    writers::Outline(p, x, y, x + w, y + h, kWindowWellEdge);
}

// Page of five: rows of rank, name and score between the headings and the paging buttons.
Bytes RankingWindow()
{
    Picture p = TitledWindowPicture("rankingwin.slr", 290, 200, "RANKING");
    writers::DrawLabel(p, "RANK", 40, 60, 1, kWindowLabel);
    writers::DrawLabel(p, "NAME", 112, 60, 1, kWindowLabel);
    writers::DrawLabel(p, "SCORE", 186, 60, 1, kWindowLabel);
    Well(p, 24, 70, 218, 104);
    return writers::OneFrameSlr(p);
}

// Repair: the two tabs, four item cells, the scroll bar's track, the cost and
// durability lines and the repair button.
Bytes RepairWindow()
{
    Picture p = TitledWindowPicture("blacksmithrepair.slr", 290, 375, "BLACKSMITH");
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) Well(p, 14 + 117 * c, 97 + 95 * r, 113, 92);
    Well(p, 250, 97, 16, 190);
    Well(p, 14, 296, 130, 50);
    writers::DrawLabel(p, "COST", 18, 299, 1, kWindowLabel);
    return writers::OneFrameSlr(p);
}

// Upgrade: the work slot, the material icon's place, the bonus rows, the costs.
Bytes UpgradeWindow()
{
    Picture p = TitledWindowPicture("blacksmithupgrade.slr", 290, 375, "BLACKSMITH");
    Well(p, 27, 97, 90, 100);
    Well(p, 170, 97, 80, 80);
    writers::DrawLabel(p, "MATERIAL", 186, 168, 1, kWindowLabel);
    Well(p, 36, 200, 210, 76);
    Well(p, 250, 193, 16, 90);
    Well(p, 34, 296, 110, 50);
    writers::DrawLabel(p, "JUNO", 6, 300, 1, kWindowLabel);
    writers::DrawLabel(p, "EXP", 6, 321, 1, kWindowLabel);
    return writers::OneFrameSlr(p);
}

// Quality-up: six rows of name, value, bar trough and price; the experience below.
Bytes QualityWindow()
{
    Picture p = TitledWindowPicture("charqualityup.slr", 284, 370, "QUALITY");
    static const int kBarYs[6] = {24, 73, 121, 169, 217, 265};
    static const char* const kNames[6] = {"STR", "DEX", "SIN", "WIS", "BLS", "CON"};
    for (int i = 0; i < 6; ++i) {
        writers::DrawLabel(p, kNames[i], 22, kBarYs[i] + 14, 1, kWindowLabel);
        Well(p, 62, kBarYs[i] + 8, 36, 18);
        Well(p, 100, kBarYs[i] - 2, 117, 14);
    }
    Well(p, 80, 338, 100, 20);
    writers::DrawLabel(p, "EXP", 30, 344, 1, kWindowLabel);
    return writers::OneFrameSlr(p);
}

// The selected cell's frame: an outline, see-through inside.
Bytes CellMark()
{
    Picture p(116, 95, writers::kSlrKeyMagenta);
    writers::Outline(p, 0, 0, 116, 95, kMark);
    writers::Outline(p, 1, 1, 115, 94, kMark);
    return writers::OneFrameSlr(p);
}

// A bar brightening to the right, so that a cut shows.
Bytes EnergyBar()
{
    Picture p(113, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 113; ++x) {
            const int k = 80 + 175 * x / 112;
            p.At(x, y) = Rgb565(255 * k / 255, 200 * k / 255, 40 * k / 255);
        }
    return writers::OneFrameSlr(p);
}

}  // namespace

void AddNpcWindowMembers(std::vector<SampleMember>& members)
{
    const std::vector<SampleMember> own = {
        {"rankingwin.slr", RankingWindow},
        {"rankingdownbtn.slr", [] { return LookButton(30, 40, "PREV", kWindowLabel); }},
        {"rankingupbtn.slr", [] { return LookButton(30, 40, "NEXT", kWindowLabel); }},
        {"blacksmithrepair.slr", RepairWindow},
        {"blacksmithupgrade.slr", UpgradeWindow},
        {"repairdn.slr", [] { return LookButton(110, 40, "REPAIR", kWindowLabel); }},
        {"upgradedn.slr", [] { return LookButton(110, 40, "UPGRADE", kWindowLabel); }},
        {"repairup.slr", [] { return LookButton(90, 24, "REPAIR", kWindowLabel); }},
        {"upgradeup.slr", [] { return LookButton(90, 24, "UPGRADE", kWindowLabel); }},
        {"marketselect.slr", CellMark},
        {"marketbuybtn.slr", [] { return LookButton(90, 30, "BUY", kWindowLabel); }},
        {"marketsellbtn.slr", [] { return LookButton(90, 30, "SELL", kWindowLabel); }},
        {"marketbuybtn2.slr", [] { return LookButton(76, 24, "BUY", kWindowLabel); }},
        {"marketsellbtn2.slr", [] { return LookButton(76, 24, "SELL", kWindowLabel); }},
        {"charqualityup.slr", QualityWindow},
        {"qualityupbtn.slr", [] { return LookButton(26, 26, "UP", kWindowLabel); }},
        {"specialcancel.slr", [] { return LookButton(56, 26, "CANCEL", kWindowLabel); }},
        {"qualityenergy.slr", EnergyBar},
    };
    ReplaceMembers(members, own);
}

}  // namespace sample
