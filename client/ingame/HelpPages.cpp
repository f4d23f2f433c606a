/*
 * Runs the book's two help pages, the topic index and the detail page, with the word search and
 * the back and forward history they share. A topic is requested through fields of g_pGameUI, and
 * the detail page's Draw notices the change, reads the text member, splits it into lines and fills
 * the list. A search instead loads topics at once, one after another, until a line holds the word.
 * Topics and finds go into a global history, from which Navigate restores a topic or asks for the
 * index. The detail page must be open or opening before a search, because LoadTopic does nothing
 * while it is closed or closing.
 */
#include "client/ingame/HelpPages.h"

#include "client/ingame/GameUI.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InputFocus.h"
#include "client/ingame/InventoryWin.h"
#include "client/res/ResFile.h"
#include "client/text/TextLayer.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/ScrollBar.h"

#include <algorithm>
#include <cstring>
#include <string_view>

// Sized one larger so that kHelpHistoryLast is itself a valid index. Added entries start at 1;
// entry 0 stands for the index after an opening reset.
HelpHistoryEntry g_HelpHistory[kHelpHistoryLast + 1] = {};
// AddHelpHistory uses this as the index of the newest entry, so 0 means nothing has been added
// yet.
int g_nHelpHistoryCount = 0;
int g_nHelpHistoryPos = 0;
// Set by the detail page's Search on a hit, then read and cleared by the index page's OnEnter.
int g_bHelpFound = 0;

namespace {
constexpr int kShowIndex = 154;
constexpr int kTopicCommand = 165;
constexpr int kBackCommand = 166;
constexpr int kForwardCommand = 167;
constexpr int kVisibleRows = 12;
// The word box holds 15 bytes and its terminator.
constexpr int kWordLimit = 15;

// Searches count in rows (0 to 9), while requests and the history hold values (3 to 12).
// TopicValue and TopicRow convert between them: row 0 is value 3.
struct TopicRow {
    int value;
    const char* member;
    const char* button;
    int x, y;
};
constexpr TopicRow kTopicRows[helptext::kTopics] = {
    {3, "data\\Move.htx", "data\\helpmovebtn.slr", 19, 45},
    {4, "data\\Chat.htx", "data\\helpchatbtn.slr", 80, 45},
    {5, "data\\Ebook.htx", "data\\helpebookbtn.slr", 131, 45},
    {6, "data\\Item.htx", "data\\helpitembtn.slr", 19, 87},
    {7, "data\\Combat.htx", "data\\helpcombatbtn.slr", 80, 87},
    {8, "data\\Train.htx", "data\\helptrainbtn.slr", 137, 87},
    {9, "data\\Const.htx", "data\\helpconstbtn.slr", 19, 129},
    {10, "data\\Group.htx", "data\\helpgroupbtn.slr", 82, 129},
    {11, "data\\Hotkey.htx", "data\\helphotkeybtn.slr", 132, 129},
    {12, "data\\Etc.htx", "data\\helpetcbtn.slr", 19, 171},
};

// Requests live in the game interface; without one the setters do nothing and the getters give 0.
void RequestTopicValue(int value)
{
    if (g_pGameUI)
        g_pGameUI->m_nHelpTopic = value;
}
int RequestedTopic() { return g_pGameUI ? g_pGameUI->m_nHelpTopic : 0; }
void SetNewRequest(int flag)
{
    if (g_pGameUI)
        g_pGameUI->m_bHelpPage = flag;
}
int NewRequest() { return g_pGameUI ? g_pGameUI->m_bHelpPage : 0; }

void SetBookWindow(int id, int state)
{
    if (g_pGameUI)
        g_pGameUI->SetWindowState(id, state);
}

// The focus moves from the other help page to this one; on closing it goes back
// to the chat unless the chat window is up.
void HelpPageFocus(CWndBase* page, int state, int otherId)
{
    if (state == kWndOpening) {
        CWndBase* focus = g_InputFocus.GetFocus();
        // Only focus held by the other help page is taken over, so opening this one does not pull
        // it away from any other window.
        if (focus && focus->GetId() == otherId)
            g_InputFocus.SetFocus(page);
        if (g_pTextLayer)
            g_pTextLayer->ClearInput();
    } else if (state == kWndClosing) {
        if (!(g_pGameUI && g_pGameUI->IsWindowOpen(kWndChatMain)))
            g_InputFocus.ClearFocus();
    }
}

// The word of a box, at most 15 bytes on a character boundary.
void CopyWord(char out[16], const char* word) { PutText(out, 16, word ? word : ""); }
}  // namespace

