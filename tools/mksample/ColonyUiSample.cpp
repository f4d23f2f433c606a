#include "tools/mksample/ColonyUiSample.h"

#include "client/colony/UiFiles.h"
#include "tools/writers/BmpWriter.h"
#include "tools/writers/SampleWriters.h"

#include <algorithm>
#include <string>

namespace sample {
namespace {

using writers::Rgb;
using Bytes = std::vector<uint8_t>;

using Picture = writers::RgbImage;

Rgb Lighter(Rgb c, int d)
{
    auto ch = [d](uint8_t v) { return uint8_t(std::clamp(int(v) + d, 0, 255)); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

// A button face: the colour, a frame, and its label centred (dark on a light face),
// or, without a label, a mark of `dots` squares.
Bytes Button(int w, int h, Rgb face, const char* label, int dots, bool highlighted)
{
    Rgb base = highlighted ? Lighter(face, 60) : face;
    Picture p(w, h, base);
    p.Frame(1, Lighter(base, 70), Lighter(base, -70));
    if (*label != 0) {
        // The label's pixels, drawn in the 16-bit font and copied over.
        writers::Picture ink(w, h, 0);
        writers::DrawLabelCentred(ink, label, -1, 1, 0xFFFF);
        const bool light = base.r * 3 + base.g * 6 + base.b > 1500;
        const Rgb colour = light ? Rgb{20, 20, 30} : Rgb{250, 250, 250};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (ink.At(x, y) != 0)
                    p.At(x, y) = colour;
        return p.Bmp();
    }
    const int size = std::max(2, h / 6);
    const int total = dots * size + (dots - 1) * size;
    int x = (w - total) / 2;
    for (int i = 0; i < dots; ++i, x += 2 * size)
        p.Rect(x, (h - size) / 2, x + size, (h + size) / 2, {250, 250, 250});
    return p.Bmp();
}

// An 8-bit mask: grey 255 where the picture shows, 0 (transparent) elsewhere;
// inside: the opaque area given as a test on the pixel.
template <class Inside>
Bytes Mask(int w, int h, Inside inside)
{
    std::vector<Rgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    std::vector<uint8_t> index(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            index[size_t(y) * w + x] = inside(x, y) ? 255 : 0;
    return writers::Bmp8(w, h, index, palette, 0);
}

// A rounded-off button: the corners transparent.
Bytes RoundMask(int w, int h)
{
    return Mask(w, h, [w, h](int x, int y) {
        const int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
        return dx + dy >= 3;
    });
}

void Put(std::map<std::string, Bytes>& files, const char* name, Bytes data) { files.emplace(name, std::move(data)); }

void PutPair(std::map<std::string, Bytes>& files, const uifiles::SButtonFiles& pair, Rgb face, const char* label)
{
    Put(files, pair.normal, Button(uifiles::kButtonW, uifiles::kButtonH, face, label, 1, false));
    Put(files, pair.highlight, Button(uifiles::kButtonW, uifiles::kButtonH, face, label, 1, true));
}

}  // namespace

void AddColonyUiFiles(std::map<std::string, std::vector<uint8_t>>& files)
{
    // The top bar: four pictures side by side across the screen's 800 pixels,
    // their lower edge cut into a shallow step by the masks.
    const int topX[5] = {0, 243, 499, 580, 800};
    const Rgb bar = {46, 58, 92};
    for (int i = 0; i < 4; ++i) {
        const int w = topX[i + 1] - topX[i], h = 36;
        Picture p(w, h, bar);
        p.Rect(0, h - 3, w, h, Lighter(bar, 60));
        p.Rect(0, 0, w, 2, Lighter(bar, 40));
        const std::string image = "\\menu\\top" + std::to_string(i + 1) + ".bmp";
        const std::string mask = "\\menu\\top" + std::to_string(i + 1) + "m.bmp";
        files.emplace(image, p.Bmp());
        files.emplace(mask, Mask(w, h, [](int, int y) { return y < 34; }));
    }

    // The menu bar's own buttons.
    Put(files, "\\menu\\menuon.bmp", Button(60, 24, {60, 150, 220}, "MENU", 3, true));
    Put(files, "\\menu\\menuoff.bmp", Button(60, 24, {60, 150, 220}, "MENU", 3, false));
    Put(files, "\\menu\\menuon_mask.bmp", RoundMask(60, 24));
    Put(files, "\\menu\\menuoff_mask.bmp", RoundMask(60, 24));
    Put(files, "\\menu\\messageon.bmp", Button(60, 24, {230, 200, 40}, "MESSAGE", 1, true));
    Put(files, "\\menu\\messageoff.bmp", Button(60, 24, {120, 110, 60}, "MESSAGE", 1, false));
    Put(files, "\\menu\\messageon_mask.bmp", RoundMask(60, 24));
    Put(files, "\\menu\\messageoff_mask.bmp", RoundMask(60, 24));
    Put(files, "\\menu\\button.bmp", Button(24, 24, {90, 160, 90}, "", 1, false));
    Put(files, "\\menu\\killbuilding.bmp", Button(30, 30, {200, 50, 40}, "DEL", 1, false));
    Put(files, "\\menu\\play.bmp", Button(30, 30, {50, 170, 60}, "STOP", 2, false));
    Put(files, "\\menu\\stop.bmp", Button(30, 30, {170, 150, 40}, "RUN", 2, false));
    Put(files, "\\menu\\repairon.bmp", Button(30, 30, {60, 120, 210}, "FIX", 3, true));
    Put(files, "\\menu\\repairoff.bmp", Button(30, 30, {60, 120, 210}, "FIX", 3, false));
    Put(files, "\\menu\\earthon.bmp", Button(28, 24, {40, 160, 160}, "E", 1, true));
    Put(files, "\\menu\\earthoff.bmp", Button(28, 24, {40, 160, 160}, "E", 1, false));
    Put(files, "\\menu\\endon.bmp", Button(28, 24, {200, 60, 60}, "END", 2, true));
    Put(files, "\\menu\\endoff.bmp", Button(28, 24, {200, 60, 60}, "END", 2, false));
    // The resource picture frames the info panels: a border, clear inside.
    {
        const int w = 230, h = 150;
        Picture p(w, h, {150, 130, 90});
        Put(files, "\\menu\\resource.bmp", p.Bmp());
        Put(files, "\\menu\\resource_mask.bmp",
            Mask(w, h, [w, h](int x, int y) { return x < 3 || y < 3 || x >= w - 3 || y >= h - 3; }));
    }

    // Window buttons in pairs.
    PutPair(files, uifiles::kClose, {190, 50, 50}, "X");
    PutPair(files, uifiles::kOk, {50, 160, 60}, "OK");
    PutPair(files, uifiles::kYes, {50, 160, 60}, "YES");
    PutPair(files, uifiles::kNo, {190, 50, 50}, "NO");
    PutPair(files, uifiles::kBuy, {200, 170, 40}, "BUY");
    PutPair(files, uifiles::kTaxUp, {60, 110, 200}, "+");
    PutPair(files, uifiles::kTaxDown, {60, 110, 200}, "-");
    PutPair(files, uifiles::kWageUp, {160, 90, 190}, "+");
    PutPair(files, uifiles::kWageDown, {160, 90, 190}, "-");
    Put(files, uifiles::kCheck, Button(14, 14, {40, 200, 40}, "", 1, false));

    // The main menu's seven buttons: the building panel, the kingdom's side menu,
    // the military, trade, option and help windows, and closing the menu.
    static const char* const kMainLabels[7] = {"BUILD", "KINGDOM", "MILITARY", "TRADE", "OPTIONS", "HELP", "CLOSE"};
    for (int i = 0; i < 7; ++i)
        Put(files, uifiles::kMainMenu[i],
            Button(uifiles::kMainButtonW, uifiles::kMainButtonH, {70, 90, 170}, kMainLabels[i], i + 1, false));

    // The set-up dialog: level buttons 0-3 (labelled with their level), their selected looks,
    // the OK button and the label beside each preview.
    for (int k = 0; k < 4; ++k) {
        const std::string level = std::to_string(k);
        Put(files, uifiles::kLevel[k],
            Button(uifiles::kLevelW, uifiles::kLevelH, {100, 100, 110}, level.c_str(), k + 1, false));
        Put(files, uifiles::kLevelSelected[k],
            Button(uifiles::kLevelW, uifiles::kLevelH, {220, 160, 40}, level.c_str(), k + 1, true));
    }
    Put(files, uifiles::kSetupOk, Button(60, 24, {50, 160, 60}, "OK", 1, false));
    {
        Picture p(uifiles::kSetupLabelW, uifiles::kSetupLabelH, {80, 80, 96});
        p.Frame(1, {200, 200, 210}, {30, 30, 40});
        Put(files, uifiles::kSetupLabel, p.Bmp());
    }
}

}  // namespace sample
