// Built on its own, not batched with the other test files: its file-local names repeat theirs.
#include "game/ship/tractor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "game/ai/targeting/resparams.h"
#include "game/script/handles.h"
#include "game/base/clock.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship_def.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_update.h"
#include "game/sound/soundfx.h"
#include "tests/game/ship/weapon_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scanner_tuning.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

using weapontest::Armed;

constexpr float kRange = 1000.0f;
// These are bits of a weapon bank's flags. kTractorKind gives the kind, and one of the other three
// is ORed in for the effect: a cage bank carries 0x200 | 0x40000 = 0x40200.
constexpr uint32_t kCage = 0x40000;
constexpr uint32_t kPulses = 0x20000;
constexpr uint32_t kTurbulence = 0x10000;
constexpr uint32_t kTractorKind = 0x200;

// Three ships stand on the z axis at 0, 200 and -200, each with an online, fully charged beam.
// Every ship has a radius of about 17.3, so neighbours start about 165 apart at their surfaces,
// well inside full strength. The tuning and the sound sets come from files in a scratch patch
// directory, time comes from a fake clock, and debug output is captured so that tests can search
// it.
class TractorBeamTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    DebugOutputFn saved = nullptr;
    Armed a, b, c;

    void SetUp() override
    {
        dir = testtmp::freshDir("tractor");
        testdebug::text.clear();
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
        // Both files must exist before the database is opened on the directory. The range of 1000
        // set here is what the gaps in the strength and use-step tables are measured against.
        testtmp::writeFile(dir / "patch" / "ships" / "rsrcprms.dft", "MaxTractorRange: 1000\n");
        testtmp::writeFile(dir / "patch" / "tracsnd.dat", "# key engage hold release loop\nTRACTOR_A: X Y Z\n");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        ReadResourceParametersFile();
        testclock::install(3000);
        mainSetFrameMs(100);
        a = weapontest::makeArmed("holder", 0.0f);
        b = weapontest::makeArmed("held", 200.0f);
        c = weapontest::makeArmed("third", -200.0f);
        for (Armed* s : {&a, &b, &c}) {
            giveBeam(*s, 1.0f);
            testtuning::EquipToSee(s->ship);  // a lock needs the held ship perceived
        }
    }
    void TearDown() override
    {
        // Beams go first, while the ships and models they refer to still exist. The former debug
        // output comes back last, so messages printed during the cleanup are still captured.
        tractorShutdown();
        weapontest::freeWorld({&a, &b, &c});
        interpretHandlesReset();
        FreeDefaultResourceParameters();
        ResetResourceTuning();
        trackedCloseAll();
        db_close_all();
        mainResolvePathReset();
        debug_set_output(saved);
    }
    static Resource* giveBeam(Armed& s, float output)
    {
        Resource* r = testship::addTop(s.ship, "Tractor Beam", 0.0f);
        r->output = output;
        r->maxCharge = 1.0f;
        r->charge = 1.0f;
        r->flags |= kResOnline;
        s.ship->tractorBeam = r;
        tractorInstallCallbacks(s.ship);
        return r;
    }
    // Sets all three target fields together, as the engage and use-step tests need a ship as the
    // target and not just a pointer to one.
    static void target(Armed& from, Armed& to)
    {
        from.ship->targetKind = 1;
        from.ship->targetShip = to.ship;
        from.ship->target = to.ship;
    }
    // The distance between the two models' surfaces of collision (their radii summed).
    float radii() const { return a.ship->radius + b.ship->radius; }
    // The clock moves before the update, so the beams see the new time. Only the beams are
    // updated: ship timers such as cageTimer stand still unless a test calls updateShip or sets
    // them.
    static void tick(uint32_t ms)
    {
        testclock::advance(ms);
        tractorUpdateAll();
    }
};

