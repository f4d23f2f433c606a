// The one rule for where a double-byte character starts in the game's CP949 text.
#pragma once

#include <cstdint>

// True for a byte that starts a two-byte CP949 character (0x81-0xFE); the byte
// after it belongs to that character whatever its value.
inline bool IsLeadByte(uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }
inline bool IsLeadByte(char byte) { return IsLeadByte(static_cast<uint8_t>(byte)); }
inline bool IsLeadByte(int byte) { return IsLeadByte(static_cast<uint8_t>(byte)); }

// The byte length of the text's longest prefix of whole characters that has at
// most maxBytes bytes: a cut there never splits a double-byte character.
inline int WholeCharPrefix(const char* text, int length, int maxBytes)
{
    int pos = 0;
    while (pos < length) {
        int step = IsLeadByte(text[pos]) && pos + 1 < length ? 2 : 1;
        if (pos + step > maxBytes)
            break;
        pos += step;
    }
    return pos;
}
