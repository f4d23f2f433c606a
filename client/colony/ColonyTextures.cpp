/*
 * Loads and releases textures through one shared display and file source, both of which must be
 * set before a load can succeed; a handle of 0 means no texture.
 */
#include "client/colony/ColonyTextures.h"

#include "client/gfx/Display.h"

CDisplay* g_pKingdomDisplay = nullptr;
CFileSource* g_pKingdomFileSource = nullptr;

CDisplay* GetKingdomDisplay() { return g_pKingdomDisplay; }
CFileSource* GetKingdomFileSource() { return g_pKingdomFileSource; }

bool LoadKingdomTexture(int* handle, const char* fileName, DWORD flags)
{
    if (!handle)
        return false;
    *handle = 0;
    CDisplay* display = GetKingdomDisplay();
    CFileSource* source = GetKingdomFileSource();
    if (!display || !source)
        return false;
    return display->LoadTexture(handle, fileName, 0, flags, source, false);
}

void ReleaseKingdomTexture(int* handle)
{
    if (!handle || !*handle)
        return;
    // Without a display the handle is still zeroed, so a repeated release does nothing.
    if (CDisplay* display = GetKingdomDisplay())
        display->ReleaseTexture(*handle);
    *handle = 0;
}
