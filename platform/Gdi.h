// The GDI calls the programs make on device contexts: fonts, text, colours,
// solid brushes. A device context draws into 16-bit 5-6-5 pixels (a DirectDraw
// surface's, or a window's own picture); text is CP949 bytes, drawn with
// FreeType from a Korean TrueType font and clipped at the pixels' edges.
#pragma once

#include "platform/Windows.h"

#include <cstdint>
#include <functional>
#include <vector>

// ---- Constants ---------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define HANGUL_CHARSET 129
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_MODERN 0x30
#define LF_FACESIZE 32
#define CLR_INVALID 0xFFFFFFFF

struct LOGFONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// ---- Device contexts -----------------------------------------------------------------
// A window's device context draws into that window's own picture (client size).
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC dc);
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* ps);
BOOL GetClientRect(HWND hWnd, RECT* rect);
int GetDeviceCaps(HDC dc, int index);
int MulDiv(int number, int numerator, int denominator);

// ---- Objects ---------------------------------------------------------------------------
HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, void* out);
#define GetObjectA GetObject
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
#define CreateFontA CreateFont
HFONT CreateFontIndirect(const LOGFONT* font);
HBRUSH CreateSolidBrush(COLORREF color);

// ---- Drawing ------------------------------------------------------------------------------
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length);
#define TextOutA TextOut
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const int* dx);
#define ExtTextOutA ExtTextOut
// length -1: the text up to its NUL. Single-line layout; DT_CENTER, DT_RIGHT,
// DT_VCENTER, DT_BOTTOM and DT_CALCRECT as Windows does them. Returns the height.
int DrawText(HDC dc, LPCSTR text, int length, RECT* rect, UINT format);
#define DrawTextA DrawText
BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int length, SIZE* size);
#define GetTextExtentPoint32A GetTextExtentPoint32
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// ---- Device-independent bitmaps ------------------------------------------------------------
// `info` is a packed DIB's header and colour table (a 40-byte Windows header or a
// 12-byte OS/2 one); uncompressed rows of 1, 4, 8, 16 (5-5-5), 24 or 32 bits,
// stored bottom-up. The pixels land on the 5-6-5 target clipped to it.
#define DIB_RGB_COLORS 0
#define SRCCOPY 0x00CC0020
#define COLORONCOLOR 3
int SetStretchBltMode(HDC dc, int mode);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const void* info, UINT usage);
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const void* info, UINT usage, DWORD rop);

namespace platform {

// A device context over 16-bit 5-6-5 pixels that the caller keeps valid while it
// is in use (a DirectDraw surface's). Its state returns to the defaults at each
// BeginSurfaceDC: the system font, black text, opaque background.
HDC CreateSurfaceDC();
void BeginSurfaceDC(HDC dc, uint16_t* pixels, int width, int height, int pitchBytes);
void EndSurfaceDC(HDC dc);
void DeleteSurfaceDC(HDC dc);

// Every text drawn (CP949 bytes, cell position, text colour), for tests; null stops it.
void SetTextRecorder(std::function<void(const char* text, int x, int y, COLORREF color)> recorder);
// The frame with the pictures of visible windows that paint through their own
// device contexts (the IME's candidate lists) laid over it at their places;
// false, with out untouched, when there are none.
bool ComposeWindowPictures(const uint16_t* frame, int pitchBytes, int width, int height, std::vector<uint16_t>* out);
// What a window's device context last drew (its client size), or null.
const uint16_t* WindowPicture(HWND hWnd, int* width, int* height);

// The font files in use (for diagnostics): the default GUI font's face and pixel size.
const char* DefaultFontFile();
int DefaultFontPixelSize();

}  // namespace platform
