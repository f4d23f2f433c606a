// Parsing: every construct's constructor tries its parts in the grammar's order.
#include "client/script/ScriptNode.h"

#include "client/script/ScriptRunner.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#if BRAMWOLD_SCRIPT_HEAP
namespace {
// Cells by size class in 64 KB blocks that are kept for reuse. A class hands out
// the cells its nodes gave back first, then the untouched ones behind a cursor;
// once none of its cells is in use (a whole tree went), the cursor starts over at
// its first block, so the next tree is laid out in memory in the order it is
// built instead of over cells scattered in the order they were freed. Under the
// address sanitizer every object comes from the plain heap, so a stale node is caught.
class CScriptHeap {
public:
    // The size picks the cell: sizes round up to multiples of 8, so 33 to 40 bytes share class 5
    // and its 40-byte cells. From 505 bytes up the class reaches 64 and the object comes from the
    // plain heap.
    void* Allocate(size_t size)
    {
        size_t sizeClass = ClassOf(size);
        if (sizeClass >= kClasses)
            return ::operator new(size);
        SizeClass& c = m_aClasses[sizeClass];
        // The restarted cursor will pass over every cell again, so the free list must be emptied
        // with it; a cell left in both would be handed out twice.
        if (c.nLive == 0) {
            c.free.clear();
            c.nBlock = 0;
            c.nOffset = 0;
        }
        ++c.nLive;
        if (!c.free.empty()) {
            void* cell = c.free.back();
            c.free.pop_back();
            return cell;
        }
        const size_t cellSize = sizeClass * kGrain;
        // A cell never straddles two blocks: with 40-byte cells a block holds 1638 and its last 16
        // bytes stay unused. After a restart the next block may already exist, and then no new one
        // is made.
        if (c.nBlock < c.blocks.size() && c.nOffset + cellSize > kBlockSize) {
            ++c.nBlock;
            c.nOffset = 0;
        }
        if (c.nBlock == c.blocks.size()) {
            m_Blocks.push_back(std::make_unique<std::byte[]>(kBlockSize));
            c.blocks.push_back(m_Blocks.back().get());
            // Every cell can be given back at once: the free list never grows while it takes one.
            c.free.reserve(c.blocks.size() * (kBlockSize / cellSize));
            c.nOffset = 0;
        }
        void* cell = c.blocks[c.nBlock] + c.nOffset;
        c.nOffset += cellSize;
        return cell;
    }
    // The size must be the one given to Allocate: nothing is stored beside the cell, so the size
    // alone tells its class and whether the plain heap owns it.
    void Free(void* object, size_t size)
    {
        size_t sizeClass = ClassOf(size);
        if (sizeClass >= kClasses) {
            ::operator delete(object);
            return;
        }
        SizeClass& c = m_aClasses[sizeClass];
        c.free.push_back(object);
        --c.nLive;
    }

private:
    static constexpr size_t kGrain = 8;
    static constexpr size_t kClasses = 64;
    static constexpr size_t kBlockSize = 64 * 1024;

    // An empty object still takes a cell of the smallest class.
    static size_t ClassOf(size_t size) { return size == 0 ? 1 : (size + kGrain - 1) / kGrain; }

    struct SizeClass {
        std::vector<void*> free;
        std::vector<std::byte*> blocks;
        // The next untouched cell: a block of `blocks` and an offset in it.
        size_t nBlock = 0;
        size_t nOffset = 0;
        size_t nLive = 0;
    };

    SizeClass m_aClasses[kClasses];
    std::vector<std::unique_ptr<std::byte[]>> m_Blocks;
};

// Never destroyed: a tree still alive at exit is freed into it after every static.
CScriptHeap& ScriptHeap()
{
    static auto* heap = new CScriptHeap();
    return *heap;
}
}  // namespace

void* AllocScriptObject(size_t size) { return ScriptHeap().Allocate(size); }

void FreeScriptObject(void* object, size_t size) { ScriptHeap().Free(object, size); }
#else
void* AllocScriptObject(size_t size) { return ::operator new(size); }

void FreeScriptObject(void* object, size_t size) { ::operator delete(object); }
#endif

