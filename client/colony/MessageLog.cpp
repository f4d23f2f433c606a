#include "client/colony/MessageLog.h"

#include <cstring>

CMessageLog g_MessageLog;

CMessageLog::CMessageLog() : m_nCount(0), m_bNew(0)
{
    std::memset(m_aLines, 0, sizeof(m_aLines));
}

void CMessageLog::AddMessage(const char* text)
{
    m_bNew = 1;
    for (int n = kLines - 2; n >= 0; --n)
        std::memcpy(m_aLines[n + 1], m_aLines[n], kLineSize);
    std::memset(m_aLines[0], 0, kLineSize);
    if (text) {
        // At most 255 bytes are copied into the zeroed line, which leaves a terminator. A null
        // text adds an empty line.
        size_t n = strnlen(text, kLineSize - 1);
        std::memcpy(m_aLines[0], text, n);
    }
    m_nCount = 10;
}

const char* CMessageLog::GetLine(int n)
{
    m_bNew = 0;
    if (n < 0 || n >= kLines)
        return "";
    return m_aLines[n];
}
