// The syntax tree of a script. Every grammar construct is a node class whose
// parsing constructor parses it from a token source (backtracking: a construct
// that does not match gives its tokens back), whose reading constructor makes it
// for the reader of the compiled form to fill, and whose Begin/Step run it a
// frame at a time.
#pragma once

#include "client/script/ScriptLexer.h"
#include "client/text/ObjectList.h"
#include "client/text/StrBuf.h"

#include <bit>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class CScriptCompiler;
class CScriptReader;
class CScriptExecState;
class CScriptFunction;
class CVariableTable;

// The deepest a tree may nest, in levels from the unit: the parser and the reader
// refuse more, so parsing, writing, reading, giving back, evaluating, entering and
// deleting a tree all stay within it.
constexpr int kMaxScriptDepth = 1000;

enum ScriptNodeKind : uint8_t {
    kNodeToken = 1,
    kNodeUnit = 2,
    kNodeProc = 3,
    kNodeParamList = 4,
    kNodeType = 5,
    kNodeStatement = 6,
    kNodeDecl = 7,
    kNodeLogic = 8,
    kNodeLogicOp = 9,
    kNodeCompare = 10,
    kNodeCompareOp = 11,
    kNodeAdd = 12,
    kNodeAddOp = 13,
    kNodeMul = 14,
    kNodeMulOp = 15,
    kNodeUnary = 16,
    kNodeParen = 17,
    kNodeCall = 18,
    kNodeArgList = 19,
    kNodeControl = 20,
    kNodeJump = 21,
    kNodeWhile = 22,
    kNodeIf = 23,
    kNodeAssign = 24,
    kNodeBlock = 25,
};

// Value types of expressions and variables.
constexpr int kTypeInt = 1;
constexpr int kTypeString = 2;

// The texts a construct may open with, or one of which it takes.
using ScriptWords = std::span<const char* const>;

// Whether the token's text is one of the words.
inline bool TextIsOneOf(const CScriptToken& next, ScriptWords words)
{
    const char* t = next.GetText();
    for (const char* word : words)
        if (SameText(t, word))
            return true;
    return false;
}

// Nodes and tokens are many and small, made and freed by the hundred thousand
// per script: they come from one pool of size classes instead of the heap.
void* AllocScriptObject(size_t size);
void FreeScriptObject(void* object, size_t size);

// Under the address sanitizer every node comes from the plain heap, so a stale one is caught.
#if defined(__SANITIZE_ADDRESS__)
#define BRAMWOLD_SCRIPT_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRAMWOLD_SCRIPT_HEAP 0
#endif
#endif
#ifndef BRAMWOLD_SCRIPT_HEAP
#define BRAMWOLD_SCRIPT_HEAP 1
#endif

// The nodes of a unit read from the compiled form, and their child arrays: taken
// in build order from large blocks and given back all at once with the unit, so
// reading allocates by moving a pointer and nothing is freed node by node. The
// blocks are kept for the next unit, whose nodes then land on memory already touched.
class CScriptArena {
public:
    CScriptArena() = default;
    ~CScriptArena();
    CScriptArena(const CScriptArena&) = delete;
    CScriptArena& operator=(const CScriptArena&) = delete;

    void* Allocate(size_t size)
    {
#if BRAMWOLD_SCRIPT_HEAP
        size = (size + 7) & ~size_t(7);
        if (static_cast<size_t>(m_pEnd - m_pNext) >= size) {
            void* cell = m_pNext;
            m_pNext += size;
            return cell;
        }
#endif
        return AllocateSlow(size);
    }
    // A text that lives as long as the arena.
    const CStrBuf* MakeText(const char* text);

private:
    void* AllocateSlow(size_t size);

    std::byte* m_pNext = nullptr;
    std::byte* m_pEnd = nullptr;
    // Pool-sized blocks; with the address sanitizer, every object on its own.
    std::vector<std::byte*> m_Blocks;
    std::vector<std::pair<std::byte*, size_t>> m_Large;
    // The texts made in the blocks: destroyed before the blocks go.
    std::vector<CStrBuf*> m_Texts;
};

