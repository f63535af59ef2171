// Image sequences and icons: numbered frames read into one sprite with their alpha pictures,
// and icons remapped from their own palette when drawn.
#include "game/base/imageseq.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/sprite.h"
#include "game/base/bmp.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/icon.h"
#include "tools/pcxwrite/pcx_writer.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "tests/support/scratch.h"
#include "tests/support/solid_bmp.h"
#include "tests/support/debug_capture.h"

namespace fs = std::filesystem;

namespace {


std::string pcxOf(int w, int h, const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& palette)
{
    pcx::Picture p;
    p.width = w;
    p.height = h;
    p.pixels = pixels;
    p.palette = palette;
    return pcx::encode(p);
}

// Entry n is the grey n, n, n, so a pixel's index is also its brightness and an alpha picture can
// be written as plain levels.
std::vector<uint8_t> greyPalette()
{
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) {
        palette[static_cast<size_t>(i)] = static_cast<uint8_t>(i / 3);
    }
    return palette;
}

// Sets up what loading needs: a database on a scratch directory, file callbacks for the engine, a
// path resolver for pictures and a source for the kind of alpha last read. Tests write their files
// into the directory first and load them after.
class ImageSeqTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = testtmp::freshDir("imageseq");
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        mainResolvePathReset();
        // The reset comes before the new callbacks go in; the other way round would undo them.
        engineResetCallbacks();
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        imageSetPathResolver(mainResolvePath);
        spriteSetImageKindSource(imageGetLastAlphaKind);
        color_reset();
        std::vector<uint8_t> palette(768);
        for (int i = 0; i < 256; ++i) {  // index i: red i, green 0, blue 255 - i
            palette[static_cast<size_t>(i * 3)] = static_cast<uint8_t>(i);
            palette[static_cast<size_t>(i * 3 + 2)] = static_cast<uint8_t>(255 - i);
        }
        color_build_table_from_palette(palette.data(), nullptr);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        debug_set_output(nullptr);
        spriteSetImageKindSource(nullptr);
        imageSetPathResolver(nullptr);
        engineResetCallbacks();
        color_reset();
        db_shutdown();
    }

    // Frame n of "blast": colour in gfx/blastNN.bmp, alpha in gfx/blastNN.pcx.
    void writeFrame(int n, int w, int h, uint8_t alpha)
    {
        char name[32];
        std::snprintf(name, sizeof name, "gfx/blast%02d.bmp", n);
        testtmp::writeFile(dir / name, solidBmp(w, h, 255, 0, 0));
        std::snprintf(name, sizeof name, "gfx/blast%02d.pcx", n);
        // Every pixel holds alpha as its index, which the grey palette turns into that same
        // brightness. The colour and alpha pictures share one size.
        testtmp::writeFile(dir / name,
                           pcxOf(w, h, std::vector<uint8_t>(static_cast<size_t>(w * h), alpha), greyPalette()));
    }
};

TEST_F(ImageSeqTest, FramesAreReadWithTheirAlphaUntilTheFirstMissingFile)
{
    writeFrame(1, 4, 2, 255);
    writeFrame(2, 4, 2, 255);
    writeFrame(3, 6, 3, 128);  // a mid grey: full alpha
    writeFrame(5, 4, 2, 255);  // after the gap: not part of the sequence
    int w = 0;
    int h = 0;
    // The .xpl name serves as a pattern: colour comes from the .bmp files and, with the glow flag,
    // alpha from the .pcx files beside them. Frame 4 is missing, so reading stops after 3.
    SpriteAnim* s = mainLoadImageSequence("blast%02d.xpl", kSpriteGlow | 0x2, &w, &h, 0.5f);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->renderer, &spriteRenderGlow);
    EXPECT_EQ(s->frames[0].texelBytes, 2);
    EXPECT_EQ(s->frames[0].kind, 1);
    // frames counts from 0 and the files from 1, so this is blast03, whose mid grey gives kind 4
    // where the full white of blast01 gives kind 1.
    EXPECT_EQ(s->frames[2].kind, 4);
    EXPECT_EQ(s->frames[2].scale, 0.5f);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 3);
    spriteFree(s);
}

TEST_F(ImageSeqTest, MissingPiecesEndOrRefuseTheSequence)
{
    // With no first frame there is no sprite at all, rather than one with a frame count of 0.
    EXPECT_EQ(mainLoadImageSequence("blast%02d.xpl", 0, nullptr, nullptr, 1.0f), nullptr);
    writeFrame(1, 4, 2, 255);
    writeFrame(2, 4, 2, 255);
    fs::remove(dir / "gfx/blast02.pcx");  // frame 2's alpha fails: the sequence ends at 1
    // blast02.bmp is still there, but with the glow flag a frame counts only if its alpha loads
    // too.
    SpriteAnim* s = mainLoadImageSequence("blast%02d.xpl", kSpriteGlow, nullptr, nullptr, 1.0f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, 1);
    spriteFree(s);
    // Without the glow flag no alpha is asked for.
    s = mainLoadImageSequence("blast%02d.xpl", 0, nullptr, nullptr, 1.0f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, 2);
    EXPECT_EQ(s->frames[1].kind, 0);
    spriteFree(s);
}

