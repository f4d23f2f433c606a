// Seams between the parts of the platform layer: the message pump's input
// sources, the SDL window and its events, presenting a picture. Game code does
// not include this file; the sockets, display, sound and IME modules do.
#pragma once

#include "platform/Windows.h"

#include <cstdint>
#include <functional>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace platform {

// A descriptor the pump may wait on when nothing is queued: for reading (data,
// a connection to accept, the peer's end) and/or for writing.
struct PumpWait {
    int fd = -1;
    bool read = false;
    bool write = false;
};

// Something the message pump looks at when it checks for input (sockets).
// Poll posts whatever notifications are due; it must not block. The pump polls
// its sources whenever no posted message is there to take, at least once per
// pass through the posted queue, and at the next look after NoteSourceChanged.
class IPumpSource {
public:
    virtual ~IPumpSource() = default;
    virtual void Poll() = 0;
    // Adds the descriptors whose readiness would give the next Poll something
    // to post. Called right after a Poll that posted nothing the pump could
    // take, so whatever was ready then is left out (it waits for the program).
    virtual void AddWaits(std::vector<PumpWait>& waits) const { (void)waits; }
    // True while the source has something that may become ready at any moment
    // (open sockets): the pump then waits at most 1 ms, so that the events file
    // and SDL input keep their timing while a wait on descriptors goes on.
    virtual bool IsBusy() const { return false; }
};
void AddPumpSource(IPumpSource* source);
void RemovePumpSource(IPumpSource* source);
// The program changed a source so that a notification may be due at once (recv
// re-enables FD_READ, a send that would block asks for FD_WRITE): the pump polls
// its sources at its next look, before it takes another posted message.
void NoteSourceChanged();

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
// The same for pixels that stay as they are until SettlePresented is called for
// their memory: headless, they are copied only when the picture is read.
void PresentKept565(const uint16_t* pixels, int pitchBytes, int width, int height);
// Called before memory given to PresentKept565 is written or freed.
void SettlePresented(const uint16_t* memory);
// The window that shows presented pictures, created on first use (the view's frame).
void SetPresentWindow(HWND hWnd);
// The SDL window of the game (null while headless or before the frame is shown),
// for modules that need it (the IME's text input rectangle).
SDL_Window* GameSdlWindow();
// How many pictures the game window has been sent (an unchanged presented
// picture is not sent again; an exposed or resized window is repainted).
uint64_t GameWindowPicturesSent();

// Ends whatever wait the pump is in, on the window system or on descriptors;
// safe from any thread (posts from SDL_mixer's callback, a finished host lookup).
void WakePump();

}  // namespace platform