// ---- History -----------------------------------------------------------------------------------------

void ResetHelpHistory(bool opening)
{
    // Opening makes entry 0 the index topic, so a step back from the first added entry leads to
    // the index.
    if (opening)
        for (int i = 0; i < kHelpHistoryLast; ++i) {
            g_HelpHistory[i].nTopic = helptext::kIndexTopic;
            std::memset(g_HelpHistory[i].szWord, 0, sizeof g_HelpHistory[i].szWord);
        }
    g_nHelpHistoryCount = 0;
    g_nHelpHistoryPos = 0;
}

void AddHelpHistory(int topic, const char* word)
{
    // Brought into range first, because it becomes an array index below.
    g_nHelpHistoryCount = std::clamp(g_nHelpHistoryCount, 0, kHelpHistoryLast);
    // When the history is full, the entries slide down by one, entry 0 drops out, and the new one
    // takes the last place with the count unchanged.
    if (g_nHelpHistoryCount < kHelpHistoryLast)
        ++g_nHelpHistoryCount;
    else
        std::memmove(&g_HelpHistory[0], &g_HelpHistory[1], sizeof g_HelpHistory[0] * kHelpHistoryLast);
    HelpHistoryEntry& e = g_HelpHistory[g_nHelpHistoryCount];
    e.nTopic = topic;
    CopyWord(e.szWord, word);
    // A new entry goes after the newest one, not after the one shown, and becomes the current
    // position.
    g_nHelpHistoryPos = g_nHelpHistoryCount;
}

// ---- Text format -------------------------------------------------------------------------------------

namespace helptext {

// A bad row gives 0, which no table row uses, so TopicRow(0) in turn gives -1.
int TopicValue(int row) { return row >= 0 && row < kTopics ? kTopicRows[row].value : 0; }

int TopicRow(int value)
{
    for (int row = 0; row < kTopics; ++row)
        if (kTopicRows[row].value == value)
            return row;
    return -1;
}

const char* TopicMember(int row) { return row >= 0 && row < kTopics ? kTopicRows[row].member : ""; }

int SplitLines(char* buffer, size_t length, const char* lines[kMaxLines])
{
    // A terminator is written at buffer[length], so the buffer needs one byte more than the text,
    // at most kTextSize + 1.
    length = std::min(length, size_t(kTextSize));
    buffer[length] = '\0';
    // The first '#' ends the text; whatever follows it is not shown.
    const char* hash = static_cast<const char*>(std::memchr(buffer, '#', length));
    const size_t end = hash ? size_t(hash - buffer) : length;
    buffer[end] = '\0';
    int count = 0;
    size_t start = 0;
    // Newlines become terminators and the lines point into the buffer, so it must outlive them.
    // "ab\ncd#x" gives "ab" and "cd".
    for (size_t i = 0; i < end && count < kMaxLines; ++i) {
        if (buffer[i] != '\n')
            continue;
        buffer[i] = '\0';
        lines[count++] = buffer + start;
        start = i + 1;
    }
    // The rest after the last newline counts as a line if it is not empty, so "ab\n" gives one
    // line. A wholly empty text still gives one empty line.
    if (count < kMaxLines && (start < end || end == 0))
        lines[count++] = buffer + start;
    return count;
}

bool ReadMember(const char* member, char* buffer, size_t* length)
{
    CResFile file;
    if (!file.Open(member, RES_MODE_READ))
        return false;
    // At most kTextSize bytes are read, which leaves room for the terminator in a buffer of
    // kTextSize + 1.
    const UINT got = file.Read(buffer, kTextSize);
    file.Close();
    *length = std::min(size_t(got), size_t(kTextSize));
    buffer[*length] = '\0';
    return true;
}

}  // namespace helptext

// ---- Topic button ------------------------------------------------------------------------------------

