// Windows that own other windows: the container (the root of each owner and the
// base of every edit window) and the z-ordered window stack.
#pragma once

#include "client/ui/Window.h"

#include <memory>
#include <vector>

class CWndContainer : public CWndBase {
public:
    static constexpr int kMaxChildren = 128;
    static constexpr int kRootId = 1;

    // The root container: id 1, no sprite, at (800, 0).
    CWndContainer();
    CWndContainer(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY);
    ~CWndContainer() override;

    void Toggle() override;
    void SetState(int state) override;
    // Clicks go to the children that are not closed, last added first.
    int OnLButtonDblClk(int x, int y) override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    // Right-button events and moves reach closed children too.
    int OnRButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnRButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override;
    // Owns the child; with 128 children held the child offered is destroyed.
    CWndBase* AddChild(std::unique_ptr<CWndBase> child) override;
    // The first direct child with that id, or null.
    CWndBase* FindChild(int id) override;
    CWndBase* OnOpen() override;
    int OnEscape() override;

    // AddChild for an owner that keeps the child's type: the child, or null when
    // it was refused (and destroyed).
    template <class T>
    T* Add(std::unique_ptr<T> child)
    {
        T* raw = child.get();
        if (!raw || m_nCount >= kMaxChildren)
            return nullptr;
        AddChild(std::move(child));
        return raw;
    }

    void RefreshChildren();
    void CloseAll();
    int IsAnyChildOpen() const;
    // Locks the inventory window (4) and the inventory of the own character's sex (200 + odd class code).
    void SetInventoryLock(int flag);
    int GetChildCount() const { return m_nCount; }
    CWndBase* GetChild(int index) const { return index >= 0 && index < m_nCount ? m_apChildren[size_t(index)].get() : nullptr; }
    // Deletes every child (the owner rebuilds its windows).
    void DeleteChildren();

protected:
    bool IsRoot() const { return m_nId == kRootId; }
    // Offers the event to the children from the last added; skipClosed leaves out state 0.
    template <class Fn>
    int Route(bool skipClosed, Fn fn)
    {
        for (int i = m_nCount - 1; i >= 0; --i) {
            CWndBase* child = m_apChildren[size_t(i)].get();
            if (skipClosed && child->GetState() == kWndClosed)
                continue;
            if (fn(child))
                return 1;
        }
        return 0;
    }

    std::unique_ptr<CWndBase> m_apChildren[kMaxChildren];
    int32_t m_nCount = 0;
};

// Windows shown at one place, one in front; the mouse goes to the front one.
class CWndStack : public CWndBase {
public:
    CWndStack(int capacity, int id, int openX, int openY, int closedX, int closedY);
    ~CWndStack() override;

    void Toggle() override { CWndBase::Toggle(); }
    int OnLButtonDblClk(int x, int y) override;
    int OnLButtonDown(int x, int y) override;
    int OnRButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnRButtonUp(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    // Moves the slot index to the front; an index not in the order changes nothing.
    void BringToFront(int slot) override;
    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override;
    CWndBase* OnOpen() override;

    int GetCapacity() const { return m_nCapacity; }
    int GetOrder(int position) const { return position >= 0 && position < m_nCapacity ? m_anOrder[size_t(position)] : -1; }
    CWndBase* GetFront() const;

private:
    int32_t m_nCapacity;
    std::vector<std::unique_ptr<CWndBase>> m_apWindows;
    std::vector<int32_t> m_anOrder;
};
