/*
 * Takes typed text from a window's edit buffer to the server and brings received chat back as
 * coloured lines. OnEnter cuts the buffer and offers it to the slash command parser; SendChat then
 * trims, filters and classifies what is left and builds the request. In the other direction
 * FormatChatMessage builds one display line from a packet and AddLine wraps it into the line ring.
 * The two directions share g_szWhisperTarget, the name that "!!" answers. The field classes
 * derived from CEditBox post a command on Enter instead and take their place from a parent window.
 */
#include "client/ui/EditWnd.h"

#include "client/ingame/ChatLine.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/InputFocus.h"
#include "client/ingame/MessageLine.h"
#include "client/net/WireBytes.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/skills/EffectManager.h"
#include "client/text/OverlayList.h"
#include "client/text/TextLayer.h"
#include "client/text/TextLayerLeadByte.h"
#include "client/ui/CommandQueue.h"
#include "client/world/CharData.h"
#include "client/world/LangText.h"
#include "client/world/ObjLayer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
// The in-game chat main window: while it is open a closing edit window keeps the focus.
constexpr int kChatMainId = 3;
// Lines shown by the chat notice at most.
constexpr int kNoticeMost = 6;

// Without a game UI this is false, so an edit window that closes then gives up the focus.
bool ChatMainOpen() { return g_pGameUI && g_pGameUI->IsWindowOpen(kChatMainId); }

// Length of a walk from the text's start, 2 bytes over a byte of 0x80 or more and 1
// otherwise, that stops at the first position not below the bound (at least one character).
int WalkTo(const char* text, int bound)
{
    // The result can lie one byte past the bound: over two-byte characters only, a bound of 77 is
    // passed by the step from 76 to 78.
    int pos = 0;
    do
        pos += static_cast<unsigned char>(text[pos]) >= 0x80 ? 2 : 1;
    while (pos < bound);
    return pos;
}
}  // namespace

// The size counts the terminator and the result does not. With size 12 at most 11 bytes fit, so
// six two-byte characters give 10. Null text or a size of 1 or less gives 0.
int FitWholeChars(const char* text, int size)
{
    if (!text || size <= 1)
        return 0;
    const int most = size - 1;
    int pos = 0;
    while (text[pos] != '\0') {
        // A byte of 0x80 or more right before the terminator counts as one byte; a step of 2 would
        // jump over the terminator and read on behind it.
        int step = static_cast<unsigned char>(text[pos]) >= 0x80 && text[pos + 1] != '\0' ? 2 : 1;
        if (pos + step > most)
            break;
        pos += step;
    }
    return pos;
}

// The container gets no sprite name because LoadSprite loads the file at the first open Draw. Only
// the pointer to the name is kept, so the string must outlive the window. A negative line count is
// taken as 0, which leaves the line vectors empty and the limit at 0.
CEditWnd::CEditWnd(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY, int lineCount)
    : CWndContainer(id, nullptr, openX, openY, closedX, closedY), m_nLineCount(std::max(lineCount, 0)),
      m_pszSpriteFile(spriteFile)
{
    if (m_nLineCount > 0) {
        // All lines lie in one block and m_apLines points into it. The block must not be resized
        // afterwards, or each of these pointers would dangle; AddLine reorders the pointers and
        // not the block.
        m_LineStorage.assign(size_t(m_nLineCount) * kLineSize, '\0');
        m_apLines.resize(size_t(m_nLineCount));
        for (int i = 0; i < m_nLineCount; ++i)
            m_apLines[size_t(i)] = &m_LineStorage[size_t(i) * kLineSize];
        m_anLineColors.assign(size_t(m_nLineCount), 0);
        m_nLimit = kLineLimit;
    }
}

CEditWnd::~CEditWnd()
{
    // The focus is released while the buffer is still intact, because its address is passed along;
    // the wipe comes after.
    g_InputFocus.ReleaseWindow(this, m_szEdit);
    WipeEditBuffer();
}

