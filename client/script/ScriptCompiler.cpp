// Writing a parsed tree as its compiled form, and reading it back into a tree
// that is run only when it is whole and has the grammar's shape.
#include "client/script/ScriptCompiler.h"

#include "client/script/DataStream.h"
#include "client/script/ScriptLexer.h"
#include "client/script/ScriptNames.h"
#include "client/script/ScriptNode.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// The first id that is no longer a declared name's.
constexpr int kFirstSystemId = 50002;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

const char* TokenText(const CScriptNode* node)
{
    const CScriptToken* token = node ? node->GetToken() : nullptr;
    return token ? token->GetText() : "";
}

int TokenLine(const CScriptNode* node)
{
    const CScriptToken* token = node ? node->GetToken() : nullptr;
    return token ? token->GetLine() : 0;
}

// Decimal digits from the start of the text, kept to their low 16 bits.
uint16_t NumberValue(const char* text)
{
    unsigned value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = (value * 10 + static_cast<unsigned>(*text - '0')) & 0xFFFF;
    return static_cast<uint16_t>(value);
}
}  // namespace

// ---- Compiler ----------------------------------------------------------------------------------

CScriptCompiler::CScriptCompiler(CDataStream* output) : m_pStream(output) { RegisterScriptNames(m_Names); }

bool CScriptCompiler::Declare(const char* name)
{
    if (m_Names.FindId(name) != 0)
        return false;
    if (m_Names.GetLastId() + 1 >= kFirstSystemId)
        throw CScriptCompileError("too many names");
    return m_Names.Add(name) != 0;
}

uint16_t CScriptCompiler::Resolve(const CScriptToken& token)
{
    uint16_t id = m_Names.FindId(token.GetText());
    if (id == 0)
        throw CScriptCompileError(Format("'%s' in line %d is not defined", token.GetText(), token.GetLine()));
    return id;
}

int CScriptCompiler::Compile(CDataStream* source, std::string* message)
{
    auto fail = [message](std::string text) {
        if (message)
            *message = std::move(text);
        return 0;
    };
    if (!source || !source->IsOpen())
        return fail("the script cannot be read");
    if (!m_pStream || !m_pStream->IsOpen())
        return fail("the compiled form cannot be written");
    CScriptLexer lexer(source);
    CTokenSource tokens;
    tokens.Fill(lexer);
    CUnitNode unit(tokens);
    if (!unit.IsOk()) {
        if (tokens.IsTooDeep())
            return fail(Format("nesting too deep in line %d", tokens.GetTooDeepLine()));
        return fail(Format("syntax error in line %d", tokens.GetHighestLine()));
    }
    try {
        unit.Write(*this);
    } catch (const CScriptCompileError& error) {
        return fail(error.what());
    }
    if (m_pStream->HasWriteFailed())
        return fail("the compiled form does not fit");
    return 1;
}

// ---- Writing -----------------------------------------------------------------------------------

void CTokenNode::Write(CScriptCompiler& compiler)
{
    CDataStream* out = compiler.GetStream();
    int kind = GetTokenKind();
    out->PutByte(kNodeToken);
    out->PutByte(kind);
    switch (kind) {
    case kTokKeyword:
        break;
    case kTokIdent:
        m_Value.ids.wSymbol = compiler.Resolve(*m_pToken);
        out->PutWord(m_Value.ids.wSymbol);
        break;
    case kTokNumber:
        m_Value.ids.wNumber = NumberValue(m_pToken->GetText());
        out->PutWord(m_Value.ids.wNumber);
        break;
    default: {
        out->PutBytes(m_pToken->GetText(), static_cast<int>(m_pToken->GetLength()) + 1);
        break;
    }
    }
}

void CCompositeNode::Write(CScriptCompiler& compiler)
{
    compiler.GetStream()->PutByte(m_byKind);
    compiler.GetStream()->PutWord(m_nChildCount);
    for (int i = 0; i < m_nChildCount; ++i)
        GetChild(i)->Write(compiler);
}

void CUnitNode::Write(CScriptCompiler& compiler)
{
    compiler.GetStream()->PutWord(m_nChildCount);
    for (int i = 0; i < m_nChildCount; ++i)
        GetChild(i)->Write(compiler);
}

void CProcNode::Write(CScriptCompiler& compiler)
{
    CScriptNode* name = GetChild(1);
    if (!compiler.Declare(TokenText(name)))
        throw CScriptCompileError(Format("Function '%s' in %d is already defined", TokenText(name), TokenLine(name)));
    CCompositeNode::Write(compiler);
}

void CParamListNode::Write(CScriptCompiler& compiler)
{
    for (int i = 0; i < m_nChildCount; i += 2)
        compiler.Declare(TokenText(GetChild(i)));
    CCompositeNode::Write(compiler);
}

