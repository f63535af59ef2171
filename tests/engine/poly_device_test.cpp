// The pipeline through a viewport in both renderers: golden frames of a cube on the render device
// (filled, outlined), in the locked 16-bit back buffer of a device without lines, and in a
// viewport's own 8-bit buffer; device vertices, fog bytes, 3D lines and points, texture levels,
// the inset view and the 16-bit starfield.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/clip.h"
#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/dirty.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/poly.h"
#include "engine/poly_deferred.h"
#include "engine/raster.h"
#include "engine/sprite.h"
#include "engine/starfield.h"
#include "engine/texture.h"
#include "engine/viewport.h"
#include "tests/engine/device_fixture.h"
#include "tests/engine/poly_fixture.h"
#include "tests/support/sized_texture.h"
#include "zwk/color.h"

namespace {

// A small frame, so that a whole picture fits in a readable string. Rows there are kW + 1
// characters long because of the newline, which matters when indexing a pixel.
constexpr int kW = 32;
constexpr int kH = 24;
// 90 degrees across 32 pixels makes the scale 16 pixels per unit of x / z, the figure behind the
// pixel positions worked out below.
constexpr float kRightAngle = 1.5707964f;

// Faces -x, +x, -y, +y, -z, +z use palette colours 16..21, pure colours on the screen.
constexpr uint16_t kFaceColours[6] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F};

// What the scene hook reports as a node's translucency; 255 is opaque, and SetUp restores it.
int g_visibility = 255;
[[maybe_unused]] int visibility()
{
    return g_visibility;
}

// Holds one camera, one view and, if a test opens it, one device. Tests without a device call
// makeView and draw into pixels8; the others go through openDevice, which builds the view as well.
class PolyDeviceTest : public ::testing::Test {
protected:
    // Stays null in tests that draw just into the 8-bit buffer, and TearDown then skips closing
    // it.
    HostDirectDraw* dd = nullptr;
    Viewport* view = nullptr;
    Object3D* camera = nullptr;
    // Maps a palette index to a 16-bit screen pixel. The screen keeps using this array until
    // TearDown takes it away.
    uint16_t table[256] = {};
    // The view draws straight into this memory, so the vector must not be resized while a view
    // exists.
    std::vector<uint8_t> pixels8 = std::vector<uint8_t>(kW * kH);

    void SetUp() override
    {
        mathInitTables();
        lightInit();
        // A grey ramp with the six face colours at 16..21.
        std::vector<uint8_t> palette(768);
        // Three bytes an entry, so i / 3 gives entry n the grey (n, n, n).
        for (int i = 0; i < 768; ++i) {
            palette[static_cast<size_t>(i)] = static_cast<uint8_t>(i / 3);
        }
        for (int i = 0; i < 6; ++i) {
            // A channel that is present at all becomes 255. For example 0xFFE0 has red and green
            // but no blue, so entry 19 becomes (255, 255, 0).
            const uint16_t c = kFaceColours[i];
            palette[static_cast<size_t>((16 + i) * 3)] = (c >> 11) != 0 ? 255 : 0;
            palette[static_cast<size_t>((16 + i) * 3 + 1)] = ((c >> 5) & 63) != 0 ? 255 : 0;
            palette[static_cast<size_t>((16 + i) * 3 + 2)] = (c & 31) != 0 ? 255 : 0;
        }
        color_reset();
        color_build_table_from_palette(palette.data(), nullptr);
        for (int i = 0; i < 256; ++i) {
            // Packs a grey into 5, 6 and 5 bits: 255 becomes 31, 63, 31, which is 0xFFFF.
            table[i] = static_cast<uint16_t>((i >> 3) << 11 | (i >> 2) << 5 | (i >> 3));
        }
        for (int i = 0; i < 6; ++i) {
            // Exact values, so that a pixel read back can be matched to its face by plain
            // equality.
            table[16 + i] = kFaceColours[i];
        }
        g_visibility = 255;
        polyInit();
        camera = objNew();
    }

    // Also called by hand in the outline test, followed by SetUp, so it has to leave the members
    // ready for another round.
    void TearDown() override
    {
        // Hooks, relative view and render mode are global to the pipeline and would carry over
        // into the next test.
        polySetSceneFogHooks(nullptr, nullptr);
        polyClearRelativeView();
        polySetRenderMode(6);
        polyExit();
        // The view stops being current before it is freed, so that the pipeline is not left
        // pointing at released memory.
        viewportSetCurrent(nullptr);
        viewportFree(view);
        // A test that makes no new view reaches the next TearDown with null here instead of a
        // stale pointer.
        view = nullptr;
        objFree(camera);
        camera = nullptr;
        if (dd != nullptr) {
            testdevice::close(dd);
        }
        // The table is a member of this fixture and goes away with it, so the screen must let go
        // of it first.
        d3d_SetScreenColorTable(nullptr);
        lightShutdown();
        color_reset();
    }

    // Returns false when the device cannot be opened, and then there is no view either. Callers
    // wrap it in ASSERT_TRUE, because what follows needs both.
    bool openDevice(bool lines = true)
    {
        HostDeviceConfig c = host_d3d_default_config();
        if (!lines) {
            // Without line capabilities d3d_CanDrawLines reports 0 and lines are drawn in software
            // into the locked back buffer.
            c.hardware.flags &= ~kDevLineCaps;
        }
        if (!testdevice::open(&dd, kW, kH, &c)) {
            return false;
        }
        d3d_SetScreenColorTable(table);
        // The 3D view of the 16-bit mode keeps an 8-bit buffer too: the translucent queue needs a target.
        makeView(pixels8.data());
        return true;
    }

    // Overwrites the view pointer without freeing an earlier one, so call it once between SetUp
    // and TearDown.
    void makeView(uint8_t* buffer)
    {
        view = viewportNew(buffer, 0, 0, kW, kH, kW, nullptr, kW / 2, kH / 2, kRightAngle, 1.0f, 1.0f, 10000.0f, 1.0f,
                           0.0f);
        viewportSetCamera(view, camera);
        viewportSetCurrent(view);
    }

    void beginFrame()
    {
        // A failed ASSERT in a helper returns from the helper alone; the calling test goes on.
        ASSERT_EQ(d3d_BeginFrame(), 1);
        viewportSetCurrent(view);
        viewportClearDirty();
        // Comes last because it copies the current view and camera into the pipeline and starts
        // collecting deferred polygons for this frame.
        polySetupCamera();
    }