// SecureZeroMemory is used since a plain memset of a buffer about to be destroyed may be optimised
// away.
void CEditWnd::WipeEditBuffer() { SecureZeroMemory(m_szEdit, sizeof m_szEdit); }

bool CEditWnd::InEditRect(int x, int y) const
{
    return m_rcEdit.left + m_nX <= x && x <= m_rcEdit.right + m_nX && m_rcEdit.top + m_nY <= y &&
           y <= m_rcEdit.bottom + m_nY;
}

void CEditWnd::Toggle()
{
    // The container changes the state first, so the test below sees the new state and not the one
    // before the toggle.
    CWndContainer::Toggle();
    if ((m_nState == kWndClosed || m_nState == kWndClosing) && !ChatMainOpen())
        g_InputFocus.ClearFocus();
}

int CEditWnd::OnLButtonDown(int x, int y)
{
    // The edit rectangle is tested before the children, so a child lying over it does not get the
    // click.
    if (InEditRect(x, y)) {
        g_InputFocus.SetFocus(this);
        g_InputFocus.UpdateCaret();
        g_CommandQueue.PushCommand(0);
        return 1;
    }
    if (CWndContainer::OnLButtonDown(x, y))
        return 1;
    return HitFrame0(x, y);
}

int CEditWnd::OnRButtonDown(int x, int y) { return CWndContainer::OnRButtonDown(x, y); }

int CEditWnd::OnMouseMove(int x, int y)
{
    if (CWndContainer::OnMouseMove(x, y))
        return 1;
    return HitFrame0(x, y);
}

int CEditWnd::OnRButtonUp(int x, int y)
{
    if (CWndContainer::OnRButtonUp(x, y))
        return 1;
    return HitFrame0(x, y);
}

int CEditWnd::OnLButtonUp(int x, int y)
{
    // Cleared before the children are asked, so that dragging ends even when a child takes the
    // event and the method returns early.
    g_bWindowDrag = 0;
    if (CWndContainer::OnLButtonUp(x, y))
        return 1;
    return HitFrame0(x, y);
}

void CEditWnd::Draw(const CDrawTarget* target)
{
    // Each Draw while closed uses up one count of m_nUnloadCounter, and each Draw in another state
    // sets it back to 250. After the last visible Draw, 250 closed ones count down and the next
    // one frees the sprite.
    if (m_nState == kWndClosed) {
        ReleaseSprite(0);
        return;
    }
    if (m_pszSpriteFile)
        LoadSprite();
    else
        m_pSpriteCopy.reset();
    CWndContainer::Draw(target);
    // A nearly full buffer is entered without the Enter key: with the limit of 80 this happens
    // from 78 bytes on.
    if (m_bCanFocus && static_cast<int>(strnlen(m_szEdit, sizeof m_szEdit)) >= m_nLimit - 2)
        OnEnter();
    m_nUnloadCounter = kUnloadFrames;
}

CWndBase* CEditWnd::OnEnter()
{
    if (m_szEdit[0] == '\0')
        return this;
    // Cut at the limit, on a character boundary.
    const int keep = FitWholeChars(m_szEdit, std::clamp(m_nLimit, 0, kBufferSize - 1) + 1);
    // Zeroing from the cut to the end also writes the terminator. The clamp above keeps the cut at
    // 255 or less, so at least one byte is left for it. A limit of 80 asks for size 81 and keeps
    // up to 80 bytes.
    std::memset(m_szEdit + keep, 0, sizeof m_szEdit - size_t(keep));
    CObjLayer* objLayer = g_pView ? g_pView->GetObjLayer() : nullptr;
    // A nonzero result from the parser ends the matter. A line that is no command is sent only in
    // chat mode and is otherwise dropped; the input is cleared in all these cases.
    if (g_ChatLine.ParseSlashCommand(m_szEdit) == 0 && objLayer && objLayer->IsChatMode())
        SendChat(m_szEdit);
    if (g_pTextLayer)
        g_pTextLayer->ClearInput();
    return this;
}

