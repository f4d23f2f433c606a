/*
 * Puts a player's details and a whisper conversation on one drag dialog. The globals below hold
 * the shown player's fields; Draw and OnChatPacket take the texts among them through the bounded
 * Shown... copies. OnChatPacket passes on only whispers that concern the shown name, and the
 * inherited formatter turns those into lines. Apart from this, m_Record carries a profile:
 * LoadProfile fills it for the own character, InitProfile turns it over to another one, and
 * SaveProfile writes it only while it carries the own object id.
 */
#include "client/ingame/ProfileWin.h"

#include "client/ingame/GameUI.h"
#include "client/ingame/InputFocus.h"
#include "client/ingame/InventoryWin.h"
#include "client/text/TextLayer.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/EditWnd.h"
#include "client/net/WireBytes.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/Formulas.h"
#include "client/world/ObjLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kKindWhisper = 1;
constexpr int kNameField = 12;
// Byte offsets in a chat packet: the sender's 12 bytes run from 2 to 13, the kind byte follows at
// 14 and the 16-bit text length at 15.
constexpr int kSenderAt = 2;
constexpr int kKindAt = 14;
constexpr int kLengthAt = 15;

// A field of the reply as a terminated text, cut to the field and the output.
void CopyField(char* out, int size, const char* field, size_t fieldSize)
{
    // A size of 0 must leave here, since size - 1 would become a huge unsigned bound below.
    if (!out || size <= 0)
        return;
    // A full 12-byte field without a NUL copies 12 characters into a 48-byte buffer, but only 7
    // into one of 8 bytes, where the terminator takes the last place.
    const size_t n = std::min(strnlen(field, fieldSize), size_t(size - 1));
    std::memcpy(out, field, n);
    out[n] = '\0';
}


void SetColour(int r, int g, int b)
{
    if (g_pTextLayer)
        g_pTextLayer->SetColor(r, g, b);
}

}  // namespace

int g_nProfileCharId = 0;
char g_szProfileRankTitle[28] = {};
int g_nProfileNumber = 0;
char g_szProfileCharName[12] = {};
char g_szProfileText[40] = {};

// ---- The portrait ----------------------------------------------------------------------------------

CProfileImage::CProfileImage(int id, CWndBase* parent, int offsetX, int offsetY, CSlrSprite* set)
    : CChildWnd(id, nullptr, parent, offsetX, offsetY), m_pSet(set)
{
}

// The set belongs to the owner, so loading here changes the picture for whatever else draws from
// it. The frame number stays as it was; while it is still -1, CProfileFace draws nothing.
CWndBase* CProfileImage::SetImage(const char* spriteFile, const char* caption)
{
    if (m_pSet && spriteFile)
        m_pSet->LoadSlr(spriteFile);
    // A null caption counts as empty, because CopyField reads its source unchecked.
    CopyField(m_szCaption, sizeof m_szCaption, caption ? caption : "", sizeof m_szCaption);
    return this;
}

void CProfileImage::SetFrame(int frame, const char* caption)
{
    m_nFrame = frame;
    CopyField(m_szCaption, sizeof m_szCaption, caption ? caption : "", sizeof m_szCaption);
}

CProfileFace::CProfileFace(CWndBase* parent, CSlrSprite* set) : CProfileImage(kId, parent, 43, 25, set) {}

void CProfileFace::Draw(const CDrawTarget* target)
{
    // A frame outside 0-11, such as the initial -1, drops the caption along with the picture.
    // Inside that range the caption is printed even when the set has no such frame.
    if (m_nFrame < 0 || m_nFrame > 11)
        return;
    const POINT p = GetPos();
    if (m_pSet && UINT(m_nFrame) < m_pSet->GetCount())
        m_pSet->DrawFrame(m_nFrame, p.x, p.y, target, 0, 0, 0);
    PrintTextCentered(p.x + 39, p.y + 89, m_szCaption);
}

// ---- The window ------------------------------------------------------------------------------------

