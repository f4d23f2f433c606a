/*
 * Carries out the built-in functions of the script language through long-lived objects whose Call
 * runs once a frame with a growing step. GetScriptFunction turns a numeric code into one of them;
 * the rest are reached by their global names. Call reads its arguments through Args or FirstArg
 * and then acts on the game through the ScriptGame helpers, the command queue, the script runner
 * or the text layer. A result is left in the return value or in g_wScriptFlag. Objects that keep
 * state between frames set it at step 0, so that step has to come first.
 */
#include "client/script/ScriptFunctions.h"

#include "client/script/ScriptGame.h"
#include "client/script/ScriptRunner.h"

#include "client/gfx/GameScreen.h"
#include "client/shell/FrameState.h"
#include "client/text/TextLayer.h"
#include "client/text/TextLayerLeadByte.h"
#include "client/ui/CommandQueue.h"

#include "platform/Windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

int g_bScriptUiLock = 0;

CFnWait g_FnWait;
CFnSaveRecord g_FnSaveRecord;
// A second object with its own value array, so a call through one leaves the values held by the
// other unchanged.
CFnSaveRecord g_FnSaveRecord2;
CFnDone g_FnDone;
CFnStatAbove g_FnStatAbove;
CFnStatBelow g_FnStatBelow;
CFnSortScratch g_FnSortScratch;
CFnReadArg g_FnReadArg;
CFnNotice g_FnNotice;

namespace {
CFnShowText s_FnShowText;
CFnPending2 s_FnPending2;
CFnPending3 s_FnPending3;
CFnIgnore4 s_FnIgnore4;
CFnPostCommand s_FnPostCommand;
CFnHasItem s_FnHasItem;
CFnFindFreeSlot s_FnFindFreeSlot;
CFnIgnore21 s_FnIgnore21;
CFnIgnore22 s_FnIgnore22;
CFnRunScript s_FnRunScript;
CFnLockUi s_FnLockUi;

// A call without a table gets one shared empty table, so callers need no null check. Nobody may
// add to it, since later calls are given the same object.
CVariableTable& Args(CUnitNode::ArgBlock* args)
{
    static CVariableTable s_Empty;
    return args && args->pTable ? *args->pTable : s_Empty;
}

// Appends as much of the text as fits in the buffer (size bytes with the
// terminator), never half of a double-byte character.
void AppendCut(char* out, size_t size, const char* text)
{
    size_t used = std::strlen(out);
    if (!text || used + 1 >= size)
        return;
    int room = static_cast<int>(size - 1 - used);
    // Looks at no more than room + 2 bytes, enough to see that the text is too long without
    // measuring all of it. With size 80 and 78 bytes used, room is 1, so a double-byte character
    // that comes next is left out.
    int length = static_cast<int>(strnlen(text, static_cast<size_t>(room) + 2));
    int n = WholeCharPrefix(text, length, room);
    std::memcpy(out + used, text, static_cast<size_t>(n));
    out[used + static_cast<size_t>(n)] = '\0';
}

// The arguments in order, strings as they are and integers in decimal.
void JoinArgs(CVariableTable& table, char* out, size_t size, bool stringsOnly)
{
    out[0] = '\0';
    // Nothing is put between the pieces: "HP" and 50 give "HP50", or just "HP" with stringsOnly.
    for (int i = 0; i < table.GetCount(); ++i) {
        if (table.GetTypeAt(i) == kTypeString) {
            const CStrBuf* text = table.GetStringAt(i);
            AppendCut(out, size, text ? text->GetText() : "");
        } else if (!stringsOnly) {
            // The longest int, -2147483648, needs 11 characters and the terminator.
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", table.GetValueAt(i));
            AppendCut(out, size, digits);
        }
    }
}

int FirstArg(CUnitNode::ArgBlock* args) { return Args(args).GetValueAt(0); }
}  // namespace

// Codes 5 to 16, like any other code not listed, give null, which the caller has to test for. The
// objects are static and must not be deleted.
CScriptFunction* GetScriptFunction(int code)
{
    switch (code) {
    case 1: return &s_FnShowText;
    case 2: return &s_FnPending2;
    case 3: return &s_FnPending3;
    case 4: return &s_FnIgnore4;
    case 17: return &s_FnPostCommand;
    case 18: return &g_FnNotice;
    case 19: return &s_FnHasItem;
    case 20: return &s_FnFindFreeSlot;
    case 21: return &s_FnIgnore21;
    case 22: return &s_FnIgnore22;
    case 23: return &s_FnRunScript;
    case 24: return &s_FnLockUi;
    default: return nullptr;
    }
}

