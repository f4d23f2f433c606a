// Seams between the parts of the platform layer: the message pump's input
// sources, the SDL window and its events, presenting a picture. Game code does
// not include this file; the sockets, display, sound and IME modules do.
#pragma once

#include "platform/Windows.h"

#include <cstdint>
#include <functional>

union SDL_Event;
struct SDL_Window;

namespace platform {

// Something the message pump looks at each time it checks for input (sockets).
// Poll posts whatever notifications are due; it must not block.
class IPumpSource {
public:
    virtual ~IPumpSource() = default;
    virtual void Poll() = 0;
    // True while the source has something that may become ready at any moment
    // (open sockets): the pump then waits 1 ms at a time instead of 5, so a
    // request/reply exchange is not held up by the idle wait.
    virtual bool IsBusy() const { return false; }
};
void AddPumpSource(IPumpSource* source);
void RemovePumpSource(IPumpSource* source);

// SDL events not taken by a hook become window messages. A hook returns true to
// take the event (the IME takes key and text events while it composes).
using SdlEventHook = std::function<bool(const SDL_Event&)>;
int AddSdlEventHook(SdlEventHook hook);
void RemoveSdlEventHook(int id);

// Text typed or finished by an input method (UTF-8), from SDL or the events
// file. The IME module installs a handler; without one, ASCII becomes WM_CHAR
// and other text becomes CP949 WM_CHAR bytes.
using TextInputHandler = std::function<void(const char* utf8)>;
void SetTextInputHandler(TextInputHandler handler);

// Starts SDL video (and audio, for the sound module) once; the dummy drivers when
// BRAMWOLD_HEADLESS=1. Returns false when SDL cannot start.
bool EnsureSdlVideo();
bool EnsureSdlAudio();
bool IsHeadless();

// Shows an 800x600 RGB565 picture in the game window (full screen, scaled) and
// keeps it as the last presented picture for the "shot" event.
void Present565(const uint16_t* pixels, int pitchBytes, int width = 800, int height = 600);
// The window that shows presented pictures, created on first use (the view's frame).
void SetPresentWindow(HWND hWnd);
// The SDL window of the game (null while headless or before the frame is shown),
// for modules that need it (the IME's text input rectangle).
SDL_Window* GameSdlWindow();

// Posts from another thread (SDL_mixer's callback) wake the pump.
void WakePump();

}  // namespace platform
