/*
 * Checks how far and how well a ship senses another: the distance falloff and its inverse, the
 * cloak penalty, the Scanners power needed to see a ship, and the per-observer records that
 * remember what was seen. The power tests load their tuning from a scratch patch database, while
 * the record tests use ready-made sight tuning and a small world. In those, a pair of ships is
 * placed first, then altered, then a frame is counted, because a record refreshes once per frame
 * and the checks read what that refresh left. The probe tests build on the same fixture and move
 * the point that distances are measured from.
 */
#include "game/ai/plans/perception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/targeting/resparams.h"
#include "game/base/datafile.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ai/motion/motion_world.h"
#include "tests/support/ai_world.h"
#include "tests/support/scanner_tuning.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"

namespace {

// Near 1000, half-level 2000, far 10000, far level 0.2, with the derived constants as the
// defaults reader computes them.
RResourceTuning Scanner()
{
    RResourceTuning t{};
    testtuning::SetScanner(t, 1000.0, 2000.0, 10000.0, 0.2);
    return t;
}

TEST(Perception, FalloffAndItsInverse)
{
    const RResourceTuning t = Scanner();
    struct Case {
        double d, level;
    };
    // The level is flat at 1 up to 1000 and flat at 0.2 from 10000 on. At 2000 it is halfway
    // between the two, (1 + 0.2) / 2 = 0.6.
    const Case cases[] = {{0.0, 1.0}, {1000.0, 1.0}, {2000.0, 0.6}, {10000.0, 0.2}, {50000.0, 0.2}};
    for (const Case& c : cases) {
        EXPECT_NEAR(SensorFalloff(t, c.d), c.level, 1e-12) << c.d;
    }
    // Round trips are tried only between 1000 and 10000. On the flat stretches many distances
    // share one level, so the inverse could not return the distance it started from.
    for (double d : {1500.0, 2000.0, 4000.0, 9000.0}) {
        EXPECT_NEAR(DistanceForSensorFalloff(t, SensorFalloff(t, d)), d, 1e-6) << d;
    }
    // Levels outside the curve get marker results: above 1 no distance is close enough, giving -1,
    // and below the far level of 0.2 every distance will do, giving 1e30. Level 1 itself holds
    // from 0 to 1000, and the inverse answers with the farthest of these.
    EXPECT_EQ(DistanceForSensorFalloff(t, 1.01), -1.0);
    EXPECT_EQ(DistanceForSensorFalloff(t, 1.0), 1000.0);
    EXPECT_EQ(DistanceForSensorFalloff(t, 0.19), 1e30);
    EXPECT_NEAR(DistanceForSensorFalloff(t, 0.2), 10000.0, 1e-6);
}

TEST(Perception, CloakTermGrowsOverFourSeconds)
{
    EXPECT_DOUBLE_EQ(CloakSensorPenalty(0.0), 0.0);
    // The term is linear up to four seconds, so two seconds give half of 5.05, and it stays at
    // 5.05 however long the cloak has been up.
    EXPECT_DOUBLE_EQ(CloakSensorPenalty(2.0), 2.525);
    EXPECT_DOUBLE_EQ(CloakSensorPenalty(4.0), 5.05);
    EXPECT_DOUBLE_EQ(CloakSensorPenalty(60.0), 5.05);
}


// The Scanners power at which the observer's level for a ship reaches the minimum: the minimum,
// less the tractor boost, plus the cloak term, ECM and terrain, over the falloff at the distance,
// through the Scanners' power curve (plus 0.001).
class SensorPower : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The parameters file is written before the database is opened on the directory, and the
        // tuning is read last, through that database.
        const std::filesystem::path dir = testtmp::freshDir("sensorpower");
        testtmp::writeFile(dir / "patch" / "ships" / "rsrcprms.dft",
                           "ScannerParameters: 1000: 2000: 10000: 0.2\n"
                           "MinimumSensorLevelForSeeingShips: 0.3\n"
                           "SensorBoostForSeeingTractoredShips: 0.1\n");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        ReadResourceParametersFile();
    }
    // The tuning, the open databases and the path setup are shared by the whole process, so they
    // are undone here to keep them from leaking into later tests.
    void TearDown() override
    {
        FreeDefaultResourceParameters();
        ResetResourceTuning();
        db_close_all();
        mainResolvePathReset();
    }
    // Gives the ship a working system at a fixed output. The output is set directly, while the
    // curve serves the question of how much power a given output takes.
    static Resource* System(Ship* ship, const char* name, float output)
    {
        Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
        r->ship = ship;
        r->flags |= kResOnline | kResOperational;
        r->output = output;
        // Linear: output 0 at power 0 up to output 1 at power 10.
        r->functions[kResFunctionOutput] = ResourceFunction{0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0, 0.0, 0.0};
        // Preparing works on the curve's finished values, so it follows the assignment above.
        resourceFunctionPrepare(r, &r->functions[kResFunctionOutput]);
        motiontest::AddTopResource(ship, r);
        return r;
    }
};

