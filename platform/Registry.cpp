// The registry: a small text file under the user's configuration folder
// ($XDG_CONFIG_HOME or ~/.config, "bramwold/registry.txt"; BRAMWOLD_REGISTRY
// names another file). It is read once and kept in memory, since the game reads
// the locale many times a frame; every change rewrites it through a temporary
// file and a rename, so it is never left half-written.
//
// File format, UTF-8:  [HKEY_CURRENT_USER\Software\Pelmora\Zarn]
//                      name<TAB>REG_SZ<TAB>text      (\t, \n, \r, \\ escaped)
//                      name<TAB>REG_DWORD<TAB>decimal
//                      name<TAB>REG_BINARY<TAB>hex bytes
// The default value's name is written as "@".
#include "platform/Core.h"
#include "platform/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>

namespace platform::core {
namespace {

// The bytes are kept just as RegQueryValueEx hands them out. Only Load and Save convert between
// them and the file's text.
struct Value {
    DWORD type = REG_NONE;
    std::string name;        // as first written
    std::vector<BYTE> data;  // as the program gave it (REG_SZ: CP949 with its NUL)
};

struct Key {
    std::string path;  // as first written, without the root
    std::map<std::string, Value> values;  // by folded name
};

// The map of keys must stay ordered: KeyExists finds a key's sub-keys by their shared prefix. An
// open handle holds a path, not a pointer to a Key, so it can name a key that has no entry yet,
// such as a root.
struct Registry {
    bool loaded = false;
    std::string file;
    std::map<std::string, Key> keys;  // by folded "ROOT\path"
    std::map<uintptr_t, std::string> open;  // handle -> full key path
    // Counts up only, so a closed handle's number is not given out again until ResetRegistry.
    uintptr_t nextHandle = 0x5000;
};

Registry g_reg;

const char* kInternational = "Control Panel\\International";

// The cast matters: bytes above 0x7F, as in Korean names, could reach tolower as negative numbers,
// which is undefined.
std::string Fold(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// An empty result means the handle is not a root, and Resolve then looks for it among the open
// ones.
std::string RootName(HKEY root) {
    if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    return std::string();
}

// Strips backslashes at both ends and keeps the inner ones: "\Software\Pelmora\" becomes
// "Software\Pelmora". A path of backslashes alone becomes empty.
std::string Trim(const std::string& path) {
    size_t a = path.find_first_not_of('\\');
    if (a == std::string::npos) return std::string();
    size_t b = path.find_last_not_of('\\');
    return path.substr(a, b - a + 1);
}

// A variable that is set but empty counts as unset. Without any of the three, the file goes below
// the working directory.
std::string RegistryFile() {
    if (const char* f = getenv("BRAMWOLD_REGISTRY"); f && *f) return f;
    std::string base;
    if (const char* x = getenv("XDG_CONFIG_HOME"); x && *x) base = x;
    else if (const char* h = getenv("HOME"); h && *h) base = std::string(h) + "/.config";
    else base = ".";
    return base + "/bramwold/registry.txt";
}

// Tabs part a line's fields and newlines end it, so neither may appear raw in a name or text. The
// backslash is escaped too, or a literal backslash followed by "t" would come back as a tab.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        // A carriage return at the end of a line would be taken for a CR LF ending.
        else if (c == '\r') out += "\\r";
        else out.push_back(c);
    }
    return out;
}

// Each backslash takes the next character with it, so two backslashes and a "t" give one backslash
// and a "t", not a tab. An unknown escape yields its character, and a lone backslash at the end is
// kept.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c);
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Finds or creates the entry. The first spelling of the path is kept, root included, since Save
// writes it between the brackets and Load passes it back here. The reference stays good while
// other keys are added, because a std::map does not move its elements; Load relies on that.
Key& KeyFor(const std::string& full) {
    std::string folded = Fold(full);
    auto it = g_reg.keys.find(folded);
    if (it == g_reg.keys.end()) it = g_reg.keys.emplace(folded, Key{full, {}}).first;
    return it->second;
}

void Load() {
    if (g_reg.loaded) return;
    // Set before reading, so a missing file means an empty registry and is not tried again at each
    // call.
    g_reg.loaded = true;
    g_reg.file = RegistryFile();
    std::ifstream in(g_reg.file);
    std::string line;
    Key* key = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            key = &KeyFor(line.substr(1, line.size() - 2));
            continue;
        }
        if (!key) continue;
        size_t t1 = line.find('\t');
        size_t t2 = t1 == std::string::npos ? std::string::npos : line.find('\t', t1 + 1);
        if (t2 == std::string::npos) continue;
        Value v;
        v.name = Unescape(line.substr(0, t1));
        if (v.name == "@") v.name.clear();
        std::string type = line.substr(t1 + 1, t2 - t1 - 1), text = line.substr(t2 + 1);
        if (type == "REG_SZ") {
            v.type = REG_SZ;
            std::string s = Utf8ToCp949(Unescape(text));
            v.data.assign(s.begin(), s.end());
            // The file holds no terminator, but the size a caller is told includes it.
            v.data.push_back(0);
        } else if (type == "REG_DWORD") {
            v.type = REG_DWORD;
            DWORD d = static_cast<DWORD>(strtoul(text.c_str(), nullptr, 10));
            // Lowest byte first, as Save reads them back: 258 is stored as 02 01 00 00.
            for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<BYTE>(d >> (8 * i)));
        } else if (type == "REG_BINARY") {
            v.type = REG_BINARY;
            std::istringstream hex(text);
            for (std::string b; hex >> b;) v.data.push_back(static_cast<BYTE>(strtoul(b.c_str(), nullptr, 16)));
        } else {
            continue;
        }
        // When a name appears twice under a key, in whatever case, the later line wins.
        key->values[Fold(v.name)] = v;
    }
}

