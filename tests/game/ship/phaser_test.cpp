/*
 * Tests beam weapons from the shot to the quads that are drawn. The fixture puts a gunner at z 0
 * and a target at z 300; firing links a beam into a global list, collisionPassBeams cuts it at
 * what it hits and deals the damage, and phaserUpdateAll moves, holds or ends it, so the order of
 * those two calls matters throughout. Further tests cover the pool of freed beams, the texture
 * list read from phasrtex.dat, the list's version number, the death of a ship and hull sparks. The
 * last one needs no ships and checks the view-space layout alone.
 */
#include "game/ship/phaser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/viewport.h"
#include "game/shell/view.h"
#include "game/ship/pointmgr.h"
#include "zwk/screen.h"
#include "game/base/clock.h"
#include "game/ship/collision_pass.h"
#include "tests/game/ship/weapon_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_scene.h"
#include "game/base/datafile.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

class PhaserBeamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        testclock::install(1000);
        // A fixed frame time makes the growth of a beam per update the same on every run.
        mainSetFrameMs(16);
        debug_set_output(testdebug::capture);
        // Capture has to be on and the text empty before phaserInit, because a later test looks
        // for the warning that phaserInit logs.
        testdebug::text.clear();
        phaserInit();
        gunner_ = weapontest::makeArmed("Gunner", 0.0f);
        mount_ = weapontest::addMount(gunner_, 0, "Phaser1", 0x80, weaponFireBeam);
        target_ = weapontest::makeArmed("Target", 300.0f);
    }
    void TearDown() override
    {
        weapontest::freeWorld({&gunner_, &target_});
        debug_set_output(nullptr);
    }
    // Without a target the shot goes straight ahead; otherwise it points to three coordinates of
    // the spot aimed at.
    PhaserBeam* fire(const float* target = nullptr) { return weapontest::fireBeam(gunner_, mount_, target); }

    weapontest::Armed gunner_;
    weapontest::Armed target_;
    WeaponMount* mount_ = nullptr;
};

TEST_F(PhaserBeamTest, ABoltEndsOnTheUpdateAfterItsHit)
{
    PhaserBeam* bolt = fire();
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->flags & (kBeamBolt | kBeamContinuous), kBeamBolt);
    EXPECT_FLOAT_EQ(bolt->length, 800.0f);
    // The beam leaves the gunner at z 11, so an uncut bolt of 800 ends at 811.
    EXPECT_FLOAT_EQ(bolt->end[2], 11.0f + 800.0f);
    EXPECT_FLOAT_EQ(bolt->strength, 50.0f) << "the arc group's output";
    collisionPassBeams();
    // Passes when either of the two flags is set.
    EXPECT_NE(bolt->flags & (kBeamHit | kBeamDamageDealt), 0u);
    EXPECT_NEAR(bolt->end[2], 290.0f, 0.01f) << "cut at the hull's front face";
    EXPECT_NEAR(weapontest::hullLoss(target_), 50.0f, 0.01f);
    // A second pass with no update between them meets the same bolt again; the damage must not be
    // dealt twice.
    collisionPassBeams();
    EXPECT_NEAR(weapontest::hullLoss(target_), 50.0f, 0.01f) << "a beam deals its damage once";
    // The hit leaves the bolt in the list, and it is this update that removes it.
    phaserUpdateAll();
    EXPECT_EQ(phaserCount(), 0);
}

