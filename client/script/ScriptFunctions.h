// The built-in functions: a call statement whose callee is a built-in code runs
// the built-in once a frame, with a growing step number, until it answers 1.
#pragma once

#include "client/script/ScriptNode.h"

#include <cstdint>

class CVariableTable;

class CScriptFunction {
public:
    virtual ~CScriptFunction() = default;
    // 1 when finished, 0 to be called again next frame.
    virtual int Call(CUnitNode::ArgBlock* args, int step) { return 1; }
};

// The built-in with a call code (1-4, 17-24), or null.
CScriptFunction* GetScriptFunction(int code);

// 1 while a script holds the in-game interface's UI commands back.
extern int g_bScriptUiLock;

class CFnShowText : public CScriptFunction {
public:
    static constexpr int kTextSize = 80;
    static constexpr int kFrames = 11;
    int Call(CUnitNode::ArgBlock* args, int step) override;
};

class CFnPending2 : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override { return 0; }
};

class CFnPending3 : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override { return 0; }
};

class CFnIgnore4 : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override;
};

class CFnPostCommand : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override;
};

class CFnNotice : public CScriptFunction {
public:
    static constexpr int kExpandSize = 1024;
    int Call(CUnitNode::ArgBlock* args, int step) override;
    // The text with the macro "id" between two pairs of dollar signs replaced by
    // the own character's name, into the object's buffer (cut at 1023 bytes on a
    // character boundary); "$$" without a closing pair is copied as it stands.
    const char* ExpandIdMacro(const char* text);

private:
    char m_szExpanded[kExpandSize] = {};
};

class CFnHasItem : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override;
};

class CFnFindFreeSlot : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override;
};

class CFnIgnore21 : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override;
};

class CFnIgnore22 : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override { return 1; }
};

class CFnRunScript : public CScriptFunction {
public:
    static constexpr int kNameSize = 52;
    int Call(CUnitNode::ArgBlock* args, int step) override;
};

class CFnLockUi : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override;
};

// The built-ins no call code selects.
class CFnWait : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override;

private:
    int m_nStartFrame = 0;
    int m_nFrames = 0;
};

class CFnSaveRecord : public CScriptFunction {
public:
    static constexpr int kMaxValues = 12;
    int Call(CUnitNode::ArgBlock* args, int step) override;
    const int32_t* GetValues() const { return m_anValues; }

private:
    int32_t m_anValues[kMaxValues] = {};
};

class CFnDone : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override { return step == 0 ? 1 : 0; }
};

class CFnStatAbove : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override;
};

class CFnStatBelow : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override;
};

class CFnSortScratch : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override;
};

class CFnReadArg : public CScriptFunction {
public:
    int Call(CUnitNode::ArgBlock* args, int step) override;
};

// Compares the own character's stat named by the string arguments with the last
// integer argument: 1 above (or below) it, 0 otherwise or for an unknown name.
int CompareScriptStat(CUnitNode::ArgBlock* args, bool above);

// The one instance of each built-in without a call code.
extern CFnWait g_FnWait;
extern CFnSaveRecord g_FnSaveRecord;
extern CFnSaveRecord g_FnSaveRecord2;
extern CFnDone g_FnDone;
extern CFnStatAbove g_FnStatAbove;
extern CFnStatBelow g_FnStatBelow;
extern CFnSortScratch g_FnSortScratch;
extern CFnReadArg g_FnReadArg;
// And the notice built-in, whose buffer tests read.
extern CFnNotice g_FnNotice;