TEST_F(ImageSeqTest, PatternsThatCouldReadMissingArgumentsAreRefused)
{
    writeFrame(1, 4, 2, 255);
    struct Case {
        const char* pattern;
        bool safe;
    };
    // One argument allows exactly one integer conversion, and %% takes none. %s and %n would use
    // the number as a pointer, a second %d would read an argument that was never passed, and a
    // pattern without a number would name the same file for every frame.
    const Case cases[] = {{"blast%02d.xpl", true},  {"bl%%ast%d.xpl", true}, {"blast%s%02d.xpl", false},
                          {"blast%d%d.xpl", false}, {"blast.xpl", false},    {"blast%n.xpl", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(imageNameFormatIsSafe(c.pattern, 1), c.safe) << c.pattern;
    }
    testdebug::text.clear();
    EXPECT_EQ(mainLoadImageSequence("blast%s%02d.xpl", 0, nullptr, nullptr, 1.0f), nullptr);
    EXPECT_NE(testdebug::text.find("mainLoadImageSequence: bad name pattern"), std::string::npos) << testdebug::text;
}

TEST_F(ImageSeqTest, IconsRemapFromTheirOwnPaletteWhenRefreshed)
{
    // Icon index 7 is pure red in the icon's own palette; index 0 stays transparent.
    std::vector<uint8_t> palette(768, 0);
    palette[7 * 3] = 255;
    testtmp::writeFile(dir / "gfx/icons/ship0.pcx", pcxOf(2, 2, {0, 7, 7, 0}, palette));
    const float at[3] = {1, 2, 3};
    // The number 0 fills in the %d, and ship0.icn is then read from gfx/icons/ship0.pcx.
    SpriteAnim* s = iconLoad(0, "ship%d.icn", at, 0.25f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(iconCount(), 1);
    EXPECT_EQ(s->flags & (kSpriteCallback | kSpriteAdvanceOnDraw), kSpriteCallback | kSpriteAdvanceOnDraw);
    ASSERT_EQ(s->frameCount, 1);
    EXPECT_EQ(s->frames[0].scale, 0.25f);
    auto* pixels = static_cast<uint8_t*>(s->frames[0].image);
    EXPECT_EQ(pixels[1], 7);  // as loaded until the first refresh
    // The callback does the refresh. It writes into the image the frame already has, so pixels
    // stays good for the checks that follow.
    EXPECT_EQ(s->callback(s, s->callbackData), 1);
    EXPECT_EQ(pixels[0], 0);
    // 31 << 10 is full red in 5-5-5, so entry 7 must become the game palette's index for red.
    EXPECT_EQ(pixels[1], color_index_of_rgb555(31 << 10));
    // A refresh that worked on the current pixels would look up 99 in the icon's palette, which is
    // black there, and red would not return.
    pixels[1] = 99;  // the saved copy brings it back
    s->callback(s, s->callbackData);
    EXPECT_EQ(pixels[1], color_index_of_rgb555(31 << 10));

    // Closing with an icon still loaded reports it by name but does not free it, so iconFree below
    // is still needed, and the second close then has nothing to report.
    iconMgrClose();
    EXPECT_NE(testdebug::text.find("iconMgrClose: data still in icon heap!!! this shouldn't happen\n"),
              std::string::npos);
    EXPECT_NE(testdebug::text.find("ship0.icn\n"), std::string::npos) << testdebug::text;
    iconFree(s);
    EXPECT_EQ(iconCount(), 0);
    testdebug::text.clear();
    iconMgrClose();
    EXPECT_EQ(testdebug::text, "");
}

TEST_F(ImageSeqTest, IconsMustBeEightBitPictures)
{
    // This file exists and is refused for its format, while none0 below has no file. Neither
    // failure may leave an icon in the count.
    testtmp::writeFile(dir / "textures/flag0.bmp", solidBmp(2, 2, 1, 2, 3));
    EXPECT_EQ(iconLoad(0, "flag%d.bmp", nullptr, 1.0f), nullptr);
    EXPECT_EQ(iconLoad(0, "none%d.icn", nullptr, 1.0f), nullptr);
    EXPECT_EQ(iconCount(), 0);
    EXPECT_NE(testdebug::text.find("iconLoad: flag0.bmp is not an 8-bit picture"), std::string::npos)
        << testdebug::text;
}

}  // namespace