TEST_F(PhaserBeamTest, AContinuousBeamRunsOnToFiveHundredBeyondItsTargetAndHolds)
{
    // This bank flag makes the next shot a continuous beam instead of a bolt.
    gunner_.ship->banks[0].flags |= 0x10;  // "NotBolt"
    const float point[3] = {0.0f, 0.0f, 1000.0f};
    PhaserBeam* beam = fire(point);
    ASSERT_NE(beam, nullptr);
    // A continuous beam starts 10 long and grows with each update, while a bolt has its full
    // length at once.
    EXPECT_FLOAT_EQ(beam->length, 10.0f);
    float last = beam->end[2];
    int frames = 0;
    // The limit of 50 frames makes the test fail rather than hang if the beam never locks.
    while ((beam->flags & kBeamLocked) == 0 && frames < 50) {
        phaserUpdateAll();
        EXPECT_GE(beam->end[2], last) << frames;
        last = beam->end[2];
        ++frames;
    }
    ASSERT_NE(beam->flags & kBeamLocked, 0u);
    EXPECT_NE(beam->flags & kBeamReached, 0u);
    EXPECT_GE(beam->end[2], 1500.0f) << "the frame that locks it may run past";
    // The locking frame may overshoot. The next update sets the end to the aimed 1000 plus 500,
    // and the one after shows that it stays there.
    phaserUpdateAll();
    EXPECT_FLOAT_EQ(beam->end[2], 1500.0f);
    phaserUpdateAll();
    EXPECT_FLOAT_EQ(beam->end[2], 1500.0f);
    // The length runs from the muzzle at z 11, not from the ship's centre.
    EXPECT_FLOAT_EQ(beam->length, 1500.0f - 11.0f);
    EXPECT_EQ(phaserCount(), 1);
    // The beam follows the ship: turned away past its arc, the beam breaks.
    matRotationY(gunner_.ship->model->orientation, 1.0f);
    phaserUpdateAll();
    EXPECT_EQ(phaserCount(), 0);
}

TEST_F(PhaserBeamTest, AShieldWeaponSplitsOverTheFacings)
{
    weapontest::addShields(target_, 100.0f);
    target_.ship->shieldFacings[3]->charge = 40.0f;  // the weakest
    const float start[3] = {0.0f, 0.0f, 0.0f};
    const float along[3] = {0.0f, 0.0f, 1.0f};
    float distance = 0.0f;
    // Struck on the hull, it still strikes the facings.
    EXPECT_EQ(phaserHitShip(target_.ship, target_.ship->model, gunner_.ship, start, along, 1000.0f, 50.0f, 1.0f, 2,
                            0, &distance, kBeamShieldWeapon),
              2);
    for (int i = 0; i < kShieldFacings; ++i) {
        // Of the 50 dealt, the weakest facing takes 25, from 40 down to 15, and the others lose 5
        // each.
        EXPECT_NEAR(target_.ship->shieldFacings[i]->charge, i == 3 ? 15.0f : 95.0f, 1e-3f) << i;
    }
    // All of the damage went to the shields, even though the ray met the hull.
    EXPECT_EQ(weapontest::hullLoss(target_), 0.0f);
}

// The pool has an upper limit: of 18 beams freed, 17 are kept for reuse.
TEST_F(PhaserBeamTest, FreedBeamsFillThePoolToSeventeen)
{
    PhaserBeam* beams[18];
    for (PhaserBeam*& b : beams) {
        b = phaserCreate(mount_);
        ASSERT_NE(b, nullptr);
        // Creating a beam does not put it into the list; linking is a separate step, and
        // phaserCount counts the list.
        phaserLink(b);
    }
    EXPECT_EQ(phaserCount(), 18);
    for (PhaserBeam* b : beams) {
        phaserFree(b);
    }
    EXPECT_EQ(phaserCount(), 0);
    EXPECT_EQ(phaserPoolCount(), 17);
    PhaserBeam* again = phaserCreate(mount_);
    EXPECT_EQ(phaserPoolCount(), 16) << "a new beam comes from the pool";
    // Linked so that the beam is in the list at the end of the test and not left loose.
    phaserLink(again);
}

