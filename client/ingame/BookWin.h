// The character book: a draggable frame (109) with tab buttons and one page at a
// time over it, the two state pages (110, 111) with tooltips over their figures,
// the learned-skill grid (112) and one skill's detail page (113). Every book
// window stands at the shared book position; the pages 12 right and 32 down of it.
#pragma once

#include "client/ingame/GameWindows.h"
#include "client/ingame/InventoryWin.h"

#include <cstdint>
#include <string>

class CImgButton;
class CWinScrollBar;
struct CCharRecord;

// The book's position, the page drawn last (0 before any) and the grid entry last pressed.
extern int g_nEbookX;
extern int g_nEbookY;
extern int g_nEbookPage;
extern int g_nEbookSkillEntry;

// The figures' texts of the state pages.
namespace booktext {
// A quality with its equipment bonus: "q + b", "q" or "q - |b|".
std::string Quality(int quality, int bonus);
// A combat value from its base and total: "v + (t-v)", "v" or "v - (v-t)"; the
// weakened forms end in " - 20".
std::string Combat(int base, int total, bool weakened);
// The job title of a class code and level; empty outside the table.
const char* JobTitle(int classCode, int level);
// name + six blanks + "CLASS" + grade, "(MASTER)" at grade 12.
std::string GradeLine(const char* name, int grade);
}  // namespace booktext

// The paging of a list shown a step of entries at a time (a grid's rows, or one
// skill): the first entry shown moves by steps, never below 0 nor past the count.
struct CListPager {
    explicit CListPager(int stepSize) : step(stepSize) {}
    void Up();
    void Down();
    // (first / count, (first + step) / count), both at most 1; (0, 0) without entries.
    void Ratios(float* first, float* last) const;
    // trunc(count x ratio) brought down to a step, within 0 .. count.
    void FromRatio(float ratio);
    // n brought down to a step, not below 0.
    void Set(int n);

    int32_t first = 0;
    int32_t count = 0;
    int32_t step;
};

// A child list whose scroll bar moves a CListPager.
class CPagedChildWnd : public CChildWnd {
public:
    CPagedChildWnd(int id, CWndBase* parent, int step) : CChildWnd(id, nullptr, parent, 0, 0), m_Pager(step) {}

    CWndBase* ScrollUp() override;
    CWndBase* ScrollDown() override;
    // The scroll bar's thumb: the shown entries as parts of the count.
    void GetThumbRange(float* first, float* last) const { m_Pager.Ratios(first, last); }
    // The first entry for a thumb fraction.
    void SetFirstFraction(float fraction) { m_Pager.FromRatio(fraction); }
    void GetScrollRatios(float* first, float* last) override { GetThumbRange(first, last); }
    int GetFirst() const { return m_Pager.first; }
    void SetFirst(int n) { m_Pager.Set(n); }
    int GetFirstRow() override { return GetFirst(); }
    void SetScrollRatio(float ratio) override { SetFirstFraction(ratio); }
    void SetFirstRow(int n) override { SetFirst(n); }

    int GetCount() const { return m_Pager.count; }

protected:
    POINT ParentPos() const { return m_pParent ? m_pParent->GetPos() : POINT{0, 0}; }

    CListPager m_Pager;
};

// A page of the book (the group page, 329, among them) stands at the book position
// plus (12, 32) and names itself the current page at every draw: the tab looks and
// the next tab command go by it. Pages derived from CEbookWin do this in PlacePage.
void PlaceBookPage(CWndBase& page);

// The learned-skill entry (0-59) of a category-relative entry of the skill page's
// category (120 first half, 122 second half), or -1: each half holds 30 entries.
int BookLearnedEntry(int entry);

class CEbookWin : public CDragDialog, public CGameWndSlots {
public:
    static constexpr int kPageDx = 12;
    static constexpr int kPageDy = 32;

    // The frame (109) with its tab buttons.
    CEbookWin();
    // A page of the book.
    CEbookWin(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY);

    void SetState(int state) override;
    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    int OnEscape() override;
    int GetCurrentPage() override { return g_nEbookPage; }

    bool IsFrame() const { return m_bFrame; }
    int GetTabLooks() const { return m_bTabLooks; }
    CImgButton* GetButton(int n) const { return n >= 0 && n < 7 ? m_apButtons[n] : nullptr; }

protected:
    // A page stands at the book position plus (12, 32) and names itself the current page.
    void PlacePage();
    // The page press: children first, then a drag on the page's frame 0 (1), else 0.
    int PressPage(int x, int y);

    bool m_bFrame;
    int32_t m_bTabLooks = 0;
    CImgButton* m_apButtons[7] = {};
};

