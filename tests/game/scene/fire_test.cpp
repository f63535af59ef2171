// Explosions: the type file (good lines, reported and skipped bad ones), choosing sequences under
// the count scale, lifetime by the sprite's animation, the light fade, attached explosions.
#include "game/scene/fire.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/sprite.h"
#include "game/script/interpret.h"
#include "game/base/bmp.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "tools/pcxwrite/pcx_writer.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "tests/support/scratch.h"
#include "tests/support/solid_bmp.h"
#include "tests/support/debug_capture.h"

namespace fs = std::filesystem;

namespace {

// The engine's clock for these tests, in milliseconds, since SetUp sets 1000 ticks per second. It
// moves when a test adds to it, so animation steps don't depend on how fast the machine is.
uint32_t g_now = 0;
uint32_t fakeTime()
{
    return g_now;
}


std::string alphaPcx(int w, int h)
{
    pcx::Picture p;
    p.width = w;
    p.height = h;
    // All pixels use index 255 and all 256 palette entries (768 bytes) are white, so the picture
    // is uniform whatever entry a reader looks up.
    p.pixels.assign(static_cast<size_t>(w * h), 255);
    p.palette.assign(768, 255);
    return pcx::encode(p);
}

// Passed for all three integer triples that the explosion and sound calls take, so the three are
// equal in these tests.
const int kHere[3] = {0, 0, 0};

class FireTest : public ::testing::Test {
protected:
    fs::path dir;