// Spaces, tabs, colons and line ends all separate tokens. After the name come up to three pairs of
// image and alpha names; a token without its partner and anything past the third pair are dropped.
// A line with no token gives 0.
TEST_F(PhaserBeamTest, TheTextureListLinesAreCutIntoTheirTokens)
{
    struct Case {
        const char* line;
        int result;
        const char* name;
        int pairs;
        const char* lastAlpha;
    };
    const Case cases[] = {
        {"Phaser: beam.pcx beama.pcx\n", 1, "Phaser", 1, "beama.pcx"},
        {"Disruptor\tb.pcx:ba.pcx s.pcx sa.pcx e.pcx ea.pcx extra\r\n", 1, "Disruptor", 3, "ea.pcx"},
        {"Odd b.pcx ba.pcx s.pcx\n", 1, "Odd", 1, "ba.pcx"},
        {" \t: \r\n", 0, nullptr, 0, nullptr},
        {"", 0, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        PhaserTextureLine line;
        ASSERT_EQ(phaserParseTextureLine(c.line, &line), c.result) << c.line;
        // A refused line has no name or pairs to compare.
        if (c.result == 0) {
            continue;
        }
        EXPECT_STREQ(line.name, c.name);
        EXPECT_EQ(line.pairs, c.pairs);
        // The pair count is also the way to the last pair: with 3 pairs, its alpha name is at
        // index 2.
        EXPECT_STREQ(line.alpha[c.pairs - 1], c.lastAlpha);
    }
    const std::string longLine(400, 'x');
    PhaserTextureLine line;
    EXPECT_EQ(phaserParseTextureLine(longLine.c_str(), &line), 1);
    EXPECT_EQ(std::string(line.name).size(), 255u) << "a line is at most 255 characters";
}

TEST_F(PhaserBeamTest, AMissingTextureListWarnsAndBeamsStillStrike)
{
    // This was logged by phaserInit in SetUp, where no list could be opened.
    EXPECT_NE(testdebug::text.find("***   Warning   ***  Unable to open phasrtex.dat."), std::string::npos);
    // The message speaks of a default, but with an empty list there is none and the result is
    // null.
    EXPECT_EQ(phaserFindTexture("Phaser"), nullptr);
    EXPECT_NE(testdebug::text.find("Phaser object Phaser not found, returning default."), std::string::npos);
    PhaserBeam* bolt = fire();
    ASSERT_NE(bolt, nullptr);
    // A beam without a texture still flies and deals damage; the hit does not depend on its
    // images.
    EXPECT_EQ(bolt->texture, nullptr);
    collisionPassBeams();
    EXPECT_GT(weapontest::hullLoss(target_), 0.0f);
}

TEST_F(PhaserBeamTest, TheTextureListIsNewestFirstAndItsLastLineIsTheDefault)
{
    const std::filesystem::path dir = testtmp::freshDir("phasrtex");
    // The blank line between the entries must not become an entry of its own.
    testtmp::writeFile(dir / "patch" / "phasrtex.dat", "Phaser: beam.pcx beama.pcx\n\nDisruptor b.pcx ba.pcx s.pcx sa.pcx\n");
    ASSERT_TRUE(testtmp::openPatchDatabase(dir));
    phaserInit();
    // The entries stay usable after the database is closed, so the lookups below run without it.
    db_shutdown();
    mainResolvePathReset();
    // The lookup ignores case: "phaser" finds "Phaser".
    PhaserTexture* first = phaserFindTexture("phaser");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name, "Phaser");
    PhaserTexture* fallback = phaserFindTexture("Lance");
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->name, "Disruptor") << "the file's last line";
    // Entries are put in at the head, so the last line read comes first and also serves as the
    // default.
    EXPECT_EQ(fallback->next, first);
    EXPECT_EQ(first->quadCount, 2) << "no glow texture was found";
    EXPECT_EQ(phaserFindTexture(""), fallback);
}

// The list is read anew each time space is entered: a beam takes its entry from the present list
// by its bank's name, whatever the bank kept from before (a ship loaded before the list was).
TEST_F(PhaserBeamTest, ABeamFindsItsTextureInThePresentList)
{
    const std::filesystem::path dir = testtmp::freshDir("phasrtex_again");
    // Phaser is on the last line and is therefore the default, so finding Disruptor below proves a
    // match by name.
    testtmp::writeFile(dir / "patch" / "phasrtex.dat", "Disruptor b.pcx ba.pcx\nPhaser: beam.pcx beama.pcx\n");
    WeaponBank& bank = gunner_.ship->banks[0];
    // Leaves the bank with the null it would have kept from before the list was read.
    bank.beamTexture = phaserFindTexture("Disruptor");
    EXPECT_EQ(bank.beamTexture, nullptr) << "no list yet";
    std::snprintf(bank.kindName, sizeof bank.kindName, "disruptor");
    ASSERT_TRUE(testtmp::openPatchDatabase(dir));
    phaserInit();
    db_shutdown();
    mainResolvePathReset();
    PhaserBeam* beam = fire();
    ASSERT_NE(beam, nullptr);
    ASSERT_NE(beam->texture, nullptr);
    EXPECT_STREQ(beam->texture->name, "Disruptor");
    // Firing also writes the entry it found back into the bank.
    EXPECT_EQ(bank.beamTexture, beam->texture);
    std::snprintf(bank.kindName, sizeof bank.kindName, "Lance");
    beam = fire();
    ASSERT_NE(beam->texture, nullptr);
    EXPECT_STREQ(beam->texture->name, "Phaser") << "an unknown name takes the default entry";
}

