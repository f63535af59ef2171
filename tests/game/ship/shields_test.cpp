/*
 * Checks shields in three stages: a hit on a facing and its glow on the bubble, the loading of a
 * bubble with its companion file, and the switching of the shield group. Hits go through
 * shieldAbsorbHit, and what gets past is read back from the hull's lost efficiency. The loader
 * tests write small models and companion files into a scratch directory opened as the database.
 * The group tests call shieldInstall once the ship's pointers are set, then drive it with power
 * passes and queued events. The fixtures that build ships share a fake clock, a fixed frame length
 * and the global ship list, and undo them in teardown.
 */
#include "game/ship/shield.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/base/config.h"
#include "game/shell/main.h"
#include "game/ship/power.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "tests/engine/poly_fixture.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"
#include "tools/lwowrite/lwob_writer.h"
#include "zwk/db.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds a ship with one facing and a hull whose polygons all lead to the hull resource, so that
// whatever a shield lets through ends up in one place where leaked() can measure it.
class ShieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        // Glow times and fading advance by the frame length, so it is fixed at 0.1 s to make the
        // frame counts predictable.
        mainSetFrameMs(100);
        ship_ = testship::makeShip(100.0f);
        hull_ = testship::addTop(ship_, "Hull", 0.0f);
        // The modifier turns leaked points into efficiency: 20 points cost 0.02. It is small
        // enough that even a full 100 point leak costs just 0.1 and never reaches the floor of 0,
        // which would hide part of the leak.
        hull_->damageModifier = 0.001f;
        ship_->hull = hull_;
        facing_ = testship::addTop(ship_, "ShieldFore", 0.0f);
        // No power pass runs in these tests, so the online flag is set by hand.
        facing_->flags |= kResOnline;
        facing_->maxCharge = 200.0f;
        attacker_ = testship::makeShip(10.0f);
        // Every polygon of the hull model belongs to the Hull's area.
        ship_->damageAreas = static_cast<DamageArea*>(std::malloc(sizeof(DamageArea)));
        ship_->damageAreas[0].resources = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
        ship_->damageAreas[0].resources[0] = hull_;
        ship_->damageAreas[0].count = 1;
        ship_->damageAreaCount = 1;
        model_ = polyfixture::makeCube(1.0f);
        for (int i = 0; i < model_->polygonCount; ++i) {
            // The callback slot carries a number here, not a function to call: 1 leads to the only
            // area, which is at index 0.
            objSetPolygonCallback(model_, i, reinterpret_cast<void*>(intptr_t{1}), nullptr);
        }
        ship_->model = model_;
    }
    void TearDown() override
    {
        // The test frees the model itself, so the ship must let go of it before shipFreeAll.
        ship_->model = nullptr;
        objFree(model_);
        shipFreeAll();
        shipReleaseFreed();
        eventQueueFree();
        mainResetFrameState();
        testclock::uninstall();
    }
    // Undoes the modifier: an efficiency of 0.98 gives 0.02 / 0.001 = 20 points. It is only right
    // if efficiency stood at 1 before the hit.
    float leaked() const { return (1.0f - hull_->efficiency) / hull_->damageModifier; }

    Ship* ship_ = nullptr;
    Ship* attacker_ = nullptr;
    Resource* hull_ = nullptr;
    Resource* facing_ = nullptr;
    Object3D* model_ = nullptr;
};

