// The colony mode's display and file source, and its texture loads through them.
#pragma once

#include "platform/Windows.h"

class CDisplay;
class CFileSource;

// Set by whatever starts the colony mode; null until then.
extern CDisplay* g_pKingdomDisplay;
extern CFileSource* g_pKingdomFileSource;
CDisplay* GetKingdomDisplay();
CFileSource* GetKingdomFileSource();

// A texture of the kingdom display from a BMP file of the kingdom file source
// (stage 0, top-down rows as the colony mode loads them); false, handle 0,
// without a display or file source. flags: kTexAlpha (8) keys out black.
bool LoadKingdomTexture(int* handle, const char* fileName, DWORD flags = 0);
// Releases a texture of the kingdom display (nothing for handle 0) and zeroes the handle.
void ReleaseKingdomTexture(int* handle);
