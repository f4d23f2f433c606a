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

    int m_bOk = 0;
    uint8_t m_byKind = 0;
    CScriptNode* m_pParent = nullptr;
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
    const char* GetText() const override { return m_pToken ? m_pToken->GetText() : m_sText.c_str(); }
    int EvalInt(CScriptExecState& state) override;
    const CStrBuf* EvalString(CScriptExecState& state) override;
    int GetType(CScriptExecState& state) override;

private:
    std::unique_ptr<CScriptToken> m_pToken;
    int m_nTokenKind = kTokEnd;
    uint16_t m_wSymbol = 0;
    uint16_t m_wNumber = 0;
    // A loaded leaf's text; a string literal's also as the value it evaluates to.
    std::string m_sText;
    std::unique_ptr<CStrBuf> m_pString;
};

// The children of a composite, in the order they were added; owns them. Most
// constructs have at most three children: those are kept in the list itself.
class CChildList {
public:
    void Add(std::unique_ptr<CScriptNode> node)
    {
        if (!node)
            return;
        if (m_nCount < kInline)
            m_apFirst[m_nCount] = std::move(node);
        else
            m_More.push_back(std::move(node));
        ++m_nCount;
    }
    CScriptNode* GetChild(int index) const
    {
        if (index < 0 || index >= m_nCount)
            return nullptr;
        return index < kInline ? m_apFirst[index].get() : m_More[static_cast<size_t>(index - kInline)].get();
    }
    int GetCount() const { return m_nCount; }
    std::unique_ptr<CScriptNode> PopNewest();

private:
    static constexpr int kInline = 3;
    std::unique_ptr<CScriptNode> m_apFirst[kInline];
    std::vector<std::unique_ptr<CScriptNode>> m_More;
    int m_nCount = 0;
};

class CCompositeNode : public CScriptNode {
public:
    void GiveBack(CTokenSource& source) override;
    void Write(CScriptCompiler& compiler) override;
    CScriptNode* GetChild(int index) const override { return m_Children.GetChild(index); }
    int GetChildCount() const { return m_nChildCount; }
    // Reading: the children after the count; false when the input ended, a kind
    // was unknown, the tree went too deep or a child was not whole.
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

    CChildList m_Children;
    int m_nChildCount = 0;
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
        return std::strcmp(t, "proc") == 0;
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
        return std::strcmp(t, "int") == 0 || std::strcmp(t, "string") == 0;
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
        return std::strcmp(t, "&&") == 0 || std::strcmp(t, "||") == 0;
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
        return std::strcmp(t, ">") == 0 || std::strcmp(t, ">=") == 0 || std::strcmp(t, "==") == 0 || std::strcmp(t, "<=") == 0 || std::strcmp(t, "<") == 0 || std::strcmp(t, "!=") == 0;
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
        return std::strcmp(t, "+") == 0 || std::strcmp(t, "-") == 0;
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
        return std::strcmp(t, "*") == 0 || std::strcmp(t, "/") == 0;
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
        return std::strcmp(t, "(") == 0;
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
        return std::strcmp(t, "call") == 0;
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
        return std::strcmp(t, "while") == 0 || std::strcmp(t, "if") == 0 || std::strcmp(t, "return") == 0 || std::strcmp(t, "break") == 0 || std::strcmp(t, "continue") == 0;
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
        return std::strcmp(t, "return") == 0 || std::strcmp(t, "break") == 0 || std::strcmp(t, "continue") == 0;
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
        return std::strcmp(t, "while") == 0;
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
        return std::strcmp(t, "if") == 0;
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
        return std::strcmp(t, "{") == 0;
    }
    explicit CBlockNode(CTokenSource& source);
    explicit CBlockNode(CScriptReader& reader) : CCompositeNode(kNodeBlock) {}
    CScriptNode* Begin(CScriptExecState& state) override;
    CScriptNode* Step(CScriptExecState& state) override;

private:
    int m_nNext = 1;
};