TEST_F(ShieldsTest, ReadinessTurnsHitsAwayTheChargePaysAndTheRestLeaks)
{
    struct Case {
        bool online;
        float output;
        float charge;
        int weak;
        float chargeAfter;
        float leak;
        float delay;
    };
    // Each hit is 100 points. Output is the share turned away, and the charge pays for the rest.
    // In the collapse case 2 points leak first because the facing is weak, which leaves 50 - 2 =
    // 48 to pay. The charge covers 30, the other 18 leak as well, making 20, and recharging is
    // held back by 30.
    const Case cases[] = {
        {true, 1.0f, 50.0f, 0, 50.0f, 0.0f, 0.0f},     // fully ready: nothing costs, nothing leaks
        {true, 0.5f, 150.0f, 0, 100.0f, 0.0f, 0.0f},   // half turned away, the charge pays 50
        {true, 0.5f, 30.0f, 1, 0.0f, 20.0f, 30.0f},    // collapse: 2 + (48 - 30) leaks
        {true, 1.0f, 50.0f, 1, 50.0f, 2.0f, 0.0f},     // weak at full readiness: the base leak
        {false, 1.0f, 50.0f, 0, 50.0f, 100.0f, 0.0f},  // offline: all of it
    };
    const Vec3 point{0.0f, 0.0f, -5.0f};
    const Vec3 direction{0.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        // The hull, the flags, the charge and the delay all carry over from the previous hit, so
        // each case starts by setting them again.
        hull_->efficiency = 1.0f;
        facing_->flags = c.online ? (facing_->flags | kResOnline) : (facing_->flags & ~kResOnline);
        facing_->output = c.output;
        facing_->charge = c.charge;
        facing_->chargeDelay = 0.0f;
        shieldAbsorbHit(facing_, 2, 100.0f, 0, point, direction, 0, attacker_, c.weak, 1);
        EXPECT_NEAR(facing_->charge, c.chargeAfter, 1e-3f) << c.output << " " << c.charge;
        EXPECT_NEAR(leaked(), c.leak, 0.01f) << c.output << " " << c.charge;
        EXPECT_EQ(facing_->chargeDelay, c.delay);
    }
}

// A bubble of the cube's shape with its points dark, as the loader leaves it.
ShieldRecord* makeBubble(Ship* ship)
{
    // The caller owns the record and must pass it to shieldFree. The ship only points at it, so
    // that pointer has to be cleared as well.
    auto* record = new ShieldRecord{};
    record->mesh = polyfixture::makeCube(1.0f);
    // The cube may come without point alphas, and the glow code needs one for each of the 8
    // corners.
    if (record->mesh->pointAlpha == nullptr) {
        record->mesh->pointAlpha = static_cast<float*>(std::calloc(8, sizeof(float)));
    }
    for (int i = 0; i < 8; ++i) {
        record->mesh->pointAlpha[i] = 0.0f;
    }
    record->ship = ship;
    ship->shieldRecord = record;
    return record;
}

TEST_F(ShieldsTest, AHitTheChargePaysForFlaresOnTheBubbleAndFades)
{
    ShieldRecord* bubble = makeBubble(ship_);
    facing_->output = 1.0f;
    facing_->charge = 100.0f;
    shieldAbsorbHit(facing_, 2, 100.0f, 0, Vec3{0, 0, -5}, Vec3{0, 0, 1}, 2, attacker_, 0, 1);
    EXPECT_EQ(shieldGlowCount(bubble), 0) << "all turned away: no flare";
    // Half of the hit now reaches the charge. It costs 50 of the 100 available, so the facing
    // holds and the bubble flares.
    facing_->output = 0.5f;
    shieldAbsorbHit(facing_, 2, 100.0f, 0, Vec3{0, 0, -5}, Vec3{0, 0, 1}, 2, attacker_, 0, 1);
    ASSERT_EQ(shieldGlowCount(bubble), 1);
    EXPECT_EQ(bubble->glows->polygon, 2);

    // 0.1 s frames: the flare's time falls from 3 to 0 in 1.2 s, the points brighten to their
    // cap of 0.5, then fade by 0.125 a second until the glow has nothing left to light.
    float brightest = 0.0f;
    int frames = 0;
    // The limit of 200 frames keeps a glow that never ends from hanging the test; the bounds on
    // the frame count below would then fail.
    for (; frames < 200 && shieldGlowCount(bubble) > 0; ++frames) {
        shieldUpdateGlows(bubble);
        // Index 11 is the twelfth update, 1.2 s in, when the flare's time has just run out. The
        // glow itself must still exist, since its points have yet to fade.
        if (frames == 11) {
            EXPECT_NEAR(bubble->glows->timeLeft, 0.0f, 1e-4f);
        }
        for (int i = 0; i < 8; ++i) {
            brightest = std::max(brightest, bubble->mesh->pointAlpha[i]);
        }
    }
    EXPECT_EQ(brightest, 0.5f);
    // At 0.5 after the flare, a point needs 4 s of fading before the glow ends.
    EXPECT_GT(frames, 12 + 39);
    // Fading 0.5 at 0.125 a second takes 4 s, or 40 frames after the first 12. The window allows
    // for a few frames of rounding either way.
    EXPECT_LT(frames, 12 + 45);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(bubble->mesh->pointAlpha[i], 0.0f);
    }
    // A glow on a polygon the bubble does not have is not started; the sound still plays.
    shieldAddGlow(ship_, 99, -1, 10.0f);
    EXPECT_EQ(shieldGlowCount(bubble), 0);
    // Cleared before the record is freed, so that teardown does not find a dangling pointer on the
    // ship.
    ship_->shieldRecord = nullptr;
    shieldFree(bubble);
}