namespace {
// Kinds 0 to 3 are used both in requests and in received packets. The higher ones are handled only
// on receipt: 101 and 102 with sender id 0, 110 with a nonzero one.
enum : int {
    kKindNormal = 0,
    kKindWhisper = 1,
    kKindWall = 2,
    kKindGroup = 3,
    kKindNotConnected = 101,
    kKindNotHearing = 102,
    kKindInBattle = 110,
};
// The message-line frames of the missing whisper partner.
constexpr int kNoPartnerFrames = 200;
// String-table message of a refused (insulting) line.
constexpr UINT kMsgInsult = 153;
// UI command that puts the remembered whisper target into the chat main window's name field.
constexpr int kCmdWhisperName = 194;
// Command 7 request: command, id, 12-byte name, kind, u16 length.
constexpr size_t kChatRequestHead = 18;
constexpr int kNameField = 12;

bool EndsWith(const std::string& line, const char* tail)
{
    // An empty tail matches nothing, otherwise it would match every line.
    const size_t n = std::strlen(tail);
    return n > 0 && line.size() >= n && line.compare(line.size() - n, n, tail) == 0;
}

// The filter words: a word matches at a position where a two-byte character
// starts when it has an even length of 2 or more, at any other position when it
// has 3 bytes or more; it never reaches past the line.
bool HoldsFilterWord(const std::string& line)
{
    const size_t size = line.size();
    for (size_t pos = 0; pos < size;) {
        // Walked from the first byte as the text layer walks it; a lead byte that
        // ends the line is a byte of its own.
        const bool pair = IsLeadByte(line[pos]) && pos + 1 < size;
        for (const char* word : g_aszInsultWords) {
            const size_t n = strnlen(word, kInsultWordSize);
            // Both branches refuse a length of 0, so an empty table entry matches nowhere.
            const bool fits = pair ? n >= 2 && n % 2 == 0 : n >= 3;
            if (fits && n <= size - pos && std::memcmp(line.data() + pos, word, n) == 0)
                return true;
        }
        // Stepping by whole characters keeps the second byte of a pair from being tried as the
        // start of a word.
        pos += pair ? 2 : 1;
    }
    return false;
}

// The line in a balloon over the speaker, when he is among the characters.
void ShowChatBalloon(int senderId, const char* line, int style)
{
    CObjLayer* layer = ChatObjLayer();
    if (!layer)
        return;
    CCharObj* speaker = layer->FindChar(senderId);
    CEffectManager* effects = layer->GetEffectManager();
    if (speaker && effects)
        effects->ShowBalloon(speaker, line, style);
}

void RefuseInsult()
{
    char text[128] = {};
    LoadString(nullptr, kMsgInsult, text, sizeof text);
    g_NoticeList.AddNotice(text);
}
}  // namespace