    // The database is opened before the path and file callbacks that read through it are used. The
    // palette, lights, random numbers and explosion settings are then put in a known state,
    // because some tests change them.
    void SetUp() override
    {
        dir = testtmp::freshDir("fire");
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        mainResolvePathReset();
        interpretSetPathHook(mainResolvePath);
        engineResetCallbacks();
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        engineSetTimeCallback(fakeTime);
        engineSetTicksPerSecond(1000);
        g_now = 5000;
        imageSetPathResolver(mainResolvePath);
        spriteSetImageKindSource(imageGetLastAlphaKind);
        mathInitTables();
        color_reset();
        std::vector<uint8_t> palette(768);
        // Red differs in all 256 entries, so no two colours are the same and a colour index found
        // in this table names one entry. Green wraps round: entry 40 gets 280 & 0xFF = 24.
        for (int i = 0; i < 256; ++i) {
            palette[static_cast<size_t>(i * 3)] = static_cast<uint8_t>(i);
            palette[static_cast<size_t>(i * 3 + 1)] = static_cast<uint8_t>((i * 7) & 0xFF);
            palette[static_cast<size_t>(i * 3 + 2)] = static_cast<uint8_t>(255 - i);
        }
        color_build_table_from_palette(palette.data(), nullptr);
        lightInit();
        randomReset();
        // Two tests change these globals, so they are set again before each test.
        ExplosionLighting = 1;
        ExplosionCountScale = 1.0;
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    // Explosions go first, while the lights they hold and the database are still there. The debug
    // capture is taken off after fireClose, which writes a line of its own.
    void TearDown() override
    {
        fireClose();
        debug_set_output(nullptr);
        lightShutdown();
        spriteSetImageKindSource(nullptr);
        imageSetPathResolver(nullptr);
        interpretSetPathHook(nullptr);
        engineResetCallbacks();
        color_reset();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }

    void write(const std::string& name, const std::string& bytes) { testtmp::writeFile(dir / name, bytes); }
    // frames of "name": name01.xpl ... with their alpha pictures.
    void frames(const std::string& name, int count)
    {
        // Numbers start at 1 and have two digits, so frames("blast", 2) writes blast01 and
        // blast02, each as a grey .bmp with a .pcx of the same size beside it.
        for (int n = 1; n <= count; ++n) {
            char number[12];
            std::snprintf(number, sizeof number, "%02d", n);
            write("gfx/" + name + number + ".bmp", solidBmp(4, 4, 0xC0, 0xC0, 0xC0));
            write("gfx/" + name + number + ".pcx", alphaPcx(4, 4));
        }
    }
    void types(const std::string& text) { write("gfx/explos/explos.cfg", text); }
};

// The text mixes good lines with one example of each fault, and the counts, sequences and debug
// text show what became of them. Kinds are numbered from 0, so fire1 is kind 0 and fire2 is kind
// 1.
TEST_F(FireTest, TypeFileLinesAreReadAndBadOnesReportedAndSkipped)
{
    frames("blast", 2);
    frames("puff", 1);
    types("# explosion kinds, with a comment that runs on past the seventy-nine characters of a line\n"
          "fire1: opaque: puff                                                                  : x\n"
          "fire2: transparent: 31,0,0: blast\n"
          "FIRE1:Opaque:puff\n"
          "smoke: opaque: puff\n"
          "fire1: glowing: puff\n"
          "fire1 opaque puff\n"
          "phaser: transparent: 40,0,0: blast\n"
          "phaser: transparent: 1,2: blast\n"
          "phaser: opaque: bad%sname\n"
          "fire1: opaque: missing\n");
    fireLoadExplosions();
    // The over-long fire1 line is dropped, and so are the ones with an unknown type or without
    // colons. That leaves the mixed-case line and the one whose frames are absent.
    EXPECT_EQ(fireKindCount(0), 2);
    EXPECT_EQ(fireKindCount(1), 1);
    // Nothing is left for phaser: 40 is above the 0 to 31 range of a colour part, "1,2" lacks its
    // third part, and a name with a percent sign is refused.
    EXPECT_EQ(fireKindCount(2), 0);
    SpriteAnim* blast = fireKindSequence(1, 0);
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->frameCount, 2);
    EXPECT_EQ(blast->flags, 0x8002u);
    EXPECT_EQ(blast->frames[0].scale, 0.5f);
    // The file's 31,0,0 is full red in five bits a part, and red sits in the top five of the
    // fifteen, hence 31 << 10.
    EXPECT_EQ(fireKindColour(1, 0), color_index_of_rgb555(31 << 10));
    // An opaque line carries no colour, so its colour reads as 0.
    EXPECT_EQ(fireKindColour(0, 0), 0);
    EXPECT_NE(fireKindSequence(0, 0), nullptr);
    EXPECT_EQ(fireKindSequence(0, 1), nullptr);  // "missing" counts but holds no sequence
    EXPECT_NE(testdebug::text.find("Invalid type in explosions config file smoke\n"), std::string::npos)
        << testdebug::text;
    EXPECT_NE(testdebug::text.find("Invalid type in explosions config file glowing\n"), std::string::npos);
    EXPECT_NE(testdebug::text.find("fireLoadExplosions: line without its parts"), std::string::npos);
    EXPECT_NE(testdebug::text.find("fireLoadExplosions: bad colour"), std::string::npos);
    EXPECT_NE(testdebug::text.find("fireLoadExplosions: bad name"), std::string::npos);
    EXPECT_NE(testdebug::text.find("fireLoadExplosions: line longer than 79 characters"), std::string::npos);
    // The name was written in small letters in the type file, so the search ignores case. It
    // returns the kind's own sequence, not a copy.
    EXPECT_EQ(fireFindExplosion("BLAST"), blast);
    EXPECT_EQ(fireFindExplosion("nothing"), nullptr);
    // Loading again replaces the kinds rather than adding to them.
    fireLoadExplosions();
    EXPECT_EQ(fireKindCount(0), 2);
    EXPECT_EQ(fireKindCount(1), 1);
    const float at[3] = {0, 0, 0};
    // The flag after the size asks for a light and the number after that picks the kind: here no
    // light, kind 1.
    fireAddExplosion(nullptr, nullptr, -1, at, kHere, kHere, kHere, 1.0f, 0, 1, -1, nullptr);
    fireClose();  // the running explosion goes before the images it shares
    EXPECT_EQ(fireExplosionCount(), 0);
    EXPECT_NE(testdebug::text.find("calling fireClose()\n"), std::string::npos);
    EXPECT_EQ(fireKindCount(1), 0);
}

TEST_F(FireTest, MissingTypeFileLeavesTheKindsEmpty)
{
    fireLoadExplosions();
    for (int k = 0; k < kExplosionKinds; ++k) {
        EXPECT_EQ(fireKindCount(k), 0);
    }
    const float at[3] = {1, 2, 3};
    // Kind 0 has no sequences, yet the explosion is still added. With no animation to run out,
    // updating can't end it.
    fireAddExplosion(nullptr, nullptr, -1, at, kHere, kHere, kHere, 1.0f, 0, 0, -1, nullptr);
    EXPECT_EQ(fireExplosionCount(), 1);  // without a sprite it stays until cleared
    EXPECT_EQ(fireExplosionSprite(0), nullptr);
    fireUpdateExplosions();
    EXPECT_EQ(fireExplosionCount(), 1);
    fireClearExplosions();
    EXPECT_EQ(fireExplosionCount(), 0);
}

TEST_F(FireTest, CountScaleLimitsTheSequencesChosen)
{
    frames("puff", 1);
    types("fire1: opaque: puff\nfire1: opaque: puff\nfire1: opaque: puff\nfire1: opaque: puff\nfire1: opaque: puff\n");
    fireLoadExplosions();
    ASSERT_EQ(fireKindCount(0), 5);
    struct Case {
        double scale;
        size_t distinct;
    };
    // The scale is applied to the five sequences and cut to a whole number, but at least one
    // stays: 0.5 gives 2.5 and so 2, 0.1 gives 0.5 and so 1, 1.0 gives all 5.
    for (const Case& c : {Case{0.5, 2}, Case{0.1, 1}, Case{1.0, 5}}) {
        ExplosionCountScale = c.scale;
        std::set<int> chosen;
        const float at[3] = {0, 0, 0};
        // With 200 draws, an even choice among five would miss a given one with a chance of 0.8 to
        // the power 200, far too small to matter.
        for (int i = 0; i < 200; ++i) {
            fireAddExplosion(nullptr, nullptr, -1, at, kHere, kHere, kHere, 1.0f, 0, 0, -1, nullptr);
            // Index 0 is the newest explosion. The earlier ones are still running, as nothing
            // updates them here.
            const SpriteAnim* s = fireExplosionSprite(0);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->frameRate, 20);
            for (int k = 0; k < 5; ++k) {
                // The running sprite is a copy that shares its images with its source. Each line
                // loads images of its own although all five name puff, so the image pointer tells
                // which sequence was chosen.
                if (fireKindSequence(0, k)->frames[0].image == s->frames[0].image) {
                    chosen.insert(k);
                }
            }
        }
        EXPECT_EQ(chosen.size(), c.distinct) << c.scale;
        // The lowest and highest choices together with the count show that the scale keeps the
        // first sequences in file order, without gaps.
        EXPECT_EQ(*chosen.begin(), 0);
        EXPECT_EQ(*chosen.rbegin(), static_cast<int>(c.distinct) - 1);
        fireClearExplosions();
    }
}

