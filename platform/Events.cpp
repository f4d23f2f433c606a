// Scripted input: the events file (BRAMWOLD_EVENTS) and InjectEvent, fed as if
// from the window system; "shot" writes the screen as a PNG.
//
// A line is timed in milliseconds from the start ("1500 ..."), in milliseconds
// after the line before it ran ("+150 ..."), at a presented frame ("40f ...") or
// in frames after the line before it ran ("+3f ..."). Lines timed from the start
// run in time order; a relative or frame line waits for the line before it, so a
// run timed by frames stretches with a slow machine instead of racing it.
#include "platform/Core.h"
#include "platform/Headless.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform::core {
namespace {

enum class EventKind { Key, Mouse, Text, Shot };

// What an event's time counts and from where.
enum class Timing { AtMs, AfterMs, AtFrame, AfterFrames };

struct Event {
    Timing timing = Timing::AtMs;
    DWORD ms = 0;  // milliseconds or frames, as `timing` says
    EventKind kind = EventKind::Key;
    const KeyInfo* key = nullptr;
    bool down = false;
    MouseAction mouse = MouseAction::Move;
    int x = 0, y = 0;
    std::string text;  // text or file name
};

std::vector<Event> g_events;
size_t g_next = 0;
DWORD g_prevRanMs = 0;       // SinceStart() when the last event ran
uint64_t g_prevRanFrame = 0;  // g_frames then
uint64_t g_frames = 0;        // frames presented (and counted while none are)
uint64_t g_presented = 0;     // frames presented
DWORD g_lastPresentMs = 0;    // SinceStart() of the last present
DWORD g_lastTickMs = 0;       // SinceStart() of the last frame counted

// A dialog or message box that stays up a while with nothing presented (its modal
// loop runs no game frame; the updater draws only its dialog) still shows a
// picture: frames are counted at the game's pace then, so frame-timed lines and
// shots go on. Loading before the first frame counts none.
constexpr DWORD kNoPresentMs = 500;
constexpr DWORD kFrameMs = 41;

// A shot waits for a frame drawn after every earlier event was handled: it is
// ready once the input queue has been emptied, and written at the next present.
struct PendingShot {
    std::string file;
    bool ready = false;
};
std::vector<PendingShot> g_shots;

// At exit, each shot of the events file that was never written is named, with
// the program (an updater and the client it starts may read one file), so that
// a script waiting for the file learns why it never came.
void ReportUnwrittenShots() {
    const char* program = program_invocation_short_name;
    for (const PendingShot& shot : g_shots)
        fprintf(stderr, "shot: %s not written: %s ended before its frame\n", shot.file.c_str(), program);
    for (size_t i = g_next; i < g_events.size(); ++i)
        if (g_events[i].kind == EventKind::Shot)
            fprintf(stderr, "shot: %s not written: %s ended before its line\n", g_events[i].text.c_str(), program);
}

void WriteShot(const std::string& file) {
    std::vector<uint16_t> screen = ComposeScreen();
    if (!platform::WritePng565(file, screen.data(), kScreenWidth, kScreenHeight, kScreenWidth * 2))
        fprintf(stderr, "shot: cannot write %s\n", file.c_str());
}

// Parses an event's time: "1500", "+150", "40f" or "+3f".
bool ParseTime(std::string word, Event* ev) {
    bool relative = !word.empty() && word[0] == '+';
    if (relative) word.erase(0, 1);
    bool frames = !word.empty() && word.back() == 'f';
    if (frames) word.pop_back();
    int n = 0;
    if (word.empty() || !isdigit(static_cast<unsigned char>(word[0]))) return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(word.c_str(), &end, 10);
    if (*end || errno || v < 0 || v > 100000000) return false;
    n = static_cast<int>(v);
    ev->ms = static_cast<DWORD>(n);
    ev->timing = frames ? (relative ? Timing::AfterFrames : Timing::AtFrame) : (relative ? Timing::AfterMs : Timing::AtMs);
    return true;
}

bool Due(const Event& ev, DWORD now) {
    switch (ev.timing) {
    case Timing::AtMs: return ev.ms <= now;
    case Timing::AfterMs: return now - g_prevRanMs >= ev.ms;
    case Timing::AtFrame: return g_frames >= ev.ms;
    case Timing::AfterFrames: return g_frames - g_prevRanFrame >= ev.ms;
    }
    return false;
}

// Lines timed from the start run in time order among their neighbours of the
// same kind; sorts each such stretch from `from` on.
void SortStretches(size_t from) {
    auto byTime = [](const Event& a, const Event& b) { return a.ms < b.ms; };
    size_t i = from;
    while (i < g_events.size()) {
        if (g_events[i].timing != Timing::AtMs) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < g_events.size() && g_events[j].timing == Timing::AtMs) ++j;
        std::stable_sort(g_events.begin() + static_cast<long>(i), g_events.begin() + static_cast<long>(j), byTime);
        i = j;
    }
}

