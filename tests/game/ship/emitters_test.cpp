/*
 * Checks how marker surfaces on a model become particle and debris emitters, from reading the
 * surface names to the blast when a marked system is destroyed. Two tests feed names straight to
 * the parsers; the rest build small LWOB models, write them to a scratch directory and load them
 * through the engine, so the scan sees bindings made by the real loader. The scan links puff
 * emitters into the point manager's list and hangs a debris emitter on the resource that the
 * marker names. That list, the explosions, the engine callbacks and the captured debug text are
 * global, so the fixture resets them around its tests.
 */
#include "game/ship/emitters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "game/scene/fire.h"
#include "game/scene/lw.h"
#include "game/ship/damage.h"
#include "game/ship/pointmgr.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/engine/engine_files.h"
#include "tests/support/debug_capture.h"
#include "tools/lwowrite/lwob_writer.h"
#include "zwk/debug.h"

namespace {

// A spread takes three digits and may follow the plasma word with or without an underscore, while
// the rate is optional and defaults to 20. Whatever stands before the marker word, such as a
// system binding, is skipped.
TEST(ShipEmitterNamesTest, ParticleDirectionNames)
{
    struct Case {
        const char* name;
        bool ok;
        float spread;
        float rate;
        bool plasma;
    };
    const Case cases[] = {
        {"ParticleDir_045", true, 45.0f, 20.0f, false},
        {"ParticleDir_Plasma_090_010", true, 90.0f, 10.0f, true},
        {"001_Warp_BROKEN!ParticleDir_Plasma120", true, 120.0f, 20.0f, true},
        {"ParticleDir_030_5", true, 30.0f, 20.0f, false},  // a short rate keeps the default
        {"ParticleDir_04", false, 0.0f, 0.0f, false},      // the spread's digits are required
        {"ParticleDir", false, 0.0f, 0.0f, false},
        {"ParticleStart", false, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        ParticleDirName out{};
        EXPECT_EQ(shipParseParticleDir(c.name, &out), c.ok) << c.name;
        // For a refused name just the result counts, so the zeros in those rows are fillers.
        if (c.ok) {
            EXPECT_FLOAT_EQ(out.spreadDegrees, c.spread) << c.name;
            EXPECT_FLOAT_EQ(out.rate, c.rate) << c.name;
            EXPECT_EQ(out.plasma, c.plasma) << c.name;
        }
    }
}

TEST(ShipEmitterNamesTest, DebrisStartNamesGiveSpeedSpreadAndJunk)
{
    // The capture buffer is shared with the other tests, so it is emptied first; the search at the
    // end can then match this test's output alone.
    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    struct Case {
        const char* name;
        float speed;
        float spread;
        // One row per box in the order of the name, with columns for the sizes L, M and S. A count
        // also fills the columns after its own, and the expected values fit a growth of a fifth
        // per column, cut to a whole number and held at 255: 5L gives 5, 6, 7 and 200L gives 200,
        // 240, 255.
        uint8_t junk[3][3];
    };
    const Case cases[] = {
        {"001_Warp_BROKEN!DebrisStart_40_30_5L_0_2S", 40.0f, 30.0f, {{5, 6, 7}, {0, 0, 0}, {0, 0, 2}}},
        {"DebrisStart__12__8!!3m", 12.0f, 8.0f, {{0, 3, 3}, {0, 0, 0}, {0, 0, 0}}},  // runs cut once
        {"DebrisStart_10_5_200L", 10.0f, 5.0f, {{200, 240, 255}, {0, 0, 0}, {0, 0, 0}}},
        // An unknown size letter keeps the previous box's slot.
        {"DebrisStart_1_2_1M_4X", 1.0f, 2.0f, {{0, 1, 1}, {0, 4, 4}, {0, 0, 0}}},
        {"DebrisStart", 0.0f, 0.0f, {}},
    };
    for (const Case& c : cases) {
        // Zeroed first, and the parser's outcome is read from the struct alone: a bare DebrisStart
        // is no error and leaves zeros.
        DebrisStartName out{};
        shipParseDebrisStart(c.name, &out);
        EXPECT_FLOAT_EQ(out.speed, c.speed) << c.name;
        EXPECT_FLOAT_EQ(out.spreadDegrees, c.spread) << c.name;
        for (int box = 0; box < 3; ++box) {
            for (int slot = 0; slot < 3; ++slot) {
                EXPECT_EQ(out.junk[box][slot], c.junk[box][slot]) << c.name << " box " << box << " slot " << slot;
            }
        }
    }
    // The unknown letter is reported, yet its count is still kept, as the 4s in that case's second
    // row show.
    EXPECT_NE(testdebug::text.find("Unrecognized junkbox in [DebrisStart_1_2_1M_4X].\n"), std::string::npos);
    // This test has no fixture to detach the capture for it.
    debug_set_output(nullptr);
}

// A marker: a small triangle whose first corner is the point.
void triangle(lwob::Model& m, uint16_t surface, float x, float y, float z)
{
    // Just the first index is kept: the polygon counts on the next two points being numbered
    // directly after it.
    const uint16_t a = m.addPoint(x, y, z);
    m.addPoint(x + 0.5f, y, z);
    m.addPoint(x, y + 0.5f, z);
    // Adding to a uint16_t gives an int, and a braced list refuses the narrowing without the
    // casts.
    m.addPolygon(surface, {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2)});
}

// One model part written as a LightWave object and read by the model loader, so that the marker
// surfaces' names give their polygons the system bindings; a ship with Hull and, below
// Engineering, Warp.
class ShipEmittersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        testfiles::install();
        // With a divisor of 1 the loaded corners keep the coordinates they were written with,
        // which the expected positions below depend on.
        objSetUnitDivisor(1);
        dir_ = testfiles::scratch("ship_emitters");
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        pointmgrReset();
        std::snprintf(ship_.name, sizeof ship_.name, "Kite");
        hull_ = resourceNew("Hull", kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
        engineering_ = resourceNew("Engineering", kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
        warp_ = resourceNew("Warp", kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
        // Warp hangs under Engineering and is left out of tops_, so a marker bound to it can be
        // resolved only by searching the subtrees.
        resourceAddSubresource(engineering_, warp_);
        tops_[0] = hull_;
        tops_[1] = engineering_;
        for (Resource* r : {hull_, engineering_, warp_}) {
            r->ship = &ship_;
        }
        // The ship borrows the fixture's array, and the count of 2 covers the top-level systems
        // alone.
        ship_.resources = tops_;
        ship_.resourceCount = 2;
    }
    void TearDown() override
    {
        // Emitters point at parts and at the ship's model, so they go before those objects are
        // freed.
        pointmgrFreeAll();
        fireClearExplosions();
        // warp_ is not freed by name, since it belongs to engineering_ as a subresource.
        resourceFree(hull_);
        resourceFree(engineering_);
        for (Object3D* p : parts_) {
            objFree(p);
        }
        // Still null in tests that never call modelSet.
        objFree(ship_.model);
        debug_set_output(nullptr);
        engineResetCallbacks();
    }
    Object3D* load(const lwob::Model& model)
    {
        // Numbering the files by the parts loaded so far gives a second model in the same test its
        // own path: part0.lwo, then part1.lwo.
        const std::string path = dir_ + "/part" + std::to_string(parts_.size()) + ".lwo";
        testfiles::writeFile(path, lwob::bytes(model));
        Object3D* part = objLoadModel(path.c_str(), 0, 0, 0);
        // The fixture owns the part from here on and frees it in TearDown, so tests must not free
        // it themselves.
        parts_.push_back(part);
        return part;
    }
    // One model set of the given part.
    void modelSet(Object3D* part)
    {
        objects_[0] = part;
        anim_.objects = objects_;
        anim_.objectCount = 1;
        anim_.root = part;
        levels_[0] = &anim_;
        ship_.modelLevels = levels_;
        ship_.modelLevelCount = 1;
        ship_.animatedModel = &anim_;
        // The ship's model is a separate empty object, not the part. Call this once per test,
        // because a second call would drop the earlier object unfreed.
        ship_.model = objNew();
    }
    int emitterCount() const
    {
        // Counts the whole global list, whichever ship or part the emitters belong to.
        int n = 0;
        for (const PuffEmitter* e = pointmgrEmitters(); e != nullptr; e = e->next) {
            ++n;
        }
        return n;
    }

    std::string dir_;
    Ship ship_{};
    Resource* hull_ = nullptr;
    Resource* engineering_ = nullptr;
    Resource* warp_ = nullptr;
    Resource* tops_[2] = {};
    std::vector<Object3D*> parts_;
    Object3D* objects_[1] = {};
    SceneAnimation anim_{};
    SceneAnimation* levels_[1] = {};
};

// An engine: a red start with two direction surfaces of its binding and one of another system's.
lwob::Model engine()
{
    lwob::Model m;
    m.addBox(m.addSurface("hull"), 0, 0, 0, 2, 2, 2);
    const uint16_t start = m.addSurface("ParticleStart");
    const uint16_t glow = m.addSurface("ParticleDir_045");
    const uint16_t vent = m.addSurface("ParticleDir_Plasma_090_010");
    // The prefix binds this direction to Warp while the start has no binding, so the two must not
    // pair.
    const uint16_t other = m.addSurface("001_Warp_BROKEN!ParticleDir_030");
    m.describe("ParticleStart").colour(255, 128, 0);
    triangle(m, start, 0, 0, -2);
    triangle(m, glow, 0, 0, -4);
    triangle(m, vent, 0, 1, -2);
    triangle(m, other, 0, 0, -6);
    return m;
}

TEST_F(ShipEmittersTest, ParticleStartsPairWithTheDirectionsOfTheirBinding)
{
    Object3D* part = load(engine());
    ASSERT_NE(part, nullptr);
    // Particle emitters need no ship: they are made all the same, with a null ship pointer.
    shipScanEmitters(nullptr, part);
    ASSERT_EQ(emitterCount(), 2) << "the Warp-bound direction belongs to no start of its binding";
    // Newest first: the plasma vent was paired second.
    const PuffEmitter* vent = pointmgrEmitters();
    const PuffEmitter* glow = vent->next;
    EXPECT_EQ(vent->flags, uint32_t{kEmitterActive | kEmitterOnPolygon | kEmitterPlasma});
    // The 10 in the name is stored as 5 here, while the plain direction's default of 20 is stored
    // as 40.
    EXPECT_FLOAT_EQ(vent->rate, 5.0f);
    EXPECT_EQ(vent->lifetime, 3000);
    // Lifetime and fade belong together: with lifetimes in milliseconds, 3 s at -1/3 and 1.5 s at
    // -2/3 both take away one full unit of intensity.
    EXPECT_FLOAT_EQ(vent->intensityRate, -0.33333334f);
    // The name gives degrees and the emitter keeps radians; the factor is pi / 180.
    EXPECT_NEAR(vent->spread, 90.0f * 0.017453293f, 1e-6f);
    EXPECT_EQ(glow->flags, uint32_t{kEmitterActive | kEmitterOnPolygon});
    EXPECT_FLOAT_EQ(glow->rate, 40.0f);
    EXPECT_EQ(glow->lifetime, 1500);
    EXPECT_FLOAT_EQ(glow->intensityRate, -0.6666667f);
    EXPECT_NEAR(glow->spread, 45.0f * 0.017453293f, 1e-6f);
    // From the start's first corner, five times the way to the direction's first corner.
    EXPECT_FLOAT_EQ(glow->start[2], -2.0f);
    // The first corners lie at z -2 and -4, so the vector is (-4 - -2) * 5 = -10, while the
    // direction is the same line at unit length. The vent's corner is 1 higher than the start,
    // which gives 5.
    EXPECT_FLOAT_EQ(glow->vector[2], -10.0f);
    EXPECT_FLOAT_EQ(glow->direction[2], -1.0f);
    EXPECT_FLOAT_EQ(vent->vector[1], 5.0f);
    EXPECT_FLOAT_EQ(glow->colour[0], 1.0f);
    EXPECT_NEAR(glow->colour[1], 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(glow->colour[2], 0.0f);
    EXPECT_EQ(glow->part, part);
    EXPECT_EQ(glow->ship, nullptr);
    EXPECT_NE(testdebug::text.find("Plasma emitter found.\n"), std::string::npos);
}

// Walks through three ways emitters leave the list: replaced by a refresh, freed for their ship,
// and dropped when the ship's model goes.
TEST_F(ShipEmittersTest, RefreshingMakesTheShipsEmittersOnceAndFreeingTheShipsTakesThem)
{
    modelSet(load(engine()));
    shipRefreshEmitters(&ship_);
    shipRefreshEmitters(&ship_);
    EXPECT_EQ(emitterCount(), 2) << "a refresh replaces the ship's emitters";
    EXPECT_EQ(pointmgrEmitters()->ship, &ship_);
    EXPECT_EQ(pointmgrEmitters()->shipModel, ship_.model);
    pointmgrFreeShipEmitters(&ship_);
    EXPECT_EQ(emitterCount(), 0);
    shipRefreshEmitters(&ship_);
    // This just tells the point manager that the model is going; the object itself stays allocated
    // until TearDown frees it.
    pointmgrObjectFreed(ship_.model);
    EXPECT_EQ(emitterCount(), 0) << "the model's emitters go with it";
}

// A Warp marker on the hull: where the Warp's debris flies from.
lwob::Model warpMarker(const char* start, const char* dir)
{
    lwob::Model m;
    m.addBox(m.addSurface("hull"), 0, 0, 0, 2, 2, 2);
    triangle(m, m.addSurface(start), 1, 0, 0);
    triangle(m, m.addSurface(dir), 3, 0, 0);
    return m;
}

TEST_F(ShipEmittersTest, DebrisMarkersGoToTheSystemTheyName)
{
    Object3D* part =
        load(warpMarker("001_Warp_BROKEN!DebrisStart_40_30_5L_0_2S", "001_Warp_BROKEN!DebrisDir"));
    shipScanEmitters(&ship_, part);
    EXPECT_EQ(emitterCount(), 0);
    // The parent must stay empty, or the marker was given to the wrong level of the tree.
    EXPECT_EQ(engineering_->effectLocation, nullptr);
    const DebrisEmitter* e = warp_->effectLocation;
    ASSERT_NE(e, nullptr) << "found inside Engineering's subtree";
    EXPECT_EQ(e->part, part);
    // The 40 in the name is stored as 20.
    EXPECT_FLOAT_EQ(e->speed, 20.0f);
    EXPECT_NEAR(e->spread, 30.0f * 0.017453293f, 1e-6f);
    EXPECT_FLOAT_EQ(e->position[0], 1.0f);
    // The plain difference of the first corners, 3 - 1 = 2. Unlike a puff emitter's direction it
    // is not brought to unit length.
    EXPECT_FLOAT_EQ(e->direction[0], 2.0f);
    const uint8_t junk[3][3] = {{5, 6, 7}, {0, 0, 0}, {0, 0, 2}};
    EXPECT_EQ(std::memcmp(e->junk, junk, sizeof junk), 0);
    // A second scan replaces the emitter; the first is freed (LeakSanitizer watches).
    shipScanEmitters(&ship_, part);
    EXPECT_NE(warp_->effectLocation, nullptr);
}

// Two ways to get nothing: a marker whose name binds it to no system, and a bound marker scanned
// without a ship in which to look the system up. Both are reported in the debug text.
TEST_F(ShipEmittersTest, DebrisMarkersWithoutASystemOrAShipMakeNothing)
{
    Object3D* bare = load(warpMarker("DebrisStart_40_30_5L", "DebrisDir"));
    shipScanEmitters(&ship_, bare);
    EXPECT_NE(testdebug::text.find("***   ERROR   *** Debris emitter associated with non-broken resource.\n"
                                   "(Surface DebrisStart_40_30_5L).\n"),
              std::string::npos);
    Object3D* bound = load(warpMarker("001_Warp_BROKEN!DebrisStart_40_30_5L", "001_Warp_BROKEN!DebrisDir"));
    shipScanEmitters(nullptr, bound);
    EXPECT_EQ(warp_->effectLocation, nullptr);
    EXPECT_EQ(hull_->effectLocation, nullptr);
    EXPECT_NE(testdebug::text.find("on a model without a ship"), std::string::npos);
}

TEST_F(ShipEmittersTest, DestroyingAMarkedSystemBlastsAndThrowsItsJunk)
{
    Object3D* part = load(warpMarker("001_Warp_BROKEN!DebrisStart_40_30_5L_0_2S", "001_Warp_BROKEN!DebrisDir"));
    modelSet(part);
    shipScanEmitters(&ship_, part);
    // The explosion list is global, so the checks compare against its count at this point.
    const int before = fireExplosionCount();
    // The control case: the same call with the explode argument set, on a system without a debris
    // emitter.
    resourceDestroy(hull_, 1);
    EXPECT_EQ(fireExplosionCount(), before) << "the hull has no marker";
    resourceDestroy(warp_, 1);
    EXPECT_EQ(fireExplosionCount(), before + 1);
    // The ship has no junk: each class with pieces to throw says so, the empty ones stay quiet.
    size_t complaints = 0;
    // Each search resumes one character past the last match, so no message is counted twice.
    for (size_t at = testdebug::text.find("has a debris emitter but no debris"); at != std::string::npos;
         at = testdebug::text.find("has a debris emitter but no debris", at + 1)) {
        ++complaints;
    }
    // The marker's table is {5, 6, 7}, {0, 0, 0}, {0, 0, 2}, which has four entries above zero.
    EXPECT_EQ(complaints, 4u);
    EXPECT_EQ(part->parent, nullptr) << "the parts hang loose again";
    // Brought back first, so that the next call destroys a working system and the unchanged count
    // can be put down to the 0 argument.
    resourceRestore(warp_);
    resourceDestroy(warp_, 0);
    EXPECT_EQ(fireExplosionCount(), before + 1) << "no blast without explode";
}

}  // namespace
