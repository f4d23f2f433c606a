// The pictures of the kingdom screen's windows: one name per button image,
// shared by the windows that load them and the sample writer that draws them.
#pragma once

namespace uifiles {

// A window button: its normal and highlighted images.
struct SButtonFiles {
    const char* normal;
    const char* highlight;
};

inline constexpr SButtonFiles kClose = {"\\menu\\close.bmp", "\\menu\\close_on.bmp"};
inline constexpr SButtonFiles kOk = {"\\menu\\ok.bmp", "\\menu\\ok_on.bmp"};
inline constexpr SButtonFiles kYes = {"\\menu\\yes.bmp", "\\menu\\yes_on.bmp"};
inline constexpr SButtonFiles kNo = {"\\menu\\no.bmp", "\\menu\\no_on.bmp"};
inline constexpr SButtonFiles kBuy = {"\\menu\\buy.bmp", "\\menu\\buy_on.bmp"};
inline constexpr SButtonFiles kTaxUp = {"\\menu\\taxup.bmp", "\\menu\\taxup_on.bmp"};
inline constexpr SButtonFiles kTaxDown = {"\\menu\\taxdown.bmp", "\\menu\\taxdown_on.bmp"};
inline constexpr SButtonFiles kWageUp = {"\\menu\\wageup.bmp", "\\menu\\wageup_on.bmp"};
inline constexpr SButtonFiles kWageDown = {"\\menu\\wagedown.bmp", "\\menu\\wagedown_on.bmp"};
// The project window's check mark (one image).
inline constexpr const char* kCheck = "\\menu\\check.bmp";
// The main menu's seven buttons.
inline constexpr const char* kMainMenu[7] = {"\\menu\\main1.bmp", "\\menu\\main2.bmp", "\\menu\\main3.bmp",
                                             "\\menu\\main4.bmp", "\\menu\\main5.bmp", "\\menu\\main6.bmp",
                                             "\\menu\\main7.bmp"};
// The set-up dialog's level buttons 0-3 and their selected images, and its label picture.
inline constexpr const char* kLevel[4] = {"\\menu\\level0.bmp", "\\menu\\level1.bmp", "\\menu\\level2.bmp",
                                          "\\menu\\level3.bmp"};
inline constexpr const char* kLevelSelected[4] = {"\\menu\\level0_on.bmp", "\\menu\\level1_on.bmp",
                                                  "\\menu\\level2_on.bmp", "\\menu\\level3_on.bmp"};
inline constexpr const char* kSetupLabel = "\\menu\\setuplabel.bmp";
inline constexpr const char* kSetupOk = "\\menu\\setupok.bmp";

// Sizes the sample draws them at (pixels).
inline constexpr int kButtonW = 24, kButtonH = 24;
inline constexpr int kMainButtonW = 64, kMainButtonH = 24;
inline constexpr int kLevelW = 24, kLevelH = 24;
inline constexpr int kSetupLabelW = 64, kSetupLabelH = 64;

}  // namespace uifiles
