/*
 * Runs the managed window layer against a live test screen and checks its results from outside:
 * return codes, records, face pixels and callback order. The fixture starts the screen before a
 * test and stops it afterwards, so slot numbers count from 0 in a test that creates windows.
 * Buttons and regions belong to the current window, which is why tests create a window, select it,
 * and only then add to it. Simulated pointer moves travel through the platform's button check into
 * callbacks, which append lines to one shared list that the tests compare in order.
 */
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "game/ui/window_region.h"
#include "game/ui/winmgr.h"

#include "tests/support/ui_screen.h"
#include "zwk/mouse.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Shared by both callbacks below, so it keeps the order in which they ran. SetUp empties it, and
// tests empty it again to drop events from their own preparation.
std::vector<std::string> g_events;

// Writes the name stored in the window, not the one the caller used, so a selection is logged with
// the spelling given at creation.
void on_select(int slot, ManagedWindow* window)
{
    g_events.push_back("select " + std::to_string(slot) + " " + window->name);
}

// The first argument is the number registered with windowButtonSetCallback, which tells apart the
// buttons sharing this function; the second is the event code.
int on_button(int value, int event)
{
    g_events.push_back("button " + std::to_string(value) + " " + std::to_string(event));
    return 0;
}

class ManagedWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body, so no test runs its window calls on
        // a screen that did not start.
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        g_events.clear();
        windowSetHooks(nullptr, on_select, nullptr, nullptr);
    }
    void TearDown() override { testui::stop(); }

    // Returns the slot number, or -1 on failure. The window sits at 0, 0, so button positions
    // inside it equal the screen points given to mouse_at.
    static int create(const char* name, int width = 200, int height = 100)
    {
        return windowCreate(name, 0, 0, width, height, 0, 0);
    }
    // Moves the pointer's hot spot to a screen point with these buttons and lets the platform
    // buttons react.
    static void mouse_at(int x, int y, int buttons)
    {
        int hx = 0;
        int hy = 0;
        mouse_get_position(&hx, &hy);
        // The feed takes relative movement, hence the subtraction: going from 20, 20 to 100, 80
        // feeds 80 and 60. Repeating a point feeds 0, 0 and changes only the button state.
        mouse_feed_event(x - hx, y - hy, buttons);
        win_check_all_buttons();
    }
    // Faces are stored row by row with one byte per pixel and no padding, so width must be the
    // button's own width. There is no bounds check.
    static uint8_t face_pixel(const uint8_t* face, int width, int x, int y) { return face[y * width + x]; }
};

TEST_F(ManagedWindowTest, ModeTableFontsBlendTableAndStartFailures)
{
    struct Row {
        int mode;
        int width, height, font;
    };
    // The two 320-wide modes expect font 3 and the wider ones font 0. Mode 11 is the last valid
    // number, as 12 is refused further down.
    const Row rows[] = {{0, 320, 200, 3}, {1, 640, 480, 0}, {2, 640, 240, 0},
                        {3, 320, 400, 3}, {7, 800, 600, 0}, {11, 1280, 1024, 0}};
    for (const Row& r : rows) {
        const WindowScreenMode* m = windowScreenMode(r.mode);
        ASSERT_NE(m, nullptr) << r.mode;
        EXPECT_EQ(m->width, r.width) << r.mode;
        EXPECT_EQ(m->height, r.height) << r.mode;
        EXPECT_EQ(m->font, r.font) << r.mode;
    }
    const uint8_t* blend = windowBlendTable();
    // The three entries fit row times column divided by 512, rounded down: 65025 / 512 gives 127,
    // 512 / 512 gives 1, and 500 / 512 gives 0.
    EXPECT_EQ(blend[255 * 256 + 255], 127);
    EXPECT_EQ(blend[128 * 256 + 4], 1);
    EXPECT_EQ(blend[100 * 256 + 5], 0);

    char text[256];
    // The size in the text comes from the mode's table entry, here mode 2 with 640x240. Code 8
    // yields an empty text and an unlisted code is printed as a number.
    EXPECT_STREQ(windowSystemErrorTextForMode(1, 2, text, sizeof text),
                 "Error initializing hardware D3D video mode 640x240\n");
    EXPECT_STREQ(windowSystemErrorTextForMode(8, 1, text, sizeof text), "");
    EXPECT_STREQ(windowSystemErrorTextForMode(42, 1, text, sizeof text), "Unknown error code 42\n");
    // Modes outside the table fail as an unavailable mode instead of reading past it; the
    // platform already runs here, so nothing else may have been started or stopped.
    for (const int mode : {-1, 12, 1000}) {
        EXPECT_EQ(windowScreenMode(mode), nullptr);
        EXPECT_EQ(windowSystemStartCode(mode, 0), 1) << mode;
    }
    EXPECT_EQ(windowGetTextFlags(), 0x2010000);
}