CHelpTopicButton::CHelpTopicButton(const char* spriteFile, CWndBase* page, int x, int y, int topic, int32_t* choice)
    : CImgButton(0, spriteFile, page, x, y, kTopicCommand), m_nTopic(topic), m_pChoice(choice)
{
}

int CHelpTopicButton::OnLButtonDown(int x, int y)
{
    if (GetButtonState() == kButtonDisabled || !HitFrame0(x, y))
        return 0;
    // The choice is stored before the base class handles the press, so it is in place by the time
    // the topic command can be acted on.
    if (m_pChoice)
        *m_pChoice = m_nTopic;
    CImgButton::OnLButtonDown(x, y);
    return 1;
}

// ---- Index page --------------------------------------------------------------------------------------

CEbookHelpPage::CEbookHelpPage() : CEbookHelpPage(kWndBookHelp, "ebookhelp.slr", 167, 125, true) {}

// Shared by both help pages; the detail page passes false and so gets the arrows and the word box
// without the topic buttons.
CEbookHelpPage::CEbookHelpPage(int id, const char* spriteFile, int rightArrowX, int leftArrowX, bool topicButtons)
    : CEbookWin(id, spriteFile, 243, 123, -318, 123)
{
    m_bCanFocus = 1;
    m_rcEdit = RECT{70, 219, 191, 229};
    m_nLimit = kWordLimit;
    // The topic buttons all write to the same m_nChoice, which therefore holds the last topic
    // pressed.
    if (topicButtons)
        for (const TopicRow& row : kTopicRows)
            Add(std::make_unique<CHelpTopicButton>(row.button, this, row.x, row.y, row.value, &m_nChoice));
    Add(std::make_unique<CImgButton>(0, "helprightarrow.slr", this, rightArrowX, 0, kForwardCommand));
    Add(std::make_unique<CImgButton>(0, "helpleftarrow.slr", this, leftArrowX, 0, kBackCommand));
}

void CEbookHelpPage::SetState(int state)
{
    // The history is left alone here, unlike in CEbookGroupPage::SetState, because it must survive
    // the change between index and detail page.
    CWndContainer::SetState(state);
    HelpPageFocus(this, state, kWndBookHelpDetail);
}

int CEbookHelpPage::OnLButtonDown(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonDown(x, y);
    // A press strictly inside this 210 by 234 area belongs to the page's contents and starts no
    // drag; other presses go on to the frame.
    if (m_nX < x && x < m_nX + 210 && m_nY < y && y < m_nY + 234)
        return 0;
    return PressFrame(x, y);
}

void CEbookHelpPage::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    PlacePage();
    CEditWnd::Draw(target);
    g_InputFocus.UpdateCaret();
}

void CEbookHelpPage::GetCaretPos(POINT* out)
{
    if (out)
        *out = POINT{m_nX + 100, m_nY + 215};
}

CWndBase* CEbookHelpPage::OnEnter()
{
    char word[16];
    // Copied out before the windows change state, since opening the detail page clears the text
    // input.
    CopyWord(word, m_szEdit);
    auto* detail = g_pGameUI ? dynamic_cast<CEbookHelpDetailPage*>(g_pGameUI->FindWindow(kWndBookHelpDetail)) : nullptr;
    if (!detail)
        return this;
    SetBookWindow(kWndBookHelp, kWndClosing);
    // Has to come before Search: on a closed page LoadTopic returns at once and the other topics
    // would not be read.
    SetBookWindow(kWndBookHelpDetail, kWndOpening);
    detail->Search(0, word);
    // Without a hit the two windows are switched back, so the player stays on the index.
    if (!g_bHelpFound) {
        SetBookWindow(kWndBookHelpDetail, kWndClosing);
        SetBookWindow(kWndBookHelp, kWndOpening);
    }
    // Cleared for the next search, because Search sets the flag on a hit but does not reset it on
    // a miss.
    g_bHelpFound = 0;
    return this;
}

// ---- Detail page -------------------------------------------------------------------------------------

