/*
 * Exercises the cloak effect, in which a loaded grid is bent by waves and textured with a copy of
 * the screen behind the ship. The fixture writes a small grid model into a scratch patch folder
 * and sets the engine's file callbacks, so that cloakLoadObject can find it. The grid and queue
 * tests run without a render device; the pass test calls openDevice and begins a frame before it
 * paints and compares pixels. Much of this is global state, so TearDown undoes the set-up for the
 * next test.
 */
#include "engine/cloak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/texture.h"
#include "engine/viewport.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/shell/view.h"
#include "host/host_d3d.h"
#include "tools/lwowrite/lwob_writer.h"
#include "tools/pack.h"
#include "zwk/db.h"
#include "tests/support/scratch.h"
#include "tests/engine/engine_files.h"
#include "tests/engine/device_fixture.h"

namespace fs = std::filesystem;

namespace {

// A flat grid of 3 x 3 points spanning -0.5 .. 0.5, four quads, textured facing z.
std::string gridModel()
{
    lwob::Model m;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            m.addPoint(-0.5f + 0.5f * static_cast<float>(i), -0.5f + 0.5f * static_cast<float>(j), 0.0f);
        }
    }
    const uint16_t s = m.addSurface("shimmer");
    for (uint16_t j = 0; j < 2; ++j) {
        for (uint16_t i = 0; i < 2; ++i) {
            // Points are numbered row by row, three to a row, so the last quad has a = 4 and
            // corners 4, 5, 8, 7.
            const auto a = static_cast<uint16_t>(j * 3 + i);
            m.addPolygon(s,
                         {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 4), static_cast<uint16_t>(a + 3)});
        }
    }
    m.describe("shimmer")
        .text("CTEX", "Planar Image Map")
        .u16("TFLG", 4)
        .vec("TSIZ", 1, 1, 1)
        .vec("TCTR", 0, 0, 0)
        .text("TIMG", "shimmer.pcx");
    return lwob::bytes(m);
}

constexpr int kScreen = 32;

struct CloakTest : ::testing::Test {
    fs::path dir;
    HostDirectDraw* dd = nullptr;
    Viewport* view = nullptr;
    Object3D* camera = nullptr;

    // A render device on a 32 x 32 screen with a 3D view over all of it.
    void openDevice()
    {
        const HostDeviceConfig c = host_d3d_default_config();
        ASSERT_TRUE(testdevice::open(&dd, kScreen, kScreen, &c));
        polyInit();
        camera = objNew();
        view = mainAttach3DView(0, 0, 0, kScreen, kScreen);
        ASSERT_NE(view, nullptr);
        viewportSetCamera(view, camera);
        viewportSetCurrent(view);
    }
    // Every back-buffer pixel gets a value made from its place.
    static uint16_t pattern(int x, int y) { return static_cast<uint16_t>((x << 11) | (y << 5) | ((x + y) & 31)); }
    void paintScreen()
    {
        // Call this after d3d_BeginFrame: before the first frame the lock returns 0 and there is
        // nothing to paint.
        ASSERT_EQ(d3d_LockBuffer(0), 1);
        for (int y = 0; y < kScreen; ++y) {
            // The pitch is in bytes, so the row offset is added before the cast to 16-bit pixels.
            auto* row = reinterpret_cast<uint16_t*>(g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch);
            for (int x = 0; x < kScreen; ++x) {
                row[x] = pattern(x, y);
            }
        }
        d3d_UnlockBuffer();
    }
    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        lightInit();
        textureInit();
        objSetUnitDivisor(1);
        dir = testtmp::freshDir("cloak");
        fs::create_directories(dir / "patch" / "objects");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the database is opened on the folder.
        std::ofstream(dir / "patch" / "objects" / "cloakobj.lwo", std::ios::binary) << gridModel();
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        engineSetAlphaImageLoader(testfiles::blankAlphaLoader);
    }
    void TearDown() override
    {
        cloakShutdown();
        // The view was given this camera in openDevice, so it is dropped before the camera is
        // freed.
        viewportSetCurrent(nullptr);
        mainResetViewState();
        objFree(camera);
        // dd stays null in tests that never call openDevice, and those have no polyInit to undo.
        if (dd != nullptr) {
            polyExit();
            testdevice::close(dd);
        }
        lightShutdown();
        testing::internal::CaptureStdout();
        textureFreeAll();
        testing::internal::GetCapturedStdout();
        engineResetCallbacks();
        db_shutdown();
        mainResolvePathReset();
    }
};