// The arena of the unit being read, null otherwise: what a node is made of while
// it is set comes from it, and what is deleted while it is set stays in it.
inline thread_local CScriptArena* g_pScriptArena = nullptr;

class CScriptNode : public CListItem {
public:
    ~CScriptNode() override = default;
    static void* operator new(size_t size)
    {
        if (CScriptArena* arena = g_pScriptArena)
            return arena->Allocate(size);
        return AllocScriptObject(size);
    }
    static void operator delete(void* object, size_t size)
    {
        // A node of the unit being read that failed: its arena takes it back with the unit.
        if (!g_pScriptArena)
            FreeScriptObject(object, size);
    }

    CScriptNode* SetParent(CScriptNode* node)
    {
        m_pParent = node;
        return this;
    }
    int IsOk() const { return m_bOk; }
    int GetKind() const { return m_byKind; }
    CScriptNode* GetParent() const { return m_pParent; }

    virtual CScriptNode* ExchangeParent(CScriptNode* node) { return m_pParent; }
    virtual void GiveBack(CTokenSource& source) {}
    virtual const CScriptToken* GetToken() const { return nullptr; }
    virtual void Write(CScriptCompiler& compiler) {}
    virtual int GetTokenKind() const { return kTokEnd; }
    virtual uint16_t GetSymbol() const { return 0; }
    virtual uint16_t GetNumber() const { return 0; }
    virtual const char* GetText() const { return nullptr; }
    virtual CScriptNode* GetChild(int index) const { return nullptr; }
    // Unless a node says otherwise, it is entered as itself and, stepped, gives way to its parent.
    virtual CScriptNode* Begin(CScriptExecState& state) { return this; }
    virtual CScriptNode* Step(CScriptExecState& state) { return m_pParent; }
    virtual int EvalInt(CScriptExecState& state) { return 0; }
    virtual const CStrBuf* EvalString(CScriptExecState& state) { return nullptr; }
    virtual int GetType(CScriptExecState& state) { return kTypeInt; }
    virtual void BindArgs(CScriptExecState& state, CVariableTable& table) {}
    virtual void BindParams(CScriptExecState& state) {}

protected:
    CScriptNode() = default;
    explicit CScriptNode(uint8_t kind) : m_byKind(kind) {}

    // The parent first and the two flags last: a derived node's first field fills the space behind them.
    CScriptNode* m_pParent = nullptr;
    uint8_t m_bOk = 0;
    uint8_t m_byKind = 0;
};

// A leaf standing for one token: it holds the token while parsed, and the
// token's kind, symbol, number and text once read from the compiled form.
class CTokenNode : public CScriptNode {
public:
    CTokenNode(CTokenSource& source, int kind);
    CTokenNode(CTokenSource& source, const char* text);
    // Read from the compiled form: a keyword, or an identifier's symbol or a
    // number (the value); or a leaf with a text of `length` bytes before its zero.
    CTokenNode(CScriptReader& reader, int tokenKind, uint16_t value);
    CTokenNode(CScriptReader& reader, int tokenKind, const char* text, size_t length);
    CTokenNode(CScriptReader& reader, int tokenKind, const CStrBuf* text);
    ~CTokenNode() override;
    CTokenNode(const CTokenNode&) = delete;
    CTokenNode& operator=(const CTokenNode&) = delete;
    // A string literal's text, or one too long for the leaf, is kept beside it
    // (shared by the unit's leaves of the same text); the others in the leaf.
    static bool KeepsTextInLeaf(int tokenKind, size_t length)
    {
        return tokenKind != kTokString && length < sizeof(m_Value.szShort);
    }

