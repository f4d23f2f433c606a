#include "client/ui/LoginLayer.h"

#include "client/gfx/Blit.h"
#include "client/gfx/GameScreen.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/sound/Mixer.h"
#include "client/sound/SoundManager.h"
#include "client/text/KeyComb.h"
#include "client/world/CharObj.h"
#include "client/world/Formulas.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"

#include <cstdlib>
#include <cstring>

int g_bLoginPending = 0;
int g_bSignUpPending = 0;
int g_bLoginCursor = 0;
int g_nSelectedSlot = 0;
int g_anSlotNotCreated[3] = {1, 1, 1};
int g_nEntryStep = 0;

namespace {
constexpr int kScanEscape = 1;
constexpr int kLoginOk = 5;
// The account record's character slots: class codes, names, levels.
constexpr int kAccountSlotClasses = 293;
constexpr int kAccountSlotNames = 299;
constexpr int kNameSize = 12;
constexpr int kRecordSoundVolume = 202;
constexpr int kRecordMusicVolume = 203;
// The mixer's synthesizer volume per per cent of the record's music volume.
constexpr DWORD kMixerPerCent = 655;

CObjLayer* ObjLayer() { return g_pView ? g_pView->GetObjLayer() : nullptr; }

// The slot's name from the account record, NUL-terminated within 12 bytes.
void SlotName(int slot, char (&name)[kNameSize])
{
    std::memset(name, 0, sizeof name);
    if (slot >= 1 && slot <= 3)
        std::memcpy(name, g_abyAccountRecord + kAccountSlotNames + (slot - 1) * kNameSize, kNameSize - 1);
}

int SlotClass(int slot)
{
    if (slot < 1 || slot > 3)
        return 0;
    const BYTE* p = g_abyAccountRecord + kAccountSlotClasses + 2 * (slot - 1);
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}
}  // namespace

bool ParseTestLogin(const char* text, TestLogin* out)
{
    if (!text)
        return false;
    std::string s = text;
    size_t first = s.find(':');
    size_t last = s.rfind(':');
    if (first == std::string::npos || first == last || first == 0)
        return false;
    std::string slot = s.substr(last + 1);
    if (slot.size() != 1 || slot[0] < '1' || slot[0] > '3')
        return false;
    out->id = s.substr(0, first);
    out->password = s.substr(first + 1, last - first - 1);
    out->slot = slot[0] - '0';
    return true;
}

CLoginLayer::CLoginLayer(CGameScreen* screen) : m_pScreen(screen)
{
    g_nSelectedSlot = 0;
    for (int& notCreated : g_anSlotNotCreated)
        notCreated = 1;
    TestLogin login;
    if (const char* text = std::getenv("ZARN_TEST_LOGIN")) {
        if (ParseTestLogin(text, &login))
            SetTestLogin(login);
        else
            TRACE("ZARN_TEST_LOGIN wants ID:PASSWORD:SLOT (slot 1-3); ignored\n");
    }
}

CLoginLayer::~CLoginLayer() = default;

void CLoginLayer::SetTestLogin(const TestLogin& login)
{
    m_TestLogin = login;
    m_bTestLogin = true;
    m_bTestLoginSent = false;
}

int CLoginLayer::Draw()
{
    if (m_nLoginState == kLoginInGame)
        return 0;
    if (m_pScreen) {
        g_pDrawTarget = m_pScreen->GetDrawTarget();
        g_pFrameTarget = g_pDrawTarget;
    }
    SetBlitClipRect(0, 0, 800, 600);
    RunTestLogin();
    EnterGame();
    // The player agreed to drop an older session outside the entry's join step.
    if (g_nJoinState == 2) {
        if (CObjLayer* obj = ObjLayer())
            obj->SendDropOldSession(m_TestLogin.id.c_str());
        g_bLoginPending = 0;
    }
    g_bLoginCursor = 1;
    return 1;
}

void CLoginLayer::RunTestLogin()
{
    if (!m_bTestLogin || m_bTestLoginSent || m_nLoginState != kLoginAccountScreens || !g_pView)
        return;
    m_bTestLoginSent = true;
    g_bLoginPending = 1;
    TRACE("test log-in as %s, slot %d\n", m_TestLogin.id.c_str(), m_TestLogin.slot);
    g_pView->SendLogin(m_TestLogin.id.c_str(), m_TestLogin.password.c_str());
}

void CLoginLayer::Reset(CGameScreen* screen)
{
    m_pScreen = screen;
    m_nLoginState = kLoginAccountScreens;
    for (int& notCreated : g_anSlotNotCreated)
        notCreated = 1;
    g_nSelectedSlot = 0;
    g_nEntryStep = 0;
    m_bEntryFailed = false;
    // The test log-in stands for one entry; the title after it waits for the account screens.
}

void CLoginLayer::OnLoginAnswer(int code, int subCode)
{
    g_bLoginPending = 0;
    if (!m_bTestLogin || m_nLoginState != kLoginAccountScreens)
        return;
    if (code != kLoginOk) {
        TRACE("test log-in refused with code %d\n", code);
        return;
    }
    g_nSelectedSlot = m_TestLogin.slot;
    char name[kNameSize];
    SlotName(g_nSelectedSlot, name);
    std::memcpy(g_szMyCharName, name, sizeof g_szMyCharName);
    g_nEntryStep = 0;
    m_bEntryFailed = false;
    m_nLoginState = kLoginEntering;
}

