// Animated sprites: stepping by the engine clock, cloning, projection and size by depth, clipping
// at the viewport's edges, the ended animation, and the 8-bit and 16-bit renderers.
#include "engine/sprite.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/viewport.h"
#include "tests/engine/device_fixture.h"
#include "zwk/color.h"

namespace sprite_test {

namespace {

// The sprites see this clock only through fakeTime. Tests add milliseconds to it by hand, so every
// expected frame is exact and no test has to wait.
uint32_t g_now = 0;
uint32_t fakeTime()
{
    return g_now;
}

constexpr int kW = 64;
constexpr int kH = 48;
constexpr float kRightAngle = 1.5707964f;

// Nothing here frees the block. Callers hand it to spriteAddFrame and finish with spriteFree on
// the sprite that holds it.
uint8_t* solidPixels(int w, int h, uint8_t value)
{
    auto* p = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w * h)));
    std::memset(p, value, static_cast<size_t>(w * h));
    return p;
}

uint16_t* solidTexels(int w, int h, uint16_t value)
{
    auto* p = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(w * h) * 2));
    for (int i = 0; i < w * h; ++i) {
        p[i] = value;
    }
    return p;
}

// A 64 x 48 view with a right-angle field of view (32 pixels per unit of x / z), camera at the
// origin looking along +z; a grey-ramp palette.
class SpriteTest : public ::testing::Test {
protected:
    // The viewport draws straight into this buffer with a pitch of kW, so pixel (x, y) is pixels[y
    // * kW + x]. The centre, where most sprites land, is pixels[24 * kW + 32].
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH, 0);
    Viewport* view = nullptr;
    Object3D* camera = nullptr;

    void SetUp() override
    {
        mathInitTables();
        std::vector<uint8_t> palette(768);
        // Red and green rise with the index while blue falls: entry 0 is (0, 0, 255) and entry 255
        // is (255, 255, 0), so no two entries share a colour.
        for (int i = 0; i < 256; ++i) {
            palette[static_cast<size_t>(i * 3)] = static_cast<uint8_t>(i);
            palette[static_cast<size_t>(i * 3 + 1)] = static_cast<uint8_t>(i);
            palette[static_cast<size_t>(i * 3 + 2)] = static_cast<uint8_t>(255 - i);
        }
        color_reset();
        color_build_table_from_palette(palette.data(), nullptr);
        spriteInit();
        g_now = 1000;
        engineSetTimeCallback(fakeTime);
        // At 1000 ticks per second one unit of g_now is a millisecond, which the frame counts in
        // the tests rely on.
        engineSetTicksPerSecond(1000);
        camera = objNew();
        view = viewportNew(pixels.data(), 0, 0, kW, kH, kW, nullptr, kW / 2, kH / 2, kRightAngle, 1.0f, 1.0f, 1000.0f,
                           1.0f, 0.0f);
        viewportSetCamera(view, camera);
        viewportSetCurrent(view);
        std::fill(pixels.begin(), pixels.end(), 0);  // the view starts cleared to black
    }

    void TearDown() override
    {
        // The view is taken off as the current one before it is freed, so no pointer to it is left
        // behind. The callbacks are reset because they are global and would otherwise carry over
        // into the next test.
        viewportSetCurrent(nullptr);
        viewportFree(view);
        objFree(camera);
        engineResetCallbacks();
        spriteSetImageKindSource(nullptr);
        spriteSetQueueFunction(nullptr);
        color_reset();
    }

    // Counts non-zero pixels, so it measures a sprite's area only on a black background and with a
    // non-zero pixel value.
    int lit() const
    {
        int n = 0;
        for (const uint8_t p : pixels) {
            n += p != 0 ? 1 : 0;
        }
        return n;
    }

    // Builds a one-frame sprite at scale 1, so its size in world units equals its size in texels.
    // At z 32 it also covers that many pixels.
    static SpriteAnim* square(float x, float y, float z, int size, uint8_t value, uint32_t flags = 0)
    {
        const float at[3] = {x, y, z};
        SpriteAnim* s = spriteNew(flags, nullptr, nullptr, at, 0);
        spriteAddFrame(s, solidPixels(size, size, value), size, size, 1.0f);
        return s;
    }
};

