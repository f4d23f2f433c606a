/*
 * Converts Korean text between code page 949 and Johab through one built-in syllable table. The
 * constructor packs each row into a pair of 16-bit codes and keeps two copies, one sorted by each
 * encoding, so both directions can use binary search. The text functions walk the bytes, look up
 * two-byte characters and copy the rest; the buffer overloads wrap the string ones. The
 * final-consonant test goes through the same lookup, because the answer can be read from the bits
 * of a Johab code.
 */
#include "client/text/HangulConv.h"

#include <algorithm>
#include <cstring>

namespace {

struct TableRow {
    uint8_t johab[2];
    uint8_t cp949[2];
};

const TableRow kSyllables[] = {
#include "HangulTable.inc"
};

// The lead byte goes into the low half, so B0 A1 becomes 0xA1B0. Table keys and text keys must
// both be packed here, or lookups would miss.
uint16_t Code(uint8_t lead, uint8_t trail) { return (uint16_t)(lead | (trail << 8)); }

}  // namespace

const CHangulConv g_HangulConv;

CHangulConv::CHangulConv() {
    m_byJohab.reserve(std::size(kSyllables));
    for (const TableRow& row : kSyllables)
        m_byJohab.push_back({Code(row.johab[0], row.johab[1]), Code(row.cp949[0], row.cp949[1])});
    m_byCp949 = m_byJohab;
    std::sort(m_byJohab.begin(), m_byJohab.end(), [](const Pair& a, const Pair& b) { return a.johab < b.johab; });
    std::sort(m_byCp949.begin(), m_byCp949.end(), [](const Pair& a, const Pair& b) { return a.cp949 < b.cp949; });
}

// The flag names the key column and must match the order the table is sorted by, since lower_bound
// relies on it. 0 reports a missing code.
uint16_t CHangulConv::Lookup(const std::vector<Pair>& table, bool byJohab, uint16_t key) {
    auto keyOf = [byJohab](const Pair& p) { return byJohab ? p.johab : p.cp949; };
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [&](const Pair& p, uint16_t k) { return keyOf(p) < k; });
    if (it == table.end() || keyOf(*it) != key) return 0;
    return byJohab ? it->cp949 : it->johab;
}

uint16_t CHangulConv::JohabOf(uint16_t cp949Code) const { return Lookup(m_byCp949, false, cp949Code); }
uint16_t CHangulConv::Cp949Of(uint16_t johabCode) const { return Lookup(m_byJohab, true, johabCode); }

std::string CHangulConv::Convert(std::string_view text, const std::vector<Pair>& table, bool fromJohab) {
    std::string out;
    // Each step writes as many bytes as it reads, so the result has the input's length and this
    // reserve is enough.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint8_t lead = (uint8_t)text[i];
        if (!(lead & 0x80)) {
            out += (char)lead;
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) {
            out += (char)lead;
            break;
        }
        uint8_t trail = (uint8_t)text[i + 1];
        uint16_t mapped = Lookup(table, fromJohab, Code(lead, trail));
        if (mapped) {
            out += (char)(mapped & 0xFF);
            out += (char)(mapped >> 8);
        } else {
            out += (char)lead;
            out += (char)trail;
        }
        i += 2;
    }
    return out;
}

std::string CHangulConv::ToJohab(std::string_view cp949) const { return Convert(cp949, m_byCp949, false); }
std::string CHangulConv::FromJohab(std::string_view johab) const { return Convert(johab, m_byJohab, true); }

namespace {

char* CopyOut(const std::string& text, char* out, size_t outSize) {
    if (!out || outSize == 0) return out;
    size_t n = std::min(text.size(), outSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return out;
}

}  // namespace

char* CHangulConv::ToJohab(const char* cp949, char* out, size_t outSize) const {
    // The temporary string lives until the full expression ends, so CopyOut can still read it. A
    // null input converts as empty text.
    return CopyOut(ToJohab(std::string_view(cp949 ? cp949 : "")), out, outSize);
}

char* CHangulConv::FromJohab(const char* johab, char* out, size_t outSize) const {
    return CopyOut(FromJohab(std::string_view(johab ? johab : "")), out, outSize);
}

// Only the last character decides; the walk from the start keeps lead and trail
// bytes apart, so a syllable's trail byte is never read as a lead byte.
int CHangulConv::HasFinalConsonant(const char* cp949) const {
    if (!cp949) return 0;
    size_t len = std::strlen(cp949);
    size_t last = 0;
    bool twoByte = false;
    for (size_t i = 0; i < len;) {
        last = i;
        twoByte = ((uint8_t)cp949[i] & 0x80) && i + 1 < len;
        if (((uint8_t)cp949[i] & 0x80) && !twoByte) return 0;
        i += twoByte ? 2 : 1;
    }
    if (!twoByte) return 0;
    // Example: B0 A1 maps to Johab 88 61, and 0x61 & 0x1F is 1, so the answer is 0; a trail byte
    // of 0x62 gives 2 and the answer 1.
    uint16_t johab = JohabOf(Code((uint8_t)cp949[last], (uint8_t)cp949[last + 1]));
    // A character that is no syllable of the mapping passes through unchanged: its
    // own trail byte is read as the Johab one.
    const uint8_t trail = johab ? (uint8_t)(johab >> 8) : (uint8_t)cp949[last + 1];
    // The final consonant is the low five bits of the Johab trail byte; 1 means none.
    return (trail & 0x1F) > 1 ? 1 : 0;
}