// ---- Token leaves ------------------------------------------------------------------------------

CTokenNode::CTokenNode(CTokenSource& source, int kind) : CScriptNode(kNodeToken), m_bParsed(1)
{
    // The token is taken before it is checked and kept even on a mismatch, so that the caller can
    // have the failed leaf give it back.
    m_Held.pToken = source.Take().release();
    m_bOk = m_Held.pToken->GetKind() == kind;
}

CTokenNode::CTokenNode(CTokenSource& source, const char* text) : CScriptNode(kNodeToken), m_bParsed(1)
{
    m_Held.pToken = source.Take().release();
    m_bOk = SameText(m_Held.pToken->GetText(), text);
}

CTokenNode::~CTokenNode()
{
    if (m_bParsed)
        delete m_Held.pToken;
}

void CTokenNode::GiveBack(CTokenSource& source)
{
    // Nulling the pointer hands ownership over, so the destructor that follows deletes nothing and
    // a second call does nothing.
    if (m_bParsed && m_Held.pToken)
        source.GiveBack(std::unique_ptr<CScriptToken>(std::exchange(m_Held.pToken, nullptr)));
}

// ---- Composites --------------------------------------------------------------------------------

CChildList::~CChildList()
{
    if (!m_wRoom) {
        delete (m_nCount ? m_Children.pOne : nullptr);
        return;
    }
    for (int i = 0; i < m_nCount; ++i)
        delete m_Children.ppMany[i];
    if (!g_pScriptArena)
        FreeScriptObject(m_Children.ppMany, sizeof(CScriptNode*) * Room());
}

CScriptNode* CChildList::GetChild(int index) const
{
    if (index < 0)
        return nullptr;
    for (int i = 0; i < m_nCount; ++i) {
        CScriptNode* child = At(i);
        if (child->IsHidden())
            continue;
        if (index-- == 0)
            return child;
    }
    return nullptr;
}

CScriptNode* CChildList::PopNewest()
{
    if (m_nCount == 0)
        return nullptr;
    --m_nCount;
    if (!m_wRoom)
        return std::exchange(m_Children.pOne, nullptr);
    return m_Children.ppMany[m_nCount];
}

void CCompositeNode::DisposeArenaChildren()
{
    for (int i = 0; i < m_Children.GetCount(); ++i) {
        CScriptNode* child = m_Children.At(i);
        // Every node but a token leaf is a composite.
        if (child->GetKind() != kNodeToken)
            static_cast<CCompositeNode*>(child)->DisposeArenaChildren();
        // Each child's own list is already forgotten when its destructor runs, so that destructor
        // cannot delete the grandchildren a second time.
        child->~CScriptNode();
    }
    // Without this the list's destructor would delete the destroyed children again.
    m_Children.Forget();
}

// ---- The arena of a read unit --------------------------------------------------------------------

namespace {
constexpr size_t kArenaBlock = 1 << 20;
// Blocks kept between units: enough for the largest units read here.
constexpr size_t kKeptArenaBlocks = 64;

std::vector<std::byte*>& KeptArenaBlocks()
{
    static auto* blocks = new std::vector<std::byte*>();
    return *blocks;
}
}  // namespace

CScriptArena::~CScriptArena()
{
    for (CStrBuf* text : m_Texts)
        text->~CStrBuf();
    std::vector<std::byte*>& kept = KeptArenaBlocks();
    for (std::byte* block : m_Blocks) {
        if (kept.size() < kKeptArenaBlocks)
            kept.push_back(block);
        else
            ::operator delete(block);
    }
    for (auto& [object, size] : m_Large)
        ::operator delete(object);
}

const CStrBuf* CScriptArena::MakeText(const char* text)
{
    // The entry first: the text is never left without its destruction.
    m_Texts.push_back(nullptr);
    CStrBuf* made;
    try {
        made = ::new (Allocate(sizeof(CStrBuf))) CStrBuf();
    } catch (...) {
        m_Texts.pop_back();
        throw;
    }
    m_Texts.back() = made;
    made->Assign(text);
    return made;
}