// Time is carried over only while no frame is due. The 100 ms step is 1.5 frames and the extra
// half is dropped: if it were kept, the next 50 ms would already complete a frame, yet the table
// expects frame 2 to stay. The last step goes from 3 to 3 + 6 = 9, and 9 modulo 4 is 1.
TEST_F(SpriteTest, StepsByElapsedEngineTime)
{
    const float at[3] = {0, 0, 0};
    SpriteAnim* s = spriteNew(kSpriteLoop, nullptr, nullptr, at, 4);
    for (int i = 0; i < 4; ++i) {
        spriteAddFrame(s, solidPixels(1, 1, 1), 1, 1, 1.0f);
    }
    struct Step {
        uint32_t advanceMs;
        int32_t frame;
    };
    // The first step always moves once; 100 ms at 15 fps is one frame; 50 ms is none but is kept,
    // so the next 50 ms move one; 400 ms (6 frames) wraps the loop of four.
    const Step steps[] = {{0, 1}, {100, 2}, {50, 2}, {50, 3}, {400, 1}};
    for (const Step& st : steps) {
        g_now += st.advanceMs;
        EXPECT_EQ(spriteAdvance(s), 0);
        EXPECT_EQ(s->currentFrame, st.frame) << "after " << st.advanceMs;
    }
    spriteFree(s);
}

TEST_F(SpriteTest, NonLoopingSpriteEndsAndDrawsNothingAfterwards)
{
    const float at[3] = {0, 0, 32};
    SpriteAnim* s = spriteNew(0, nullptr, nullptr, at, 0);
    for (int i = 0; i < 3; ++i) {
        spriteAddFrame(s, solidPixels(8, 8, static_cast<uint8_t>(10 + i)), 8, 8, 1.0f);
    }
    // Starts on the last of the three frames. The first step moves once even though no time has
    // passed, so a single call takes the sprite past its end.
    spriteSetFrame(s, 2);
    EXPECT_EQ(spriteAdvance(s), 1);
    EXPECT_EQ(spriteGetFrameImage(s), nullptr);
    EXPECT_EQ(spriteGetFrameWidth(s), -1);
    EXPECT_EQ(spriteDraw(s, 0.0f, 1.0f), 0);
    EXPECT_EQ(lit(), 0);
    // A long pause does not run it past its end either.
    g_now += 1000000;
    // The pause is worth 15000 frames at 15 per second. The ended state has to hold, with the same
    // answer and still nothing to draw.
    EXPECT_EQ(spriteAdvance(s), 1);
    EXPECT_EQ(spriteDraw(s, 0.0f, 1.0f), 0);
    spriteFree(s);
}

// With this flag spriteAdvance answers 0 and leaves the frame alone, and spriteDraw does the
// stepping. The step comes before the rendering: the centre pixel shows 6, the second frame's
// value, after a single draw.
TEST_F(SpriteTest, AdvanceOnDrawIgnoresExplicitSteps)
{
    SpriteAnim* s = square(0, 0, 32, 8, 5, kSpriteAdvanceOnDraw | kSpriteLoop);
    spriteAddFrame(s, solidPixels(8, 8, 6), 8, 8, 1.0f);
    EXPECT_EQ(spriteAdvance(s), 0);
    EXPECT_EQ(s->currentFrame, 0);
    EXPECT_EQ(spriteDraw(s, 0.0f, 1.0f), 1);
    EXPECT_EQ(s->currentFrame, 1);
    EXPECT_EQ(pixels[24 * kW + 32], 6);
    spriteFree(s);
}

TEST_F(SpriteTest, FrameCallbackEndsTheAnimation)
{
    int calls = 0;
    const float at[3] = {0, 0, 0};
    // The callback counts its calls through the data pointer and asks for the end on the third.
    // The counter is a local, so the sprite must not be stepped after this test returns.
    SpriteAnim* s = spriteNew(
        kSpriteCallback, [](SpriteAnim*, void* data) { return ++*static_cast<int*>(data) >= 3 ? 1 : 0; }, &calls, at,
        0);
    EXPECT_EQ(spriteAdvance(s), 0);  // first step: one call
    // A frame lasts 1000 / 15 = 66.7 ms, so 67 is the smallest whole number of milliseconds that
    // completes one.
    g_now += 67;                     // one frame
    EXPECT_EQ(spriteAdvance(s), 0);
    g_now += 200;  // three frames: the callback ends it on the first
    EXPECT_EQ(spriteAdvance(s), 1);
    // The callback runs once per frame moved. Two calls came before, and the third stops the loop
    // at once; running through all three due frames would have made it 5.
    EXPECT_EQ(calls, 3);
    spriteFree(s);
}