TEST_F(SensorPower, TheLevelToReachOverTheFalloff)
{
    // Confirms that the scratch file was really read, since all the expected levels below are
    // worked out from its numbers.
    ASSERT_DOUBLE_EQ(ResourceTuning().MinimumSensorLevelForSeeingShips, 0.3);
    aiworld::World world;
    Ship* observer = world.AddShip("Observer", 1);
    Resource* scanners = System(observer, "Scanners", 1.0f);
    observer->scanners = scanners;
    // Turns a level into the expected power through the same curve as the Scanners: level 0.3
    // takes power 3 of 10, so 3.001 is expected. The 1e-4 tolerance below is finer than the 0.001
    // margin, so a result lacking the margin fails.
    const auto power = [&](double level) { return resourcePowerForOutput(scanners, static_cast<float>(level)) + 0.001; };
    struct Case {
        const char* what;
        double distance;
        bool tractored;
        float ecm;
        float cloakedSeconds;
        double level;  // to reach at full falloff
        double falloff;
    };
    // Each level is the minimum of 0.3 with one term applied: 0.3 - 0.1 when tractored, 0.3 + 0.25
    // when jamming. Distance divides instead, so at 2000 the Scanners must reach 0.3 / 0.6 = 0.5.
    // A negative cloak time leaves the ship without a cloak.
    const Case cases[] = {
        {"near", 500.0, false, 0.0f, -1.0f, 0.3, 1.0},
        {"at the half-level distance", 2000.0, false, 0.0f, -1.0f, 0.3, 0.6},
        {"tractored", 500.0, true, 0.0f, -1.0f, 0.2, 1.0},
        {"jamming", 500.0, false, 0.25f, -1.0f, 0.55, 1.0},
        {"cloaked two seconds", 500.0, false, 0.0f, 2.0f, 0.3 + 2.525, 1.0},
    };
    for (const Case& c : cases) {
        Ship* observed = world.AddShip(c.what, 2, RVector(0, 0, c.distance));
        if (c.tractored) {
            observed->tractoredBy = observer;
        }
        if (c.ecm > 0.0f) {
            observed->ecm = System(observed, "ECM", c.ecm);
        }
        if (c.cloakedSeconds >= 0.0f) {
            observed->cloak = System(observed, "Cloak", 1.0f);
            observed->timeCloaked = c.cloakedSeconds;
        }
        EXPECT_NEAR(GetSensorPowerNeededToSee(observer, observed), power(c.level / c.falloff), 1e-4) << c.what;
        // The ship stays in the world after its case, so its link to the observer is cleared
        // before the world frees either.
        observed->tractoredBy = nullptr;
    }
    Ship* damaged = world.AddShip("Damaged", 2, RVector(0, 0, 500));
    damaged->damageVisibility = 0.25f;
    // The damage boost is taken off the minimum: 0.3 - 0.25 = 0.05.
    EXPECT_NEAR(GetSensorPowerNeededToSee(observer, damaged), power(0.05), 1e-4) << "the damage boost helps";
    Ship* wreck = world.AddShip("Wreck", 2, RVector(0, 0, 500));
    wreck->flags |= kShipDestroyed;
    // A destroyed ship needs no sensing, so the answer is the low end of the Scanners' power
    // range.
    EXPECT_DOUBLE_EQ(GetSensorPowerNeededToSee(observer, wreck), resourceGetPowerLow(scanners));
    wreck->flags &= ~kShipDestroyed;  // the world frees live ships
    Ship* blind = world.AddShip("Blind", 1);
    EXPECT_EQ(GetSensorPowerNeededToSee(blind, observer), 0.0) << "no Scanners";
}