TEST_F(TractorBeamTest, StrengthFallsOverTheLastFifthOfTheRangeAndTheBeamBreaksBeyondIt)
{
    ASSERT_NE(tractorBeamCreate(a.ship, b.ship, nullptr), nullptr);
    EXPECT_EQ(a.ship->tractorTarget, b.ship);
    EXPECT_EQ(b.ship->tractoredBy, a.ship);
    struct Case {
        float gap;  // beyond the summed radii
        float strength;
        bool holds;
    };
    // Strength is 1 up to a gap of 800 and then (1000 - gap) / 200: 900 gives 0.5 and 999 gives
    // 0.005. All cases share the one beam made above, so the case that breaks it has to come last.
    for (const Case k : {Case{100.0f, 1.0f, true}, Case{800.0f, 1.0f, true}, Case{900.0f, 0.5f, true},
                         Case{999.0f, 0.005f, true}, Case{1001.0f, 0.0f, false}}) {
        b.ship->model->position.z = radii() + k.gap;
        EXPECT_NEAR(tractorStrength(a.ship, nullptr, b.ship), k.strength, 1e-3) << k.gap;
        tick(10);
        EXPECT_EQ(a.ship->tractorTarget == b.ship, k.holds) << k.gap;
        EXPECT_EQ(b.ship->tractoredBy == a.ship, k.holds) << k.gap;
    }
    EXPECT_EQ(tractorFirstBeam(), nullptr);
    EXPECT_EQ(tractorGetBeam(a.ship), nullptr);
    EXPECT_EQ(a.ship->tractorBeam->flags & kResInUse, 0u) << "a full release stops the beam's use";
}

// The held ship's death makes the holder forget it before the ship is freed; freeing it must
// still end the beam, or the beam update ties the holder to the freed record again.
TEST_F(TractorBeamTest, FreeingAHeldShipEndsTheBeamEvenAfterItsDeathCutTheLink)
{
    ASSERT_NE(tractorBeamCreate(a.ship, b.ship, nullptr), nullptr);
    shipModuleForgetShip(b.ship);
    ASSERT_EQ(a.ship->tractorTarget, nullptr);
    weapontest::release(b);  // the fixture's own model and shield go first
    shipFree(b.ship);
    // A null ship makes the fixture's release return at once in TearDown, so the freed record is
    // not touched again.
    b.ship = nullptr;
    EXPECT_EQ(tractorFirstBeam(), nullptr);
    tick(10);
    EXPECT_EQ(a.ship->tractorTarget, nullptr);
}

TEST_F(TractorBeamTest, TheWeakerOfTwoBeamsOnOneShipBreaksAndTheStrongerToo_WhenItIsNewer)
{
    struct Case {
        bool strongerFirst;
        bool strongerHolds;
    };
    // When a locks first, c's newer and weaker beam breaks and a keeps hold. When c locks first,
    // a's stronger beam is the newer one, and both end, leaving b free.
    for (const Case k : {Case{true, true}, Case{false, false}}) {
        a.ship->tractorBeam->output = 2.0f;  // a is the stronger
        c.ship->tractorBeam->output = 1.0f;
        Armed& first = k.strongerFirst ? a : c;
        Armed& second = k.strongerFirst ? c : a;
        tractorBeamCreate(first.ship, b.ship, nullptr);
        // The half second between the locks gives the beams different ages, which is what decides
        // whether the stronger one survives.
        testclock::advance(500);
        tractorBeamCreate(second.ship, b.ship, nullptr);
        tick(10);
        EXPECT_EQ(c.ship->tractorTarget, nullptr) << "the weaker beam always breaks";
        EXPECT_EQ(a.ship->tractorTarget != nullptr, k.strongerHolds) << k.strongerFirst;
        EXPECT_EQ(b.ship->tractoredBy, k.strongerHolds ? a.ship : nullptr) << k.strongerFirst;
        // Both beams are released so that the next case starts with b unheld, whichever of them
        // survived this one.
        tractorRelease(a.ship);
        tractorRelease(c.ship);
    }
}