void* CScriptArena::AllocateSlow(size_t size)
{
    if (!BRAMWOLD_SCRIPT_HEAP || size > kArenaBlock / 4) {
        // The entry first: the object is never left unowned.
        m_Large.emplace_back(nullptr, size);
        try {
            m_Large.back().first = static_cast<std::byte*>(::operator new(size));
        } catch (...) {
            m_Large.pop_back();
            throw;
        }
        return m_Large.back().first;
    }
    // The rest of the current block is given up: with 96 bytes left, a request for 120 starts a
    // new block and the 96 stay unused.
    std::vector<std::byte*>& kept = KeptArenaBlocks();
    m_Blocks.push_back(nullptr);
    if (!kept.empty()) {
        m_Blocks.back() = kept.back();
        kept.pop_back();
    } else {
        try {
            // Left unfilled: every node is written whole by its constructor.
            m_Blocks.back() = static_cast<std::byte*>(::operator new(kArenaBlock));
        } catch (...) {
            m_Blocks.pop_back();
            throw;
        }
    }
    std::byte* block = m_Blocks.back();
    m_pNext = block + size;
    m_pEnd = block + kArenaBlock;
    return block;
}

// Called by Add when the array is full or the single child must move into one. Starting at 3, the
// room doubles up to 24576; the next doubling asks for 49152, which RoomFor rounds to 65536 and
// RoomCode stores as 0x8010.
void CChildList::Grow(size_t wanted)
{
    const size_t room = RoomFor(wanted);
    CScriptArena* arena = g_pScriptArena;
    auto* grown = static_cast<CScriptNode**>(arena ? arena->Allocate(sizeof(CScriptNode*) * room)
                                                   : AllocScriptObject(sizeof(CScriptNode*) * room));
    if (m_wRoom) {
        std::memcpy(grown, m_Children.ppMany, sizeof(CScriptNode*) * static_cast<size_t>(m_nCount));
        // Room() still reads the old code here, so m_wRoom may change only after this.
        if (!arena)
            FreeScriptObject(m_Children.ppMany, sizeof(CScriptNode*) * Room());
    } else if (m_nCount) {
        grown[0] = m_Children.pOne;
    }
    m_Children.ppMany = grown;
    m_wRoom = RoomCode(room);
}


// Children return their tokens newest first, the reverse of the order they were taken in, and each
// is deleted once it has done so. The node is left empty.
void CCompositeNode::GiveBack(CTokenSource& source)
{
    while (std::unique_ptr<CScriptNode> child = PopNewestChild())
        child->GiveBack(source);
}

// On true the child is linked and its tokens stay consumed; on false the tokens it took have been
// given back, which lets callers chain alternatives with ||.
template <typename T, typename... Args>
bool CCompositeNode::Try(CTokenSource& source, Args&&... args)
{
    constexpr bool composite = std::is_base_of_v<CCompositeNode, T>;
    if constexpr (requires(const CScriptToken& next) { T::CanStart(next); })
        if (const CScriptToken* next = source.Peek(); next && !T::CanStart(*next))
            return false;
    // Composites alone count as levels. A refused Enter returns before any token is taken and
    // without a matching Leave.
    if constexpr (composite)
        if (!source.Enter())
            return false;
    auto child = std::make_unique<T>(source, std::forward<Args>(args)...);
    if constexpr (composite)
        source.Leave();
    if (child->IsOk()) {
        child->SetParent(this);
        AddChild(std::move(child));
        return true;
    }
    child->GiveBack(source);
    return false;
}

bool CCompositeNode::TryText(CTokenSource& source, const char* text)
{
    if (const CScriptToken* next = source.Peek(); next && !SameText(next->GetText(), text))
        return false;
    return Try<CTokenNode>(source, text);
}

bool CCompositeNode::TryOneOf(CTokenSource& source, ScriptWords words)
{
    for (const char* word : words)
        if (TryText(source, word))
            return true;
    return false;
}

bool CCompositeNode::TryKind(CTokenSource& source, int kind)
{
    if (const CScriptToken* next = source.Peek(); next && next->GetKind() != kind)
        return false;
    return Try<CTokenNode>(source, kind);
}

