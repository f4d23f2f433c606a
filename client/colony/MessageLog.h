// The kingdom's message log: the last eleven news lines, newest first, and a
// flag that makes the menu bar's message button blink until a line is read.
#pragma once

#include "platform/Windows.h"

class CMessageLog {
public:
    static constexpr int kLines = 11;
    static constexpr int kLineSize = 256;

    CMessageLog();

    // The text becomes line 0, the older lines move down one (the eleventh is
    // lost); the count is 10 from the first message on.
    void AddMessage(const char* text);
    int GetCount() const { return m_nCount; }
    // Reading a line clears the new-message flag. A line outside 0..10 reads as empty.
    const char* GetLine(int n);
    bool HasNewMessage() const { return m_bNew != 0; }

private:
    char m_aLines[kLines][kLineSize];
    int m_nCount;
    BYTE m_bNew;
};

extern CMessageLog g_MessageLog;
