/*
 * Reads sum-and-name lines into pairs and answers whether a name and a digest occur together. One
 * malformed line discards the whole list, so a partly read list is never used.
 */
#include "updater/TrustList.h"

#include "updater/SafeFile.h"

#include <sstream>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool CTrustList::Load(const std::string& path) {
    std::string text;
    m_aEntries.clear();
    return ReadWholeFile(path, text) && Parse(text);
}

bool CTrustList::Parse(const std::string& text) {
    m_aEntries.clear();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        Sha256Digest digest{};
        // 64 digits and two separators fill positions 0 to 65, so a name needs at least a 67th
        // character.
        bool ok = line.size() > 66;
        for (size_t i = 0; ok && i < 32; ++i) {
            // Two digits make one byte: "3f" gives 3 and 15, and so 63.
            int hi = HexValue(line[2 * i]), lo = HexValue(line[2 * i + 1]);
            ok = hi >= 0 && lo >= 0;
            digest[i] = (uint8_t)(hi << 4 | lo);
        }
        // sha256sum separates with a blank and marks binary mode with '*'.
        ok = ok && line[64] == ' ' && (line[65] == ' ' || line[65] == '*');
        if (!ok) {
            m_aEntries.clear();
            return false;
        }
        m_aEntries.emplace_back(line.substr(66), digest);
    }
    return true;
}

bool CTrustList::Allows(const std::string& name, const Sha256Digest& digest) const {
    // A name may be listed with several sums and any of them will do. Names must match exactly,
    // including case.
    for (const auto& [listed, sum] : m_aEntries)
        if (listed == name && sum == digest) return true;
    return false;
}