TEST_F(TractorBeamTest, FiringATractorWeaponWhileHeldFreesTheShipFirst)
{
    WeaponMount* mount = weapontest::addMount(a, 4, "T1", kTractorKind, weaponFireTractor);
    tractorBeamCreate(c.ship, a.ship, nullptr);
    ASSERT_EQ(a.ship->tractoredBy, c.ship);
    target(a, b);
    // Engaging does not lock by itself. It breaks the hold on the ship, stores the mount in the
    // beam resource's data and marks the resource in use; tractorUseStep then makes the beam and
    // hands it the mount.
    tractorEngage(a.ship, mount);
    EXPECT_EQ(a.ship->tractoredBy, nullptr);
    EXPECT_EQ(c.ship->tractorTarget, nullptr);
    EXPECT_EQ(a.ship->tractorBeam->data.p, mount) << "the lock will carry the mount";
    EXPECT_NE(a.ship->tractorBeam->flags & kResInUse, 0u);
    // The state pass serves the use: the lock starts on the target.
    EXPECT_EQ(tractorUseStep(a.ship->tractorBeam, 0, 0), 1);
    EXPECT_EQ(a.ship->tractorTarget, b.ship);
    ASSERT_NE(tractorGetBeam(a.ship), nullptr);
    EXPECT_EQ(tractorGetBeam(a.ship)->mount, mount);

    // Without a mount, a ship held by a weapon beam does not fight it.
    tractorRelease(a.ship);
    tractorBeamCreate(a.ship, c.ship, mount);
    target(c, b);
    tractorEngage(c.ship, nullptr);
    EXPECT_EQ(c.ship->tractorBeam->flags & kResInUse, 0u);
    EXPECT_EQ(c.ship->tractoredBy, a.ship);
}

TEST_F(TractorBeamTest, UseStepLocksOnlyWhenChargedInRangeAndOnAShip)
{
    target(a, b);
    Resource* beam = a.ship->tractorBeam;
    struct Case {
        const char* what;
        float charge;
        float gap;
        bool locks;
    };
    for (const Case k : {Case{"charged, near", 1.0f, 100.0f, true}, Case{"half charged", 0.5f, 100.0f, false},
                         Case{"out of range", 1.0f, 1500.0f, false}}) {
        // Each case starts without a beam but with the use already under way, because a lock from
        // the case before would still hold and a failed attempt clears kResInUse.
        tractorRelease(a.ship);
        beam->charge = k.charge;
        beam->flags |= kResInUse;
        b.ship->model->position.z = radii() + k.gap;
        EXPECT_EQ(tractorUseStep(beam, 0, 0), k.locks ? 1 : 0) << k.what;
        EXPECT_EQ(a.ship->tractorTarget == b.ship, k.locks) << k.what;
        EXPECT_EQ((beam->flags & kResInUse) != 0, k.locks) << k.what << ": a failed attempt ends the use";
    }
    EXPECT_EQ(tractorUseStep(beam, 1, 0), 0) << "any status bit refuses";
}

TEST_F(TractorBeamTest, WeaponBeamsEndAtTheirTimeLimits)
{
    struct Case {
        uint32_t attribute;
        uint32_t releasedAtMs;  // the first 100 ms tick past the limit
    };
    for (const Case k : {Case{kCage, 4100}, Case{kTurbulence, 8100}, Case{kPulses, 16500}}) {
        WeaponMount* mount = weapontest::addMount(a, 4, "T1", kTractorKind, weaponFireTractor);
        // Assigning instead of ORing leaves exactly one effect on the bank, whose flags select the
        // time limit.
        a.ship->banks[4].flags = kTractorKind | k.attribute;
        tractorBeamCreate(a.ship, b.ship, mount);
        uint32_t held = 0;
        // The 30 s cap keeps a beam that never ends from hanging the test; held would then be far
        // outside the tolerance of one tick below.
        while (a.ship->tractorTarget != nullptr && held < 30000) {
            tick(100);
            held += 100;
            if (k.attribute == kCage && held == 1000) {
                EXPECT_NE(a.ship->flags2 & kShip2HoldsCage, 0u);
                EXPECT_NE(b.ship->flags2 & kShip2Caged, 0u);
                EXPECT_EQ(b.ship->cageTimer, 0.0f) << "the cage timer stays reset for 2 s";
            }
        }
        EXPECT_NEAR(held, k.releasedAtMs, 100) << k.attribute;
        EXPECT_EQ(a.ship->flags2 & kShip2HoldsCage, 0u) << "every full release clears the cage bit";
        // Undoes what a case leaves behind. The mounts are freed before the bank is zeroed, since
        // weaponFreeMounts is given only the ship to find them by. The caged bit outlives the hold
        // and pulses wear down the hull, so both are reset by hand.
        weaponFreeMounts(a.ship);
        std::memset(&a.ship->banks[4], 0, sizeof a.ship->banks[4]);
        b.ship->flags2 = 0;
        b.hull->efficiency = 1.0f;
    }
}

