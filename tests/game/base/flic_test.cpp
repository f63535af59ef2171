/*
 * Plays small FLIC animations, encoded in memory and written to disk, and compares the decoded
 * pictures with their sources. A fake clock decides when the next frame is due, so a test advances
 * it between calls to flicNextFrame. Each call reports whether a frame was shown, not yet due,
 * held back by a pause, or missing because the animation ended. The pause and first-frame
 * switches, the decode buffer and the debug text are shared, and the fixture sets them up and
 * resets them.
 */
#include "game/base/flic.h"

#include "game/base/datafile.h"
#include "tests/support/fake_clock.h"
#include "tools/flicwrite.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kW = 5;
constexpr int kH = 3;
constexpr uint32_t kMs = 50;

// Three pictures of 5 x 3 (an odd width, so the delta's last-column word is used).
const std::vector<uint8_t> kA = {1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 9, 9, 9, 9, 9};
// Against kA the first row is the same, the second changes in its first four columns, and the
// third in all but the middle one. The delta therefore has a line to skip, a run of equal pixels,
// and a change in the last column.
const std::vector<uint8_t> kB = {1, 1, 1, 1, 2, 8, 8, 8, 8, 7, 3, 3, 9, 4, 5};
const std::vector<uint8_t> kC = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140};

std::vector<uint8_t> image_of(const FlicAnimation* a)
{
    const FlicImage* im = flicGetImage(a);
    // Reads width * height bytes in one piece, which holds only while the rows lie next to each
    // other without padding.
    return std::vector<uint8_t>(im->pixels, im->pixels + im->width * im->height);
}

std::vector<flic::Frame> four_frames()
{
    // One frame for each kind of picture chunk. The order matters: the delta only holds the
    // changes from kA to kB, so it needs the first frame decoded before it. The palette chunk
    // skips one entry and sets entries 1 to 3.
    return {
        {flic::palette256(1, {4, 8, 12, 16, 20, 24, 252, 128, 0}), flic::byte_run(kA, kW, kH)},
        {flic::delta(kA, kB, kW, kH)},
        {flic::copy(kC)},
        {flic::black()},
    };
}

// The callback gets a frame and flags but no pointer of its own, so it reports through globals.
int g_end_calls = 0;
int g_end_frame = -1;
uint32_t g_end_flags = 0;

void on_end(int frame, uint32_t flags)
{
    ++g_end_calls;
    g_end_frame = frame;
    g_end_flags = flags;
}

class FlicTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = testtmp::freshDir("flic");
        fs::create_directories(dir / "anims");
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        mainResolvePathReset();
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        testclock::install(5000);
        flicResetSwitches();
        // The decode buffer has to exist before frames are played; a failure here ends the test at
        // once.
        ASSERT_EQ(flicBufferAlloc(), 0);
        g_end_calls = 0;
        g_end_frame = -1;
    }
    void TearDown() override
    {
        flicBufferFree();
        flicResetSwitches();
        testclock::uninstall();
        db_shutdown();
        debug_set_output(nullptr);
    }
    FlicAnimation* load(const std::vector<uint8_t>& bytes, const char* name = "test.flc")
    {
        // The file goes into "anims" but is loaded by its bare name, so this also relies on the
        // path resolver. A test that needs a second animation gives it another name.
        EXPECT_TRUE(flic::write_file((dir / "anims" / name).string(), bytes));
        return flicLoad(name);
    }
};