TEST_F(SpriteTest, ClonesShareImagesAndTextureIds)
{
    // The source is a plain function pointer, so its lambda cannot capture this variable and
    // repeats the 4. The two must be changed together.
    int kind = 4;
    spriteSetImageKindSource([]() { return 4; });
    const float at[3] = {1, 2, 3};
    // The probe brackets the others: one frame is added before the source and its clone, one
    // after, so the gap between its two ids shows how many were handed out in between.
    SpriteAnim* probe = spriteNew(0, nullptr, nullptr, at, 0);
    spriteAddFrame(probe, solidPixels(1, 1, 1), 1, 1, 1.0f);
    SpriteAnim* s = spriteNew(kSpriteGlow, nullptr, nullptr, at, 0);
    spriteAddFrame(s, solidPixels(2, 2, 1), 2, 2, 0.5f);
    spriteAddFrame(s, solidPixels(2, 2, 2), 2, 2, 0.5f);
    spriteSetColorTable(s, 40);
    spriteSetFrameRate(s, 20);
    spriteSetIntensity(s, 99);
    const float there[3] = {7, 8, 9};
    SpriteAnim* c = spriteClone(s, there);
    spriteAddFrame(probe, solidPixels(1, 1, 1), 1, 1, 1.0f);
    // Source frames, clone frames, then the probe's second frame.
    EXPECT_EQ(probe->frames[1].id - probe->frames[0].id, 256u * 5);
    ASSERT_EQ(c->frameCount, 2);
    EXPECT_EQ(c->capacity, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c->frames[i].id, s->frames[i].id);
        EXPECT_EQ(c->frames[i].image, s->frames[i].image);
        EXPECT_EQ(c->frames[i].kind, kind);
    }
    EXPECT_EQ(c->renderer, &spriteRenderGlow);
    EXPECT_EQ(c->frameRate, 20);
    EXPECT_EQ(c->intensity, 99);
    EXPECT_EQ(c->colourTable, s->colourTable);
    EXPECT_EQ(c->position[2], 9.0f);
    // The clone points at the same images as its source, so it gets the shallow free and only s,
    // the owner, gets the full one. Keep this order and this split, or shared pixels would be
    // released twice.
    spriteFreeShallow(c);
    EXPECT_NE(color_get_remap_table(40), nullptr);  // the source still holds its reference
    // Gives back the reference taken by the get inside the check above.
    color_release_remap_table(40);
    spriteFree(s);
    spriteFree(probe);
}

TEST_F(SpriteTest, SizeFollowsDepthUnlessFixed)
{
    struct Case {
        float z;
        uint32_t flags;
        int side;
    };
    // 32 pixels per unit of x / z: an 8-unit square is 8 pixels at z 32 and 4 at z 64.
    const Case cases[] = {{32, 0, 8}, {64, 0, 4}, {256, kSpriteFixedSize, 8}};
    for (const Case& k : cases) {
        std::fill(pixels.begin(), pixels.end(), 0);
        // The cases run from near to far, so each needs a new depth buffer. With the old one the
        // square at z 32 would still cover the ones behind it.
        viewportSetDepthBuffer(view, kW, kH);
        SpriteAnim* s = square(0, 0, k.z, 8, 9, k.flags);
        ASSERT_EQ(spriteDraw(s, 0.0f, 1.0f), 1) << k.z;
        int32_t l, t, r, b;
        spriteGetScreenRect(&l, &t, &r, &b);
        // The rectangle's right and bottom edges are inclusive, hence the + 1. An 8-pixel square
        // spans columns 28 to 35.
        EXPECT_EQ(r - l + 1, k.side) << k.z;
        EXPECT_EQ(b - t + 1, k.side) << k.z;
        EXPECT_EQ(l, kW / 2 - k.side / 2) << k.z;
        EXPECT_EQ(lit(), k.side * k.side) << k.z;
        int32_t cx, cy;
        spriteGetScreenCentre(&cx, &cy);
        EXPECT_EQ(cx, kW / 2);
        EXPECT_EQ(cy, kH / 2);
        spriteFree(s);
    }
}

