// The demo's movies and sprite as scripts/demo packs them into data.dat: each decodes to its end
// with the scene's frame count and last frame, the sprite's alpha has a record a frame, and the
// movie test's movie plays through the UI tick onto the screen with its subtitles.
#include "game/base/config.h"
#include "game/base/tracked.h"
#include "game/sound/movie.h"
#include "game/ui/window.h"
#include "host/host_d3d.h"
#include "host/host_time.h"
#include "mve/mve_player.h"
#include "tests/support/scratch.h"
#include "tests/support/ui_screen.h"
#include "tools/mvescenes.h"
#include "zwk/db.h"
#include "zwk/screen.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The static local lays the demo out once per process, on the first call, and later calls return
// the same folder. An empty path means the layout failed, which SetUpTestSuite turns into a
// failure.
fs::path demoFolder()
{
    static const fs::path folder = testtmp::layOutDemo("demo_movie");
    return folder;
}

// Reads a whole file from the current database in pieces until a read returns 0. A file that
// cannot be opened and one without content both give an empty vector, so callers check for that
// before decoding.
std::vector<uint8_t> loadDemoFile(const char* name)
{
    std::vector<uint8_t> bytes;
    DbFile* f = db_fopen(name, "rb");
    if (f == nullptr) {
        return bytes;
    }
    uint8_t piece[16384];
    size_t got = 0;
    while ((got = db_fread(piece, 1, sizeof piece, f)) > 0) {
        bytes.insert(bytes.end(), piece, piece + got);
    }
    db_fclose(f);
    return bytes;
}

// Read position over bytes owned by the caller. The vector must outlive the stream that reads
// through it.
struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t pos = 0;
};

// Stream callback that delivers all of count or nothing. With 10 bytes left, a request for 12
// returns 0 and leaves pos where it was. As pos never passes the size, the unsigned subtraction
// cannot wrap.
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

// Mixes each byte in by xor and multiply, wrapping at 64 bits, so the order of the bytes counts.
// Decoded and expected frames go through the same function and only equality matters.
uint64_t hash(const uint8_t* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

struct DemoMovie : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_FALSE(demoFolder().empty()) << "scripts/demo failed"; }
};

TEST_F(DemoMovie, MoviesAndSpriteDecodeToTheirEnds)
{
    ASSERT_TRUE(testtmp::openDemoDatabase(demoFolder()));
    HostDirectDraw* dd = nullptr;
    ASSERT_EQ(host_ddraw_create(nullptr, &dd), kHostOk);
    SetMovieDirectDraw(dd);
    // The movies, and the clips the bridge monitors play as sprites.
    for (const auto& [scene, file] : {std::pair{"test", ".mve"}, std::pair{"credits", ".mve"}, std::pair{"monitor", ".mve"},
                                      std::pair{"varan", ".mve"}, std::pair{"monitor", ".msp"}, std::pair{"radar", ".msp"},
                                      std::pair{"readout", ".msp"}}) {
        SCOPED_TRACE(std::string(scene) + file);
        // The scene name gives both the file and the reference picture, so monitor.mve and
        // monitor.msp are held to the same size, frame count and last frame.
        const std::vector<uint8_t> bytes = loadDemoFile(("movies\\" + std::string(scene) + file).c_str());
        ASSERT_FALSE(bytes.empty());
        Memory m{&bytes};
        MovieStream* s = OpenMovieStream(readMemory, &m, nullptr);
        ASSERT_NE(s, nullptr);
        HostSurface* surface = nullptr;
        int rowBytes = 0;
        int rows = 0;
        int frames = 0;
        uint64_t last = 0;
        int r = 0;
        // The loop stops at the end of the movie and on an error alike; the check of r after it
        // tells the two apart.
        while ((r = StepMovieStream(s, &surface, &rowBytes, &rows)) == kMovieOk) {
            ++frames;
            HostSurfaceDesc d{};
            ASSERT_EQ(host_surface_lock(surface, &d), kHostOk);
            // Rows in the surface lie d.pitch bytes apart, which may be more than rowBytes. They
            // are packed without gaps here, because the hash must cover the same bytes as the
            // reference frame.
            std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes) * rows);
            for (int y = 0; y < rows; ++y) {
                std::memcpy(pixels.data() + static_cast<size_t>(y) * rowBytes,
                            static_cast<uint8_t*>(d.pixels) + static_cast<ptrdiff_t>(y) * d.pitch, rowBytes);
            }
            host_surface_unlock(surface);
            // Overwritten on every frame, so after the loop it holds the hash of the last one.
            last = hash(pixels.data(), pixels.size());
        }
        CloseMovieStream(s);
        EXPECT_EQ(r, kMovieEnd);
        const mvew::SceneSize z = mvew::sceneSize(scene);
        EXPECT_EQ(frames, z.frames);
        // The pictures have one byte per pixel, so the bytes in a row equal the width.
        EXPECT_EQ(rowBytes, z.width);
        EXPECT_EQ(rows, z.height);
        const std::vector<uint8_t> expected = mvew::sceneFrame(scene, z.frames - 1);
        EXPECT_EQ(last, hash(expected.data(), expected.size()));
    }
    // The movie code lets go of the DirectDraw object before it is released, so it keeps no
    // pointer to a dead one.
    SetMovieDirectDraw(nullptr);
    host_ddraw_release(dd);
    // Each clip's alpha: the magic, its size, and one record a frame.
    for (const char* clip : {"monitor", "radar", "readout"}) {
        SCOPED_TRACE(clip);
        const std::vector<uint8_t> alpha = loadDemoFile(("movies\\" + std::string(clip) + ".mra").c_str());
        ASSERT_GE(alpha.size(), 16u);
        EXPECT_EQ(std::string(alpha.begin(), alpha.begin() + 4), "MRA0");
        EXPECT_EQ(alpha[12] << 8 | alpha[13], 64);
        EXPECT_EQ(alpha[14] << 8 | alpha[15], 48);
        size_t at = 16;
        int records = 0;
        // A record is a big-endian 32-bit length followed by that many bytes. Length bytes 0, 0,
        // 1, 5 mean 261, so at moves on by 265. Ending exactly at the file's size shows that no
        // record runs over and nothing trails.
        while (at + 4 <= alpha.size()) {
            const size_t n =
                static_cast<size_t>(alpha[at]) << 24 | alpha[at + 1] << 16 | alpha[at + 2] << 8 | alpha[at + 3];
            at += 4 + n;
            ++records;
        }
        EXPECT_EQ(at, alpha.size());
        EXPECT_EQ(records, mvew::sceneSize(clip).frames);
    }
    testtmp::closeDemoDatabase();
}