// Gives each test an empty directory opened as the database, holding one box model with 8 points.
// The companion file is left to the test, as that is what varies.
class ShieldFilesTest : public ::testing::Test {
protected:
    std::filesystem::path dir;

    void SetUp() override
    {
        dir = testtmp::freshDir("shield_files");
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        // Models come through the game's file layer, as in the game.
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        lwob::Model cube;
        cube.describe("Shield");
        cube.addBox(cube.addSurface("Shield"), 0, 0, 0, 10, 10, 10);
        write("bubble.lwb", lwob::bytes(cube));
    }
    void TearDown() override
    {
        // Undone in reverse order: the engine stops using the file layer before the databases
        // behind it are closed.
        engineResetCallbacks();
        db_close_all();
    }

    void write(const char* name, const std::string& bytes)
    {
        std::ofstream(dir / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A companion file: the point count, then per point of each list a count and that many values.
    static std::string sld(int points, int perPoint, int listsOf)
    {
        std::string out{static_cast<char>(points >> 8), static_cast<char>(points)};
        // Numbers are stored high byte first, a count in four bytes and each value in two. One
        // list therefore takes 4 + 2 * perPoint bytes, and sld(8, 3, 16) is 2 + 16 * 10 = 162
        // bytes long. Sixteen lists are list A and list B for 8 points.
        for (int i = 0; i < listsOf; ++i) {
            out += std::string{0, 0, 0, static_cast<char>(perPoint)};
            for (int k = 0; k < perPoint; ++k) {
                out += std::string{0, static_cast<char>(k)};
            }
        }
        return out;
    }
    // The lists of sld(8, 3, 16) with one value changed: the byte at `at` set to `value`.
    static std::string sldWith(size_t at, char value)
    {
        std::string out = sld(8, 3, 16);
        out[at] = value;
        return out;
    }
};

TEST_F(ShieldFilesTest, TheBubbleLoadsOnlyWithListsForEveryPoint)
{
    struct Case {
        const char* what;
        std::string companion;  // empty: no file
        bool loads;
    };
    // Each bad file breaks one rule. Nine points with 18 lists is consistent in itself and fails
    // only against the mesh. Byte 2 is the top byte of the first count, byte 7 the low byte of the
    // first list A value, and the last byte the low byte of the last list B value, where 8 is just
    // past the highest point index, 7.
    const Case cases[] = {
        {"both lists of every point", sld(8, 3, 16), true},
        {"no companion file", "", false},
        {"a point count other than the mesh's", sld(9, 3, 18), false},
        {"lists cut short", sld(8, 3, 15), false},
        {"a list A value past the mesh's polygons", sldWith(7, static_cast<char>(0xFF)), false},
        {"a list B value past the mesh's points", sldWith(sld(8, 3, 16).size() - 1, 8), false},
        {"a list count past the file", sldWith(2, 0x7F), false},
    };
    for (const Case& c : cases) {
        // The previous case's companion would otherwise still be there and make the "no companion
        // file" case load.
        std::filesystem::remove(dir / "bubble.sld");
        if (!c.companion.empty()) {
            write("bubble.sld", c.companion);
        }
        ShieldRecord* record = shieldLoad("bubble.lwb", 1, 2, 3);
        EXPECT_EQ(record != nullptr, c.loads) << c.what;
        if (record == nullptr) {
            continue;
        }
        EXPECT_EQ(record->mesh->position.y, 2.0f);
        // Index 7 is the last point, so this shows that both sets of lists were read to their end.
        // Values count up from 0, hence the third one is 2.
        EXPECT_EQ(record->listA[7].count, 3);
        EXPECT_EQ(record->listB[7].values[2], 2);
        for (int i = 0; i < record->mesh->polygonCount; ++i) {
            EXPECT_NE(record->mesh->polygons[i].flags & kPolyExcluded, 0u) << "hidden until it glows";
        }
        shieldFree(record);
    }
}

// The Shields group as the loader installs it: two facings below it.
class ShieldGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Events left in the global queue by an earlier test could otherwise fire when this one
        // runs the queue.
        eventQueueFree();
        testclock::install(1000);
        timeReset();
        mainSetFrameMs(100);
        ship_ = testship::makeShip(100.0f);
        shields_ = testship::addTop(ship_, "Shields", 0.0f, 5, 10.0f);
        // Everything starts switched off, so that a facing found on later must have been switched
        // by the group.
        shields_->flags &= ~kResOn;
        ship_->shields = shields_;
        for (int i = 0; i < 2; ++i) {
            facings_[i] = testship::addSub(shields_, i == 0 ? "ShieldFore" : "ShieldAft", 0.0f, 5, 10.0f);
            facings_[i]->flags &= ~kResOn;
            ship_->shieldFacings[i] = facings_[i];
        }
        // Comes last, after the group and its facings are stored in the ship, as these are what it
        // sets up.
        shieldInstall(ship_);
    }
    void TearDown() override
    {
        shipFreeAll();
        shipReleaseFreed();
        shipReportQueueClear();
        eventQueueFree();
        mainResetFrameState();
        testclock::uninstall();
    }
    static bool on(const Resource* r) { return (r->flags & kResOn) != 0; }
    static bool online(const Resource* r) { return (r->flags & kResOnline) != 0; }

