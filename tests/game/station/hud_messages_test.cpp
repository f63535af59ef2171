/*
 * Exercises the HUD's message list in three settings: alone under a fake clock, drawn into a box
 * whose pixels are read back, and fed by speech lines that belong to a script program. The list
 * and the clock outlive a single test, so the fixtures empty the one and install the other before
 * each test and undo both afterwards. The box fixture extends the plain one with a screen, while
 * the speech fixture starts from the sound fixture and repeats the list and clock steps itself.
 */
#include "game/station/hud.h"

#include "game/base/history.h"
#include "game/script/dialog.h"
#include "game/script/interpret.h"
#include "game/script/scriptasm.h"
#include "game/sound/soundfx.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_layout.h"
#include "tests/game/sound/sfx_fixture.h"
#include "tests/game/station/hud_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace hud_messages_test {

namespace {

class HudMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock counts milliseconds and starts at 1000, so a zero start can't hide an end time
        // that forgot to add the current time.
        testclock::install(1000);
        hudMessagesFree();
    }
    void TearDown() override
    {
        hudMessagesFree();
        testclock::uninstall();
    }
};

TEST_F(HudMessages, SmallestPriorityShowsAndTheLaterWinsATie)
{
    // Ids rise with each add, and among equal priorities the higher id wins. The order is
    // therefore tie (0), urgent (0), low (1), and each expiry uncovers the next.
    const int low = hudMessageAdd("a", "first", -1.0f, 1);
    const int urgent = hudMessageAdd("b", "second", -1.0f, 0);
    const int tie = hudMessageAdd("c", "third", -1.0f, 0);
    EXPECT_LT(low, urgent);
    EXPECT_EQ(hudMessageShown(), tie);
    hudMessageExpire(tie);
    EXPECT_EQ(hudMessageShown(), urgent);
    hudMessageExpire(urgent);
    EXPECT_EQ(hudMessageShown(), low);
    hudMessageExpire(low);
    // An id that is not in the list is ignored: the count below is still 3.
    hudMessageExpire(999);
    EXPECT_EQ(hudMessageShown(), 0);
    EXPECT_EQ(hudMessageCount(), 3) << "expired messages stay until cleared";
    // Ids go on counting after the list is emptied.
    hudMessagesFree();
    // Null texts still get an id, and it is above the old ones, so an id kept from before the list
    // was emptied can't hit a new message.
    EXPECT_GT(hudMessageAdd(nullptr, nullptr, -1.0f, 1), tie);
}

TEST_F(HudMessages, TimedMessageEndsOnTheWallClock)
{
    // Added at 1000 with 5 seconds to run, it ends at 1000 + 5000 = 6000. The end is exclusive:
    // shown at 5999, gone at 6000.
    const int id = hudMessageAdd("t", "b", 5.0f, 1);
    testclock::set(5999);
    EXPECT_EQ(hudMessageShown(), id);
    testclock::set(6000);
    EXPECT_EQ(hudMessageShown(), 0);
}

TEST_F(HudMessages, LogListsEveryMessageInOrder)
{
    // Starting from -1 proves that the count is written even when the list is empty and the result
    // is null.
    int count = -1;
    EXPECT_EQ(hudMessagesLog(&count), nullptr);
    EXPECT_EQ(count, 0);
    hudMessageAdd("Helm", "Course laid in.", -1.0f, 1);
    // A duration of 0 keeps a message off the HUD but not out of the log.
    hudMessageAdd("", "No title.", 0.0f, 1);
    hudMessageAdd(nullptr, nullptr, -1.0f, 1);
    char** log = hudMessagesLog(&count);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(log[0], "Helm:  Course laid in.");
    EXPECT_STREQ(log[1], ":  No title.");
    // Null title and body read as empty strings, and the colon with two spaces stays.
    EXPECT_STREQ(log[2], ":  ");
    hudMessagesLogFree(log, count);
}

}  // namespace

// ---- The message box ----

namespace {

// Shift and maximum for red, green and blue: full white is 31 << 11 | 63 << 5 | 31 = 65535.
constexpr HudRampFormat kRgb565{11, 31, 5, 63, 0, 31};

class HudMessageBox : public HudMessages {
protected:
    void SetUp() override
    {
        // The base runs first, so the list is empty and the clock is in place before anything is
        // drawn; TearDown goes the other way round.
        HudMessages::SetUp();
        ASSERT_TRUE(screen.open(testtmp::freshDir("hudmessages"), {10, 0}));
        // The current font differs from the HUD font on purpose; with the same number in both, a
        // draw that failed to restore the caller's font would go unnoticed.
        font_select(100);
        hudSetFont(110);
        hudSetRampFormat(kRgb565);
        hudSetEntryColor(7, 1.0f, 1.0f, 1.0f, 1.0f);
        screen.clear();
    }
    void TearDown() override
    {
        screen.close();
        HudMessages::TearDown();
    }
    // Draws into the box (100, 300, 200 x 80) from a clear screen.
    void draw()
    {
        screen.clear();
        hudMessagesDraw(100, 300, 200, 80);
    }

