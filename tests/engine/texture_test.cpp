/*
 * Exercises the texture table: sharing by name, reference counts, mip levels, animation frames,
 * private copies and the allocation profile. Most tests load through sizedLoader, which makes up a
 * flat picture from the size in its name and logs the call, so no image files are needed. The last
 * test swaps in the real image reader and loads a textured model from files it writes itself. The
 * table is global, so the fixture sets it up before each test and empties it afterwards.
 */
#include "engine/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/lwo.h"
#include "game/base/bmp.h"
#include "tests/engine/engine_files.h"
#include "tools/lwowrite/lwob_writer.h"
#include "tools/pcxwrite/pcx_writer.h"
#include "zwk/debug.h"

namespace texture_test {

namespace {

std::string g_debugText;

int captureDebug(const char* text)
{
    g_debugText += text;
    return 0;
}

// One "colour|alpha" entry per loader call, in order, with failed loads included. SetUp empties
// it.
std::vector<std::string> g_loads;

// Pictures named "<anything>_WxH..." of one colour, 5-6-5 red; "missing" in a name fails.
uint16_t* sizedLoader(const char* colour, const char* alpha, int* w, int* h, int alphaFlag, int* kind)
{
    g_loads.push_back(std::string(colour) + "|" + (alpha != nullptr ? alpha : ""));
    if (std::strstr(colour, "missing") != nullptr) {
        return nullptr;
    }
    // The last underscore counts, and sscanf stops at the dot: "hull_32x16.pcx" gives 32 and 16. A
    // name without a size gets 16 x 16.
    const char* size = std::strrchr(colour, '_');
    if (size == nullptr || std::sscanf(size + 1, "%dx%d", w, h) != 2) {
        *w = 16;
        *h = 16;
    }
    if (kind != nullptr) {
        *kind = alpha != nullptr ? 4 : 0;
    }
    (void)alphaFlag;
    auto* t = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(*w * *h) * 2));
    for (int i = 0; i < *w * *h; ++i) {
        // 0x0F00 is red with a clear alpha nibble in the 4-4-4-4 layout, and 0xF800 is full red in
        // 5-6-5. The clear nibble lets the opaque copy be told from its source.
        t[i] = alpha != nullptr ? 0x0F00 : 0xF800;
    }
    return t;
}

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engineResetCallbacks();
        engineSetAlphaImageLoader(sizedLoader);
        textureInit();
        g_loads.clear();
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        textureFreeAll();
        testing::internal::GetCapturedStdout();
        engineResetCallbacks();
    }
};

// Counts filled slots up to the first empty one. Nine is the longest chain from 256 down to 1. It
// suits mip levels only, as an animated texture keeps its frames in the same slots.
int levelCount(int index)
{
    const Texture* t = textureGet(index);
    int n = 0;
    while (n < 9 && t->texels[n] != nullptr) {
        ++n;
    }
    return n;
}

TEST_F(TextureTest, FindSharesByBothNames)
{
    int w = 0;
    int h = 0;
    const int a = textureFind("hull_32x16.pcx", "", &w, &h);
    ASSERT_GT(a, 0);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    int w2 = 0;
    int h2 = 0;
    // A null alpha name and an empty one are the same key. The sizes are filled in although
    // nothing is loaded again.
    EXPECT_EQ(textureFind("hull_32x16.pcx", nullptr, &w2, &h2), a);
    EXPECT_EQ(w2, 32);
    EXPECT_EQ(textureGet(a)->refCount, 2);
    EXPECT_EQ(g_loads.size(), 1u);
    const int b = textureFind("hull_32x16.pcx", "mask_32x16.pcx", &w, &h);
    EXPECT_NE(b, a);
    EXPECT_EQ(textureGetHandleBase(a, 0), 1);
    // Each texture has 16 handles, one per slot, counted from 1: the second texture starts at 17.
    // Index 0 and released entries give 0.
    EXPECT_EQ(textureGetHandleBase(b, 3), 17 + 3);
    EXPECT_EQ(textureGetHandleBase(0, 3), 0);
    textureRelease(a);
    textureRelease(a);
    EXPECT_EQ(textureGet(a)->refCount, 0);
    EXPECT_EQ(textureGetHandleBase(a, 0), 0);
    // A freed entry is reused by the next load.
    EXPECT_EQ(textureFind("other_8x8.pcx", "", &w, &h), a);
}

