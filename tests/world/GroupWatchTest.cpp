// The members to watch (command 63): each answer puts its ID into the layer's member
// list, and the own character takes a copy of the list as it then stands.
#include "tests/world/ObjLayerMessageFixture.h"

#include "client/net/WireBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace objtest {
namespace {

struct WatchCase {
    const char* what;
    std::vector<unsigned> watched;  // the IDs of the answers, in order
    std::vector<unsigned> list;     // the seven words of the list afterwards
};
void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.what; }

class GroupWatch : public MessageTest, public ::testing::WithParamInterface<WatchCase> {
protected:
    void Watch(unsigned id) { layer->OnGroupWatch(Deliver(Msg().U8(63).U16(id), 2)); }
    static std::vector<unsigned> Words(const BYTE* list)
    {
        std::vector<unsigned> out;
        for (int i = 0; i < kMemberListSize / 2; ++i)
            out.push_back(GetU16(list + 2 * i));
        return out;
    }
};

TEST_P(GroupWatch, TheOwnCharacterTakesTheListAsItStands)
{
    const WatchCase& c = GetParam();
    // The own character held an older list.
    Watch(9);
    std::memset(const_cast<BYTE*>(layer->GetMemberList()), 0, kMemberListSize);
    for (unsigned id : c.watched)
        Watch(id);
    EXPECT_EQ(Words(layer->GetMemberList()), c.list);
    EXPECT_EQ(Words(me->GetMemberList()), c.list);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GroupWatch,
    ::testing::Values(WatchCase{"OneMember", {17}, {0, 17, 0, 0, 0, 0, 0}},
                      WatchCase{"ASecondMemberJoinsTheFirst", {17, 18}, {0, 17, 18, 0, 0, 0, 0}},
                      WatchCase{"ASeventhIsDropped",
                                {200, 201, 202, 203, 204, 205, 206},
                                {0, 200, 201, 202, 203, 204, 205}}),
    [](const ::testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.what); });

TEST_F(GroupWatch, WithoutAnOwnCharacterOnlyTheLayerKeepsTheList)
{
    layer->SetMyChar(nullptr);
    Watch(17);
    EXPECT_EQ(Words(layer->GetMemberList()), (std::vector<unsigned>{0, 17, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Words(me->GetMemberList()), (std::vector<unsigned>(7, 0)));
    EXPECT_EQ(SentCommands(), std::vector<int>{82}) << "the names are asked for all the same";
}

}  // namespace
}  // namespace objtest