// A mode that does not start ends the program with the failure's text in the platform's fatal
// box, which names the program by its title (the test's "ui test").
TEST_F(ManagedWindowTest, AStartThatFailsEndsWithTheFatalBox)
{
    // EXPECT_EXIT runs the call in a child process, so its exit does not end the test run, and
    // matches the text against that process's error output. Mode 12 has no table entry, so the
    // size is printed as 0x0.
    EXPECT_EXIT(windowSystemStart(12, 0), ::testing::ExitedWithCode(1),
                "ui test: Error initializing hardware D3D video mode 0x0");
}

TEST_F(ManagedWindowTest, ARefusedPlatformWindowLeavesTheSlotFreeAndReportsFailure)
{
    EXPECT_EQ(windowCreate("huge", 0, 0, 5000, 5000, 0, 0), -1) << "larger than the screen";
    EXPECT_EQ(windowExists("huge"), 0);
    EXPECT_EQ(windowGetId(0), -1);
    EXPECT_EQ(create("small"), 0) << "the slot is still free";
}

TEST_F(ManagedWindowTest, SelectIndexAlwaysTellsTheHookAndTheStackKeepsOneEntryPerWindow)
{
    ASSERT_EQ(create("a"), 0);
    ASSERT_EQ(create("b"), 1);
    ASSERT_EQ(create("c"), 2);
    // Success is 1 here, whereas windowSelect returns the slot. Both calls reach the hook although
    // the second changes nothing. The windowSelect call finds "a" despite the capital and, with
    // that window already current, adds no event.
    EXPECT_EQ(windowSelectIndex(0), 1);
    EXPECT_EQ(windowSelectIndex(0), 1);
    EXPECT_EQ(windowSelect("A"), 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"select 0 a", "select 0 a"}));

    // From a: push b (records a), push c (records b), push b again (records c), push a (a moves
    // up past b and c instead of taking a second place).
    EXPECT_EQ(windowPushSelect("b"), 1);
    // A push records the window being left. After the four pushes the stack reads a, c, b from
    // bottom to top, because leaving b the second time lifts its existing entry over c. The failed
    // push of "missing" records nothing, so the pops return 1, 2, 0.
    EXPECT_EQ(windowPushSelect("c"), 2);
    EXPECT_EQ(windowPushSelect("b"), 1);
    EXPECT_EQ(windowPushSelect("a"), 0);
    EXPECT_EQ(windowPushSelect("missing"), -1);
    EXPECT_EQ(windowPopSelect(), 1);
    EXPECT_EQ(windowPopSelect(), 2);
    EXPECT_EQ(windowPopSelect(), 0);
    EXPECT_EQ(windowPopSelect(), -1) << "empty stack";

    // Pushing while none is current records -1: popping it fails and the current stays.
    windowResetLayer();
    ASSERT_EQ(create("x"), 0);
    EXPECT_EQ(windowPushSelect("x"), 0);
    EXPECT_EQ(windowPopSelect(), -1);
    EXPECT_EQ(windowGetCurrent(), 0);

    // Sixteen different entries (-1 and fifteen windows) fill the stack; the next push is refused
    // and selects nothing.
    windowResetLayer();
    for (int i = 0; i < kManagedWindows; ++i) {
        ASSERT_EQ(create(("w" + std::to_string(i)).c_str(), 20, 20), i);
    }
    // The first push records -1 and the push of w15 records 14, which makes sixteen entries.
    // Pushing w0 would have to record 15 as a seventeenth, so it fails and 15 stays current.
    for (int i = 0; i < kManagedWindows; ++i) {
        ASSERT_EQ(windowPushSelect(("w" + std::to_string(i)).c_str()), i);
    }
    EXPECT_EQ(windowPushSelect("w0"), -1);
    EXPECT_EQ(windowGetCurrent(), 15);
}

TEST_F(ManagedWindowTest, DeletingTheCurrentWindowLeavesNoneUsable)
{
    ASSERT_EQ(create("a"), 0);
    ASSERT_EQ(windowSelect("a"), 0);
    EXPECT_EQ(windowShow(), 1);
    ASSERT_EQ(windowDelete("a"), 1);
    // Deleting the current window does not make another one current, so calls that work on the
    // current window return 0.
    EXPECT_EQ(windowShow(), 0);
    EXPECT_EQ(windowButtonAdd("b", 0, 0, 10, 10, 0), 0);
}

