// The object layer's session handlers and the own-field sender: map entry,
// the characters that come into view, are placed and go, the record fields each
// way; the messages come through the dispatcher as the server frames them.
#include "LoopbackFixture.h"
#include "NetTestUtil.h"

#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/world/BgLayer.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "tests/res/ArchiveFixture.h"
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/writers/ObrWriters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using gameproto::Writer;

// Runs the object layer's session handlers on a real layer with three small character files
// loaded. Server messages are put straight into the socket's receive queue and dispatched, after
// which the tests look at the characters, the saved record and block, and the global flags. The
// way out is tested through the loopback peer, which records the requests it gets. A saved record
// and a live one exist side by side: map entry makes the own character from the saved one, and
// later changes may reach one without the other.
constexpr int kOwnId = 7;
// The definition number under which SetUp writes the slug file. Messages name it to make a
// character the layer can build.
constexpr int kSlugType = 111;

// The defaults 3 and 9 end up in the record at byte 108 and at offset 112, where the tests look
// for them.
Bytes Appear(unsigned id, unsigned x, unsigned y, unsigned def, unsigned rank = 3, unsigned colour = 9)
{
    return gameproto::CharAppear({id, x, y, def, rank, colour});
}
// Command 36, written field by field. The coordinates are signed so that cells off the map can be
// sent: -1 goes out as 0xFFFF and -32768 as 0x8000.
Bytes Placed(int id, int def, int x, int y, unsigned rank = 4)
{
    return Writer().U8(36).U16(static_cast<unsigned>(id)).U8(0).U16(static_cast<unsigned>(def)).U8(rank)
        .U16(static_cast<unsigned>(x)).U16(static_cast<unsigned>(y)).Take();
}

class SessionHandlers : public nettest::LoopbackFixture<> {
protected:
    void SetUp() override
    {
        nettest::ResetPlatform();
        // The folder is entered before the files are installed, and the layer then loads them by
        // relative paths under data.
        folder.Enter();
        folder.Install({{"eric.obr", writers::MakeCharObr("eric", "0", 0, writers::Rgb565(200, 40, 40))},
                        {"reinhardt.obr", writers::MakeCharObr("reinhardt", "4", 4, writers::Rgb565(230, 210, 60))},
                        {"slug.obr", writers::MakeCharObr("slug", "slug", kSlugType, writers::Rgb565(150, 230, 40))}});
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(ConnectToPeer());
        g_pSocket = socket.get();
        // The background layer comes first, because the object layer is given a pointer to it. Its
        // bounds set the cells on which characters may stand.
        bg = std::make_unique<CBgLayer>(nullptr);
        bg->SetMapBounds(0, 0, 512, 512);
        obj = std::make_unique<CObjLayer>(nullptr, bg.get());
        ASSERT_EQ(obj->LoadObr("data\\eric.obr"), 0);
        ASSERT_EQ(obj->LoadObr("data\\reinhardt.obr"), 0);
        ASSERT_EQ(obj->LoadObr("data\\slug.obr"), 0);
        // The ID decides whether a message means the own character. It and the two flags are
        // globals that outlive a test, so they are set anew here.
        g_nMyObjId = kOwnId;
        g_nMapEntered = 0;
        g_bMyBlockReceived = 0;
        BYTE record[kCharRecordSize] = {};
        std::memcpy(record, "Aldric", 6);
        obj->SetMyRecord(record);
    }
    void TearDown() override
    {
        g_pSocket = nullptr;
        // Released in the reverse order of their making: the object layer holds a pointer to the
        // background layer.
        obj.reset();
        bg.reset();
        Disconnect();
        folder.Leave();
    }
    // Queues the server's message and runs one frame's dispatch.
    void Dispatch(const Bytes& m)
    {
        // The message skips the network, so its effects can be checked as soon as this returns.
        // One call hands over one whole message.
        socket->QueueReceived(m.data(), static_cast<int>(m.size()));
        DispatchNetMessageFrom(socket.get(), obj.get(), nullptr);
    }
    std::vector<Bytes> Sent(size_t count)
    {
        // Requests do cross the loopback connection, so they have to be waited for. The result can
        // hold fewer than count if the wait ends first.
        nettest::PumpUntil([&] { return server.Requests(0).size() >= count; }, 2000);
        return server.Requests(0);
    }