    Ship* ship_ = nullptr;
    Resource* shields_ = nullptr;
    Resource* facings_[2] = {};
};

TEST_F(ShieldGroupTest, SwitchingTheGroupSwitchesItsFacings)
{
    resourceActivate(shields_);
    // Switching on only asks for power; the online state follows from power passes. Three passes
    // give the group and both facings time to get there.
    for (int pass = 0; pass < 3; ++pass) {
        shipPowerPass(ship_);
    }
    ASSERT_TRUE(online(shields_));
    for (Resource* facing : facings_) {
        EXPECT_TRUE(on(facing)) << facing->name;
        EXPECT_TRUE(online(facing)) << facing->name;
    }
    // The facings go off within this call, before any pass. Going offline takes the next pass.
    resourceDeactivate(shields_, 0);
    for (Resource* facing : facings_) {
        EXPECT_FALSE(on(facing)) << facing->name;
        EXPECT_FLOAT_EQ(facing->desiredOutput, 0.0f);
    }
    shipPowerPass(ship_);
    EXPECT_FALSE(online(facings_[0]));
    EXPECT_FALSE(online(shields_));
}

TEST_F(ShieldGroupTest, WhatLosesPowerComesBackOnAtOnceOrAfterItsDelay)
{
    // The group and each facing re-arm alike.
    for (Resource* r : {shields_, facings_[0], facings_[1]}) {
        SCOPED_TRACE(r->name);
        ASSERT_NE(r->callbacks[kResPowerLost], nullptr);
        r->flags |= kResOn | kResInUse;
        // With no activation time the loss is answered inside the callback: the resource stays on,
        // its use ends and a pulse activation is flagged, with no event queued.
        r->activateTime = 0;
        r->desiredOutput = 0.0f;
        r->callbacks[kResPowerLost](r, 0, 0);
        EXPECT_TRUE(on(r));
        EXPECT_EQ(r->flags & kResInUse, 0u);
        EXPECT_NE(r->flags & kResPulseActivate, 0u);
        EXPECT_FLOAT_EQ(r->desiredOutput, 10.0f);  // raised to powerLow
        EXPECT_EQ(r->pendingActivation, nullptr);

        r->flags &= ~kResPulseActivate;
        // With a delay the resource goes off instead and an event is queued to switch it on. The
        // clock is then advanced by exactly the 500 ms, and the event must clear pendingActivation
        // when it runs, or the resource could not be re-armed again.
        r->activateTime = 500;
        r->callbacks[kResPowerLost](r, 0, 0);
        EXPECT_FALSE(on(r));
        ASSERT_NE(r->pendingActivation, nullptr);
        void* pending = r->pendingActivation;
        r->callbacks[kResPowerLost](r, 0, 0);  // one delayed activation at a time
        EXPECT_EQ(r->pendingActivation, pending);
        testclock::advance(500);
        eventQueueRun();
        EXPECT_TRUE(on(r));
        EXPECT_EQ(r->pendingActivation, nullptr);
    }
}

}  // namespace