void CCompositeNode::Untry(CTokenSource& source)
{
    if (std::unique_ptr<CScriptNode> child = PopNewestChild())
        child->GiveBack(source);
}

// In a chain child 0 is the left operand, child 1 the operator node and child 2 the right operand.
// A missing operator yields an empty text, never null.
const char* CCompositeNode::OperatorText() const
{
    CScriptNode* op = GetChild(1);
    CScriptNode* leaf = op ? op->GetChild(0) : nullptr;
    const char* text = leaf ? leaf->GetText() : nullptr;
    return text ? text : "";
}

// Gives the terminating zero when there is no operator. One character cannot tell > from >=, so
// comparisons need the whole text.
char CCompositeNode::OperatorChar() const { return OperatorText()[0]; }

// ---- Constructs --------------------------------------------------------------------------------

CUnitNode::CUnitNode(CTokenSource& source) : CCompositeNode(kNodeUnit)
{
    if (!source.Enter())
        return;
    if (Try<CProcNode>(source)) {
        while (Try<CProcNode>(source)) {
        }
        m_bOk = TryText(source, ";");
    }
    source.Leave();
}

CProcNode::CProcNode(CTokenSource& source) : CCompositeNode(kNodeProc)
{
    // The && chain stops at the first part that fails and leaves the earlier ones as children; the
    // Try that made this node then gives them back. An empty parameter list is still a child, so
    // the body is at position 5.
    m_bOk = TryText(source, "proc") && TryKind(source, kTokIdent) && TryText(source, "(") &&
            Try<CParamListNode>(source) && TryText(source, ")") && Try<CStatementNode>(source);
}

CParamListNode::CParamListNode(CTokenSource& source) : CCompositeNode(kNodeParamList)
{
    // An empty list is a match. Each comma demands a name after it, so a trailing comma fails the
    // list.
    m_bOk = 1;
    if (!TryKind(source, kTokIdent))
        return;
    while (TryText(source, ","))
        if (!TryKind(source, kTokIdent)) {
            m_bOk = 0;
            return;
        }
}

CTypeNode::CTypeNode(CTokenSource& source) : CCompositeNode(kNodeType)
{
    m_bOk = TryOneOf(source, kWords);
}

// The semicolon becomes a child of the statement, next to the construct it ends. Untry keeps the
// next alternative from being added behind a leftover child.
template <typename T>
bool CStatementNode::TryWithSemicolon(CTokenSource& source)
{
    if (!Try<T>(source))
        return false;
    if (TryText(source, ";"))
        return true;
    Untry(source);
    return false;
}

CStatementNode::CStatementNode(CTokenSource& source) : CCompositeNode(kNodeStatement)
{
    // A lone ; is an empty statement. CStatementNode has no CanStart, so at a closing brace it is
    // built, matches nothing and ends the block's loop.
    m_bOk = Try<CControlNode>(source) || Try<CBlockNode>(source) || TryText(source, ";") ||
            TryWithSemicolon<CDeclNode>(source) || TryWithSemicolon<CAssignNode>(source) ||
            TryWithSemicolon<CCallNode>(source);
}

CDeclNode::CDeclNode(CTokenSource& source) : CCompositeNode(kNodeDecl)
{
    m_bOk = Try<CTypeNode>(source) && TryKind(source, kTokIdent);
}

CLogicNode::CLogicNode(CTokenSource& source) : CChainNode(kNodeLogic)
{
    // The levels run logic, compare, add, mul, unary, and the deeper ones bind tighter. The right
    // operand is the rest of the chain at the same level: 1 + 2 + 3 keeps 1 in child 0 and a
    // nested node for 2 + 3 in child 2. An operator with no right operand fails the node.
    m_bOk = Try<CCompareNode>(source) && (!Try<CLogicOpNode>(source) || Try<CLogicNode>(source));
}

CCompareNode::CCompareNode(CTokenSource& source) : CChainNode(kNodeCompare)
{
    m_bOk = Try<CAddNode>(source) && (!Try<CCompareOpNode>(source) || Try<CCompareNode>(source));
}

