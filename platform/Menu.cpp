// Window menus and the minimised icon: the program's side of them. There is no
// native system menu or task-bar icon to show them in.
#include "platform/Afx.h"
#include "platform/Core.h"

BOOL CMenu::AppendMenu(UINT flags, uintptr_t id, LPCSTR text) {
    Item item;
    item.flags = flags;
    if (!(flags & MF_SEPARATOR)) {
        item.id = id;
        item.text = text ? text : "";
    }
    m_aItems.push_back(std::move(item));
    return TRUE;
}

UINT CMenu::GetMenuItemID(int pos) const {
    if (pos < 0 || pos >= GetMenuItemCount()) return static_cast<UINT>(-1);
    return static_cast<UINT>(m_aItems[static_cast<size_t>(pos)].id);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    if (revert) {
        m_pSystemMenu.reset();
        return nullptr;
    }
    if (!m_pSystemMenu) m_pSystemMenu = std::make_unique<CMenu>();
    return m_pSystemMenu.get();
}

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

BOOL IsIconic(HWND hWnd) {
    const platform::core::Window* w = platform::core::Find(hWnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL DrawIcon(HDC dc, int, int, HICON icon) { return dc && icon ? TRUE : FALSE; }
