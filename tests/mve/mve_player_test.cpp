/*
 * Drives the movie player with movies held in memory and checks result codes, frame counts, shown
 * pixels and elapsed time on a stepped clock. The MoviePlayer fixture sets the player up anew for
 * each test, with readMemory as the source and recordShow as the sink that copies a shown surface
 * into g_shown. Movies come whole from mvew::sceneMovie or from chunked, which wraps hand-made
 * segments in the container layout. Most tests prepare a movie, step it, then read g_shown, the
 * frame counts or the palette. The last test uses the separate stream calls, which have no timer.
 */
#include "mve/mve_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/host_audio.h"
#include "host/host_d3d.h"
#include "host/host_time.h"
#include "tools/mvescenes.h"
#include "tools/mvewrite.h"

namespace {

// The read position over a borrowed byte vector. The vector has to outlive the playing, since the
// player reads more of it on later steps.
struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t pos = 0;
};

// Delivers all of count or nothing: a short read returns 0 and leaves pos where it was. As pos
// never passes the size, the subtraction cannot wrap.
int readMemory(void* context, void* buffer, uint32_t count)
{
    auto* m = static_cast<Memory*>(context);
    if (m->bytes->size() - m->pos < count) {
        return 0;
    }
    std::memcpy(buffer, m->bytes->data() + m->pos, count);
    m->pos += count;
    return 1;
}

// What the last show call received, plus the number of calls. Tests that count calls reset it
// first.
struct Shown {
    int calls = 0;
    int rowBytes = 0;
    int rows = 0;
    int x = 0;
    int y = 0;
    std::vector<uint8_t> pixels;
};
Shown g_shown;

// Stands in for the screen. It copies the surface row by row and drops the padding between
// rowBytes and the pitch, so pixels can be compared with a tightly packed scene frame. If the lock
// fails the call is still counted and the earlier pixels remain.
int recordShow(HostSurface* surface, int rowBytes, int rows, int, int, int, int, int x, int y)
{
    ++g_shown.calls;
    g_shown.rowBytes = rowBytes;
    g_shown.rows = rows;
    g_shown.x = x;
    g_shown.y = y;
    HostSurfaceDesc d{};
    if (host_surface_lock(surface, &d) == kHostOk) {
        g_shown.pixels.resize(static_cast<size_t>(rowBytes) * rows);
        for (int r = 0; r < rows; ++r) {
            std::memcpy(g_shown.pixels.data() + static_cast<size_t>(r) * rowBytes,
                        static_cast<uint8_t*>(d.pixels) + static_cast<ptrdiff_t>(r) * d.pitch, rowBytes);
        }
        host_surface_unlock(surface);
    }
    return 0;
}

// A movie of hand-made chunks, each a list of segments {opcode, version, payload}.
struct Seg {
    int opcode;
    int version;
    std::vector<uint8_t> payload;
};

// Writes the signature, three header words and then the chunks. A segment's size word counts its
// payload alone, while a chunk's size also counts the four-byte segment headers, so a chunk
// holding just {0, 0, {}} has size 4. Two zero words close the movie.
std::vector<uint8_t> chunked(const std::vector<std::vector<Seg>>& chunks)
{
    std::vector<uint8_t> out(kMovieSignature, kMovieSignature + 20);
    mvew::put16(out, kMovieHeaderSize);
    mvew::put16(out, kMovieVersion);
    mvew::put16(out, kMovieCheck);
    for (const auto& c : chunks) {
        std::vector<uint8_t> body;
        for (const Seg& s : c) {
            mvew::put16(body, static_cast<uint32_t>(s.payload.size()));
            body.push_back(static_cast<uint8_t>(s.opcode));
            body.push_back(static_cast<uint8_t>(s.version));
            body.insert(body.end(), s.payload.begin(), s.payload.end());
        }
        mvew::put16(out, static_cast<uint32_t>(body.size()));
        mvew::put16(out, 0);
        out.insert(out.end(), body.begin(), body.end());
    }
    mvew::put16(out, 0);
    mvew::put16(out, 0);
    return out;
}

std::vector<uint8_t> words(std::initializer_list<uint32_t> w)
{
    std::vector<uint8_t> out;
    for (uint32_t v : w) {
        mvew::put16(out, v);
    }
    return out;
}

