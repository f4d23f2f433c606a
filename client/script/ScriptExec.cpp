// Execution: entering and stepping each node, evaluating expressions, calling
// procedures and built-ins. All integer arithmetic wraps in 32 bits.
#include "client/script/ScriptFunctions.h"
#include "client/script/ScriptNode.h"
#include "client/script/ScriptRunner.h"

#include "platform/Windows.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
// Signed overflow is undefined in C++, so the helpers below compute in uint32_t, where it wraps
// modulo 2^32, and convert back here: 2147483647 + 1 gives -2147483648.
int32_t Wrap(uint32_t value) { return static_cast<int32_t>(value); }
int32_t Add32(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub32(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Mul32(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
int32_t Neg32(int32_t a) { return Wrap(0u - static_cast<uint32_t>(a)); }
int32_t Div32(int32_t a, int32_t b)
{
    // Division by zero yields -1 instead of trapping, so a script carries on after it.
    if (b == 0)
        return -1;
    if (b == -1)
        return Neg32(a);  // INT_MIN / -1 stays INT_MIN instead of trapping
    return a / b;
}

const char* TextOf(const CStrBuf* text) { return text ? text->GetText() : ""; }
}  // namespace

// ---- Token leaves ------------------------------------------------------------------------------

int CTokenNode::EvalInt(CScriptExecState& state)
{
    switch (GetTokenKind()) {
    case kTokIdent:
        return state.m_pVars->GetInt(m_Value.ids.wSymbol);
    case kTokNumber:
        return m_Value.ids.wNumber;
    default:
        return 0;
    }
}

// Null stands for "no text" here, as for a number token; callers in this file pass the result
// through TextOf, which makes it "".
const CStrBuf* CTokenNode::EvalString(CScriptExecState& state)
{
    switch (GetTokenKind()) {
    case kTokIdent:
        return state.m_pVars->GetString(m_Value.ids.wSymbol);
    case kTokString:
        // A node with no token attached takes its literal from the read string instead.
        if (const CScriptToken* token = GetToken())
            return token->GetString();
        return GetReadString();
    default:
        return nullptr;
    }
}

int CTokenNode::GetType(CScriptExecState& state)
{
    switch (GetTokenKind()) {
    case kTokIdent:
        return state.m_pVars->GetType(m_Value.ids.wSymbol);
    case kTokString:
        return kTypeString;
    default:
        return kTypeInt;
    }
}

// ---- Statements --------------------------------------------------------------------------------

CScriptNode* CStatementNode::Begin(CScriptExecState& state) { return ChildAt(0)->Begin(state); }

// Begin enters a node and Step continues it; both return the node to be stepped next. Returning
// m_pParent therefore means "finished", and control climbs the tree without using the C++ stack
// for script nesting.
CScriptNode* CControlNode::Begin(CScriptExecState& state) { return ChildAt(0)->Begin(state); }

CScriptNode* CProcNode::Begin(CScriptExecState& state) { return ChildAt(5)->Begin(state); }

CScriptNode* CDeclNode::Step(CScriptExecState& state)
{
    auto* type = static_cast<CTypeNode*>(ChildAt(0));
    state.m_pVars->Add(ChildAt(1)->GetSymbol(), type->GetLetter() == 's' ? kTypeString : kTypeInt);
    return m_pParent;
}

// The assignment happens only when both sides have the same type. A mismatch, such as a number
// given to a string variable, leaves the variable unchanged and raises no error.
CScriptNode* CAssignNode::Step(CScriptExecState& state)
{
    CScriptNode* target = ChildAt(0);
    CScriptNode* value = ChildAt(2);
    int type = target->GetType(state);
    if (type == value->GetType(state)) {
        if (type == kTypeInt)
            state.m_pVars->SetInt(target->GetSymbol(), value->EvalInt(state));
        else if (type == kTypeString)
            state.m_pVars->SetString(target->GetSymbol(), TextOf(value->EvalString(state)));
    }
    return m_pParent;
}

CScriptNode* CBlockNode::Begin(CScriptExecState& state)
{
    // Child 0 is the opening brace. The position lives in the node, so it has to be reset at each
    // entry, for example on every pass of a loop.
    m_nNext = 1;
    return this;
}

CScriptNode* CBlockNode::Step(CScriptExecState& state)
{
    // A pending jump abandons the remaining statements; the flag stays set so that the enclosing
    // loop or call can act on it.
    if (state.m_nJump != CScriptExecState::kNone)
        return m_pParent;
    // Only the closing "}" is left (or, in a tree read from outside, nothing).
    if (m_nNext + 1 >= m_Children.GetCount())
        return m_pParent;
    // The index moves on before the child starts, because control comes back to this Step
    // afterwards. With "{ a b }" there are four children: 1 and 2 run, and at 3 the test above
    // ends the block.
    CScriptNode* child = ChildAt(m_nNext++);
    return child->Begin(state);
}

// Control returns here after each pass of the body, so one Step is one test of the condition. A
// return is passed upward untouched, a break is consumed and ends the loop, and a continue is
// consumed and leads to the next test.
CScriptNode* CWhileNode::Step(CScriptExecState& state)
{
    if (state.m_nJump == CScriptExecState::kReturn)
        return m_pParent;
    if (state.m_nJump == CScriptExecState::kBreak) {
        state.m_nJump = CScriptExecState::kNone;
        return m_pParent;
    }
    state.m_nJump = CScriptExecState::kNone;
    if (ChildAt(1)->EvalInt(state) != 0)
        return ChildAt(2)->Begin(state);
    return m_pParent;
}

CScriptNode* CIfNode::Begin(CScriptExecState& state)
{
    if (ChildAt(1)->EvalInt(state) != 0)
        return ChildAt(2)->Begin(state);
    // Five children mean that an else branch is present, with its statement at index 4. No Step is
    // needed, since the if is over once a branch has been chosen.
    if (m_Children.GetCount() == 5)
        return ChildAt(4)->Begin(state);
    return m_pParent;
}

// Only records the jump; the blocks, loops and calls above unwind by looking at m_nJump when they
// are stepped.
CScriptNode* CJumpNode::Begin(CScriptExecState& state)
{
    switch (m_nLetter) {
    case 'b':
        state.m_nJump = CScriptExecState::kBreak;
        break;
    case 'c':
        state.m_nJump = CScriptExecState::kContinue;
        break;
    case 'r':
        state.m_nJump = CScriptExecState::kReturn;
        break;
    }
    return m_pParent;
}

// ---- Calls -------------------------------------------------------------------------------------

CScriptNode* CCallNode::Begin(CScriptExecState& state)
{
    // Under way already: reached again by the procedure it runs.
    if (m_pCallerTable)
        return m_pParent;
    // The table is made the first time the call runs: most calls of a unit never do.
    if (!m_pArgs)
        m_pArgs = std::make_unique<CVariableTable>();
    // The table is reused from the previous run of this call, so old arguments and locals must go
    // first.
    m_pArgs->Clear();
    // Arguments are evaluated while m_pVars is still the caller's table; after the switch below,
    // the caller's variables would no longer be found.
    ChildAt(3)->BindArgs(state, *m_pArgs);
    m_pCallerTable = state.m_pVars;
    state.m_pVars = m_pArgs.get();
    // The single unit node serves every call, so its parent is pointed at this call for the
    // duration. When the unit finishes, control arrives at Step below, which puts the earlier
    // parent back; nested calls thus form a chain through m_pPrevCall.
    m_pPrevCall = state.m_pRoot->ExchangeParent(this);
    state.m_nCallCode = ChildAt(1)->GetSymbol();
    return state.m_pRoot->Begin(state);
}

CScriptNode* CCallNode::Step(CScriptExecState& state)
{
    // The callee's return stops here; left set, it would unwind the caller's blocks too.
    state.m_nJump = CScriptExecState::kNone;
    state.m_pRoot->ExchangeParent(m_pPrevCall);
    state.m_pVars = m_pCallerTable;
    // This pointer doubles as the "under way" mark, so clearing it lets the call run again.
    m_pCallerTable = nullptr;
    m_pPrevCall = nullptr;
    return m_pParent;
}

// Arguments are stored under their child index as a temporary id. Commas take the odd places, so
// f(a, b) fills ids 0 and 2, which BindParams then renames to the parameters' symbols by the same
// counting.
void CArgListNode::BindArgs(CScriptExecState& state, CVariableTable& table)
{
    for (int i = 0; i < m_Children.GetCount(); i += 2) {
        CScriptNode* arg = ChildAt(i);
        int type = arg->GetType(state);
        // When the table refuses an entry, binding stops and the remaining arguments are not
        // evaluated.
        if (!table.Add(i, type))
            return;
        if (type == kTypeString)
            table.SetString(i, TextOf(arg->EvalString(state)));
        else
            table.SetInt(i, arg->EvalInt(state));
    }
}

void CParamListNode::BindParams(CScriptExecState& state)
{
    for (int i = 0; i < m_Children.GetCount(); i += 2)
        state.m_pVars->Rename(i, ChildAt(i)->GetSymbol());
}

CScriptNode* CUnitNode::ExchangeParent(CScriptNode* node)
{
    CScriptNode* previous = m_pParent;
    m_pParent = node;
    return previous;
}

CScriptNode* CUnitNode::Begin(CScriptExecState& state)
{
    int code = state.m_nCallCode;
    // Built-ins are looked up first, so they win over a script procedure with the same symbol.
    if (CScriptFunction* function = GetScriptFunction(code)) {
        m_pBuiltIn = function;
        m_nBuiltInStep = 0;
        return this;
    }
    // The last child is not a procedure. Code 0 selects the last procedure as the entry point:
    // with four children, that is child 2.
    int procs = m_Children.GetCount() - 1;
    if (code == 0 && procs > 0) {
        code = ChildAt(procs - 1)->GetChild(1)->GetSymbol();
        state.m_nCallCode = code;
    }
    // If no procedure matches, this stays -1 and Step goes straight back to the parent, so the
    // call has no effect.
    m_nSelected = -1;
    for (int i = 0; i < procs; ++i)
        if (ChildAt(i)->GetChild(1)->GetSymbol() == code) {
            m_nSelected = i;
            ChildAt(i)->GetChild(3)->BindParams(state);
            break;
        }
    return this;
}

CScriptNode* CUnitNode::Step(CScriptExecState& state)
{
    if (m_pBuiltIn) {
        m_Args.pTable = state.m_pVars;
        // A built-in may take several steps: until it returns 1 it is called again with the next
        // step number, so results 0, 0, 1 come from steps 0, 1 and 2.
        if (m_pBuiltIn->Call(&m_Args, m_nBuiltInStep) == 1) {
            m_pBuiltIn = nullptr;
            m_nBuiltInStep = 0;
        } else {
            ++m_nBuiltInStep;
        }
        return this;
    }
    if (m_nSelected < 0)
        return m_pParent;
    int selected = m_nSelected;
    // Cleared before the procedure starts, so that when control climbs back to the unit it leaves
    // through the parent instead of running the procedure again.
    m_nSelected = -1;
    return ChildAt(selected)->Begin(state);
}

// ---- Expressions -------------------------------------------------------------------------------

int CParenNode::EvalInt(CScriptExecState& state) { return ChildAt(1)->EvalInt(state); }
const CStrBuf* CParenNode::EvalString(CScriptExecState& state) { return ChildAt(1)->EvalString(state); }
int CParenNode::GetType(CScriptExecState& state) { return ChildAt(1)->GetType(state); }

int CChainNode::EvalInt(CScriptExecState& state)
{
    if (m_Children.GetCount() == 1)
        return ChildAt(0)->EvalInt(state);
    // Both operands are evaluated, left first, even for && and ||. With x = 0, "x != 0 && 10 / x"
    // still divides, gets -1 from Div32, and yields 0.
    int left = ChildAt(0)->EvalInt(state);
    int right = ChildAt(2)->EvalInt(state);
    return Combine(left, right);
}

const CStrBuf* CChainNode::EvalString(CScriptExecState& state) { return ChildAt(0)->EvalString(state); }

int CChainNode::GetType(CScriptExecState& state)
{
    return m_Children.GetCount() == 1 ? ChildAt(0)->GetType(state) : kTypeInt;
}

int CLogicNode::Combine(int left, int right) const
{
    if (OperatorChar() == '&')
        return left != 0 && right != 0;
    return left != 0 || right != 0;
}

int CCompareNode::Combine(int left, int right) const
{
    const char* op = OperatorText();
    if (std::strcmp(op, "==") == 0)
        return left == right;
    if (std::strcmp(op, "!=") == 0)
        return left != right;
    if (std::strcmp(op, ">=") == 0)
        return left >= right;
    if (std::strcmp(op, "<=") == 0)
        return left <= right;
    if (std::strcmp(op, ">") == 0)
        return left > right;
    if (std::strcmp(op, "<") == 0)
        return left < right;
    return 0;
}

int CAddNode::Combine(int left, int right) const
{
    return OperatorChar() == '+' ? Add32(left, right) : Sub32(left, right);
}

const CStrBuf* CAddNode::EvalString(CScriptExecState& state)
{
    if (m_Children.GetCount() == 1)
        return ChildAt(0)->EvalString(state);
    // Either operand may be the scratch text itself: join into a text of our own first.
    CStrBuf joined;
    // The left text is copied before the right side is evaluated, as that may overwrite m_Scratch;
    // in %1 + %2 both operands are produced there.
    joined.Assign(TextOf(ChildAt(0)->EvalString(state)));
    joined.Append(TextOf(ChildAt(2)->EvalString(state)));
    state.m_Scratch.Copy(joined);
    return &state.m_Scratch;
}

int CAddNode::GetType(CScriptExecState& state)
{
    if (m_Children.GetCount() == 1)
        return ChildAt(0)->GetType(state);
    // The left operand alone decides the type of a sum. "n=" + %5 gives "n=5", while "n=" + 5
    // gives "n=", because a number token has no text.
    return OperatorChar() == '+' ? ChildAt(0)->GetType(state) : kTypeInt;
}

int CMulNode::Combine(int left, int right) const
{
    return OperatorChar() == '*' ? Mul32(left, right) : Div32(left, right);
}

char CUnaryNode::PrefixChar() const
{
    const char* text = ChildAt(0)->GetText();
    return text ? text[0] : '\0';
}

int CUnaryNode::EvalInt(CScriptExecState& state)
{
    if (m_Children.GetCount() == 1)
        return ChildAt(0)->EvalInt(state);
    char prefix = PrefixChar();
    if (prefix == '%')
        return 0;
    int operand = ChildAt(1)->EvalInt(state);
    if (prefix == '-')
        return Neg32(operand);
    return operand == 0;
}

const CStrBuf* CUnaryNode::EvalString(CScriptExecState& state)
{
    if (m_Children.GetCount() == 1)
        return ChildAt(0)->EvalString(state);
    if (PrefixChar() == '%') {
        // Sixteen bytes are enough: the longest value, -2147483648, takes 11 characters and the
        // terminator.
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", ChildAt(1)->EvalInt(state));
        state.m_Scratch.Assign(digits);
    }
    return &state.m_Scratch;
}

int CUnaryNode::GetType(CScriptExecState& state)
{
    if (m_Children.GetCount() == 1)
        return ChildAt(0)->GetType(state);
    return PrefixChar() == '%' ? kTypeString : kTypeInt;
}