// From the bank's definition line to the cage's end: a "Cage" tractor bank cages the ship it
// holds, which then fires nothing; the hold ends after 4 s but the cage stays shut until the
// caged ship's timer passes 18 s.
TEST_F(TractorBeamTest, ACageBankCagesItsShipWhichFiresNothingUntilTheCageOpens)
{
    shipReadWeaponInfo(a.ship, "Special:Cager:trac:5:0:0:0:0:0:1000:30:0:1:1:1:0:none:Tractor:Cage");
    ASSERT_EQ(a.ship->banks[4].flags, kTractorKind | kCage);
    // The kind flags are 0 because the definition line has already set them and addMount only ORs.
    // The shot counts are set after addMount, which fills them with INT32_MAX.
    WeaponMount* cage = weapontest::addMount(a, 4, "T1", 0, weaponFireTractor);
    a.ship->banks[4].shotsLeft = a.ship->banks[4].shotsMax = 5;
    WeaponBank& guns = b.ship->banks[0];
    weapontest::addMount(b, 0, "Gun", 0x80, weaponFireBeam);
    guns.shotsLeft = guns.shotsMax = 3;
    tractorBeamCreate(a.ship, b.ship, cage);
    tick(100);
    ASSERT_NE(b.ship->flags2 & kShip2Caged, 0u);
    shipFireWeapon(b.ship, 0, 0, nullptr, nullptr);
    EXPECT_EQ(guns.shotsLeft, 3) << "a caged ship fires nothing";
    shipFireWeapon(a.ship, 0, 4, nullptr, nullptr);
    EXPECT_EQ(a.ship->banks[4].shotsLeft, 5) << "nor does the ship holding the cage";
    // Fifty ticks of 100 ms allow 5 s, enough for the 4 s hold to run out.
    for (int i = 0; i < 50 && a.ship->tractorTarget != nullptr; ++i) {
        tick(100);
    }
    ASSERT_EQ(a.ship->tractorTarget, nullptr) << "the hold ends after 4 s";
    EXPECT_NE(b.ship->flags2 & kShip2Caged, 0u) << "the cage outlives the hold";
    b.ship->cageTimer = 18.5f;  // what the ship update adds up while the cage is shut
    updateShip(b.ship);
    EXPECT_EQ(b.ship->flags2 & kShip2Caged, 0u);
    shipFireWeapon(b.ship, 0, 0, nullptr, nullptr);
    EXPECT_EQ(guns.shotsLeft, 2) << "free again, it fires";
}