    testarchive::Folder folder;
    std::unique_ptr<CBgLayer> bg;
    std::unique_ptr<CObjLayer> obj;
};

TEST_F(SessionHandlers, MapEntrySpawnsTheOwnCharacterFromTheSavedRecord)
{
    // Different numbers for the two coordinates would show them being swapped.
    Dispatch(gameproto::EnterMapReply(250, 251));
    EXPECT_EQ(g_nMapEntered, 1);
    EXPECT_EQ(obj->IsOnMap(), 1);
    CCharObj* own = obj->GetMyChar();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(g_pMyChar, own);
    EXPECT_EQ(own->GetObjId(), kOwnId);
    EXPECT_EQ(own->GetCellX(), 250);
    EXPECT_EQ(own->GetCellY(), 251);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(own->GetRecord()->aby)), "Aldric");

    // A second entry reply must not build the character again or move it, so the pointer and the
    // first cell both have to survive.
    Dispatch(gameproto::EnterMapReply(10, 10));
    EXPECT_EQ(obj->GetMyChar(), own) << "an own character that exists stays";
    EXPECT_EQ(own->GetCellX(), 250);
}

// A message that would place a character outside the map, with the side length of the square map
// it is meant for. The first byte of the message tells an entry reply, command 3, from the other
// two kinds.
struct OutOfMapCase {
    const char* name;
    Bytes message;
    int mapSize;
};

// GoogleTest finds this by its name and prints the case's name with it, where it would otherwise
// dump the members.
void PrintTo(const OutOfMapCase& c, std::ostream* os) { *os << c.name; }

class OutOfMapCells : public SessionHandlers, public ::testing::WithParamInterface<OutOfMapCase> {};

// An entry reply with a bad cell still counts as having entered the map, though no own character
// exists afterwards. Code that runs after entry must therefore allow for GetMyChar returning null.
TEST_P(OutOfMapCells, SpawnNothingButTheEntryFlagsStillSet)
{
    // Replaces the 512 by 512 bounds from SetUp before the message is handled.
    bg->SetMapBounds(0, 0, GetParam().mapSize, GetParam().mapSize);
    Dispatch(GetParam().message);
    EXPECT_EQ(obj->GetMyChar(), nullptr);
    EXPECT_EQ(obj->FindChar(4001), nullptr);
    // Looks through the whole pool, since a character spawned under some other ID would escape the
    // two lookups above.
    for (int slot = 0; slot < kCharPoolSize; ++slot)
        EXPECT_FALSE(obj->GetPoolChar(slot)->IsActive()) << "slot " << slot;
    if (GetParam().message[0] == 3) {
        EXPECT_EQ(g_nMapEntered, 1);
        EXPECT_EQ(obj->IsOnMap(), 1);
    }
}

// Cells run from 0 to the size less one, so 512 on a map of 512 and 100 on a map of 100 are the
// first ones outside. Cell 150 would fit the usual map and is refused because of the smaller
// bounds. The case names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Session, OutOfMapCells,
    ::testing::Values(OutOfMapCase{"EntryBeyondTheGrid", gameproto::EnterMapReply(512, 10), 512},
                      OutOfMapCase{"EntryAtTheLargestU16", gameproto::EnterMapReply(0xFFFF, 0xFFFF), 512},
                      OutOfMapCase{"EntryOutsideASmallMap", gameproto::EnterMapReply(150, 20), 100},
                      OutOfMapCase{"AppearBeyondTheGrid", Appear(4001, 3, 600, kSlugType), 512},
                      OutOfMapCase{"AppearOutsideASmallMap", Appear(4001, 100, 0, kSlugType), 100},
                      OutOfMapCase{"PlacedAtANegativeCell", Placed(4001, kSlugType, -1, 5), 512},
                      OutOfMapCase{"PlacedAtTheSmallestI16", Placed(4001, kSlugType, 5, -32768),
                                   512}),
    [](const ::testing::TestParamInfo<OutOfMapCase>& info) { return std::string(info.param.name); });

