// The sprite list item's notification calls.
#include "client/text/SpriteListItem.h"

#include <gtest/gtest.h>

namespace {

// Keeps the arguments of the last call. The -1 defaults differ from the values passed below, so a
// call that never arrived is noticed.
class RecordingItem : public CSpriteListItem {
public:
    void Notify(int value) override { notified = value; }
    void NotifyAt(int x, int y, const uint8_t* data) override
    {
        atX = x;
        atY = y;
        rest = data;
    }
    int Check() override { return check; }
    int notified = -1, atX = -1, atY = -1, check = 0;
    const uint8_t* rest = nullptr;
};

TEST(SpriteListItem, TheBaseDoesNothingAndChecksOne)
{
    CSpriteListItem item;
    EXPECT_EQ(item.IsHidden(), 0);
    EXPECT_EQ(CallItemNotify(&item, 5), 1);
    // Two little-endian 16-bit coordinates, then the rest. The base ignores them, but the call
    // still reports 1.
    const uint8_t record[6] = {1, 0, 2, 0, 9, 9};
    EXPECT_EQ(CallItemNotifyAt(&item, record), 1);
    EXPECT_EQ(CallItemCheck(&item), 0) << "its check answers 1";
    EXPECT_FALSE(item.Sprite().IsLoaded());
}

TEST(SpriteListItem, CallsReachTheItemsSlots)
{
    RecordingItem item;
    EXPECT_EQ(CallItemNotify(&item, 42), 1);
    EXPECT_EQ(item.notified, 42);
    // The bytes 34 12 read as 0x1234, and FF FF as 65535 rather than -1.
    const uint8_t record[6] = {0x34, 0x12, 0xFF, 0xFF, 7, 8};
    EXPECT_EQ(CallItemNotifyAt(&item, record), 1);
    EXPECT_EQ(item.atX, 0x1234);
    EXPECT_EQ(item.atY, 0xFFFF) << "unsigned 16-bit";
    // The item gets a pointer into the caller's record, just past the four coordinate bytes, and
    // no copy.
    EXPECT_EQ(item.rest, record + 4);
    item.check = 0;
    // CallItemCheck reverses the item's answer: 0 gives 1, and anything nonzero, here 3, gives 0.
    EXPECT_EQ(CallItemCheck(&item), 1);
    item.check = 3;
    EXPECT_EQ(CallItemCheck(&item), 0);
    EXPECT_EQ(CallItemNotify(nullptr, 1), 0);
}

}  // namespace