bool ParseInt(const std::string& s, int* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = strtol(s.c_str(), &end, 10);
    if (*end || errno || v < -1000000 || v > 1000000) return false;
    *out = static_cast<int>(v);
    return true;
}

// Parses an event without its time; on failure says why.
bool Parse(const std::string& body, Event* ev, std::string* error) {
    std::string verb = body.substr(0, body.find(' '));
    std::string rest = verb.size() < body.size() ? body.substr(verb.size() + 1) : std::string();
    if (verb == "text") {
        if (rest.empty()) return *error = "text without text", false;
        ev->kind = EventKind::Text;
        ev->text = rest;
        return true;
    }
    if (verb == "shot") {
        if (rest.empty()) return *error = "shot without a file name", false;
        ev->kind = EventKind::Shot;
        ev->text = rest;
        return true;
    }
    std::istringstream in(rest);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (verb == "key") {
        if (words.size() != 2) return *error = "expected: key down|up <name>", false;
        if (words[0] != "down" && words[0] != "up") return *error = "expected down or up, not '" + words[0] + "'", false;
        ev->kind = EventKind::Key;
        ev->down = words[0] == "down";
        ev->key = FindKeyByName(words[1]);
        if (!ev->key) return *error = "unknown key '" + words[1] + "'", false;
        return true;
    }
    if (verb == "mouse") {
        if (words.size() != 3) return *error = "expected: mouse move|ldown|lup|rdown|rup <x> <y>", false;
        static const struct {
            const char* name;
            MouseAction action;
        } actions[] = {{"move", MouseAction::Move},
                       {"ldown", MouseAction::LeftDown},
                       {"lup", MouseAction::LeftUp},
                       {"rdown", MouseAction::RightDown},
                       {"rup", MouseAction::RightUp}};
        bool found = false;
        for (const auto& a : actions)
            if (words[0] == a.name) {
                ev->mouse = a.action;
                found = true;
            }
        if (!found) return *error = "unknown mouse action '" + words[0] + "'", false;
        if (!ParseInt(words[1], &ev->x) || !ParseInt(words[2], &ev->y)) return *error = "bad coordinates", false;
        if (ev->x < 0 || ev->x >= kScreenWidth || ev->y < 0 || ev->y >= kScreenHeight)
            return *error = "point outside the 800x600 screen", false;
        ev->kind = EventKind::Mouse;
        return true;
    }
    *error = verb.empty() ? "empty event" : "unknown event '" + verb + "'";
    return false;
}

// Runs an event; a shot from the events file waits for its frame, an injected
// one writes the last presented picture at once.
void Run(const Event& ev, bool fromFile) {
    switch (ev.kind) {
    case EventKind::Key: InjectKey(*ev.key, ev.down); break;
    case EventKind::Mouse: MouseInput(ev.mouse, ev.x, ev.y); break;
    case EventKind::Text: TextInput(ev.text, true); break;
    case EventKind::Shot:
        if (fromFile) g_shots.push_back(PendingShot{ev.text, InputQueueEmpty()});
        else WriteShot(ev.text);
        break;
    }
}

// A frame was shown: the shots that were ready are written, and the others are
// ready once the input before them has been taken. A frame counted while nothing
// is presented shows the screen as it stands, so they are written at once then.
void CountFrame(DWORD now, bool presented) {
    ++g_frames;
    g_lastTickMs = now;
    if (presented) g_lastPresentMs = now;
    if (g_shots.empty()) return;
    const bool inputTaken = InputQueueEmpty();
    std::vector<PendingShot> waiting;
    for (PendingShot& shot : g_shots) {
        if (shot.ready || (!presented && inputTaken)) WriteShot(shot.file);
        else waiting.push_back(PendingShot{shot.file, inputTaken});
    }
    g_shots = std::move(waiting);
}

}  // namespace

void FeedDueEvents() {
    if (g_next >= g_events.size() && g_shots.empty()) return;
    DWORD now = SinceStart();
    if (TopModal() && now - g_lastPresentMs >= kNoPresentMs && now - g_lastTickMs >= kFrameMs) CountFrame(now, false);
    // A line after a shot waits until the shot is written, so the picture never
    // shows what a later line did.
    while (g_shots.empty() && g_next < g_events.size() && Due(g_events[g_next], now)) {
        g_prevRanMs = now;
        g_prevRanFrame = g_frames;
        Run(g_events[g_next++], true);
    }
}

void NoteFramePresented() {
    ++g_presented;
    CountFrame(SinceStart(), true);
}

uint64_t FramesPresented() { return g_presented; }