TEST_F(SessionHandlers, CharactersAppearOncePlaceOnceAndGo)
{
    Dispatch(Appear(4001, 252, 251, kSlugType, 3, 9));
    CCharObj* slug = obj->FindChar(4001);
    ASSERT_NE(slug, nullptr);
    EXPECT_EQ(slug->GetCellX(), 252);
    EXPECT_EQ(slug->GetCellY(), 251);
    // Byte 108 takes the rank of the message and the number at 112 its colour.
    EXPECT_EQ(slug->GetRecord()->aby[108], 3);
    EXPECT_EQ(slug->GetRecord()->I32(112), 9);

    // A known ID changes nothing, whichever message names it.
    Dispatch(Appear(4001, 10, 10, 0));
    Dispatch(Placed(4001, 0, 20, 20));
    EXPECT_EQ(obj->FindChar(4001), slug);
    EXPECT_EQ(slug->GetCellX(), 252);
    // The placing message carried rank 4, so a 3 shows that the record was not touched either.
    EXPECT_EQ(slug->GetRecord()->aby[108], 3);

    Dispatch(Placed(12, 0, 30, 31, 5));
    CCharObj* player = obj->FindChar(12);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetCellX(), 30);
    EXPECT_EQ(player->GetCellY(), 31);
    EXPECT_EQ(player->GetRecord()->aby[108], 5);
    EXPECT_EQ(player->GetRecord()->I32(112), 0) << "command 36 carries no colour";

    // No file with definition 555 was loaded in SetUp.
    Dispatch(Appear(4002, 40, 40, 555));
    EXPECT_EQ(obj->FindChar(4002), nullptr) << "a definition the layer lacks spawns nothing";

    Dispatch(gameproto::CharGone(999));
    EXPECT_EQ(obj->FindChar(4001), slug) << "an unknown ID is ignored";
    EXPECT_EQ(obj->FindChar(12), player);
    Dispatch(gameproto::CharGone(4001));
    EXPECT_EQ(obj->FindChar(4001), nullptr);
    // The pointer may still be read after the character has gone, because its pool slot stays and
    // is merely marked inactive.
    EXPECT_FALSE(slug->IsActive());
    EXPECT_EQ(obj->FindChar(12), player);
}

TEST_F(SessionHandlers, FieldsOfTheOwnIdGoToTheSavedRecordAndBlock)
{
    Dispatch(gameproto::EnterMapReply(250, 250));
    CCharObj* own = obj->GetMyChar();
    ASSERT_NE(own, nullptr);
    // Field 6 is the two-byte value at record offset 64. For the own ID it changes the saved
    // record alone, so the live character goes on with its old value.
    Dispatch(gameproto::CharField(kOwnId, 6, {9, 0}));
    EXPECT_EQ(obj->GetMyRecord()[64], 9) << "the saved record";
    EXPECT_EQ(own->GetRecord()->aby[64], 0) << "not the live one";

    // Field 40 is byte 82 of the extra block. Unlike the record field above, it is written to the
    // saved and the live copy.
    Dispatch(gameproto::CharField(kOwnId, 40, {0x5A}));
    EXPECT_EQ(obj->GetMyExtraBlock()[82], 0x5A);
    EXPECT_EQ(own->GetExtraBlock()[82], 0x5A) << "block fields reach the live block too";

    // Fields 0 and 1 both write the name, as 12 bytes padded with zeros. Different names show that
    // the second message took effect as well.
    Dispatch(gameproto::CharField(kOwnId, 0, Writer().Text("Bryn", 12).Take()));
    EXPECT_STREQ(reinterpret_cast<const char*>(obj->GetMyRecord()), "Bryn");
    Dispatch(gameproto::CharField(kOwnId, 1, Writer().Text("Cato", 12).Take()));
    EXPECT_STREQ(reinterpret_cast<const char*>(obj->GetMyRecord()), "Cato");

    // The single block byte sent above must not count as the block having arrived. Only the whole
    // block, field 71, raises the flag here.
    EXPECT_EQ(g_bMyBlockReceived, 0);
    Bytes block(kCharExtraBlockSize, 0x21);
    Dispatch(gameproto::CharField(kOwnId, 71, block));
    EXPECT_EQ(g_bMyBlockReceived, 1);
    EXPECT_EQ(0, std::memcmp(obj->GetMyExtraBlock(), block.data(), block.size()));

    // Comes last, because field 70 overwrites the whole saved record, the name included. Filled
    // with 0x33, the name no longer has a terminator, hence the comparison by bytes.
    Bytes record(kCharRecordSize, 0x33);
    Dispatch(gameproto::CharField(kOwnId, 70, record));
    EXPECT_EQ(0, std::memcmp(obj->GetMyRecord(), record.data(), record.size()));
}