void CDeclNode::Write(CScriptCompiler& compiler)
{
    compiler.Declare(TokenText(GetChild(1)));
    CCompositeNode::Write(compiler);
}

void CTypeNode::Write(CScriptCompiler& compiler)
{
    compiler.GetStream()->PutByte(kNodeType);
    compiler.GetStream()->PutByte(TokenText(GetChild(0))[0]);
}

void CJumpNode::Write(CScriptCompiler& compiler)
{
    compiler.GetStream()->PutByte(kNodeJump);
    compiler.GetStream()->PutByte(TokenText(GetChild(0))[0]);
}

// ---- Reading -----------------------------------------------------------------------------------

int CScriptReader::GetStreamByte()
{
    int value = m_bFailed ? -1 : m_pStream->GetByte();
    if (value < 0)
        m_bFailed = true;
    return value;
}

int CScriptReader::GetStreamWord()
{
    int value = m_bFailed ? -1 : m_pStream->GetWord();
    if (value < 0)
        m_bFailed = true;
    return value;
}

const char* CScriptReader::GetText(std::string& spill, size_t* length)
{
    *length = 0;
    if (m_Window.pNext) {
        if (m_bFailed)
            return nullptr;
        const void* zero = std::memchr(m_Window.pNext, 0, static_cast<size_t>(m_Window.pEnd - m_Window.pNext));
        if (!zero) {
            m_Window.pNext = m_Window.pEnd;
            m_bFailed = true;
            return nullptr;
        }
        const char* text = reinterpret_cast<const char*>(m_Window.pNext);
        const auto* end = static_cast<const uint8_t*>(zero);
        *length = static_cast<size_t>(end - m_Window.pNext);
        m_Window.pNext = end + 1;
        return text;
    }
    spill.clear();
    for (int c = GetStreamByte(); c > 0; c = GetStreamByte())
        spill.push_back(static_cast<char>(c));
    if (m_bFailed)
        return nullptr;
    *length = spill.size();
    return spill.c_str();
}

bool CScriptReader::Enter()
{
    if (m_nDepth >= kMaxScriptDepth) {
        m_bFailed = true;
        return false;
    }
    ++m_nDepth;
    return true;
}

CTokenNode::CTokenNode(CScriptReader& reader) : CScriptNode(kNodeToken)
{
    m_nTokenKind = static_cast<int16_t>(reader.GetByte());
    switch (m_nTokenKind) {
    case kTokKeyword:
        break;
    case kTokIdent:
        m_Value.ids.wSymbol = static_cast<uint16_t>(reader.GetWord());
        break;
    case kTokNumber:
        m_Value.ids.wNumber = static_cast<uint16_t>(reader.GetWord());
        break;
    default: {
        // The text ends at its zero byte, or the unit at the end of the input.
        std::string spill;
        size_t length = 0;
        const char* text = reader.GetText(spill, &length);
        if (!text)
            break;
        if (m_nTokenKind == kTokString || length >= sizeof m_Value.szShort) {
            m_pString = std::make_unique<CStrBuf>();
            m_pString->Assign(text);
        } else {
            std::memcpy(m_Value.szShort, text, length);
        }
        break;
    }
    }
    m_bOk = !reader.Failed();
}

CTypeNode::CTypeNode(CScriptReader& reader) : CCompositeNode(kNodeType)
{
    m_nLetter = reader.GetByte();
    m_bOk = m_nLetter == 'i' || m_nLetter == 's';
}

CJumpNode::CJumpNode(CScriptReader& reader) : CCompositeNode(kNodeJump)
{
    m_nLetter = reader.GetByte();
    m_bOk = m_nLetter == 'r' || m_nLetter == 'b' || m_nLetter == 'c';
}