CEbookHelpDetailPage::CEbookHelpDetailPage() : CEbookHelpPage(kWndBookHelpDetail, "ebookhelpdetail.slr", 166, 124, false)
{
    m_pList = Add(std::make_unique<CTextLineList>(this, 8, 40, kVisibleRows));
    // Built after the list, whose pointer it takes.
    m_pScroll = Add(std::make_unique<CWinScrollBar>(this, 0, 194, 32, 194, 192, 194, 48, 207, 189, m_pList));
}

void CEbookHelpDetailPage::SetState(int state)
{
    CWndContainer::SetState(state);
    HelpPageFocus(this, state, kWndBookHelp);
}

int CEbookHelpDetailPage::OnLButtonDown(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonDown(x, y);
    if (m_nX < x && x < m_nX + 210 && m_nY < y && y < m_nY + 234) {
        TakeClick();
        return 0;
    }
    return PressFrame(x, y);
}

void CEbookHelpDetailPage::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    PlacePage();
    CEditWnd::Draw(target);
    // The bar has no opening or closing of its own and is given the page's state on each draw.
    if (m_pScroll)
        m_pScroll->SetState(m_nState);
    // This is where a request made through RequestTopic takes effect: on the next draw, with a
    // history entry if it was flagged as new.
    LoadTopic(true);
    if (m_pList)
        m_pList->DrawLines(g_nEbookX + 19, g_nEbookY + 72);
    g_InputFocus.UpdateCaret();
}

void CEbookHelpDetailPage::RequestTopic(int value) { RequestTopicValue(value); }

void CEbookHelpDetailPage::ReadTopic(int row)
{
    // Read aside first: a missing member leaves the shown lines (which point into the text) alone.
    char text[helptext::kTextSize + 1];
    size_t length = 0;
    if (!helptext::ReadMember(helptext::TopicMember(row), text, &length))
        return;
    // The extra byte carries the terminator. The list's lines will point into m_szText, so it may
    // change only together with the list.
    std::memcpy(m_szText, text, length + 1);
    const char* lines[helptext::kMaxLines];
    const int count = helptext::SplitLines(m_szText, length, lines);
    if (!m_pList)
        return;
    m_pList->Clear();
    for (int i = 0; i < count; ++i) m_pList->AddItem(lines[i], i);
    m_pList->SetFirstRow(0);
}

void CEbookHelpDetailPage::LoadTopic(bool withHistory)
{
    if (m_nState == kWndClosed || m_nState == kWndClosing)
        return;
    // Searches pass false, so the topics they run through leave no entries; they add a single one
    // for the hit themselves.
    if (withHistory && NewRequest()) {
        AddHelpHistory(RequestedTopic(), "");
        SetNewRequest(0);
    }
    if (RequestedTopic() == m_nLoaded)
        return;
    // Noted before the lookup and the reading, so an unknown topic or a missing member is not
    // tried again on each draw. The former text then stays in view.
    m_nLoaded = RequestedTopic();
    const int row = helptext::TopicRow(m_nLoaded);
    if (row < 0)
        return;
    m_nTopicRow = row;
    ReadTopic(row);
}

void CEbookHelpDetailPage::LoadTopicByValue(int value)
{
    // Unlike LoadTopic this reads the text even if the topic is already shown, which brings the
    // list back to its top. Noting the value keeps the next draw from loading it again.
    m_nLoaded = value;
    const int row = helptext::TopicRow(value);
    if (row < 0)
        return;
    m_nTopicRow = row;
    ReadTopic(row);
}

bool CEbookHelpDetailPage::ScanList(const char* word, int from, int to)
{
    if (!m_pList)
        return false;
    const std::string_view w(word);
    // The range runs from from up to but not including to, and is cut to the list, so callers may
    // pass limits outside it. The match is by bytes and case counts.
    to = std::min(to, m_pList->GetCount());
    for (int i = std::max(from, 0); i < to; ++i) {
        if (std::string_view(m_pList->GetItemText(i)).find(w) == std::string_view::npos)
            continue;
        // The line found becomes the top row, which is also where a repeated search starts from.
        m_pList->SetFirstRow(i);
        if (m_pScroll)
            m_pScroll->Refresh();
        return true;
    }
    return false;
}