float channel(const Object3D* o, int c, int i)
{
    // Copies the stored bits into a float unchanged; a cast would convert the number instead.
    float v = 0.0f;
    std::memcpy(&v, &o->pointChannels[c][i], sizeof v);
    return v;
}

TEST_F(CloakTest, GridLoadsWithChannelsOpacityAndTransparentPolygons)
{
    cloakLoadObject();
    Object3D* grid = cloakGetObject();
    ASSERT_NE(grid, nullptr);
    cloakLoadObject();
    EXPECT_EQ(cloakGetObject(), grid) << "loaded once";
    ASSERT_EQ(grid->pointCount, 9);
    ASSERT_EQ(grid->pointChannelCount, 2);
    EXPECT_FLOAT_EQ(channel(grid, 0, 2), 0.5f);
    EXPECT_FLOAT_EQ(channel(grid, 1, 2), -0.5f);
    // The three expected opacities fit 1 - |x| - |y|: the middle gives 1, (0, -0.5) gives 0.5 and
    // a corner gives 0.
    EXPECT_FLOAT_EQ(grid->pointAlpha[4], 1.0f) << "middle";
    EXPECT_FLOAT_EQ(grid->pointAlpha[1], 0.5f) << "middle of an edge";
    EXPECT_FLOAT_EQ(grid->pointAlpha[0], 0.0f) << "corner";
    EXPECT_FLOAT_EQ(grid->visibility, 1.0f);
    for (int i = 0; i < grid->polygonCount; ++i) {
        EXPECT_NE(grid->polygons[i].flags & kPolyTransparent, 0u);
        EXPECT_EQ(grid->polygons[i].shading, 5);
        EXPECT_FLOAT_EQ(grid->polygons[i].alpha, 1.0f);
    }
    cloakFreeObject();
    EXPECT_EQ(cloakGetObject(), nullptr);
}

TEST_F(CloakTest, WavesRunOutwardOncePerSecondAndVanishAtTheBorder)
{
    cloakLoadObject();
    Object3D* grid = cloakGetObject();
    ASSERT_NE(grid, nullptr);
    auto bent = [grid](double seconds) {
        // The rectangle is given as left, right, top, bottom, then come phase and strength.
        // Positions must be computed afresh on each call, not added to the last bend, or the
        // repeat checks below would fail.
        cloakBendGrid(grid, -40.0f, 60.0f, 30.0f, -10.0f, cloakWavePhase(seconds), 0.5f);
        std::vector<float> z;
        for (int i = 0; i < grid->pointCount; ++i) {
            z.push_back(grid->points[i].z);
        }
        return z;
    };
    // The vectors are compared exactly, with no tolerance. Times 1234.6 and 1235.6 must therefore
    // give identical floats, so whole seconds have to drop out without leaving a rounding
    // difference.
    for (double t : {0.0, 0.25, 1234.6}) {
        EXPECT_EQ(bent(t), bent(t + 1.0)) << "the pattern repeats every second, t = " << t;
    }
    const std::vector<float> quarter = bent(0.25);
    EXPECT_NEAR(quarter[4], 1.0f * 0.5f * 200.0f, 0.01f) << "middle: sin of a quarter turn, full strength";
    for (int border : {0, 1, 2, 3, 5, 6, 7, 8}) {
        EXPECT_FLOAT_EQ(quarter[static_cast<size_t>(border)], 0.0f) << border;
    }
    EXPECT_NE(bent(0.25), bent(0.75));
    // The grid spans the rectangle, centred on its middle.
    EXPECT_FLOAT_EQ(grid->points[0].x, -50.0f);
    EXPECT_FLOAT_EQ(grid->points[8].x, 50.0f);
    EXPECT_FLOAT_EQ(grid->points[0].y, 20.0f);
    EXPECT_FLOAT_EQ(grid->points[8].y, -20.0f);
    EXPECT_FLOAT_EQ(grid->radius, 100.0f);
}

