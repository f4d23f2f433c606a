// A mail reader the tests can build: the reader itself is abstract, this one
// counts the article drawings its refresh asks for.
#pragma once

#include "client/ingame/MailWin.h"

namespace mailtest {

class TestMailWin : public CMailWin {
public:
    static constexpr int kId = 400;

    explicit TestMailWin(const char* sprite = nullptr, int openX = 0, int openY = 0)
        : CMailWin(kId, sprite, openX, openY, openX - 800, openY, 0, 0)
    {
    }
    void Open() { m_nState = kWndOpen; }
    void Close() { m_nState = kWndClosing; }
    int m_nArticles = 0;

protected:
    void DrawArticle() override { ++m_nArticles; }
};

}  // namespace mailtest