TEST_F(SessionHandlers, FieldsOfAnotherIdGoToThatCharacterOnly)
{
    Dispatch(gameproto::EnterMapReply(250, 250));
    Dispatch(Appear(4001, 252, 251, kSlugType));
    CCharObj* slug = obj->FindChar(4001);
    ASSERT_NE(slug, nullptr);
    BYTE savedBlock[kCharExtraBlockSize];
    // Kept as a reference, so that any change to the own saved block by the other character's
    // messages is noticed.
    std::memcpy(savedBlock, obj->GetMyExtraBlock(), sizeof savedBlock);

    Dispatch(gameproto::CharField(4001, 40, {0x77}));
    EXPECT_EQ(slug->GetExtraBlock()[82], 0x77);
    // The same byte of the own live block has to stay 0, since the ID in the message decides whose
    // block is written.
    EXPECT_EQ(obj->GetMyChar()->GetExtraBlock()[82], 0);
    Dispatch(gameproto::CharField(4001, 71, Bytes(kCharExtraBlockSize, 0x44)));
    EXPECT_EQ(g_bMyBlockReceived, 0) << "another character's block is not the own";
    EXPECT_EQ(slug->GetExtraBlock()[0], 0x44);
    EXPECT_EQ(0, std::memcmp(obj->GetMyExtraBlock(), savedBlock, sizeof savedBlock));
    Dispatch(gameproto::CharField(4001, 1, Writer().Text("npc4001", 12).Take()));
    EXPECT_STREQ(reinterpret_cast<const char*>(slug->GetRecord()->aby), "npc4001");

    // A character that is not on the map: the reply is dropped, and the next
    // message is read whole.
    Dispatch(gameproto::CharField(4999, 34, Bytes(120, 0x55)));
    // The dropped message is 124 bytes long: four of head and 120 of value. If its value were left
    // in the queue, these 0x55 bytes would be taken for the next command and this field would
    // never arrive.
    Dispatch(gameproto::CharField(4001, 6, {3, 0}));
    EXPECT_EQ(slug->GetRecord()->aby[64], 3);
}

// One field code with its argument and the request it must produce. The argument picks the slot
// for field 36, and the other cases pass 0.
struct OwnFieldCase {
    const char* name;
    int field;
    int arg;
    Bytes expected;  // empty: nothing is sent
};

void PrintTo(const OwnFieldCase& c, std::ostream* os) { *os << c.name; }

class OwnFieldSender : public SessionHandlers, public ::testing::WithParamInterface<OwnFieldCase> {};

// The saved and the live copies are given different values where the sender has to choose between
// them, so the bytes that arrive show which one was read.
TEST_P(OwnFieldSender, SendsTheFieldAsTheTableGivesIt)
{
    BYTE record[kCharRecordSize] = {};
    std::memcpy(record, "Aldric", 6);
    record[56] = 4;
    // The two bytes between these stay 0, so field 5 must arrive as 0x11, 0, 0, 0x44.
    record[60] = 0x11;
    record[63] = 0x44;
    record[64] = 2;
    record[108] = 7;
    record[109] = 8;
    record[202] = 66;  // only the live record's volumes are sent
    // The quick bar has ten slots of four bytes from offset 416, filled with 1 to 40. Slot 9
    // starts at 416 + 36 and so holds 37, 38, 39 and 40.
    for (int i = 0; i < 40; ++i)
        record[416 + i] = static_cast<BYTE>(i + 1);
    obj->SetMyRecord(record);
    BYTE block[kCharExtraBlockSize] = {};
    block[82] = 0x3C;
    block[166] = 1;
    block[167] = 2;
    obj->SetMyExtraBlock(block);
    // Values from 0x80 to 0xAF, which occur nowhere else in this setup, mark the bytes as coming
    // from the account record.
    for (int i = 0; i < 48; ++i)
        g_abyAccountRecord[293 + i] = static_cast<BYTE>(0x80 + i);
    // The entry builds the own character from the saved record, so that record has to be filled
    // before this line and the live values changed after it.
    Dispatch(gameproto::EnterMapReply(250, 250));
    ASSERT_NE(obj->GetMyChar(), nullptr);
    // The saved record has 66 at this offset, so an 80 in the request can only have come from the
    // live character.
    obj->GetMyChar()->GetRecord()->aby[202] = 80;
    obj->GetMyChar()->GetRecord()->aby[203] = 10;
    // The saved block has 1 and 2 here. Field 47 must send 5 and 6.
    obj->GetMyChar()->GetExtraBlock()[166] = 5;
    obj->GetMyChar()->GetExtraBlock()[167] = 6;

    obj->SendCharField(GetParam().field, GetParam().arg);
    // A marker after it: what arrives before the marker is what the field sent.
    obj->RequestVersion();
    // The marker counts as one request, so a silent case waits for one and the others for two.
    // Without the marker a silent case could only be shown by waiting for nothing to arrive.
    std::vector<Bytes> got = Sent(GetParam().expected.empty() ? 1 : 2);
    std::vector<Bytes> expected;
    if (!GetParam().expected.empty())
        expected.push_back(GetParam().expected);
    expected.push_back({1});
    EXPECT_EQ(got, expected);
}