TEST_F(TractorBeamTest, PulsesStrikeOncePerThreeSecondPeriodOfTheClock)
{
    WeaponMount* mount = weapontest::addMount(a, 4, "T1", kTractorKind, weaponFireTractor);
    a.ship->banks[4].flags = kTractorKind | kPulses;
    // One second into a period of the clock.
    const double t = timeGetSeconds();
    // Advances to the point one second into a three-second period. Subtracting the phase from 4
    // rather than 1 keeps the value positive, and the outer fmod removes a whole period: phase 2.5
    // advances by 1.5 s, phase 0.5 by 3.5 - 3 = 0.5 s.
    testclock::advance(static_cast<uint32_t>(std::lround(std::fmod(4.0 - std::fmod(t, 3.0), 3.0) * 1000.0)));
    tractorBeamCreate(a.ship, b.ship, mount);
    int strikes = 0;
    float lastLoss = weapontest::hullLoss(b);
    for (int step = 0; step < 100 && a.ship->tractorTarget != nullptr; ++step) {
        // A step of 250 ms is much shorter than a period, so two strikes cannot fall into one step
        // and be counted as one.
        tick(250);
        const float loss = weapontest::hullLoss(b);
        // A strike shows as a rise in the hull's loss; the small margin keeps float rounding from
        // counting as one.
        if (loss > lastLoss + 1e-3f) {
            ++strikes;
        }
        lastLoss = loss;
    }
    // New periods begin 2, 5, 8, 11 and 14 s after the lock; the beam ends after 16.5 s.
    EXPECT_EQ(strikes, 5);
    EXPECT_NE(testdebug::text.find("QCB. . . . PULSE!!!!"), std::string::npos);
    EXPECT_NE(testdebug::text.find("QCB. . .  OFF!!!"), std::string::npos);
}

TEST_F(TractorBeamTest, PulsesSpareTheShieldOppositeTheHolder)
{
    weapontest::addShields(b, 100.0f);
    // The 100 points split into 34 on the aft facing and 16.5 on each of the four side facings: 34
    // + 4 * 16.5 = 100. Nothing is left over for the hull.
    tractorPulse(a.ship, b.ship, 100.0f);
    // b lies along +z of a: its aft facing looks back at a, the fore facing is the opposite one.
    const float expected[kShieldFacings] = {100.0f, 66.0f, 83.5f, 83.5f, 83.5f, 83.5f};
    for (int i = 0; i < kShieldFacings; ++i) {
        EXPECT_NEAR(b.ship->shieldFacings[i]->charge, expected[i], 1e-3) << i;
    }
    EXPECT_EQ(weapontest::hullLoss(b), 0.0f) << "the facings absorbed all of it";
}

TEST_F(TractorBeamTest, SoundSetsReadNewestFirstAndReportMissingOnes)
{
    tractorShutdown();
    ASSERT_EQ(tractorInit(), 0);
    // Without a catalogue every name is one id but "NO_ALTERNATE" (-1), which tells the lines apart.
    const std::string text = "# comment\n\n  \nKEY NO_ALTERNATE B\nKEY C:NO_ALTERNATE\tE F G H\n";
    // Comment, empty and blank lines yield no set, which leaves the two KEY lines. Space, colon
    // and tab all separate names, so the later line's four slots are C, NO_ALTERNATE, E and F.
    EXPECT_EQ(tractorParseSoundSets(text.c_str(), static_cast<int>(text.size())), 2);
    a.ship->tractorSoundSet = sfxIdFromName("KEY");
    const int* set = tractorFindSoundSet(a.ship, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set[0], sfxIdFromName("C")) << "the later line wins";
    EXPECT_EQ(set[1], -1);
    EXPECT_EQ(set[3], sfxIdFromName("F")) << "a fifth name is ignored";
    a.ship->tractorSoundSet = -7;
    // The buffer is emptied first, so the message found afterwards must come from this failed
    // lookup.
    testdebug::text.clear();
    EXPECT_EQ(tractorFindSoundSet(a.ship, nullptr), nullptr);
    EXPECT_NE(testdebug::text.find("No tractor sounds found for ship holder."), std::string::npos);

    // With the databases closed and the path state reset, the sound file can no longer be found,
    // so tractorInit has to fail.
    db_close_all();
    mainResolvePathReset();
    testdebug::text.clear();
    EXPECT_EQ(tractorInit(), -1);
    EXPECT_NE(testdebug::text.find("Unable to open tracsnd.dat."), std::string::npos);
}

}  // namespace