TEST_F(ManagedWindowTest, ButtonEventsRunCallbacksAndInactiveOrReplacedButtonsDoNot)
{
    ASSERT_EQ(create("w"), 0);
    ASSERT_EQ(windowSelect("w"), 0);
    win_show_window(windowGetCurrentId());
    ASSERT_EQ(windowButtonAdd("ok", 10, 10, 40, 20, 0), 1);
    ASSERT_EQ(windowButtonSetCallback("ok", on_button, 7), 1);
    g_events.clear();
    // Entering gives event 2, pressing 0, releasing 1, and leaving for 100, 80 gives 3. The button
    // covers x 10 to 49 and y 10 to 29.
    mouse_at(20, 20, 0);
    mouse_at(20, 20, 1);
    mouse_at(20, 20, 0);
    mouse_at(100, 80, 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"button 7 2", "button 7 0", "button 7 1", "button 7 3"}));

    g_events.clear();
    ASSERT_EQ(windowButtonSetEnabled("ok", 0), 1);
    mouse_at(20, 20, 0);
    mouse_at(20, 20, 1);
    EXPECT_EQ(g_events, (std::vector<std::string>{})) << "inactive: no callback";
    EXPECT_EQ(win_is_button_down(windowButtonGetId("OK")), 0);
    // The mouse button is let go while the button is still inactive, so the press does not carry
    // over into the enabled state.
    mouse_at(20, 20, 0);
    ASSERT_EQ(windowButtonSetEnabled("ok", 1), 1);

    // Adding a button of the same name replaces it and clears its callback.
    ASSERT_EQ(windowButtonAdd("OK", 10, 10, 40, 20, 0), 1);
    ASSERT_EQ(windowGetRecord(0)->buttonCount, 1);
    // Starting outside makes the next move a real entry, so a callback that survived the
    // replacement would show up in the list.
    mouse_at(100, 80, 0);
    mouse_at(20, 20, 0);
    mouse_at(20, 20, 1);
    mouse_at(20, 20, 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{}));
    EXPECT_EQ(windowButtonDelete("missing"), 0);
    EXPECT_EQ(windowButtonDelete("ok"), 1);
    EXPECT_EQ(windowButtonGetId("ok"), -1);
    // A null name still reports success here, although the only button has just been deleted.
    EXPECT_EQ(windowButtonDelete(nullptr), 1);
}

TEST_F(ManagedWindowTest, AShapedButtonReactsOnlyWhereItsUpFaceIsSet)
{
    ASSERT_EQ(create("w"), 0);
    ASSERT_EQ(windowSelect("w"), 0);
    win_show_window(windowGetCurrentId());
    ASSERT_EQ(windowButtonAdd("shape", 0, 0, 40, 20, kButtonShaped), 1);
    ASSERT_EQ(windowButtonSetCallback("shape", on_button, 1), 1);
    // Left half set, right half clear.
    std::vector<uint8_t> up(40 * 20, 0);
    // Each 40-byte row gets 20 non-zero bytes, so x 0 to 19 reacts and x 20 to 39 does not. That
    // is why 30, 10 stays silent and 5, 10 does not.
    for (int y = 0; y < 20; ++y) {
        std::memset(&up[y * 40], 9, 20);
    }
    ASSERT_EQ(windowButtonSetPictures("shape", nullptr, up.data(), nullptr, 40, 20, 40), 1);
    g_events.clear();
    mouse_at(30, 10, 0);
    mouse_at(30, 10, 1);
    mouse_at(30, 10, 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{})) << "right half is outside the shape";
    mouse_at(100, 80, 0);
    mouse_at(5, 10, 0);
    mouse_at(5, 10, 1);
    EXPECT_EQ(g_events, (std::vector<std::string>{"button 1 2", "button 1 0"}));
}

TEST_F(ManagedWindowTest, LabelsAreCentredOnEachFaceWithTheirOffsets)
{
    ASSERT_EQ(create("w"), 0);
    ASSERT_EQ(windowSelect("w"), 0);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    const int ink = windowGetTextColorIndex();
    ASSERT_NE(ink, 0) << "text is never drawn in the transparent index";
    ASSERT_EQ(windowButtonAdd("b", 10, 10, 40, 20, 0), 1);
    ASSERT_EQ(windowButtonAddText("b", "a"), 1);
    const WindowButton* b = windowButtonFind("b");
    ASSERT_NE(b, nullptr);
    // "a" is 6 pixels wide and 7 high; the block adds one each way: 7 x 8.
    const int upX = (40 - 7) / 2;
    const int upY = (20 - 8) / 2;
    const int downX = 2 + (40 - 7 - 2) / 2;
    const int downY = (20 - 8) / 2 + 2;
    EXPECT_EQ(face_pixel(b->up, 40, upX, upY), ink);
    EXPECT_NE(face_pixel(b->up, 40, upX - 1, upY), ink);
    EXPECT_NE(face_pixel(b->up, 40, upX, upY - 1), ink);
    EXPECT_EQ(face_pixel(b->down, 40, downX, downY), ink);
    EXPECT_NE(face_pixel(b->down, 40, downX - 1, downY), ink);
    EXPECT_NE(face_pixel(b->down, 40, downX, downY - 1), ink);

    // A hot spot has no faces: the label changes nothing and still succeeds.
    ASSERT_EQ(windowButtonAddHotspot("spot", 60, 10, 40, 20, 0), 1);
    EXPECT_EQ(windowButtonAddText("spot", "a"), 1);
    EXPECT_EQ(windowButtonSetText("missing", "a", 0, 0, 0, 0), 0);
    // A label far wider than the button is cut at the face's edges.
    EXPECT_EQ(windowButtonAddText("b", "a very long label that does not fit"), 1);
}