    // '.' black, 'a'..'f' the face colours, '?' anything else.
    std::string backBuffer()
    {
        // Ends an open frame first, so that what was batched is in the buffer before it is locked.
        // A test that wants to draw more afterwards needs another beginFrame.
        d3d_EndFrameIfOpen();
        std::string s;
        // An EXPECT rather than an ASSERT, since ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_EQ(d3d_LockBuffer(0), 1);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                uint16_t p = 0;
                // Rows are stepped by the buffer's own pitch, which may be wider than kW * 2
                // bytes.
                std::memcpy(&p, g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch + x * 2, 2);
                // Starts as black or unknown; a match with a face colour in the loop below
                // replaces it.
                char c = p == 0 ? '.' : '?';
                for (int i = 0; i < 6; ++i) {
                    c = p == kFaceColours[i] ? static_cast<char>('a' + i) : c;
                }
                s += c;
            }
            s += '\n';
        }
        d3d_UnlockBuffer();
        return s;
    }

    std::string buffer8() const
    {
        std::string s;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const uint8_t p = pixels8[static_cast<size_t>(y * kW + x)];
                // The palette indices themselves are compared here, 16 to 21 becoming 'a' to 'f',
                // so no colour table is involved.
                s += p == 0 ? '.' : (p >= 16 && p < 22 ? static_cast<char>('a' + p - 16) : '?');
            }
            s += '\n';
        }
        return s;
    }

    // A flat line, a point and two crossing gouraud lines, the second behind the first: where they
    // cross the Z buffer hides the far one.
    static void drawLinesAndPoint()
    {
        // At depth 160, x = -80 and 80 land on columns 16 - 8 = 8 and 16 + 8 = 24, and y = -40 on
        // row 12 + 4 = 16, as y points up.
        polyDrawLine3D(Vec3{-80, -40, 160}, Vec3{80, -40, 160}, 16);
        // Lands on column 16 + 4 = 20 and row 12 - 8 = 4, clear of the lines.
        polyDrawPoint3D(Vec3{40, 80, 160}, 17);
        // Column 16, rows 4 to 20, in colour 20, which prints as 'e'.
        polyDrawCameraLineGouraud(Vec3{0, -80, 160}, Vec3{0, 80, 160}, 20, 20);
        // Twice as far away and twice as long, so it covers columns 8 to 24 on row 12; 'e' has to
        // win where they meet at column 16.
        polyDrawCameraLineGouraud(Vec3{-160, 0, 320}, Vec3{160, 0, 320}, 21, 21);
    }

    // A cube turned to show its -x, -y and -z faces, glowing at full colour.
    static Object3D* turnedCube()
    {
        Object3D* cube = polyfixture::makeCube(1.0f);
        for (int i = 0; i < cube->polygonCount; ++i) {
            // Full luminosity makes a face show its exact palette colour, which the letter
            // matching in backBuffer relies on.
            cube->polygons[i].luminosity = 1.0f;
        }
        objSetPosition(cube, 0.0f, 0.0f, 5.0f);
        objSetOrientation(cube, 0.5f, 0.6f, 0.0f);
        return cube;
    }
};

TEST_F(PolyDeviceTest, FlatGoldenOnTheDevice)
{
    ASSERT_TRUE(openDevice());
    polySetRenderMode(3);
    Object3D* cube = turnedCube();
    beginFrame();
    // The result is the object's depth from the camera, here the 5 units it was placed at.
    EXPECT_FLOAT_EQ(polyRenderObject(cube, kRenderUnlit), 5.0f);
    // The letters b, c and e are colours 17, 18 and 20; the remaining three faces look away and
    // must not appear.
    EXPECT_EQ(backBuffer(), "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            ".................ee.............\n"
                            ".............eeeeebb............\n"
                            ".............eeeeebb............\n"
                            "............eeeeeebbb...........\n"
                            "............eeeeeebbb...........\n"
                            "...........eeeeeebbbb...........\n"
                            "...........eeeeeebbbb...........\n"
                            "............cccccbbbb...........\n"
                            "..............ccccbb............\n"
                            ".................ccb............\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n");
    objFree(cube);
}

// Models nearer than the projection's depth 0 (128 units) keep their order on the device: a cube
// at 5 units drawn first stays in front of a wall at 9 units drawn after it, wherever they overlap.
TEST_F(PolyDeviceTest, NearModelsKeepTheirDepthOrder)
{
    ASSERT_TRUE(openDevice());
    polySetRenderMode(3);
    Object3D* cube = turnedCube();
    beginFrame();
    polyRenderObject(cube, kRenderUnlit);
    // The cube's silhouette by itself, used below as a mask. Reading it ends the frame, so the
    // loop begins a new one.
    const std::string alone = backBuffer();
    Object3D* wall = polyfixture::makeCube(4.0f);
    for (int i = 0; i < wall->polygonCount; ++i) {
        wall->polygons[i].luminosity = 1.0f;
        // Colour 40 is a dark grey: not black and not a face colour, so wall pixels print as '?'.
        wall->polygons[i].colour = 40;
    }
    objSetPosition(wall, 0.0f, 0.0f, 13.0f);  // its near face at 9
    // Drawing in both orders shows that depth decides which one is in front, not the order of the
    // calls.
    for (const bool wallFirst : {false, true}) {
        SCOPED_TRACE(wallFirst ? "wall first" : "cube first");
        beginFrame();
        polyRenderObject(wallFirst ? wall : cube, kRenderUnlit);
        polyRenderObject(wallFirst ? cube : wall, kRenderUnlit);
        const std::string both = backBuffer();
        // The loop indexes both strings with the same i, so a difference in length must stop the
        // test here.
        ASSERT_EQ(both.size(), alone.size());
        int wallPixels = 0;
        for (size_t i = 0; i < alone.size(); ++i) {
            if (alone[i] >= 'a' && alone[i] <= 'f') {
                // A pixel the cube covers alone must look the same with the wall behind it.
                EXPECT_EQ(both[i], alone[i]) << "pixel " << i << "\n" << both;
            } else if (both[i] == '?') {
                ++wallPixels;
            }
        }
        // Guards against passing for the wrong reason: a wall that was not drawn at all would
        // satisfy the comparison above.
        EXPECT_GT(wallPixels, 0) << both;
    }
    objFree(wall);
    objFree(cube);
}

