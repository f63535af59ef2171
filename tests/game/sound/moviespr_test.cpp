// Movie sprites over a window: the alpha runs (kept, copied, blended), pacing by frame time and
// rate, the end of a movie and its callback, the 16-sprite limit, chaining and bad alpha files.
#include "game/sound/moviespr.h"

#include "game/base/config.h"
#include "game/base/frame.h"
#include "game/ui/window.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "tools/game_palette.h"
#include "tools/mvescenes.h"
#include "tools/write_file.h"
#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "zwk/debug.h"
#include "zwk/screen.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kBack = 7;

class MovieSprites : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        if (bits() == 16) {
            win_system_exit();
            win_set_title("ui test");
            ASSERT_EQ(win_system_init(screen_start_640x480x16, 0), 0);
        }
        slot_ = windowCreate("sprites", 0, 0, 200, 100, 0, 0);
        ASSERT_GE(slot_, 0);
        win_fill_rect(windowGetId(slot_), 0, 0, 200, 100, kBack);
        testdebug::text.clear();
        saved_ = debug_get_output();
        debug_set_output(testdebug::capture);
        word_ = gameSettings;
        gameSettings |= 0x100;
        movieSpritesInit();
        mainSetFrameStep(0.1);
        ASSERT_TRUE(tools::write_file("mon.msp", mvew::sceneMovie("monitor", false, false)));
        // Left third background, middle third movie, right third half blended.
        std::vector<uint8_t> a(64 * 48);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                a[y * 64 + x] = x < 21 ? 0 : x < 42 ? 255 : 128;
            }
        }
        const auto frames = static_cast<size_t>(mvew::sceneSize("monitor").frames);
        ASSERT_TRUE(tools::write_file("mon.mra", mvew::alphaFile(64, 48, std::vector<std::vector<uint8_t>>(frames, a))));
    }
    void TearDown() override
    {
        movieSpritesShutdown();
        gameSettings = word_;
        debug_set_output(saved_);
        testui::stop();
    }
    virtual int bits() const { return 8; }
    int pixel(int x, int y) const { return win_get_buffer(windowGetId(slot_))[y * 200 + x]; }

    int slot_ = -1;
    uint32_t word_ = 0;
    DebugOutputFn saved_ = nullptr;
};

// A sprite's frames show through the palette of the window it plays in, the game's: the bridge
// monitors' clips are painted in it, so that the trace is green, the radar blue and the read-out's
// bars green, amber and red on grey, as drawn (not another palette's indices in a false tint).
TEST(MonitorClips, AreDrawnInTheGamePalette)
{
    const std::vector<uint8_t> game = tools::game_palette();
    struct Case {
        const char* clip;
        int channel;  // the channel that outweighs the others over most of the screen
    };
    for (const Case& c : {Case{"monitor", 1}, Case{"radar", 2}}) {
        SCOPED_TRACE(c.clip);
        const mvew::SceneSize z = mvew::sceneSize(c.clip);
        EXPECT_EQ(z.fps, 10) << "the bridge plays its sprites at 10 frames a second";
        for (int n : {0, z.frames / 2, z.frames - 1}) {
            const std::vector<uint8_t> frame = mvew::sceneFrame(c.clip, n);
            int dominant = 0;
            for (uint8_t index : frame) {
                const uint8_t* rgb = &game[index * 3u];
                dominant += rgb[c.channel] > rgb[(c.channel + 1) % 3] && rgb[c.channel] > rgb[(c.channel + 2) % 3];
            }
            EXPECT_GT(dominant, static_cast<int>(frame.size()) * 3 / 4) << "frame " << n;
        }
    }
    // The read-out: no pixel of the cube's blue or cyan corner, where the old palette's greens fell.
    const std::vector<uint8_t> readout = mvew::sceneFrame("readout", 7);
    for (uint8_t index : readout) {
        const uint8_t* rgb = &game[index * 3u];
        ASSERT_FALSE(rgb[2] > rgb[0] + 60 && rgb[2] > rgb[1]) << "a blue pixel, entry " << int(index);
    }
}

TEST_F(MovieSprites, AlphaRunsKeepCopyAndBlend)
{
    MovieSprite* s = movieSpriteOpen("mon.msp", "mon.mra", 10, 20, 0, -1, slot_);
    ASSERT_NE(s, nullptr);
    movieSpritesUpdate();  // 100 ms on top of the first 100, at 10 a second: two frames
    EXPECT_EQ(movieSpriteFrames(s), 2);
    const std::vector<uint8_t> frame = mvew::sceneFrame("monitor", 1);
    for (int y = 0; y < 48; y += 5) {
        EXPECT_EQ(pixel(10 + 5, 20 + y), kBack);
        EXPECT_EQ(pixel(10 + 30, 20 + y), frame[y * 64 + 30]);
    }
    // Half-way between the grey background and the frame's green.
    const int mixed = pixel(10 + 50, 20 + 2);
    EXPECT_NE(mixed, frame[2 * 64 + 50]);
    EXPECT_NE(mixed, kBack);
    // The next frame restores the background first: no trace of the old frame is kept.
    movieSpritesUpdate();
    EXPECT_EQ(movieSpriteFrames(s), 3);
    EXPECT_EQ(pixel(10 + 5, 20 + 24), kBack);
    movieSpritesHide();
    for (int x = 0; x < 64; x += 3) {
        EXPECT_EQ(pixel(10 + x, 20 + 24), kBack) << x;
    }
}