TEST_F(ManagedWindowTest, ScaledWindowsPlaceLaterButtonsInTheirDesignSize)
{
    ASSERT_EQ(create("s", 640, 480), 0);
    ASSERT_EQ(windowSelect("s"), 0);
    ASSERT_EQ(windowButtonAdd("before", 100, 100, 40, 20, 0), 1);
    // Halving 640x480 halves both buttons: 100 becomes 50, 40 becomes 20 and 20 becomes 10.
    // "before" is rescaled by this call, while "after" is converted when it is added, so callers
    // keep using design coordinates.
    EXPECT_EQ(windowMoveResizeScaled("s", 0, 0, 320, 240), 0);
    EXPECT_EQ(windowMoveResizeScaled("missing", 0, 0, 320, 240), -1);
    EXPECT_EQ(windowGetWidth(), 320);
    ASSERT_EQ(windowButtonAdd("after", 100, 100, 40, 20, 0), 1);
    for (const char* name : {"before", "after"}) {
        const WindowButton* b = windowButtonFind(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->x, 50) << name;
        EXPECT_EQ(b->y, 50) << name;
        EXPECT_EQ(b->width, 20) << name;
        EXPECT_EQ(b->height, 10) << name;
    }
    EXPECT_GE(windowButtonGetId("before"), 0) << "a new platform button on the new window";
    EXPECT_EQ(win_get_button_window(windowButtonGetId("before")), windowGetCurrentId());
}

TEST_F(ManagedWindowTest, AFreedScriptLeavesNoProceduresInButtonsOrRegions)
{
    // The clean-up only compares program pointers, so stand-ins do.
    int freed_storage = 0;
    int kept_storage = 0;
    auto* freed = reinterpret_cast<ScriptProgram*>(&freed_storage);
    auto* kept = reinterpret_cast<ScriptProgram*>(&kept_storage);
    ASSERT_EQ(create("w"), 0);
    ASSERT_EQ(windowSelect("w"), 0);
    ASSERT_EQ(windowButtonAdd("a", 0, 0, 20, 20, 0), 1);
    ASSERT_EQ(windowButtonAdd("b", 30, 0, 20, 20, 0), 1);
    ASSERT_EQ(windowButtonSetProcs("a", freed, 1, 2, 3, 4), 1);
    ASSERT_EQ(windowButtonSetRightProcs("a", freed, 5, 6), 1);
    ASSERT_EQ(windowButtonSetProcs("b", kept, 1, 2, 3, 4), 1);
    // The rectangle and the name go to the region opened here, before windowRegionEnd; the
    // procedures are attached afterwards by that name.
    ASSERT_EQ(windowRegionStart(4), 1);
    windowRegionAddRect(0, 30, 20, 50, 0);
    ASSERT_EQ(windowRegionSetName("r"), 1);
    windowRegionEnd();
    ASSERT_EQ(windowRegionSetProcs("r", freed, 1, 2, 3, 4), 1);

    windowCleanupScript(freed);
    const WindowButton* a = windowButtonFind("a");
    EXPECT_EQ(a->program, nullptr);
    // The procedures were set to positive numbers, so a zero sum shows that all four were cleared.
    EXPECT_EQ(a->pressProc + a->releaseProc + a->enterProc + a->leaveProc, 0);
    EXPECT_EQ(a->rightPressProc, 5) << "right procedures stay but cannot run without a program";
    const WindowButton* b = windowButtonFind("b");
    EXPECT_EQ(b->program, kept);
    // The third number given to windowButtonSetProcs is the press procedure, so 3 shows that the
    // other program's button was left untouched.
    EXPECT_EQ(b->pressProc, 3);
    const Region* r = windowGetRecord(0)->regions[0];
    EXPECT_EQ(r->program, nullptr);
    EXPECT_EQ(r->enterProc + r->leaveProc + r->pressProc + r->releaseProc, 0);
}

}  // namespace
