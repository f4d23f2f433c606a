// The string table and the dialog templates, built in from resources/.
#include "platform/Afx.h"
#include "platform/Core.h"
#include "platform/Headless.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

namespace platform::core {

// Two text blocks linked into the program are parsed on first use, one into a map from id to
// string and the other into a list of dialog templates, and later lookups read those tables. Both
// parsers split their block with Lines, skip empty lines and lines starting with #, and decode
// backslash escapes with Unescape. String lookup goes by id alone, while dialog lookup also
// depends on the program name, which can be set explicitly or is derived from the application's
// name.
extern const unsigned char k_stringsData[];
extern const size_t k_stringsSize;
extern const unsigned char k_dialogsData[];
extern const size_t k_dialogsSize;

namespace {

std::string g_program;  // empty: chosen from the program's name

// A backslash followed by n or t gives a newline or a tab, and before any other character it gives
// that character, so a doubled backslash becomes one. A lone backslash at the end is kept.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Empty fields are kept so that positions stay fixed: "a", two tabs and "b" give three fields.
// There is at least one field even for an empty line, so callers may read index 0 unchecked.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

std::vector<std::string> Lines(const unsigned char* data, size_t size) {
    std::vector<std::string> lines;
    // The explicit size means the data needs no terminating zero.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

const std::map<UINT, std::string>& Strings() {
    static std::map<UINT, std::string> table = [] {
        std::map<UINT, std::string> t;
        for (const std::string& line : Lines(k_stringsData, k_stringsSize)) {
            if (line.empty() || line[0] == '#') continue;
            size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            UINT id = static_cast<UINT>(strtoul(line.substr(0, tab).c_str(), nullptr, 10));
            // Only the first tab separates id from text. A repeated id replaces the earlier entry.
            t[id] = Utf8ToCp949(Unescape(line.substr(tab + 1)));
        }
        return t;
    }();
    return table;
}

const std::vector<DialogTemplate>& Dialogs() {
    static std::vector<DialogTemplate> dialogs = [] {
        std::vector<DialogTemplate> list;
        DialogTemplate* open = nullptr;
        for (const std::string& line : Lines(k_dialogsData, k_dialogsSize)) {
            if (line.empty() || line[0] == '#') continue;
            std::vector<std::string> f = SplitTabs(line);
            if (f[0] == "dialog" && f.size() >= 6) {
                list.push_back(DialogTemplate{});
                // This pointer stays valid while controls are added, because the list itself grows
                // only here, where the pointer is set anew.
                open = &list.back();
                open->id = static_cast<UINT>(atoi(f[1].c_str()));
                open->program = f[2];
                open->cx = atoi(f[3].c_str());
                open->cy = atoi(f[4].c_str());
                open->caption = Unescape(f[5]);
            } else if (f[0] == "end") {
                open = nullptr;
            } else if (open && f.size() >= 7) {
                ControlTemplate c;
                // An unrecognised kind becomes a Static.
                c.kind = f[0] == "button" ? Kind::Button
                         : f[0] == "progress" ? Kind::Progress
                         : f[0] == "icon"     ? Kind::Icon
                                              : Kind::Static;
                c.id = atoi(f[1].c_str());
                c.x = atoi(f[2].c_str());
                c.y = atoi(f[3].c_str());
                c.cx = atoi(f[4].c_str());
                c.cy = atoi(f[5].c_str());
                // Flags are found as substrings, so one field can carry both.
                c.isDefault = f[6].find("default") != std::string::npos;
                c.centred = f[6].find("center") != std::string::npos;
                c.text = f.size() > 7 ? Unescape(f[7]) : std::string();
                open->controls.push_back(c);
            }
        }
        return list;
    }();
    return dialogs;
}

// A name that was set explicitly wins over the derived one. The match ignores case.
std::string ProgramName() {
    if (!g_program.empty()) return g_program;
    std::string name = AppName();
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name.find("veltrop") != std::string::npos || name.find("updater") != std::string::npos ? "veltrop" : "zarn";
}

}  // namespace

// A template for the current program wins over a "*" one wherever each stands in the list, which
// is why the loop goes on after finding "*". The result points into the static table, so the
// caller must not free it; it is null when nothing matches.
const DialogTemplate* FindDialogTemplate(UINT id) {
    std::string program = ProgramName();
    const DialogTemplate* any = nullptr;
    for (const DialogTemplate& d : Dialogs()) {
        if (d.id != id) continue;
        if (d.program == program) return &d;
        if (d.program == "*") any = &d;
    }
    return any;
}

int DialogUnitsX(int du) { return du * 3 / 2; }
// Multiplying before dividing keeps precision, and the remainder is dropped: 100 units give 1300 /
// 8 = 162 pixels.
int DialogUnitsY(int du) { return du * 13 / 8; }

}  // namespace platform::core

namespace platform {

// Null or an empty name returns to deriving the program from the application's name.
void SetResourceProgram(const char* name) { core::g_program = name ? name : ""; }

}  // namespace platform

int LoadString(HINSTANCE, UINT id, LPSTR buffer, int bufferMax) {
    if (!buffer || bufferMax <= 0) return 0;
    const auto& table = platform::core::Strings();
    auto it = table.find(id);
    if (it == table.end()) {
        buffer[0] = '\0';
        return 0;
    }
    const std::string& s = it->second;
    // One byte is reserved for the terminator, so a buffer of size 1 receives an empty string.
    size_t n = std::min(s.size(), static_cast<size_t>(bufferMax - 1));
    // Never keep the first byte of a double-byte character without its second.
    size_t i = 0;
    while (i < n) {
        // The walk starts at the front because a second byte can also lie in the lead-byte range.
        // With two double-byte characters and bufferMax 4, n is 3: the first character fits, the
        // second would end at 4, and 2 is returned.
        size_t len = static_cast<unsigned char>(s[i]) >= 0x81 && static_cast<unsigned char>(s[i]) <= 0xFE ? 2 : 1;
        if (i + len > n) break;
        i += len;
    }
    memcpy(buffer, s.data(), i);
    buffer[i] = '\0';
    return static_cast<int>(i);
}

void AfxFormatString1(std::string& result, UINT id, LPCSTR text) {
    const auto& table = platform::core::Strings();
    auto it = table.find(id);
    result = it == table.end() ? std::string() : it->second;
    const std::string arg = text ? text : "";
    // The search resumes after the inserted text, so a "%1" inside the argument is not expanded
    // again and cannot loop forever.
    for (size_t pos = result.find("%1"); pos != std::string::npos; pos = result.find("%1", pos + arg.size()))
        result.replace(pos, 2, arg);
}
