// The credits' readers and drawing: caption lines, the opacity ramps, the rising list, the
// slideshow's commands and column markers, and text kept inside the frame it is drawn on.
#include "game/ui/credits.h"

#include "engine/engine.h"
#include "game/base/bmp.h"
#include "game/base/config.h"
#include "game/ui/window.h"
#include "host/host_input.h"
#include "tests/support/ui_screen.h"
#include "zwk/input.h"
#include "zwk/winmain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace credits_test {

namespace {

class CreditsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name())); }
    void TearDown() override
    {
        creditsFreeCaptions();
        testui::stop();
    }
    static void write(const char* name, const std::string& text)
    {
        std::FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
};

TEST_F(CreditsTest, CaptionLines)
{
    struct Case {
        const char* line;
        int ok;
        int start, end, x, y;
        const char* text;
    };
    const Case cases[] = {
        {"10 20 30 40 Hello there", 1, 10, 20, 30, 40, "Hello there"},
        {"  1   2  3 4    spaced", 1, 1, 2, 3, 4, "spaced"},
        {"# 1 2 3 4 comment", 0, 0, 0, 0, 0, nullptr},
        {"1 2 x 4 text", 0, 0, 0, 0, 0, nullptr},
        {"1 2 3", 0, 0, 0, 0, 0, nullptr},
        {"1 2 3 99999999999 t", 0, 0, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        int s = 0, e = 0, x = 0, y = 0;
        const char* text = nullptr;
        EXPECT_EQ(creditsParseCaption(c.line, &s, &e, &x, &y, &text), c.ok) << c.line;
        if (c.ok != 0) {
            EXPECT_EQ(s, c.start);
            EXPECT_EQ(e, c.end);
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
            EXPECT_STREQ(text, c.text);
        }
    }
    // Reading stops at the first empty line and skips what it cannot read.
    write("main.txt", "# header\n5 60 10 10 one\nbad line\n7 80 10 30 two\r\n\n9 90 1 1 never\n");
    EXPECT_EQ(creditsReadCaptions("main.txt"), 2);
    ASSERT_NE(creditsFirstCaption(), nullptr);
    EXPECT_STREQ(creditsFirstCaption()->text, "one");
    ASSERT_NE(creditsFirstCaption()->next, nullptr);
    EXPECT_STREQ(creditsFirstCaption()->next->text, "two");
    EXPECT_EQ(creditsReadCaptions("missing.txt"), 0);
}

TEST_F(CreditsTest, OpacityRamps)
{
    // A caption shown for fewer than 50 frames never reaches full opacity.
    const CreditsCaption brief{nullptr, 0, 40, 0, 0, nullptr};
    float most = 0.0f;
    for (int f = 1; f < 40; ++f) {
        most = std::max(most, creditsCaptionOpacity(brief, f));
    }
    EXPECT_LT(most, 1.0f);
    const CreditsCaption full{nullptr, 0, 100, 0, 0, nullptr};
    EXPECT_FLOAT_EQ(creditsCaptionOpacity(full, 50), 1.0f);
    EXPECT_FLOAT_EQ(creditsCaptionOpacity(full, 5), 0.2f);

    EXPECT_FLOAT_EQ(creditsListOpacity(10, 480), 0.0f);
    EXPECT_FLOAT_EQ(creditsListOpacity(20, 480), 0.4f);
    EXPECT_FLOAT_EQ(creditsListOpacity(200, 480), 1.0f);
    EXPECT_FLOAT_EQ(creditsListOpacity(410, 480), 0.4f);
    EXPECT_FLOAT_EQ(creditsListOpacity(420, 480), 0.0f);
}

TEST_F(CreditsTest, LinesOfAFile)
{
    write("qv.txt", "first\r\nsecond\n\nafter the gap\n");
    char** lines = nullptr;
    ASSERT_EQ(creditsReadLines("qv.txt", &lines), 2);
    EXPECT_STREQ(lines[0], "first");
    EXPECT_STREQ(lines[1], "second");
    creditsFreeLines(lines, 2);
    EXPECT_EQ(creditsReadLines("none.txt", &lines), 0);
    EXPECT_EQ(lines, nullptr);
}

TEST_F(CreditsTest, CaptionsAreCutToTheFrame)
{
    // Places from the file that reach past the frame: nothing is written outside it (the frame
    // is exactly its size, so the address checker sees any stray write).
    creditsAddCaption("edge of the frame", 0, 100, 630, 475);
    creditsAddCaption("below", 0, 100, 10, 5000);
    creditsAddCaption("left", 0, 100, -50, 10);
    creditsAddCaption("inside", 0, 100, 10, 10);
    std::vector<uint8_t> frame(64 * 48, 0);
    for (int i = 0; i < 30; ++i) {
        creditsFrameOverlay(frame.data(), 64, 48);
    }
    SUCCEED();
}

TEST_F(CreditsTest, SlideshowCommands)
{
    CreditsTextStyle style;
    const char* text = creditsApplyCommands("@clr:1,2,3#fon:104#jfy:ctr#zzz:1#hld:500@Names", &style, 1000);
    EXPECT_STREQ(text, "Names");
    EXPECT_EQ(style.red, 1);
    EXPECT_EQ(style.green, 2);
    EXPECT_EQ(style.blue, 3);
    EXPECT_EQ(style.font, 104);
    EXPECT_EQ(style.justify, 1);
    EXPECT_EQ(style.holdEnd, 1500u);
    // Holding already: a second hold does not move the end.
    creditsApplyCommands("@hld:9000#jfy:rgt@", &style, 2000);
    EXPECT_EQ(style.holdEnd, 1500u);
    EXPECT_EQ(style.justify, 2);
    EXPECT_STREQ(creditsApplyCommands("@unclosed", &style, 0), "@unclosed");
}

TEST_F(CreditsTest, ColumnMarkers)
{
    struct Case {
        const char* text;
        int count;
        int justify[3];
        int x[3];
    };
    const Case cases[] = {
        {"left|right", 2, {0, 2}, {0, 320}},
        {"left^right", 2, {2, 0}, {0, 320}},
        {"left~right", 2, {1, 1}, {0, 320}},
        {"a|b|c", 3, {0, 0, 2}, {0, 320, 480}},
        {"plain", 1, {1}, {0}},
    };
    for (const Case& c : cases) {
        CreditsPart parts[8];
        const int n = creditsSplitColumns(c.text, static_cast<int>(std::strlen(c.text)), 0, 640, 1, parts, 8);
        ASSERT_EQ(n, c.count) << c.text;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(parts[i].justify, c.justify[i]) << c.text << " part " << i;
            EXPECT_EQ(parts[i].x, c.x[i]) << c.text << " part " << i;
        }
    }
}

