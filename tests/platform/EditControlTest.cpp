// The single-line edit window: typing, backspace over a double-byte character,
// the text messages and the subclassing of its procedure.
#include "tests/platform/Fixture.h"

#include <cstring>

namespace {

class EditControlTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        edit = CreateEditControl(nullptr, 10, 580, 0, 0, 1);
        ASSERT_NE(edit, nullptr);
    }
    std::string Text() const
    {
        char buffer[64];
        GetWindowTextA(edit, buffer, sizeof(buffer));
        return buffer;
    }
    void Type(const char* bytes)
    {
        for (const char* p = bytes; *p; ++p)
            SendMessage(edit, WM_CHAR, static_cast<unsigned char>(*p), 0);
    }
    HWND edit = nullptr;
};

TEST_F(EditControlTest, TypedCharactersAndBackspace)
{
    Type("ab");
    // "한" in CP949, then backspace takes both of its bytes.
    Type("\xC7\xD1");
    EXPECT_EQ(Text(), "ab\xC7\xD1");
    SendMessage(edit, WM_CHAR, 8, 0);
    EXPECT_EQ(Text(), "ab");
    SendMessage(edit, WM_CHAR, 8, 0);
    SendMessage(edit, WM_CHAR, 8, 0);
    SendMessage(edit, WM_CHAR, 8, 0);
    EXPECT_EQ(Text(), "");
    // Control characters other than backspace are not text.
    SendMessage(edit, WM_CHAR, 13, 0);
    EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(EditControlTest, SetAndGetTextWithinTheBuffer)
{
    EXPECT_TRUE(SetWindowTextA(edit, "hello"));
    char small[4];
    EXPECT_EQ(GetWindowTextA(edit, small, sizeof(small)), 3);
    EXPECT_STREQ(small, "hel");
    EXPECT_EQ(GetWindowTextA(edit, small, 0), 0);
    SetWindowTextA(edit, "");
    EXPECT_EQ(Text(), "");
}

int g_calls = 0;
WNDPROC g_previous = nullptr;
LRESULT Filter(HWND h, UINT m, WPARAM w, LPARAM l)
{
    ++g_calls;
    // Swallows 'x'; everything else goes on.
    if (m == WM_CHAR && w == 'x')
        return 0;
    return CallWindowProc(g_previous, h, m, w, l);
}

TEST_F(EditControlTest, ASubclassSeesEveryMessageFirst)
{
    g_calls = 0;
    g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Filter)));
    ASSERT_NE(g_previous, nullptr);
    EXPECT_EQ(GetWindowLongPtr(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Filter));
    Type("axb");
    EXPECT_EQ(Text(), "ab");
    EXPECT_GE(g_calls, 4);
    // Put back, the control types on its own.
    SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
    Type("x");
    EXPECT_EQ(Text(), "abx");
}

TEST_F(EditControlTest, TakesTheFocusAndOtherWindowsHaveNoProcedure)
{
    SetFocus(edit);
    EXPECT_EQ(GetFocus(), edit);
    CWnd plain;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, "plain", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    EXPECT_EQ(GetWindowLongPtr(plain.m_hWnd, GWLP_WNDPROC), 0);
    EXPECT_EQ(SetWindowLongPtr(plain.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Filter)), 0);
    plain.DestroyWindow();
}

}  // namespace
