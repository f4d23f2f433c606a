/*
 * Checks key combinations kept in a global list against a key table and a last-key variable that
 * the test owns. Press fills both, and a query then walks the list in the order of adding and
 * returns the id of the first combination whose keys are all down, or 0. The list outlives a test,
 * so TearDown has to empty it.
 */
#include "client/text/KeyComb.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int kCtrl = 29, kX = 45, kTab = 15;
// The key table a view would hand over.
int s_anKeyDown[128];
int s_nLastKey = 0;

class KeyCombTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetKeyTable(s_anKeyDown, &s_nLastKey);
        std::memset(s_anKeyDown, 0, sizeof(s_anKeyDown));
        s_nLastKey = 0;
        // The trailing 0 ends the key list. Combination 18 is present in each test and, being
        // added first, is looked at first.
        AddKeyComb(18, {kCtrl, kX, 0});
    }
    void TearDown() override
    {
        // Any instance can empty the list, because it is global; this one isn't part of it.
        CKeyComb handle;
        handle.DeleteAll();
        std::memset(s_anKeyDown, 0, sizeof(s_anKeyDown));
        s_nLastKey = 0;
    }
    // A combination needs both marks: the key down in the table and a pending last key.
    void Press(int scan)
    {
        s_anKeyDown[scan] = 1;
        s_nLastKey = scan;
    }
};

TEST_F(KeyCombTest, CtrlXIsFoundWhicheverKeyCameLast)
{
    Press(kCtrl);
    Press(kX);
    EXPECT_EQ(GetKeyCombDown(), 18);
    s_nLastKey = kCtrl;
    EXPECT_EQ(GetKeyCombDown(), 18);
}

TEST_F(KeyCombTest, NothingWithoutAPendingKey)
{
    Press(kCtrl);
    Press(kX);
    s_nLastKey = 0;
    EXPECT_EQ(GetKeyCombDown(), 0);
    EXPECT_FALSE(IsKeyCombDown(18));
}

TEST_F(KeyCombTest, ARecordWithoutKeysMatchesAnyPendingKey)
{
    // With 0 as its first entry this combination has no keys to check, so any pending key
    // satisfies it.
    AddKeyComb(7, {0});
    Press(kTab);
    EXPECT_EQ(GetKeyCombDown(), 7);  // 18 is first but not down
}

TEST_F(KeyCombTest, AtMostFiveKeysAreTaken)
{
    // The sixth key is dropped; the count stays at 5.
    CKeyComb* comb = AddKeyComb(9, {1, 2, 3, 4, 5, 6, 0});
    EXPECT_EQ(comb->m_nKeyCount, 5);
}

TEST_F(KeyCombTest, DeleteAllEmptiesTheListAndANewHeadFollows)
{
    Press(kCtrl);
    Press(kX);
    CKeyComb handle;
    EXPECT_EQ(handle.DeleteAll(), 1);
    EXPECT_EQ(g_pKeyCombHead, nullptr);
    EXPECT_EQ(GetKeyCombDown(), 0);
    CKeyComb* fresh = AddKeyComb(3, {kX, 0});
    EXPECT_EQ(g_pKeyCombHead, fresh);
    EXPECT_EQ(GetKeyCombDown(), 3);
}

TEST_F(KeyCombTest, SetKeyCombKeysReplacesTheKeys)
{
    // Returns 1 when the id exists and 0 when it doesn't; Tab alone then triggers 18.
    EXPECT_EQ(SetKeyCombKeys(18, {kTab, 0}), 1);
    EXPECT_EQ(SetKeyCombKeys(99, {kTab, 0}), 0);
    Press(kTab);
    EXPECT_TRUE(IsKeyCombDown(18));
}

TEST_F(KeyCombTest, LastKeyQueries)
{
    EXPECT_EQ(GetLastKeyDown(), 0);
    Press(kTab);
    EXPECT_TRUE(IsLastKeyDown(kTab));
    EXPECT_EQ(GetLastKeyDown(), kTab);
    s_anKeyDown[kTab] = 0;  // released, still the last key
    EXPECT_FALSE(IsLastKeyDown(kTab));
    EXPECT_EQ(GetLastKeyDown(), 0);
    s_nLastKey = 200;  // a scan code beyond the table is never down
    EXPECT_EQ(GetLastKeyDown(), 0);
}

}  // namespace