TEST_F(FlicTest, DecodesEachChunkKindIntoTheFrame)
{
    FlicAnimation* a = load(flic::encode(kW, kH, kMs, four_frames()));
    ASSERT_NE(a, nullptr);
    // A loaded animation loops unless the flag is cleared.
    EXPECT_EQ(flicTestFlags(a, kFlicLoop), kFlicLoop);

    // Larger than the picture and filled with 0xEE, so that stray writes show. With a pitch of 8,
    // byte 20 is the picture's last pixel, and byte 21 must be untouched.
    std::vector<uint8_t> screen(8 * 4, 0xEE);
    ASSERT_EQ(flicNextFrame(a, screen.data(), 8), kFlicShown) << "the first frame shows at once";
    EXPECT_EQ(image_of(a), kA);
    EXPECT_EQ(screen[8 * 2 + 4], 9);
    EXPECT_EQ(screen[8 * 2 + 5], 0xEE) << "copied with the destination's pitch";
    // 8-bit palette values are stored in 64 levels, shifted right by 2: 4 becomes 1, 252 becomes
    // 63 and 128 becomes 32.
    EXPECT_EQ(a->palette[1][0], 1);
    EXPECT_EQ(a->palette[3][0], 63);
    EXPECT_EQ(a->palette[3][1], 32);
    EXPECT_EQ(a->palette[0][0], 0) << "the packet's skip leaves entry 0 alone";
    // In 5-6-5 red loses one more bit, 63 to 31, while green keeps its six bits and stays 32.
    EXPECT_EQ(flicGetColourTable(a)[3], static_cast<uint16_t>(31 << 11 | 32 << 5 | 0));

    // Without a full frame time in between, the next call would answer kFlicNotYet.
    testclock::advance(kMs);
    ASSERT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
    EXPECT_EQ(image_of(a), kB);
    testclock::advance(kMs);
    ASSERT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
    EXPECT_EQ(image_of(a), kC);

    // Index 0 is see-through when asked for.
    flicSetFlags(a, kFlicTransparent);
    // The last frame is all index 0. The picture itself turns to zeros, but the see-through copy
    // must leave each 0x77 in the target.
    std::vector<uint8_t> over(kW * kH, 0x77);
    testclock::advance(kMs);
    ASSERT_EQ(flicNextFrame(a, over.data(), kW), kFlicShown);
    EXPECT_EQ(image_of(a), std::vector<uint8_t>(kW * kH, 0));
    EXPECT_EQ(over, std::vector<uint8_t>(kW * kH, 0x77));
    EXPECT_EQ(flicClose(a), 0);
}

TEST_F(FlicTest, PalettePacketCountZeroMeansAllEntries)
{
    std::vector<uint8_t> all(768);
    for (int i = 0; i < 768; ++i) {
        all[i] = static_cast<uint8_t>(i % 256);
    }
    // Changing the type to 11 makes the same packet a 64-level palette, whose values are not
    // shifted.
    flic::Chunk sixty_four = flic::palette256(0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    sixty_four.type = 11;
    FlicAnimation* a = load(flic::encode(kW, kH, kMs, {{flic::palette256(0, all)}, {sixty_four}}));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
    // Entry 255 ends with byte 767, which is 255 in the data and 63 after the shift. Entry 85's
    // green is byte 256, where the pattern starts again at 0.
    EXPECT_EQ(a->palette[255][2], (767 % 256) >> 2);
    EXPECT_EQ(a->palette[85][1], (256 % 256) >> 2);
    testclock::advance(kMs);
    ASSERT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
    EXPECT_EQ(a->palette[2][2], 9) << "64-level values are taken as they are";
    // Entry 3 still holds the value of the first frame: byte 11 shifted to 2.
    EXPECT_EQ(a->palette[3][2], (11 % 256) >> 2) << "only three entries were set";
    flicClose(a);
}

TEST_F(FlicTest, TimingStepsAtMostFourFramesAndWaitsForTheNext)
{
    std::vector<flic::Frame> frames(20, flic::Frame{flic::black()});
    FlicAnimation* a = load(flic::encode(kW, kH, kMs, frames));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
    EXPECT_EQ(a->currentFrame, 1);
    // The clock has not moved since the first frame, and a frame time lasts 50 ms: at 49 there is
    // still nothing to show, at 50 there is.
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicNotYet);
    testclock::advance(kMs - 1);
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicNotYet);
    testclock::advance(1);
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
    EXPECT_EQ(a->currentFrame, 2);
    testclock::advance(10 * kMs);
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
    // 500 ms are worth ten frames, but the count goes from 2 to 6.
    EXPECT_EQ(a->currentFrame, 6) << "ten frame times decode only four frames";

    flicSetAllPaused(1);
    testclock::advance(kMs);
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicPaused);
    flicSetAllPaused(0);
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicNotYet) << "the paused call used up the time";
    // This switch holds an animation once its first frame is out. The first one here is already
    // past it; the second still shows one frame and then stops too.
    flicFirstFrameOnlyOn();
    testclock::advance(kMs);
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicPaused) << "past its first frame";
    flicClose(a);

    FlicAnimation* b = load(flic::encode(kW, kH, kMs, frames), "second.flc");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(flicNextFrame(b, nullptr, 0), kFlicShown);
    EXPECT_EQ(b->currentFrame, 1);
    EXPECT_EQ(flicNextFrame(b, nullptr, 0), kFlicPaused);
    flicClose(b);
}

