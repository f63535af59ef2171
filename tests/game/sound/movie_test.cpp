// Movies played into managed windows: buffered and boxed drawing, the scaled blit's width check,
// subtitles, the last-frame copy and the starts that are refused.
#include "game/sound/movie.h"

#include "game/script/dialog.h"
#include "game/ui/window.h"
#include "host/host_time.h"
#include "mve/mve_player.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "tools/mvescenes.h"
#include "tools/write_file.h"
#include "zwk/debug.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh screen, a stepped clock, captured debug text and a 64 x 48 window of the
// clip's own size, so a pixel of an unscaled frame has the same x and y in both. TearDown undoes
// the setup in reverse order.
class MovieInGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        host_set_stepped_clock(true, 5000);
        // The captured text outlives a single test; without the clear, a search could match a
        // message printed by an earlier one.
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        movieInit(0);
        ASSERT_TRUE(tools::write_file("monitor.mve", mvew::sceneMovie("monitor", false, false)));
        window_ = win_create_window(0, 0, 64, 48, 0, 0);
        ASSERT_GE(window_, 0);
    }
    void TearDown() override
    {
        movieShutdown();
        debug_set_output(nullptr);
        host_set_stepped_clock(false, 0);
        testui::stop();
    }
    // Steps until the movie ends; the number of steps.
    static int playOut()
    {
        int steps = 0;
        // The bound of 1000 turns a movie that never ends into a wrong count instead of a hang.
        // The step that finds the end is counted too.
        while (movieIsPlaying() != 0 && steps < 1000) {
            movieStep();
            ++steps;
        }
        return steps;
    }
    // Rows are as long as the window is wide, so this also holds for windows of other sizes than
    // the clip.
    int pixel(int x, int y) const { return win_get_buffer(window_)[y * win_get_width(window_) + x]; }

    int window_ = -1;
};

TEST_F(MovieInGame, BufferedMovieFillsTheWindowAndKeepsItsLastFrame)
{
    movieSetFlags(0);
    ASSERT_EQ(movieStartInWindow(window_, "monitor.mve"), 0);
    EXPECT_EQ(movieIsPlaying(), 1);
    // The refused second start must leave the running movie untouched: the full count of steps is
    // still expected below.
    EXPECT_EQ(movieStartInWindow(window_, "monitor.mve"), 1) << "one movie at a time";
    const int frames = mvew::sceneSize("monitor").frames;
    EXPECT_EQ(playOut(), frames + 1);  // every frame, then the end of the stream
    EXPECT_EQ(movieIsPlaying(), 0);
    const std::vector<uint8_t> last = mvew::sceneFrame("monitor", frames - 1);
    // A sparse grid is enough here: rows 0 to 42 by 7 and columns 0 to 60 by 5 make 91 pixels.
    for (int y = 0; y < 48; y += 7) {
        for (int x = 0; x < 64; x += 5) {
            ASSERT_EQ(pixel(x, y), last[y * 64 + x]) << x << "," << y;
        }
    }
    const uint8_t* pixels = nullptr;
    int rowBytes = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // The movie has already ended, so the copy has to outlive it.
    ASSERT_EQ(movieGetLastFrame(&pixels, &rowBytes, &rows, &left, &top, &width, &height), 1);
    EXPECT_EQ(rowBytes, 64);
    EXPECT_EQ(rows, 48);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 64 * 48), last);
    EXPECT_NE(testdebug::text.find("Frames " + std::to_string(frames) + ", dropped 0"), std::string::npos)
        << testdebug::text;
}