constexpr uint8_t kScanEscape = 1;
constexpr uint8_t kScanSpace = 57;

// One input request of the closing slides: notes the slide on show (its grey level), and on the
// third request of each slide presses the key under test.
std::vector<int> g_seen;
int g_requests_on_slide = 0;
uint8_t g_key = 0;

void watch_slides()
{
    if (closingSlidesIsRunning() == 0) {
        return;
    }
    const int shown = testui::pixel(5, 5);
    if (g_seen.empty() || g_seen.back() != shown) {
        g_seen.push_back(shown);
        g_requests_on_slide = 0;
    }
    if (++g_requests_on_slide == 3) {
        host_keyboard_push(g_key, 1);
        host_keyboard_push(g_key, 0);
    }
}

TEST_F(CreditsTest, ClosingSlidesStepOnSpaceAndEndOnEscapeOrAMissingSlide)
{
    struct Case {
        uint8_t key;
        std::vector<int> seen;
    };
    // The first slide is up before the first input request. Space brings the next slide at once
    // and the missing third ends the show; Escape ends it on the first.
    const Case cases[] = {{kScanSpace, {10, 20}}, {kScanEscape, {10}}};
    std::filesystem::create_directory("dframes");
    ASSERT_TRUE(testui::writePcx("dframes/frame01.pcx", 640, 480, std::vector<uint8_t>(640 * 480, 10)));
    ASSERT_TRUE(testui::writePcx("dframes/frame02.pcx", 640, 480, std::vector<uint8_t>(640 * 480, 20)));
    // The picture reader goes through the engine's file functions, as in the game.
    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    imageSetPathResolver(testui::gfxAsPcx);
    app_state.active = 1;
    input_add_background_task(watch_slides);
    for (const Case& c : cases) {
        g_seen.clear();
        g_key = c.key;
        host_input_reset();
        closingSlidesRun();
        EXPECT_EQ(g_seen, c.seen) << static_cast<int>(c.key);
        EXPECT_EQ(closingSlidesIsRunning(), 0);
        EXPECT_EQ(windowExists("demo window"), 0);
    }
    // Without slides the show ends before any input request, so no background task (the game's
    // frame, its scripts) runs during such a shut-down.
    std::filesystem::remove_all("dframes");
    g_seen.clear();
    closingSlidesRun();
    EXPECT_TRUE(g_seen.empty());
    input_remove_background_task(watch_slides);
    imageSetPathResolver(nullptr);
}

}  // namespace

}  // namespace credits_test
