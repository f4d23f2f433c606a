// The syntax tree of a script. Every grammar construct is a node class whose
// parsing constructor parses it from a token source (backtracking: a construct
// that does not match gives its tokens back), whose reading constructor rebuilds
// it from the compiled form, and whose Begin/Step run it a frame at a time.
#pragma once

#include "client/script/ScriptLexer.h"
#include "client/text/ObjectList.h"
#include "client/text/StrBuf.h"

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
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

// Nodes and tokens are many and small, made and freed by the hundred thousand
// per script: they come from one pool of size classes instead of the heap.
void* AllocScriptObject(size_t size);
void FreeScriptObject(void* object, size_t size);

class CScriptNode : public CListItem {
public:
    ~CScriptNode() override = default;
    static void* operator new(size_t size) { return AllocScriptObject(size); }
    static void operator delete(void* object, size_t size) { FreeScriptObject(object, size); }
    // The list item's type query stays reachable beside the expression type.
    using CListItem::GetType;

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
    explicit CTokenNode(CScriptReader& reader);

    void GiveBack(CTokenSource& source) override;
    const CScriptToken* GetToken() const override { return m_pToken.get(); }
    void Write(CScriptCompiler& compiler) override;
    int GetTokenKind() const override { return m_pToken ? m_pToken->GetKind() : m_nTokenKind; }
    uint16_t GetSymbol() const override { return m_wSymbol; }
    uint16_t GetNumber() const override { return m_wNumber; }
    const char* GetText() const override
    {
        if (m_pToken)
            return m_pToken->GetText();
        return m_pString ? m_pString->GetText() : m_szShort;
    }
    int EvalInt(CScriptExecState& state) override;
    const CStrBuf* EvalString(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override;

private:
    // Small fields first: they fill the space behind the node's flags.
    int16_t m_nTokenKind = kTokEnd;
    uint16_t m_wSymbol = 0;
    uint16_t m_wNumber = 0;
    std::unique_ptr<CScriptToken> m_pToken;
    // A loaded leaf's text: a string literal's (the value it evaluates to) and any
    // long one in the buffer, the short ones (operators) in the leaf itself.
    std::unique_ptr<CStrBuf> m_pString;
    char m_szShort[8] = {};
};

// The children of a composite, in the order they were added; owns them. The first
// child is kept in the list itself, the others in an array from the node pool that
// doubles as it fills: most constructs have one child or three.
class CChildList {
public:
    CChildList() = default;
    ~CChildList();
    CChildList(const CChildList&) = delete;
    CChildList& operator=(const CChildList&) = delete;

    void Add(std::unique_ptr<CScriptNode> node);
    CScriptNode* GetChild(int index) const
    {
        if (index < 0 || index >= m_nCount)
            return nullptr;
        return index == 0 ? m_pFirst : m_ppRest[index - 1];
    }
    int GetCount() const { return m_nCount; }
    std::unique_ptr<CScriptNode> PopNewest();

private:
    static constexpr int kFirstRoom = 2;
    CScriptNode* m_pFirst = nullptr;
    CScriptNode** m_ppRest = nullptr;
    int m_nCount = 0;
    int m_nRestRoom = 0;
};

class CCompositeNode : public CScriptNode {
public:
    void GiveBack(CTokenSource& source) override;
    void Write(CScriptCompiler& compiler) override;
    CScriptNode* GetChild(int index) const override { return m_Children.GetChild(index); }
    int GetChildCount() const { return m_nChildCount; }
    // Reading: the children after the count, then the shape of a node of the kind;
    // false when the input ended, a kind was unknown, the tree went too deep, a
    // child was not whole or the shape is not the grammar's.
    template <int Kind>
    bool ReadChildren(CScriptReader& reader, int count);

protected:
    explicit CCompositeNode(uint8_t kind) : CScriptNode(kind) {}

    // Parsing: creates the child from the source; a match is added (true), a
    // failure gives its tokens back and is deleted. A construct whose first token
    // cannot be the next one is not made at all: it would give everything back.
    template <typename T, typename... Args>
    bool Try(CTokenSource& source, Args&&... args);
    bool TryText(CTokenSource& source, const char* text);
    bool TryKind(CTokenSource& source, int kind);
    // Takes the newest child out again and gives back its tokens.
    void Untry(CTokenSource& source);
    // The first character of the operator under child 1 (the operator node's leaf).
    char OperatorChar() const;
    const char* OperatorText() const;

    int m_nChildCount = 0;
    CChildList m_Children;
};

class CUnitNode : public CCompositeNode {
public:
    explicit CUnitNode(CTokenSource& source);
    explicit CUnitNode(CScriptReader& reader);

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
};

class CProcNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, "proc");
    }
    explicit CProcNode(CTokenSource& source);
    explicit CProcNode(CScriptReader& reader) : CCompositeNode(kNodeProc) {}
    void Write(CScriptCompiler& compiler) override;
    CScriptNode* Begin(CScriptExecState& state) override;
    CScriptNode* Step(CScriptExecState& state) override;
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
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, "int") || SameText(t, "string");
    }
    explicit CTypeNode(CTokenSource& source);
    explicit CTypeNode(CScriptReader& reader);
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
    CScriptNode* Step(CScriptExecState& state) override { return m_pParent; }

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
    CScriptNode* Begin(CScriptExecState& state) override { return this; }
    CScriptNode* Step(CScriptExecState& state) override;
};