// At 20 frames per second a frame lasts 50 ms. The first update moves to frame 2 at once, 25 ms
// later nothing changes, and at 50 ms the sprite runs past its end and takes its light with it.
TEST_F(FireTest, ExplosionEndsWithItsAnimationAndFreesItsLight)
{
    frames("blast", 2);
    types("fire2: transparent: 31,0,0: blast\n");
    fireLoadExplosions();
    const int lightsBefore = lightCount();
    const float at[3] = {0, 0, 10};
    fireAddExplosion(nullptr, nullptr, -1, at, kHere, kHere, kHere, 2.0f, 1, 1, -1, nullptr);
    ASSERT_EQ(fireExplosionCount(), 1);
    SpriteAnim* s = fireExplosionSprite(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->colourIndex, color_index_of_rgb555(31 << 10));
    EXPECT_EQ(lightCount(), lightsBefore + 1);
    fireUpdateExplosions();  // first step: frame 2 of 2
    EXPECT_EQ(fireExplosionCount(), 1);
    g_now += 25;  // half a frame at 20 per second
    fireUpdateExplosions();
    EXPECT_EQ(fireExplosionCount(), 1);
    g_now += 25;
    fireUpdateExplosions();  // past the last frame: gone
    EXPECT_EQ(fireExplosionCount(), 0);
    EXPECT_EQ(lightCount(), lightsBefore);
    // Ending the explosion frees its copy of the sprite and must leave the shared images alone, or
    // the next explosion of this kind would draw freed ones.
    EXPECT_EQ(fireKindSequence(1, 0)->frameCount, 2);  // the source sequence keeps its images
}

