/*
 * Checks the store of HUD pictures, reticle frames and flickering statics, along with the slowly
 * changing seed. The file tests write small PCX pictures into a scratch tree, load the default
 * set, and in one case lay a race folder over it. Lookups are by slot number and give null for a
 * slot that is empty or out of range. The store, path resolver and engine callbacks are shared
 * state, so the fixture sets them up and clears them around each test.
 */
#include "game/station/hud_pictures.h"

#include "engine/blit.h"
#include "engine/engine.h"
#include "game/base/config.h"
#include "game/base/bmp.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "tools/pcxwrite/pcx_writer.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(HudPictures, SlowSeedRefreshesTwoSecondsAfterItsLastChange)
{
    struct Step {
        double t;
        int32_t seed;
    };
    // Called as every frame would from t = 0, as after leaving space.
    hudResetSlowSeed();
    // The wait runs from the last change and must be exceeded: 2.0 still gives 1. The change at
    // 2.05 holds the next one back past 4.05, so 4.0 keeps 14 and 4.1 gives 28. The steps grow by
    // one each time: 13, 14, 15.
    const Step steps[] = {{0.0, 1}, {1.0, 1}, {2.0, 1}, {2.05, 14}, {4.0, 14}, {4.1, 28}, {6.0, 28}, {6.2, 43}};
    for (const Step& s : steps) {
        EXPECT_EQ(hudGetSlowSeed(s.t), s.seed) << s.t;
    }
}

TEST(HudPictures, PictureOutsideItsSlotsIsNull)
{
    // Sizes start at -1 to show that a failed lookup sets them to 0 and does not leave the
    // caller's old values.
    int w = -1;
    int h = -1;
    EXPECT_EQ(hudGetPicture(89, &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(hudGetPicture(-1, &w, &h), nullptr);
    EXPECT_EQ(hudGetReticle(36, &w, &h), nullptr);
    EXPECT_EQ(hudGetRotatingReticle(15, &w, &h), nullptr);
    EXPECT_EQ(hudGetStatic(7), nullptr);
}

// Picture files in a scratch data tree, read through the game's path resolver.
class HudPictureFiles : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = testtmp::freshDir("hudpictures");
        // The database comes before the resolver and the file callbacks that read through it.
        // Freeing the pictures last gives each test an empty store.
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        mainResolvePathReset();
        imageSetPathResolver(mainResolvePath);
        engineResetCallbacks();
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        hudFreePictures();
    }
    void TearDown() override
    {
        // Undoes SetUp with the pictures first and the database near the end, after the tracked
        // files are closed. The debug output and resolver are reset so that no later test calls
        // into this one's setup.
        hudFreePictures();
        debug_set_output(nullptr);
        imageSetPathResolver(nullptr);
        engineResetCallbacks();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
    // A picture whose pixel (x, y) is value + x + y (0 kept transparent at the corner).
    void write(const std::string& name, int width, int height, int value)
    {
        pcx::Picture p;
        p.width = width;
        p.height = height;
        // The palette can stay black because the tests compare colour indices, not colours.
        p.palette.assign(768, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The cast would wrap above 255; the largest index written in these tests is 3 +
                // 43 + 42 = 88.
                p.pixels.push_back(x == 0 && y == 0 ? 0 : static_cast<uint8_t>(value + x + y));
            }
        }
        testtmp::writeFile(dir / "gfx" / name, pcx::encode(p));
    }
    static int pixel(const uint8_t* rle, int w, int h, int x, int y) { return rleGetPixel(rle, w, h, x, y); }
};