    void GiveBack(CTokenSource& source) override;
    const CScriptToken* GetToken() const override { return m_bParsed ? m_Held.pToken : nullptr; }
    void Write(CScriptCompiler& compiler) override;
    int GetTokenKind() const override
    {
        const CScriptToken* token = GetToken();
        return token ? token->GetKind() : m_byTokenKind;
    }
    uint16_t GetSymbol() const override { return GetTokenKind() == kTokIdent ? m_Value.ids.wSymbol : 0; }
    uint16_t GetNumber() const override { return GetTokenKind() == kTokNumber ? m_Value.ids.wNumber : 0; }
    const char* GetText() const override
    {
        if (const CScriptToken* token = GetToken())
            return token->GetText();
        if (const CStrBuf* text = GetReadString())
            return text->GetText();
        return HasReadText() ? m_Value.szShort : "";
    }
    int EvalInt(CScriptExecState& state) override;
    const CStrBuf* EvalString(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override;

private:
    // Only leaves of these kinds read a text; the others keep a symbol or a number.
    bool HasReadText() const
    {
        return m_byTokenKind != kTokKeyword && m_byTokenKind != kTokIdent && m_byTokenKind != kTokNumber;
    }
    const CStrBuf* GetReadString() const { return m_bParsed ? nullptr : m_Held.pString; }

    // Small fields first: they fill the space behind the node's flags.
    uint8_t m_byTokenKind = kTokEnd;
    // 1 while the leaf was parsed: it holds its token, not a read text.
    uint8_t m_bParsed = 0;
    // A loaded leaf keeps its symbol and number, or a short text (the operators)
    // in the same bytes: no leaf has both.
    struct Ids {
        uint16_t wSymbol;
        uint16_t wNumber;
    };
    union {
        Ids ids;
        char szShort[4];
    } m_Value = {};
    // A parsed leaf's token (owned), or a loaded leaf's text when it is a string
    // literal (the value it evaluates to) or too long for the leaf (the unit's
    // arena owns it): one pointer, as a leaf is either, so a leaf stays small.
    union {
        CScriptToken* pToken;
        const CStrBuf* pString;
    } m_Held = {};
};

// The children of a composite, in the order they were added; owned. A single
// child is kept in the list itself, more in an array from the node pool: a read
// node's holds exactly its count, a parsed node's doubles as it fills.
class CChildList {
public:
    CChildList() = default;
    ~CChildList();
    CChildList(const CChildList&) = delete;
    CChildList& operator=(const CChildList&) = delete;

    // Links the node in after the others; a null node is ignored.
    void Add(CScriptNode* node)
    {
        if (!node)
            return;
        if (!m_wRoom && m_nCount == 0) {
            m_Children.pOne = node;
            m_nCount = 1;
            return;
        }
        // Most constructs have one child or three.
        if (!m_wRoom)
            Grow(3);
        else if (static_cast<size_t>(m_nCount) == Room())
            Grow(Room() * 2);
        m_Children.ppMany[m_nCount++] = node;
    }
    // The index-th child counting from 0, passing over hidden ones; none past the end.
    CScriptNode* GetChild(int index) const;
    // The child at the position, hidden or not.
    CScriptNode* At(int index) const
    {
        if (index < 0 || index >= m_nCount)
            return nullptr;
        return m_wRoom ? m_Children.ppMany[index] : m_Children.pOne;
    }
    int GetCount() const { return m_nCount; }
    // Takes the most recently added child out; the caller owns it. None when empty.
    CScriptNode* PopNewest();

    // Reading: room for `room` children made before the first is appended.
    void Reserve(CScriptArena& arena, size_t room)
    {
        if (room < 2 || m_nCount != 0 || m_wRoom)
            return;
        const size_t made = RoomFor(room);
        m_Children.ppMany = static_cast<CScriptNode**>(arena.Allocate(sizeof(CScriptNode*) * made));
        m_wRoom = RoomCode(made);
    }
    // Appends within the room reserved, which the caller knows holds it.
    void AppendReserved(CScriptNode* node)
    {
        if (m_wRoom) {
            m_Children.ppMany[m_nCount++] = node;
        } else {
            m_Children.pOne = node;
            m_nCount = 1;
        }
    }
    // Forgets the children without deleting them (their arena frees them).
    void Forget()
    {
        m_nCount = 0;
        m_wRoom = 0;
        m_Children = {};
    }

private:
    // The room of the array, zero while the child is in the list: below 0x8000 as
    // it is, else the power of two in the low bits.
    size_t Room() const { return m_wRoom & 0x8000 ? size_t(1) << (m_wRoom & 0x3F) : m_wRoom; }
    // The room made for `wanted` children, and its code: past 0x7FFF a power of two.
    static size_t RoomFor(size_t wanted) { return wanted < 0x8000 ? wanted : std::bit_ceil(wanted); }
    static uint16_t RoomCode(size_t room)
    {
        return static_cast<uint16_t>(room < 0x8000 ? room : 0x8000 | std::countr_zero(room));
    }
    void Grow(size_t room);