// The device's depth range starts at the near clip where that is nearer than 128 units: 0 at the
// near clip, 1 far away, in order between; a near clip of 128 or farther keeps depth / 32767.
TEST_F(PolyDeviceTest, DeviceDepthRangeStartsAtTheNearClip)
{
    ASSERT_TRUE(openDevice());
    // Values on both sides of 128 and at 128 itself, where the mapping changes.
    for (const float nearClip : {1.0f, 4.0f, 100.0f, 128.0f, 500.0f}) {
        SCOPED_TRACE(nearClip);
        viewportSetClip(view, nearClip, 10000.0f);
        // The new clip distances reach the projection with the camera set-up, so this must come
        // before projecting.
        polySetupCamera();
        float out[3];
        projectPointFloat(Vec3{0.0f, 0.0f, nearClip}, out);
        // Projected depth is 32767 - 4194176 / z, which is 0 at z = 128 and negative nearer. With
        // the clip at 500 it is about 24378.6, and the device depth about 0.744.
        EXPECT_NEAR(polyDeviceDepth(out[2]), nearClip < 128.0f ? 0.0f : out[2] / 32767.0f, 1e-5f);
        // Below the valid range, so that the first distance passes the strict comparison even at
        // depth 0.
        float last = -1.0f;
        std::vector<float> distances{nearClip, nearClip * 1.5f, 127.0f, 129.0f, 1000.0f, 9000.0f};
        // The clip distance and its multiple may fall on either side of the fixed ones: with a
        // clip at 100, the 150 belongs after 129. The ordering check needs them ascending.
        std::sort(distances.begin(), distances.end());
        for (const float z : distances) {
            // A point in front of the near clip is outside the range being checked, such as 127
            // with the clip at 128.
            if (z < nearClip) {
                continue;
            }
            projectPointFloat(Vec3{0.0f, 0.0f, z}, out);
            const float d = polyDeviceDepth(out[2]);
            EXPECT_GE(d, 0.0f);
            EXPECT_LE(d, 1.0f);
            EXPECT_GT(d, last) << z;
            last = d;
        }
    }
}

// A directional light lights the faces that look toward where it comes from, as a point light does:
// a sun on the camera's side shows the face toward the camera, one behind the cube leaves it dark.
TEST_F(PolyDeviceTest, DirectionalLightLightsTheFacesTowardIt)
{
    ASSERT_TRUE(openDevice());
    polySetRenderMode(3);
    // With no ambient light a face that the sun does not reach is black and prints as '.'.
    lightSetAmbient(0.0f);
    struct Case {
        float z;  // the side the light comes from
        char centre;
    };
    for (const Case& c : {Case{-10.0f, 'e'}, Case{10.0f, '.'}}) {
        Object3D* cube = polyfixture::makeCube(1.0f);
        objSetPosition(cube, 0.0f, 0.0f, 5.0f);
        Light* sun = lightNew(1.0f, 0.0f, 0.0f, c.z);
        lightOn(sun);
        // The light must be on before the active list is rebuilt, or the render below would not
        // see it.
        lightUpdateActive();
        beginFrame();
        // No kRenderUnlit here, unlike most tests in this fixture: the lighting is what is being
        // checked.
        polyRenderObject(cube, 0);
        // Row 12, column 16, the middle of the frame. The cube is not turned, so its -z face fills
        // that spot.
        EXPECT_EQ(backBuffer()[12 * (kW + 1) + 16], c.centre) << c.z;
        lightFree(sun);
        // Rebuilds the active list after the light is gone, so that the next case does not light
        // with a freed one.
        lightUpdateActive();
        objFree(cube);
    }
}

