// The help tab of the character book: the index page (114) with ten topic buttons
// and a word box, and the detail page (115) that shows a topic's ".htx" text as a
// scrolling list, searches the topics for a word and walks a short history with
// its two arrows.
#pragma once

#include "client/ingame/BookWin.h"
#include "client/ui/Button.h"
#include "client/ui/ListBox.h"

#include <cstddef>
#include <cstdint>

// One history entry: a topic value (11 stands for the index page) and a search word.
struct HelpHistoryEntry {
    int32_t nTopic;
    char szWord[16];
};
constexpr int kHelpHistoryLast = 10;
extern HelpHistoryEntry g_HelpHistory[kHelpHistoryLast + 1];
extern int g_nHelpHistoryCount;
extern int g_nHelpHistoryPos;
extern int g_bHelpFound;

// A book window other than the help pages changed state: the history's length and
// position go to 0; on opening entries 0-9 become the index page.
void ResetHelpHistory(bool opening);
// Adds an entry: the count grows up to 10, at 10 the oldest is dropped.
void AddHelpHistory(int topic, const char* word);

namespace helptext {
constexpr int kTopics = 10;
constexpr int kIndexTopic = 11;
// Bytes of a topic text kept; the buffer holds one more for the terminator.
constexpr int kTextSize = 3840;
constexpr int kMaxLines = 128;
// The topic value (3-12) of a table row, and the row of a value (-1 for none).
int TopicValue(int row);
int TopicRow(int value);
const char* TopicMember(int row);
// Cuts a text read into `buffer` (length bytes, at most kTextSize; the buffer holds
// kTextSize + 1) at its first "#", splits it at LF into NUL-ended lines in place and
// stores up to kMaxLines line starts. A LF just before the end makes no empty last
// line; an empty text is one empty line. Returns the number of lines.
int SplitLines(char* buffer, size_t length, const char* lines[kMaxLines]);
// Reads at most kTextSize bytes of an archive member into the buffer, terminated;
// false when there is no such member.
bool ReadMember(const char* member, char* buffer, size_t* length);
}  // namespace helptext

// A topic button of the index page: a press stores its topic value in the page's choice.
class CHelpTopicButton : public CImgButton {
public:
    CHelpTopicButton(const char* spriteFile, CWndBase* page, int x, int y, int topic, int32_t* choice);
    int OnLButtonDown(int x, int y) override;
    int GetTopic() const { return m_nTopic; }

private:
    int32_t m_nTopic;
    int32_t* m_pChoice;
};

// The help text's list: its lines are drawn by its page through DrawLines.
class CTextLineList : public CScrollList {
public:
    CTextLineList(CWndBase* parent, int x, int y, int visibleRows)
        : CScrollList(parent, x, y, 0, 0, 0, 0, 0, 0, visibleRows, nullptr)
    {
    }
    int OnLButtonDown(int, int) override { return 0; }
};

class CEbookHelpPage : public CEbookWin {
public:
    CEbookHelpPage();

    void SetState(int state) override;
    int OnLButtonDown(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    void GetCaretPos(POINT* out) override;
    // Enter in the word box: the detail page searches from the first topic; nothing
    // found leaves the index up.
    CWndBase* OnEnter() override;
    int GetSelectedTopic() override { return m_nChoice; }

protected:
    // The detail page builds on the index page: same buttons, box and caret.
    CEbookHelpPage(int id, const char* spriteFile, int rightArrowX, int leftArrowX, bool topicButtons);
    int32_t m_nChoice = 3;
};

class CEbookHelpDetailPage : public CEbookHelpPage {
public:
    CEbookHelpDetailPage();

    void SetState(int state) override;
    int OnLButtonDown(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    // Enter in this page's box: the same search from its own topic.
    CWndBase* OnEnter() override;
    void TurnHelpPage(int forward) override { Navigate(forward); }
    int IsHelpPageEnd(int forward) override { return AtHistoryEnd(forward) ? 1 : 0; }

    void LoadTopic(bool withHistory);
    void LoadTopicByValue(int value);
    void Navigate(int direction);
    bool AtHistoryEnd(int direction) const;
    // Searches from the line after the top one through the topics, from row t on.
    void Search(int topicRow, const char* word);
    void SearchFrom(const HelpHistoryEntry& entry);

    CTextLineList* GetList() const { return m_pList; }
    int GetLoadedTopic() const { return m_nLoaded; }
    int GetTopicRow() const { return m_nTopicRow; }

private:
    void ReadTopic(int row);
    // The scan shared by the searches: true when a line holding the word became the top line.
    bool Scan(const char* word, int* topicRow, bool reload, int passes);
    bool ScanList(const char* word, int from, int to);
    void RequestTopic(int value);

    char m_szText[helptext::kTextSize + 1] = {};
    int32_t m_nLoaded = -1;
    int32_t m_nTopicRow = 0;
    CTextLineList* m_pList = nullptr;
    CWinScrollBar* m_pScroll = nullptr;
};