    uint16_t m_wRoom = 0;
    int m_nCount = 0;
    union {
        CScriptNode* pOne;
        CScriptNode** ppMany;
    } m_Children = {};
};

class CCompositeNode : public CScriptNode {
public:
    void GiveBack(CTokenSource& source) override;
    void Write(CScriptCompiler& compiler) override;
    ~CCompositeNode() override = default;
    CScriptNode* GetChild(int index) const override { return m_Children.GetChild(index); }
    // The child at the position (no node hides itself, so the same as GetChild).
    CScriptNode* ChildAt(int index) const { return m_Children.At(index); }
    int GetChildCount() const { return m_Children.GetCount(); }
    // Reading: room for `room` children made before the first is appended, then
    // each child in order as soon as it is made (so a read cut short leaves a tree
    // its unit can still take apart), then the mark that the node is whole.
    void ReserveChildren(CScriptArena& arena, size_t room) { m_Children.Reserve(arena, room); }
    void AppendReserved(CScriptNode* node) { m_Children.AppendReserved(node); }
    void AppendChild(CScriptNode* node) { m_Children.Add(node); }
    void SetWhole() { m_bOk = 1; }

protected:
    explicit CCompositeNode(uint8_t kind) : CScriptNode(kind) {}

    // Parsing: creates the child from the source; a match is added (true), a
    // failure gives its tokens back and is deleted. A construct whose first token
    // cannot be the next one is not made at all: it would give everything back.
    template <typename T, typename... Args>
    bool Try(CTokenSource& source, Args&&... args);
    bool TryText(CTokenSource& source, const char* text);
    // The first of the words that is the next token's text.
    bool TryOneOf(CTokenSource& source, ScriptWords words);
    bool TryKind(CTokenSource& source, int kind);
    // Takes the newest child out again and gives back its tokens.
    void Untry(CTokenSource& source);
    // The first character of the operator under child 1 (the operator node's leaf).
    char OperatorChar() const;
    const char* OperatorText() const;

    void AddChild(std::unique_ptr<CScriptNode> node)
    {
        if (node)
            AppendChild(node.release());
    }
    std::unique_ptr<CScriptNode> PopNewestChild() { return std::unique_ptr<CScriptNode>(m_Children.PopNewest()); }
    // Destroys the children in place, whole subtrees, leaving none: they and their
    // arrays live in an arena that frees their memory.
    void DisposeArenaChildren();

    CChildList m_Children;
};

class CUnitNode : public CCompositeNode {
public:
    explicit CUnitNode(CTokenSource& source);
    explicit CUnitNode(CScriptReader& reader);
    ~CUnitNode() override;

    CScriptNode* ExchangeParent(CScriptNode* node) override;
    void Write(CScriptCompiler& compiler) override;
    CScriptNode* Begin(CScriptExecState& state) override;
    CScriptNode* Step(CScriptExecState& state) override;

    int GetSelected() const { return m_nSelected; }
    CScriptFunction* GetCurrentBuiltIn() const { return m_pBuiltIn; }

    // The argument block handed to a built-in: the table of the call's arguments.
    struct ArgBlock {
        int nReserved = 0;
        CVariableTable* pTable = nullptr;
    };

private:
    int m_nSelected = -1;
    CScriptFunction* m_pBuiltIn = nullptr;
    ArgBlock m_Args;
    int m_nBuiltInStep = 0;
    // Holds the nodes below a read unit; declared last, so it goes after them.
    std::unique_ptr<CScriptArena> m_pArena;
};

class CProcNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next) { return SameText(next.GetText(), "proc"); }
    explicit CProcNode(CTokenSource& source);
    explicit CProcNode(CScriptReader& reader) : CCompositeNode(kNodeProc) {}
    void Write(CScriptCompiler& compiler) override;
    CScriptNode* Begin(CScriptExecState& state) override;
};