TEST_F(FlicTest, EndCallbackThenStopOrLoop)
{
    FlicAnimation* a = load(flic::encode(kW, kH, kMs, four_frames()));
    ASSERT_NE(a, nullptr);
    flicSetEndCallback(a, on_end);
    // Looping is on after loading, so it has to be cleared to reach the end.
    flicClearFlags(a, kFlicLoop);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
        testclock::advance(kMs);
    }
    // Showing the last frame is not the end yet. The callback runs on the next call that is due,
    // with frame 4, the number of frames shown.
    EXPECT_EQ(g_end_calls, 0);
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicEnded);
    EXPECT_EQ(g_end_calls, 1);
    EXPECT_EQ(g_end_frame, 4);
    EXPECT_EQ(g_end_flags, 0u);

    flicSetFlags(a, kFlicLoop);
    testclock::advance(kMs);
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
    // With looping on, the same call runs the callback and then shows the first frame again.
    EXPECT_EQ(g_end_calls, 2);
    EXPECT_EQ(g_end_flags, kFlicLoop);
    EXPECT_EQ(image_of(a), kA) << "looping goes back to the first frame";
    flicClose(a);
}

TEST_F(FlicTest, PreloadedAnimationLoopsFromItsFirstFrame)
{
    const std::vector<uint8_t> bytes = flic::encode(kW, kH, kMs, four_frames(), 37);
    FlicAnimation* big = load(bytes);
    ASSERT_NE(big, nullptr);
    // The limit is one byte less than the file, so preloading is refused and the animation keeps
    // reading from its open file. With the exact size it succeeds and the file is closed.
    EXPECT_EQ(flicPreload(big, static_cast<uint32_t>(bytes.size() - 1)), -1);
    EXPECT_NE(big->file, nullptr) << "too large to hold";
    flicClose(big);

    FlicAnimation* a = load(bytes);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(flicPreload(a, static_cast<uint32_t>(bytes.size())), 0);
    EXPECT_EQ(a->file, nullptr);
    // The second round has to start again from the data in memory. The fourth frame, the black
    // one, is shown but not compared.
    for (int round = 0; round < 2; ++round) {
        const std::vector<uint8_t>* expected[] = {&kA, &kB, &kC};
        for (const std::vector<uint8_t>* picture : expected) {
            ASSERT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
            EXPECT_EQ(image_of(a), *picture) << "round " << round;
            testclock::advance(kMs);
        }
        ASSERT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
        testclock::advance(kMs);
    }
    flicClose(a);
}

TEST_F(FlicTest, MissingFilesAndNullAnimations)
{
    EXPECT_EQ(flicLoad("absent.flc"), nullptr);
    EXPECT_NE(testdebug::text.find("db_fopen() failed, flicLoad(absent.flc)"), std::string::npos) << testdebug::text;
    EXPECT_EQ(flicNextFrame(nullptr, nullptr, 0), kFlicNoAnimation);
    EXPECT_EQ(flicClose(nullptr), kFlicNoAnimation);
    testdebug::text.clear();
    // The 100 bytes are shorter than the 128-byte header, so the read fails before any field is
    // looked at.
    EXPECT_EQ(load(std::vector<uint8_t>(100, 0), "short.flc"), nullptr);
    EXPECT_EQ(testdebug::text, "Header read failed, flicLoad()\n");
}