// A copy of the beam list is current while the list's version holds: every change a copy reads
// (a beam linked, moved, cut short by a hit or freed) moves the version on, and reading it alone
// does not.
TEST_F(PhaserBeamTest, TheListVersionMovesOnWithEveryChangeACopyReads)
{
    uint32_t version = phaserListVersion();
    // Compares with the version seen at the previous call and then remembers the new one, so a
    // check covers just the steps since the check before it.
    const auto changed = [&version]() {
        const uint32_t now = phaserListVersion();
        const bool moved = now != version;
        version = now;
        return moved;
    };
    EXPECT_FALSE(changed()) << "read alone";
    PhaserBeam* bolt = fire();
    ASSERT_NE(bolt, nullptr);
    EXPECT_TRUE(changed()) << "linked";
    collisionPassBeams();
    // Makes sure the bolt really was cut, or the next check would not be about a hit.
    ASSERT_NE(bolt->flags & kBeamHit, 0u);
    EXPECT_TRUE(changed()) << "cut short at the hull";
    gunner_.ship->banks[0].flags |= 0x10;
    PhaserBeam* ray = fire();
    ASSERT_NE(ray, nullptr);
    EXPECT_TRUE(changed()) << "a second linked";
    phaserUpdateAll();
    EXPECT_TRUE(changed()) << "moved, the bolt ended";
    phaserFree(ray);
    EXPECT_TRUE(changed()) << "freed";
    EXPECT_FALSE(changed());
}

TEST_F(PhaserBeamTest, ADeadShipsBeamsEndOrFlyOn)
{
    PhaserBeam* bolt = fire();
    gunner_.ship->banks[0].flags |= 0x10;
    PhaserBeam* ray = fire();
    ASSERT_NE(bolt, ray);
    // Set by hand, so that the target's death has a pointer to clear.
    bolt->lastPassed = target_.ship;
    phaserShipDied(gunner_.ship);
    EXPECT_EQ(phaserCount(), 1) << "the continuous beam ended with its ship";
    EXPECT_EQ(phaserNext(nullptr), bolt);
    // The bolt outlives its gunner, so the pointers to the ship and to its mount are both cleared.
    EXPECT_EQ(bolt->ship, nullptr);
    EXPECT_EQ(bolt->mount, nullptr) << "the mount went with its ship";
    // Updating and drawing must cope with a beam that has no ship or mount; getting through both
    // calls is the check.
    phaserUpdateAll();
    phaserDrawAll();
    phaserShipDied(target_.ship);
    EXPECT_EQ(bolt->lastPassed, nullptr);
}



