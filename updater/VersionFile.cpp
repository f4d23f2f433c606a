/*
 * Converts between the text of eight numbers and two 32-bit stamps. Reading never fails as a
 * whole: missing or malformed numbers fall back to earlier values.
 */
#include "updater/VersionFile.h"

#include <cctype>

namespace {

// One decimal number as fscanf's "%d" finds it, kept modulo 2^32 so that an
// overlong number cannot overflow (only its low 8 bits matter).
bool ReadNumber(std::FILE* file, int& value) {
    int c;
    do c = std::fgetc(file);
    while (c != EOF && std::isspace(c));
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = std::fgetc(file);
    }
    if (c == EOF || !std::isdigit(c)) return false;
    uint32_t v = 0;
    for (; c != EOF && std::isdigit(c); c = std::fgetc(file)) v = v * 10 + (uint32_t)(c - '0');
    // The character after the number goes back to the stream for the next call.
    if (c != EOF) std::ungetc(c, file);
    if (negative) v = 0u - v;
    // 2^32 is a multiple of 256, so the wrapping leaves the low byte right: 300 gives 44 and -1
    // gives 255.
    value = (int)(v & 0xFF);
    return true;
}

}  // namespace

void ReadVersionStamps(std::FILE* file, uint32_t (&stamps)[2]) {
    int values[4] = {};
    bool more = true;
    for (uint32_t& stamp : stamps) {
        for (int& value : values) {
            // A failed read leaves its place unchanged and stops further reading. "1 2 3 4 9"
            // gives 0x01020304 and 0x09020304.
            if (more && !ReadNumber(file, value)) more = false;
        }
        stamp = (uint32_t)values[0] << 24 | (uint32_t)values[1] << 16 | (uint32_t)values[2] << 8 | (uint32_t)values[3];
    }
}

std::string FormatVersionStamps(const uint32_t (&stamps)[2]) {
    std::string text;
    for (uint32_t stamp : stamps) {
        char line[32];
        std::snprintf(line, sizeof line, "%d %d %d %d\n", (int)(stamp >> 24), (int)(stamp >> 16 & 0xFF),
                      (int)(stamp >> 8 & 0xFF), (int)(stamp & 0xFF));
        text += line;
    }
    return text;
}