// The same outline on the device's lines and, on a device without lines, Bresenham in the locked
// back buffer.
TEST_F(PolyDeviceTest, OutlineGoldensOnTheDeviceAndInTheBackBuffer)
{
    // The two pictures differ by a few pixels because the device's line rule and Bresenham round
    // the end points differently.
    struct Case {
        bool lines;
        const char* golden;
    };
    const Case cases[] = {
        {true, "................................\n"
               "................................\n"
               "................................\n"
               "................................\n"
               "................................\n"
               "................................\n"
               "................................\n"
               "...............eeee.............\n"
               ".............ee...eb............\n"
               "............e.....eb............\n"
               "............e....e..b...........\n"
               "............e....e...b..........\n"
               "...........e.....e..b...........\n"
               "..........ee.....e..b...........\n"
               "...........eeeeee...b...........\n"
               "............cc...c..b...........\n"
               "..............ccccc.b...........\n"
               "....................c...........\n"
               "................................\n"
               "................................\n"
               "................................\n"
               "................................\n"
               "................................\n"
               "................................\n"},
        {false, "................................\n"
                "................................\n"
                "................................\n"
                "................................\n"
                "................................\n"
                "................................\n"
                "................................\n"
                "................eee.............\n"
                ".............eee..eb............\n"
                "............e....e..b...........\n"
                "............e....e..b...........\n"
                "...........e.....e...b..........\n"
                "...........e.....e...b..........\n"
                "..........eee...e....b..........\n"
                "...........c.eeee...b...........\n"
                "............cc...c..b...........\n"
                "..............ccc.ccb...........\n"
                ".................cccc...........\n"
                "................................\n"
                "................................\n"
                "................................\n"
                "................................\n"
                "................................\n"
                "................................\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(openDevice(c.lines));
        // Mode 2 draws edges where mode 3 fills the faces.
        polySetRenderMode(2);
        Object3D* cube = turnedCube();
        beginFrame();
        polyRenderObject(cube, kRenderUnlit);
        EXPECT_EQ(backBuffer(), c.golden) << c.lines;
        objFree(cube);
        // The second case needs a device opened with other capabilities, so the whole fixture is
        // rebuilt by hand. Ending on SetUp leaves a state for the framework's own TearDown to
        // release.
        TearDown();
        SetUp();
    }
}

TEST_F(PolyDeviceTest, OutlineGoldenInTheViewportsOwnBuffer)
{
    // No device is opened, so the pipeline takes the view's pixel pointer as its target.
    makeView(pixels8.data());
    ASSERT_NE(polyGetView().pixels, nullptr);
    polySetRenderMode(2);
    // Index 0 prints as '.', so the picture starts out blank.
    polyClearView8(0);
    Object3D* cube = turnedCube();
    polySetupCamera();
    EXPECT_FLOAT_EQ(polyRenderObject(cube, kRenderUnlit), 5.0f);
    EXPECT_EQ(buffer8(), "................................\n"
                         "................................\n"
                         "................................\n"
                         "................................\n"
                         "................................\n"
                         "................................\n"
                         "................................\n"
                         "................eeb.............\n"
                         ".............eee..bb............\n"
                         "............e....b..b...........\n"
                         "............e....b..b...........\n"
                         "...........e.....b...b..........\n"
                         "...........e.....b...b..........\n"
                         "..........ccc...b....b..........\n"
                         "...........c.cccb...b...........\n"
                         "............cc...b..b...........\n"
                         "..............ccc.bbb...........\n"
                         ".................cccb...........\n"
                         "................................\n"
                         "................................\n"
                         "................................\n"
                         "................................\n"
                         "................................\n"
                         "................................\n");
    // Filled polygons need the device: nothing in the 8-bit modes.
    polySetRenderMode(3);
    // Wipes the outline, so that a blank buffer afterwards can be credited to the filled mode
    // drawing nothing.
    polyClearView8(0);
    polyRenderObject(cube, kRenderUnlit);
    EXPECT_EQ(buffer8().find_first_not_of(".\n"), std::string::npos);
    objFree(cube);
}

TEST_F(PolyDeviceTest, ViewportFeedsProjectionAndDeviceVertices)
{
    // Has no pixel buffer, and its origin of 100, 50 is not zero, so that a missing or doubled
    // origin shows in the device vertices below. Stored in the fixture's member, which lets
    // TearDown free it.
    view =
        viewportNew(nullptr, 100, 50, 640, 480, 640, nullptr, 320, 240, kRightAngle, 1.0f, 1.0f, 4096.0f, 1.0f, 0.0f);
    viewportSetCamera(view, camera);
    viewportSetCurrent(view);
    const PolyView& pv = polyGetView();
    // Half the width over the tangent of half the angle: 320 / 1. The vertical tangent follows
    // from the same scale, 240 / 320 = 0.75.
    EXPECT_FLOAT_EQ(pv.scaleX, 320.0f);
    EXPECT_FLOAT_EQ(pv.tanX, 1.0f);
    EXPECT_FLOAT_EQ(pv.tanY, 0.75f);
    EXPECT_EQ(pv.camera, camera);
    float out[3] = {0, 0, 0};
    projectPointFloat(Vec3{64.0f, -32.0f, 128.0f}, out);
    // 320 + 320 x 64 / 128 = 480 and 240 + 320 x 32 / 128 = 320. These are positions inside the
    // view; its origin is not added yet.
    EXPECT_NEAR(out[0], 480.0f, 0.05f);
    EXPECT_NEAR(out[1], 320.0f, 0.05f);
    EXPECT_NEAR(out[2], 0.0f, 0.05f);
    // Changes to the current viewport reach the pipeline with the next camera set-up.
    viewportSetClip(view, 2.0f, 2048.0f);
    polySetupCamera();
    EXPECT_FLOAT_EQ(polyGetView().nearClip, 2.0f);

    // No device is open, yet the palette lookup near the end of this test needs a table to read
    // from.
    d3d_SetScreenColorTable(table);
    VertexRecord* records = polyVertexRecords();
    records[0] = VertexRecord{};
    records[0].screenX = 10.0f;
    records[0].screenY = 20.0f;
    // Depth 0 lies 128 units out, nearer than this view's near clip of 2: the range starts at it.
    records[0].depth = 32767.0f / 2.0f;
    records[0].red = 0.5f;
    records[0].green = 2.0f;
    records[0].blue = 1.0f;
    records[0].alpha = 0.5f;
    // The vertex takes its colour from the source polygon. With the top bit set the value is the
    // colour itself; otherwise it is a palette index.
    Polygon source{};
    source.colour = 0x80FF8040u;  // direct colour
    WorkPolygon work{};
    work.source = &source;
    work.vertices[0] = 0;
    work.count = 1;
    const HostTLVertex* v = polyBuildDeviceVertices(&work, 0, 0, records, 255);
    // The view's origin is added at this stage: 10 + 100 and 20 + 50.
    EXPECT_FLOAT_EQ(v[0].sx, 110.0f);
    EXPECT_FLOAT_EQ(v[0].sy, 70.0f);
    // The projected depth at the near clip of 2, which is 32767 - 2097088 = -2064321. It maps to 0
    // on the device, so the vertex lands at 127 / 128 = 0.9921875.
    const float nearDepth = 32767.0f - 4194176.0f / 2.0f;
    EXPECT_FLOAT_EQ(v[0].sz, (32767.0f / 2.0f - nearDepth) / (32767.0f - nearDepth));
    EXPECT_FLOAT_EQ(v[0].rhw, 1.0f - v[0].sz);
    // Alpha 0.5 gives 127 and red 0.5 x 255 gives 127. Green keeps its 0x80 although its light is
    // 2, and blue is unchanged at light 1.
    EXPECT_EQ(v[0].color, 127u << 24 | 127u << 16 | 0x80u << 8 | 0x40u);
    source.colour = 17;  // a palette index: the screen's colour of it
    v = polyBuildDeviceVertices(&work, 0, 0, records, 255);
    // Entry 17 is pure green, and green's light of 2 is held at full, giving 255. Red and blue
    // have nothing to scale.
    EXPECT_EQ(v[0].color & 0xFFFFFF, 0u << 16 | 255u << 8 | 0u);
}

// A corner's light scales the polygon's channel up to 1 and leaves it whole above 1; a light that
// is not a number or not above 0 gives 0. Alpha is 255 from 1 up and scaled to a byte below it.
TEST_F(PolyDeviceTest, DeviceColourChannelsAtTheirEdges)
{
    const float nan = std::nanf("");
    struct Case {
        float light;
        float alpha;
        uint32_t channel;  // of the channel 200
        uint32_t alphaByte;
    };
    // Colour channels are cut down to whole numbers: 0.99999 x 200 gives 199 and 0.004 x 200 gives
    // 0. Alpha is scaled a little differently, since 0.99999 already gives 255 while 0.5 gives 127
    // and 0.25 gives 63.
    const Case cases[] = {
        {0.5f, 0.5f, 100, 127},        {1.0f, 1.0f, 200, 255},       {1.0001f, 2.0f, 200, 255},
        {0.0f, 0.0f, 0, 0},            {-0.25f, -1.0f, 0, 0},        {nan, nan, 200, 0},
        {0.99999f, 0.99999f, 199, 255}, {0.004f, 0.0039f, 0, 0},     {1e-30f, 0.004f, 0, 1},
        {-0.0f, 0.999999f, 0, 255},     {std::numeric_limits<float>::infinity(), 0.25f, 200, 63},
    };
    VertexRecord* records = polyVertexRecords();
    Polygon source{};
    source.colour = 0x80C8C8C8u;  // 200 in each channel
    WorkPolygon work{};
    work.source = &source;
    for (const Case& c : cases) {
        records[0] = VertexRecord{};
        records[0].red = c.light;
        records[0].green = c.light;
        // Held at half while red and green vary, hence the fixed 100 in the low byte of the
        // expected colour.
        records[0].blue = 0.5f;  // each channel takes its own branch
        records[0].alpha = c.alpha;
        work.vertices[0] = 0;
        work.count = 1;
        const HostTLVertex* v = polyBuildDeviceVertices(&work, 0, 0, records, 255);
        EXPECT_EQ(v[0].color, c.alphaByte << 24 | c.channel << 16 | c.channel << 8 | 100u)
            << c.light << " " << c.alpha;
    }
}

TEST_F(PolyDeviceTest, FogBytesOfDeviceVertices)
{
    struct Case {
        int translucency;
        int insetPass;
        uint32_t fog;
    };
    VertexRecord* records = polyVertexRecords();
    records[0] = VertexRecord{};
    records[0].alpha = 1.0f;
    WorkPolygon work{};
    work.vertices[0] = 0;
    work.count = 1;
    // Translucency is doubled and held at 255: 100 gives 200 and 127 gives 254. During the inset
    // pass it is ignored, so 50 still gives 255.
    for (const Case& c : {Case{255, 0, 255}, Case{127, 0, 254}, Case{100, 0, 200}, Case{0, 0, 0}, Case{50, 1, 255}}) {
        polyDrawState().insetPass = c.insetPass;
        const HostTLVertex* v = polyBuildDeviceVertices(&work, 16, 1, records, c.translucency);
        EXPECT_EQ(v[0].specular, c.fog << 24) << c.translucency;
    }
    // The draw state outlives this loop; left at 1 it would force the fog byte to 255 in the
    // render below.
    polyDrawState().insetPass = 0;

    // Through the pipeline, the scene's translucency is read per node.
    ASSERT_TRUE(openDevice());
    // Doubled as above, so the vertices in the batch should carry 100.
    g_visibility = 50;
    polySetSceneFogHooks(visibility, nullptr);
    polySetRenderMode(3);
    Object3D* cube = turnedCube();
    beginFrame();
    polyRenderObject(cube, kRenderUnlit);
    const CharVector& batch = d3d_BatchVertices();
    // Makes sure that at least one vertex is there before the copy steps back from the end of the
    // batch.
    ASSERT_GE(batch.length, static_cast<int32_t>(sizeof(HostTLVertex)));
    HostTLVertex last{};
    // The batch is a plain byte buffer, so the vertex is copied out rather than read through a
    // cast pointer.
    std::memcpy(&last, batch.data + batch.length - sizeof(HostTLVertex), sizeof last);
    EXPECT_EQ(last.specular >> 24, 100u);
    // Ended after the batch has been read, because ending the frame sends it off.
    d3d_EndFrameIfOpen();
    objFree(cube);
}

TEST_F(PolyDeviceTest, ViewportFogFollowsTheObjectsDistance)
{
    ASSERT_TRUE(openDevice());
    viewportSetFog(view, 200, 0.0f, 0.5f, 0.0f, 1.0f);
    polySetRenderMode(3);
    Object3D* cube = turnedCube();
    beginFrame();
    polyRenderObject(cube, kRenderUnlit);
    // Read between the two renders, since the table is shared and the next object may rewrite it.
    const uint8_t nearRemap = viewportFogRemap()[100];
    objSetPosition(cube, 0.0f, 0.0f, 8000.0f);
    // At 8000 units the cube spans about 2 x 16 / 8000 = 0.004 pixels; kRenderNoCull has it
    // processed regardless, which is what sets its fog.
    polyRenderObject(cube, kRenderUnlit | kRenderNoCull);
    const uint8_t farRemap = viewportFogRemap()[100];
    EXPECT_EQ(nearRemap, 100);
    // In full fog the colour becomes the fog colour, entry 200. The expected index takes the same
    // route through 15-bit colour, which may land on another entry of nearly the same grey.
    EXPECT_EQ(farRemap, color_index_of_rgb555(color_rgb555_of_index(200)));
    d3d_EndFrameIfOpen();
    objFree(cube);
}

TEST_F(PolyDeviceTest, LinesOnTheDevice)
{
    ASSERT_TRUE(openDevice());
    beginFrame();
    const int32_t before = d3d_BatchVertexCount();
    // Coincident ends: nothing drawn, the end's depth returned.
    const float same = polyDrawLine3D(Vec3{0, 0, 256}, Vec3{0, 0, 256}, 16);
    // 4194176 / 256 = 16383.5, so the depth is 16383.5, halfway along the projected range.
    EXPECT_NEAR(same, 32767.0f - 4194176.0f / 256.0f, 0.5f);
    EXPECT_EQ(d3d_BatchVertexCount(), before);
    // Wholly behind the camera: rejected.
    EXPECT_EQ(polyDrawLine3D(Vec3{-1, 0, -5}, Vec3{1, 0, -5}, 16), 0.0f);
    EXPECT_EQ(d3d_BatchVertexCount(), before);
    // Crossing the near plane: clipped there, the far end's depth returned.
    const float depth = polyDrawLine3D(Vec3{0, 0, -5}, Vec3{0, 0, 128}, 16);
    // The far end at 128 has depth 0, the same value a rejected line returns. The vertex count on
    // the next line is what tells the two apart.
    EXPECT_NEAR(depth, 0.0f, 0.5f);
    EXPECT_EQ(d3d_BatchVertexCount(), before + 2);
    // Above full intensity the excess becomes white in the specular colour.
    polyDrawLineDevice(ScreenPoint{0, 0, 0}, 0x18000, ScreenPoint{10 << 16, 0, 0}, 0x18000, 16, 0);
    const CharVector& batch = d3d_BatchVertices();
    HostTLVertex end{};
    std::memcpy(&end, batch.data + batch.length - sizeof(HostTLVertex), sizeof end);
    // The intensity is 16.16 fixed point, so 0x18000 is 1.5. The first 1.0 gives the full red of
    // colour 16 and the remaining 0.5 becomes 127 in each specular channel.
    EXPECT_EQ(end.specular, 128u << 24 | 127u << 16 | 127u << 8 | 127u);
    EXPECT_EQ(end.color & 0xFFFFFF, 0xFF0000u);
    d3d_EndFrameIfOpen();
}

TEST_F(PolyDeviceTest, LinesAndPointsInTheBackBuffer)
{
    ASSERT_TRUE(openDevice(false));
    beginFrame();
    // Confirms the software path; with device lines the picture would test something else.
    ASSERT_EQ(d3d_CanDrawLines(), 0);
    drawLinesAndPoint();
    // The flat line writes no depth, so the gouraud line crosses it; the point is on its own.
    EXPECT_EQ(backBuffer(), "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................e...b...........\n"
                            "................e...............\n"
                            "................e...............\n"
                            "................e...............\n"
                            "................e...............\n"
                            "................e...............\n"
                            "................e...............\n"
                            "................e...............\n"
                            "........ffffffffeffffffff.......\n"
                            "................e...............\n"
                            "................e...............\n"
                            "................e...............\n"
                            "........aaaaaaaaeaaaaaaaa.......\n"
                            "................e...............\n"
                            "................e...............\n"
                            "................e...............\n"
                            "................e...............\n"
                            "................................\n"
                            "................................\n"
                            "................................\n");
}

TEST_F(PolyDeviceTest, LinesAndPointsInTheEightBitBuffer)
{
    makeView(pixels8.data());
    // Blanks the buffer by hand, as there is no device frame to do it.
    polyClearView8(0);
    polySetupCamera();
    // At row 16, column 16 the flat line and the later upright one are equally deep, and the pixel
    // stays 'a': an equal depth does not overwrite.
    drawLinesAndPoint();
    // Every 8-bit line is depth-tested and writes its depth.
    EXPECT_EQ(buffer8(), "................................\n"
                         "................................\n"
                         "................................\n"
                         "................................\n"
                         "................e...b...........\n"
                         "................e...............\n"
                         "................e...............\n"
                         "................e...............\n"
                         "................e...............\n"
                         "................e...............\n"
                         "................e...............\n"
                         "................e...............\n"
                         "........ffffffffeffffffff.......\n"
                         "................e...............\n"
                         "................e...............\n"
                         "................e...............\n"
                         "........aaaaaaaaaaaaaaaaa.......\n"
                         "................e...............\n"
                         "................e...............\n"
                         "................e...............\n"
                         "................e...............\n"
                         "................................\n"
                         "................................\n"
                         "................................\n");
}


TEST_F(PolyDeviceTest, TextureLevels)
{
    makeView(pixels8.data());
    polySetupCamera();
    engineResetCallbacks();
    // Serves images made up for the test, so that no texture files are needed. It must be in place
    // before the textures are looked up.
    engineSetAlphaImageLoader(testtexture::sizedLoader);
    textureInit();
    int w = 0;
    int h = 0;
    const int small = textureFind("small_4x4", nullptr, &w, &h);
    const int mid = textureFind("mid_16x16", nullptr, &w, &h);
    ASSERT_GT(small, 0);
    ASSERT_GT(mid, 0);
    Object3D* object = turnedCube();
    // Nine distances for the level choice. They live on the stack and are lent to the object, so
    // they are taken off it again before objFree.
    float distances[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    object->renderTable = distances;
    polyRenderObject(object, kRenderNoCull);  // makes it the current object
    VertexRecord far{};
    // Beyond the last distance of 9, so the choice goes as coarse as the texture allows.
    far.z = 100.0f;
    struct Case {
        int texture;
        int override;
        int level, width;
    };
    // The 16-wide texture drops to level 1, which is 16 / 2 = 8 wide. The 4-wide one stays at
    // level 0 even when level 3 is asked for.
    for (const Case& c : {Case{small, 0, 0, 4}, Case{small, 3, 0, 4}, Case{mid, 0, 1, 8}, Case{mid, 1, 1, 8}}) {
        polySetTextureLevel(c.override);
        Polygon p{};
        p.texture = c.texture;
        // Passed by pointer: the full size goes in and the size of the chosen level comes out.
        int width = c.texture == small ? 4 : 16;
        int height = width;
        int level = -1;
        EXPECT_NE(polyChooseTextureLevel(&p, &width, &height, &level, &far), nullptr);
        EXPECT_EQ(level, c.level) << c.texture << " " << c.override;
        EXPECT_EQ(width, c.width) << c.texture << " " << c.override;
    }
    // The override is global and would otherwise affect later texture choices.
    polySetTextureLevel(0);
    // Without a frame a textured polygon draws nothing.
    Polygon p{};
    p.texture = mid;
    // A mask is the size less one, 16 - 1, which works for wrapping because the size is a power of
    // two.
    p.texWidthMask = 15;
    p.texHeightMask = 15;
    WorkPolygon work{};
    work.source = &p;
    work.count = 3;
    const int32_t before = d3d_BatchVertexCount();
    polyDrawTextured(&work);
    EXPECT_EQ(d3d_BatchVertexCount(), before);
    object->renderTable = nullptr;
    objFree(object);
    // Captured so that whatever is printed while freeing the textures stays out of the test
    // output.
    testing::internal::CaptureStdout();
    textureFreeAll();
    testing::internal::GetCapturedStdout();
    // Drops the test loader; this fixture's SetUp does not reset the callbacks, so the next test
    // would inherit it.
    engineResetCallbacks();
}

TEST(Spans, BlendHalfAndAddOr)
{
    uint32_t dst[6] = {0x20002000, 0x40004000, 7, 0x20002000, 0x10001000, 9};
    // Two runs: two words, skip one word, then one word and the end.
    const uint32_t src[] = {2, 0x01000100, 0x02000200, 4, 1, 0x03000300, static_cast<uint32_t>(-4)};
    // The mask clears the top bit of each 5, 6 and 5 bit field, where halving two pixels in one
    // word would let in a bit from the neighbouring field.
    SpanList list{0x7BEF7BEF, src, dst};
    spanBlendHalf(&list);
    // 0x20002000 halves to 0x10001000, and adding the source gives 0x11001100.
    EXPECT_EQ(dst[0], 0x01000100u + ((0x20002000u >> 1) & 0x7BEF7BEFu));
    EXPECT_EQ(dst[1], 0x02000200u + ((0x40004000u >> 1) & 0x7BEF7BEFu));
    // The skip counts bytes: 4 steps over this one word, which must keep its value.
    EXPECT_EQ(dst[2], 7u);
    EXPECT_EQ(dst[3], 0x03000300u + ((0x20002000u >> 1) & 0x7BEF7BEFu));
    EXPECT_EQ(dst[4], 0x10001000u);
    // A negative first skip: exactly one run.
    uint32_t d2[3] = {1, 2, 3};
    // A word count of 1, the word 4, then a negative skip. The 1, 8, 0 after it look like a second
    // run, so reading too far would change d2[1].
    const uint32_t one[] = {1, 4, static_cast<uint32_t>(-1), 1, 8, 0};
    SpanList list2{0, one, d2};
    spanAddOr(&list2);
    // 1 + 4 = 5, or'ed with the old value 1, gives 5.
    EXPECT_EQ(d2[0], 1u | (1u + 4u));
    EXPECT_EQ(d2[1], 2u);
}

TEST_F(PolyDeviceTest, InsetDrawsIntoItsRectangle)
{
    ASSERT_TRUE(openDevice());
    polySetRenderMode(3);
    Object3D* cube = turnedCube();
    Object3D* reference = objNew();
    objSetPosition(reference, 0.0f, 0.0f, -20.0f);
    // The inset's rectangle is 8 by 8 pixels in the top left corner.
    polySetRelativeView(reference, 0.0f, 0.0f, 8.0f, 8.0f, 1.8f);
    beginFrame();
    // An inset-only pass reports depth 0, as the object is not drawn in the main view.
    EXPECT_EQ(polyRenderObject(cube, kRenderUnlit | kRenderInsetOnly), 0.0f);
    // Start at 1, so that the zeros expected below can only come from the call.
    float x = 1;
    float y = 1;
    float depth = 1;
    polyGetInsetOffsets(&x, &y, &depth);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(depth, 0.0f);
    // The cube appears once, within the first eight rows and columns, and the middle of the frame
    // stays black.
    EXPECT_EQ(backBuffer(), "................................\n"
                            "...eee..........................\n"
                            "..eeeeb.........................\n"
                            ".eeeebbb........................\n"
                            ".eeeebbb........................\n"
                            ".ceeebb.........................\n"
                            "..ccccb.........................\n"
                            "......c.........................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n"
                            "................................\n");
    objFree(reference);
    objFree(cube);
}

TEST_F(PolyDeviceTest, StarfieldInTheBackBuffer)
{
    ASSERT_TRUE(openDevice());
    starsReset();
    starsSetView(0, 0, kW, kH);
    // Draws one frame and returns its pixels as raw 16-bit values, since stars are not face
    // colours and would print as '?'.
    auto draw = [&]() {
        beginFrame();
        starsDraw();
        d3d_EndFrameIfOpen();
        std::vector<uint16_t> px(kW * kH);
        EXPECT_EQ(d3d_LockBuffer(0), 1);
        for (int y = 0; y < kH; ++y) {
            // Copied row by row because the locked pitch may exceed kW * 2 bytes; the vector is
            // packed tightly.
            std::memcpy(&px[static_cast<size_t>(y * kW)], g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch,
                        kW * 2);
        }
        d3d_UnlockBuffer();
        return px;
    };
    const std::vector<uint16_t> first = draw();
    // The camera has not moved, so a second frame must match the first pixel for pixel.
    EXPECT_EQ(draw(), first);
    int lit = 0;
    for (const uint16_t p : first) {
        if (p == 0) {
            continue;
        }
        ++lit;
        bool ramp = false;
        // A lit pixel has to be one of the ramp's shades 15 to 30, as drawn by the star code.
        for (int k = 15; k <= 30; ++k) {
            ramp = ramp || p == starsRampPixel(k);
        }
        EXPECT_TRUE(ramp) << p;
    }
    // Without this an empty sky would pass, because the loop skips black pixels.
    EXPECT_GT(lit, 0);
}

// A triangle queued at a depth, in the given colour.
void queueTriangle(float depth, int colour, uint32_t flags)
{
    // Fills the pipeline's shared records 0 to 2 and overwrites them on the next call, so the
    // queue has to take its own copy of the vertices.
    VertexRecord* records = polyVertexRecords();
    WorkPolygon work{};
    for (int i = 0; i < 3; ++i) {
        VertexRecord& r = records[i];
        r = VertexRecord{};
        // The corners are (2, 2), (20, 2) and (2, 20), inside the view.
        r.screenX = static_cast<float>(i == 1 ? 20 : 2);
        r.screenY = static_cast<float>(i == 2 ? 20 : 2);
        r.depth = depth;
        r.red = r.green = r.blue = 1.0f;
        r.alpha = 0.5f;
        work.vertices[i] = i;
    }
    work.count = 3;
    work.colourIndex = static_cast<uint8_t>(colour);
    work.flags = flags;
    // All three corners share one depth, so the nearest depth is that same value, and batchDepths
    // sees one number per triangle.
    work.minDepth = depth;
    work.shading = 5;
    polyQueueDeferred(&work);
}

std::vector<float> batchDepths()
{
    std::vector<float> z;
    const CharVector& batch = d3d_BatchVertices();
    // Steps by whole vertices and stops before a partial one.
    for (int32_t at = 0; at + static_cast<int32_t>(sizeof(HostTLVertex)) <= batch.length;
         at += static_cast<int32_t>(sizeof(HostTLVertex))) {
        HostTLVertex v{};
        std::memcpy(&v, batch.data + at, sizeof v);
        // Runs of equal depth collapse into one entry: a triangle counts once, but two
        // neighbouring triangles at the same depth would count once as well.
        if (z.empty() || z.back() != v.sz) {
            z.push_back(v.sz);
        }
    }
    return z;
}

TEST_F(PolyDeviceTest, TranslucentQueueFarFirstThenOverlaysInOrder)
{
    ASSERT_TRUE(openDevice());
    beginFrame();
    // Sends off whatever is batched already, so that the depths read back belong to the triangles
    // queued below.
    d3d_FlushExecuteBuffer();
    queueTriangle(3276.7f, 16, 0);                 // 0.1
    queueTriangle(1638.35f, 17, 0);                // 0.05
    queueTriangle(6553.4f, 18, 0);                 // 0.2
    queueTriangle(327.67f, 19, kDeferredOverlay);  // 0.01
    queueTriangle(9830.1f, 20, kDeferredOverlay);  // 0.3
    // Queue 0 holds the sorted translucent polygons and queue 1 the overlays.
    EXPECT_EQ(polyDeferredCount(0), 3);
    EXPECT_EQ(polyDeferredCount(1), 2);
    // Draws both queues and empties them.
    engineRenderScene();
    EXPECT_EQ(polyDeferredCount(0), 0);
    EXPECT_EQ(polyDeferredCount(1), 0);
    const std::vector<float> z = batchDepths();
    // The loop below reads five entries, so a wrong count has to end the test here.
    ASSERT_EQ(z.size(), 5u);
    // Far first, then the overlays in order; at the device depths of the queued depths.
    const float expected[5] = {6553.4f, 3276.7f, 1638.35f, 327.67f, 9830.1f};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(z[i], polyDeviceDepth(expected[i]), 1e-4f) << i;
    }
    d3d_EndFrameIfOpen();
}

TEST_F(PolyDeviceTest, DeferAllQueuesEveryPolygonButTheEmptyOnes)
{
    ASSERT_TRUE(openDevice());
    // A filled mode in which kRenderDeferAll sends faces to the queue instead of drawing them at
    // once.
    polySetRenderMode(4);
    Object3D* cube = turnedCube();
    cube->polygons[4].flags |= kPolyEmpty;  // the -z face, facing the camera
    beginFrame();
    polyRenderObject(cube, kRenderUnlit | kRenderDeferAll);
    // Three faces look toward the camera and one of them is marked empty, which leaves two to
    // queue.
    EXPECT_EQ(polyDeferredCount(0), 2);
    engineRenderScene();
    EXPECT_EQ(polyDeferredCount(0), 0);
    // The queued faces are drawn by the scene pass, the empty one at once.
    const std::string frame = backBuffer();
    for (const char face : {'b', 'c', 'e'}) {
        EXPECT_NE(frame.find(face), std::string::npos) << face;
    }
    objFree(cube);

    // A viewport without a target queues nothing.
    Viewport* bare =
        viewportNew(nullptr, 0, 0, kW, kH, kW, nullptr, kW / 2, kH / 2, kRightAngle, 1.0f, 1.0f, 10000.0f, 1.0f, 0.0f);
    // The queue checks the current view, not the one the frame was begun with.
    viewportSetCurrent(bare);
    queueTriangle(100.0f, 16, 0);
    EXPECT_EQ(polyDeferredCount(0), 0);
    // The fixture's view becomes current again before the bare one is freed.
    viewportSetCurrent(view);
    viewportFree(bare);
}

// Counts renderer calls; nothing is painted, so the test depends on when sprites are drawn and not
// on their look.
int g_spritesDrawn = 0;
void countSprite(const SpriteDrawContext*, uint8_t*, int32_t)
{
    ++g_spritesDrawn;
}

TEST_F(PolyDeviceTest, SpritesWaitForTheSceneAndTheHudHidesNearOnes)
{
    ASSERT_TRUE(openDevice());
    hudSetDepth(0x7FFF0000);  // 1.0
    // Handed over to the sprite with spriteAddFrame; the test does not free it itself.
    auto* pixels = static_cast<uint8_t*>(std::malloc(4));
    std::memset(pixels, 1, 4);
    const float nearPoint[3] = {0.0f, 0.0f, 128.0f};  // depth 0
    const float farPoint[3] = {0.0f, 0.0f, 1000.0f};
    SpriteAnim* nearSprite = spriteNew(kSpriteFixedSize, nullptr, nullptr, nearPoint, 1);
    spriteAddFrame(nearSprite, pixels, 2, 2, 1.0f);
    SpriteAnim* farSprite = spriteClone(nearSprite, farPoint);
    spriteSetRenderer(nearSprite, countSprite);
    spriteSetRenderer(farSprite, countSprite);
    g_spritesDrawn = 0;
    beginFrame();  // the camera set-up starts collecting
    spriteDraw(nearSprite, 0.0f, 1.0f);
    spriteDraw(farSprite, 0.0f, 1.0f);
    // Drawing a sprite during a frame merely queues it, so the renderer has not run yet.
    EXPECT_EQ(g_spritesDrawn, 0);
    EXPECT_EQ(polyDeferredCount(0), 2);
    engineRenderScene();
    // Both sprites were queued, but the near one at depth 0 lies in front of the HUD's depth and
    // is left out.
    EXPECT_EQ(g_spritesDrawn, 1);
    d3d_EndFrameIfOpen();
    // The clone shares its frames with the original, so it is freed shallowly and first; the
    // original then releases the frames once.
    spriteFreeShallow(farSprite);
    spriteFree(nearSprite);
    // The HUD depth is global and would hide sprites in later tests.
    hudSetDepth(0);
}

uint32_t g_frameMs = 0;
uint32_t frameMs()
{
    return g_frameMs;
}

TEST_F(PolyDeviceTest, FadingObjectDarkensAndCountsDown)
{
    ASSERT_TRUE(openDevice());
    // Milliseconds, at 1000 ticks a second; the fade takes its time step from this clock.
    engineSetMotionClock(frameMs, 1000);
    g_frameMs = 40;
    polySetRenderMode(3);
    Object3D* cube = turnedCube();
    // One array serves all six faces, as a face has four corners. It is on the stack, so the
    // pointers are cleared before objFree.
    Vec3 white[4] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    for (int i = 0; i < cube->polygonCount; ++i) {
        // No glow, so the brightness comes from the vertex light and the fade can darken it.
        cube->polygons[i].luminosity = 0.0f;
        cube->polygons[i].vertexLight = white;
    }
    beginFrame();
    polyRenderObject(cube, kRenderUnlit);
    std::string frame = backBuffer();
    EXPECT_NE(frame.find('e'), std::string::npos);  // not fading: full colour
    cube->flags |= kObjFading;
    cube->fadeTotal = 3000;
    // While an object fades, its tag holds the milliseconds left: 1000 of 3000.
    cube->tag = 1000;  // a third left: dark
    beginFrame();
    polyRenderObject(cube, kRenderUnlit);
    // One render takes the 40 ms of the clock off: 1000 - 40 = 960.
    EXPECT_EQ(cube->tag, 960);
    frame = backBuffer();
    EXPECT_EQ(frame.find_first_not_of(".\n"), std::string::npos);
    for (int i = 0; i < cube->polygonCount; ++i) {
        cube->polygons[i].vertexLight = nullptr;
    }
    objFree(cube);
    // SetUp here does not touch the motion clock, so the test puts the default back itself.
    engineSetMotionClock(nullptr, 1);
}

TEST_F(PolyDeviceTest, TextureWaveMovesTextureCoordinatesOfItsNodeOnly)
{
    makeView(pixels8.data());
    polySetupCamera();
    polySetRenderMode(1);
    Object3D* cube = turnedCube();
    // Four u, v pairs spanning a 16-texel square, shared by the six faces and cleared from them
    // before objFree.
    float uv[8] = {0, 0, 16, 0, 16, 16, 0, 16};
    for (int i = 0; i < cube->polygonCount; ++i) {
        cube->polygons[i].texCoords = uv;
        cube->polygons[i].texWidthMask = 15;
        cube->polygons[i].texHeightMask = 15;
    }
    const VertexRecord* records = polyVertexRecords();
    polyRenderObject(cube, kRenderUnlit);
    const int point = cube->polygons[4].pointIndices[0];
    // Without the flag the coordinate passes through unchanged. This first render is the baseline
    // for the one below.
    EXPECT_FLOAT_EQ(records[point].u, 0.0f);
    cube->flags |= kObjNameDigits;
    cube->nameDigitX = 0;
    cube->nameDigitY = 1;  // amplitude 0.5
    polyRenderObject(cube, kRenderUnlit);
    EXPECT_GT(records[point].u, 0.0f);
    // The largest shift is 16 texels x 0.03125 x 0.5 = 0.25; the small extra allows for rounding.
    EXPECT_LE(records[point].u, 16.0f * 0.03125f * 0.5f + 1e-4f);
    int shift = 0;
    int index = 0;
    polyGetTextureWave(&shift, &index);
    // Both values are back at -1 after the render, so the wave does not carry over to the next
    // node drawn.
    EXPECT_EQ(shift, -1);
    EXPECT_EQ(index, -1);
    for (int i = 0; i < cube->polygonCount; ++i) {
        cube->polygons[i].texCoords = nullptr;
    }
    objFree(cube);
}

}  // namespace
