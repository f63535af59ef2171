#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/viewport.h"
#include "game/shell/main.h"
#include "engine/viewport_hud.h"
#include "game/base/random.h"
#include "game/shell/render.h"
#include "game/shell/view.h"
#include "game/ship/pointmgr.h"
#include "game/ship/pointmgr_zbuf.h"
#include "game/station/letterbox.h"
#include "tests/engine/engine_files.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_scene.h"
#include "zwk/screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene_.Start("render_screenshot");
        dir_ = scene_.dir;
    }
    void TearDown() override { scene_.Stop(); }

    testscreen::ScreenScene scene_;
    std::string dir_;
};

TEST_F(Screenshot, NumberedFromZeroAsTwentyFourBitPictures)
{
    ASSERT_EQ(d3d_LockBuffer(0), 1);
    auto* top_left = reinterpret_cast<uint16_t*>(g_lockedBuffer.colour);
    top_left[0] = 0xF800;  // red in RGB565
    auto* bottom_right = reinterpret_cast<uint16_t*>(g_lockedBuffer.colour + 479 * g_lockedBuffer.colour_pitch);
    bottom_right[639] = 0x001F;  // blue
    d3d_UnlockBuffer();

    EXPECT_EQ(mainScreenshotNumber(), 0);
    ASSERT_EQ(mainWriteScreenshot(), 1);
    ASSERT_EQ(mainWriteScreenshot(), 1);
    EXPECT_EQ(mainScreenshotNumber(), 2);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/scrn0.bmp"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/scrn1.bmp"));

    std::ifstream in(dir_ + "/scrn0.bmp", std::ios::binary);
    const std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le32(bmp, 10), 54u);
    EXPECT_EQ(le32(bmp, 18), 640u);
    EXPECT_EQ(le32(bmp, 22), 480u);
    EXPECT_EQ(bmp[28], 24);
    // Rows bottom-up, pixels blue, green, red.
    const size_t first_row = 54;
    const size_t last_row = 54 + 479u * 640u * 3u;
    EXPECT_EQ(bmp[first_row + 639 * 3], 255);  // blue of the bottom-right pixel
    EXPECT_EQ(bmp[first_row + 639 * 3 + 2], 0);
    EXPECT_EQ(bmp[last_row + 2], 255);  // red of the top-left pixel
    EXPECT_EQ(bmp[last_row], 0);
}

TEST_F(Screenshot, RequestedShotIsTakenByTheRenderFrameWhichThenResumes)
{
    Object3D* camera = objNew();
    Viewport* view = mainAttach3DView(0, 0, 0, 640, 480);
    ASSERT_NE(view, nullptr);
    viewportSetCamera(view, camera);
    mainRequestScreenshot();
    const int frames = mainGetFrameCount();
    mainRenderFrame();
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/scrn0.bmp"));
    EXPECT_EQ(mainScreenshotRequested(), 0);
    EXPECT_EQ(mainIsPaused(), 0);
    EXPECT_EQ(mainGetFrameCount(), frames + 1);
    mainRenderFrame();  // no request: no second file
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/scrn1.bmp"));
    mainResetViewState();
    objFree(camera);
}