TEST_F(SpriteTest, DepthBiasAndDepthTest)
{
    SpriteAnim* s = square(0, 0, 256, 64, 7);  // 8 pixels wide
    ASSERT_EQ(spriteDraw(s, 0.25f, 1.0f), 1);
    // 65536 x (32767 - 4194176 / 256) less 0.25 x 65536.
    EXPECT_EQ(spriteGetScreenDepth(), 65536 * 32767 - 4194176 * 256 - 16384);
    // Something nearer covers the centre pixel: it stays.
    std::fill(pixels.begin(), pixels.end(), 0);
    viewportSetDepthBuffer(view, kW, kH);
    // Smaller depth values are nearer, so 5 beats the sprite at this one pixel, and its neighbour
    // at column 33 remains free to be drawn.
    viewportGetDepthRow(24)[32] = 5;
    ASSERT_EQ(spriteDraw(s, 0.0f, 1.0f), 1);
    EXPECT_EQ(pixels[24 * kW + 32], 0);
    EXPECT_EQ(pixels[24 * kW + 33], 7);
    EXPECT_EQ(viewportGetDepthRow(24)[33], static_cast<uint32_t>(spriteGetScreenDepth()));
    spriteFree(s);
}

TEST_F(SpriteTest, GivesUpBehindTheCameraAndOutsideTheView)
{
    struct Case {
        float x, y, z;
    };
    // In turn: behind the camera, in the camera's own plane, 100 pixels right of the centre, and
    // 80 pixels off it vertically. The last two miss the 64 x 48 view by more than the sprite's
    // half size of 4.
    const Case cases[] = {{0, 0, -10}, {0, 0, 0}, {100, 0, 32}, {0, -80, 32}};
    for (const Case& k : cases) {
        SpriteAnim* s = square(k.x, k.y, k.z, 8, 3);
        EXPECT_EQ(spriteDraw(s, 0.0f, 1.0f), 0);
        int32_t l, t, r, b;
        spriteGetScreenRect(&l, &t, &r, &b);
        // A draw that gives up leaves an inverted rectangle, not the one of an earlier sprite.
        // Taking minimums and maximums with it changes nothing.
        EXPECT_EQ(l, INT_MAX);
        EXPECT_EQ(t, INT_MAX);
        EXPECT_EQ(r, INT_MIN);
        EXPECT_EQ(b, INT_MIN);
        spriteFree(s);
    }
    EXPECT_EQ(lit(), 0);
}

TEST_F(SpriteTest, CameraFrameIncludesItsParent)
{
    Object3D* ship = objNew();
    // The camera keeps its local position at the origin, so its place in the world, z 100, comes
    // from the parent alone: 132 - 100 = 32.
    objSetPosition(ship, 0, 0, 100);
    camera->parent = ship;
    SpriteAnim* s = square(0, 0, 132, 8, 3);  // 32 ahead of the ship-borne camera
    EXPECT_EQ(spriteDraw(s, 0.0f, 1.0f), 1);
    float cam[3];
    spriteGetCameraPosition(cam);
    EXPECT_FLOAT_EQ(cam[2], 32.0f);
    // The camera outlives the ship and is freed in TearDown, so it must be detached first or it
    // would keep a pointer to freed memory.
    camera->parent = nullptr;
    objFree(ship);
    spriteFree(s);
}

TEST_F(SpriteTest, ClipsAtTheLeftEdgeAndSamplesFromTheCutTexel)
{
    // A 16-pixel square centred at x = -2 hangs 10 pixels off the left edge.
    const float at[3] = {-34, 0, 32};
    SpriteAnim* s = spriteNew(0, nullptr, nullptr, at, 0);
    auto* img = static_cast<uint8_t*>(std::malloc(16 * 16));
    for (int i = 0; i < 16 * 16; ++i) {
        img[i] = static_cast<uint8_t>(1 + i % 16);  // texel column + 1
    }
    spriteAddFrame(s, img, 16, 16, 1.0f);
    spriteSetDither(0);
    ASSERT_EQ(spriteDraw(s, 0.0f, 1.0f), 1);
    const SpriteDrawContext* c = spriteGetDrawContext();
    // x -34 at z 32 is 34 pixels left of column 32, so the centre is at -2 and the uncut left edge
    // at -2 - 8 = -10. Ten columns are cut and 16 - 10 = 6 remain.
    EXPECT_EQ(c->fullLeft, -10);
    EXPECT_EQ(c->left, 0);
    EXPECT_EQ(c->width, 6);
    EXPECT_EQ(c->u, 10 * c->du);
    // Texels map one to one here, so column 0 shows texel column 10, stored as 11. Column 5 shows
    // the last one, stored as 16, and column 6 lies past the sprite.
    EXPECT_EQ(pixels[24 * kW + 0], 11);
    EXPECT_EQ(pixels[24 * kW + 5], 16);
    EXPECT_EQ(pixels[24 * kW + 6], 0);
    spriteFree(s);
}