TEST_F(TextureTest, MipLevelsStopAtEightTexels)
{
    int w = 0;
    int h = 0;
    struct Case {
        const char* name;
        // Halving ends once the longer side is 8 or the shorter is 1. 256 goes through 128, 64, 32
        // and 16 to 8, which is 6 levels; 64 x 2 becomes 32 x 1 and stops at 2.
        int levels;
    } cases[] = {{"a_256x256.pcx", 6}, {"b_8x8.pcx", 1}, {"c_64x1.pcx", 1}, {"d_64x2.pcx", 2}, {"e_16x4.pcx", 2}};
    for (const Case& c : cases) {
        const int t = textureFind(c.name, "", &w, &h);
        ASSERT_GT(t, 0) << c.name;
        EXPECT_EQ(levelCount(t), c.levels) << c.name;
    }
    // Averages keep a flat colour flat: red stays full red in every level.
    const int t = textureFind("a_256x256.pcx", "", &w, &h);
    // Level 5 is 8 x 8, so this is its last texel. Rows lie kTextureRowTexels apart in every
    // level, whatever its width.
    EXPECT_EQ(textureGet(t)->texels[5][7 * kTextureRowTexels + 7], 0xF800);
}

TEST_F(TextureTest, TooLargeAndMissingPicturesFail)
{
    int w = 0;
    int h = 0;
    EXPECT_EQ(textureFind("wide_300x16.pcx", "", &w, &h), 0);
    EXPECT_EQ(textureFind("", "x", &w, &h), 0);
    EXPECT_EQ(textureFind(nullptr, "x", &w, &h), 0);
    EXPECT_EQ(textureFind("missing_8x8.pcx", "", &w, &h), 0);
    EXPECT_STREQ(textureGetErrorText(), "Couldn't find texture missing_8x8.pcx.");
    // 256 is the largest side allowed, so 257 fails and 256 x 256 is the biggest block that
    // succeeds.
    EXPECT_EQ(textureAllocBlock(257, 4), nullptr);
    EXPECT_NE(textureAllocBlock(256, 256), nullptr);
}

TEST_F(TextureTest, AnimatedTexturesLoadSixteenFramesWithoutTouchingTheName)
{
    // Writable arrays, so that a loader which put the frame digits into the caller's name would be
    // caught by the comparison below.
    char colour[] = "art/cy0_16x16.pcx";
    char alpha[] = "art/CY0mask_16x16.pcx";
    int w = 0;
    int h = 0;
    const int t = textureFind(colour, alpha, &w, &h);
    ASSERT_GT(t, 0);
    EXPECT_STREQ(colour, "art/cy0_16x16.pcx");
    ASSERT_EQ(g_loads.size(), 16u);
    // The 0 after "cy", in either case, is replaced by a hex digit from 0 to F, in both names at
    // once. The rest of each name keeps its spelling.
    EXPECT_EQ(g_loads[1], "art/cy1_16x16.pcx|art/CY1mask_16x16.pcx");
    EXPECT_EQ(g_loads[10], "art/cyA_16x16.pcx|art/CYAmask_16x16.pcx");
    EXPECT_EQ(g_loads[15], "art/cyF_16x16.pcx|art/CYFmask_16x16.pcx");
    const Texture* tex = textureGet(t);
    EXPECT_EQ(tex->flags, kTextureLoaded | kTextureAnimated);
    for (uint16_t* frame : tex->texels) {
        EXPECT_NE(frame, nullptr);
    }
    textureRelease(t);
    EXPECT_EQ(textureGet(t)->texels[3], nullptr);
}

TEST_F(TextureTest, DigitAlphaNamesGetAnOpaqueCopy)
{
    int w = 0;
    int h = 0;
    const int t = textureFind("glow_16x16.pcx", "glow0103.pcx", &w, &h);
    ASSERT_GT(t, 0);
    const Texture* tex = textureGet(t);
    EXPECT_EQ(tex->flags & kTextureOpaqueCopy, kTextureOpaqueCopy);
    ASSERT_NE(tex->texels[15], nullptr);
    // 0x0F00 with the alpha nibble filled gives 0xFF00. The copy lives in slot 15, and slot 0
    // keeps the original alpha.
    EXPECT_EQ(tex->texels[15][0], 0xFF00);  // alpha nibble at its maximum
    EXPECT_EQ(tex->texels[0][0], 0x0F00);
    textureRelease(t);
    EXPECT_EQ(textureGet(t)->texels[15], nullptr);
}

