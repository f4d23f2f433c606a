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
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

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
        m_Value.ids.wSymbol = compiler.Resolve(*GetToken());
        out->PutWord(m_Value.ids.wSymbol);
        break;
    case kTokNumber:
        m_Value.ids.wNumber = NumberValue(GetToken()->GetText());
        out->PutWord(m_Value.ids.wNumber);
        break;
    default: {
        out->PutBytes(GetToken()->GetText(), static_cast<int>(GetToken()->GetLength()) + 1);
        break;
    }
    }
}

void CCompositeNode::Write(CScriptCompiler& compiler)
{
    compiler.GetStream()->PutByte(m_byKind);
    compiler.GetStream()->PutWord(m_Children.GetCount());
    for (int i = 0; i < m_Children.GetCount(); ++i)
        ChildAt(i)->Write(compiler);
}

void CUnitNode::Write(CScriptCompiler& compiler)
{
    compiler.GetStream()->PutWord(m_Children.GetCount());
    for (int i = 0; i < m_Children.GetCount(); ++i)
        ChildAt(i)->Write(compiler);
}

void CProcNode::Write(CScriptCompiler& compiler)
{
    CScriptNode* name = ChildAt(1);
    if (!compiler.Declare(TokenText(name)))
        throw CScriptCompileError(Format("Function '%s' in %d is already defined", TokenText(name), TokenLine(name)));
    CCompositeNode::Write(compiler);
}

void CParamListNode::Write(CScriptCompiler& compiler)
{
    for (int i = 0; i < m_Children.GetCount(); i += 2)
        compiler.Declare(TokenText(ChildAt(i)));
    CCompositeNode::Write(compiler);
}

void CDeclNode::Write(CScriptCompiler& compiler)
{
    compiler.Declare(TokenText(ChildAt(1)));
    CCompositeNode::Write(compiler);
}

void CTypeNode::Write(CScriptCompiler& compiler)
{
    compiler.GetStream()->PutByte(kNodeType);
    compiler.GetStream()->PutByte(TokenText(ChildAt(0))[0]);
}

void CJumpNode::Write(CScriptCompiler& compiler)
{
    compiler.GetStream()->PutByte(kNodeJump);
    compiler.GetStream()->PutByte(TokenText(ChildAt(0))[0]);
}

// ---- Reading -----------------------------------------------------------------------------------

// A unit has leaves by the hundred thousand: each as small as a composite node.
static_assert(sizeof(CTokenNode) <= sizeof(CCompositeNode));

CTokenNode::CTokenNode(CScriptReader& reader, int tokenKind, uint16_t value) : CScriptNode(kNodeToken)
{
    m_byTokenKind = static_cast<uint8_t>(tokenKind);
    if (tokenKind == kTokIdent)
        m_Value.ids.wSymbol = value;
    else if (tokenKind == kTokNumber)
        m_Value.ids.wNumber = value;
    m_bOk = 1;
}

CTokenNode::CTokenNode(CScriptReader& reader, int tokenKind, const char* text, size_t length)
    : CScriptNode(kNodeToken)
{
    m_byTokenKind = static_cast<uint8_t>(tokenKind);
    // A byte at a time: the text is shorter than the leaf's room.
    for (size_t i = 0; i < length && i + 1 < sizeof m_Value.szShort; ++i)
        m_Value.szShort[i] = text[i];
    m_bOk = 1;
}

CTokenNode::CTokenNode(CScriptReader& reader, int tokenKind, const CStrBuf* text) : CScriptNode(kNodeToken)
{
    m_Held.pString = text;
    m_byTokenKind = static_cast<uint8_t>(tokenKind);
    m_bOk = 1;
}

CTypeNode::CTypeNode(CScriptReader& reader, int letter) : CCompositeNode(kNodeType), m_nLetter(letter)
{
    m_bOk = m_nLetter == 'i' || m_nLetter == 's';
}

CJumpNode::CJumpNode(CScriptReader& reader, int letter) : CCompositeNode(kNodeJump), m_nLetter(letter)
{
    m_bOk = m_nLetter == 'r' || m_nLetter == 'b' || m_nLetter == 'c';
}

