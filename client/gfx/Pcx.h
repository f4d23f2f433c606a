// Writer of 8-bit PCX image files (nothing in the client calls it).
#pragma once

#include "platform/Windows.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct CPcxImage {
    BYTE abyHeader[128] = {};
    std::vector<BYTE> palette;  // 256 x {red, green, blue}
    void* pSpare = nullptr;
    std::vector<BYTE> pixels;   // height rows of width bytes
    std::string fileName;
};

// A record with a filled header and no palette or pixels yet.
std::unique_ptr<CPcxImage> MakePcxImage(int width, int height);
// Fills all 128 header bytes for an 8-bit run-length image.
void InitPcxHeader(BYTE* header, int width, int height);
// Writes the file: 0 when written, -1 when the record is incomplete or the file
// cannot be written (a file that fails half-way does not replace the old one).
int WritePcx(const CPcxImage& image);
// Run-length encodes one row: runs of up to 63 equal bytes.
void EncodePcxRow(const BYTE* row, int count, std::vector<BYTE>& out);
// EncodePcxRow into the file; false on a write error.
bool WritePcxRow(const BYTE* row, int count, FILE* file);
void FreePcxImage(CPcxImage& image);
