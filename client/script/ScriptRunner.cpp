/*
 * Runs scripts cooperatively. StartScript gives a stream to an idle context, which reads it into a
 * node tree, and StepScripts then moves each running context on by one node step per call. A
 * context owns its tree and its variable table and hands both to the nodes through its execution
 * state. Reads and writes of system variables bypass the table and go to game state, so scripts
 * share the script flag, the player's record and the UI lock, while ordinary variables stay
 * private to their context.
 */
#include "client/script/ScriptRunner.h"

#include "client/script/DataStream.h"
#include "client/script/ScriptCompiler.h"
#include "client/script/ScriptFunctions.h"
#include "client/script/ScriptGame.h"

#include "platform/Windows.h"

#include <climits>
#include <cstdlib>

CScriptRunner g_ScriptRunner;
uint16_t g_wScriptFlag = 0;

namespace {
// Money and experience never wrap round: a script adds with saturation.
int32_t SaturatingAdd(int32_t a, int32_t b)
{
    // Two 32-bit values cannot overflow a 64-bit sum, so the limits can be tested afterwards:
    // 2147483600 + 100 gives 2147483700, which is returned as 2147483647.
    int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > INT32_MAX)
        return INT32_MAX;
    if (sum < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(sum);
}
}  // namespace

// ---- Variable table ----------------------------------------------------------------------------

int CVariableTable::Add(int id, int type)
{
    if (m_Entries.size() >= kMaxEntries) {
        TRACE("CVariableTable: full, variable %d not added\n", id);
        return 0;
    }
    // The value starts at 0. A string entry gets its buffer here, and SetString relies on that
    // when it writes through the pointer without a test.
    Entry entry{id, type, 0, nullptr};
    if (type == kTypeString)
        entry.text = std::make_unique<CStrBuf>();
    m_Entries.push_back(std::move(entry));
    return 1;
}

void CVariableTable::Clear() { m_Entries.clear(); }

const CVariableTable::Entry* CVariableTable::Find(int id) const
{
    // The test comes before the decrement, so the unsigned index stops at 0 without wrapping and
    // an empty table skips the loop. The pointer returned is good only until the next Add or
    // Clear, which may move or destroy the entries.
    for (size_t i = m_Entries.size(); i-- > 0;)
        if (m_Entries[i].id == id)
            return &m_Entries[i];
    TRACE("CVariableTable: no variable %d\n", id);
    return nullptr;
}

CVariableTable::Entry* CVariableTable::FindTyped(int id, int type)
{
    // An entry with the right id but another type is passed over, so a write can reach an entry
    // that reads do not see. With integer 7 added before string 7, SetInt(7, 5) changes the older
    // integer, while GetInt(7) finds the string and gives 0.
    for (size_t i = m_Entries.size(); i-- > 0;)
        if (m_Entries[i].id == id && m_Entries[i].type == type)
            return &m_Entries[i];
    TRACE("CVariableTable: no variable %d of type %d\n", id, type);
    return nullptr;
}

const CVariableTable::Entry* CVariableTable::At(int position) const
{
    if (position < 0 || static_cast<size_t>(position) >= m_Entries.size()) {
        TRACE("CVariableTable: no entry at %d\n", position);
        return nullptr;
    }
    return &m_Entries[static_cast<size_t>(position)];
}

int CVariableTable::GetInt(int id) const
{
    // These ids are answered before the table is searched, so an entry added under one of them is
    // never read here.
    switch (id) {
    case kSysScriptFlag:
        return g_wScriptFlag;
    case kSysMapPlusOne:
        return GetScriptCurMap() + 1;
    case kSysCellX:
        return GetScriptOwnCellX();
    case kSysCellY:
        return GetScriptOwnCellY();
    case kSysRandom:
        // Gives 0 to 99, drawn anew on each read.
        return std::rand() % 100;
    case kSysLevel:
    case kSysHp: {
        const BYTE* record = GetScriptOwnRecord();
        if (!record)
            return 0;
        // The level is a short field in the record and the hit points a full int, hence the two
        // readers.
        return id == kSysLevel ? GetRecordShort(record, kRecLevel) : GetRecordInt(record, kRecHp);
    }
    default:
        break;
    }
    return IntOf(Find(id));
}

const CStrBuf* CVariableTable::GetString(int id) const
{
    return TextOf(Find(id));
}

int CVariableTable::GetType(int id) const
{
    // System variables have no entry, so their type is settled without a search that would fail
    // and be traced.
    if (id > kSystemVarBase)
        return kTypeInt;
    const Entry* entry = Find(id);
    return entry ? entry->type : kTypeInt;
}