namespace {
[[gnu::always_inline]] inline int KindAt(const CCompositeNode& node, int index)
{
    CScriptNode* child = node.ChildAt(index);
    return child ? child->GetKind() : 0;
}

[[gnu::always_inline]] inline bool IsLeaf(const CCompositeNode& node, int index)
{
    return KindAt(node, index) == kNodeToken;
}

[[gnu::always_inline]] inline bool IsIdentLeaf(const CCompositeNode& node, int index)
{
    return IsLeaf(node, index) && node.ChildAt(index)->GetTokenKind() == kTokIdent;
}

// Items at 0, 2, 4, ... of one kind with leaves (the commas) between.
[[gnu::always_inline]] inline bool IsList(const CCompositeNode& node, bool (*item)(const CCompositeNode&, int))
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
[[gnu::always_inline]] inline bool IsChain(const CCompositeNode& node, int operand, int op, int kind)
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

// The bytes of a memory stream, read in place. A read that finds the end leaves
// the input at its end; so does a count the bytes left cannot hold.
class CMemoryInput {
public:
    explicit CMemoryInput(CStreamWindow& window) : m_Window(window) {}

    int Byte()
    {
        if (m_Window.pNext == m_Window.pEnd)
            return -1;
        return *m_Window.pNext++;
    }
    int Word()
    {
        if (m_Window.pEnd - m_Window.pNext >= 2) {
            int value = m_Window.pNext[0] | (m_Window.pNext[1] << 8);
            m_Window.pNext += 2;
            return value;
        }
        m_Window.pNext = m_Window.pEnd;
        return -1;
    }
    // Every child takes at least two bytes: a count the rest cannot hold fails
    // here, so the room made for the children is what the input backs.
    bool CanHold(int count)
    {
        if (static_cast<size_t>(count) <= static_cast<size_t>(m_Window.pEnd - m_Window.pNext) / 2)
            return true;
        m_Window.pNext = m_Window.pEnd;
        return false;
    }
    // The room made up front is the count: appending never grows an array.
    static constexpr bool kExactRoom = true;
    static size_t UpFront(int count) { return static_cast<size_t>(count); }
    // The text up to its zero, which stays valid while the stream's memory does.
    const char* Text(size_t* length)
    {
        const uint8_t* start = m_Window.pNext;
        const size_t left = static_cast<size_t>(m_Window.pEnd - start);
        // Most texts are operators of a byte or two: looked at before a search.
        size_t n = 0;
        while (n < left && n < 4 && start[n] != 0)
            ++n;
        if (n < left && start[n] != 0) {
            const void* zero = std::memchr(start + n, 0, left - n);
            n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - start) : left;
        }
        if (n == left) {
            m_Window.pNext = m_Window.pEnd;
            return nullptr;
        }
        *length = n;
        m_Window.pNext = start + n + 1;
        return reinterpret_cast<const char*>(start);
    }

private:
    CStreamWindow& m_Window;
};

// Any other stream, a call a byte. Its end is not known ahead: room for a large
// count is made as children come, so a count the input does not hold takes no
// memory before the input ends.
class CStreamInput {
public:
    explicit CStreamInput(CDataStream* stream) : m_pStream(stream) {}

    int Byte() { return m_pStream->GetByte(); }
    int Word() { return m_pStream->GetWord(); }
    static bool CanHold(int count) { return true; }
    static constexpr bool kExactRoom = false;
    static size_t UpFront(int count)
    {
        constexpr int kUpFront = 16;
        return static_cast<size_t>(count < kUpFront ? count : kUpFront);
    }
    // The text up to its zero, valid until the next text.
    const char* Text(size_t* length)
    {
        m_Spill.clear();
        int c = Byte();
        for (; c > 0; c = Byte())
            m_Spill.push_back(static_cast<char>(c));
        if (c < 0)
            return nullptr;
        *length = m_Spill.size();
        return m_Spill.c_str();
    }

private:
    CDataStream* m_pStream;
    std::string m_Spill;
};