void ResetEvents() {
    g_events.clear();
    g_next = 0;
    g_shots.clear();
    g_frames = g_prevRanFrame = g_presented = 0;
    g_prevRanMs = g_lastPresentMs = g_lastTickMs = 0;
}

}  // namespace platform::core

namespace platform {

bool InjectEvent(const std::string& line) {
    core::Event ev;
    std::string error;
    if (!core::Parse(line, &ev, &error)) {
        fprintf(stderr, "event '%s': %s\n", line.c_str(), error.c_str());
        return false;
    }
    core::Run(ev, false);
    return true;
}

bool LoadEventsFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "events file %s: cannot open it\n", path.c_str());
        return false;
    }
    std::vector<core::Event> events;
    std::string line;
    int number = 0;
    bool clean = true;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        size_t space = line.find(' ', first);
        std::string time = line.substr(first, space == std::string::npos ? std::string::npos : space - first);
        std::string error;
        core::Event ev;
        if (!core::ParseTime(time, &ev)) error = "expected a time first (ms, +ms, Nf or +Nf)";
        else if (space == std::string::npos) error = "no event after the time";
        else core::Parse(line.substr(space + 1), &ev, &error);
        if (!error.empty()) {
            fprintf(stderr, "events file %s:%d: %s: %s\n", path.c_str(), number, error.c_str(), line.c_str());
            clean = false;
            continue;
        }
        events.push_back(ev);
    }
    core::g_events.insert(core::g_events.end(), events.begin(), events.end());
    core::SortStretches(core::g_next);
    static const bool reportAtExit = std::atexit(core::ReportUnwrittenShots) == 0;
    (void)reportAtExit;
    return clean;
}

bool WritePng565(const std::string& path, const uint16_t* pixels, int width, int height, int pitchBytes) {
    if (!pixels || width <= 0 || height <= 0 || pitchBytes < width * 2) return false;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    volatile bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            const auto* src = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                                 static_cast<size_t>(y) * pitchBytes);
            for (int x = 0; x < width; ++x) {
                uint16_t p = src[x];
                int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
                row[x * 3 + 0] = static_cast<png_byte>((r << 3) | (r >> 2));
                row[x * 3 + 1] = static_cast<png_byte>((g << 2) | (g >> 4));
                row[x * 3 + 2] = static_cast<png_byte>((b << 3) | (b >> 2));
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (fclose(f) != 0) ok = false;
    if (!ok) remove(path.c_str());
    return ok;
}

bool ReadPng565(const std::string& path, std::vector<uint16_t>* pixels, int* width, int* height) {
    pixels->clear();
    *width = *height = 0;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, f);
        png_read_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        // Only what WritePng565 writes: 8-bit RGB, at most the screen's size many times over.
        ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8 &&
             png_get_interlace_type(png, info) == PNG_INTERLACE_NONE && w > 0 && h > 0 && w <= 8192 && h <= 8192;
        if (ok) {
            std::vector<png_byte> row(static_cast<size_t>(w) * 3);
            pixels->assign(static_cast<size_t>(w) * h, 0);
            for (png_uint_32 y = 0; y < h; ++y) {
                png_read_row(png, row.data(), nullptr);
                for (png_uint_32 x = 0; x < w; ++x) {
                    const png_byte* p = &row[static_cast<size_t>(x) * 3];
                    (*pixels)[static_cast<size_t>(y) * w + x] =
                        static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
                }
            }
            *width = static_cast<int>(w);
            *height = static_cast<int>(h);
        }
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    fclose(f);
    if (!ok) {
        pixels->clear();
        *width = *height = 0;
    }
    return ok;
}

void ResetForTest() {
    core::ResetMessages();
    core::ResetInput();
    core::ResetEvents();
    core::ResetPanels();
    core::ResetSdlForTest();
    core::ResetRegistry();
}

}  // namespace platform

namespace platform::core {

// How long the pump may wait before a line falls due. Frame lines and shots fall
// due on presents, which the main thread makes itself; under a dialog that
// presents nothing they are counted at the game's pace.
DWORD NextEventWait(DWORD cap) {
    if (TopModal() && (!g_shots.empty() || g_next < g_events.size())) cap = std::min(cap, kFrameMs);
    if (!g_shots.empty() || g_next >= g_events.size()) return cap;
    const Event& ev = g_events[g_next];
    DWORD now = SinceStart();
    DWORD left = 0;
    switch (ev.timing) {
    case Timing::AtMs: left = ev.ms > now ? ev.ms - now : 0; break;
    case Timing::AfterMs: left = now - g_prevRanMs < ev.ms ? ev.ms - (now - g_prevRanMs) : 0; break;
    case Timing::AtFrame:
    case Timing::AfterFrames: return Due(ev, now) ? 0 : cap;
    }
    return std::min(cap, left);
}

}  // namespace platform::core
