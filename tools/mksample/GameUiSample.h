// The in-game interface's members of the sample "Bramwold.dat": the HUD panel
// with its face, labels, bars and gauge, its seven buttons, the chat windows with
// their tabs, close and scroll buttons, the wanted window and its buttons, the
// help picture and the pictures of the windows that stand in for their classes.
// Every button has four frames, one colour per look 0-3, so a shot tells the look.
#pragma once

#include "tools/mksample/SampleMembers.h"
#include "tools/writers/SampleWriters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sample {

struct GameUiArt {
    const char* member;
    int width, height;
};

// A labelled button of the windows' samples.
struct ButtonArt {
    const char* member;
    int width, height;
    const char* label;
};

// The one-frame windows and panels (HUD, chat windows, wanted window, help, placeholders).
const std::vector<GameUiArt>& GameUiWindowArts();
// The four-frame buttons (HUD, chat tabs, close, scroll, wanted window) with their labels.
const std::vector<ButtonArt>& GameUiButtonArts();
// The fill of every button's frame for look 0-3 (normal, hover, pressed, disabled).
uint16_t ButtonLookColour(int look);
// A button of four frames in the look colours with a dark edge and its label centred
// (in labelColour on the normal and disabled looks, in kButtonDarkLabel on the others).
Bytes LookButton(int width, int height, const char* label, uint16_t labelColour);
// The fill of a window's panel (its title strip carries its accent).
uint16_t GameUiWindowAccent(const char* member);
// A window's picture in the member's accent with the title in its strip.
writers::Picture TitledWindowPicture(const char* member, int width, int height, const std::string& title);

// The windows' labels, and the sunken wells of their cells with the wells' edges.
constexpr uint16_t kWindowLabel = writers::Rgb565(240, 240, 230);
// A button's label on its light looks.
constexpr uint16_t kButtonDarkLabel = writers::Rgb565(16, 18, 30);
// The labels of the HUD's, the chat windows' and the wanted window's buttons: pale
// yellow, so that no label pixel passes for the grey of a disabled or current look.
constexpr uint16_t kHudButtonLabel = writers::Rgb565(250, 230, 150);
constexpr uint16_t kWindowWell = writers::Rgb565(22, 24, 34);
constexpr uint16_t kWindowWellEdge = writers::Rgb565(120, 126, 150);

// The HUD's bars: 117 pixels wide, growing brighter to the right so a cut shows.
constexpr int kHudBarWidth = 117, kHudBarHeight = 10;
// The stamina gauge, filled from its bottom.
constexpr int kRunBarWidth = 12, kRunBarHeight = 58;
// The face frames ("facecut.slr"), one per class code 0-5.
constexpr int kFaceSize = 54;
// Where the HUD panel is transparent: the chat window's input line shows there.
constexpr int kHudChatLeft = 134, kHudChatRight = 534, kHudChatBottom = 38;

void AddGameUiMembers(std::vector<SampleMember>& members);

}  // namespace sample