int CFnShowText::Call(CUnitNode::ArgBlock* args, int step)
{
    // Steps 0 to 10 draw and step 10 answers 1, eleven frames in all; a later step ends without
    // drawing.
    if (step >= kFrames)
        return 1;
    char text[kTextSize];
    JoinArgs(Args(args), text, sizeof text, false);
    CGameScreen* screen = GetScriptScreen();
    if (screen && g_pTextLayer) {
        // Inside the in-game frame the back buffer is locked and the screen gives
        // no device context: unlock, draw and lock again.
        bool locked = screen->GetLockState() == CGameScreen::kLocked;
        if (!locked || screen->UnlockBackBuffer()) {
            if (HDC dc = screen->GetDC()) {
                g_pTextLayer->SetColor(159, 186, 197);
                g_pTextLayer->DrawText(dc, 100, 150, text, 0);
                // The text layer is a shared global, so the colour is put back to white for the
                // next user.
                g_pTextLayer->SetColor(255, 255, 255);
                screen->ReleaseDC(dc);
            }
            // Locks again even when GetDC gave nothing, so the frame goes on in the state it had
            // on entry.
            if (locked)
                screen->LockBackBuffer();
        }
    }
    return step == kFrames - 1 ? 1 : 0;
}

int CFnIgnore4::Call(CUnitNode::ArgBlock* args, int step)
{
    FirstArg(args);
    return 1;
}

int CFnPostCommand::Call(CUnitNode::ArgBlock* args, int step)
{
    g_CommandQueue.PushCommand(FirstArg(args));
    return 1;
}

const char* CFnNotice::ExpandIdMacro(const char* text)
{
    char* out = m_szExpanded;
    out[0] = '\0';
    if (!text)
        return out;
    size_t length = std::strlen(text);
    size_t i = 0;
    while (i < length) {
        if (text[i] == '$' && i + 1 < length && text[i + 1] == '$') {
            const char* close = std::strstr(text + i + 2, "$$");
            if (close) {
                std::string_view name(text + i + 2, static_cast<size_t>(close - (text + i + 2)));
                if (name == "id") {
                    char own[13];
                    GetScriptOwnName(own);
                    AppendCut(out, kExpandSize, own);
                }
                // Goes on behind the closing pair whatever the name was; a name other than "id"
                // adds nothing to the output. In "$$id$$!" close is at 4, so i becomes 6, the "!".
                i = static_cast<size_t>(close - text) + 2;
                continue;
            }
            // No closing pair: the rest is plain text.
        }
        // One whole character at a time, so a cut never halves one.
        size_t step = IsLeadByte(text[i]) && i + 1 < length ? 2 : 1;
        char piece[3] = {text[i], step == 2 ? text[i + 1] : '\0', '\0'};
        // An unchanged length means the piece did not fit. Stopping here keeps a later single-byte
        // character from slipping in after a double-byte one that was dropped.
        size_t before = std::strlen(out);
        AppendCut(out, kExpandSize, piece);
        if (std::strlen(out) == before)
            break;
        i += step;
    }
    return out;
}

int CFnNotice::Call(CUnitNode::ArgBlock* args, int step)
{
    // The text is handed over once, at step 0; the later steps only ask the ticker whether it has
    // reached the end.
    if (step == 0) {
        const CStrBuf* text = Args(args).GetStringAt(0);
        SetScriptNoticeText(ExpandIdMacro(text ? text->GetText() : ""));
    }
    return IsScriptNoticeAtEnd() ? 1 : 0;
}

int CFnHasItem::Call(CUnitNode::ArgBlock* args, int step)
{
    int wanted = FirstArg(args);
    // Cleared before the search, so a missing record or item leaves 0 as the answer.
    g_wScriptFlag = 0;
    const BYTE* record = GetScriptOwnRecord();
    if (!record)
        return 1;
    for (int slot = 0; slot < kInvenSlots; ++slot) {
        // Slots are 4 bytes apart with the id in the first two: slot 3 is read at kRecInven + 12.
        // The first id of 0 ends the search, so a wanted id of 0 is never found.
        int id = GetRecordShort(record, kRecInven + slot * 4);
        if (id == 0)
            break;
        if (id == wanted) {
            g_wScriptFlag = 1;
            break;
        }
    }
    return 1;
}