// With a screen and a 3D view, a beam's hull hit throws sparks from 5 units out along the struck
// face's normal: a burst of 24 for a bolt, one a frame for a continuous beam.
TEST_F(PhaserBeamTest, HullHitsThrowSparks)
{
    testscreen::ScreenScene scene;
    scene.Start("phaser_sparks");
    Object3D* camera = objNew();
    viewportSetCamera(mainAttach3DView(0, 0, 0, 640, 480), camera);
    pointmgrReset();
    // Counts the live points and checks each on the way. The hull's front face is at z 290, so 5
    // units out is 285, and a negative z velocity leads back toward the gunner.
    const auto sparks = [] {
        int n = 0;
        for (const PuffPoint* p = pointmgrPoints(); p != nullptr; p = p->next) {
            EXPECT_NEAR(p->position[2], 285.0f, 0.01f);
            EXPECT_NEAR(p->velocity[2], -50.0f, 0.01f) << "out of the front face";
            EXPECT_GE(p->lifetime, 750);
            EXPECT_LE(p->lifetime, 1500);
            ++n;
        }
        return n;
    };
    fire();
    collisionPassBeams();
    EXPECT_EQ(sparks(), 24);
    // Ends the bolt, and the reset then clears its sparks, so the counts for the continuous beam
    // start from zero.
    phaserUpdateAll();
    pointmgrReset();
    gunner_.ship->banks[0].flags |= 0x10;  // "NotBolt"
    const float point[3] = {0.0f, 0.0f, 300.0f};
    PhaserBeam* ray = fire(point);
    // The beam has to grow before it reaches the hull. The loop stops on the pass that sets the
    // hit flag, so exactly one sparking pass has run by then.
    for (int i = 0; i < 30 && (ray->flags & kBeamHit) == 0; ++i) {
        phaserUpdateAll();
        collisionPassBeams();
    }
    ASSERT_NE(ray->flags & kBeamHit, 0u);
    EXPECT_EQ(sparks(), 1);
    phaserUpdateAll();
    collisionPassBeams();
    EXPECT_EQ(sparks(), 2) << "a held beam keeps sparking, though it deals its damage once";
    phaserShutdown();
    EXPECT_EQ(pointmgrPoints(), nullptr) << "the sparks went with their images";
    pointmgrFreeAll();
    scene.Stop();
    // The 3D view was given this camera, so it is freed after the scene has stopped.
    objFree(camera);
}