bool CEbookHelpDetailPage::Scan(const char* word, int* topicRow, bool reload, int passes)
{
    if (!word || !word[0] || !m_pList)
        return false;
    const int start = std::clamp(*topicRow, 0, helptext::kTopics - 1);
    // Kept now because loading another topic puts the first row back to 0.
    const int firstLine = m_pList->GetFirstRow();
    int row = start;
    // Starts one line below the top, since an earlier hit stands on the top row and would be found
    // again.
    if (ScanList(word, firstLine + 1, m_pList->GetCount())) {
        *topicRow = row;
        return true;
    }
    // Every other topic once, then the start topic up to the line the search began on.
    for (int pass = 0; pass < passes; ++pass) {
        if (reload) {
            row = (row + 1) % helptext::kTopics;
            // Requested as well as loaded, so the next draw sees the same topic and does not go
            // back to the former one.
            RequestTopic(helptext::TopicValue(row));
            LoadTopic(false);
        }
        // From row 8 the passes visit 9, 0, 1 and so on to 7, then 8 again, where only the lines
        // up to the old top row are left to look at. Without reload the first pass is already this
        // last one.
        const bool back = !reload || row == start;
        if (ScanList(word, 0, back ? firstLine + 1 : m_pList->GetCount())) {
            *topicRow = row;
            return true;
        }
        if (back)
            break;
    }
    *topicRow = row;
    return false;
}

void CEbookHelpDetailPage::Search(int topicRow, const char* word)
{
    char w[16];
    CopyWord(w, word);
    int row = topicRow;
    if (!Scan(w, &row, true, helptext::kTopics))
        return;
    g_bHelpFound = 1;
    AddHelpHistory(helptext::TopicValue(row), w);
}

CWndBase* CEbookHelpDetailPage::OnEnter()
{
    char w[16];
    CopyWord(w, m_szEdit);
    int row = m_nTopicRow;
    // A hit in another topic has moved m_nTopicRow there through LoadTopic, so the entry names the
    // topic found and not the one the search began in.
    if (Scan(w, &row, true, helptext::kTopics))
        AddHelpHistory(helptext::TopicValue(m_nTopicRow), w);
    return this;
}

void CEbookHelpDetailPage::SearchFrom(const HelpHistoryEntry& entry)
{
    // The entry's topic first (no reload when it is shown), then its word from the line after the top one.
    RequestTopic(entry.nTopic);
    LoadTopic(false);
    char w[16];
    CopyWord(w, entry.szWord);
    int row = m_nTopicRow;
    // One pass without reload keeps the search inside the entry's topic: first below the top row,
    // then from the start down to it.
    Scan(w, &row, false, 1);
}

bool CEbookHelpDetailPage::AtHistoryEnd(int direction) const
{
    return direction == 0 ? g_nHelpHistoryPos <= 0 : g_nHelpHistoryPos >= g_nHelpHistoryCount;
}

void CEbookHelpDetailPage::Navigate(int direction)
{
    int& count = g_nHelpHistoryCount;
    int& pos = g_nHelpHistoryPos;
    count = std::clamp(count, 0, kHelpHistoryLast);
    if (direction) {
        if (pos + 1 >= count)
            return;
        pos = std::min(pos + 1, kHelpHistoryLast);
    } else {
        // Going back from entry 0 stays there and shows that entry again.
        pos = std::max(pos - 1, 0);
    }
    if (pos > count) {
        pos = count;
        return;
    }
    const HelpHistoryEntry& e = g_HelpHistory[pos];
    if (e.nTopic == helptext::kIndexTopic) {
        // The index counts as an entry of its own, never past the last one.
        if (g_HelpHistory[count].nTopic != helptext::kIndexTopic)
            count = std::min(count + 1, kHelpHistoryLast);
        // Nothing is loaded here for the index, which is another window; the detail page keeps its
        // topic and the command does the rest.
        g_CommandQueue.PushCommand(kShowIndex);
        return;
    }
    // Drops a pending new request, otherwise the next draw would add this step through the history
    // as a fresh entry.
    SetNewRequest(0);
    RequestTopic(e.nTopic);
    // An entry with a word repeats its search to reach the line; one without a word just shows the
    // topic from the top.
    if (e.szWord[0])
        SearchFrom(e);
    else
        LoadTopicByValue(e.nTopic);
}