TEST_F(FlicTest, SpeedZeroShowsAFramePerCall)
{
    FlicAnimation* a = load(flic::encode(kW, kH, 0, four_frames()));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
    // The clock does not move between the two calls; with a frame time of 0 the next frame is
    // always due.
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicShown);
    EXPECT_EQ(image_of(a), kB);
    flicClose(a);
}

TEST_F(FlicTest, DamagedFramesAreRefusedOrKeptInsideTheImage)
{
    // A frame whose size is below its own header.
    std::vector<uint8_t> bytes = flic::encode(kW, kH, kMs, four_frames());
    // The first frame starts right after the 128-byte header, and its size field now says 8, less
    // than a frame header takes.
    flic::set32(bytes, 128, 8);
    FlicAnimation* a = load(bytes);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(flicNextFrame(a, nullptr, 0), kFlicReadError);
    EXPECT_NE(testdebug::text.find("below its header"), std::string::npos) << testdebug::text;
    // A refused frame does not count as shown.
    EXPECT_EQ(a->currentFrame, 0);
    flicClose(a);

    // Chunks that reach past the image: a delta skipping past the bottom and writing past the
    // right edge, a byte run longer than a line, a copy shorter than the image.
    flic::Chunk wild{7, {}};
    // The chunk claims three lines. From column 3 only two pixels of the first line are left, so
    // of the eight values just 1 and 2 are kept.
    flic::put16(wild.data, 3);
    flic::put16(wild.data, 1);                                          // line 0: one packet
    wild.data.insert(wild.data.end(), {3, 4, 1, 2, 3, 4, 5, 6, 7, 8});  // four pairs from column 3
    // As a signed word this is -40, which stands for lines to skip and puts the next packet far
    // below the three rows.
    flic::put16(wild.data, 0x10000 - 40);                               // skip 40 lines
    flic::put16(wild.data, 1);
    wild.data.insert(wild.data.end(), {0, 0x80, 9, 9});  // 128 repeated pairs
    // Line one repeats 42 a hundred times. For line two, 0x9C is -100 as a signed byte and
    // announces 100 single values, added below. Both are cut to five columns.
    flic::Chunk run{15, {0, 100, 42, 0, 0x9C}};
    run.data.resize(run.data.size() + 100, 7);
    flic::Chunk short_copy{16, {1, 2, 3}};
    FlicAnimation* b = load(flic::encode(kW, kH, kMs, {{wild}, {run}, {short_copy}}), "wild.flc");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(flicNextFrame(b, nullptr, 0), kFlicShown);
    EXPECT_EQ(image_of(b), (std::vector<uint8_t>{0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    testclock::advance(kMs);
    EXPECT_EQ(flicNextFrame(b, nullptr, 0), kFlicShown);
    EXPECT_EQ(image_of(b)[0], 42);
    testdebug::text.clear();
    testclock::advance(kMs);
    // The copy has 3 bytes for 15 pixels. The frame still counts as shown, and the damage is only
    // reported in the debug text.
    EXPECT_EQ(flicNextFrame(b, nullptr, 0), kFlicShown);
    EXPECT_NE(testdebug::text.find("cut short"), std::string::npos) << testdebug::text;
    flicClose(b);

    // A chunk claiming more than its frame holds.
    FlicAnimation probe{};
    uint8_t pixels[kW * kH] = {};
    // Built by hand without a file, so the chunk walker can be called directly on a few bytes.
    probe.image = FlicImage{pixels, kW, kH, kW};
    // The size field says 200, but the whole buffer has 8 bytes.
    const uint8_t claim[] = {200, 0, 0, 0, 16, 0, 1, 2};
    testdebug::text.clear();
    EXPECT_EQ(flicApplyChunks(&probe, claim, sizeof claim, 1), -1);
    EXPECT_NE(testdebug::text.find("does not fit its frame"), std::string::npos);
}

}  // namespace