TEST_F(MovieSprites, PacingFollowsRateOptionAndPause)
{
    MovieSprite* fast = movieSpriteOpen("mon.msp", "mon.mra", 0, 0, 0, 20, slot_);
    MovieSprite* still = movieSpriteOpen("mon.msp", "mon.mra", 100, 0, 0, 0, slot_);
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(still, nullptr);
    movieSpritesUpdate();
    EXPECT_EQ(movieSpriteFrames(fast), 4) << "100 ms on top of 100: 200 ms at 20 a second";
    EXPECT_EQ(movieSpriteFrames(still), 0) << "a rate of 0 never makes a frame due";
    gameSettings &= ~0x100u;
    movieSpritesUpdate();
    EXPECT_EQ(movieSpriteFrames(fast), 4) << "the option is off";
    gameSettings |= 0x100;
    movieSpritePause(fast);
    EXPECT_EQ(movieSpriteIsPaused(fast), 1);
    movieSpritesUpdate();
    EXPECT_EQ(movieSpriteFrames(fast), 4);
}

int g_doneCalls = 0;
int g_keep = 1;

TEST_F(MovieSprites, TheEndKeepsTheLastFrameUntilTheCallbackLetsGo)
{
    g_doneCalls = 0;
    g_keep = 1;
    MovieSprite* s = movieSpriteOpen("mon.msp", "mon.mra", 10, 20, 0, -1, slot_);
    ASSERT_NE(s, nullptr);
    movieSpriteSetDoneCallback(s, [](void*) {
        ++g_doneCalls;
        return g_keep;
    }, nullptr);
    // The first update shows two frames, each later one a frame: frames - 1 updates show them all,
    // the next meets the end.
    const int frames = mvew::sceneSize("monitor").frames;
    for (int i = 0; i < frames; ++i) {
        movieSpritesUpdate();
    }
    EXPECT_EQ(movieSpriteFrames(s), frames);
    EXPECT_EQ(g_doneCalls, 0);
    const std::vector<uint8_t> last = mvew::sceneFrame("monitor", frames - 1);
    EXPECT_EQ(pixel(10 + 30, 20 + 10), last[10 * 64 + 30]);
    movieSpritesUpdate();
    EXPECT_EQ(g_doneCalls, 1);
    EXPECT_EQ(movieSpriteCount(), 1) << "a nonzero result keeps the sprite";
    EXPECT_EQ(pixel(10 + 30, 20 + 10), last[10 * 64 + 30]);
    g_keep = 0;
    movieSpritesUpdate();
    EXPECT_EQ(movieSpriteCount(), 0);
    EXPECT_EQ(pixel(10 + 30, 20 + 10), kBack) << "the background is back";
}

TEST_F(MovieSprites, RefusalsAreReportedAndFreeTheSprite)
{
    std::vector<MovieSprite*> all;
    for (int i = 0; i < 16; ++i) {
        all.push_back(movieSpriteOpen("mon.msp", "mon.mra", 0, 0, i % 3, -1, slot_));
        ASSERT_NE(all.back(), nullptr);
    }
    EXPECT_EQ(movieSpriteOpen("mon.msp", "mon.mra", 0, 0, 0, -1, slot_), nullptr);
    EXPECT_NE(testdebug::text.find("Couldn't allocate handle for movie sprite"), std::string::npos);
    movieSpritesShutdown();
    EXPECT_EQ(movieSpriteOpen("none.msp", "mon.mra", 0, 0, 0, -1, slot_), nullptr);
    EXPECT_NE(testdebug::text.find("Couldn't open movie file none.msp"), std::string::npos);
    EXPECT_EQ(movieSpriteOpen("mon.msp", "none.mra", 0, 0, 0, -1, slot_), nullptr);
    EXPECT_NE(testdebug::text.find("Couldn't open alpha channel none.mra"), std::string::npos);
    ASSERT_TRUE(tools::write_file("bad.mra", std::vector<uint8_t>(20, 'x')));
    EXPECT_EQ(movieSpriteOpen("mon.msp", "bad.mra", 0, 0, 0, -1, slot_), nullptr);
    EXPECT_NE(testdebug::text.find("Invalid alpha channel file bad.mra"), std::string::npos);
    // A header of 16688 x 65535 pixels would ask a gigabyte for the background: refused.
    std::vector<uint8_t> huge = mvew::alphaFile(64, 48, {std::vector<uint8_t>(64 * 48, 255)});
    huge[12] = 0x41;
    huge[13] = 0x30;
    huge[14] = 0xFF;
    huge[15] = 0xFF;
    ASSERT_TRUE(tools::write_file("huge.mra", huge));
    EXPECT_EQ(movieSpriteOpen("mon.msp", "huge.mra", 0, 0, 0, -1, slot_), nullptr);
    EXPECT_NE(testdebug::text.find("Invalid alpha channel file huge.mra"), std::string::npos);
    EXPECT_EQ(movieSpriteCount(), 0);

    // A chained pair of another size is refused and the sprite freed.
    ASSERT_TRUE(tools::write_file("small.mra", mvew::alphaFile(32, 16, {std::vector<uint8_t>(32 * 16, 255)})));
    MovieSprite* s = movieSpriteOpen("mon.msp", "mon.mra", 0, 0, 0, 0, slot_);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(movieSpriteChain(s, "mon.msp", "small.mra"), 0);
    EXPECT_NE(testdebug::text.find("Chained movie not same size!!!!"), std::string::npos);
    EXPECT_EQ(movieSpriteCount(), 0);
    // Chaining at rate 0 takes one frame at once (a 100 ms frame time, no division by zero).
    s = movieSpriteOpen("mon.msp", "mon.mra", 0, 0, 0, 0, slot_);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(movieSpriteChain(s, "mon.msp", "mon.mra"), 1);
    EXPECT_EQ(movieSpriteFrames(s), 1);
}