// The view-space layout of the beams' quads: near clipping, body widths, bolt stretch and glows.
TEST(PhaserViewTest, QuadsAreLaidOutInViewSpace)
{
    mathInitTables();
    phaserInit();
    PhaserTexture endGlow{};
    // The layout only asks whether a glow texture is present, so any non-null pointer will do. It
    // points to no image and must not be drawn with.
    endGlow.textures[2] = reinterpret_cast<void*>(1);
    PhaserTexture startGlowOnly{};
    startGlowOnly.textures[1] = reinterpret_cast<void*>(1);
    const auto width = [](const PhaserViewQuads& q, int quad) {
        // In a body quad the points 0 and 3 lie across the beam, and 0 and 1 along it.
        return vecDistance(q.points[4 * quad], q.points[4 * quad + 3]);
    };
    const auto along = [](const PhaserViewQuads& q) { return vecDistance(q.points[0], q.points[1]); };
    const auto glowHalf = [](const PhaserViewQuads& q, int first) {
        return 0.5f * vecDistance(q.points[first], q.points[first + 1]);
    };
    struct Case {
        const char* name;
        uint32_t flags;
        PhaserTexture* texture;
        int32_t elapsed;
        Vec3 start, end;
        int shown;
        // A negative nearest and an endGlowHalf of 0 mean that the value is not checked. The
        // start's alpha falls with the elapsed time as 1 - elapsed / 2000, down to 0: 0.75 at 500,
        // 0.5 at 1000 and 0 at 4000.
        float width0, width1, along, nearest, startAlpha, endGlowHalf;
        int glows;  // 1 the end glow shows, 2 the start glow shows
    };
    const float w1 = 2.890625f;
    // Continuous beams are cut at depth 8: from 20 to -20 leaves 12. Bolts are cut at 160 and
    // stretched by 4, half their width, at an uncut end: from 400 to -400 leaves 240 + 4 = 244,
    // while the slanted one is 500 long and gains 8. The end glow reaches full size at 4000, so at
    // 1000 it has a quarter of it.
    const Case cases[] = {
        {"wholly nearer than 8", kBeamContinuous, &endGlow, 0, {0, 0, 1}, {0, 0, 7}, 0, 0, 0, 0, 0, 0, 0, 0},
        {"near part cut away", kBeamContinuous, &endGlow, 0, {0, 0, -92}, {0, 0, 108}, 1, 2.3125f, w1, 100.0f, 8.0f,
         1.0f, 0.0f, 1},
        {"end behind the eye", kBeamContinuous, &endGlow, 0, {0, 0, 20}, {0, 0, -20}, 1, 2.3125f, w1, 12.0f, 8.0f,
         1.0f, 0.0f, 2},
        {"bleed-through widths", kBeamContinuous | kBeamBleedThrough, &endGlow, 1000, {0, 0, 50}, {0, 0, 150}, 1, w1,
         3.4882813f, 100.0f, 50.0f, 0.5f, 3.4882813f * 0.25f * 750.0f, 3},
        {"end glow grown", kBeamContinuous, &endGlow, 4000, {0, 0, 50}, {0, 0, 150}, 1, 2.3125f, w1, 100.0f, 50.0f,
         0.0f, w1 * 750.0f, 3},
        {"start glow only", kBeamContinuous, &startGlowOnly, 500, {0, 0, 50}, {0, 0, 150}, 1, 2.3125f, w1, 100.0f,
         50.0f, 0.75f, w1 * 1.4142135f, 3},
        {"bolt across the view", kBeamBolt, &endGlow, 0, {-400, 0, 1000}, {400, 0, 1000}, 1, 8.0f, 8.0f,
         800.0f + 8.0f, -1.0f, 1.0f, 0.0f, 0},
        {"bolt through the eye cut at 160", kBeamBolt, &endGlow, 0, {0, 0, 400}, {0, 0, -400}, 1, 8.0f, 8.0f,
         244.0f, 160.0f, 1.0f, 0.0f, 0},
        {"bolt wholly nearer than 160", kBeamBolt, &endGlow, 0, {0, 0, 150}, {0, 0, 100}, 0, 0, 0, 0, 0, 0, 0, 0},
        {"bolt at a slant", kBeamBolt, nullptr, 0, {0, 0, 1000}, {0, 300, 1400}, 1, 8.0f, 8.0f, 500.0f + 8.0f,
         -1.0f, 1.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        PhaserBeam beam{};
        beam.flags = c.flags;
        beam.texture = c.texture;
        beam.elapsed = c.elapsed;
        PhaserViewQuads q{};
        ASSERT_EQ(phaserLayOutView(&beam, c.start, c.end, &q), c.shown) << c.name;
        // A beam that is not shown has no quads worth checking.
        if (c.shown == 0) {
            continue;
        }
        EXPECT_NEAR(width(q, 0), c.width0, 1e-3f) << c.name;
        EXPECT_NEAR(width(q, 1), c.width1, 1e-3f) << c.name;
        EXPECT_NEAR(along(q), c.along, 0.05f) << c.name;
        float nearest = 1e30f;
        // Points 0 to 7 are the two body quads; the end glow follows at 8 to 11 and the start glow
        // at 12 to 15.
        for (int i = 0; i < 8; ++i) {
            nearest = q.points[i].z < nearest ? q.points[i].z : nearest;
        }
        if (c.nearest >= 0.0f) {
            EXPECT_NEAR(nearest, c.nearest, 1e-3f) << c.name;
        }
        EXPECT_NEAR(q.startAlpha, c.startAlpha, 1e-5f) << c.name;
        if (c.endGlowHalf > 0.0f) {
            // The tolerance scales with the size, because a fully grown glow measures more than
            // 2000.
            EXPECT_NEAR(glowHalf(q, 8), c.endGlowHalf, c.endGlowHalf * 1e-4f) << c.name;
        }
        for (int glow = 0; glow < 2; ++glow) {
            const bool shows = (c.glows & (1 << glow)) != 0;
            const float depth = glow == 0 ? c.end.z : c.start.z;
            for (int i = 8 + 4 * glow; i < 12 + 4 * glow; ++i) {
                // A glow that shows lies flat at the depth of its own end of the beam; a depth of
                // -1 marks one that does not.
                EXPECT_FLOAT_EQ(q.points[i].z, shows ? depth : -1.0f) << c.name << ": glow point " << i;
            }
        }
    }
    // Pairs with the phaserInit above, as this test runs without the fixture.
    phaserShutdown();
}

}  // namespace