class CParamListNode : public CCompositeNode {
public:
    explicit CParamListNode(CTokenSource& source);
    explicit CParamListNode(CScriptReader& reader) : CCompositeNode(kNodeParamList) {}
    void Write(CScriptCompiler& compiler) override;
    void BindParams(CScriptExecState& state) override;
};

class CTypeNode : public CCompositeNode {
public:
    static constexpr const char* kWords[] = {"int", "string"};
    static bool CanStart(const CScriptToken& next) { return TextIsOneOf(next, kWords); }
    explicit CTypeNode(CTokenSource& source);
    CTypeNode(CScriptReader& reader, int letter);
    void Write(CScriptCompiler& compiler) override;
    uint16_t GetSymbol() const override { return static_cast<uint16_t>(m_nLetter); }
    int GetLetter() const { return m_nLetter; }

private:
    int m_nLetter = 0;
};

class CStatementNode : public CCompositeNode {
public:
    explicit CStatementNode(CTokenSource& source);
    explicit CStatementNode(CScriptReader& reader) : CCompositeNode(kNodeStatement) {}
    CScriptNode* Begin(CScriptExecState& state) override;

private:
    // An alternative followed by ";": both or neither.
    template <typename T>
    bool TryWithSemicolon(CTokenSource& source);
};

class CDeclNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next) { return CTypeNode::CanStart(next); }
    explicit CDeclNode(CTokenSource& source);
    explicit CDeclNode(CScriptReader& reader) : CCompositeNode(kNodeDecl) {}
    void Write(CScriptCompiler& compiler) override;
    CScriptNode* Step(CScriptExecState& state) override;
};

// The operator chains share one shape: left [operator right]. A chain of one
// operand is that operand; a longer one is a number its operator makes of both.
class CChainNode : public CCompositeNode {
public:
    int EvalInt(CScriptExecState& state) override;
    const CStrBuf* EvalString(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override;

protected:
    explicit CChainNode(uint8_t kind) : CCompositeNode(kind) {}
    // The value of `left operator right`, the operands evaluated left first.
    virtual int Combine(int left, int right) const = 0;
};

class CLogicNode : public CChainNode {
public:
    explicit CLogicNode(CTokenSource& source);
    explicit CLogicNode(CScriptReader& reader) : CChainNode(kNodeLogic) {}

private:
    int Combine(int left, int right) const override;
};

// The four operator nodes: one leaf, the operator, one of the node's own.
template <uint8_t Kind, const auto& Operators>
class COperatorNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next) { return TextIsOneOf(next, Operators); }
    explicit COperatorNode(CTokenSource& source) : CCompositeNode(Kind) { m_bOk = TryOneOf(source, Operators); }
    explicit COperatorNode(CScriptReader& reader) : CCompositeNode(Kind) {}
};

inline constexpr const char* kLogicOperators[] = {"&&", "||"};
inline constexpr const char* kCompareOperators[] = {">", ">=", "==", "<=", "<", "!="};
inline constexpr const char* kAddOperators[] = {"+", "-"};
inline constexpr const char* kMulOperators[] = {"*", "/"};
using CLogicOpNode = COperatorNode<kNodeLogicOp, kLogicOperators>;
using CCompareOpNode = COperatorNode<kNodeCompareOp, kCompareOperators>;
using CAddOpNode = COperatorNode<kNodeAddOp, kAddOperators>;
using CMulOpNode = COperatorNode<kNodeMulOp, kMulOperators>;

class CCompareNode : public CChainNode {
public:
    explicit CCompareNode(CTokenSource& source);
    explicit CCompareNode(CScriptReader& reader) : CChainNode(kNodeCompare) {}

private:
    int Combine(int left, int right) const override;
};