// Perception through the records: a world with the sight defaults (falloff 1 to 1000, 0.6 at
// 2000, least level 0.3, an AI observer loses a ship below it at once and never catches one by
// chance unless a case says so), an observer on team 1 and the observed ship on team 2.
class Sighting : public ::testing::Test {
protected:
    // Declared before the world, so it is constructed first and destroyed last, and the ships live
    // entirely within its lifetime.
    testtuning::Sight sight;
    aiworld::World world;
    // The pair from the latest Place call, owned by the world. Both are null until then, so the
    // helpers below need Place first.
    Ship* observer = nullptr;
    Ship* observed = nullptr;

    void SetUp() override { aiworld::World::MakeEnemies(1, 2); }
    // Clears the player while the world still exists, so no pointer to a freed ship remains even
    // if a test stops early.
    void TearDown() override { shipSetPlayer(nullptr); }
    // Adds a fresh pair on each call, so no record or flag carries over from an earlier pair.
    // Scanners of 0 leave the observer without the system altogether.
    void Place(double distance, float scanners)
    {
        observer = world.AddShip("Observer", 1);
        GetShipAI(observer);  // a new agent clears the flags
        observer->aiFlags |= kShipAIFlies;
        if (scanners > 0.0f) {
            testtuning::GiveScanners(observer, scanners);
        }
        observed = world.AddShip("Observed", 2, RVector(0, 0, distance));
    }
    // Sets the flag, the system and the elapsed time together. Zero seconds is a valid cloak that
    // has only just gone up.
    void Cloak(float seconds)
    {
        observed->flags |= kShipCloaked;
        Resource* cloak = resourceNew("Cloak", 0, 0.0f, 1.0f, nullptr, nullptr);
        cloak->flags |= kResOnline | kResOperational;
        motiontest::AddTopResource(observed, cloak);
        observed->cloak = cloak;
        observed->timeCloaked = seconds;
    }
    RPerceivedShip* Record() { return GetShipAI(observer)->GetPerception(observed); }
    // One frame on (nothing moves) and the observer asks about the ship once.
    double NextFrame()
    {
        // Without a new frame the query would return what the record already holds.
        mainCountFrame();
        return GetSensorLevel(observer, observed, 0);
    }
};

TEST_F(Sighting, TheLevelAndWhetherTheShipIsSeen)
{
    struct Case {
        const char* what;
        double distance;
        float scanners;
        float cloakSeconds;  // below 0: no cloak
        bool friendly;
        double level;
        int seen;
    };
    // With the cloak term, 3 - 2.525 = 0.475 clears the least level of 0.3, while 3 - 5.05 falls
    // below it. After nine seconds the term is still 5.05, so output 6 leaves 0.95. The cloaked
    // friend shows that level and sight are separate answers: level 1, yet not seen. Without
    // Scanners a plain ship counts as just visible, at 0.3, up to 30000 and not beyond.
    const Case cases[] = {
        {"near, plain", 500.0, 1.5f, -1.0f, false, 1.5, 1},
        {"at the half-level distance", 2000.0, 1.0f, -1.0f, false, 0.6, 1},
        {"cloaked 2 s", 500.0, 3.0f, 2.0f, false, 3.0 - 2.525, 1},
        {"cloaked 4 s, lost", 500.0, 3.0f, 4.0f, false, 3.0 - 5.05, 0},
        {"cloaked 9 s, strong Scanners", 500.0, 6.0f, 9.0f, false, 6.0 - 5.05, 1},
        {"exactly the least level", 500.0, 0.3f, -1.0f, false, 0.3, 1},
        {"cloaked friend at 0.2", 500.0, 0.2f, 0.0f, true, 1.0, 0},
        {"blind, plain within 30000", 30000.0, 0.0f, -1.0f, false, 0.3, 1},
        {"blind, plain beyond 30000", 30000.5, 0.0f, -1.0f, false, 0.0, 0},
    };
    for (const Case& c : cases) {
        Place(c.distance, c.scanners);
        if (c.friendly) {
            observed->team = 1;
        }
        if (c.cloakSeconds >= 0.0f) {
            Cloak(c.cloakSeconds);
        }
        // This query comes first because it refreshes the record that the next two checks read.
        EXPECT_NEAR(NextFrame(), c.level, 1e-6) << c.what;
        EXPECT_EQ(CanSeeShip(observer, observed), c.seen) << c.what;
        EXPECT_EQ(Record()->secondsUnseen == 0.0, c.seen == 1) << c.what;
        observed->flags &= ~kShipCloaked;
        observed->cloak = nullptr;
    }
    // A freshly damaged ship stands out by its damage boost; a tractored one by the tractor boost
    // (0 in the sight defaults).
    Place(500.0, 0.1f);
    observed->damageVisibility = 0.5f;
    // Output 0.1 plus the boost of 0.5.
    EXPECT_NEAR(NextFrame(), 0.6, 1e-6);
    observed->damageVisibility = 0.0f;
    // No frame is counted since the last query, so this shows that the raw level follows the
    // ship's state at the moment of the call.
    EXPECT_NEAR(Record()->GetRawSensorLevel(false), 0.1, 1e-6);
}