CProfileWin::CProfileWin() : CDragDialog(kId, "data\\profilewin.slr", 200, 93, -400, 93)
{
    // The whisper lines: the drag dialog base comes without text lines.
    m_nLineCount = kLines;
    m_LineStorage.assign(size_t(kLines) * CEditWnd::kLineSize, '\0');
    m_apLines.resize(size_t(kLines));
    for (int i = 0; i < kLines; ++i)
        m_apLines[size_t(i)] = &m_LineStorage[size_t(i) * CEditWnd::kLineSize];
    m_anLineColors.assign(size_t(kLines), 0);
    m_nLimit = kLineLimit;
    Add(std::make_unique<CImgButton>(0, "data\\windowclose.slr", this, 258, 260, kToggleCommand));
    Add(std::make_unique<CImgButton>(31, "groupinvitebtn.slr", this, 32, 216, 26));
    Add(std::make_unique<CImgButton>(30, "deathmatchbtn.slr", this, 112, 216, 25));
    Add(std::make_unique<CImgButton>(106, "itemexchangebtn.slr", this, 193, 216, 143));
    Add(std::make_unique<CProfileFace>(this, &m_FaceSet));
    Add(std::make_unique<CEditBox>(27, this, 27, 140, 0, 0, 226, 15, 45, 0));
}

void CProfileWin::ShownName(char* out, int size)
{
    CopyField(out, size, g_szProfileCharName, sizeof g_szProfileCharName);
}

void CProfileWin::ShownRankTitle(char* out, int size)
{
    CopyField(out, size, g_szProfileRankTitle, sizeof g_szProfileRankTitle);
}

void CProfileWin::ShownText(char* out, int size)
{
    CopyField(out, size, g_szProfileText, sizeof g_szProfileText);
}

int CProfileWin::OnLButtonDown(int x, int y)
{
    // The band of its lower rows takes the press without moving the window.
    return PressBandOrFrame(x, y, RECT{27, 140, 253, 156});
}

void CProfileWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    // Comes before the base drawing, so that the frame and the texts placed from m_nSavedX and
    // m_nSavedY agree while the window is dragged.
    StandAtSavedPos();
    CEditWnd::Draw(target);
    g_InputFocus.UpdateCaret();
    const int wx = m_nSavedX, wy = m_nSavedY;
    // Holds the longest shown field, the 40 bytes of profile text, with its terminator.
    char text[48];
    SetColour(159, 186, 197);
    ShownRankTitle(text, sizeof text);
    PrintTextCentered(wx + 69, wy + 149, text);
    ShownName(text, sizeof text);
    PrintTextCentered(wx + 69, wy + 167, text);
    std::snprintf(text, sizeof text, "%d", g_nProfileNumber);
    PrintTextCentered(wx + 201, wy + 158, text);
    ShownText(text, sizeof text);
    PrintText(wx + 34, wy + 148, text);
    // The colour stays set in the shared text layer, so it goes back to white for whatever prints
    // next.
    SetColour(255, 255, 255);
}

void CProfileWin::GetCaretPos(POINT* out)
{
    if (out)
        *out = POINT{m_nX + 49, m_nY + 135};
}

// Answers 0 when the packet is not for this window: no packet, a window not fully open, another
// kind of message, or a whisper between other names.
int CProfileWin::OnChatPacket(const BYTE* packet)
{
    if (!packet || m_nState != kWndOpen)
        return 0;
    CWireReader r(packet, kChatPacketSize);
    if (int(r.U8(kKindAt)) != kKindWhisper)
        return 0;
    // The length is the packet's own claim, so it is capped to the room behind the head before it
    // bounds the read; a NUL inside the text ends it earlier.
    const size_t stated = std::min<size_t>(r.U16(kLengthAt), kChatPacketSize - kChatPacketHead);
    const char* body = reinterpret_cast<const char*>(packet + kChatPacketHead);
    const std::string text(body, strnlen(body, stated));
    // Decided before the names are compared, so an empty whisper answers 1 whoever sent it and
    // adds no line.
    if (text.empty())
        return 1;
    // A whisper may name the partner in its first word instead of its sender field: with "Bob"
    // shown, the text "Bob hello" matches for any sender. Without a space the whole text is that
    // word.
    const std::string first = text.substr(0, text.find(' '));
    const char* senderField = reinterpret_cast<const char*>(packet + kSenderAt);
    const std::string sender(senderField, strnlen(senderField, kNameField));
    char name[kNameField + 1];
    ShownName(name, sizeof name);
    // A player without a name is nobody's partner.
    if (name[0] == '\0' || (sender != name && first != name))
        return 0;
    return FormatChatMessage(packet);
}

