// Running scripts beside the game: the variable tables, the execution state
// every node operation receives, the twelve contexts and the runner that steps
// each running one once a frame.
#pragma once

#include "client/script/ScriptNode.h"
#include "client/text/StrBuf.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDataStream;

// Ids above this are system variables: integers mapped to game state.
constexpr int kSystemVarBase = 50000;
constexpr int kSysScriptFlag = 50002;
constexpr int kSysMapPlusOne = 50004;
constexpr int kSysCellX = 50005;
constexpr int kSysCellY = 50006;
constexpr int kSysRandom = 50007;
constexpr int kSysLevel = 50008;
constexpr int kSysHp = 50009;
constexpr int kSysEsp = 50010;
constexpr int kSysMoney = 50011;
constexpr int kSysExp = 50012;

// Entries in order of addition; every search by id runs from the newest down,
// so a later entry hides an earlier one with the same id. Storage grows with use
// up to 512 entries; misuse (an unknown id, a missing position, a full table) is
// traced and answered with 0, no text or 1, never more.
class CVariableTable {
public:
    static constexpr int kMaxEntries = 512;

    CVariableTable() = default;
    CVariableTable(const CVariableTable&) = delete;
    CVariableTable& operator=(const CVariableTable&) = delete;

    // 0 when the table is full (nothing is added).
    int Add(int id, int type);
    void Clear();
    int GetCount() const { return static_cast<int>(m_Entries.size()); }

    int GetInt(int id) const;
    // The text of a string entry; none for an integer entry or an unknown id.
    const CStrBuf* GetString(int id) const;
    int GetType(int id) const;
    void SetInt(int id, int value);
    void SetString(int id, const char* text);
    void Rename(int oldId, int newId);

    int GetValueAt(int position) const;
    const CStrBuf* GetStringAt(int position) const;
    int GetTypeAt(int position) const;

private:
    struct Entry {
        int id;
        int type;
        int value;
        std::unique_ptr<CStrBuf> text;
    };
    const Entry* Find(int id) const;
    Entry* FindTyped(int id, int type);
    const Entry* At(int position) const;
    // A string entry has no number and an integer entry no text.
    static int IntOf(const Entry* entry) { return entry && entry->type == kTypeInt ? entry->value : 0; }
    static const CStrBuf* TextOf(const Entry* entry)
    {
        return entry && entry->type == kTypeString ? entry->text.get() : nullptr;
    }

    std::vector<Entry> m_Entries;
};

class CScriptExecState {
public:
    enum Jump { kNone = 0, kBreak = 1, kContinue = 2, kReturn = 3 };

    int m_nJump = kNone;
    CVariableTable* m_pVars = nullptr;
    int m_nCallCode = 0;
    CStrBuf m_Scratch;
    CUnitNode* m_pRoot = nullptr;
};

class CScriptContext {
public:
    CScriptContext();
    ~CScriptContext();
    CScriptContext(const CScriptContext&) = delete;
    CScriptContext& operator=(const CScriptContext&) = delete;

    // 1 when the unit the stream holds was read whole and started; 0 (and the
    // context stays idle) when it runs already, the stream cannot be used or
    // the unit is not whole.
    int Start(CDataStream* stream, const char* name);
    void Step();

    const CStrBuf& GetName() const { return m_Name; }
    int IsRunning() const { return m_bRunning; }
    CUnitNode* GetRoot() const { return m_pRoot.get(); }
    CScriptNode* GetCurrent() const { return m_pCurrent; }
    CVariableTable& GetVariables() { return m_Vars; }
    CScriptExecState& GetState() { return m_State; }

private:
    CStrBuf m_Name;
    int m_bRunning = 0;
    std::unique_ptr<CUnitNode> m_pRoot;
    CScriptNode* m_pCurrent = nullptr;
    CVariableTable m_Vars;
    CScriptExecState m_State;
};

class CScriptRunner {
public:
    static constexpr int kContexts = 12;

    // One frame of every context, 0 to 11. A UI lock left set when no context
    // runs any more is cleared: no script could ever lift it.
    void StepScripts();
    // 1 when a context took the unit; 0 for a name some context carries, when
    // all contexts run, or when the unit cannot be started.
    int StartScript(CDataStream* stream, const char* name);
    // The run request by name: nothing loads scripts by name, so it answers 0.
    int RunScript(const char* name);

    CScriptContext& GetContext(int index) { return m_aContexts[index]; }

private:
    CScriptContext m_aContexts[kContexts];
};

extern CScriptRunner g_ScriptRunner;
// Told every name the run request is asked for (tests watch it; null in the game).
extern void (*g_pfnRunScriptObserver)(const char* name);
// The result of the last item test, readable and writable as variable 50002.
extern uint16_t g_wScriptFlag;