TEST_F(Sighting, DeadNullAndSelf)
{
    Place(500.0, 1.5f);
    // Asking about no ship or about oneself gives the Scanners' high output, yet a null ship still
    // does not count as seen.
    const double full = resourceGetOutputHigh(observer->scanners);
    EXPECT_EQ(GetSensorLevel(observer, nullptr, 0), full);
    EXPECT_EQ(GetSensorLevel(observer, observer, 0), full);
    EXPECT_EQ(CanSeeShip(observer, nullptr), 0);
    observed->flags |= kShipDestroyed;
    // A wreck gets a fixed level far below any that could count as seen.
    EXPECT_EQ(GetSensorLevel(observer, observed, 0), -100.0);
    observed->flags &= ~kShipDestroyed;
    Ship* blind = world.AddShip("Blind", 1);
    EXPECT_EQ(Record()->GetRawSensorLevel(false), 1.5);
    EXPECT_EQ(GetShipAI(blind)->GetPerception(observed)->GetRawSensorLevel(false), 0.0) << "no Scanners";
    // Scanners that are offline count the same as none, and the raw level shows it without a new
    // frame.
    observer->scanners->flags &= ~kResOnline;
    EXPECT_EQ(Record()->GetRawSensorLevel(false), 0.0) << "Scanners off";
}

TEST_F(Sighting, ChancesFlipTheSightOncePerFrame)
{
    RResourceTuning& t = const_cast<RResourceTuning&>(ResourceTuning());
    // A chance of 1 within a second is also certain within a single frame, so the random draws
    // have a predictable outcome.
    t.AIProbShipSeenIn1SecAtSensorPrecision1 = t.AIProbShipSeenIn1SecAtSensorPrecision2 = 1.0;
    Place(500.0, 1.0f);
    Cloak(9.0f);  // level 1 - 5.05: far below the least
    EXPECT_EQ(Record()->seen, 0) << "cloaked when first asked about";
    // The ship starts unseen and is caught in the first frame. Its level of -4.05 is below the
    // least, so the next frame loses it again, and the pattern repeats.
    const int expected[] = {1, 0, 1, 0};
    for (int seen : expected) {
        NextFrame();
        EXPECT_EQ(CanSeeShip(observer, observed), seen) << "caught, lost, caught, lost";
        GetSensorLevel(observer, observed, 0);  // a second query in the frame changes nothing
        EXPECT_EQ(Record()->seen, seen);
    }
    // The sequence above ends on a lost frame, so the ship is unseen when the chances drop to zero
    // and must stay so.
    t.AIProbShipSeenIn1SecAtSensorPrecision1 = t.AIProbShipSeenIn1SecAtSensorPrecision2 = 0.0;
    t.AIProbGlimpseOfShipLostIn1SecAtSensorPrecision1 = t.AIProbGlimpseOfShipLostIn1SecAtSensorPrecision2 = 0.0;
    for (int f = 0; f < 10; ++f) {
        NextFrame();
        EXPECT_EQ(Record()->seen, 0) << "no chance: never caught";
    }
}

TEST_F(Sighting, AnotherSystemIsNeverSeenAndItsShipIsReckonedOn)
{
    Place(500.0, 2.0f);
    motiontest::SetLocalVelocity(observed, 0, 0, 60);
    // The ship must be seen once while in the same system, so that the record has a position and
    // velocity to reckon from.
    EXPECT_EQ(CanSeeShip(observer, observed), 1);
    const RVector lastSeen = Record()->GetPosition();
    // The coordinates still put the ship 500 away, well within reach, so only the differing system
    // can hide it.
    observed->system[2] += 1;
    for (int f = 1; f <= 6; ++f) {
        mainCountFrame();
        EXPECT_EQ(CanSeeShip(observer, observed), 0);
        EXPECT_NEAR(Record()->secondsUnseen, f / 60.0, 1e-9) << "one frame step a refresh";
    }
    // Dead reckoning: six frames on at the last known 60 a second along +z, whatever the ship does.
    const RVector estimate = Record()->GetPosition();
    // Six frames of 1/60 s at 60 a second make 6 units.
    EXPECT_NEAR(estimate.z - lastSeen.z, 6.0, 1e-6);
    EXPECT_NEAR(estimate.x - lastSeen.x, 0.0, 1e-9);
}

