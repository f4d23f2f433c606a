/*
 * Groups windows under one owner and passes input, drawing and state changes on to them, in two
 * forms. A container keeps its children in the order they were added: drawing runs from the oldest
 * to the newest, so newer ones lie on top, while Escape searches from the newest back. The root
 * container only forwards and keeps its own state untouched. A stack has a fixed number of slots
 * that share one position and state, and only its front window receives mouse input.
 */
#include "client/ui/Container.h"

#include "client/world/CharData.h"

namespace {
// Windows that Escape and the close-all leave alone: the in-game HUD and the chat window.
constexpr int kHudId = 118;
constexpr int kChatId = 2;
// Escape skips these ids (4, 42 and 69 are kept from the table; no window uses them).
constexpr int kEscapeExceptions[] = {kHudId, kChatId, 4, 42, 69};

// A window that is closing counts as down, so Escape and the close-all do not act on it twice.
bool IsUp(const CWndBase* w) { return w->GetState() == kWndOpening || w->GetState() == kWndOpen; }
}  // namespace

CWndContainer::CWndContainer() : CWndBase(kRootId, nullptr, 800, 0, 800, 0) {}

CWndContainer::CWndContainer(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY)
    : CWndBase(id, spriteFile, openX, openY, closedX, closedY)
{
}

CWndContainer::~CWndContainer() { DeleteChildren(); }

void CWndContainer::DeleteChildren()
{
    // Newest first, so a child never outlives one added after it.
    for (int i = m_nCount - 1; i >= 0; --i)
        m_apChildren[size_t(i)].reset();
    m_nCount = 0;
}

// Each child flips from its own state, so children in mixed states stay mixed. SetState is the
// call that brings them all to one state.
void CWndContainer::Toggle()
{
    if (!IsRoot())
        CWndBase::Toggle();
    for (int i = 0; i < m_nCount; ++i)
        m_apChildren[size_t(i)]->Toggle();
}

void CWndContainer::SetState(int state)
{
    if (!IsRoot())
        CWndBase::SetState(state);
    for (int i = 0; i < m_nCount; ++i)
        m_apChildren[size_t(i)]->SetState(state);
}

int CWndContainer::OnLButtonDblClk(int x, int y)
{
    return Route(true, [x, y](CWndBase* w) { return w->OnLButtonDblClk(x, y); });
}

int CWndContainer::OnLButtonDown(int x, int y)
{
    return Route(true, [x, y](CWndBase* w) { return w->OnLButtonDown(x, y); });
}

int CWndContainer::OnLButtonUp(int x, int y)
{
    return Route(true, [x, y](CWndBase* w) { return w->OnLButtonUp(x, y); });
}

int CWndContainer::OnRButtonDown(int x, int y)
{
    return Route(false, [x, y](CWndBase* w) { return w->OnRButtonDown(x, y); });
}

int CWndContainer::OnMouseMove(int x, int y)
{
    return Route(false, [x, y](CWndBase* w) { return w->OnMouseMove(x, y); });
}

int CWndContainer::OnRButtonUp(int x, int y)
{
    return Route(false, [x, y](CWndBase* w) { return w->OnRButtonUp(x, y); });
}

void CWndContainer::Draw(const CDrawTarget* target)
{
    CWndBase::Draw(target);
    for (int i = 0; i < m_nCount; ++i)
        m_apChildren[size_t(i)]->Draw(target);
}

CWndBase* CWndContainer::Refresh()
{
    RefreshChildren();
    return this;
}

void CWndContainer::RefreshChildren()
{
    for (int i = 0; i < m_nCount; ++i)
        m_apChildren[size_t(i)]->Refresh();
}

// The container itself is returned even when the child was null or dropped, so the result does not
// tell whether it was added.
CWndBase* CWndContainer::AddChild(std::unique_ptr<CWndBase> child)
{
    // A child beyond the 128th goes out of scope here: destroyed, not leaked.
    if (child && m_nCount < kMaxChildren)
        m_apChildren[size_t(m_nCount++)] = std::move(child);
    return this;
}

// Looks at direct children only and returns the first match, so a second child with the same id
// cannot be reached this way.
CWndBase* CWndContainer::FindChild(int id)
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_apChildren[size_t(i)]->GetId() == id)
            return m_apChildren[size_t(i)].get();
    return nullptr;
}

CWndBase* CWndContainer::OnOpen()
{
    for (int i = 0; i < m_nCount; ++i)
        m_apChildren[size_t(i)]->OnOpen();
    return this;
}

int CWndContainer::OnEscape()
{
    if (!IsRoot())
        Toggle();
    // One Escape goes to one child: the most recently added one that is up and not excepted. The
    // windows below it wait for the next key press.
    for (int i = m_nCount - 1; i >= 0; --i) {
        CWndBase* child = m_apChildren[size_t(i)].get();
        bool excepted = false;
        for (int id : kEscapeExceptions)
            excepted = excepted || child->GetId() == id;
        if (excepted || !IsUp(child))
            continue;
        return child->OnEscape();
    }
    return 0;
}

