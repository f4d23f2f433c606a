// The message dispatcher: one received message per frame, routed by its command
// byte to the handler of the event it reports.
#include "client/net/NetDispatch.h"
#include "client/res/ExitStatus.h"

#include "client/ingame/GameUI.h"
#include "client/net/AccountRequests.h"
#include "client/net/MySocket.h"
#include "client/net/Session.h"
#include "client/net/WireBytes.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/ui/LoginLayer.h"
#include "client/world/ObjLayer.h"

#include "client/ingame/ChatLine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

BYTE g_abyRecvBody[kNetBufferSize];
BYTE g_abyRecvBody2[kNetBufferSize];
BYTE g_abySendBuffer[kNetBufferSize];
BYTE g_abyAccountRecord[kAccountRecordSize];
// Holds the value of the last complete code-5 login answer and is passed to the login layer with
// later answers too.
BYTE g_byLoginReplyValue = 0;
BYTE g_abyLoginAnswerRecord[kAccountRecordSize];
// When set, it is told of each routed command, the handler's name and the sub-code, or -1 where
// there is none.
void (*g_pfnDispatchObserver)(int command, const char* handler, int sub) = nullptr;

namespace {

constexpr int kIdInUseWindow = 170;
constexpr int kProfileTextSize = sizeof(ProfileData{}.szText);
int s_nReceiveCount = 0;

// Reads n bytes of the message to the start of the body buffer (or at `offset`).
bool Read(int n, int offset = 0)
{
    // True only when all n bytes were there. Callers return on false, so a message that is too
    // short never reaches a handler with stale bytes in its place.
    return ReadMessageBytes(g_abyRecvBody + offset, n) == n;
}

// Only reports the decision to the observer; the caller still has to invoke the handler itself. It
// is called first, so the observer sees the command before its effects.
void Route(int command, const char* handler, int sub = -1)
{
    if (g_pfnDispatchObserver)
        g_pfnDispatchObserver(command, handler, sub);
}

// Ends the game on a command that no case knows. The second switch reaches it only when an object
// layer exists; without one, such a command is passed over as having no object layer.
void FailBadLine(int command)
{
    Route(command, "invalid");
    AfxMessageBox(kMsgBadLine);
    AfxSetExitStatus(kExitLineTrouble);
    QuitGame();
}

// The profile text goes into the profile window's 40-byte buffer; a longer text
// is cut there, and its rest is read and thrown away with the message.
void ReadProfileText(int n)
{
    // The length comes from one message byte, so it is at most 255 and fits this buffer.
    BYTE text[256] = {};
    int got = ReadMessageBytes(text, n);
    // The text has been read by now, so its bytes are used up whether or not there is a window to
    // show it.
    if (!g_pGameUI)
        return;
    char* dest = g_pGameUI->m_Profile.szText;
    // One byte is kept for the NUL: with a 40-byte buffer, a text of 60 bytes is cut to 39.
    int keep = std::min(got, kProfileTextSize - 1);
    std::memset(dest, 0, kProfileTextSize);
    std::memcpy(dest, text, static_cast<size_t>(std::max(keep, 0)));
}

// Routes in two steps. The first switch takes the messages that can be handled without an object
// layer, such as version, join, login and ranking; the second takes those that need one. A new
// command must be added to the switch that fits its needs, with the exact number of bytes its
// handler expects after the command byte.
void DispatchCommand(int command, CObjLayer* obj, CLoginLayer* login)
{
    // This points at the buffer Read fills, so each Read at offset 0 replaces what body showed
    // before. Handlers get the same pointer and must copy what they want to keep beyond this
    // message.
    const BYTE* body = g_abyRecvBody;
    // Messages about the world wait for the own character; before it they are lost.
    bool worldMessage = command == 7 || command == 8 || (command >= 40 && command <= 45) || command == 48;
    // The test comes before both switches, so a world message without an object layer counts as
    // dropped too. Commands 46, 47 and 49 are not in the set and reach their handlers even without
    // an own character.
    if (worldMessage && (!obj || !obj->HasMyChar())) {
        Route(command, "dropped");
        // An answer to an own item move is lost with it (a map change), and so is the move:
        // it must not take the answer of one sent later.
        if (obj && (command == 42 || command == 44 || command == 45) && Read(1))
            obj->OnItemAnswerDropped(command, body[0]);
        return;
    }
    switch (command) {
    case 1:
        if (!Read(2))
            return;
        // The version is settled once; after a match, further answers are read and ignored.
        if (g_bVersionChecked) {
            Route(command, "ignored");
            return;
        }
        if (GetU16(body) != static_cast<unsigned>(kProtocolVersion)) {
            Route(command, "version mismatch");
            AfxMessageBox(kMsgVersionMismatch);
            // The exit status is set before QuitGame starts the shutdown, as in FailBadLine.
            AfxSetExitStatus(kExitVersionMismatch);
            QuitGame();
        } else {
            Route(command, "version checked");
            g_bVersionChecked = 1;
        }
        return;
    case 2: {
        if (!Read(2))
            return;
        // Only the first successful answer joins. A later one must not replace the own id while
        // the game is running with it.
        if (g_nJoinState != 0) {
            Route(command, "ignored");
            return;
        }
        unsigned id = GetU16(body);
        // Id 0 means no id was given. The join state stays 0, so a later answer can still succeed.
        if (id == 0) {
            Route(command, "CLoginLayer::SetWindowState", kIdInUseWindow);
            if (login)
                login->SetWindowState(kIdInUseWindow, 1);
            return;
        }
        Route(command, "joined");
        if (obj)
            obj->SetOwnGroupId(static_cast<int>(id));
        g_nMyObjId = static_cast<int16_t>(id);
        // From here on the check above ignores further join answers.
        g_nJoinState = 1;
        return;
    }
    case 50:
        if (!Read(2))
            return;
        if (body[0] == 1) {
            Route(command, "enter answer", body[1]);
            // Both outcomes are non-zero: a second byte of 0 becomes -1, and any other value
            // becomes 1.
            g_nEnterAnswer = body[1] == 0 ? -1 : 1;
        } else {
            Route(command, "ignored", body[0]);
        }
        return;
    case 120: {
        // If the code byte is missing, the handler still runs with code 0.
        BYTE code = 0;
        ReadMessageBytes(&code, 1);
        // The received record waits in its own buffer: the login layer keeps it only
        // when it accepts the answer, and it goes once the handler has run.
        bool whole = false;
        if (code == 5) {
            BYTE value = 0;
            // The value byte and the full 341-byte record must both arrive. A shorter answer
            // leaves whole false, and the handler gets code 5 with a null record.
            whole = ReadMessageBytes(&value, 1) == 1 &&
                    ReadMessageBytes(g_abyLoginAnswerRecord, kAccountRecordSize) == kAccountRecordSize;
            // The shared value changes only with a complete answer, so a cut one cannot pair a new
            // value with no record.
            if (whole)
                g_byLoginReplyValue = value;
        }
        Route(command, "CLoginLayer::OnLoginAnswer", code);
        if (login)
            login->OnLoginAnswer(code, g_byLoginReplyValue, whole ? g_abyLoginAnswerRecord : nullptr);
        // The record holds personal data, so it is wiped after each answer, whatever the code and
        // even without a login layer.
        SecureZeroMemory(g_abyLoginAnswerRecord, sizeof g_abyLoginAnswerRecord);
        return;
    }
    case 121: case 123: case 124: case 125: {
        BYTE code = 0;
        ReadMessageBytes(&code, 1);
        // These answers matter only to the login layer; without it they are dropped and the
        // observer is not told.
        if (!login)
            return;
        if (command == 121) {
            Route(command, "CLoginLayer::OnSignUpAnswer", code);
            login->OnSignUpAnswer(code);
        } else if (command == 123) {
            Route(command, "CLoginLayer::OnPasswordAnswer", code);
            login->OnPasswordAnswer(code);
        } else if (command == 124) {
            Route(command, "CLoginLayer::OnCharResetAnswer", code);
            login->OnCharResetAnswer(code);
        } else {
            Route(command, "CLoginLayer::OnCharNameAnswer", code);
            login->OnCharNameAnswer(code);
        }
        return;
    }
    case 27:
        if (!Read(1))
            return;
        // The value 101 comes alone. Otherwise 75 bytes follow and are read at offset 1, so the
        // first byte stays in place and the handler sees 76 bytes in a row.
        if (body[0] != 101)
            Read(75, 1);
        Route(command, "CGameUI::OnRankingReply", body[0]);
        if (g_pGameUI)
            g_pGameUI->OnRankingReply(body);
        return;
    case 8:
        Route(command, "CChatLine::OnChatPacket");
        // Nothing beyond the command byte has been read here, and no body is passed on.
        g_ChatLine.OnChatPacket();
        return;
    case 150:
        Read(6);
        Route(command, "ignored");
        return;
    default:
        // Commands not handled above go on to the second switch.
        break;
    }

    if (!obj) {
        // Without the object layer the message is read and left unhandled.
        Route(command, "no object layer");
        return;
    }

    // Commands with a sub-code byte: the sub is read first, then its part is
    // read over it at the start of the body.
    auto sub = [&]() -> int { return Read(1) ? body[0] : -1; };
    // In the one-line cases a message that is too short is dropped without a handler or an
    // observer call. In the cases with a sub-code, a short part falls through to the ignored
    // branch instead, because Read is part of each condition.
    switch (command) {
    case 3: if (Read(11)) { Route(command, "CObjLayer::OnEnterMap"); obj->OnEnterMap(body); } return;
    case 4: if (Read(11)) { Route(command, "CObjLayer::OnCharAppear"); obj->OnCharAppear(body); } return;
    case 6: if (Read(2)) { Route(command, "CObjLayer::OnCharGone"); obj->OnCharGone(body); } return;
    case 7: Route(command, "CObjLayer::OnChatLine"); obj->OnChatLine(); return;
    case 10: if (Read(6)) { Route(command, "CObjLayer::OnAreaRefresh"); obj->OnAreaRefresh(body); } return;
    case 11: Read(6); Route(command, "ignored"); return;
    case 12: if (Read(11)) { Route(command, "CObjLayer::OnCharStep"); obj->OnCharStep(body); } return;
    case 13: if (Read(7)) { Route(command, "CObjLayer::OnStats"); obj->OnStats(body); } return;
    case 14: if (Read(6)) { Route(command, "CObjLayer::OnQualityRaised"); obj->OnQualityRaised(body); } return;
    case 15: if (Read(9)) { Route(command, "CObjLayer::OnBankAnswer"); obj->OnBankAnswer(body); } return;
    case 16:
        // The fixed part is 18 bytes, and its last byte gives the length of the text that follows.
        if (!Read(18))
            return;
        // The text goes through its own buffer, so the 18 bytes in body are still intact for
        // OnProfile, and the window's text is in place before that handler runs.
        ReadProfileText(body[17]);
        Route(command, "CObjLayer::OnProfile");
        obj->OnProfile(body);
        return;
    case 17: {
        // The code is kept in s because the next Read writes over body[0]. A missing byte gives
        // -1, which matches no sub-code and ends as ignored.
        int s = sub();
        // The sub-code is compared before Read runs, so only the matching branch takes bytes: code
        // 2 reads 10, while codes 11 and 12 read nothing more.
        if (s == 1 && Read(8)) { Route(command, "CObjLayer::OnMoneyHandedOver", s); obj->OnMoneyHandedOver(body); }
        else if (s == 2 && Read(10)) { Route(command, "CObjLayer::OnMoneyDropped", s); obj->OnMoneyDropped(body); }
        else if (s == 3 && Read(10)) { Route(command, "CObjLayer::OnMoneyPickedUp", s); obj->OnMoneyPickedUp(body); }
        else if (s == 11 || s == 12) { Route(command, "CObjLayer::OnMoneyRefused", s); obj->OnMoneyRefused(s); }
        else Route(command, "ignored", s);
        return;
    }
    case 18: if (Read(5)) { Route(command, "CObjLayer::OnSkillLearned"); obj->OnSkillLearned(body); } return;
    case 19: if (Read(2)) { Route(command, "CObjLayer::OnWantedCount"); obj->OnWantedCount(body); } return;
    case 20: {
        // Sub-code 2 has no branch and is ignored like unknown ones; it does not end the game as
        // an unknown command does.
        int s = sub();
        if (s == 1 && Read(20)) { Route(command, "CObjLayer::OnDeathmatchChallenge", s); obj->OnDeathmatchChallenge(body); }
        else if (s == 3 && Read(6)) { Route(command, "CObjLayer::OnBattleMark", s); obj->OnBattleMark(body); }
        else if (s == 4 && Read(8)) { Route(command, "CObjLayer::OnBattlePosition", s); obj->OnBattlePosition(body); }
        else Route(command, "ignored", s);
        return;
    }
    case 21: if (Read(7)) { Route(command, "CObjLayer::OnBattleStart"); obj->OnBattleStart(body); } return;
    case 22: if (Read(7)) { Route(command, "CObjLayer::OnBattleStep"); obj->OnBattleStep(body); } return;
    case 23: if (Read(2)) { Route(command, "CObjLayer::OnBattleMarks"); obj->OnBattleMarks(body); } return;
    case 24: if (Read(6)) { Route(command, "CObjLayer::OnBattleMarkGone"); obj->OnBattleMarkGone(body); } return;
    case 25: if (Read(2)) { Route(command, "CObjLayer::OnBattleLeft"); obj->OnBattleLeft(body); } return;
    case 26: {
        int s = sub();
        if (s == 1 && Read(4)) { Route(command, "CObjLayer::OnCharDies", s); obj->OnCharDies(body); }
        else if (s == 2 && Read(9)) { Route(command, "CObjLayer::OnBattleResult", s); obj->OnBattleResult(body); }
        else Route(command, "ignored", s);
        return;
    }
    case 30: if (Read(4)) { Route(command, "CObjLayer::OnBattleCommand"); obj->OnBattleCommand(body); } return;
    case 31: if (Read(15)) { Route(command, "CObjLayer::OnDeath"); obj->OnDeath(body); } return;
    case 32: if (Read(10)) { Route(command, "CObjLayer::OnBurrowEnd"); obj->OnBurrowEnd(body); } return;
    case 36: if (Read(10)) { Route(command, "CObjLayer::OnCharPlaced"); obj->OnCharPlaced(body); } return;
    case 40: {
        int s = sub();
        if (s == 1 && Read(6)) { Route(command, "CObjLayer::OnUpgradeResult", s); obj->OnUpgradeResult(body); }
        else if (s == 2 && Read(12)) { Route(command, "CObjLayer::OnRepairResult", s); obj->OnRepairResult(body); }
        else Route(command, "ignored", s);
        return;
    }
    case 41: {
        int s = sub();
        // The sub-codes select different lengths, 10 bytes for 3 and 11 for 2, and the handler for
        // 2 is given the code as a constant because body no longer holds it.
        if (s == 3 && Read(10)) { Route(command, "CObjLayer::OnPickUpNotice", s); obj->OnPickUpNotice(body); }
        else if (s == 2 && Read(11)) { Route(command, "CObjLayer::OnPickUpAnswer", s); obj->OnPickUpAnswer(2, body); }
        else Route(command, "ignored", s);
        return;
    }
    case 42: {
        int s = sub();
        // Codes 1 and 2 are bare answers to a drop, so the handler gets only the code. Code 3
        // brings 8 more bytes.
        if (s == 3 && Read(8)) { Route(command, "CObjLayer::OnGroundItem", s); obj->OnGroundItem(body); }
        else if (s == 1 || s == 2) { Route(command, "CObjLayer::OnDropAnswer", s); obj->OnDropAnswer(s); }
        else Route(command, "ignored", s);
        return;
    }
    // As with command 7, no bytes are read here and the handler gets no body.
    case 43: Route(command, "CObjLayer::OnGroundItems"); obj->OnGroundItems(); return;
    case 44: {
        int s = sub();
        if (s == 3 && Read(9)) { Route(command, "CObjLayer::OnItemReceived", s); obj->OnItemReceived(body); }
        else if (s == 1 || s == 2) { Route(command, "CObjLayer::OnGiveAnswer", s); obj->OnGiveAnswer(s); }
        else Route(command, "ignored", s);
        return;
    }
    case 45: {
        int s = sub();
        // Each code that arrived goes to the handler, 0 included; only a missing byte is passed
        // over.
        if (s >= 0) { Route(command, "CObjLayer::OnItemMoveAnswer", s); obj->OnItemMoveAnswer(s); }
        return;
    }
    case 46: if (Read(18)) { Route(command, "CObjLayer::OnBought"); obj->OnBought(body); } return;
    case 47: if (Read(10)) { Route(command, "CObjLayer::OnSold"); obj->OnSold(body); } return;
    case 48: {
        int s = sub();
        if (s == 1 && Read(8)) { Route(command, "CObjLayer::OnWear", s); obj->OnWear(body); }
        else if (s == 2 && Read(2)) { Route(command, "CObjLayer::OnRingWear", s); obj->OnRingWear(body); }
        else Route(command, "ignored", s);
        return;
    }
    case 49: if (Read(10)) { Route(command, "CObjLayer::OnItemUsed"); obj->OnItemUsed(body); } return;
    case 51: if (Read(3)) { Route(command, "CObjLayer::OnCharField"); obj->OnCharField(body); } return;
    case 60: if (Read(14)) { Route(command, "CObjLayer::OnGroupInvitation"); obj->OnGroupInvitation(body); } return;
    case 61: if (Read(4)) { Route(command, "CObjLayer::OnGroupJoined"); obj->OnGroupJoined(body); } return;
    case 62: {
        int s = sub();
        // No more is read for code 1, so only body[0], still the sub-code, belongs to this
        // message.
        if (s == 1) { Route(command, "CObjLayer::OnGroupDisbanded", s); obj->OnGroupDisbanded(body); }
        else if (s == 2 && Read(2)) { Route(command, "CObjLayer::OnGroupLeft", s); obj->OnGroupLeft(body); }
        else if (s == 3 && Read(2)) { Route(command, "CObjLayer::OnGroupExpelled", s); obj->OnGroupExpelled(body); }
        else if (s == 4 && Read(2)) { Route(command, "CObjLayer::OnGroupLeader", s); obj->OnGroupLeader(body); }
        else Route(command, "ignored", s);
        return;
    }
    case 63: if (Read(2)) { Route(command, "CObjLayer::OnGroupWatch"); obj->OnGroupWatch(body); } return;
    case 81: if (Read(80)) { Route(command, "CObjLayer::OnGroupStatus"); obj->OnGroupStatus(body); } return;
    case 82: if (Read(80)) { Route(command, "CObjLayer::OnGroupNames"); obj->OnGroupNames(body); } return;
    case 83: if (Read(14)) { Route(command, "CObjLayer::OnChallengeNotice"); obj->OnChallengeNotice(body); } return;
    default:
        // An unknown command closes the game, so a command the server may send needs a case even
        // if it is only read and ignored, as 11 and 150 are.
        FailBadLine(command);
        return;
    }
}

}  // namespace

void DispatchNetMessageFrom(CMySocket* socket, CObjLayer* objLayer, CLoginLayer* loginLayer)
{
    // With no message to take, the call ends without touching the body buffer.
    if (!ReadNetMessageFrom(socket))
        return;
    BYTE command = 0;
    // The command byte is consumed here, so the lengths in DispatchCommand count from the byte
    // after it: command 6 reads 2 bytes of a message of at least 3.
    if (ReadMessageBytes(&command, 1) != 1)
        return;
    TRACE("#%d receive command %d\n", s_nReceiveCount++, command);
    DispatchCommand(command, objLayer, loginLayer);
}

void CDunmarkView::DispatchNetMessage()
{
    // Without a view or a connection there is nothing to dispatch.
    if (!g_pView || !g_pSocket)
        return;
    // Either layer may be null, and DispatchCommand checks for that before using it. Passing them
    // in keeps the routing independent of the view.
    DispatchNetMessageFrom(g_pSocket, GetObjLayer(), GetLoginLayer());
}