CAddNode::CAddNode(CTokenSource& source) : CChainNode(kNodeAdd)
{
    m_bOk = Try<CMulNode>(source) && (!Try<CAddOpNode>(source) || Try<CAddNode>(source));
}

CMulNode::CMulNode(CTokenSource& source) : CChainNode(kNodeMul)
{
    m_bOk = Try<CUnaryNode>(source) && (!Try<CMulOpNode>(source) || Try<CMulNode>(source));
}

CUnaryNode::CUnaryNode(CTokenSource& source) : CCompositeNode(kNodeUnary)
{
    if (TryKind(source, kTokNumber) || Try<CParenNode>(source) || TryKind(source, kTokIdent)) {
        m_bOk = 1;
        return;
    }
    // After a prefix operator the operand must follow.
    static constexpr const char* kPrefixes[] = {"-", "!", "%"};
    // The operator is child 0 and its operand, itself a unary, child 1, so prefixes can be
    // stacked.
    if (TryOneOf(source, kPrefixes)) {
        m_bOk = Try<CUnaryNode>(source);
        return;
    }
    m_bOk = TryKind(source, kTokString);
}

CParenNode::CParenNode(CTokenSource& source) : CCompositeNode(kNodeParen)
{
    m_bOk = TryText(source, "(") && Try<CLogicNode>(source) && TryText(source, ")");
}

CCallNode::CCallNode(CTokenSource& source) : CCompositeNode(kNodeCall)
{
    m_bOk = TryText(source, "call") && TryKind(source, kTokIdent) && TryText(source, "(") &&
            Try<CArgListNode>(source) && TryText(source, ")");
}

// Defined here because m_pArgs needs the whole CVariableTable type, which the header only
// declares; the destructor below is here for the same reason.
CCallNode::CCallNode(CScriptReader& reader) : CCompositeNode(kNodeCall)
{
}

CCallNode::~CCallNode() = default;

CArgListNode::CArgListNode(CTokenSource& source) : CCompositeNode(kNodeArgList)
{
    // The commas stay in the list as children, so the arguments of call f(a, b) sit at positions 0
    // and 2.
    m_bOk = 1;
    if (!Try<CLogicNode>(source))
        return;
    while (TryText(source, ","))
        if (!Try<CLogicNode>(source)) {
            m_bOk = 0;
            return;
        }
}

CControlNode::CControlNode(CTokenSource& source) : CCompositeNode(kNodeControl)
{
    if (Try<CWhileNode>(source) || Try<CIfNode>(source)) {
        m_bOk = 1;
        return;
    }
    // A loop or a condition ends with its own body statement; only a jump needs a semicolon here.
    m_bOk = Try<CJumpNode>(source) && TryText(source, ";");
}

CJumpNode::CJumpNode(CTokenSource& source) : CCompositeNode(kNodeJump)
{
    m_bOk = TryOneOf(source, kWords);
}

CWhileNode::CWhileNode(CTokenSource& source) : CCompositeNode(kNodeWhile)
{
    m_bOk = TryText(source, "while") && Try<CParenNode>(source) && Try<CStatementNode>(source);
}

CIfNode::CIfNode(CTokenSource& source) : CCompositeNode(kNodeIf)
{
    if (!(TryText(source, "if") && Try<CParenNode>(source) && Try<CStatementNode>(source)))
        return;
    // An inner if looks for else before the outer one can: in if (a) if (b) x = 1; else x = 2; the
    // else belongs to (b). Its branch is child 4. An else with no statement after it fails the
    // whole node.
    m_bOk = !TryText(source, "else") || Try<CStatementNode>(source);
}

CAssignNode::CAssignNode(CTokenSource& source) : CCompositeNode(kNodeAssign)
{
    m_bOk = TryKind(source, kTokIdent) && TryText(source, "=") && Try<CLogicNode>(source);
}

CBlockNode::CBlockNode(CTokenSource& source) : CCompositeNode(kNodeBlock)
{
    if (!TryText(source, "{"))
        return;
    // Stops at the first statement that does not parse. Unless the closing brace comes next, the
    // block fails and everything in it is given back. An empty pair of braces matches.
    while (Try<CStatementNode>(source)) {
    }
    m_bOk = TryText(source, "}");
}