// Makes each parent in turn: for "/a/b/c.txt" first "/a", then "/a/b". Starting at 1 skips the
// leading slash. Results are ignored because a folder that exists also fails; if one is really
// lacking, Save's fopen fails.
void MakeFolders(const std::string& file) {
    for (size_t pos = file.find('/', 1); pos != std::string::npos; pos = file.find('/', pos + 1))
        mkdir(file.substr(0, pos).c_str(), 0700);
}

bool Save() {
    std::ostringstream out;
    out << "# Settings of Bramwold's programs.\n";
    for (const auto& [folded, key] : g_reg.keys) {
        out << '[' << key.path << "]\n";
        for (const auto& [vn, v] : key.values) {
            out << (v.name.empty() ? std::string("@") : Escape(v.name)) << '\t';
            if (v.type == REG_SZ) {
                std::string s(v.data.begin(), v.data.end());
                // Without a NUL, find gives npos and substr keeps the whole string.
                s = s.substr(0, s.find('\0'));
                out << "REG_SZ\t" << Escape(Cp949ToUtf8(s)) << '\n';
            } else if (v.type == REG_DWORD) {
                DWORD d = 0;
                for (size_t i = 0; i < 4 && i < v.data.size(); ++i) d |= static_cast<DWORD>(v.data[i]) << (8 * i);
                out << "REG_DWORD\t" << d << '\n';
            } else {
                out << "REG_BINARY\t";
                char hex[4];
                for (BYTE b : v.data) {
                    // Two digits, a space and the NUL fill the four bytes exactly.
                    snprintf(hex, sizeof hex, "%02x ", b);
                    out << hex;
                }
                out << '\n';
            }
        }
    }
    MakeFolders(g_reg.file);
    // The temporary file lies beside the real one because rename cannot cross file systems.
    std::string temp = g_reg.file + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f) return false;
    std::string text = out.str();
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // The call stands before "&& ok" here and below so that it runs even after a failure;
    // otherwise fclose could be skipped and the file left open. The data is synced before the
    // rename, so the final name does not come to stand for contents still unwritten.
    ok = fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(temp.c_str(), g_reg.file.c_str()) != 0) {
        remove(temp.c_str());
        return false;
    }
    return true;
}

// The full folded path of a key given a root or an open handle and a sub-key.
bool Resolve(HKEY key, LPCSTR subKey, std::string* full) {
    std::string base = RootName(key);
    if (base.empty()) {
        auto it = g_reg.open.find(reinterpret_cast<uintptr_t>(key));
        if (it == g_reg.open.end()) return false;
        base = it->second;
    }
    // A null or empty sub-key names the base key itself. The caller's spelling is kept for KeyFor
    // to store; lookups fold it themselves.
    std::string sub = Trim(subKey ? subKey : "");
    *full = sub.empty() ? base : base + "\\" + sub;
    return true;
}

HKEY NewHandle(const std::string& full) {
    uintptr_t h = g_reg.nextHandle++;
    g_reg.open[h] = full;
    return reinterpret_cast<HKEY>(h);
}

bool IsInternational(const std::string& full) { return Fold(full) == Fold(std::string("HKEY_CURRENT_USER\\") + kInternational); }