void CEditWnd::SendChat(const char* typed)
{
    if (!typed)
        return;
    // Works on a copy, so markers can be cut off while the caller's buffer stays as typed.
    std::string line(typed, strnlen(typed, kBufferSize));
    // 1. Trim.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    // Lines of one byte are not sent. The test is repeated after the leading blanks go, since "
    // a" passes here with 3 bytes and is then down to 1.
    if (line.size() <= 1)
        return;
    line.erase(0, line.find_first_not_of(' '));
    if (line.size() <= 1)
        return;
    // 2. Filter, on the line without its blanks.
    std::string packed;
    // Only this copy loses its inner blanks, so a filter word is found even when it is spaced out;
    // the line itself keeps them.
    for (char c : line)
        if (c != ' ')
            packed += c;
    if (HoldsFilterWord(packed)) {
        RefuseInsult();
        return;
    }
    // 3. Kind.
    const bool tabWhisper = g_pGameUI && g_pGameUI->m_bTabWhisper;
    const bool tabWall = g_pGameUI && g_pGameUI->m_bTabWall;
    const bool tabGroup = g_pGameUI && g_pGameUI->m_bTabGroup;
    const char* suffix = CHAT_TEXT(" 대화\0 dialog").Get();
    int kind = kKindNormal;
    std::string text;
    // The first matching branch decides, so the order is whisper, wall, group. A leading '!' wins
    // over the wall tab, and with the wall tab on a line starting with '@' goes out as wall text
    // with its mark.
    if (line[0] == '!' || EndsWith(line, suffix) || tabWhisper) {
        kind = kKindWhisper;
        // A whisper to a known target carries the name as its first word: with "Ann" remembered,
        // "!!hi" becomes "Ann hi". FormatChatMessage splits the text at that blank again.
        if (line.compare(0, 2, "!!") == 0) {
            if (g_szWhisperTarget[0] == '\0') {
                if (g_pMessageLine)
                    g_pMessageLine->ShowMessage(
                        CHAT_TEXT("귀속말을 보낼 사림이 없습니다.\0There is no player to wisper").Get(), kNoPartnerFrames);
                return;
            }
            text = std::string(g_szWhisperTarget) + ' ' + line.substr(2);
        } else if (line[0] == '!') {
            // For "!Ann hi" the blank is at 4, so 3 characters from position 1 give "Ann". Without
            // a blank everything after the mark is the name.
            const std::string name = line.substr(1, line.find(' ') == std::string::npos ? std::string::npos
                                                                                         : line.find(' ') - 1);
            // Each copy of the name is cut to its own field; the line goes out as typed.
            if (g_pGameUI)
                CopyWholeChars(g_pGameUI->m_szWhisperTarget, sizeof g_pGameUI->m_szWhisperTarget, name.c_str());
            CopyWholeChars(g_szWhisperTarget, sizeof g_szWhisperTarget, name.c_str());
            g_CommandQueue.PushCommand(kCmdWhisperName);
            text = line.substr(1);
        } else if (tabWhisper && g_szWhisperTarget[0] != '\0') {
            text = std::string(g_szWhisperTarget) + ' ' + line;
        } else {
            // Reached through the suffix, or through the whisper tab with no target remembered. No
            // name is put in front; just the suffix is removed.
            if (EndsWith(line, suffix))
                line.erase(line.size() - std::strlen(suffix));
            text = line;
        }
    } else if (EndsWith(line, " '") || tabWall) {
        kind = kKindWall;
        if (EndsWith(line, " '"))
            line.erase(line.size() - 2);
        text = line;
    } else if (line[0] == '@' || tabGroup) {
        kind = kKindGroup;
        if (line[0] == '@')
            line.erase(0, 1);
        text = line;
    } else {
        text = line;
    }
    // 4. No wall talk inside a battle.
    if (kind == kKindWall && g_CharData.GetBattleTeam() > 0)
        kind = kKindNormal;
    // 5. Send.
    char name[kNameField] = {};
    g_CharData.GetMyName(name);
    // Room for the 18-byte head (1 + 2 + 12 + 1 + 2), a full typed line, and a whisper name put in
    // front of it with a blank and the terminator.
    BYTE message[kChatRequestHead + kBufferSize + kWhisperTargetSize + 2];
    // Counts the text with its terminator, capped to what fits behind the head. "hi" gives 3, and
    // the request is 21 bytes long.
    const size_t n = std::min(text.size(), sizeof message - kChatRequestHead - 1) + 1;
    CWireWriter w(message, sizeof message);
    w.U8(7).U16(g_CharData.GetMyObjId()).Text(name, kNameField).U8(static_cast<unsigned>(kind));
    w.U16(static_cast<unsigned>(n)).Bytes(text.data(), n - 1).U8(0);
    // A request that did not fit the buffer is not sent at all.
    if (w.Ok())
        SendChatRequest(message, w.Size());
}