TEST_F(Screenshot, UnlockableBufferIsReportedAndNoFileWritten)
{
    // The mode goes (as when switching to an 8-bit mode): the device's last frame is stale.
    screen_release();
    testing::internal::CaptureStdout();
    EXPECT_EQ(mainWriteScreenshot(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to lock buffer.\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/scrn0.bmp"));
    // A pause then takes no picture and its hooks fall back to the window system's own.
    mainPauseGame(1);
    EXPECT_EQ(mainPauseCapture(), nullptr);
    mainPauseGame(0);
    d3d_FrameReset();
    ASSERT_EQ(screen_start_640x480x16(), 0);
    d3d_BeginFrame();
    d3d_EndFrame();
}

TEST(WarpStreaks, SamePatternEachFrameMovingWithWarpTime)
{
    static WarpStreak at0[kWarpStreaks];
    static WarpStreak later[kWarpStreaks];
    randomSetSeed(77);
    mainWarpStreaks(0.0f, at0);
    randomSetSeed(12345);  // whatever the game drew in between
    mainWarpStreaks(0.25f, later);
    int dim = 0;
    for (int i = 0; i < kWarpStreaks; ++i) {
        EXPECT_EQ(at0[i].x, later[i].x);
        EXPECT_EQ(at0[i].y, later[i].y);
        // 0.25 s of warp moves a streak 800 units toward the viewer, wrapping within 4096.
        const float moved = std::fmod(at0[i].z - later[i].z + 4096.0f, 4096.0f);
        EXPECT_NEAR(moved, 800.0f, 0.01f) << i;
        EXPECT_GE(at0[i].x, -2048.0f);
        EXPECT_LT(at0[i].x, 2048.0f);
        EXPECT_GE(at0[i].z, 4096.0f);  // a positive z0 lands at or above 4096
        EXPECT_EQ(at0[i].brightness, 31 - std::min(static_cast<int>(at0[i].z * 0.0050455727f), 31));
        EXPECT_EQ(at0[i].drawn, at0[i].brightness >= 4);
        dim += at0[i].brightness <= 3 ? 1 : 0;
    }
    EXPECT_GT(dim, 0);
    // Whole numbers of the wrap period give the same frame.
    static WarpStreak wrapped[kWarpStreaks];
    mainWarpStreaks(1.28f, wrapped);  // 1.28 s x 3200 = 4096
    for (int i = 0; i < kWarpStreaks; ++i) {
        EXPECT_NEAR(std::fmod(wrapped[i].z, 4096.0f), std::fmod(at0[i].z, 4096.0f), 0.01f);
    }
}

TEST(WarpStreaks, FiveLinesFromRedToBlue)
{
    uint32_t c[kWarpStreakLines];
    mainWarpStreakColours(31, c);
    const uint32_t expect31[kWarpStreakLines] = {31u << 10, 15u << 10 | 15u << 5, 31u << 5, 15u << 5 | 15u, 31u};
    for (int i = 0; i < kWarpStreakLines; ++i) {
        EXPECT_EQ(c[i], expect31[i]);
    }
    mainWarpStreakColours(5, c);
    EXPECT_EQ(c[1], 2u << 10 | 2u << 5);  // b / 2 rounds down
}

TEST(SensorStatic, PhaseSwingsBetweenZeroAndAQuarter)
{
    StaticPhase s;
    EXPECT_FLOAT_EQ(mainStaticLevel(&s, 0), 0.25f);
    EXPECT_FLOAT_EQ(s.phase, 0.0025f);
    float top = 0.0f;
    for (int i = 0; i < 200; ++i) {
        mainStaticLevel(&s, 32767);
        top = std::max(top, s.phase);
        EXPECT_GE(s.phase, 0.0f);
        EXPECT_LE(s.phase, 0.25f);
    }
    EXPECT_FLOAT_EQ(top, 0.25f);
}

}  // namespace

// The first frame of a run measures the Z buffer: it shows only the two test triangles, and the
// depths read back give a table from the nearest value to the farthest. Later frames draw the view.
TEST_F(Screenshot, FirstFrameMeasuresTheZBuffer)
{
    Object3D* camera = objNew();
    Viewport* view = mainAttach3DView(0, 0, 0, 640, 480);
    ASSERT_NE(view, nullptr);
    viewportSetCamera(view, camera);
    ASSERT_EQ(zbufCalibrationRecorded(), 0);
    mainRenderFrame();
    ASSERT_EQ(zbufCalibrationRecorded(), 1);
    const uint16_t* table = pointmgrZTable();
    EXPECT_LT(table[0], table[kZTableEntries - 1]);
    for (int i = 1; i < kZTableEntries; ++i) {
        ASSERT_LE(table[i - 1], table[i]) << i;
    }
    // Both triangles are on the shown page; nothing else of the view was drawn.
    const uint16_t* shown = screen_get_front16();
    EXPECT_NE(shown[242 * 640 + 322], 0);
    EXPECT_NE(shown[248 * 640 + 328], 0);
    EXPECT_EQ(shown[235 * 640 + 325], 0);
    EXPECT_EQ(zbufCalibrationDraw(), 0);
    mainRenderFrame();
    EXPECT_EQ(zbufCalibrationRecorded(), 1);
    mainResetViewState();
    objFree(camera);
}

// Inside a caller's colour-only lock there is no Z buffer to read: the measurement gives up
// and gives its own nested lock back.
TEST_F(Screenshot, MeasuringInsideAColourLockGivesItsLockBack)
{
    zbufCalibrationReset();
    ASSERT_EQ(d3d_LockBuffer(0), 1);
    zbufCalibrationRecord();
    EXPECT_EQ(zbufCalibrationRecorded(), 1);
    EXPECT_EQ(g_lockedBuffer.nesting, 1);
    d3d_UnlockBuffer();
    EXPECT_EQ(g_lockedBuffer.nesting, 0);
    zbufCalibrationReset();
}

// Without a render device (the 8-bit modes) there is no Z buffer to read: the table stays zero,
// which hides the points tested against it, and counts as recorded so the view is drawn.
TEST(ZBufferCalibration, WithoutADeviceTheTableStaysZero)
{
    zbufCalibrationReset();
    d3d_FrameReset();
    EXPECT_EQ(zbufCalibrationDraw(), 1);
    zbufCalibrationRecord();
    EXPECT_EQ(zbufCalibrationRecorded(), 1);
    EXPECT_EQ(zbufCalibrationDraw(), 0);
    const uint16_t* table = pointmgrZTable();
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[kZTableEntries - 1], 0);
    zbufCalibrationReset();
}