// A key exists when it was written, when a key below it was, or when it is a
// root or the locale's key (which always has its derived value).
bool KeyExists(const std::string& full) {
    std::string folded = Fold(full);
    if (g_reg.keys.count(folded) || IsInternational(full) || folded.find('\\') == std::string::npos) return true;
    // Keys with a common prefix are neighbours in the map, so the first one not below "path\" is a
    // sub-key if there is any. The added backslash keeps "Software\Pel" from matching
    // "Software\Pelmora".
    auto it = g_reg.keys.lower_bound(folded + "\\");
    return it != g_reg.keys.end() && it->first.compare(0, folded.size() + 1, folded + "\\") == 0;
}

// Windows' user locale from the environment's: Korean or not.
std::string DerivedLocale() {
    // The first variable that is not empty decides alone: LC_ALL=C with LANG=ko_KR gives 00000409.
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* n : names)
        if (const char* v = getenv(n); v && *v) return strncmp(v, "ko", 2) == 0 ? "00000412" : "00000409";
    return "00000409";
}

}  // namespace

// Drops the open handles as well. The file is untouched, and the next call reads it again, from
// wherever the environment then points.
void ResetRegistry() { g_reg = Registry{}; }

}  // namespace platform::core

using namespace platform::core;

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, DWORD, HKEY* result) {
    Load();
    std::string full;
    if (!result || !Resolve(key, subKey, &full)) return ERROR_FILE_NOT_FOUND;
    if (!KeyExists(full)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(full);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, DWORD, void*, HKEY* result, DWORD* disposition) {
    Load();
    std::string full;
    if (!result || !Resolve(key, subKey, &full)) return ERROR_FILE_NOT_FOUND;
    // Only an entry of its own counts here, unlike in KeyExists: a key known just through its
    // sub-keys gets an entry and is reported as created.
    bool existed = g_reg.keys.count(Fold(full)) != 0;
    if (!existed) {
        KeyFor(full);
        Save();
    }
    if (disposition) *disposition = existed ? 2 : 1;  // REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY
    *result = NewHandle(full);
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    Load();
    auto h = g_reg.open.find(reinterpret_cast<uintptr_t>(key));
    if (h == g_reg.open.end()) return ERROR_FILE_NOT_FOUND;
    const Value* v = nullptr;
    // Declared out here because v may point to it until the copy at the end.
    Value derived;
    auto k = g_reg.keys.find(Fold(h->second));
    std::string vn = Fold(name ? name : "");
    if (k != g_reg.keys.end()) {
        auto it = k->second.values.find(vn);
        if (it != k->second.values.end()) v = &it->second;
    }
    // A stored locale wins; the derived one only fills the gap and is never saved.
    if (!v && IsInternational(h->second) && vn == "locale") {
        std::string loc = DerivedLocale();
        derived.type = REG_SZ;
        derived.data.assign(loc.begin(), loc.end());
        derived.data.push_back(0);
        v = &derived;
    }
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    DWORD needed = static_cast<DWORD>(v->data.size());
    // Without a buffer the caller is asking for the size alone.
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size) return 87;  // ERROR_INVALID_PARAMETER
    // Nothing is copied into a buffer that is too small; the caller learns the size to retry with.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // An empty value has no storage to copy from.
    if (needed) memcpy(data, v->data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    Load();
    auto h = g_reg.open.find(reinterpret_cast<uintptr_t>(key));
    if (h == g_reg.open.end()) return ERROR_FILE_NOT_FOUND;
    if (!data && size) return 87;
    if (type != REG_SZ && type != REG_DWORD && type != REG_BINARY) return 87;
    if (type == REG_DWORD && size != 4) return 87;
    // Creates the entry if the handle's key had none, as with a root.
    Key& k = KeyFor(h->second);
    Value v;
    v.type = type;
    v.name = name ? name : "";
    v.data.assign(data, data + size);
    // A string is kept with exactly one terminating NUL.
    if (type == REG_SZ) {
        auto nul = std::find(v.data.begin(), v.data.end(), 0);
        v.data.erase(nul, v.data.end());
        v.data.push_back(0);
    }
    // Replaces the whole value, its type and the spelling of its name included.
    k.values[Fold(v.name)] = v;
    // The new value is already in memory, so later queries see it even when writing the file
    // fails.
    return Save() ? ERROR_SUCCESS : 1021L;  // ERROR_CANTWRITE
}

LONG RegCloseKey(HKEY key) {
    // Roots are not in the handle table, so erase would report them as invalid. Closing another
    // handle twice gives 6 the second time.
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    return g_reg.open.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : 6L;  // ERROR_INVALID_HANDLE
}
