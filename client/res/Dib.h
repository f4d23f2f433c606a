// One BMP picture from the archive held as a packed DIB (the file less its
// 14-byte file header) with a palette made from its colour table.
#pragma once

#include "platform/Windows.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CResFile;

// The packed DIB: bitmap header, colour table and pixel rows in one block.
// Every accessor below bounds itself by the block's size.
struct DibBlock {
    std::vector<BYTE> bytes;
};

struct DibPaletteEntry {
    BYTE peRed, peGreen, peBlue, peFlags;
};

// The logical palette made from the colour table (version 0x300); empty when
// the picture has none.
struct DibPalette {
    WORD palVersion = 0;
    std::vector<DibPaletteEntry> entries;
    bool IsEmpty() const { return entries.empty(); }
};

// Reads the open member: null when it is not a "BM" file, is short, or its
// header does not describe a picture that fits the member.
std::unique_ptr<DibBlock> ReadBmpFile(CResFile& file);
// True when the block's header and colour table are whole and its pixel rows
// fit the block.
bool IsValidDib(const DibBlock& dib);
BOOL WriteBmpFile(const DibBlock& dib, std::vector<BYTE>& out);
BOOL MakeDibPalette(const DibBlock* dib, DibPalette& palette);
const BYTE* FindDibBits(const DibBlock& dib);
int GetDibWidth(const DibBlock& dib);
int GetDibHeight(const DibBlock& dib);
DWORD GetDibPaletteSize(const DibBlock& dib);
WORD GetDibColorCount(const DibBlock& dib);
std::unique_ptr<DibBlock> CopyDibHandle(const DibBlock* dib);
int DrawDib(HDC dc, const RECT* dest, const DibBlock* dib, const RECT* source, const DibPalette* palette);
void ShowErrorAndQuit(const char* text);

class CDib {
public:
    explicit CDib(const char* memberName);
    virtual ~CDib();

    // Draws the whole picture into the rectangle; the DIB's bytes (null without one).
    const BYTE* Draw(HDC dc, const RECT* dest);

    const DibBlock* GetDib() const { return m_pDib.get(); }
    const DibPalette& GetPalette() const { return m_Palette; }
    const RECT& GetSourceRect() const { return m_rcSource; }
    const std::string& GetFileName() const { return m_strFileName; }

private:
    std::unique_ptr<DibBlock> m_pDib;
    DibPalette m_Palette;
    RECT m_rcSource = {0, 0, 0, 0};
    std::string m_strFileName;
};