TEST_F(Sighting, ThePlayersShipIdentifiesAtThreeQuarters)
{
    // At 500 the falloff is 1, so the level equals the output. The two values straddle the
    // threshold, and 0.75 itself is enough.
    for (const float scanners : {0.75f, 0.7499f}) {
        Place(500.0, scanners);
        shipSetPlayer(observer);
        EXPECT_NEAR(NextFrame(), scanners, 1e-6);
        EXPECT_EQ((observed->flags & kShipIdentified) != 0, scanners >= 0.75f) << scanners;
        shipSetPlayer(nullptr);
    }
    // Level 2 is far above the threshold, so only the lack of a player's ship keeps the flag
    // clear.
    Place(500.0, 2.0f);
    NextFrame();
    EXPECT_EQ(observed->flags & kShipIdentified, 0u) << "an AI ship identifies nothing";
}

TEST_F(Sighting, AShipDeletedWhileWatchedLeavesNoRecord)
{
    Place(500.0, 2.0f);
    RShipAI* agent = GetShipAI(observer);
    world.StepWatching(agent, observed, 3);
    // The address is kept as a number, because the ship itself must not be touched once it has
    // been deleted.
    const auto gone = reinterpret_cast<std::uintptr_t>(observed);
    // This only marks the ship. The deletion is left to the world's following steps.
    observed->flags |= kShipDeletePending;
    world.Step(2);
    for (RPerceivedShip* r = agent->perceptions; r != nullptr; r = r->next) {
        EXPECT_NE(reinterpret_cast<std::uintptr_t>(r->observed), gone);
    }
    EXPECT_EQ(world.Failure(), "");
}

}  // namespace

// The observer's launched probes see for it: sensor distances run from the nearest of the hull and
// its probes.
class ProbeSight : public Sighting {
protected:
    // Ownership goes by the launcher pointer. The shared team alone does not make a probe count
    // for another ship.
    Ship* Probe(Ship* launcher, const RVector& at)
    {
        Ship* probe = world.AddShip("Probe", launcher->team, at);
        probe->launcher = launcher;
        probe->isProbe = 1;
        return probe;
    }
    // Needs Place first. Until the observer has this system, its probes do not shorten any
    // distance.
    void GiveProbeSystem()
    {
        Resource* system = resourceNew("Probe", 0, 0.0f, 1.0f, nullptr, nullptr);
        motiontest::AddTopResource(observer, system);
        observer->probe = system;
    }
};

TEST_F(ProbeSight, AnEnemyBeyondTheLaunchersReachNearItsProbeIsSeen)
{
    Place(60000.0, 1.0f);
    GiveProbeSystem();
    EXPECT_EQ(CanSeeShip(observer, observed), 0) << "far beyond the hull's reach";
    Probe(observer, RVector(0, 0, 59500));
    // Measured from the probe, 60000 - 59500. The distance follows the ships' positions at once,
    // but sight needs the new frame counted below.
    EXPECT_DOUBLE_EQ(SensorDistance(observer, observed), 500.0);
    EXPECT_NEAR(NextFrame(), 1.0, 1e-6) << "the probe's full falloff";
    EXPECT_EQ(CanSeeShip(observer, observed), 1);
}

TEST_F(ProbeSight, OnlyTheObserversOwnProbesCountAndOnlyWithItsProbeSystem)
{
    Place(60000.0, 1.0f);
    // The stranger shares the observer's team and its probe is only 100 from the target, so
    // counting probes by team would give 100 here instead of 60000 or 20000.
    Ship* stranger = world.AddShip("Stranger", 1, RVector(0, 0, -5000));
    Probe(stranger, RVector(0, 0, 59900));
    Probe(observer, RVector(0, 0, 40000));
    EXPECT_DOUBLE_EQ(SensorDistance(observer, observed), 60000.0) << "no Probe system: the hull alone";
    GiveProbeSystem();
    EXPECT_DOUBLE_EQ(SensorDistance(observer, observed), 20000.0) << "its own probe, not the stranger's";
    Probe(observer, RVector(0, 0, 55000));
    EXPECT_DOUBLE_EQ(SensorDistance(observer, observed), 5000.0) << "the nearest of its probes";
}