int CFnFindFreeSlot::Call(CUnitNode::ArgBlock* args, int step)
{
    FirstArg(args);
    if (const BYTE* record = GetScriptOwnRecord())
        for (int slot = 0; slot < kInvenSlots && GetRecordShort(record, kRecInven + slot * 4) != 0; ++slot) {
        }
    return 1;
}

int CFnIgnore21::Call(CUnitNode::ArgBlock* args, int step)
{
    FirstArg(args);
    return 1;
}

int CFnRunScript::Call(CUnitNode::ArgBlock* args, int step)
{
    // Has to start out empty, because AppendCut adds behind the text already in the buffer. Names
    // are cut at 51 bytes.
    char name[kNameSize] = {};
    const CStrBuf* text = Args(args).GetStringAt(0);
    AppendCut(name, sizeof name, text ? text->GetText() : "");
    g_ScriptRunner.RunScript(name);
    return 1;
}

int CFnLockUi::Call(CUnitNode::ArgBlock* args, int step)
{
    // The argument is stored as it is and stays in force after the call, until something sets the
    // lock again.
    g_bScriptUiLock = FirstArg(args);
    return 1;
}

int CFnWait::Call(CUnitNode::ArgBlock* args, int step)
{
    if (step == 0) {
        m_nStartFrame = g_nFrameCount;
        m_nFrames = FirstArg(args);
    }
    // Unsigned subtraction stays right when the frame counter wraps: from 4294967290 to 4 it gives
    // 10. A wait of 0 frames ends at step 0.
    unsigned passed = static_cast<unsigned>(g_nFrameCount) - static_cast<unsigned>(m_nStartFrame);
    return passed >= static_cast<unsigned>(m_nFrames) ? 1 : 0;
}

int CFnSaveRecord::Call(CUnitNode::ArgBlock* args, int step)
{
    if (step != 0)
        return 1;
    CVariableTable& table = Args(args);
    // Arguments past the twelfth are ignored. With fewer than twelve, the remaining places keep
    // the values of an earlier call.
    int count = std::min(table.GetCount(), kMaxValues);
    for (int i = 0; i < count; ++i)
        m_anValues[i] = table.GetValueAt(i);
    SaveScriptOwnRecord();
    return 1;
}

int CompareScriptStat(CUnitNode::ArgBlock* args, bool above)
{
    CVariableTable& table = Args(args);
    char name[80];
    JoinArgs(table, name, sizeof name, true);
    int value = 0;
    // Walks from the last argument back, so the last integer wins; without one the value stays 0.
    for (int i = table.GetCount(); i-- > 0;)
        if (table.GetTypeAt(i) == kTypeInt) {
            value = table.GetValueAt(i);
            break;
        }
    const BYTE* record = GetScriptOwnRecord();
    if (!record)
        return 0;
    static const std::pair<const char*, int> kStats[] = {
        {"str", kRecStrength}, {"dex", kRecDexterity}, {"sin", kRecSinew}, {"wis", kRecWisdom},
        {"hp", kRecHp},        {"mp", kRecEsp},        {"exp", kRecExperience},
    };
    int stat = 0;
    // The level is read as a 16-bit field and the stats in the table as 32-bit ones, so it cannot
    // share their lookup.
    if (std::strcmp(name, "lev") == 0) {
        stat = GetRecordShort(record, kRecLevel);
    } else {
        const auto* found = std::find_if(std::begin(kStats), std::end(kStats),
                                         [&](const auto& s) { return std::strcmp(name, s.first) == 0; });
        if (found == std::end(kStats))
            return 0;
        stat = GetRecordInt(record, found->second);
    }
    // Both comparisons are strict: with arguments "str" and 50, a strength of 50 gives 0 for above
    // and for below.
    return above ? stat > value : stat < value;
}

int CFnStatAbove::Call(CUnitNode::ArgBlock* args, int step) { return step == 0 ? CompareScriptStat(args, true) : 0; }

int CFnStatBelow::Call(CUnitNode::ArgBlock* args, int step) { return step == 0 ? CompareScriptStat(args, false) : 0; }

int CFnSortScratch::Call(CUnitNode::ArgBlock* args, int step)
{
    std::pair<int, int> scratch[999] = {};
    std::stable_sort(std::begin(scratch), std::end(scratch),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return 1;
}

int CFnReadArg::Call(CUnitNode::ArgBlock* args, int step)
{
    FirstArg(args);
    return 0;
}