TEST_F(DemoMovie, MovieTestPlaysThroughTheUiTick)
{
    // The window system over the demo's database: the movie test's window and flags.
    const fs::path back = fs::current_path();
    ASSERT_TRUE(testui::start("demo_movie_tick"));
    // The window system has a database of its own: the demo's becomes the current one.
    DbDatabase* demo = db_open_database((demoFolder() / "game" / "data.dat").c_str(), nullptr,
                                        (demoFolder() / "empty").c_str(), 0);
    ASSERT_NE(demo, nullptr);
    db_use_database(demo);
    host_set_stepped_clock(true, 1000);
    movieInit(0);
    movieSetNameMapper(mainLanguageName);
    const int window = win_create_window(0, 0, 640, 480, 0, 0);
    ASSERT_GE(window, 0);
    movieSetFlags(4 | 8);
    ASSERT_EQ(movieStartInWindow(window, "movies\\test.mve"), 0);
    int ticks = 0;
    // The limit of 200 makes a movie that never ends fail on the tick count instead of hanging the
    // test.
    while (movieIsPlaying() != 0 && ticks < 200) {
        windowRegionsTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 46);  // 45 frames and the end
    // The last frame, centred: 320 x 200 at (160, 140); the bouncing square is colour 255.
    const uint8_t* screen = screen_get_surface8();
    ASSERT_NE(screen, nullptr);
    // Frames count from 0, so 44 is the last of 45.
    const std::vector<uint8_t> last = mvew::sceneFrame("test", 44);
    int same = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The margins are (640 - 320) / 2 = 160 and (480 - 200) / 2 = 140. Counting equal
            // pixels gives one failure with a number instead of up to 64000 separate ones.
            same += screen[(140 + y) * 640 + 160 + x] == last[y * 320 + x] ? 1 : 0;
        }
    }
    EXPECT_EQ(same, 320 * 200);
    const uint8_t* pixels = nullptr;
    int rowBytes = 0;
    int rows = 0;
    int n = 0;
    // The last four results are not checked, so they all go into n.
    ASSERT_EQ(movieGetLastFrame(&pixels, &rowBytes, &rows, &n, &n, &n, &n), 1);
    EXPECT_EQ(rowBytes, 320);
    movieShutdown();
    movieSetNameMapper(nullptr);
    host_set_stepped_clock(false, 0);
    testui::stop();
    fs::current_path(back);
}

}  // namespace