// The player keeps its settings and surfaces between calls, outside this object, so SetUp sets
// each one again and TearDown takes them back. Without that, one test's sound object or position
// could reach the next.
class MoviePlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_set_stepped_clock(true, 1000);
        ASSERT_EQ(host_ddraw_create(nullptr, &dd_), kHostOk);
        SetMovieDirectDraw(dd_);
        SetMovieReadFunction(readMemory);
        SetMovieSoundObject(nullptr);
        SetMovieScreen(640, 480, 480, 0, 0, 0, 0, 0, 1);
        SetMovieShowFrameFunction(recordShow);
        SetMoviePaletteFunction(nullptr);
        SetMovieAbortFunction(nullptr);
        SetMovieScaleMode(4);
        g_shown = Shown{};
    }
    void TearDown() override
    {
        // The movie's surfaces go before the DirectDraw object they were made with, and the
        // player's pointer to that object is cleared after its release.
        FreeMovieMemory();
        SetMovieSoundObject(nullptr);
        host_ddraw_release(dd_);
        SetMovieDirectDraw(nullptr);
        host_set_stepped_clock(false, 0);
    }
    // Starts a movie through memory_, a member because the player keeps the pointer for later
    // steps. The bytes belong to the caller, so passing a temporary would leave memory_ dangling.
    int prep(const std::vector<uint8_t>& bytes, int x = 0, int y = 0)
    {
        memory_ = Memory{&bytes};
        return PrepMovie(&memory_, x, y, 0);
    }

    HostDirectDraw* dd_ = nullptr;
    Memory memory_{};
};

TEST_F(MoviePlayer, RefusesBadHeadersAndMissingObjects)
{
    const std::vector<uint8_t> good = mvew::sceneMovie("monitor", false, false);
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    // The offsets follow the header layout: 20 signature bytes, then the header size at 20, the
    // version at 22 and the check word at 24, low byte first. Each case spoils one byte, and the
    // failed preparation must leave nothing to step.
    for (const Case& c : {Case{"signature", 3, 'x'}, Case{"header size", 20, 27}, Case{"version", 23, 2},
                          Case{"check word", 24, 0x34}}) {
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_EQ(prep(bad), kMovieErrBadFile) << c.name;
        EXPECT_EQ(StepMovie(), kMovieErrNotPrepared) << c.name;
    }
    // Forty bytes keep the 26-byte header intact and end among the chunks, so the failure is a
    // read error, not a bad file.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + 40);
    EXPECT_EQ(prep(cut), kMovieErrIo);
    // The file is good this time, so the missing object is the sole cause. The fixture still holds
    // dd_ and releases it in TearDown.
    SetMovieDirectDraw(nullptr);
    EXPECT_EQ(prep(good), kMovieErrNoDirectDraw);
    EXPECT_STREQ(MovieErrorText(-8), "Invalid movie file");
    EXPECT_STREQ(MovieErrorText(-1), "Movie completed normally");
    EXPECT_STREQ(MovieErrorText(7), "Movie aborted with special code");
    EXPECT_STREQ(MovieErrorText(-40), "Unknown movie error code");
}

TEST_F(MoviePlayer, PlaysToTheEndOnTheTimerWithoutSound)
{
    for (bool sixteen : {false, true}) {
        SCOPED_TRACE(sixteen);
        // Reset for each depth, because the call count is compared with the frames of one run.
        g_shown = Shown{};
        // The monitor scene has audio segments: without a sound object they are ignored.
        const std::vector<uint8_t> movie = mvew::sceneMovie("monitor", sixteen, true);
        const uint32_t start = host_time_ms();
        memory_ = Memory{&movie};
        EXPECT_EQ(PlayMovieToEnd(&memory_, 0, 0, 0), kMovieOk);
        int shown = 0;
        int dropped = 0;
        GetMovieFrameCounts(&shown, &dropped);
        const mvew::SceneSize z = mvew::sceneSize("monitor");
        EXPECT_EQ(shown, z.frames);
        EXPECT_EQ(dropped, 0);
        EXPECT_EQ(g_shown.calls, z.frames);
        // The timer waited a tenth of a second a frame on the stepped clock.
        EXPECT_EQ(z.fps, 10);
        // Ten frames a second is 100 ms a frame; the tolerance allows one and a half frame
        // periods.
        EXPECT_NEAR(static_cast<double>(host_time_ms() - start), z.frames * 100.0, 150.0);
        // The last frame shown is the scene's last frame, exactly.
        const std::vector<uint8_t> last = mvew::sceneFrame("monitor", z.frames - 1);
        ASSERT_EQ(g_shown.rowBytes, 64 * (sixteen ? 2 : 1));
        // The scene frame has one byte a pixel, so it is compared at 8 bits; the 16-bit run checks
        // the row width of 128 bytes, not the pixels.
        if (!sixteen) {
            EXPECT_EQ(g_shown.pixels, last);
        }
    }
}