namespace {

// The HUD stays over the world drawn after the scene: where a box of the HUD (the clock's place)
// covers a spark, the box keeps the HUD's own colour.
TEST_F(Screenshot, TheHudIsDrawnOverTheSparks)
{
    Object3D* camera = objNew();
    Viewport* view = mainAttach3DView(0, 0, 0, 640, 480);
    ASSERT_NE(view, nullptr);
    viewportSetCamera(view, camera);
    pointmgrReset();
    mainRenderFrame();  // measures the Z buffer
    ASSERT_EQ(zbufCalibrationRecorded(), 1);
    PuffImageSet* sparks = pointmgrBuildPuff(3, 1.0f, 1.0f, 1.0f);
    const float ahead[3] = {0.0f, 0.0f, 200.0f};
    const float still[3] = {0.0f, 0.0f, 0.0f};
    PuffPoint* spark = pointmgrAddPoint(nullptr, nullptr, ahead, still, sparks, 1.0f, 0.0f, 10000, kPuffAllSizes);
    ASSERT_NE(spark, nullptr);

    mainRenderFrame();
    const std::vector<uint16_t> world(screen_get_front16(), screen_get_front16() + 640 * 480);
    int lit = 0;
    for (int y = 200; y < 280; ++y) {
        for (int x = 280; x < 360; ++x) {
            lit += world[y * 640 + x] != 0 ? 1 : 0;
        }
    }
    ASSERT_GT(lit, 100) << "the spark shows without the HUD";

    // A HUD box over the spark, queued as the HUD pass queues its pictures (into a view with a
    // picture buffer, as the game's view window gives it).
    std::vector<uint8_t> picture(640 * 480);
    view->buffer = picture.data();
    viewportSetCurrent(view);
    const HudPoint box[4] = {{280, 200, 0, 0}, {360, 200, 0, 0}, {360, 280, 0, 0}, {280, 280, 0, 0}};
    ASSERT_EQ(hudPolygonOpaque(box, 4, 0.0f, 0.0f, 1.0f, 1.0f), 1);
    mainRenderFrame();
    EXPECT_NE(spark->flags & kPuffVisible, 0u) << "the spark was in the frame";
    const uint16_t* page = screen_get_front16();
    const uint16_t hud = page[202 * 640 + 282];
    EXPECT_NE(hud, 0);
    EXPECT_EQ(hud & 0x001F, hud) << "a blue box";
    int taken = 0;
    for (int y = 202; y < 278; ++y) {
        for (int x = 282; x < 358; ++x) {
            taken += page[y * 640 + x] != hud ? 1 : 0;
        }
    }
    EXPECT_EQ(taken, 0) << "pixels of the HUD's box drawn over by the spark";

    view->buffer = nullptr;
    pointmgrFreePuff(sparks);
    pointmgrFreeAll();
    mainResetViewState();
    objFree(camera);
}

// In letterbox mode the two black bars are drawn over the HUD's pictures: a HUD box reaching into
// both bands keeps its colour only between them, and has it whole once the mode ends.
TEST_F(Screenshot, TheLetterboxBarsCoverTheBandsAboveAndBelowTheView)
{
    Object3D* camera = objNew();
    Viewport* view = mainAttach3DView(0, 0, 0, 640, 480);
    ASSERT_NE(view, nullptr);
    viewportSetCamera(view, camera);
    mainRenderFrame();  // measures the Z buffer
    ASSERT_EQ(zbufCalibrationRecorded(), 1);
    std::vector<uint8_t> picture(640 * 480);
    view->buffer = picture.data();
    viewportSetCurrent(view);
    const HudPoint box[4] = {{100, 40, 0, 0}, {200, 40, 0, 0}, {200, 440, 0, 0}, {100, 440, 0, 0}};
    for (const bool letterbox : {true, false}) {
        if (letterbox) {
            letterboxStart();
        } else {
            letterboxStop();
        }
        ASSERT_EQ(hudPolygonOpaque(box, 4, 0.0f, 0.0f, 1.0f, 1.0f), 1);
        mainRenderFrame();
        const uint16_t* page = screen_get_front16();
        EXPECT_NE(page[240 * 640 + 150], 0) << "between the bars";
        for (const int y : {42, 78, 402, 438}) {
            EXPECT_EQ(page[y * 640 + 150] == 0, letterbox) << "row " << y << (letterbox ? " in a bar" : "");
        }
    }
    view->buffer = nullptr;
    mainResetViewState();
    objFree(camera);
}

}  // namespace