namespace {
int KindAt(const CCompositeNode& node, int index)
{
    CScriptNode* child = node.ChildAt(index);
    return child ? child->GetKind() : 0;
}

bool IsLeaf(const CCompositeNode& node, int index) { return KindAt(node, index) == kNodeToken; }

bool IsIdentLeaf(const CCompositeNode& node, int index)
{
    return IsLeaf(node, index) && node.ChildAt(index)->GetTokenKind() == kTokIdent;
}

// Items at 0, 2, 4, ... of one kind with leaves (the commas) between.
bool IsList(const CCompositeNode& node, bool (*item)(const CCompositeNode&, int))
{
    int count = node.GetChildCount();
    if (count != 0 && count % 2 == 0)
        return false;
    for (int i = 0; i < count; ++i)
        if (i % 2 == 0 ? !item(node, i) : !IsLeaf(node, i))
            return false;
    return true;
}

// left [operator right]: what the operator chains evaluate.
bool IsChain(const CCompositeNode& node, int operand, int op, int kind)
{
    int count = node.GetChildCount();
    if (count == 1)
        return KindAt(node, 0) == operand;
    return count == 3 && KindAt(node, 0) == operand && KindAt(node, 1) == op && KindAt(node, 2) == kind;
}

// The children execution takes by position are there and of the grammar's kinds.
// Each reading of a kind has its own copy, with the kind known.
[[gnu::always_inline]] inline bool HasShape(const CCompositeNode& node, int kind)
{
    int n = node.GetChildCount();
    switch (kind) {
    case kNodeProc:
        return n == 6 && IsLeaf(node, 0) && IsIdentLeaf(node, 1) && IsLeaf(node, 2) && KindAt(node, 3) == kNodeParamList &&
               IsLeaf(node, 4) && KindAt(node, 5) == kNodeStatement;
    case kNodeParamList:
        return IsList(node, IsIdentLeaf);
    case kNodeStatement: {
        int first = KindAt(node, 0);
        if (n == 1)
            return first == kNodeControl || first == kNodeBlock || first == kNodeToken;
        return n == 2 && (first == kNodeDecl || first == kNodeAssign || first == kNodeCall) && IsLeaf(node, 1);
    }
    case kNodeDecl:
        return n == 2 && KindAt(node, 0) == kNodeType && IsIdentLeaf(node, 1);
    case kNodeLogic:
        return IsChain(node, kNodeCompare, kNodeLogicOp, kind);
    case kNodeCompare:
        return IsChain(node, kNodeAdd, kNodeCompareOp, kind);
    case kNodeAdd:
        return IsChain(node, kNodeMul, kNodeAddOp, kind);
    case kNodeMul:
        return IsChain(node, kNodeUnary, kNodeMulOp, kind);
    case kNodeLogicOp:
    case kNodeCompareOp:
    case kNodeAddOp:
    case kNodeMulOp:
        return n == 1 && IsLeaf(node, 0);
    case kNodeUnary:
        if (n == 1)
            return IsLeaf(node, 0) || KindAt(node, 0) == kNodeParen;
        return n == 2 && IsLeaf(node, 0) && KindAt(node, 1) == kNodeUnary;
    case kNodeParen:
        return n == 3 && IsLeaf(node, 0) && KindAt(node, 1) == kNodeLogic && IsLeaf(node, 2);
    case kNodeCall:
        return n == 5 && IsLeaf(node, 0) && IsIdentLeaf(node, 1) && IsLeaf(node, 2) && KindAt(node, 3) == kNodeArgList &&
               IsLeaf(node, 4);
    case kNodeArgList:
        return IsList(node, [](const CCompositeNode& list, int i) { return KindAt(list, i) == kNodeLogic; });
    case kNodeControl:
        if (n == 1)
            return KindAt(node, 0) == kNodeWhile || KindAt(node, 0) == kNodeIf;
        return n == 2 && KindAt(node, 0) == kNodeJump && IsLeaf(node, 1);
    case kNodeWhile:
        return n == 3 && IsLeaf(node, 0) && KindAt(node, 1) == kNodeParen && KindAt(node, 2) == kNodeStatement;
    case kNodeIf:
        if (n != 3 && n != 5)
            return false;
        return IsLeaf(node, 0) && KindAt(node, 1) == kNodeParen && KindAt(node, 2) == kNodeStatement &&
               (n == 3 || (IsLeaf(node, 3) && KindAt(node, 4) == kNodeStatement));
    case kNodeAssign:
        return n == 3 && IsIdentLeaf(node, 0) && IsLeaf(node, 1) && KindAt(node, 2) == kNodeLogic;
    case kNodeBlock:
        if (n < 2 || !IsLeaf(node, 0) || !IsLeaf(node, n - 1))
            return false;
        for (int i = 1; i < n - 1; ++i)
            if (KindAt(node, i) != kNodeStatement)
                return false;
        return true;
    case kNodeUnit:
        if (n < 2 || !IsLeaf(node, n - 1))
            return false;
        for (int i = 0; i < n - 1; ++i)
            if (KindAt(node, i) != kNodeProc)
                return false;
        return true;
    default:
        return false;
    }
}

std::unique_ptr<CScriptNode> ReadElement(CScriptReader& reader, int kind);

template <typename T>
std::unique_ptr<CScriptNode> ReadLeaf(CScriptReader& reader)
{
    auto node = std::make_unique<T>(reader);
    if (!node->IsOk())
        reader.Fail();
    return node;
}

template <typename T, int Kind>
std::unique_ptr<CScriptNode> ReadComposite(CScriptReader& reader)
{
    auto node = std::make_unique<T>(reader);
    if (!reader.Enter())
        return nullptr;
    bool whole = node->template ReadChildren<Kind>(reader, reader.GetWord());
    reader.Leave();
    if (!whole)
        return nullptr;
    return node;
}

// One element after its kind byte: the node, its children, and its shape.
std::unique_ptr<CScriptNode> ReadElement(CScriptReader& reader, int kind)
{
    switch (kind) {
    case kNodeToken: return ReadLeaf<CTokenNode>(reader);
    case kNodeType: return ReadLeaf<CTypeNode>(reader);
    case kNodeJump: return ReadLeaf<CJumpNode>(reader);
    case kNodeProc: return ReadComposite<CProcNode, kNodeProc>(reader);
    case kNodeParamList: return ReadComposite<CParamListNode, kNodeParamList>(reader);
    case kNodeStatement: return ReadComposite<CStatementNode, kNodeStatement>(reader);
    case kNodeDecl: return ReadComposite<CDeclNode, kNodeDecl>(reader);
    case kNodeLogic: return ReadComposite<CLogicNode, kNodeLogic>(reader);
    case kNodeLogicOp: return ReadComposite<CLogicOpNode, kNodeLogicOp>(reader);
    case kNodeCompare: return ReadComposite<CCompareNode, kNodeCompare>(reader);
    case kNodeCompareOp: return ReadComposite<CCompareOpNode, kNodeCompareOp>(reader);
    case kNodeAdd: return ReadComposite<CAddNode, kNodeAdd>(reader);
    case kNodeAddOp: return ReadComposite<CAddOpNode, kNodeAddOp>(reader);
    case kNodeMul: return ReadComposite<CMulNode, kNodeMul>(reader);
    case kNodeMulOp: return ReadComposite<CMulOpNode, kNodeMulOp>(reader);
    case kNodeUnary: return ReadComposite<CUnaryNode, kNodeUnary>(reader);
    case kNodeParen: return ReadComposite<CParenNode, kNodeParen>(reader);
    case kNodeCall: return ReadComposite<CCallNode, kNodeCall>(reader);
    case kNodeArgList: return ReadComposite<CArgListNode, kNodeArgList>(reader);
    case kNodeControl: return ReadComposite<CControlNode, kNodeControl>(reader);
    case kNodeWhile: return ReadComposite<CWhileNode, kNodeWhile>(reader);
    case kNodeIf: return ReadComposite<CIfNode, kNodeIf>(reader);
    case kNodeAssign: return ReadComposite<CAssignNode, kNodeAssign>(reader);
    case kNodeBlock: return ReadComposite<CBlockNode, kNodeBlock>(reader);
    default:  // 2 (a unit inside a unit) included
        reader.Fail();
        return nullptr;
    }
}
}  // namespace