    hudtest::Screen screen;
};

TEST_F(HudMessageBox, ChosenMessageIsDrawnAndTheShowingFlagFollowsTheDraw)
{
    using hudtest::kGlyphAdvance;
    draw();
    EXPECT_EQ(hudMessagesShowing(), 0);
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 0);

    // The less urgent message is added first, so drawing the first entry would put "AB" in the box
    // instead of "ABCD".
    hudMessageAdd("AB", "xx", -1.0f, 1);
    const int urgent = hudMessageAdd("ABCD", "WWWW WWWW WWWW WWWW", -1.0f, 0);
    draw();
    EXPECT_EQ(hudMessagesShowing(), 1);
    // The title "ABCD" centred in the 200-pixel width at y + 6.
    const int left = 100 + (200 - 4 * kGlyphAdvance) / 2;
    EXPECT_EQ(screen.inked(100, 306, left, 320), 0);
    EXPECT_GT(screen.inked(left, 306, left + 2, 320), 0);
    EXPECT_EQ(screen.inked(left + 4 * kGlyphAdvance, 306, 300, 320), 0);
    // The body from (116, 322), wrapped at 168 pixels: "WWWW WWWW WWWW" is 140 wide, so the
    // fourth word goes to a second line 11 below.
    EXPECT_GT(screen.inked(116, 322, 118, 336), 0);
    EXPECT_EQ(screen.inked(100, 322, 116, 333), 0);
    // The first line's glyphs are 14 tall and reach row 335, overlapping the second line at 333.
    // Starting at 336 counts ink of the second line alone.
    EXPECT_GT(screen.inked(116, 333 + 3, 126, 333 + 14), 0);
    EXPECT_EQ(font_get_current(), 100) << "the caller's font comes back";

    // Expired, the other message takes its place; with none left the flag drops.
    hudMessageExpire(urgent);
    draw();
    EXPECT_EQ(hudMessagesShowing(), 1);
    // Two letters start at 190. Ink left between 180 and 190 would mean the longer title was still
    // drawn.
    const int shorter = 100 + (200 - 2 * kGlyphAdvance) / 2;
    EXPECT_EQ(screen.inked(100, 306, shorter, 320), 0) << "the shorter title, centred";
    EXPECT_EQ(screen.inked(shorter + 2 * kGlyphAdvance, 306, 300, 320), 0);
    hudMessagesFree();
    draw();
    EXPECT_EQ(hudMessagesShowing(), 0);
}

TEST_F(HudMessageBox, MissingTitleOrBodyIsNotDrawn)
{
    hudMessageAdd(nullptr, "BODY", -1.0f, 1);
    draw();
    // The body keeps its place at row 322 when there is no title; it does not move up into the
    // title's rows.
    EXPECT_EQ(screen.inked(100, 306, 300, 320), 0);
    EXPECT_GT(screen.inked(116, 322, 300, 336), 0);
    hudMessagesFree();
    hudMessageAdd("TITLE", nullptr, -1.0f, 1);
    draw();
    EXPECT_GT(screen.inked(100, 306, 300, 320), 0);
    EXPECT_EQ(screen.inked(100, 321, 300, 480), 0);
}

