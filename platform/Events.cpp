// Scripted input: the events file (BRAMWOLD_EVENTS) and InjectEvent, fed as if
// from the window system; "shot" writes the screen as a PNG.
#include "platform/Core.h"
#include "platform/Headless.h"

#include <png.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform::core {
namespace {

enum class EventKind { Key, Mouse, Text, Shot };

struct Event {
    DWORD ms = 0;
    EventKind kind = EventKind::Key;
    const KeyInfo* key = nullptr;
    bool down = false;
    MouseAction mouse = MouseAction::Move;
    int x = 0, y = 0;
    std::string text;  // text or file name
};

std::vector<Event> g_events;
size_t g_next = 0;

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

void Run(const Event& ev) {
    switch (ev.kind) {
    case EventKind::Key: InjectKey(*ev.key, ev.down); break;
    case EventKind::Mouse: MouseInput(ev.mouse, ev.x, ev.y); break;
    case EventKind::Text: TextInput(ev.text, true); break;
    case EventKind::Shot: {
        std::vector<uint16_t> screen = ComposeScreen();
        if (!platform::WritePng565(ev.text, screen.data(), kScreenWidth, kScreenHeight, kScreenWidth * 2))
            fprintf(stderr, "shot: cannot write %s\n", ev.text.c_str());
        break;
    }
    }
}

}  // namespace

void FeedDueEvents() {
    if (g_next >= g_events.size()) return;
    DWORD now = SinceStart();
    while (g_next < g_events.size() && g_events[g_next].ms <= now) Run(g_events[g_next++]);
}

void ResetEvents() {
    g_events.clear();
    g_next = 0;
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
    core::Run(ev);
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
        int ms = 0;
        std::string error;
        core::Event ev;
        if (!core::ParseInt(time, &ms) || ms < 0) error = "expected a time in milliseconds first";
        else if (space == std::string::npos) error = "no event after the time";
        else core::Parse(line.substr(space + 1), &ev, &error);
        if (!error.empty()) {
            fprintf(stderr, "events file %s:%d: %s: %s\n", path.c_str(), number, error.c_str(), line.c_str());
            clean = false;
            continue;
        }
        ev.ms = static_cast<DWORD>(ms);
        events.push_back(ev);
    }
    std::stable_sort(events.begin(), events.end(), [](const core::Event& a, const core::Event& b) { return a.ms < b.ms; });
    core::g_events.insert(core::g_events.end(), events.begin(), events.end());
    std::stable_sort(core::g_events.begin() + static_cast<long>(core::g_next), core::g_events.end(),
                     [](const core::Event& a, const core::Event& b) { return a.ms < b.ms; });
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

DWORD NextEventWait(DWORD cap) {
    if (g_next >= g_events.size()) return cap;
    DWORD now = SinceStart(), due = g_events[g_next].ms;
    return due <= now ? 0 : std::min<DWORD>(cap, due - now);
}

}  // namespace platform::core