template <int Kind>
bool CCompositeNode::ReadChildren(CScriptReader& reader, int count)
{
    m_bOk = 0;
    if (count < 0 || reader.Failed())
        return false;
    ReserveChildren(count);
    // Each child takes at least two bytes, so a count the input cannot hold ends
    // with the input rather than spinning through it.
    for (int i = 0; i < count; ++i) {
        int kind = reader.GetByte();
        std::unique_ptr<CScriptNode> child = kind < 0 ? nullptr : ReadElement(reader, kind);
        if (!child || reader.Failed()) {
            reader.Fail();
            return false;
        }
        child->SetParent(this);
        AddChild(std::move(child));
    }
    if (!HasShape(*this, Kind)) {
        reader.Fail();
        return false;
    }
    m_bOk = 1;
    return true;
}

CUnitNode::CUnitNode(CScriptReader& reader) : CCompositeNode(kNodeUnit)
{
    if (!reader.Enter())
        return;
    m_pArena = std::make_unique<CScriptArena>();
    struct Current {
        explicit Current(CScriptArena* arena) { g_pScriptArena = arena; }
        ~Current() { g_pScriptArena = nullptr; }
    } current(m_pArena.get());
    try {
        ReadChildren<kNodeUnit>(reader, reader.GetWord());
    } catch (...) {
        // Out of memory: what was read goes back with the arena, not node by node.
        DisposeArenaChildren();
        throw;
    }
    reader.Leave();
    m_bOk = m_bOk && !reader.Failed();
}

CUnitNode::~CUnitNode()
{
    // The children live in the arena, which goes after them.
    if (m_pArena)
        DisposeArenaChildren();
}

std::unique_ptr<CUnitNode> ReadScriptUnit(CDataStream* stream)
{
    if (!stream || !stream->IsOpen())
        return nullptr;
    CScriptReader reader(stream);
    return std::make_unique<CUnitNode>(reader);
}