// The node class of each kind, at its kind's index.
using NodeClasses = std::tuple<void, CTokenNode, CUnitNode, CProcNode, CParamListNode, CTypeNode, CStatementNode,
                               CDeclNode, CLogicNode, CLogicOpNode, CCompareNode, CCompareOpNode, CAddNode,
                               CAddOpNode, CMulNode, CMulOpNode, CUnaryNode, CParenNode, CCallNode, CArgListNode,
                               CControlNode, CJumpNode, CWhileNode, CIfNode, CAssignNode, CBlockNode>;
template <int Kind>
using NodeClass = std::tuple_element_t<Kind, NodeClasses>;

// The kind most children of a node of the kind have in the grammar.
constexpr int LikelyChildKind(int kind)
{
    switch (kind) {
    case kNodeUnit: return kNodeProc;
    case kNodeLogic: return kNodeCompare;
    case kNodeCompare: return kNodeAdd;
    case kNodeAdd: return kNodeMul;
    case kNodeMul: return kNodeUnary;
    case kNodeBlock: return kNodeStatement;
    case kNodeArgList: return kNodeLogic;
    default: return kNodeToken;
    }
}

// Builds the tree depth first, each node in the arena and linked to its parent
// as soon as it is made; the first failure ends the read.
template <class Input>
class CTreeReader {
public:
    CTreeReader(CScriptReader& reader, Input& input, CScriptArena& arena)
        : m_Reader(reader), m_Input(input), m_Arena(arena)
    {
    }

    // The count and children of a node of the kind at the depth, then its shape.
    template <int Kind>
    bool ReadChildren(CCompositeNode& node, int depth)
    {
        const int count = m_Input.Word();
        if (count < 0 || !m_Input.CanHold(count))
            return false;
        node.ReserveChildren(m_Arena, m_Input.UpFront(count));
        for (int i = 0; i < count; ++i)
            if (!ReadChild<Kind>(node, depth))
                return false;
        if (!HasShape(node, Kind))
            return false;
        node.SetWhole();
        return true;
    }

private:
    template <typename T, typename... Args>
    T* Make(CCompositeNode& parent, Args... args)
    {
        T* node = ::new (m_Arena.Allocate(sizeof(T))) T(m_Reader, args...);
        node->SetParent(&parent);
        if constexpr (Input::kExactRoom)
            parent.AppendReserved(node);
        else
            parent.AppendChild(node);
        return node;
    }

    template <typename T, int Kind>
    bool ReadComposite(CCompositeNode& parent, int depth)
    {
        if (depth >= kMaxScriptDepth)
            return false;
        return ReadChildren<Kind>(*Make<T>(parent), depth + 1);
    }

    bool ReadToken(CCompositeNode& parent)
    {
        const int tokenKind = m_Input.Byte();
        switch (tokenKind) {
        case -1:
            return false;
        case kTokKeyword:
            Make<CTokenNode>(parent, tokenKind, uint16_t(0));
            return true;
        case kTokIdent:
        case kTokNumber: {
            const int value = m_Input.Word();
            if (value < 0)
                return false;
            Make<CTokenNode>(parent, tokenKind, static_cast<uint16_t>(value));
            return true;
        }
        default: {
            size_t length = 0;
            const char* text = m_Input.Text(&length);
            if (!text)
                return false;
            if (CTokenNode::KeepsTextInLeaf(tokenKind, length))
                Make<CTokenNode>(parent, tokenKind, text, length);
            else
                Make<CTokenNode>(parent, tokenKind, Intern(text, length));
            return true;
        }
        }
    }

    template <typename T>
    bool ReadLetter(CCompositeNode& parent)
    {
        const int letter = m_Input.Byte();
        return letter >= 0 && Make<T>(parent, letter)->IsOk();
    }

    // One element after its kind byte: the node, its children and its shape.
    template <int Kind>
    bool ReadElement(CCompositeNode& parent, int depth)
    {
        if constexpr (Kind == kNodeToken)
            return ReadToken(parent);
        else if constexpr (Kind == kNodeType || Kind == kNodeJump)
            return ReadLetter<NodeClass<Kind>>(parent);
        else
            return ReadComposite<NodeClass<Kind>, Kind>(parent, depth);
    }

