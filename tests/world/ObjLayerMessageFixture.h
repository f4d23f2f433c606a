// The object layer's messages under test: the world of ObjLayerFixture.h with an
// own character, every request the layer sends caught as bytes, and received
// messages delivered as the dispatcher leaves them (the body read, the rest
// waiting in the finished message).
#pragma once

#include "tests/world/ObjDefsFixture.h"
#include "tests/world/ObjLayerFixture.h"

#include "client/net/NetDispatch.h"
#include "client/net/NetQueue.h"
#include "client/net/Session.h"
#include "client/shell/Dunmark.h"
#include "client/text/OverlayList.h"
#include "client/world/CarriedItem.h"
#include "platform/Headless.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace objtest {

inline std::vector<std::vector<BYTE>>& SentRequests()
{
    static std::vector<std::vector<BYTE>> sent;
    return sent;
}

inline void CatchRequest(const BYTE* data, int length)
{
    SentRequests().emplace_back(data, data + length);
}

constexpr int kOwnId = 0x1234;
constexpr int kOtherPlayer = 17;
constexpr int kMonster = 4001;

class MessageTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        platform::SetHeadless(true);
        platform::ClearMessageBoxLog();
        g_bQuitPosted = 0;
        SentRequests().clear();
        g_pfnRequestObserver = CatchRequest;
        g_nMyObjId = kOwnId;
        g_CharData.SetBattleTeam(0);
        g_bMoneyOnCursor = 0;
        g_CursorItem.Reset();
        g_PendingMove.Reset();
        g_PendingMove.ClearMove();
        g_LastCursorItem.Reset();
        g_NoticeList.Clear();
        ResetNetQueue();
        layer->SetOwnGroupId(kOwnId);
        me = EnterAs(kHeroType, 250, 250);
        ASSERT_NE(me, nullptr);
    }
    void TearDown() override
    {
        g_pfnRequestObserver = nullptr;
        ResetNetQueue();
        g_CursorItem.Reset();
        g_PendingMove.Reset();
        g_PendingMove.ClearMove();
        g_bMoneyOnCursor = 0;
        g_CharData.SetBattleTeam(0);
        WorldTest::TearDown();
    }

public:
    // A received message (command byte first): the command byte (and with `sub` the
    // sub-code byte) and then `fixed` bytes are read into the body buffer as the
    // dispatcher does; the rest waits for the handler.
    const BYTE* Deliver(const std::vector<BYTE>& message, int fixed, bool sub = false)
    {
        std::memcpy(g_abyBuffer, message.data(), message.size());
        FinishMessage(static_cast<int>(message.size()));
        BYTE head[2] = {};
        ReadMessageBytes(head, sub ? 2 : 1);
        std::memset(g_abyRecvBody, 0, 64);
        ReadMessageBytes(g_abyRecvBody, fixed);
        return g_abyRecvBody;
    }

    std::vector<std::vector<BYTE>> Sent() const { return SentRequests(); }
    std::vector<int> SentCommands() const
    {
        std::vector<int> out;
        for (const auto& r : SentRequests())
            out.push_back(r.empty() ? -1 : r[0]);
        return out;
    }
    // The newest notice line's text, empty without one.
    static std::string LastNotice()
    {
        const CNoticeList::Slot* line = g_NoticeList.GetLine(0);
        return line ? std::string(line->text) : std::string();
    }

    CCharRecord* Own() { return me->GetRecord(); }

    CCharObj* me = nullptr;
};

// The members as the archive of the test's folder in place of the world's, and the
// figures loaded again from it into the layer.
inline void ReplaceWorldArchive(CObjLayer& layer, const testarchive::Members& members)
{
    const writers::Bytes archive = testarchive::ArchiveOf(members);
    FILE* f = std::fopen("Bramwold.dat", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(archive.data(), 1, archive.size(), f), archive.size());
    std::fclose(f);
    ResetResArchiveForTest();
    layer.FreeAllDefs();
    ASSERT_EQ(layer.LoadObr("data\\figures.obr"), 0);
}

// Rewrites the test world's archive with these item definitions beside its figures
// (and an esper, definition 2), and any further members, and loads them all again
// into the layer.
inline void InstallWorldWithItems(CObjLayer& layer, const std::vector<objdefs::Item>& items,
                                  const testarchive::Members& more = {})
{
    testarchive::Members members = WorldMembers();
    members[0].second = ChrFile({{"hero", "0", kHeroType}, {"esper", "2", 2}, {"slug", "slug", kSlugType},
                                 {"mark", "mark", kMarkType}},
                                {FigureSet("hero", kHeroColour), FigureSet("esper", kHeroColour),
                                 FigureSet("slug", kSlugColour), FigureSet("mark", kSlugColour)});
    members.push_back({"item.obr", objdefs::ItmFile(items, {objdefs::Strip(1, 1, 1, 1)})});
    members.insert(members.end(), more.begin(), more.end());
    ASSERT_NO_FATAL_FAILURE(ReplaceWorldArchive(layer, members));
    ASSERT_EQ(layer.LoadObr("data\\item.obr"), 0);
    BuildActionTables(layer);
}

// Little-endian building of test messages.
struct Msg {
    std::vector<BYTE> b;
    Msg& U8(unsigned v)
    {
        b.push_back(BYTE(v));
        return *this;
    }
    Msg& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    Msg& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Msg& Text(const char* s, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            U8(s && i < std::strlen(s) ? BYTE(s[i]) : 0);
        return *this;
    }
    Msg& Fill(size_t n, BYTE v)
    {
        b.insert(b.end(), n, v);
        return *this;
    }
    operator std::vector<BYTE>() const { return b; }
};

}  // namespace objtest