// The head is taken by value, so the caller's bytes stay as they are while this copy grows.
Bytes Concat(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The cases with an empty list must send nothing: field codes 0 and 55, slot 10 of a bar that ends
// at 9, and the whole record and block, 70 and 71, which are accepted from the server but not sent
// back. The 72 bytes of the option texts and the 120 of the inventory are zeros because the test
// leaves those parts of the record and block empty.
INSTANTIATE_TEST_SUITE_P(
    Session, OwnFieldSender,
    ::testing::Values(
        OwnFieldCase{"NameCode0SendsNothing", 0, 0, {}},
        OwnFieldCase{"Name", 1, 0, {52, 1, 'A', 'l', 'd', 'r', 'i', 'c', 0, 0, 0, 0, 0, 0}},
        OwnFieldCase{"ClassCode", 4, 0, {52, 4, 4, 0}},
        OwnFieldCase{"AgeCounter", 5, 0, {52, 5, 0x11, 0, 0, 0x44}},
        OwnFieldCase{"Level", 6, 0, {52, 6, 2, 0}},
        OwnFieldCase{"RankByte", 17, 0, {52, 17, 7}},
        OwnFieldCase{"ByteField109", 51, 0, {52, 51, 8}},
        OwnFieldCase{"SoundVolumeOfTheLiveRecord", 28, 0, {52, 28, 80}},
        OwnFieldCase{"MusicVolumeOfTheLiveRecord", 29, 0, {52, 29, 10}},
        OwnFieldCase{"QuickBarSlot9", 36, 9, {52, 36, 9, 37, 38, 39, 40}},
        OwnFieldCase{"QuickBarSlot0", 36, 0, {52, 36, 0, 1, 2, 3, 4}},
        OwnFieldCase{"QuickBarSlotOutsideTheBar", 36, 10, {}},
        OwnFieldCase{"BlockByte", 40, 0, {52, 40, 0x3C}},
        OwnFieldCase{"OptionBytesOfTheLiveBlock", 47, 0, {52, 47, 5, 6}},
        OwnFieldCase{"OptionTexts", 46, 0, Concat({52, 46}, Bytes(72, 0))},
        OwnFieldCase{"Inventory", 34, 0, Concat({52, 34}, Bytes(120, 0))},
        OwnFieldCase{"AccountSlots", 60, 0,
                     Concat({52, 60}, [] {
                         // Repeats the pattern that the test body writes at offset 293 of the
                         // account record. With the two bytes before it the request is 50 bytes
                         // long.
                         Bytes b;
                         for (int i = 0; i < 48; ++i)
                             b.push_back(static_cast<BYTE>(0x80 + i));
                         return b;
                     }())},
        OwnFieldCase{"WholeRecordIsNotSent", 70, 0, {}},
        OwnFieldCase{"WholeBlockIsNotSent", 71, 0, {}},
        OwnFieldCase{"NoFieldCode55", 55, 0, {}}),
    [](const ::testing::TestParamInfo<OwnFieldCase>& info) { return std::string(info.param.name); });

}  // namespace