TEST_F(CloakTest, PassCopiesTheScreenUnderTheShipIntoTheChosenLevel)
{
    openDevice();
    cloakInitTables();
    EXPECT_EQ(cloakConvertPixel(0xF800), 0xF800) << "both 5-6-5";
    EXPECT_EQ(cloakConvertPixel(0x07E0), 0x07E0);
    cloakLoadObject();
    Object3D* grid = cloakGetObject();
    ASSERT_NE(grid, nullptr);
    const Texture* texture = textureGet(grid->surfaces[0].textureRef);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->texels[3], nullptr);
    uint16_t* level3 = texture->texels[3];
    // A known fill makes it visible whether the pass wrote to this level. Rows are
    // kTextureRowTexels apart, although just 8 texels of a row are used here.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            level3[y * kTextureRowTexels + x] = 0x1234;
        }
    }
    ASSERT_EQ(d3d_BeginFrame(), 1);
    viewportSetCurrent(view);
    polySetupCamera();
    paintScreen();

    cloakAddEffect(40, 40, 60, 60, 1231000000, 0.0f);  // wholly outside the view: nothing copied
    cloakRenderEffects();
    EXPECT_EQ(level3[0], 0x1234);

    // 16 x 16 pixels into the 8 x 4 level: every second column, every fourth row.
    cloakAddEffect(8, 4, 24, 20, 1231000000, 0.5f);
    cloakRenderEffects();
    EXPECT_EQ(cloakEffectCount(), 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The 16 x 16 rectangle starts at (8, 4), so steps are 16 / 8 = 2 across and 16 / 4 =
            // 4 down. Texel (3, 2), for example, comes from pixel (14, 12).
            EXPECT_EQ(level3[y * kTextureRowTexels + x], pattern(8 + 2 * x, 4 + 4 * y)) << x << "," << y;
        }
    }
    EXPECT_EQ(polyGetTextureLevel(), 0) << "the forced level is put back";
    EXPECT_GT(grid->position.z, 0.0f) << "placed in front of the camera";
    d3d_EndFrameIfOpen();
}

TEST(CloakLevels, SmallerRectanglesUseSmallerLevels)
{
    struct Case {
        int w, h, levels, expected;
    };
    // The level goes down while both sides of the rectangle are at most twice the current level's.
    // For 100 x 100, levels of 256, 128 and 64 pass, as 100 <= 128, but 32 does not, as 100 > 64:
    // level 3. The level count caps the result, so two levels give 1 at most.
    const Case cases[] = {
        {600, 400, 9, 0},  // larger than twice the top level
        {512, 512, 9, 1}, {100, 100, 9, 3}, {100, 20, 9, 3},
        {3, 2, 9, 8},     {100, 100, 2, 1},  // no level below the second
        {1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cloakChooseLevel(c.w, c.h, 256, 256, c.levels), c.expected) << c.w << "x" << c.h;
    }
    EXPECT_EQ(cloakChooseLevel(2, 2, 256, 2, 9), 1) << "stops when a side reaches 1";
}

TEST_F(CloakTest, QueueHoldsThirtyTwoAndEmptiesAfterThePass)
{
    for (int i = 0; i < kCloakMaxEffects + 1; ++i) {
        cloakAddEffect(i, 0, i + 10, 10, 0x10000, 0.25f);
    }
    ASSERT_EQ(cloakEffectCount(), kCloakMaxEffects) << "the 33rd is dropped";
    // Effect 31 still has left = 31, so a full queue keeps its entries and refuses the newcomer.
    EXPECT_EQ(cloakGetEffect(31)->left, 31);
    // The queue stores one minus the last argument: 0.25 passed in becomes a strength of 0.75.
    EXPECT_FLOAT_EQ(cloakGetEffect(0)->strength, 0.75f);
    EXPECT_EQ(cloakGetEffect(32), nullptr);
    // No device was opened and no grid loaded in this test, yet the pass must still empty the
    // queue, or old effects would pile up until new ones were dropped.
    cloakRenderEffects();
    EXPECT_EQ(cloakEffectCount(), 0);
}

}  // namespace
