/*
 * Gives scripts access to the own character, the view's screen and the notice ticker, each with a
 * fallback while that object does not exist. The own record comes from the live character first
 * and from the object layer otherwise; the record helpers then read or write fields at byte
 * offsets in it.
 */
#include "client/script/ScriptGame.h"

#include "client/ingame/NoticeTicker.h"
#include "client/net/WireBytes.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"

#include <cstring>

BYTE* GetScriptOwnRecord()
{
    if (g_pMyChar)
        return g_pMyChar->GetRecord()->aby;
    CObjLayer* layer = g_pView ? g_pView->GetObjLayer() : nullptr;
    return layer ? layer->GetMyRecord() : nullptr;
}

int GetScriptOwnCellX() { return g_pMyChar ? g_pMyChar->GetCellX() : 0; }

int GetScriptOwnCellY() { return g_pMyChar ? g_pMyChar->GetCellY() : 0; }

int GetScriptCurMap() { return g_nCurMap; }

void GetScriptOwnName(char out[13])
{
    std::memcpy(out, g_szMyCharName, sizeof g_szMyCharName);
    // The name array is copied whole and ended here, so it may be at most 12 bytes long to fit
    // out.
    out[sizeof g_szMyCharName] = '\0';
}

CGameScreen* GetScriptScreen() { return g_pView ? g_pView->GetScreen() : nullptr; }

void SaveScriptOwnRecord()
{
    CObjLayer* layer = g_pView ? g_pView->GetObjLayer() : nullptr;
    BYTE* record = GetScriptOwnRecord();
    // Before the character stands on a map the saved record is the own one: nothing to copy.
    if (layer && record && record != layer->GetMyRecord())
        layer->SetMyRecord(record);
}

void SetScriptNoticeText(const char* text)
{
    if (g_pNoticeTicker)
        g_pNoticeTicker->SetText(text);
}

int IsScriptNoticeAtEnd() { return g_pNoticeTicker ? g_pNoticeTicker->IsAtEnd() : 1; }

int32_t GetRecordInt(const BYTE* record, int offset) { return CWireReader(record, kCharRecordSize).I32(offset); }

void SetRecordInt(BYTE* record, int offset, int32_t value)
{
    // The writer starts at the field and gets only the bytes left: offset 692 of a 696-byte record
    // leaves exactly the 4 needed.
    CWireWriter(record + offset, kCharRecordSize - offset).U32(static_cast<uint32_t>(value));
}

int16_t GetRecordShort(const BYTE* record, int offset)
{
    return static_cast<int16_t>(CWireReader(record, kCharRecordSize).I16(offset));
}