void CLoginLayer::BuildRecordFromClass(int slot)
{
    CObjLayer* obj = ObjLayer();
    if (!obj)
        return;
    // A class without a definition leaves the saved record as it is; only the name changes.
    if (CCharDef* def = obj->FindCharDef(SlotClass(slot))) {
        obj->SetMyRecord(def->GetDefaultRecord()->aby);
        obj->SetMyExtraBlock(def->GetDefaultExtraBlock());
    }
    char name[kNameSize];
    SlotName(slot, name);
    std::memcpy(obj->GetMyRecord(), name, kNameSize);
    std::memcpy(g_szMyCharName, name, sizeof g_szMyCharName);
}

void CLoginLayer::EnterGame()
{
    if (!g_bOnline || m_nLoginState != kLoginEntering || m_bEntryFailed)
        return;
    CObjLayer* obj = ObjLayer();
    if (!obj || !g_pWorldMgr)
        return;
    if (IsLastKeyDown(kScanEscape)) {
        QuitGame();
        return;
    }
    if (g_nEntryStep == 0) {
        g_SoundManager.StopAllSounds();
        g_bMyBlockReceived = 0;
        obj->RequestVersion();
        g_nEntryStep = 1;
    }
    if (g_nEntryStep == 1 && g_bVersionChecked) {
        if (g_pWorldMgr->LoadCharSprites(0, 1) != 0) {
            m_bEntryFailed = true;
            return;
        }
        g_pWorldMgr->LoadCharSprites(1, 0);
        g_nEntryStep = 2;
    }
    if (g_nEntryStep == 2) {
        obj->SendJoinGame(g_nSelectedSlot);
        g_nEntryStep = 3;
    }
    if (g_nEntryStep == 3) {
        if (g_nJoinState == 1) {
            g_nEntryStep = 4;
        } else if (g_nJoinState == 2) {
            char name[kNameSize];
            SlotName(g_nSelectedSlot, name);
            obj->SendDropOldSession(name);
            g_nEntryStep = 2;
        }
    }
    if (g_nEntryStep == 4) {
        obj->SendSessionState(kSessionEnter);
        g_nEntryStep = 5;
    }
    if (g_nEntryStep == 5) {
        bool created = g_nSelectedSlot >= 1 && g_nSelectedSlot <= 3 && g_anSlotNotCreated[g_nSelectedSlot - 1] == 0;
        if (created || g_nEnterAnswer == -1) {
            BuildRecordFromClass(g_nSelectedSlot);
            obj->SendSessionState(kSessionEntering);
            obj->SendCharField(60);
            g_nEntryStep = 7;
        }
        if (g_nEntryStep == 5 && g_nEnterAnswer == 1) {
            obj->RequestCharField(g_nMyObjId, 70);
            obj->RequestCharField(g_nMyObjId, 71);
            g_nEntryStep = 6;
        }
    }
    if (g_nEntryStep == 6 && g_bMyBlockReceived)
        g_nEntryStep = 7;
    if (g_nEntryStep == 7) {
        int map = 0, x = 0, y = 0;
        GetStartPosition(&map, &x, &y);
        g_nCurMap = map;
        if (g_pWorldMgr->LoadMap(map) != 0) {
            // Reported already; the game is quitting.
            m_bEntryFailed = true;
            return;
        }
        obj->SetWarpTarget(map, x, y);
        obj->RequestEnterMap();
        g_nEntryStep = 8;
    }
    if (g_nEntryStep == 8 && g_nMapEntered == 1)
        g_nEntryStep = 9;
    if (g_nEntryStep == 9)
        FinishEntry();
}

void CLoginLayer::FinishEntry()
{
    CObjLayer* obj = ObjLayer();
    if (m_pScreen && g_pView) {
        m_pScreen->AddLayer(g_pView->GetBgLayer());
        m_pScreen->AddLayer(obj);
    }
    obj->SetInGame(1);
    const BYTE* record = obj->GetMyRecord();
    if (CCharObj* own = obj->GetMyChar()) {
        CCharRecord saved{};
        std::memcpy(saved.aby, record, sizeof saved.aby);
        own->m_fStamina = static_cast<float>(GetMaxStamina(&saved));
        std::memcpy(own->GetExtraBlock(), obj->GetMyExtraBlock(), kCharExtraBlockSize);
    }
    g_Mixer.SetVolume(static_cast<DWORD>(record[kRecordMusicVolume]) * kMixerPerCent);
    g_SoundManager.SetSoundVolume(record[kRecordSoundVolume]);
    m_nLoginState = kLoginInGame;
    g_nEntryStep = 0;
}

// ---- Seams until the account screens are built ---------------------------------------------------

void CLoginLayer::DrawMouseCursor() {}
void CLoginLayer::ProcessCommands() {}
void CLoginLayer::SetWindowState(int, int) {}
void CLoginLayer::OnSignUpAnswer(int) {}
void CLoginLayer::OnPasswordAnswer(int) {}
void CLoginLayer::OnCharResetAnswer(int) {}
void CLoginLayer::OnCharNameAnswer(int) {}
