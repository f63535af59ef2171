#include "game/ai/tasks/avoidance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "game/ai/motion/rmath.h"
#include "game/ship/phaser.h"
#include "game/space/belt.h"
#include "tests/game/ai/tasks/steer_world.h"

namespace avoidance_test {

namespace {

using steertest::MakeFlyer;

constexpr double kDt = 1.0 / 30.0;

bool Moved(const RVector& a, const RVector& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

// A ship at the origin flying +z at 300 with its commanded point and facing straight on.
struct Runner {
    explicit Runner(aiworld::World& world) : ship(MakeFlyer(world, "Runner", {}, {0, 0, 1}, 300.0)) {}
    Ship* ship;
    RVector P{0, 0, 10};
    RVector F{0, 0, 1};
    bool Bent() const { return Moved(P, RVector(0, 0, 10)) || Moved(F, RVector(0, 0, 1)); }
};

TEST(Avoidance, ClosestApproachExactlyMinSepIsNotDeflected)
{
    aiworld::World world(kDt);
    Ship* ship = MakeFlyer(world, "Still", {}, {0, 0, 1});
    // minSep = 1.8 x (100 + 100) = 360.
    for (const double gap : {360.0, 359.0}) {
        Ship* other = MakeFlyer(world, "Other", {gap, 0, 0}, {0, 0, 1});
        RVector P = ShipPosition(ship);
        RVector F(0, 0, 1);
        AvoidShip(ship, other, P, F);
        EXPECT_EQ(Moved(P, ShipPosition(ship)) || Moved(F, RVector(0, 0, 1)), gap < 360.0) << gap;
    }
}

TEST(Avoidance, RocksAreWatchedWhileInsideTheBoxEvenReceding)
{
    aiworld::World world(kDt);
    Runner r(world);
    NearbyRock rocks[1] = {{{0.0f, 0.0f, -150.0f}, {0.0f, 0.0f, 0.0f}, 50.0f}};
    r.ship->rocks = rocks;
    r.ship->rockCount = 1;
    AvoidCollisions(r.ship, nullptr, kSteerAvoidFire, r.P, r.F);
    EXPECT_TRUE(r.Bent()) << "behind, moving away, but inside the box";

    Runner far(world);
    NearbyRock distant[1] = {{{0.0f, 0.0f, -100000.0f}, {0.0f, 0.0f, 0.0f}, 50.0f}};
    far.ship->rocks = distant;
    far.ship->rockCount = 1;
    AvoidCollisions(far.ship, nullptr, kSteerAvoidFire, far.P, far.F);
    EXPECT_FALSE(far.Bent());
    // Collision avoidance off: not even rocks.
    GetShipAI(r.ship)->flags |= RShipAI::kCollisionAvoidanceOff;
    Runner again = r;
    again.P = RVector(0, 0, 10);
    again.F = RVector(0, 0, 1);
    AvoidCollisions(again.ship, nullptr, kSteerAvoidShips, again.P, again.F);
    EXPECT_FALSE(again.Bent());
    r.ship->rocks = nullptr;
    r.ship->rockCount = 0;
    far.ship->rocks = nullptr;
    far.ship->rockCount = 0;
}

TEST(Avoidance, WhichShipsAreAvoided)
{
    aiworld::World world(kDt);
    Runner r(world);
    Ship* oncoming = MakeFlyer(world, "Oncoming", {30, 0, 1200}, {0, 0, -1}, 300.0);
    struct Case {
        const char* what;
        void (*set)(Ship* ship, Ship* s);
        int flags;
        bool bent;
    };
    const Case cases[] = {
        {"oncoming", [](Ship*, Ship*) {}, kSteerAvoidShips, true},
        {"fire only", [](Ship*, Ship*) {}, kSteerAvoidFire, false},
        {"shot avoidance off", [](Ship* a, Ship*) { GetShipAI(a)->flags |= RShipAI::kShotCollisionAvoidanceOff; },
         kSteerAvoidShips | kSteerAvoidFire, true},
        {"tractored", [](Ship* a, Ship* s) { a->tractorTarget = s; }, kSteerAvoidShips, false},
        {"ignored", [](Ship* a, Ship* s) { GetShipAI(a)->ignoreCollisionsWith = s; }, kSteerAvoidShips, false},
        {"escort", [](Ship* a, Ship* s) { GetShipAI(a)->escort = s; }, kSteerAvoidShips, false},
        {"cloaked", [](Ship*, Ship* s) { s->flags |= kShipCloaked; }, kSteerAvoidShips, false},
        {"elsewhere", [](Ship*, Ship* s) { s->system[2] ^= 1; }, kSteerAvoidShips, false},
        // A body is avoided on the fire bit alone.
        {"body", [](Ship*, Ship* s) { s->flags2 |= kShip2Celestial; }, kSteerAvoidFire, true},
    };
    const int32_t home = oncoming->system[2];
    for (const Case& c : cases) {
        RShipAI* agent = GetShipAI(r.ship);
        agent->flags &= ~RShipAI::kShotCollisionAvoidanceOff;
        agent->ignoreCollisionsWith = nullptr;
        agent->escort = nullptr;
        r.ship->tractorTarget = nullptr;
        oncoming->flags &= ~kShipCloaked;
        oncoming->flags2 &= ~kShip2Celestial;
        oncoming->system[2] = home;
        c.set(r.ship, oncoming);
        r.P = RVector(0, 0, 10);
        r.F = RVector(0, 0, 1);
        AvoidCollisions(r.ship, nullptr, c.flags, r.P, r.F);
        EXPECT_EQ(r.Bent(), c.bent) << c.what;
    }
    // The steering's own other ship is never avoided.
    r.P = RVector(0, 0, 10);
    r.F = RVector(0, 0, 1);
    oncoming->flags2 &= ~kShip2Celestial;
    AvoidCollisions(r.ship, oncoming, kSteerAvoidShips, r.P, r.F);
    EXPECT_FALSE(r.Bent());
}

TEST(Avoidance, BraceForImpactOnlyForNearAndRealThreats)
{
    aiworld::World world(kDt);
    Ship* ship = MakeFlyer(world, "Brace", {}, {0, 0, 1});
    struct Case {
        float timer;
        double t;
        double threat;
        float after;
    };
    const Case cases[] = {
        {0.0f, 0.3, 30.0, 4.0f}, {2.0f, 0.3, 30.0, 2.0f}, {0.0f, 0.45, 30.0, 0.0f}, {0.0f, 0.3, 4.0, 0.0f},
    };
    for (const Case& c : cases) {
        ship->hitTimer = c.timer;
        BraceForImpact(ship, c.t, c.threat);
        EXPECT_EQ(ship->hitTimer, c.after) << c.t << " " << c.threat;
    }
}

TEST(Avoidance, ShotsAndBeamsOnCollisionCourseAreEscaped)
{
    aiworld::World world(kDt);
    Runner r(world);
    // A shot from the right, crossing just ahead of the ship.
    ShotTrack shot;
    shot.position = RVector(2000, 0, 600);
    shot.velocity = RVector(-1000, 0, 0);
    shot.thrust = RVector(-1, 0, 0);
    shot.speed = 1000.0;
    shot.topSpeed = 1000.0;
    shot.damage = 50.0;
    AvoidShot(r.ship, shot, 33.0 + 100.0 + 50.0, r.P, r.F);
    EXPECT_TRUE(r.Bent());
    EXPECT_TRUE(std::isfinite(r.P.x) && std::isfinite(r.F.x));
    // The same shot far behind misses.
    Runner clear(world);
    shot.position = RVector(2000, 0, -5000);
    AvoidShot(clear.ship, shot, 183.0, clear.P, clear.F);
    EXPECT_FALSE(clear.Bent());
    // A beam sweeping straight at the ship.
    Runner beamed(world);
    AvoidBeam(beamed.ship, RVector(0, 3000, 200), RVector(0, -3000, 0), 10.0 + 100.0, beamed.P, beamed.F);
    EXPECT_TRUE(beamed.Bent());
}

TEST(Avoidance, LateralEscapeAndLookAhead)
{
    RVector dir;
    double push = -1.0;
    LateralEscape(RVector(0, 0, 0), RVector(10, 0, 0), 50.0, RVector(5, 20, 0), RVector(1, 0, 0), dir, push);
    EXPECT_DOUBLE_EQ(push, 30.0);
    motiontest::ExpectNear(dir, RVector(0, 1, 0), 1e-12);
    LateralEscape(RVector(0, 0, 0), RVector(0, 0, 0), 10.0, RVector(5, 20, 0), RVector(1, 0, 0), dir, push);
    EXPECT_EQ(push, 0.0);
    motiontest::ExpectNear(dir, RVector(), 0.0);
    EXPECT_EQ(AvoidanceLookAhead(96, 1.0 / 60.0), 96);
    EXPECT_EQ(AvoidanceLookAhead(96, 0.0), 96);
    EXPECT_EQ(AvoidanceLookAhead(40, 1.0), 40) << "never past the path's end";
}

// Twenty seeded head-on and crossing encounters of two ships at full speed, each steered straight at
// a goal beyond the other with full avoidance: the hulls never touch in 20 s.
TEST(Avoidance, SeededEncountersKeepHullsApart)
{
    std::mt19937 random(40);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int n = 0; n < 20; ++n) {
        aiworld::World world(kDt, 40 + n);
        const bool headOn = n < 10;
        // Angle between the two courses: straight at each other, or crossing at 40 to 140 degrees.
        const double angle = headOn ? kRPi : (40.0 + 100.0 * unit(random)) * kRPi / 180.0;
        const double offset = headOn ? 150.0 * unit(random) : 0.0;
        const double meet = 5.0 + 3.0 * unit(random);  // seconds to the crossing point at 400
        const RVector cross(0, 0, 400.0 * meet);
        const RVector dirA(0, 0, 1);
        const RVector dirB(std::sin(angle), 0, std::cos(angle));
        const RVector startA;
        const RVector startB = RVector::Sum(RVector::Sum(cross, RVector::Scaled(dirB, -400.0 * meet)),
                                            RVector(offset, 0, 0));
        Ship* a = MakeFlyer(world, "A", startA, dirA, 400.0);
        Ship* b = MakeFlyer(world, "B", startB, dirB, 400.0);
        steertest::SteerTo(a, RVector::Scaled(dirA, 40000.0), dirA, kSteerAvoidShips | kSteerAvoidFire);
        steertest::SteerTo(b, RVector::Sum(startB, RVector::Scaled(dirB, 40000.0)), dirB,
                           kSteerAvoidShips | kSteerAvoidFire);
        double closest = 1e30;
        for (int frame = 0; frame < 600; ++frame) {
            world.Step();
            ASSERT_EQ(world.Failure(), "") << n;
            closest = std::min(closest, RVector::Length(RVector::Difference(ShipPosition(a), ShipPosition(b))) -
                                            a->radius - b->radius);
        }
        EXPECT_GT(closest, 0.0) << "case " << n << (headOn ? " head-on" : " crossing") << " angle "
                                << angle * 180.0 / kRPi << " offset " << offset;
    }
}

}  // namespace

namespace {

// A bolt fired by another ship from above, sweeping down across the runner's path: avoided on the
// fire bit, not with shot avoidance off, not on the ship bit alone, never one of its own.
// A bolt of the gunner's starting at (x, 3000, z) and sweeping down -y, linked into the live beams.
PhaserBeam* LinkDownwardBolt(Ship* gunner, float x, float z)
{
    auto* beam = static_cast<PhaserBeam*>(std::calloc(1, sizeof(PhaserBeam)));
    if (beam == nullptr) {
        return nullptr;
    }
    beam->start[0] = x;
    beam->start[1] = 3000.0f;
    beam->start[2] = z;
    beam->direction[1] = -1.0f;
    beam->length = 800.0f;
    beam->pulseDuration = 5000;
    beam->ship = gunner;
    phaserLink(beam);
    return beam;
}

TEST(Avoidance, BeamsInFlightAreAvoidedOnTheFireBitOnly)
{
    aiworld::World world(kDt);
    Runner r(world);
    Ship* gunner = MakeFlyer(world, "Gunner", {0, 3000, -5000}, {0, 0, 1});
    PhaserBeam* beam = LinkDownwardBolt(gunner, 0.0f, 200.0f);
    ASSERT_NE(beam, nullptr);
    struct Case {
        const char* what;
        Ship* firer;
        uint32_t agentFlags;
        int flags;
        bool bent;
    };
    const Case cases[] = {
        {"fire bit", gunner, 0, kSteerAvoidFire, true},
        {"shot avoidance off", gunner, RShipAI::kShotCollisionAvoidanceOff, kSteerAvoidShips | kSteerAvoidFire, false},
        {"ship bit only", gunner, 0, kSteerAvoidShips, false},
        {"own beam", r.ship, 0, kSteerAvoidFire, false},
    };
    for (const Case& c : cases) {
        beam->ship = c.firer;
        RShipAI* agent = GetShipAI(r.ship);
        agent->flags = (agent->flags & ~RShipAI::kShotCollisionAvoidanceOff) | c.agentFlags;
        r.P = RVector(0, 0, 10);
        r.F = RVector(0, 0, 1);
        AvoidCollisions(r.ship, nullptr, c.flags, r.P, r.F);
        EXPECT_EQ(r.Bent(), c.bent) << c.what;
    }
    phaserFree(beam);
    phaserFreeAll();
}

// Beams whose sweep passes at every distance from the flight path, from straight through it to far
// off: the list walk bends the ship exactly as the step-by-step beam rule does on its own.
TEST(Avoidance, BeamsOfTheListActAsTheBeamRuleAtEveryMissDistance)
{
    aiworld::World world(kDt);
    Runner r(world);
    PhaserBeam* beam = LinkDownwardBolt(MakeFlyer(world, "Gunner", {0, 3000, -5000}, {0, 0, 1}), 0.0f, 0.0f);
    ASSERT_NE(beam, nullptr);
    int bent = 0;
    int straight = 0;
    for (const float z : {-1500.0f, 200.0f, 900.0f, 2500.0f}) {
        for (float x = 0.0f; x <= 4000.0f; x += 125.0f) {
            beam->start[0] = x;
            beam->start[2] = z;
            r.P = RVector(0, 0, 10);
            r.F = RVector(0, 0, 1);
            AvoidCollisions(r.ship, nullptr, kSteerAvoidFire, r.P, r.F);
            RVector P(0, 0, 10);
            RVector F(0, 0, 1);
            AvoidBeam(r.ship, RVector(x, 3000, z), RVector(0, -800, 0), 800.0 + 100.0, P, F);
            EXPECT_TRUE(!Moved(r.P, P) && !Moved(r.F, F)) << "x " << x << " z " << z;
            (r.Bent() ? bent : straight) += 1;
        }
    }
    // Both outcomes are met.
    EXPECT_GT(bent, 0);
    EXPECT_GT(straight, 0);
    phaserFree(beam);
    phaserFreeAll();
}

}  // namespace

namespace {

// A ship at warp speed toward a destination: a ship in the way is escaped, one beyond the
// destination is not; the agent is made when missing.
TEST(Avoidance, WarpPassesShipsBeforeTheDestinationOnly)
{
    aiworld::World world(kDt);
    Ship* ship = world.AddShip("Warper", 1);
    ship->radius = 100.0f;
    ship->model->localVelocity.z = 2000.0f;
    ASSERT_EQ(ship->ai, nullptr);
    Ship* blocker = MakeFlyer(world, "Blocker", {20, 0, 3000}, {0, 0, 1});
    struct Case {
        double destination;
        bool bent;
    };
    const Case cases[] = {{50000.0, true}, {2000.0, false}};
    for (const Case& c : cases) {
        RVector P(0, 0, 66);
        RVector F(0, 0, 1);
        AvoidShipsDuringWarp(ship, RVector(0, 0, c.destination), P, F);
        ASSERT_NE(ship->ai, nullptr);
        // Warp motion: the path runs on at the warp speed.
        ship->ai->flags |= RShipAI::kFastTurn;
        ship->ai->PredictPath();
        P = RVector(0, 0, 66);
        F = RVector(0, 0, 1);
        AvoidShipsDuringWarp(ship, RVector(0, 0, c.destination), P, F);
        EXPECT_EQ(Moved(P, RVector(0, 0, 66)) || Moved(F, RVector(0, 0, 1)), c.bent) << c.destination;
    }
    (void)blocker;
}

TEST(Avoidance, SplitDodgeShiftsAlongTheNoseAndSideways)
{
    PathApproach c;
    c.dmin = 100.0;
    c.separation = RVector(0, 1, 0);
    c.ownForward = RVector(0, 0, 1);
    c.ownLength = 500.0;
    c.tmin = 10;
    RVector P;
    RVector F(0, 0, 1);
    // All sideways: the miss lacks 260 of 360, spread over 10 steps; the nose turns by atan(260/500).
    SplitDodgeByShiftAndTurn(c, RVector(0, 0, 1), 360.0, P, F);
    motiontest::ExpectNear(P, RVector(0, 26, 0), 1e-9);
    EXPECT_NEAR(std::acos(F.z), std::atan2(260.0, 500.0), 1e-9);
    EXPECT_GT(F.y, 0.0);
}

}  // namespace

}  // namespace avoidance_test