TEST_F(SpriteTest, ClipRectCases)
{
    struct Case {
        int32_t l, t, w, h;
        int result;
        int32_t l2, t2, w2, h2;
    };
    // The bounds are 30 x 30. The answer is 1 as soon as the rectangle reaches an edge, even if
    // nothing is cut: 10 + 20 = 30 leaves the first case unchanged. In the last, 25 + 10 = 35 and
    // 28 + 10 = 38 leave a width of 5 and a height of 2.
    const Case cases[] = {
        {10, 10, 20, 20, 1, 10, 10, 20, 20},  // touches the right and bottom edges
        {5, 5, 10, 10, 0, 5, 5, 10, 10},
        {-3, 0, 10, 10, 1, 0, 0, 7, 10},
        {25, 28, 10, 10, 1, 25, 28, 5, 2},
    };
    for (const Case& k : cases) {
        int32_t l = k.l, t = k.t, w = k.w, h = k.h;
        EXPECT_EQ(spriteClipRect(&l, &t, &w, &h, 30, 30), k.result) << k.l << "," << k.t;
        EXPECT_EQ(l, k.l2);
        EXPECT_EQ(t, k.t2);
        EXPECT_EQ(w, k.w2);
        EXPECT_EQ(h, k.h2);
    }
}

TEST_F(SpriteTest, TintIsFoldedIntoTheMiddleRange)
{
    // Sits on both sides of the fold: 128 + 63 = 191, but 129 - 63 = 66. Zero becomes 63.
    spriteSetTint(128, 129, 0);
    int32_t r, g, b;
    spriteGetTint(&r, &g, &b);
    EXPECT_EQ(r, 191);
    EXPECT_EQ(g, 66);
    EXPECT_EQ(b, 63);
}

TEST_F(SpriteTest, GlowPushesTheBackgroundTowardTheColour)
{
    std::fill(pixels.begin(), pixels.end(), 20);
    SpriteAnim* s = square(0, 0, 32, 8, 12, kSpriteGlow);
    spriteSetColorTable(s, 200);
    ASSERT_EQ(spriteDraw(s, 0.0f, 1.0f), 1);
    const uint8_t* remap = color_get_remap_table(200);
    // The sprite's pixel picks the row of 256 and the background picks the entry in it: 12 x 256 +
    // 20 = 3092.
    EXPECT_EQ(pixels[24 * kW + 32], remap[12 * 256 + 20]);
    EXPECT_EQ(pixels[0], 20);
    color_release_remap_table(200);
    spriteFree(s);
}

TEST_F(SpriteTest, TexelFramesGlowByTheirAlphaWithoutADevice)
{
    std::fill(pixels.begin(), pixels.end(), 20);
    // The kind is recorded with each frame, so the source has to be in place before
    // spriteAddFrame.
    spriteSetImageKindSource([]() { return 4; });
    const float at[3] = {0, 0, 32};
    SpriteAnim* s = spriteNew(kSpriteGlow, nullptr, nullptr, at, 0);
    // The colour bits are zero, so the glow can only come from the alpha nibble, which picks remap
    // row 15.
    uint16_t* texels = solidTexels(8, 8, 0xF000);  // alpha 15 in the 4-4-4-4 layout
    texels[0] = 0x0FFF;                            // white but clear: not drawn
    spriteAddFrame(s, texels, 8, 8, 1.0f);
    spriteSetColorTable(s, 200);
    spriteSetDither(0);
    ASSERT_EQ(spriteDraw(s, 0.0f, 1.0f), 1);
    const uint8_t* remap = color_get_remap_table(200);
    EXPECT_EQ(pixels[24 * kW + 32], remap[15 * 256 + 20]);
    EXPECT_EQ(pixels[20 * kW + 28], 20);  // the clear corner texel
    color_release_remap_table(200);
    spriteFree(s);
}

TEST_F(SpriteTest, QueueModeHandsTheSpriteOverWithoutDrawing)
{
    // Static because a lambda that captures nothing is needed for the function pointer, and such a
    // lambda can still reach a static local.
    static SpriteAnim* queued = nullptr;
    spriteSetQueueFunction([](SpriteAnim* sp, float, float) { queued = sp; });
    SpriteAnim* s = square(0, 0, 32, 8, 3);
    spriteQueueMode();
    EXPECT_EQ(spriteDraw(s, 0.0f, 1.0f), 1);
    EXPECT_EQ(queued, s);
    EXPECT_EQ(lit(), 0);
    // TearDown clears the queue function but does not switch the mode back, so the test does it
    // here. The same call then lights all 8 x 8 = 64 pixels.
    spriteDrawMode();
    EXPECT_EQ(spriteDraw(s, 0.0f, 1.0f), 1);
    EXPECT_EQ(lit(), 64);
    spriteFree(s);
}