// "+" also joins texts.
class CAddNode : public CChainNode {
public:
    explicit CAddNode(CTokenSource& source);
    explicit CAddNode(CScriptReader& reader) : CChainNode(kNodeAdd) {}
    const CStrBuf* EvalString(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override;

private:
    int Combine(int left, int right) const override;
};

class CMulNode : public CChainNode {
public:
    explicit CMulNode(CTokenSource& source);
    explicit CMulNode(CScriptReader& reader) : CChainNode(kNodeMul) {}

private:
    int Combine(int left, int right) const override;
};
class CUnaryNode : public CCompositeNode {
public:
    explicit CUnaryNode(CTokenSource& source);
    explicit CUnaryNode(CScriptReader& reader) : CCompositeNode(kNodeUnary) {}
    int EvalInt(CScriptExecState& state) override;
    const CStrBuf* EvalString(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override;

private:
    char PrefixChar() const;
};

class CParenNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next) { return SameText(next.GetText(), "("); }
    explicit CParenNode(CTokenSource& source);
    explicit CParenNode(CScriptReader& reader) : CCompositeNode(kNodeParen) {}
    int EvalInt(CScriptExecState& state) override;
    const CStrBuf* EvalString(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override;
};

class CCallNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next) { return SameText(next.GetText(), "call"); }
    explicit CCallNode(CTokenSource& source);
    explicit CCallNode(CScriptReader& reader);
    ~CCallNode() override;
    CScriptNode* Begin(CScriptExecState& state) override;
    CScriptNode* Step(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override { return kTypeInt; }

private:
    std::unique_ptr<CVariableTable> m_pArgs;
    CVariableTable* m_pCallerTable = nullptr;
    CScriptNode* m_pPrevCall = nullptr;
};

class CArgListNode : public CCompositeNode {
public:
    explicit CArgListNode(CTokenSource& source);
    explicit CArgListNode(CScriptReader& reader) : CCompositeNode(kNodeArgList) {}
    void BindArgs(CScriptExecState& state, CVariableTable& table) override;
};

class CJumpNode : public CCompositeNode {
public:
    static constexpr const char* kWords[] = {"return", "break", "continue"};
    static bool CanStart(const CScriptToken& next) { return TextIsOneOf(next, kWords); }
    explicit CJumpNode(CTokenSource& source);
    CJumpNode(CScriptReader& reader, int letter);
    void Write(CScriptCompiler& compiler) override;
    CScriptNode* Begin(CScriptExecState& state) override;
    int GetLetter() const { return m_nLetter; }

private:
    int m_nLetter = 0;
};

class CWhileNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next) { return SameText(next.GetText(), "while"); }
    explicit CWhileNode(CTokenSource& source);
    explicit CWhileNode(CScriptReader& reader) : CCompositeNode(kNodeWhile) {}
    CScriptNode* Step(CScriptExecState& state) override;
};

class CIfNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next) { return SameText(next.GetText(), "if"); }
    explicit CIfNode(CTokenSource& source);
    explicit CIfNode(CScriptReader& reader) : CCompositeNode(kNodeIf) {}
    CScriptNode* Begin(CScriptExecState& state) override;
};

class CControlNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next)
    {
        return CWhileNode::CanStart(next) || CIfNode::CanStart(next) || CJumpNode::CanStart(next);
    }
    explicit CControlNode(CTokenSource& source);
    explicit CControlNode(CScriptReader& reader) : CCompositeNode(kNodeControl) {}
    CScriptNode* Begin(CScriptExecState& state) override;
};

class CAssignNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next) { return next.GetKind() == kTokIdent; }
    explicit CAssignNode(CTokenSource& source);
    explicit CAssignNode(CScriptReader& reader) : CCompositeNode(kNodeAssign) {}
    CScriptNode* Step(CScriptExecState& state) override;
};

class CBlockNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next) { return SameText(next.GetText(), "{"); }
    explicit CBlockNode(CTokenSource& source);
    explicit CBlockNode(CScriptReader& reader) : CCompositeNode(kNodeBlock) {}
    CScriptNode* Begin(CScriptExecState& state) override;
    CScriptNode* Step(CScriptExecState& state) override;

private:
    int m_nNext = 1;
};
