// Station pictures, button columns, fonts, the lists of a ship's systems and the countdown list.
#include "game/station/columns.h"

#include "game/script/interpret.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/station/countdown.h"
#include "game/station/picture.h"
#include "game/ui/window.h"
#include "tests/support/ui_screen.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Lives outside the fixture, so values would carry over from one test to the next in the same
// process; SetUp empties it each time.
std::vector<int> g_pressed;

// Records the button's value for event 0 alone; other events are accepted and leave no trace.
int on_button(int value, int event)
{
    if (event == 0) {
        g_pressed.push_back(value);
    }
    return 0;
}

// Gives each test a "fullscreen" window to put its buttons in and a 113 x 40 sheet to cut their
// faces from.
class StationPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        g_pressed.clear();
        sheet_pixels.assign(113 * 40, 0);
        // Rows 0 to 17 hold 40 and rows 18 to 39 hold 90, so a single pixel of a cut face tells
        // which part of the sheet it came from.
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 113; ++x) {
                sheet_pixels[y * 113 + x] = static_cast<uint8_t>(y < 18 ? 40 : 90);
            }
        }
        // The picture points into the vector's storage instead of holding a copy, so sheet_pixels
        // must not be resized while sheet is in use.
        sheet = Picture{sheet_pixels.data(), 113, 40, 113};
    }
    void TearDown() override { testui::stop(); }

    std::vector<uint8_t> sheet_pixels;
    Picture sheet{};
};