// The operator chains share one shape: left [operator right].
class CLogicNode : public CCompositeNode {
public:
    explicit CLogicNode(CTokenSource& source);
    explicit CLogicNode(CScriptReader& reader) : CCompositeNode(kNodeLogic) {}
    int EvalInt(CScriptExecState& state) override;
    const CStrBuf* EvalString(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override;
};

// The four operator nodes: one leaf, the operator.
class COperatorNode : public CCompositeNode {
protected:
    COperatorNode(CTokenSource& source, uint8_t kind, std::initializer_list<const char*> operators);
    COperatorNode(CScriptReader& reader, uint8_t kind) : CCompositeNode(kind) {}
};

class CLogicOpNode : public COperatorNode {
public:
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, "&&") || SameText(t, "||");
    }
    explicit CLogicOpNode(CTokenSource& source) : COperatorNode(source, kNodeLogicOp, {"&&", "||"}) {}
    explicit CLogicOpNode(CScriptReader& reader) : COperatorNode(reader, kNodeLogicOp) {}
};

class CCompareNode : public CCompositeNode {
public:
    explicit CCompareNode(CTokenSource& source);
    explicit CCompareNode(CScriptReader& reader) : CCompositeNode(kNodeCompare) {}
    int EvalInt(CScriptExecState& state) override;
    const CStrBuf* EvalString(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override;
};

class CCompareOpNode : public COperatorNode {
public:
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, ">") || SameText(t, ">=") || SameText(t, "==") || SameText(t, "<=") || SameText(t, "<") || SameText(t, "!=");
    }
    explicit CCompareOpNode(CTokenSource& source)
        : COperatorNode(source, kNodeCompareOp, {">", ">=", "==", "<=", "<", "!="})
    {
    }
    explicit CCompareOpNode(CScriptReader& reader) : COperatorNode(reader, kNodeCompareOp) {}
};

class CAddNode : public CCompositeNode {
public:
    explicit CAddNode(CTokenSource& source);
    explicit CAddNode(CScriptReader& reader) : CCompositeNode(kNodeAdd) {}
    int EvalInt(CScriptExecState& state) override;
    const CStrBuf* EvalString(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override;
};

class CAddOpNode : public COperatorNode {
public:
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, "+") || SameText(t, "-");
    }
    explicit CAddOpNode(CTokenSource& source) : COperatorNode(source, kNodeAddOp, {"+", "-"}) {}
    explicit CAddOpNode(CScriptReader& reader) : COperatorNode(reader, kNodeAddOp) {}
};

class CMulNode : public CCompositeNode {
public:
    explicit CMulNode(CTokenSource& source);
    explicit CMulNode(CScriptReader& reader) : CCompositeNode(kNodeMul) {}
    int EvalInt(CScriptExecState& state) override;
    const CStrBuf* EvalString(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override;
};

class CMulOpNode : public COperatorNode {
public:
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, "*") || SameText(t, "/");
    }
    explicit CMulOpNode(CTokenSource& source) : COperatorNode(source, kNodeMulOp, {"*", "/"}) {}
    explicit CMulOpNode(CScriptReader& reader) : COperatorNode(reader, kNodeMulOp) {}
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
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, "(");
    }
    explicit CParenNode(CTokenSource& source);
    explicit CParenNode(CScriptReader& reader) : CCompositeNode(kNodeParen) {}
    int EvalInt(CScriptExecState& state) override;
    const CStrBuf* EvalString(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override;
};

class CCallNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, "call");
    }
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

class CControlNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, "while") || SameText(t, "if") || SameText(t, "return") || SameText(t, "break") || SameText(t, "continue");
    }
    explicit CControlNode(CTokenSource& source);
    explicit CControlNode(CScriptReader& reader) : CCompositeNode(kNodeControl) {}
    CScriptNode* Begin(CScriptExecState& state) override;
    CScriptNode* Step(CScriptExecState& state) override { return m_pParent; }
};

class CJumpNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, "return") || SameText(t, "break") || SameText(t, "continue");
    }
    explicit CJumpNode(CTokenSource& source);
    explicit CJumpNode(CScriptReader& reader);
    void Write(CScriptCompiler& compiler) override;
    CScriptNode* Begin(CScriptExecState& state) override;
    CScriptNode* Step(CScriptExecState& state) override { return m_pParent; }
    int GetLetter() const { return m_nLetter; }

private:
    int m_nLetter = 0;
};

class CWhileNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, "while");
    }
    explicit CWhileNode(CTokenSource& source);
    explicit CWhileNode(CScriptReader& reader) : CCompositeNode(kNodeWhile) {}
    CScriptNode* Begin(CScriptExecState& state) override { return this; }
    CScriptNode* Step(CScriptExecState& state) override;
};

class CIfNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, "if");
    }
    explicit CIfNode(CTokenSource& source);
    explicit CIfNode(CScriptReader& reader) : CCompositeNode(kNodeIf) {}
    CScriptNode* Begin(CScriptExecState& state) override;
    CScriptNode* Step(CScriptExecState& state) override { return m_pParent; }
};

class CAssignNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next) { return next.GetKind() == kTokIdent; }
    explicit CAssignNode(CTokenSource& source);
    explicit CAssignNode(CScriptReader& reader) : CCompositeNode(kNodeAssign) {}
    CScriptNode* Begin(CScriptExecState& state) override { return this; }
    CScriptNode* Step(CScriptExecState& state) override;
};

class CBlockNode : public CCompositeNode {
public:
    static bool CanStart(const CScriptToken& next)
    {
        const char* t = next.GetText();
        return SameText(t, "{");
    }
    explicit CBlockNode(CTokenSource& source);
    explicit CBlockNode(CScriptReader& reader) : CCompositeNode(kNodeBlock) {}
    CScriptNode* Begin(CScriptExecState& state) override;
    CScriptNode* Step(CScriptExecState& state) override;

private:
    int m_nNext = 1;
};
