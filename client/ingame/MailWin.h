// The mail reader: a letter or bulletin article of many lines shown 17 at a time,
// paged back and forth, with buttons for the previous and next article and the
// list. Abstract: what is drawn with each refresh besides the lines is the
// deriving window's (DrawArticle).
#pragma once

#include "client/ui/FramedDialog.h"

#include <cstdint>
#include <vector>

class CMailWin : public CDialogWin {
public:
    static constexpr int kLinesShown = 17;
    static constexpr int kListCommand = 63;
    static constexpr int kTextX = 25, kTextY = 117, kLineStep = 14;

    CMailWin(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY, int lineCount,
             int axis);
    ~CMailWin() override;

    CWndBase* Refresh() override;
    int OnEscape() override;

    void NextPage();
    void PrevPage();
    void ScrollTextDown() override { NextPage(); }
    void ScrollTextUp() override { PrevPage(); }
    // Keeps a number with the article; nothing reads it.
    void SetNumber(int value);
    CWndBase* ResetView(int value) override
    {
        SetNumber(value);
        return this;
    }
    // Splits the caller's buffer in place into `count` lines at its line feeds and
    // shows the first page. A buffer with fewer line feeds leaves the lines past its
    // end empty (only the lines it holds take room, whatever the count); the buffer
    // stays the caller's and must outlive the lines.
    void SetText(int count, char* buffer);
    using CDialogWin::SetText;
    CWndBase* SetTextLines(int count, char* text) override
    {
        SetText(count, text);
        return this;
    }

    int GetMailLineCount() const { return m_nMailLines; }
    int GetNumber() const { return m_nNumber; }
    int GetNumberFlag() const { return m_bNumberFlag; }
    int GetFirstLine() const { return m_nFirstLine; }
    // Line i of the text, or null outside it.
    const char* GetMailLine(int i) const
    {
        if (i < 0 || i >= m_nMailLines)
            return nullptr;
        return size_t(i) < m_apMailLines.size() ? m_apMailLines[size_t(i)] : m_pszPastEnd;
    }

protected:
    // Drawn by each refresh after the frame copy and before the lines.
    virtual void DrawArticle() = 0;

private:
    std::vector<char*> m_apMailLines;
    // The text's closing NUL: every line past the ones it holds.
    char* m_pszPastEnd = nullptr;
    int32_t m_nMailLines = -1;
    int32_t m_nFirstLine = 0;
    int32_t m_nNumber = 0;
    int32_t m_bNumberFlag = 0;
};