TEST_F(MovieSprites, AlphaRecordsLongerThanTheirBufferAreCut)
{
    // The header names a largest record of 8 bytes; the records are far longer, and a run claims
    // more than the row: the drawing stays inside the buffer and the row.
    std::vector<uint8_t> file = mvew::alphaFile(64, 48, std::vector<std::vector<uint8_t>>(20, std::vector<uint8_t>(64 * 48, 128)));
    file[8] = 0;
    file[9] = 0;
    file[10] = 0;
    file[11] = 8;
    file[20] = 0x7F;  // the first run of the first record: copied, 0x3FFF pixels wide
    file[21] = 0xFF;
    ASSERT_TRUE(tools::write_file("cut.mra", file));
    MovieSprite* s = movieSpriteOpen("mon.msp", "cut.mra", 0, 0, 0, -1, slot_);
    ASSERT_NE(s, nullptr);
    movieSpritesUpdate();
    movieSpritesUpdate();
    EXPECT_EQ(movieSpriteFrames(s), 3);
    EXPECT_EQ(pixel(100, 60), kBack);

    // A largest record of 0 bytes: no buffer, and every frame draws nothing of its runs.
    file[11] = 0;
    ASSERT_TRUE(tools::write_file("empty.mra", file));
    MovieSprite* e = movieSpriteOpen("mon.msp", "empty.mra", 0, 0, 0, -1, slot_);
    ASSERT_NE(e, nullptr);
    movieSpritesUpdate();
    EXPECT_EQ(movieSpriteFrames(e), 2);
}

}  // namespace

// On the 16-bit screen a sprite under the 3D view is drawn into the rendered page by its alpha runs,
// only within the view's rectangle, and the window picture's refresh leaves that part alone.
class MovieSprites16 : public MovieSprites {
protected:
    int bits() const override { return 16; }
};

TEST_F(MovieSprites16, UnderTheViewTheFrameGoesIntoThePage)
{
    MovieSprite* s = movieSpriteOpen("mon.msp", "mon.mra", 10, 20, 0, -1, slot_);
    ASSERT_NE(s, nullptr);
    movieSpritesUpdate();
    ASSERT_EQ(movieSpriteFrames(s), 2);
    constexpr uint16_t kMark = 0x1234;
    // A rendered frame, as the render loop has drawn before the sprites.
    ASSERT_EQ(d3d_BeginFrame(), 1);
    ASSERT_EQ(d3d_EndFrame(), 1);
    ASSERT_EQ(d3d_LockBuffer(0), 1);
    for (int y = 0; y < 100; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch);
        std::fill(row, row + 200, kMark);
    }
    d3d_UnlockBuffer();
    // The view covers the sprite's rows 10 to 29 only.
    const Rect32 view{0, 30, 639, 49};
    movieSpritesDraw(&view);
    const std::vector<uint8_t> frame = mvew::sceneFrame("monitor", 1);
    const uint16_t* table = screen_get_color_table16();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(d3d_LockBuffer(0), 1);
    const auto page = [](int x, int y) {
        return reinterpret_cast<const uint16_t*>(g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch)[x];
    };
    EXPECT_EQ(page(10 + 30, 30), table[frame[10 * 64 + 30]]);  // copied from the movie
    EXPECT_EQ(page(10 + 30, 49), table[frame[29 * 64 + 30]]);
    EXPECT_EQ(page(10 + 5, 35), kMark);                         // the background stays
    EXPECT_NE(page(10 + 50, 35), kMark);                        // blended
    EXPECT_EQ(page(10 + 30, 29), kMark);                        // above the view
    EXPECT_EQ(page(10 + 30, 50), kMark);                        // below it
    d3d_UnlockBuffer();
    d3d_EndFrameIfOpen();
}