TEST_F(HudPictureFiles, DefaultsLoadAndBadFramesAreLeftOut)
{
    write("tweap1.pcx", 5, 3, 40);
    write("retcle00.pcx", 43, 43, 1);
    write("retcle01.pcx", 44, 43, 1);  // not 43 x 43
    // Rotating frames are numbered from 1 in their file names, plain reticles from 0, so retrot01
    // and retcle00 both land in frame 0.
    write("retrot01.pcx", 43, 43, 2);
    write("tsrle1.pcx", 6, 4, 9);
    hudLoadPictures();

    int w = 0;
    int h = 0;
    const uint8_t* weapon = hudGetPicture(6, &w, &h);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(pixel(weapon, w, h, 0, 0), 0);
    // 40 + 4 + 2 = 46, the far corner of the 5 x 3 picture.
    EXPECT_EQ(pixel(weapon, w, h, 4, 2), 46);
    // No file was written for slot 0, so the width falls back from 5 to 0.
    EXPECT_EQ(hudGetPicture(0, &w, &h), nullptr);
    EXPECT_EQ(w, 0);

    ASSERT_NE(hudGetReticle(0, &w, &h), nullptr);
    EXPECT_EQ(w, 43);
    EXPECT_EQ(hudGetReticle(1, &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_NE(hudGetRotatingReticle(0, &w, &h), nullptr) << "retrot01 is frame 0";

    const HudStatic* first = hudGetStatic(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->rle, nullptr);
    EXPECT_EQ(first->width, 6);
    // A caller has to check rle as well as the record, since a static without a file has a record
    // with null data and zero width.
    const HudStatic* second = hudGetStatic(1);
    ASSERT_NE(second, nullptr) << "a missing static still gets its record";
    EXPECT_EQ(second->rle, nullptr);
    EXPECT_EQ(second->width, 0);
    EXPECT_NE(testdebug::text.find("Couldn't open file tsrle2.gfx for RLE static!\n"), std::string::npos);

    // Pointers handed out earlier must not be used after this call.
    hudFreePictures();
    EXPECT_EQ(hudGetPicture(6, &w, &h), nullptr);
    EXPECT_EQ(hudGetReticle(0, &w, &h), nullptr);
    EXPECT_EQ(hudGetStatic(0), nullptr);
}

TEST_F(HudPictureFiles, RaceFolderReplacesOnlyWhatItHolds)
{
    write("tweap1.pcx", 5, 3, 40);
    write("tweap2.pcx", 4, 4, 50);
    write("retcle00.pcx", 43, 43, 1);
    write("tsrle1.pcx", 6, 4, 9);
    write("qhud/tweap1.pcx", 7, 2, 80);
    write("qhud/retcle00.pcx", 44, 43, 3);  // wrong size: the default frame stays
    write("qhud/retcle02.pcx", 43, 43, 3);
    write("qhud/tsrle1.pcx", 8, 8, 9);
    hudLoadPictures();
    int w = 0;
    int h = 0;
    // These two pointers are kept to show by identity that entries the race folder does not
    // replace are left alone and not loaded again.
    const uint8_t* defaultFrame = hudGetReticle(0, &w, &h);
    const uint8_t* second = hudGetPicture(7, &w, &h);
    HudStatic* noise = hudGetStatic(0);
    ASSERT_NE(noise, nullptr);
    // Values set by hand stand for a static in the middle of its flicker, so a reset during the
    // race load would show.
    noise->phase = 1;
    noise->interval = 0.6;

    hudLoadRacePictures("qhud");
    hudLoadRaceStatics("qhud");
    const uint8_t* weapon = hudGetPicture(6, &w, &h);
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 2);
    // 80 + 1 + 0 = 81 comes from the race file; the default would give 41.
    EXPECT_EQ(pixel(weapon, w, h, 1, 0), 81);
    EXPECT_EQ(hudGetPicture(7, &w, &h), second);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(hudGetReticle(0, &w, &h), defaultFrame);
    // The race folder can also fill a frame the default set lacks.
    EXPECT_NE(hudGetReticle(2, &w, &h), nullptr);
    // The record is updated in place: the same pointer now reports the race picture's width of 8,
    // so a holder of the record need not fetch it again.
    EXPECT_EQ(hudGetStatic(0), noise);
    EXPECT_EQ(noise->width, 8);
    EXPECT_EQ(noise->phase, 1) << "the flicker state stays";
    EXPECT_EQ(noise->interval, 0.6);
    EXPECT_STREQ(hudPicturesRaceFolder(), "qhud");
}

}  // namespace