TEST_F(TextureTest, PrivateCopies)
{
    int w = 0;
    int h = 0;
    const int t = textureFind("src_32x32.pcx", "", &w, &h);
    // Two references are held now. copyTexture moves one of them to the new texture, which is why
    // the source is left with 1.
    textureAddRef(t);
    const int copy = copyTexture(t);
    ASSERT_GT(copy, 0);
    EXPECT_NE(copy, t);
    // A texture that is already private comes back as itself, not as a further copy.
    EXPECT_EQ(copyTexture(copy), copy);
    EXPECT_EQ(textureGet(t)->refCount, 1);
    EXPECT_EQ(levelCount(copy), levelCount(t));
    EXPECT_NE(textureGet(copy)->texels[0], textureGet(t)->texels[0]);
    EXPECT_EQ(textureGet(copy)->texels[1][0], textureGet(t)->texels[1][0]);
}

TEST_F(TextureTest, ProfileCountsAllocations)
{
    int w = 0;
    int h = 0;
    textureFind("p_16x16.pcx", "", &w, &h);
    // The profile goes to the debug output in its own text; standard output stays empty.
    g_debugText.clear();
    // The debug output is global, so the previous function is kept and put back once the profile
    // is written.
    const DebugOutputFn previous = debug_get_output();
    debug_set_output(captureDebug);
    testing::internal::CaptureStdout();
    textureFreeAll();
    const std::string out = testing::internal::GetCapturedStdout();
    debug_set_output(previous);
    EXPECT_EQ(out, "");
    EXPECT_EQ(g_debugText.rfind("Texture profile info:\n", 0), 0u);
    EXPECT_NE(g_debugText.find("\n16 x 16 textures:  "), std::string::npos);
    EXPECT_NE(g_debugText.find("\n1 x 256 textures:  "), std::string::npos);
    // One heading and a line for each of the 9 x 9 size classes.
    EXPECT_EQ(std::count(g_debugText.begin(), g_debugText.end(), '\n'), 82);
    EXPECT_EQ(textureGet(1), nullptr);
}

TEST_F(TextureTest, ModelTexturesThroughTheImageReaders)
{
    testfiles::install();
    engineSetAlphaImageLoader(imageLoadWithAlpha);
    const std::string dir = testfiles::scratch("texmodel");
    pcx::Picture p;
    p.width = 32;
    p.height = 16;
    // Every pixel is index 1, so only palette bytes 3 to 5 matter: red for the skin, then mid grey
    // for the picture used as its alpha.
    p.pixels.assign(32 * 16, 1);
    p.palette.assign(768, 0);
    p.palette[3] = 255;
    testfiles::writeFile(dir + "/skin.pcx", pcx::encode(p));
    p.palette[3] = 128;
    p.palette[4] = 128;
    p.palette[5] = 128;
    testfiles::writeFile(dir + "/skin0102.pcx", pcx::encode(p));
    lwob::Model m;
    m.addPoint(0, 0, 0);
    m.addPoint(1, 0, 0);
    m.addPoint(1, 1, 0);
    const uint16_t s = m.addSurface("skin");
    m.addPolygon(s, {0, 1, 2});
    m.describe("skin")
        .text("CTEX", "Planar Image Map")
        .vec("TSIZ", 1, 1, 1)
        .text("TIMG", "skin.pcx")
        .text("TTEX", "Planar Image Map")
        .text("TIMG", "skin0102.pcx");
    testfiles::writeFile(dir + "/skin.lwo", lwob::bytes(m));
    objSetTexturePath((dir + "/").c_str());
    Object3D* node = objLoadModel((dir + "/skin.lwo").c_str(), 0, 0, 0);
    // The path is global, so it is cleared before the check below can leave the test.
    objSetTexturePath("");
    ASSERT_NE(node, nullptr);
    const Polygon& poly = node->polygons[0];
    EXPECT_NE(poly.texture, 0);
    EXPECT_EQ(poly.shading, 5);
    EXPECT_NE(poly.flags & kPolyAlphaTexture, 0u);
    // Row 1 of the resource names is "Warp", group 2.
    EXPECT_EQ(node->surfaces[0].resourceGroup, 2);
    const Texture* tex = textureGet(poly.texture);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->refCount, 2);  // the surface's and the polygon's
    objFree(node);
    // The entry stays in the table after its last release, so tex can still be read here.
    EXPECT_EQ(tex->refCount, 0);
}

}  // namespace

}  // namespace texture_test
