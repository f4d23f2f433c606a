// The registry file: read at first use and rewritten; every key and value the
// rewritten file names is opened and queried with buffers of every kind. The
// rewritten file is the registry's own form: read and rewritten again, it stays
// the same.
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFolder.h"
#include "platform/Core.h"
#include "platform/Windows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string g_file;

void WriteFile(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(g_file.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

std::string ReadFile()
{
    std::string text;
    FILE* f = std::fopen(g_file.c_str(), "rb");
    FUZZ_CHECK(f != nullptr);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}

bool StartsFolded(const std::string& s, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    auto same = [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); };
    return s.size() >= n && std::equal(prefix, prefix + n, s.begin(), same);
}

void QueryValue(HKEY key, const char* name)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
    std::vector<BYTE> buf(size_t(size) + 1, 0xEE);
    DWORD room = size;
    FUZZ_CHECK(RegQueryValueEx(key, name, nullptr, &type, buf.data(), &room) == ERROR_SUCCESS);
    FUZZ_CHECK(room == size);
    if (size > 0) {
        room = size - 1;
        FUZZ_CHECK(RegQueryValueEx(key, name, nullptr, &type, buf.data(), &room) == ERROR_MORE_DATA);
        FUZZ_CHECK(room == size);
    }
    FUZZ_CHECK(RegQueryValueEx(key, name, nullptr, &type, buf.data(), nullptr) != ERROR_SUCCESS);
}

// Opens each key of the text's sections and queries each value named under it.
void QueryAll(const std::string& text)
{
    std::istringstream lines(text);
    HKEY key = nullptr;
    int queries = 0;
    for (std::string line; std::getline(lines, line) && queries < 200;) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            if (key) RegCloseKey(key);
            key = nullptr;
            const std::string path = line.substr(1, line.size() - 2);
            HKEY root = StartsFolded(path, "HKEY_CURRENT_USER")    ? HKEY_CURRENT_USER
                        : StartsFolded(path, "HKEY_LOCAL_MACHINE") ? HKEY_LOCAL_MACHINE
                                                                   : nullptr;
            if (root == nullptr) continue;
            const size_t cut = path.find('\\');
            const std::string sub = cut == std::string::npos ? std::string() : path.substr(cut + 1);
            if (RegOpenKeyEx(root, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
            continue;
        }
        const size_t tab = line.find('\t');
        if (key == nullptr || tab == std::string::npos) continue;
        std::string name = line.substr(0, tab);
        if (name.find('\\') != std::string::npos) continue;
        if (name == "@") name.clear();
        QueryValue(key, name.c_str());
        ++queries;
    }
    if (key) RegCloseKey(key);
    HKEY locale;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_READ, &locale) == ERROR_SUCCESS) {
        QueryValue(locale, "Locale");
        RegCloseKey(locale);
    }
}

// A change the program makes (one value of the root key): the registry
// rewrites its file.
void Change()
{
    HKEY root;
    FUZZ_CHECK(RegOpenKeyEx(HKEY_CURRENT_USER, nullptr, 0, KEY_ALL_ACCESS, &root) == ERROR_SUCCESS);
    const DWORD one = 1;
    FUZZ_CHECK(RegSetValueEx(root, "Fuzz", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4) == ERROR_SUCCESS);
    RegCloseKey(root);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_file = fuzz::Folder() + "/registry.txt";
    setenv("BRAMWOLD_REGISTRY", g_file.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFile(data, size);
    platform::core::ResetRegistry();
    Change();
    // The file as rewritten names every key and value the registry holds.
    const std::string first = ReadFile();
    platform::core::ResetRegistry();
    QueryAll(first);
    Change();
    FUZZ_CHECK(ReadFile() == first);
    // Nothing is kept from one input to the next (so no run looks like a leak).
    platform::core::ResetRegistry();
    return 0;
}
