// Shared pieces of the chat tests: the requests the chat sends, captured; a
// root with a recording chat window (2) and chat main window (3); a message
// line; an in-game interface for the chat tabs; and the chat globals reset.
#pragma once

#include "platform/Headless.h"
#include "platform/Text.h"
#include "client/ingame/ChatLine.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/MessageLine.h"
#include "client/net/Session.h"
#include "client/shell/FrameState.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/Container.h"
#include "client/world/CharData.h"
#include "tests/ingame/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace chattest {

using Bytes = std::vector<BYTE>;

// Gives the chat tests a world they can inspect without a server or a screen. ChatTest swaps the
// chat's send function for Capture, which stores requests in the list Sent returns, and puts
// LineSink windows where the game looks for its chat windows, so added lines and refreshes can be
// read back. SetUp points the game's globals at objects of the fixture and TearDown detaches them
// again, since these globals outlive each test. Text is compared as UTF-8 although the game works
// in CP949.
inline std::vector<Bytes>& Sent()
{
    static std::vector<Bytes> sent;
    return sent;
}

// Copies the bytes, so a test can read a request after the sender's buffer has changed, and
// returns the full length as a send that took everything.
inline int Capture(const BYTE* data, int length)
{
    Sent().emplace_back(data, data + length);
    return length;
}

// The CP949 line as UTF-8, for readable expectations.
inline std::string U8(const char* cp949) { return Cp949ToUtf8(cp949 ? cp949 : ""); }

// A window that records the lines added to it and counts its refreshes.
class LineSink : public CWndBase {
public:
    explicit LineSink(int id) : CWndBase(id, nullptr, 0, 0, 0, 0) {}
    // Both vectors grow together, so colors[i] belongs to lines[i].
    void AddLine(const char* text, int color) override
    {
        lines.push_back(U8(text));
        colors.push_back(color);
    }
    CWndBase* Refresh() override
    {
        ++refreshes;
        return this;
    }
    std::vector<std::string> lines;
    std::vector<int> colors;
    int refreshes = 0;
};

// Call it after BRAMWOLD_REGISTRY names the tests' own file, as SetUp does, or the locale would be
// written to other settings. It returns void because ASSERT_EQ needs that.
inline void SetKoreanLocale()
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char value[] = "00000412";
    // sizeof counts the terminating NUL, which a REG_SZ value should include: 9 bytes.
    ASSERT_EQ(RegSetValueEx(key, "Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value), ERROR_SUCCESS);
    RegCloseKey(key);
}

class ChatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Korean texts show under a Korean locale, kept in a settings file of the tests' own.
        const char* before = getenv("BRAMWOLD_REGISTRY");
        // The flag tells an unset variable from an empty one, and the text is copied because
        // setenv may invalidate the pointer from getenv.
        m_bHadRegistry = before != nullptr;
        m_strRegistry = before ? before : "";
        setenv("BRAMWOLD_REGISTRY", (::testing::TempDir() + "chat-registry.txt").c_str(), 1);
        platform::ResetForTest();
        SetKoreanLocale();
        platform::SetHeadless(true);
        platform::ClearMessageBoxLog();
        Sent().clear();
        m_pfnSend = g_pfnChatSend;
        g_pfnChatSend = Capture;
        g_bOperator = 0;
        std::memset(g_szWhisperTarget, 0, sizeof g_szWhisperTarget);
        g_nMyObjId = 7;
        std::memset(g_szMyCharName, 0, sizeof g_szMyCharName);
        // Copies no NUL; the memset before it supplies the end of the name.
        std::memcpy(g_szMyCharName, "Me", 2);
        g_CharData.SetBattleTeam(0);
        m_ui = std::make_unique<CGameUI>(nullptr);
        g_pGameUI = m_ui.get();
        g_pGameRootWnd = &m_ui->GetRoot();
        m_chat = m_ui->GetRoot().Add(std::make_unique<LineSink>(2));
        m_main = m_ui->GetRoot().Add(std::make_unique<LineSink>(3));
        m_line = std::make_unique<CMessageLine>();
        g_pMessageLine = m_line.get();
        // The command queue is global, so leftovers are removed before a test looks at Posted.
        windowtest::DrainCommands();
    }
    void TearDown() override
    {
        g_pfnChatSend = m_pfnSend;
        // The globals go null before the interface they point into is destroyed.
        g_pMessageLine = nullptr;
        g_pGameRootWnd = nullptr;
        g_pGameUI = nullptr;
        m_ui.reset();
        g_bOperator = 0;
        std::memset(g_szWhisperTarget, 0, sizeof g_szWhisperTarget);
        if (m_bHadRegistry)
            setenv("BRAMWOLD_REGISTRY", m_strRegistry.c_str(), 1);
        else
            unsetenv("BRAMWOLD_REGISTRY");
        platform::ResetForTest();
    }
    // General is on exactly when the other three are off: SetTab(0, 0, 1) selects wall, SetTab(0,
    // 0, 0) general.
    void SetTab(int whisper, int group, int wall)
    {
        m_ui->m_bTabWhisper = whisper;
        m_ui->m_bTabGroup = group;
        m_ui->m_bTabWall = wall;
        m_ui->m_bTabGeneral = !(whisper || group || wall);
    }
    std::string MessageText() const { return U8(m_line->GetText()); }
    // Reading empties the queue, -1 marking its end, so a second call returns only what was posted
    // since.
    static std::vector<int> Posted()
    {
        std::vector<int> ids;
        for (int id = g_CommandQueue.PopCommand(); id != -1; id = g_CommandQueue.PopCommand())
            ids.push_back(id);
        return ids;
    }

    int (*m_pfnSend)(const BYTE*, int) = nullptr;
    bool m_bHadRegistry = false;
    std::string m_strRegistry;
    std::unique_ptr<CGameUI> m_ui;
    // The root window owns both sinks, so these pointers are dead once m_ui is reset; m_line
    // belongs to the fixture.
    LineSink* m_chat = nullptr;
    LineSink* m_main = nullptr;
    std::unique_ptr<CMessageLine> m_line;
};

}  // namespace chattest
