// Window tests that look at the texts drawn: the toolkit's headless screen with the
// text layer started, every drawn text recorded with its place and colour.
#pragma once

#include "platform/Text.h"
#include "tests/ui/UiTestUtil.h"

#include <string>
#include <vector>

namespace showntext {

struct Shown {
    std::string text;
    int x, y;
    COLORREF color;
};

class ShownTextTest : public uitest::ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        StartText();
        platform::SetTextRecorder([this](const char* t, int x, int y, COLORREF c) { m_shown.push_back({t, x, y, c}); });
    }
    // The texts drawn, without their shadows (drawn one pixel down and right first).
    std::vector<Shown> Drawn() const
    {
        std::vector<Shown> out;
        for (size_t i = 0; i < m_shown.size(); ++i)
            if (!(i + 1 < m_shown.size() && m_shown[i].text == m_shown[i + 1].text && m_shown[i].x == m_shown[i + 1].x + 1))
                out.push_back(m_shown[i]);
        return out;
    }
    std::vector<Shown> m_shown;
};

}  // namespace showntext