TEST_F(MoviePlayer, CentresTheFrameOnAFourByteColumn)
{
    const std::vector<uint8_t> movie = mvew::sceneMovie("test", false, false);
    // A position of -1 asks for centring on that axis.
    ASSERT_EQ(prep(movie, -1, -1), kMovieOk);
    ASSERT_EQ(StepMovie(), kMovieOk);
    // 320 wide: shown width ((320 - 12) rounded down to 16) + 12 = 316; (640 - 316) / 2 = 162 -> 160.
    EXPECT_EQ(g_shown.x, 160);
    EXPECT_EQ(g_shown.y, (480 - 200) / 2);
    StopMovie();
    ASSERT_EQ(prep(movie, 34, 10), kMovieOk);
    ASSERT_EQ(StepMovie(), kMovieOk);
    // A given x is also rounded down to a multiple of four, 34 to 32, while y = 10 is kept as it
    // is.
    EXPECT_EQ(g_shown.x, 32);
    EXPECT_EQ(g_shown.y, 10);
}

TEST_F(MoviePlayer, DropsALateFrameOnlyWithoutPaletteAndNeverTwoInARow)
{
    const std::vector<uint8_t> movie = mvew::sceneMovie("monitor", false, false);
    ASSERT_EQ(prep(movie), kMovieOk);
    ASSERT_EQ(StepMovie(), kMovieOk);  // frame 0 starts the timer
    // Frames are due 100 ms apart, so a step of 400 leaves the next one well behind.
    host_clock_step(400);              // far behind: frame 1 is late but names its palette? no: dropped
    ASSERT_EQ(StepMovie(), kMovieOk);
    int shown = 0;
    int dropped = 0;
    GetMovieFrameCounts(&shown, &dropped);
    EXPECT_EQ(dropped, 1);
    host_clock_step(400);
    ASSERT_EQ(StepMovie(), kMovieOk);
    GetMovieFrameCounts(&shown, &dropped);
    EXPECT_EQ(dropped, 1) << "never two in a row";
    // The shown count includes the dropped frame: three steps give 3, of which one was dropped, so
    // the show function ran twice.
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(g_shown.calls, 2);
    // A late frame that names palette entries is shown.
    const std::vector<Seg> head = {{2, 0, {0x10, 0x27, 0, 0, 10, 0}}, {5, 0, words({2, 1})}};
    // One whole frame: map byte 0xEE fills both blocks with one colour each, 3 and 4, and opcode 7
    // shows it with a nonzero palette count. That count is what keeps the late frame from being
    // dropped.
    const std::vector<Seg> frame = {{15, 0, {0xEE}}, {17, 3, [] {
                                                          std::vector<uint8_t> v = words({0, 0, 0, 0, 2, 1, 0});
                                                          v.push_back(3);
                                                          v.push_back(4);
                                                          return v;
                                                      }()},
                                    {4, 0, {}}, {7, 1, words({5, 1, 0})}, {1, 0, {}}};
    std::vector<std::vector<Seg>> chunks = {head};
    // The first chunk carries the setup and the first frame together, the second repeats the
    // frame, and the third holds opcode 0, which makes the last step return kMovieEnd.
    chunks[0].insert(chunks[0].end(), frame.begin(), frame.end());
    chunks.push_back(frame);
    chunks.push_back({{0, 0, {}}});
    const std::vector<uint8_t> paletted = chunked(chunks);
    g_shown = Shown{};
    ASSERT_EQ(prep(paletted), kMovieOk);
    ASSERT_EQ(StepMovie(), kMovieOk);
    host_clock_step(1000);
    ASSERT_EQ(StepMovie(), kMovieOk);
    GetMovieFrameCounts(&shown, &dropped);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(g_shown.calls, 2);
    EXPECT_EQ(StepMovie(), kMovieEnd);
}

