// Objective lists on a ship, and the HUD's copy of each text cut to 170 pixels in the block font
// (six pixels a character).
#include "game/station/objectives.h"

#include "game/ship/ship.h"
#include "game/station/hud.h"
#include "game/station/hud_draw.h"
#include "tests/support/ui_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class ObjectivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ship_ = Ship{};
    }
    void TearDown() override
    {
        objectiveListFree(&ship_);
        testui::stop();
    }
    Ship ship_{};
};

TEST_F(ObjectivesTest, NamesMatchWithoutCaseAndAddReplaces)
{
    ASSERT_EQ(objectiveAdd(&ship_, "Gate", "Guard the gate", 1), 1);
    ASSERT_EQ(objectiveAdd(&ship_, "Beacon", "Hold by the beacon", 0), 1);
    ASSERT_EQ(objectiveSetState(&ship_, "gate", 4), 1);
    ASSERT_EQ(objectiveSetLevel(&ship_, "GATE", 3), 1);
    // Same name in other letters: the text changes, state and level go back to 0 and 1.
    ASSERT_EQ(objectiveAdd(&ship_, "GATE", "Close the gate", 0), 1);
    const ObjectiveList* list = objectiveList(&ship_);
    ASSERT_EQ(list->count, 2);
    EXPECT_STREQ(list->items[0].name, "Gate");
    EXPECT_STREQ(list->items[0].text, "Close the gate");
    EXPECT_EQ(list->items[0].state, 0);
    EXPECT_EQ(list->items[0].level, 1);
    EXPECT_EQ(list->items[0].visible, 0);

    int count = 0;
    char** texts = objectiveVisibleTexts(&ship_, &count);
    EXPECT_EQ(count, 0);  // none visible: an array all the same
    objectiveFreeTexts(texts, count);
    ASSERT_EQ(objectiveShowAll(&ship_), 1);
    texts = objectiveVisibleTexts(&ship_, &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(texts[1], "Hold by the beacon");
    objectiveFreeTexts(texts, count);
}

TEST_F(ObjectivesTest, UnknownNamesAndEmptyLists)
{
    EXPECT_EQ(objectiveSetState(&ship_, "none", 1), 0);
    EXPECT_EQ(objectiveClearStates(&ship_), 0);
    EXPECT_EQ(objectiveAdd(nullptr, "a", "b", 1), 0);
    ASSERT_EQ(objectiveAdd(&ship_, "only", "The only one", 1), 1);
    ObjectiveList* list = objectiveList(&ship_);
    list->dirty = 0;
    EXPECT_EQ(objectiveSetState(&ship_, "other", 2), 0);
    EXPECT_EQ(list->dirty, 0);  // a miss changes nothing
    ASSERT_EQ(objectiveDelete(&ship_, "ONLY"), 1);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->dirty, 1);
    int count = -1;
    EXPECT_EQ(objectiveVisibleTexts(&ship_, &count), nullptr);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(objectiveAdd(&ship_, "again", "Back", 1), 1);
    EXPECT_EQ(objectiveList(&ship_)->count, 1);
}

TEST_F(ObjectivesTest, HudCopyIsCutTo170Pixels)
{
    const std::string longText(40, 'x');  // 240 pixels
    ASSERT_EQ(objectiveAdd(&ship_, "long", longText.c_str(), 1), 1);
    ASSERT_EQ(objectiveAdd(&ship_, "short", "Fits", 1), 1);
    const ObjectiveList* list = objectiveList(&ship_);
    // 170 less "..." (18) leaves 152 pixels: 25 characters, then the dots.
    EXPECT_EQ(std::string(list->items[0].displayText), std::string(25, 'x') + "...");
    EXPECT_STREQ(list->items[0].text, longText.c_str());  // the station shows it whole
    EXPECT_STREQ(list->items[1].displayText, "Fits");

    char exact[32] = {};
    std::memset(exact, 'y', 28);  // 168 pixels: fits as it is
    hudTruncateText(exact, sizeof exact);
    EXPECT_EQ(std::strlen(exact), 28u);
}

}  // namespace