TEST_F(FireTest, LightFadesToDarkInTwentyFrames)
{
    const float at[3] = {0, 0, 0};
    // Kind -1 asks for no sprite, so the animation can't end this explosion and the light pointer
    // stays good through the loop below.
    fireAddExplosion(nullptr, nullptr, -1, at, kHere, kHere, kHere, 1.0f, 1, -1, -1, nullptr);
    Light* light = fireExplosionLight(0);
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(lightGetIntensity(light), 0.075f);
    EXPECT_FLOAT_EQ(light->colour[1], 0.0125f);
    EXPECT_EQ(light->range, 128.0f);
    // The clock stands still in this loop, so the fade goes by the number of updates and not by
    // time. Light remains after 19 updates and is gone by the end.
    for (int frame = 1; frame <= 21; ++frame) {
        fireUpdateExplosions();
        if (frame == 1) {
            EXPECT_FLOAT_EQ(light->colour[2], 0.75f);
        }
        if (frame == 19) {
            EXPECT_GT(lightGetIntensity(light), 0.0f);
        }
    }
    EXPECT_EQ(lightGetIntensity(light), 0.0f);

    ExplosionLighting = 0;
    // The call asks for a light as before, but the global setting overrules it. The new explosion
    // takes index 0 and moves the older, lit one to index 1.
    fireAddExplosion(nullptr, nullptr, -1, at, kHere, kHere, kHere, 1.0f, 1, -1, -1, nullptr);
    EXPECT_EQ(fireExplosionLight(0), nullptr);

    // The light module shutting down first leaves the explosion without its light.
    lightShutdown();
    EXPECT_EQ(fireExplosionLight(1), nullptr);
    // Both calls must cope with an explosion whose light has already been taken away.
    fireUpdateExplosions();
    fireClearExplosions();
}

TEST_F(FireTest, AttachedExplosionKeepsItsSpotOnATurningHull)
{
    frames("blast", 2);
    types("fire1: opaque: blast\n");
    fireLoadExplosions();
    Object3D* hull = objNew();
    objSetPosition(hull, 100, 0, 0);
    const float at[3] = {100, 0, 5};  // 5 ahead of the hull's centre
    // The spot is given in world space and kept relative to the hull: 100,0,5 less the hull's
    // 100,0,0 leaves 0,0,5.
    fireAddExplosion(hull, hull, -1, at, kHere, kHere, kHere, 1.0f, 1, 0, -1, nullptr);
    objSetOrientation(hull, 0, 1.5707964f, 0);  // a quarter turn about y
    objSetPosition(hull, 0, 50, 0);
    // The place is worked out anew while drawing, so the hull's turn and move show up without an
    // update. The offset of 5 along z becomes one along x, at height 50.
    fireDrawExplosions();
    Vec3 expected{};
    objPointToWorld(expected, hull, Vec3{0, 0, 5});
    const SpriteAnim* s = fireExplosionSprite(0);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->position[0], expected.x, 1e-4);
    EXPECT_NEAR(s->position[1], expected.y, 1e-4);
    EXPECT_NEAR(s->position[2], expected.z, 1e-4);
    EXPECT_NEAR(fireExplosionLight(0)->position.y, 50.0f, 1e-4);

    // The hull goes: the explosion stays where it was last seen.
    objFree(hull);
    // The hull's memory is gone by now, so this draw has to use the place kept from the last one.
    fireDrawExplosions();
    EXPECT_NEAR(s->position[1], expected.y, 1e-4);
    EXPECT_NEAR(s->position[0], expected.x, 1e-4);
}