// Only children that are up are touched, so unlike Toggle this cannot open a closed one. The
// exceptions are the HUD and the chat alone, fewer than for Escape.
void CWndContainer::CloseAll()
{
    if (!IsRoot())
        CWndBase::SetState(kWndClosing);
    for (int i = 0; i < m_nCount; ++i) {
        CWndBase* child = m_apChildren[size_t(i)].get();
        if (IsUp(child) && child->GetId() != kHudId && child->GetId() != kChatId)
            child->SetState(kWndClosing);
    }
}

// Leaves out the same two windows as CloseAll.
int CWndContainer::IsAnyChildOpen() const
{
    for (int i = 0; i < m_nCount; ++i) {
        const CWndBase* child = m_apChildren[size_t(i)].get();
        if (IsUp(child) && child->GetId() != kHudId && child->GetId() != kChatId)
            return 1;
    }
    return 0;
}

void CWndContainer::SetInventoryLock(int flag)
{
    // The lowest bit of the class code picks the second window: class 3 gives 201 and class 4
    // gives 200. An id without a window is skipped.
    const int ids[] = {4, 200 + ((g_nMyClass & 1) ? 1 : 0)};
    for (int id : ids)
        if (CWndBase* w = FindChild(id))
            w->SetLocked(flag);
}

// A negative capacity becomes 0. Both vectors are sized from m_nCapacity, so that member must be
// declared before them, because members are initialized in order of declaration.
CWndStack::CWndStack(int capacity, int id, int openX, int openY, int closedX, int closedY)
    : CWndBase(id, nullptr, openX, openY, closedX, closedY), m_nCapacity(capacity > 0 ? capacity : 0),
      m_apWindows(size_t(m_nCapacity)), m_anOrder(size_t(m_nCapacity))
{
    // The order array lists every slot once, front first. Windows stay in their slots and only
    // this list is rearranged.
    for (int i = 0; i < m_nCapacity; ++i)
        m_anOrder[size_t(i)] = i;
    m_nOpenDelay = 0;
    m_nCloseDelay = 25;
}

CWndStack::~CWndStack() = default;

// Null when the stack has no slots or the front slot is empty. Mouse input is then ignored, even
// if a slot behind it holds a window.
CWndBase* CWndStack::GetFront() const { return m_nCapacity > 0 ? m_apWindows[size_t(m_anOrder[0])].get() : nullptr; }

int CWndStack::OnLButtonDblClk(int x, int y) { CWndBase* w = GetFront(); return w ? w->OnLButtonDblClk(x, y) : 0; }
int CWndStack::OnLButtonDown(int x, int y) { CWndBase* w = GetFront(); return w ? w->OnLButtonDown(x, y) : 0; }
int CWndStack::OnRButtonDown(int x, int y) { CWndBase* w = GetFront(); return w ? w->OnRButtonDown(x, y) : 0; }
int CWndStack::OnMouseMove(int x, int y) { CWndBase* w = GetFront(); return w ? w->OnMouseMove(x, y) : 0; }
int CWndStack::OnRButtonUp(int x, int y) { CWndBase* w = GetFront(); return w ? w->OnRButtonUp(x, y) : 0; }
int CWndStack::OnLButtonUp(int x, int y) { CWndBase* w = GetFront(); return w ? w->OnLButtonUp(x, y) : 0; }

// Moves the slots in front of the chosen one back by one: with the order 0, 1, 2, 3, bringing 2
// forward gives 2, 0, 1, 3. A slot that is not listed changes nothing.
void CWndStack::BringToFront(int slot)
{
    for (int i = 0; i < m_nCapacity; ++i) {
        if (m_anOrder[size_t(i)] != slot)
            continue;
        for (int j = i; j > 0; --j)
            m_anOrder[size_t(j)] = m_anOrder[size_t(j - 1)];
        m_anOrder[0] = slot;
        return;
    }
}

void CWndStack::Draw(const CDrawTarget* target)
{
    Update();
    // Drawn from back to front, so the front window ends up on top. The stack's position and state
    // are forced on each window just before its draw, so a change made to a single window does not
    // last.
    for (int i = m_nCapacity - 1; i >= 0; --i) {
        CWndBase* w = m_apWindows[size_t(m_anOrder[size_t(i)])].get();
        if (!w)
            continue;
        w->SetPos(m_nX, m_nY);
        w->SetState(m_nState);
        w->Draw(target);
    }
}

CWndBase* CWndStack::Refresh()
{
    for (auto& w : m_apWindows)
        if (w)
            w->Refresh();
    return this;
}

CWndBase* CWndStack::OnOpen()
{
    for (auto& w : m_apWindows)
        if (w)
            w->OnOpen();
    return this;
}