// An invisible rectangle of a state page that shows its tooltip while the mouse is inside.
class CEbookTipRegion : public CChildWnd {
public:
    CEbookTipRegion(CWndBase* page, int x, int y, int width, int height, const char* korean, const char* english);

    int OnMouseMove(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    bool IsInside() const { return m_bInside != 0; }

private:
    int32_t m_nRx, m_nRy, m_nRw, m_nRh;
    int32_t m_bInside = 0;
};

class CEbookStatePage1 : public CEbookWin {
public:
    CEbookStatePage1();
    int OnLButtonDown(int x, int y) override { return PressPage(x, y); }
    void Draw(const CDrawTarget* target) override;
    // The fourteen figures in table order (level first, magic defence last).
    static void Figures(const CCharRecord* record, bool weakened, std::string out[14]);
};

class CEbookStatePage2 : public CEbookWin {
public:
    CEbookStatePage2();
    int OnLButtonDown(int x, int y) override { return PressPage(x, y); }
    void Draw(const CDrawTarget* target) override;
    // Age, job, country, empire, honour, death-match points, monsters and wanted players killed.
    static void Figures(const CCharRecord* record, const BYTE* block, std::string out[8]);
    // The profile text shown under the figures (at most its 32 bytes).
    static std::string ProfileText(const CCharRecord* record);
};

// The 4 x 4 grid of the learned skills of the page's category.
class CEbookSkillList : public CPagedChildWnd {
public:
    static constexpr int kId = 123;
    static constexpr int kCell = 42;

    explicit CEbookSkillList(CWndBase* page);

    int OnLButtonDblClk(int x, int y) override;
    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnLButtonUp(int x, int y) override { return 0; }
    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override;

    // The category-relative entry under a screen point, or -1 off the grid.
    int EntryAt(int x, int y, int* column = nullptr, int* row = nullptr) const;
    int GetSelectedColumn() const { return m_nSelColumn; }
    int GetSelectedRow() const { return m_nSelRow; }
    // The hover line, empty without a hovered skill.
    std::string HoverLine() const;

private:
    int32_t m_nIconW = 1, m_nIconH = 1;
    int32_t m_nHoverColumn = -1, m_nHoverRow = -1;
    int32_t m_nSelColumn = -1, m_nSelRow = -1;
};

// One learned skill of the category: icon, name, ESP cost, grade and description.
class CEbookDetailList : public CPagedChildWnd {
public:
    static constexpr int kId = 124;

    explicit CEbookDetailList(CWndBase* page);

    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override;
    void SetFirstRow(int n) override { SetFirstClamped(n); }
    void SetFirstClamped(int n);

    // The skill id shown (0 for an empty entry).
    int ShownSkill() const;

private:
    int32_t m_nIconW = 1, m_nIconH = 1;
};

// The skill page and the detail page: category and page buttons, a list and its bar.
class CEbookSkillPages : public CEbookWin {
public:
    // The button row and the list only take the press; elsewhere the page drags.
    int OnLButtonDown(int x, int y) override;
    CImgButton* GetAttackButton() const { return m_pAttack; }
    CImgButton* GetSupportButton() const { return m_pSupport; }

protected:
    CEbookSkillPages(int id, const char* spriteFile);
    // The list (added by the page) gets its scroll bar.
    void AddScrollBar(CWndBase* list);
    // Places the page, refreshes and draws; the category buttons show the category
    // (a pressed one is left alone when sparePressed).
    void DrawPage(const CDrawTarget* target, CWndBase* list, bool sparePressed);

    CImgButton* m_pAttack = nullptr;
    CImgButton* m_pSupport = nullptr;
    CWinScrollBar* m_pScroll = nullptr;
};

class CEbookSkillPage : public CEbookSkillPages {
public:
    CEbookSkillPage();
    void Draw(const CDrawTarget* target) override { DrawPage(target, m_pList, true); }
    CEbookSkillList* GetList() const { return m_pList; }

private:
    CEbookSkillList* m_pList = nullptr;
};

class CEbookSkillDetailPage : public CEbookSkillPages {
public:
    CEbookSkillDetailPage();
    void Draw(const CDrawTarget* target) override { DrawPage(target, m_pList, false); }
    // The dispatcher's show-the-pressed-skill (the value is not read).
    void PassValue(int) override { ShowPressedSkill(); }
    void ShowPressedSkill();
    CEbookDetailList* GetList() const { return m_pList; }

private:
    CEbookDetailList* m_pList = nullptr;
};

// Description lines as the book and the training window wrap them: at most 9,
// 27 bytes (28 where a two-byte character would be split), a leading blank dropped.
int WrapSkillDescription(const char* text, char lines[9][29]);