// The 16-bit mode: a render device on a small surface.
class SpriteDeviceTest : public SpriteTest {
protected:
    // Stays null until a test calls open(), since SetUp makes no device. TearDown closes it before
    // the base class frees the viewport.
    HostDirectDraw* dd = nullptr;

    bool open(const HostDeviceConfig* config) { return testdevice::open(&dd, kW, kH, config); }
    void TearDown() override
    {
        testdevice::close(dd);
        SpriteTest::TearDown();
    }
    uint16_t backPixel(int x, int y)
    {
        EXPECT_EQ(d3d_LockBuffer(0), 1);
        uint16_t p = 0;
        // The pitch is in bytes and a pixel takes two, hence x * 2. The copy must be made before
        // the unlock, after which the buffer's address may no longer hold.
        std::memcpy(&p, g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch + x * 2, 2);
        d3d_UnlockBuffer();
        return p;
    }
    // Draws a white glow sprite of 16-bit texels while the scene is open and again after it
    // closed; answers the vertices batched by the first draw and whether the second one changed
    // the back buffer.
    void drawBoth(int32_t* vertices, bool* softwareAfter)
    {
        // Static so that it stays valid while the renderer holds the pointer; the nullptr call
        // near the end takes it back. Index 128 becomes 0x8410 and 255 becomes 0xFFFF.
        static uint16_t screen[256];
        for (int i = 0; i < 256; ++i) {
            screen[i] = static_cast<uint16_t>((i >> 3) << 11 | (i >> 2) << 5 | (i >> 3));
        }
        d3d_SetScreenColorTable(screen);
        const float at[3] = {0, 0, 256};
        SpriteAnim* s = spriteNew(kSpriteGlow, nullptr, nullptr, at, 0);
        spriteAddFrame(s, solidTexels(64, 64, 0xFFFF), 64, 64, 1.0f);
        spriteSetColorTable(s, 100);
        // A failed ASSERT leaves only this helper, not the calling test, and both results then
        // keep the values the caller gave them.
        ASSERT_EQ(d3d_BeginFrame(), 1);
        const int32_t before = d3d_BatchVertexCount();
        EXPECT_EQ(spriteDraw(s, 0.0f, 1.0f), 1);
        *vertices = d3d_BatchVertexCount() - before;
        d3d_EndFrame();
        // Read after the scene has ended, so whatever the device drew is already in it and only
        // the second, software draw can make a difference.
        const uint16_t was = backPixel(32, 24);
        EXPECT_EQ(spriteDraw(s, 0.0f, 1.0f), 1);
        const uint16_t now = backPixel(32, 24);
        *softwareAfter = now != was && now == 0xFFFF;  // level 15: white
        d3d_EndFrameIfOpen();
        d3d_SetScreenColorTable(nullptr);
        spriteFree(s);
    }
};

TEST_F(SpriteDeviceTest, GlowWithFullTransparencyGoesToTheDevice)
{
    ASSERT_TRUE(open(nullptr));
    int32_t vertices = 0;
    // Starts as the opposite of what is expected, so a drawBoth that returns early cannot pass
    // this check.
    bool software = true;
    drawBoth(&vertices, &software);
    EXPECT_EQ(vertices, 4);
    EXPECT_FALSE(software);
}

TEST_F(SpriteDeviceTest, GlowWithColourKeyOnlyIsDrawnInSoftwareAfterTheScene)
{
    HostDeviceConfig c = host_d3d_default_config();
    // Offers only 5-6-5 and 1-5-5-5 textures. One alpha bit cannot hold a graded glow, so no
    // vertices are batched, and the sprite appears only when it is drawn again after the scene.
    c.format_count = 2;
    c.formats[0] = {kPfRgb, 16, 0xF800, 0x07E0, 0x001F, 0};
    c.formats[1] = {kPfRgb | kPfAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
    ASSERT_TRUE(open(&c));
    ASSERT_EQ(d3d_TransparencyAtLeast(4), 0);
    int32_t vertices = 0;
    bool software = false;
    drawBoth(&vertices, &software);
    EXPECT_EQ(vertices, 0);
    EXPECT_TRUE(software);
}

}  // namespace

}  // namespace sprite_test