// A dialog's movie stopped part way keeps its last picture on screen: the window that the dialog
// drew over in the meantime shows the frame again, where the movie played.
TEST_F(MovieInGame, ADialogsStoppedMovieLeavesItsLastFrameShowing)
{
    const int slot = windowCreate("movie", 0, 0, 64, 48, 0, 0);
    ASSERT_GE(slot, 0);
    // windowCreate gives a slot, while the movie and the buffer calls take a window id; selecting
    // the slot makes its id the current one.
    ASSERT_EQ(windowSelectIndex(slot), 1);
    const int id = windowGetCurrentId();
    movieSetFlags(0);
    ASSERT_EQ(movieStartInWindow(id, "monitor.mve"), 0);
    for (int i = 0; i < 6; ++i) {
        movieStep();
    }
    uint8_t* buffer = win_get_buffer(id);
    std::fill(buffer, buffer + 64 * 48, uint8_t{0});  // a reply window drawn over it
    dialogStopMovie();
    EXPECT_EQ(movieIsPlaying(), 0);
    const uint8_t* pixels = nullptr;
    int rowBytes = 0;
    int rows = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    ASSERT_EQ(movieGetLastFrame(&pixels, &rowBytes, &rows, &left, &top, &width, &height), 1);
    ASSERT_EQ(rowBytes * rows, 64 * 48);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 64 * 48), std::vector<uint8_t>(pixels, pixels + 64 * 48));
    // Comparing the two copies would also pass if both were blank; fewer than 3072 zero bytes
    // shows that a real picture came back.
    EXPECT_NE(std::count(buffer, buffer + 64 * 48, uint8_t{0}), 64 * 48) << "a picture, not the cleared window";
    windowDelete("movie");
}

// A frame callback draws on a copy of each frame, and the copy is what the window shows; the decoded
// frame itself is left as it was (the last-frame copy keeps it).
int g_overlays = 0;
// The write lands at offset width + 3, so the size check keeps it inside frames narrower than 4 or
// lower than 2 pixels.
void markCorner(uint8_t* pixels, int width, int height)
{
    ++g_overlays;
    if (width >= 4 && height >= 2) {
        pixels[width + 3] = 201;  // row 1, column 3
    }
}

TEST_F(MovieInGame, TheFrameCallbackDrawsOnWhatIsShown)
{
    g_overlays = 0;
    movieSetFlags(0);
    // Set before the start, so that the first frame is counted as well and the total equals the
    // clip's frames.
    movieSetFrameCallback(markCorner);
    ASSERT_EQ(movieStartInWindow(window_, "monitor.mve"), 0);
    playOut();
    const int frames = mvew::sceneSize("monitor").frames;
    EXPECT_EQ(g_overlays, frames);
    EXPECT_EQ(pixel(3, 1), 201);
    // The neighbour of the marked pixel, at offset 64 + 4 = 68, must still hold the frame's own
    // value.
    EXPECT_EQ(pixel(4, 1), mvew::sceneFrame("monitor", frames - 1)[64 + 4]);
    movieSetFrameCallback(nullptr);
}

TEST_F(MovieInGame, BoxScalesTheFrameToItsSize)
{
    movieSetFlags(0);
    ASSERT_EQ(movieStartInBox(window_, "monitor.mve", 8, 4, 32, 24), 0);
    playOut();
    const std::vector<uint8_t> last = mvew::sceneFrame("monitor", mvew::sceneSize("monitor").frames - 1);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The box is half the frame each way, so every second pixel is taken: box pixel (3, 5)
            // is window pixel (11, 9) and shows source pixel (6, 10), offset 646.
            ASSERT_EQ(pixel(8 + x, 4 + y), last[(y * 2) * 64 + x * 2]) << x << "," << y;
        }
    }
}

