/*
 * Checks the debriefing data: one title and two separate linked lists, one of message blocks and
 * one of objectives. All of it is shared state, so each test ends with a full reset. Blocks are
 * added at the tail and read by walking the next pointers from the head.
 */
#include "game/base/debrief.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DebriefTest : ::testing::Test {
    // The title test expects the default title first, so a title set by an earlier test must not
    // survive.
    void TearDown() override { mainResetDebrief(); }
};

TEST_F(DebriefTest, TitleIsCopiedAndCut)
{
    EXPECT_STREQ(mainGetDebriefTitle(), "Mission 0 - Mission name");
    mainSetDebriefTitle("Mission 3 - Cold Harbour");
    EXPECT_STREQ(mainGetDebriefTitle(), "Mission 3 - Cold Harbour");
    mainSetDebriefTitle(nullptr);
    EXPECT_STREQ(mainGetDebriefTitle(), "Mission 3 - Cold Harbour") << "no text changes nothing";
    const std::string longTitle(400, 'x');
    mainSetDebriefTitle(longTitle.c_str());
    // Of 400 letters 255 remain, so a long title is cut and not refused.
    EXPECT_EQ(std::string(mainGetDebriefTitle()), std::string(255, 'x'));
}

TEST_F(DebriefTest, BlocksKeepTheirOrderAndOwnCopies)
{
    std::string text = "The convoy got through.";
    mainAddDebriefBlock(text.c_str(), "dbf01");
    mainAddDebriefBlock("No losses.", nullptr);
    // Text and file are each optional. A block without text is still added, and the missing part
    // stays null.
    mainAddDebriefBlock(nullptr, "dbf02");
    // Changes the caller's string after the call. The block must still begin with "The", which
    // shows that it holds its own copy.
    text[0] = '#';
    mainAddObjectiveBlock("Escort the convoy", 1);
    mainAddObjectiveBlock("Destroy the raiders", -1);

    std::vector<std::string> texts;
    const DebriefBlock* b = mainGetDebriefBlocks();
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->text, "The convoy got through.");
    // The name was given as "dbf01"; the extension is added when the block is stored.
    EXPECT_STREQ(b->file, "dbf01.scd");
    EXPECT_EQ(b->value, 0);
    ASSERT_NE(b->next, nullptr);
    EXPECT_STREQ(b->next->text, "No losses.");
    EXPECT_EQ(b->next->file, nullptr);
    ASSERT_NE(b->next->next, nullptr);
    EXPECT_EQ(b->next->next->text, nullptr);
    EXPECT_STREQ(b->next->next->file, "dbf02.scd");
    EXPECT_EQ(b->next->next->next, nullptr);

    const DebriefBlock* o = mainGetObjectiveBlocks();
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->text, "Escort the convoy");
    EXPECT_EQ(o->value, 1);
    EXPECT_EQ(o->file, nullptr);
    ASSERT_NE(o->next, nullptr);
    // The state of an objective is kept as given, negative values included.
    EXPECT_EQ(o->next->value, -1);

    mainClearDebriefBlocks();
    EXPECT_EQ(mainGetDebriefBlocks(), nullptr);
    EXPECT_NE(mainGetObjectiveBlocks(), nullptr) << "the lists are cleared one at a time";
    mainClearObjectiveBlocks();
    EXPECT_EQ(mainGetObjectiveBlocks(), nullptr);
    // Adding after a clear must start a new list and not link to a block that is gone.
    mainAddObjectiveBlock("Again", 2);
    EXPECT_STREQ(mainGetObjectiveBlocks()->text, "Again");
}

}  // namespace