TEST_F(StationPictures, FontIdsAndPixelAddresses)
{
    struct Case {
        int alternate, size, font;
    };
    // Font 100 answers two different pairs, 1/10 and 0/16, so the size cannot be told back from
    // the font id.
    const Case cases[] = {{1, 12, 101}, {1, 14, 102}, {1, 18, 103}, {1, 10, 100}, {0, 10, 111},
                          {0, 12, 112}, {0, 14, 113}, {0, 18, 114}, {0, 16, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(stationFontId(c.alternate, c.size), c.font) << c.alternate << "/" << c.size;
    }
    EXPECT_EQ(stationUseAltFonts(), 0);
    // Row 2 of a 113-byte stride plus column 3 is byte 229 of the sheet.
    EXPECT_EQ(picturePixelAddress(&sheet, 3, 2), sheet_pixels.data() + 2 * 113 + 3);
    EXPECT_EQ(picturePixelAddress(&sheet, 3, -1), nullptr) << "y of -1 is no face even with a valid x";
    EXPECT_EQ(picturePixelAddress(&sheet, -1, 0), nullptr);
}

TEST_F(StationPictures, TwoColumnsAlternateSidesAndBackTakesTheNextPlace)
{
    const char* const names[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
    int* ids = nullptr;
    stationButtonColumnSmallBack(&ids, names, 5, 100, 50, &sheet, on_button, 0);
    ASSERT_NE(ids, nullptr);
    struct Place {
        const char* name;
        int x, y;
    };
    // 113 wide with a gap of 4; rows of 14.
    const Place places[] = {{"Alpha", 100, 50}, {"Beta", 217, 50},   {"Gamma", 100, 64},
                            {"Delta", 217, 64}, {"Epsilon", 100, 78}, {"Back", 217, 78}};
    for (const Place& p : places) {
        const WindowButton* b = windowButtonFind(p.name);
        ASSERT_NE(b, nullptr) << p.name;
        EXPECT_EQ(b->x, p.x) << p.name;
        EXPECT_EQ(b->y, p.y) << p.name;
        EXPECT_EQ(b->width, 113);
        EXPECT_EQ(b->height, 14);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ids[i], windowButtonGetId(names[i]));
    }
    // The faces are cut from the sheet: the up face from row 18 (90), the down face from row 0 (40).
    const WindowButton* alpha = windowButtonFind("Alpha");
    ASSERT_NE(alpha->up, nullptr);
    ASSERT_NE(alpha->down, nullptr);
    // Index 1581 is the last pixel of a 113 x 14 face. Its row 13 is sheet row 31 for the up face
    // and row 13 for the down face, so both faces stay inside their own shade.
    EXPECT_EQ(alpha->up[113 * 13 + 112], 90);
    EXPECT_EQ(alpha->down[113 * 13 + 112], 40);
    EXPECT_EQ(alpha->hover, nullptr);

    // The single-column flag stacks the buttons with two pixels between them.
    const char* const more[] = {"One", "Two"};
    int* single = nullptr;
    stationButtonColumnSmallBack(&single, more, 2, 400, 10, &sheet, on_button, kColumnSingle);
    EXPECT_EQ(windowButtonFind("One")->y, 10);
    // 10 + 14 + 2 = 26, and Back follows by the same step at 42.
    EXPECT_EQ(windowButtonFind("Two")->y, 26);
    EXPECT_EQ(windowButtonFind("Back")->y, 42) << "the second Back replaces the first";

    // Deletion goes by the names passed in, so Back stays. The id arrays are separate from the
    // buttons and are the caller's to free.
    stationButtonColumnDelete(names, 5);
    EXPECT_EQ(windowButtonFind("Alpha"), nullptr);
    EXPECT_NE(windowButtonFind("Back"), nullptr);
    std::free(ids);
    std::free(single);
}

TEST_F(StationPictures, ShipSystemListsSkipUnlistedAndChildSystems)
{
    Ship* ship = shipNew();
    ASSERT_NE(ship, nullptr);
    Resource* top[4] = {resourceNew("Hull", 0, 0.0f, 1.0f, nullptr, nullptr),
                        resourceNew("Hidden", 0, 0.0f, 1.0f, nullptr, nullptr),
                        resourceNew("Sensors", 0, 0.0f, 1.0f, nullptr, nullptr),
                        resourceNew("Fore", 0, 0.0f, 1.0f, nullptr, nullptr)};
    // Flag 0x20 keeps a system out of the lists, both at the top level here and for the child
    // "Aft" below.
    top[1]->flags |= 0x20;
    ASSERT_EQ(resourceAddSubresource(top[2], top[3]), 0);
    Resource* child = resourceNew("Aft", 0, 0.0f, 1.0f, nullptr, nullptr);
    child->flags |= 0x20;
    ASSERT_EQ(resourceAddSubresource(top[2], child), 0);
    // The ship's list holds a child as well: only parentless ones are listed.
    ship->resources = top;
    ship->resourceCount = 4;

    Resource** list = nullptr;
    // Starting from -1 shows that the call really writes the count, even when it is 0.
    int count = -1;
    stationListResources(ship, &list, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], top[0]);
    EXPECT_EQ(list[1], top[2]);
    std::free(list);

    // Sensors has two children, but "Aft" carries 0x20, so only "Fore" is listed.
    stationListSubresources(top[2], &list, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], top[3]);
    std::free(list);

    stationListSubresources(top[0], &list, &count);
    EXPECT_EQ(count, 0);
    // The variable still held the array freed above; an empty result overwrites it with null, so
    // freeing it again would do no harm.
    EXPECT_EQ(list, nullptr);
    // Unlike the empty list above, a null ship sets only the count, so a caller must not free the
    // pointer it gets back without having set it first.
    Resource* untouched[1] = {};
    list = untouched;
    stationListResources(nullptr, &list, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, untouched) << "a null ship leaves the array alone";

    // A button per system, named by it, in an exclusive group.
    ButtonLayout layout{};
    layout.upX = 0;
    layout.upY = 18;
    layout.downX = 0;
    layout.downY = 0;
    // Minus one means there is no hover face, matching the null address picturePixelAddress gives
    // for negative coordinates.
    layout.hoverX = -1;
    layout.hoverY = -1;
    layout.width = 100;
    layout.height = 20;
    layout.columnGap = 6;
    layout.sheet = sheet;
    int* ids = nullptr;
    Resource* shown[2] = {top[0], top[2]};
    stationButtonColumn(&ids, shown, 2, 10, 300, &layout, on_button, 0);
    // The second system takes the right column: 10 + 100 + 6 = 116.
    EXPECT_EQ(windowButtonFind("Sensors")->x, 116);
    stationButtonColumnDeleteBack(shown, 2);
    EXPECT_EQ(windowButtonFind("Hull"), nullptr);
    std::free(ids);

    // The list is a local array of this test, so the ship has to let go of it before shipFree.
    // "Fore" and "Aft" are not freed by name here, as they were added beneath Sensors.
    ship->resources = nullptr;
    ship->resourceCount = 0;
    resourceFree(top[0]);
    resourceFree(top[1]);
    resourceFree(top[2]);
    shipFree(ship);
}

TEST(StationCountdown, EntriesFireOnceWhenTheirTimeRunsOut)
{
    // The countdown list is shared by the whole process, so it is emptied before and after the
    // test.
    countdownClear();
    // A made-up address that serves only to tell entries apart. It must never be dereferenced, so
    // no entry here may come due with a call to make.
    auto* program = reinterpret_cast<ScriptProgram*>(0x10);
    countdownAdd(program, 1, 0.0);
    countdownAdd(program, 2, 50.0);
    countdownAdd(program, 3, 100.0);
    countdownTick();
    // The entry with no time goes without a call; the others stay.
    int left = 0;
    for (CountdownEntry* e = countdownFirst(); e != nullptr; e = e->next) {
        EXPECT_NE(e->procedure, 1);
        ++left;
    }
    EXPECT_EQ(left, 2);
    EXPECT_EQ(countdownFirst()->procedure, 3) << "newest first";
    // Removing the head must make the next entry the new head and clear its back link, which would
    // otherwise still point at the removed entry.
    countdownRemove(program, 3);
    ASSERT_NE(countdownFirst(), nullptr);
    EXPECT_EQ(countdownFirst()->procedure, 2);
    EXPECT_EQ(countdownFirst()->previous, nullptr);
    countdownClear();
    EXPECT_EQ(countdownFirst(), nullptr);
}

}  // namespace