// The packet must be a full buffer of kChatPacketSize bytes. The result is 1 in every case, also
// for null and for kinds that show nothing.
int CEditWnd::FormatChatMessage(const BYTE* packet)
{
    if (!packet)
        return 1;
    CWireReader r(packet, kChatPacketSize);
    const int senderId = static_cast<int>(r.U16(0));
    const char* sender = reinterpret_cast<const char*>(packet + 2);
    const int kind = static_cast<int>(r.U8(14));
    // Only the bytes delivered: the stated length, the packet's end and the first NUL bound the text.
    const size_t stated = std::min<size_t>(r.U16(15), kChatPacketSize - kChatPacketHead);
    const std::string body(reinterpret_cast<const char*>(packet + kChatPacketHead),
                           strnlen(reinterpret_cast<const char*>(packet + kChatPacketHead), stated));
    // A text without a blank is all first word.
    const size_t blank = body.find(' ');
    const std::string first = body.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : body.substr(blank + 1);
    const TextArg senderName(sender, kNameField);
    const int ownId = g_CharData.GetMyObjId();

    char line[kChatLineSize] = {};
    if (senderId != 0 && (kind == kKindNormal || kind == kKindWall || kind == kKindGroup)) {
        FormatText(line, sizeof line, "[%s] %s", {senderName, body.c_str()});
    } else if (senderId != 0 && kind == kKindWhisper) {
        size_t head;
        // The player's own whisper comes back with his id, and the first word names the receiver:
        // "Ann hi" shows as "To Ann : hi". A whisper from someone else shows the sender's name
        // instead.
        if (senderId == ownId) {
            head = FormatLangText(line, sizeof line, CHAT_TEXT("%s님에게로 : \0To %s : "), {first.c_str()});
        } else {
            // The sender becomes the remembered target, so that "!!" answers the last whisper
            // received.
            CopyWholeChars(g_szWhisperTarget, sizeof g_szWhisperTarget, std::string(sender, strnlen(sender, kNameField)).c_str());
            head = FormatLangText(line, sizeof line, CHAT_TEXT("%s님에게서 : \0From %s : "), {senderName});
        }
        // The message is written behind the heading, into the space that is left of the line.
        FormatText(line + head, sizeof line - head, "%s", {rest.c_str()});
    } else if (senderId != 0 && kind == kKindInBattle) {
        FormatLangText(line, sizeof line, CHAT_TEXT("%s님은 전투중 입니다.\0%s is Battle mode"), {first.c_str()});
    } else if (senderId == 0 && kind == kKindNotConnected) {
        FormatLangText(line, sizeof line, CHAT_TEXT("%s님은 접속하고 있지 않습니다.\0%s is not in the game"), {senderName});
    } else if (senderId == 0 && kind == kKindNotHearing) {
        FormatLangText(line, sizeof line, CHAT_TEXT("%s님은 지금 귓속말을 들을 수 없습니다.\0%s is not in the game"),
                       {senderName});
    } else {
        return 1;
    }

    const ChatStyle style = ChatDisplayStyle(kind, senderId, ownId);
    // The balloon gets the whole line, before AddLine wraps it.
    if (style.balloon)
        ShowChatBalloon(senderId, line, style.color);
    AddLine(line, style.color);
    Refresh();
    return 1;
}