TEST_F(MovieInGame, ScaledMovieInAWindowNotFourThirdsWideEnds)
{
    movieSetFlags(1);
    // The width is not checked at the start, which succeeds; the error comes with the first blit,
    // and the step after it ends the movie.
    ASSERT_EQ(movieStartInWindow(window_, "monitor.mve"), 0);
    movieStep();  // the first frame's blit fails
    EXPECT_EQ(movieIsPlaying(), 1);
    movieStep();
    EXPECT_EQ(movieIsPlaying(), 0);
    EXPECT_NE(testdebug::text.find("Movie error"), std::string::npos);
    // 64 x 4 / 3 = 85 wide: the stretch a b c -> a b c c.
    const int wide = win_create_window(0, 0, 85, 48, 0, 0);
    movieSetFlags(1);
    ASSERT_EQ(movieStartInWindow(wide, "monitor.mve"), 0);
    movieStep();
    movieStep();
    EXPECT_EQ(movieIsPlaying(), 1);
    const uint8_t* buffer = win_get_buffer(wide);
    // Frames count from 0, so two steps leave frame 1 in the window.
    const std::vector<uint8_t> frame = mvew::sceneFrame("monitor", 1);
    for (int x = 0; x < 6; ++x) {
        // Source columns 0 to 5 are looked up at 0, 1, 3, 4, 5 and 7: for each third pixel the
        // added 1 picks the second of its two copies.
        EXPECT_EQ(buffer[10 * 85 + x * 4 / 3 + (x % 3 == 2 ? 1 : 0)], frame[10 * 64 + x]) << x;
    }
    EXPECT_EQ(buffer[10 * 85 + 3], frame[10 * 64 + 2]);
    movieEnd(1);
}

TEST_F(MovieInGame, RefusedStartsAndEndsWithoutAFrame)
{
    EXPECT_EQ(movieStartInWindow(window_, "missing.mve"), 1);
    EXPECT_EQ(movieIsPlaying(), 0);
    EXPECT_NE(testdebug::text.find("Couldn't find movie file missing.mve"), std::string::npos);
    ASSERT_EQ(movieStartInWindow(window_, "monitor.mve"), 0);
    // Requested before the first step, so the movie ends without having shown a frame and there is
    // no last frame to hand out.
    movieRequestAbort();
    movieStep();
    EXPECT_EQ(movieIsPlaying(), 0);
    EXPECT_NE(testdebug::text.find("Movie aborted"), std::string::npos);
    const uint8_t* pixels = nullptr;
    int n = 0;
    EXPECT_EQ(movieGetLastFrame(&pixels, &n, &n, &n, &n, &n, &n), 0) << "no frame was shown";
}

TEST_F(MovieInGame, SubtitlesComeInFrameOrderAndBadLinesAreSkipped)
{
    std::FILE* f = std::fopen("monitor.sve", "wb");
    ASSERT_NE(f, nullptr);
    // Only the line without a colon is skipped. Two subtitles may name the same frame, and both
    // count, which makes three.
    std::fputs("0:first\nno colon here\n2:second\n2:third\n", f);
    std::fclose(f);
    movieSetNameMapper([](const char*) { return "monitor.sve"; });
    // The window is far taller than the clip, which leaves rows 48 to 479 for text.
    const int tall = win_create_window(0, 0, 64, 480, 0, 0);
    movieSetFlags(8);
    ASSERT_EQ(movieStartInWindow(tall, "monitor.mve"), 0);
    EXPECT_NE(testdebug::text.find("subtitle: couldn't parse no colon here"), std::string::npos);
    EXPECT_NE(testdebug::text.find("Read 3 subtitles"), std::string::npos);
    // The first subtitle belongs to frame 0, so one step is enough to draw it.
    movieStep();
    // The band lies between the frame's bottom and row 480, and holds text now.
    const uint8_t* buffer = win_get_buffer(tall);
    int lit = 0;
    for (int y = 48; y < 480; ++y) {
        for (int x = 0; x < 64; ++x) {
            lit += buffer[y * 64 + x] != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 0);
    // The next start would be refused while this movie plays.
    movieEnd(1);
    movieSetNameMapper([](const char*) { return "absent.sve"; });
    movieSetFlags(8);
    // A subtitle file that cannot be opened is only reported; the movie starts all the same.
    ASSERT_EQ(movieStartInWindow(window_, "monitor.mve"), 0);
    EXPECT_NE(testdebug::text.find("Couldn't open subtitle file absent.sve"), std::string::npos);
    movieSetNameMapper(nullptr);
    movieEnd(1);
}

}  // namespace