int CProfileWin::OnEscape()
{
    // Closing goes through the queued toggle command; the window's state is not changed here.
    g_CommandQueue.PushCommand(kToggleCommand);
    return m_nId;
}

// ---- The profile record ----------------------------------------------------------------------------

void CProfileWin::LoadProfile()
{
    ProfileRecord& r = m_Record;
    // Starts from an empty record, so that nothing of an earlier profile survives when the file is
    // missing or short.
    r = ProfileRecord{};
    r.nObjId = g_CharData.GetMyObjId();
    // Twice the model number, as InitProfile does with the class code: model 5 gives face 10.
    r.nFace = uint8_t(2 * g_CharData.GetMyModelNo());
    const CCharRecord* own = g_pMyChar ? g_pMyChar->GetRecord() : nullptr;
    // The clamp fits the number to the five bytes: both -999 and 9999 take four characters and
    // leave one for the terminator.
    std::snprintf(r.szAge, sizeof r.szAge, "%d", own ? std::clamp(GetAgeYears(own), -999, 9999) : 0);
    char name[kNameField + 1] = {};
    g_CharData.GetMyName(name);
    name[kNameField] = '\0';
    CopyField(r.szName, sizeof r.szName, name, sizeof name);
    char second[sizeof r.szName2 + 1] = {};
    g_CharData.GetMyExtraName(second);
    CopyField(r.szName2, sizeof r.szName2, second, sizeof r.szName2);
    // Opened after the identity fields are set, so a missing file still leaves a usable record
    // with empty lines.
    std::FILE* f = std::fopen(kFileName, "r");
    if (!f)
        return;
    for (auto& line : r.aszLines) {
        // A file with fewer than three lines gives empty texts for the rest instead of failing.
        if (!std::fgets(line, sizeof line, f)) {
            line[0] = '\0';
            continue;
        }
        // Only the line feed goes: a line that filled the field keeps its last character.
        const size_t n = strnlen(line, sizeof line);
        if (n > 0 && line[n - 1] == '\n')
            line[n - 1] = '\0';
    }
    std::fclose(f);
}

void CProfileWin::InitProfile(int objId)
{
    ProfileRecord& r = m_Record;
    // Taking another character's id is also what makes SaveProfile refuse this record.
    r.nObjId = objId;
    CObjLayer* layer = g_pGameUI ? g_pGameUI->GetObjLayer() : nullptr;
    if (CCharObj* c = layer ? layer->FindChar(objId) : nullptr) {
        r.nFace = uint8_t(2 * c->GetClassCode());
        CopyField(r.szName, sizeof r.szName, c->GetName(), sizeof r.szName);
    }
    // Age and second name come only from LoadProfile, so values left from the own character must
    // not stay beside another one's name.
    std::memset(r.szAge, 0, sizeof r.szAge);
    std::memset(r.szName2, 0, sizeof r.szName2);
}

bool CProfileWin::SaveProfile() const
{
    // Keeps another character's record from overwriting the own profile file.
    if (m_Record.nObjId != int(g_CharData.GetMyObjId()))
        return false;
    // Written beside and moved over, so that a failed write leaves the old file whole.
    const std::string temp = std::string(kFileName) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "w");
    if (!f)
        return false;
    bool ok = true;
    for (const auto& line : m_Record.aszLines) {
        const size_t n = strnlen(line, sizeof line);
        // After the first failure ok stays false and the remaining lines are no longer written.
        ok = ok && std::fwrite(line, 1, n, f) == n && std::fputc('\n', f) != EOF;
    }
    // The close stands first in the expression so that it runs even after a failed write. Its
    // result counts too, because buffered text may fail only when it is flushed here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), kFileName) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