void CEditWnd::AddLine(const char* text, int color)
{
    if (m_nLineCount <= 0 || !text)
        return;
    // Wrapped pieces end a little before the limit. With a limit of 80 the bound is 77, and 200
    // single-byte characters are split into 77, 77 and 46.
    const int bound = m_nLimit - 3;
    std::string rest(text, strnlen(text, 4096));
    auto addOne = [this, color](const std::string& part) {
        // Slot 0 is a spare that is empty between calls, so a window with n slots keeps n - 1
        // lines, the newest at 1.
        char* slot = m_apLines[0];
        // Clearing and copying both stop at 254 bytes, which leaves the last byte of the slot as
        // terminator.
        std::memset(slot, 0, kLineSize - 1);
        std::memcpy(slot, part.data(), std::min(part.size(), size_t(kLineSize - 1)));
        m_anLineColors[0] = color;
        // Rotate: the slot just written becomes line 1, the oldest slot comes to 0, emptied.
        std::rotate(m_apLines.rbegin(), m_apLines.rbegin() + 1, m_apLines.rend());
        std::rotate(m_anLineColors.rbegin(), m_anLineColors.rbegin() + 1, m_anLineColors.rend());
        std::memset(m_apLines[0], 0, kLineSize);
        m_anLineColors[0] = 0;
    };
    while (static_cast<int>(rest.size()) > m_nLimit) {
        // Each cut takes at least one character, so the loop ends even with a very small limit.
        // The minimum holds the cut inside the text when its last byte is counted as a pair.
        const int cut = std::min(WalkTo(rest.c_str(), bound), static_cast<int>(rest.size()));
        addOne(rest.substr(0, size_t(cut)));
        rest.erase(0, size_t(cut));
    }
    addOne(rest);
    // Counted once per call, however many pieces the text was wrapped into. The first line after
    // m_wChatNewLine was set starts the count at 2, later ones raise it to 6 at most.
    if (g_pGameUI) {
        if (g_pGameUI->m_wChatNewLine)
            g_pGameUI->m_wNoticeCount = 2;
        else if (g_pGameUI->m_wNoticeCount < kNoticeMost)
            ++g_pGameUI->m_wNoticeCount;
        g_pGameUI->m_wChatNewLine = 0;
        g_pGameUI->m_nChatScroll = 0;
    }
}

void CEditWnd::LoadSprite()
{
    // Draw calls this each time, so a sprite already loaded must end it here.
    if (m_Sprite.GetCount() > 0)
        return;
    m_Sprite.LoadSlr(m_pszSpriteFile);
    m_Sprite.ResetHitRects();
    m_pSpriteCopy = std::make_unique<CSlrSprite>();
    m_pSpriteCopy->CopyFrom(m_Sprite);
    m_nUnloadCounter = kUnloadFrames;
}

void CEditWnd::ReleaseSprite(int now)
{
    // A nonzero argument skips the countdown and frees at once.
    if (!now && m_nUnloadCounter > 0) {
        --m_nUnloadCounter;
        return;
    }
    // The copy is the sign that LoadSprite has run; without it m_Sprite is left alone.
    if (m_pSpriteCopy) {
        m_Sprite.Free();
        m_pSpriteCopy.reset();
    }
}

CEditBox::CEditBox(int id, CWndBase* parent, int offsetX, int offsetY, int left, int top, int right, int bottom,
                   int limit, int command)
    : CEditWnd(id, nullptr, 0, 0, 0, 0, 1), m_pParent(parent), m_nOffsetX(offsetX), m_nOffsetY(offsetY),
      m_nCommand(command)
{
    // The rectangle and limit are set after the base constructor, which put the limit at 80 for
    // the one line. The parent is not owned and must outlive the field, since drawing and clicks
    // read its position.
    m_rcEdit = RECT{left, top, right, bottom};
    m_nLimit = limit;
}

int CEditBox::OnLButtonDown(int x, int y)
{
    // The position is taken anew from the parent before the hit test, because the parent may have
    // moved and Draw leaves the caret position in m_nX and m_nY.
    if (m_pParent) {
        POINT p = m_pParent->GetPos();
        m_nX = p.x + m_nOffsetX;
        m_nY = p.y + m_nOffsetY;
    }
    return CEditWnd::OnLButtonDown(x, y);
}

void CEditBox::Draw(const CDrawTarget*)
{
    // CEditWnd::Draw is not called, so a nearly full field is not entered by itself.
    POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    PrintText(p.x + m_nOffsetX, p.y + m_nOffsetY, m_szEdit);
    m_nX = p.x + m_nOffsetX;
    m_nY = p.y + m_nOffsetY;
    POINT caret{m_nX, m_nY};
    // The position must be stored before this call, because the base GetCaretPos returns m_nX and
    // m_nY. COptionEdit overrides it and answers with its own caret.
    GetCaretPos(&caret);
    m_nX = caret.x;
    m_nY = caret.y;
    g_InputFocus.UpdateCaret();
}