// A breaking-down ship explodes before any explosion kinds are read (a test, a tool): the hull it
// follows may still go first. (Only a program whose first explosion this is shows it.)
TEST_F(FireTest, AnExplosionBeforeTheKindsAreReadLetsItsHullGo)
{
    Object3D* hull = objNew();
    objSetPosition(hull, 0, 40, 0);
    const float at[3] = {0, 40, 5};
    fireAddExplosion(hull, hull, -1, at, kHere, kHere, kHere, 1.0f, 1, -1, -1, nullptr);
    // This draw stores a place while the hull still exists, and the next one, after objFree, falls
    // back on it. Without kinds or a sprite, the light is what shows the result.
    fireDrawExplosions();
    objFree(hull);
    fireDrawExplosions();
    ASSERT_NE(fireExplosionLight(0), nullptr);
    EXPECT_NEAR(fireExplosionLight(0)->position.y, 40.0f, 1e-4) << "left where it was last placed";
}

// The demo's type file and the frames xplwrite makes for it, read as the game reads them.
TEST_F(FireTest, DemoExplosionsLoad)
{
    std::ifstream list(std::string(VH_SOURCE_DIR) + "/demo/explosions.txt");
    std::string line;
    // Each line that is neither empty nor a # comment is passed as it stands as the arguments of
    // one xplwrite run, after the output folder. A failed run stops the test and shows its
    // command.
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        fs::create_directories(dir / "gfx");
        const std::string command = std::string(VH_BINARY_DIR) + "/xplwrite " + (dir / "gfx").string() + " " + line;
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
    }
    fs::create_directories(dir / "gfx/explos");
    fs::copy_file(std::string(VH_SOURCE_DIR) + "/demo/data/gfx/explos/explos.cfg", dir / "gfx/explos/explos.cfg");
    fireLoadExplosions();
    EXPECT_EQ(fireKindCount(0), 2);
    EXPECT_EQ(fireKindCount(1), 1);
    EXPECT_EQ(fireKindCount(2), 1);
    // The 8-bit modes draw an explosion only through its colour: every sequence of the kind that
    // ships and world objects use has one.
    for (int i = 0; i < fireKindCount(0); ++i) {
        EXPECT_NE(fireKindColour(0, i), 0) << i;
    }
    ASSERT_NE(fireFindExplosion("blast"), nullptr);
    EXPECT_EQ(fireFindExplosion("blast")->frameCount, 12);
    EXPECT_EQ(fireFindExplosion("blast")->frames[0].width, 64);
    EXPECT_EQ(fireFindExplosion("blast")->frames[0].kind, 4);
    // Looks for the prefix that opens the loader's reports on bad colours, bad names and over-long
    // lines.
    EXPECT_EQ(testdebug::text.find("fireLoadExplosions"), std::string::npos) << testdebug::text;
}

TEST_F(FireTest, SoundsAndForceFeedbackAreOffWithoutTheirSubsystems)
{
    const float at[3] = {0, 0, 0};
    EXPECT_EQ(firePlaySound(at, kHere, kHere, kHere, 114), 0);
    // -1 asks for the explosion-sounds setting, which is on by default.
    EXPECT_EQ(firePlaySound(at, kHere, kHere, kHere, -1), 1);
    // The literal doesn't fit a signed 32-bit integer, so it is cast to match the signed, negative
    // result.
    EXPECT_EQ(forceFeedbackInit(), static_cast<int32_t>(0x80004005u));
}

}  // namespace