// What the HUD shows is read again on the message-history page: "title:  body" in lines as wide
// as the page's list (515 pixels of font 100), in the order shown. A message that never shows, or
// has no body, or comes while the conversations keep nothing in the history, is not kept.
TEST_F(HudMessageBox, MessagesShownAreKeptInTheHistory)
{
    // Lines enter the history when a message is added, not when it is drawn, so the history must
    // be ready before the first add.
    historyInit(3, 100, 0);
    const std::string tactical = "Captain, two contacts coming round the gate. Vask raiders, shields up, closing fast.";
    hudMessageAdd("Tactical", tactical.c_str(), -1.0f, 1);
    hudMessageAdd("Helm", "Never shown.", 0.0f, 1);
    hudMessageAdd("Helm", nullptr, -1.0f, 1);
    hudMessageAdd(nullptr, "Course laid in.", 4.0f, 1);
    // The call flips the flag, so the second one below restores it; without that, later tests
    // would run with the history switched off.
    dialogToggleFlags(kDialogNoHistory);
    hudMessageAdd("Science", "Kept out.", -1.0f, 1);
    dialogToggleFlags(kDialogNoHistory);

    int count = 0;
    char** lines = historyGetAll(&count);
    std::vector<std::string> kept;
    // The caller owns the strings and the array. They are copied and released before the first
    // ASSERT, which would leave the function early.
    for (int i = 0; i < count; ++i) {
        kept.emplace_back(lines[i]);
        std::free(lines[i]);
    }
    std::free(lines);
    historyShutdown();
    ASSERT_EQ(kept.size(), 3u);
    // 515 / 10 gives 51 characters. Title and body come to 11 + 84 = 95, so the first line breaks
    // after "the" at 49 and the second holds 45.
    const int perLine = 515 / hudtest::kGlyphAdvance;
    EXPECT_LE(static_cast<int>(kept[0].size()), perLine);
    EXPECT_LE(static_cast<int>(kept[1].size()), perLine);
    // Wrapping drops the space at the break, hence the one put back here.
    EXPECT_EQ(kept[0] + " " + kept[1], "Tactical:  " + tactical);
    // Without a title there is no colon prefix, unlike in the log.
    EXPECT_EQ(kept[2], "Course laid in.");
}

}  // namespace

// ---- Scripted speech lines and their programs ----

namespace {

class HudMessageSpeech : public sfxtest::SfxFixture {
protected:
    void SetUp() override
    {
        SfxFixture::SetUp();
        testclock::install(1000);
        hudMessagesFree();
        // Shutting down first clears whatever interpreter state an earlier test left. The opcode
        // is then registered before the program that uses it runs.
        interpretShutdown();
        interpretInit();
        interpretAddOpcode(hudtest::kHeardOp, hudtest::heardOp);
        hudtest::heard.clear();
        load(sfxtest::line("WEAPONS_CLOAK", "DETAIL_LOW", "NO_ALTERNATE", "cloak:40"));
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(scriptAssemble(hudtest::kListener, &image, &error)) << error;
        program = interpretLoadProgramFromBuffer("hail.int", image.data(), static_cast<uint32_t>(image.size()));
        ASSERT_NE(program, nullptr);
        interpret(program, -1);
    }
    void TearDown() override
    {
        // Speech and messages go while their program still exists, then the program, then the
        // interpreter. The null check covers a failed SetUp and the test that frees the program
        // itself.
        sfxStopQueued(-1, 0, 0);
        hudMessagesFree();
        if (program != nullptr) {
            interpretFreeProgram(program);
        }
        interpretShutdown();
        testclock::uninstall();
        SfxFixture::TearDown();
    }

    ScriptProgram* program = nullptr;
};

TEST_F(HudMessageSpeech, EscEndsTheLineAndTellsItsProcedure)
{
    // This only queues the line; the sfxUpdateSpeech call that follows brings its message up.
    hudMessageQueueSpeech("Captain", "We are hailed.", "m01", 10.0f, 0x80, program, 1);
    sfxUpdateSpeech();
    ASSERT_NE(hudMessageShown(), 0);
    // Skipping returns 1 when it ended a line and calls the procedure once. The second skip finds
    // nothing, returns 0 and leaves no message.
    EXPECT_EQ(hudMessageSkipSpeech(1), 1);
    EXPECT_EQ(hudtest::heard, std::vector<int>{1});
    EXPECT_EQ(hudMessageShown(), 0);
    EXPECT_EQ(hudMessageSkipSpeech(1), 0);
}

TEST_F(HudMessageSpeech, FreedProgramTakesItsLinesWithoutACall)
{
    // Even after an interface reset emptied the cleanup hooks.
    interpretClearCleanupHooks();
    hudMessageQueueSpeech("Captain", "We are hailed.", "m01", 10.0f, 0x80, program, 1);
    sfxUpdateSpeech();
    ASSERT_NE(hudMessageShown(), 0);
    // Freeing the program must silence the line and drop its message without running the
    // procedure, whose code goes with the program. With the cleanup hooks emptied above, the
    // removal can't depend on them.
    interpretFreeProgram(program);
    program = nullptr;
    EXPECT_EQ(sfxSpeechPlayingCount(), 0);
    EXPECT_EQ(hudMessageShown(), 0);
    EXPECT_EQ(hudMessageSkipSpeech(1), 0);
    EXPECT_TRUE(hudtest::heard.empty());
}

}  // namespace

}  // namespace hud_messages_test