void CEditBox::GetCaretPos(POINT* out)
{
    if (out)
        *out = POINT{m_nX, m_nY};
}

CWndBase* CEditBox::OnEnter()
{
    // The buffer is neither cut nor cleared here, so the text is still there after the command is
    // posted.
    g_CommandQueue.PushCommand(m_nCommand);
    return this;
}

CWndBase* CEditBox::TakeFocus()
{
    g_InputFocus.SetFocus(this);
    g_InputFocus.UpdateCaret();
    return this;
}

void CEditBox::Clear()
{
    // Clearing goes through the text layer's input; m_szEdit is not touched directly.
    if (g_pTextLayer)
        g_pTextLayer->ClearInput();
}

CPasswordBox::CPasswordBox(int id, CWndBase* parent, int offsetX, int offsetY, int left, int top, int right,
                           int bottom, int limit, int extraX, int extraY, int command)
    : CEditBox(id, parent, offsetX, offsetY, left, top, right, bottom, limit, command),
      m_nCaretX(offsetX + extraX), m_nCaretY(offsetY + extraY)
{
}

// Runs before the base destructor, so the buffer is already zero when the focus is released with
// it.
CPasswordBox::~CPasswordBox() { WipeText(); }

void CPasswordBox::WipeText()
{
    WipeEditBuffer();
    SecureZeroMemory(m_szCopy, sizeof m_szCopy);
}

const char* CPasswordBox::MaskFor(int length)
{
    static const char kStars[] = "*********";
    // The result points into the tail of the nine stars: length 3 gives offset 6 and "***", length
    // 20 gives all nine, and 0 or less gives an empty string.
    const int shown = std::clamp(length, 0, 9);
    return kStars + (9 - shown);
}

void CPasswordBox::Draw(const CDrawTarget*)
{
    // The copy is zeroed first, so nothing of a longer earlier text stays behind and the up to 11
    // bytes copied are terminated.
    SecureZeroMemory(m_szCopy, sizeof m_szCopy);
    std::memcpy(m_szCopy, m_szEdit, size_t(FitWholeChars(m_szEdit, kCopySize)));
    // The stars count the typed bytes: a text longer than the copy still shows nine.
    const int length = static_cast<int>(strnlen(m_szEdit, sizeof m_szEdit));
    if (length > 0)
        PrintText(m_nCaretX, m_nCaretY, MaskFor(length));
}

void CPasswordBox::GetCaretPos(POINT* out)
{
    if (out)
        *out = POINT{m_nCaretX, m_nCaretY};
}

// The caret is worked out once from the offsets: offset 100 with extra 5 gives 105. Text and caret
// share this point.
CTextBox::CTextBox(int id, CWndBase* parent, int offsetX, int offsetY, int left, int top, int right, int bottom,
                   int limit, int extraX, int extraY, int command)
    : CEditBox(id, parent, offsetX, offsetY, left, top, right, bottom, limit, command),
      m_nCaretX(offsetX + extraX), m_nCaretY(offsetY + extraY)
{
}

void CTextBox::Draw(const CDrawTarget*) { PrintText(m_nCaretX, m_nCaretY, m_szEdit); }

void CTextBox::GetCaretPos(POINT* out)
{
    if (out)
        *out = POINT{m_nCaretX, m_nCaretY};
}

COptionEdit::COptionEdit(int id, CWndBase* parent, int offsetX, int offsetY, int left, int top, int right, int bottom,
                         int limit)
    : CEditBox(id, parent, offsetX, offsetY, left, top, right, bottom, limit, 0), m_nCaretX(offsetX),
      m_nCaretY(offsetY)
{
}

// Keeps the inherited Draw from using the parent's position for the caret.
void COptionEdit::GetCaretPos(POINT* out)
{
    if (out)
        *out = POINT{m_nCaretX, m_nCaretY};
}