void CVariableTable::SetInt(int id, int value)
{
    if (id == kSysScriptFlag) {
        // Only the low 16 bits are kept: 65537 is stored as 1, and -1 reads back as 65535.
        g_wScriptFlag = static_cast<uint16_t>(value);
        return;
    }
    if (id > kSysScriptFlag && id <= kSysExp) {
        BYTE* record = GetScriptOwnRecord();
        if (!record)
            return;
        // Money and experience take the value as an amount to add, while the other fields are
        // overwritten. With 100 money, setting 50 leaves 150 and setting -30 leaves 70.
        if (id == kSysEsp)
            SetRecordInt(record, kRecEsp, value);
        else if (id == kSysMoney)
            SetRecordInt(record, kRecMoney, SaturatingAdd(GetRecordInt(record, kRecMoney), value));
        else if (id == kSysExp)
            SetRecordInt(record, kRecExperience, SaturatingAdd(GetRecordInt(record, kRecExperience), value));
        else
            SetRecordInt(record, kRecHp, value);
        return;
    }
    if (Entry* entry = FindTyped(id, kTypeInt))
        entry->value = value;
}

void CVariableTable::SetString(int id, const char* text)
{
    if (Entry* entry = FindTyped(id, kTypeString))
        entry->text->Assign(text);
}

void CVariableTable::Rename(int oldId, int newId)
{
    for (size_t i = m_Entries.size(); i-- > 0;)
        if (m_Entries[i].id == oldId) {
            // Only the newest match is renamed, so an older entry with the same id, hidden until
            // now, becomes visible again.
            m_Entries[i].id = newId;
            return;
        }
    TRACE("CVariableTable: no variable %d to rename\n", oldId);
}

int CVariableTable::GetValueAt(int position) const
{
    return IntOf(At(position));
}

const CStrBuf* CVariableTable::GetStringAt(int position) const
{
    return TextOf(At(position));
}

int CVariableTable::GetTypeAt(int position) const
{
    const Entry* entry = At(position);
    // A missing position gives 0 here, whereas GetType reports an unknown id as an integer.
    return entry ? entry->type : 0;
}

// ---- Contexts ----------------------------------------------------------------------------------

CScriptContext::CScriptContext() { m_State.m_pVars = &m_Vars; }

CScriptContext::~CScriptContext() = default;

int CScriptContext::Start(CDataStream* stream, const char* name)
{
    if (m_bRunning || !stream || !stream->IsOpen())
        return 0;
    // The unit is read into a local first, so a failed read leaves the previous tree, variables
    // and name as they were.
    std::unique_ptr<CUnitNode> unit = ReadScriptUnit(stream);
    if (!unit || !unit->IsOk()) {
        TRACE("CScriptContext: the unit of \"%s\" is not whole\n", name ? name : "");
        return 0;
    }
    // This frees the tree of the previous run. The current node and the state's root must both
    // point into the new tree before Begin is called.
    m_pRoot = std::move(unit);
    m_bRunning = 1;
    m_State.m_pVars = &m_Vars;
    m_Vars.Clear();
    m_pCurrent = m_pRoot.get();
    m_State.m_pRoot = m_pRoot.get();
    m_State.m_nCallCode = 0;
    m_State.m_nJump = CScriptExecState::kNone;
    m_pRoot->Begin(m_State);
    m_Name.Assign(name);
    return 1;
}

void CScriptContext::Step()
{
    if (!m_bRunning)
        return;
    // A node's step returns the node to run next, or null when the script has ended.
    m_pCurrent = m_pCurrent->Step(m_State);
    if (!m_pCurrent) {
        m_bRunning = 0;
        // Emptying the name lets StartScript accept the same script again. The tree itself is kept
        // until the next successful Start.
        m_Name.Assign("");
    }
}

// ---- Runner ------------------------------------------------------------------------------------

void CScriptRunner::StepScripts()
{
    bool running = false;
    for (CScriptContext& context : m_aContexts) {
        // The step comes before the running test, so every context gets its turn even after one is
        // known to be running.
        context.Step();
        running = running || context.IsRunning();
    }
    // The lock is shared, so while any context still runs it may belong to that one and is left
    // alone.
    if (!running && g_bScriptUiLock) {
        TRACE("CScriptRunner: UI lock left set by a script that ended; cleared\n");
        g_bScriptUiLock = 0;
    }
}

int CScriptRunner::StartScript(CDataStream* stream, const char* name)
{
    // A null name counts as empty. It then equals the name of a context whose script has ended,
    // and the start is refused.
    const char* wanted = name ? name : "";
    for (CScriptContext& context : m_aContexts)
        if (context.GetName().CompareText(wanted) == 0)
            return 0;
    // The first free context reads the unit; a unit it refuses is refused.
    for (CScriptContext& context : m_aContexts)
        if (!context.IsRunning())
            return context.Start(stream, wanted);
    return 0;
}

void (*g_pfnRunScriptObserver)(const char* name) = nullptr;

int CScriptRunner::RunScript(const char* name)
{
    if (g_pfnRunScriptObserver)
        g_pfnRunScriptObserver(name);
    return 0;
}