    // The kind byte and the element of a child of a node of the kind. The kind
    // most of its children have is tried before the switch over all kinds: a
    // test the processor foresees better than the jump through the table.
    template <int ParentKind>
    [[gnu::always_inline]] bool ReadChild(CCompositeNode& parent, int depth)
    {
        const int kind = m_Input.Byte();
        constexpr int likely = LikelyChildKind(ParentKind);
        if (kind == likely)
            return ReadElement<likely>(parent, depth);
        switch (kind) {
        case kNodeToken: return ReadElement<kNodeToken>(parent, depth);
        case kNodeProc: return ReadElement<kNodeProc>(parent, depth);
        case kNodeParamList: return ReadElement<kNodeParamList>(parent, depth);
        case kNodeType: return ReadElement<kNodeType>(parent, depth);
        case kNodeStatement: return ReadElement<kNodeStatement>(parent, depth);
        case kNodeDecl: return ReadElement<kNodeDecl>(parent, depth);
        case kNodeLogic: return ReadElement<kNodeLogic>(parent, depth);
        case kNodeLogicOp: return ReadElement<kNodeLogicOp>(parent, depth);
        case kNodeCompare: return ReadElement<kNodeCompare>(parent, depth);
        case kNodeCompareOp: return ReadElement<kNodeCompareOp>(parent, depth);
        case kNodeAdd: return ReadElement<kNodeAdd>(parent, depth);
        case kNodeAddOp: return ReadElement<kNodeAddOp>(parent, depth);
        case kNodeMul: return ReadElement<kNodeMul>(parent, depth);
        case kNodeMulOp: return ReadElement<kNodeMulOp>(parent, depth);
        case kNodeUnary: return ReadElement<kNodeUnary>(parent, depth);
        case kNodeParen: return ReadElement<kNodeParen>(parent, depth);
        case kNodeCall: return ReadElement<kNodeCall>(parent, depth);
        case kNodeArgList: return ReadElement<kNodeArgList>(parent, depth);
        case kNodeControl: return ReadElement<kNodeControl>(parent, depth);
        case kNodeJump: return ReadElement<kNodeJump>(parent, depth);
        case kNodeWhile: return ReadElement<kNodeWhile>(parent, depth);
        case kNodeIf: return ReadElement<kNodeIf>(parent, depth);
        case kNodeAssign: return ReadElement<kNodeAssign>(parent, depth);
        case kNodeBlock: return ReadElement<kNodeBlock>(parent, depth);
        default:  // the end, and 2 (a unit inside a unit), included
            return false;
        }
    }

    // The unit's one copy of a text, however many leaves hold it.
    const CStrBuf* Intern(const char* text, size_t length)
    {
        auto found = m_Texts.find(std::string_view(text, length));
        if (found != m_Texts.end())
            return found->second;
        const CStrBuf* made = m_Arena.MakeText(text);
        m_Texts.emplace(std::string_view(made->GetText(), length), made);
        return made;
    }

    CScriptReader& m_Reader;
    Input& m_Input;
    CScriptArena& m_Arena;
    // Keyed by the made texts' own bytes, which live as long as the unit.
    std::unordered_map<std::string_view, const CStrBuf*> m_Texts;
};
}  // namespace

bool CScriptReader::ReadUnit(CCompositeNode& unit, CScriptArena& arena)
{
    CStreamWindow window(m_pStream);
    if (window.pNext) {
        CMemoryInput input(window);
        return CTreeReader<CMemoryInput>(*this, input, arena).ReadChildren<kNodeUnit>(unit, 1);
    }
    CStreamInput input(m_pStream);
    return CTreeReader<CStreamInput>(*this, input, arena).ReadChildren<kNodeUnit>(unit, 1);
}

CUnitNode::CUnitNode(CScriptReader& reader) : CCompositeNode(kNodeUnit)
{
    m_pArena = std::make_unique<CScriptArena>();
    struct Current {
        explicit Current(CScriptArena* arena) { g_pScriptArena = arena; }
        ~Current() { g_pScriptArena = nullptr; }
    } current(m_pArena.get());
    try {
        reader.ReadUnit(*this, *m_pArena);
    } catch (...) {
        // Out of memory: what was read goes back with the arena, not node by node.
        DisposeArenaChildren();
        throw;
    }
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