TEST_F(MoviePlayer, BadSegmentsStopTheMovieWithInvalidFile)
{
    // A valid picture for a frame of 2 x 1 blocks: the area is the words from index 2 to 5,
    // followed by the two fill colours. The cases spoil it or its surroundings in one way each.
    const std::vector<uint8_t> video = [] {
        std::vector<uint8_t> v = words({0, 0, 0, 0, 2, 1, 0});
        v.push_back(3);
        v.push_back(4);
        return v;
    }();
    const Seg buffers = {5, 0, words({2, 1})};
    struct Case {
        const char* name;
        std::vector<Seg> segments;
        int result;
    };
    // Each limit is passed by a small amount or a plain one: entries 250 + 10 reach 260, a 4 x 4
    // ramp from 250 reaches 266, and an area at block 1 with width 2 ends at 3 in a frame of 2. A
    // width of 100 blocks is 800 pixels on a 640 screen. In the last case 65280 x 65535 is already
    // above the largest 32-bit int.
    const std::vector<Case> cases = {
        {"format 2 below version 3", {buffers, {15, 0, {0xEE}}, {17, 2, video}}, kMovieErrBadFile},
        {"palette shorter than its count", {buffers, {12, 0, words({0, 200})}}, kMovieErrBadFile},
        {"palette past entry 255", {{12, 0, [] {
                                          std::vector<uint8_t> v = words({250, 10});
                                          v.resize(4 + 30);
                                          return v;
                                      }()}},
         kMovieErrBadFile},
        {"ramp past entry 255", {{11, 0, {250, 4, 4, 0, 0, 0}}}, kMovieErrBadFile},
        {"video before buffers", {{15, 0, {0xEE}}, {17, 3, video}}, kMovieErrBadFile},
        {"area outside the frame", {buffers, {15, 0, {0xEE}}, {17, 3, [&] {
                                                                   std::vector<uint8_t> v = video;
                                                                   v[4] = 1;
                                                                   return v;
                                                               }()}},
         kMovieErrBadFile},
        {"frame wider than the screen", {{5, 0, words({100, 1})}}, kMovieErrScreen},
        {"empty frame", {{5, 0, words({0, 1})}}, kMovieErrBadFile},
        {"rows times buffers past any int", {{5, 1, words({2, 65280, 65535})}}, kMovieErrBadFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Seg> segs = c.segments;
        // The closing opcode 7 lets a step finish normally, as in the ramp test, so a fault that
        // went unnoticed would give another result than the one expected.
        segs.push_back({7, 0, words({0, 0})});
        const std::vector<uint8_t> movie = chunked({segs, {{0, 0, {}}}});
        FreeMovieMemory();  // the surfaces of the case before go
        // The header is sound in all the cases, so preparing succeeds and the error has to come
        // from the step.
        ASSERT_EQ(prep(movie), kMovieOk);
        EXPECT_EQ(StepMovie(), c.result);
        EXPECT_EQ(StepMovie(), kMovieErrNotPrepared) << "the failure stopped the movie";
    }
}

TEST_F(MoviePlayer, RampsOfOneRowOrColumnGiveZero)
{
    // Two ramps in one segment, each as first entry, rows and columns: 1 x 3 from entry 10 and 4 x
    // 1 from entry 20. Dividing by rows minus one or columns minus one would divide by zero here,
    // so the level along that axis is expected to be 0.
    const std::vector<uint8_t> movie = chunked({{{11, 0, {10, 1, 3, 20, 4, 1}}, {7, 0, words({0, 0})}},
                                                {{0, 0, {}}}});
    ASSERT_EQ(prep(movie), kMovieOk);
    ASSERT_EQ(StepMovie(), kMovieOk);
    const uint8_t* pal = GetMoviePalette();
    // Ramp A: one row of three columns: red 0, blue 0, 63 x 5 / 8 / 2 ... per column.
    EXPECT_EQ(pal[10 * 3 + 0], 0);
    EXPECT_EQ(pal[10 * 3 + 2], 0);
    EXPECT_EQ(pal[11 * 3 + 2], (31 * 5) / 8);
    // The last column has the full level, 63 * 5 / 8 = 39; the middle one has 63 / 2 = 31, giving
    // 19.
    EXPECT_EQ(pal[12 * 3 + 2], (63 * 5) / 8);
    // Ramp B: four rows of one column: green by row, blue 0.
    EXPECT_EQ(pal[21 * 3 + 1], 21);
    // Green climbs in thirds over the four rows: 63 / 3 = 21 at row 1 and 63 at row 3.
    EXPECT_EQ(pal[23 * 3 + 1], 63);
    EXPECT_EQ(pal[23 * 3 + 2], 0);
}

TEST_F(MoviePlayer, StreamsItsAudioIntoTheSoundDevice)
{
    // With manual mixing the test pulls the samples itself through host_ds_mix. The setting is put
    // back on the skip path too, so later tests do not inherit it.
    host_ds_set_manual_mix(1);
    HostDirectSound* ds = nullptr;
    if (DirectSoundCreate(nullptr, &ds, nullptr) != HOST_DS_OK) {
        host_ds_set_manual_mix(0);
        GTEST_SKIP() << "no sound device";
    }
    SetMovieSoundObject(ds);
    const std::vector<uint8_t> movie = mvew::sceneMovie("monitor", false, true);
    ASSERT_EQ(prep(movie), kMovieOk);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(StepMovie(), kMovieOk);
    }
    // Room for 2048 frames of two channels.
    std::vector<int16_t> out(2 * 2048);
    host_ds_mix(ds, out.data(), 2048);
    int peak = 0;
    for (int16_t s : out) {
        // Widened to int first, since -32768 has no positive counterpart in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    EXPECT_GT(peak, 1000) << "the tone reached the device";
    // The player lets go of its sound memory and then of the object before the object is released.
    FreeMovieMemory();
    SetMovieSoundObject(nullptr);
    host_ds_release(ds);
    host_ds_set_manual_mix(0);
}

TEST_F(MoviePlayer, StreamsStepWithoutTimerAndPassOtherSegments)
{
    const std::vector<uint8_t> movie = mvew::sceneMovie("monitor", false, true);
    Memory m{&movie};
    // Static so that the lambda can count without a capture, as a capturing lambda would not
    // convert to a plain function pointer. It is set to 0 separately because it keeps its value if
    // the test is run again.
    static int others;
    others = 0;
    MovieStream* s = OpenMovieStream(readMemory, &m, [](int opcode, int, const uint8_t*, int) {
        if (opcode == 8 || opcode == 12) {
            ++others;
        }
        return 0;
    });
    ASSERT_NE(s, nullptr);
    const uint32_t start = host_time_ms();
    HostSurface* surface = nullptr;
    int rowBytes = 0;
    int rows = 0;
    int frames = 0;
    int r = 0;
    // Steps until something other than kMovieOk comes back; the check after the loop tells a
    // normal end from an error.
    while ((r = StepMovieStream(s, &surface, &rowBytes, &rows)) == kMovieOk) {
        ++frames;
    }
    EXPECT_EQ(r, kMovieEnd);
    const int scene = mvew::sceneSize("monitor").frames;
    EXPECT_EQ(frames, scene);
    EXPECT_EQ(rowBytes, 64);
    EXPECT_EQ(rows, 48);
    EXPECT_EQ(others, scene + 1);  // an audio segment a frame and the palette
    EXPECT_EQ(host_time_ms(), start) << "no waiting";
    CloseMovieStream(s);
    std::vector<uint8_t> bad = movie;
    bad[0] = 'x';
    Memory b{&bad};
    // A bad signature gives a null stream, so there is nothing to close.
    EXPECT_EQ(OpenMovieStream(readMemory, &b, nullptr), nullptr);
}

}  // namespace
