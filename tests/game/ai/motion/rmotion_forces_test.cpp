// Gravity of body ships and tractor-beam forces on the motion test world.
#include "game/ship/tractor.h"
#include "game/ai/motion/rmotion_forces.h"

#include "tests/game/ai/motion/motion_world.h"

namespace motiontest {
namespace {

// Set in flags2, this bit makes a ship a source of gravity that feels no pull from other bodies.
constexpr uint32_t kBodyShipBit = 0x2000;
// Set in flags, this bit takes the target's own thrust out of the beam force.
constexpr uint32_t kNotMovedBit = 0x100;

class GravityTractor : public MotionTest {
protected:
    // A body of mass 1000, radius 100, constant 0.5 at the origin.
    Ship* MakeBody()
    {
        Ship* body = MakeShip("Body");
        body->flags2 |= kBodyShipBit;
        body->mass = 1000.0f;
        body->radius = 100.0f;
        body->gravitationalConstant = 0.5;
        return body;
    }

    // The beam exerts a force only while kResOnline is set. ship->tractor points into the fixture,
    // so two ships given beams in one test would share that record.
    Resource* GiveBeam(Ship* ship, float output)
    {
        Resource* r = resourceNew("Tractor Beam", 0, 0.0f, 1.0f, nullptr, nullptr);
        r->output = output;
        r->flags |= kResOnline;
        AddTopResource(ship, r);
        ship->tractorBeam = r;
        ship->tractor = &beamRecord_;
        return r;
    }

    // Holder at the origin holding the target at gap 20 beyond the radii (L = 40), target on +x.
    void Link(Ship* holder, Ship* target, double x)
    {
        // Sets both ends of the link. The two radii add up to 20, so at x = 40 the target already
        // sits at its held distance and needs no correction along the line.
        holder->tractorDistance = 20.0f;
        holder->tractorTarget = target;
        target->tractoredBy = holder;
        SetPosition(target, x, 0.0, 0.0);
    }

    TractorBeam beamRecord_{};
};

// The pull is ship mass × (1 − distance / range)² × body mass × constant, with a range of 100
// here. At 50 that gives 100 × 0.25 × 1000 × 0.5 = 12500.
TEST_F(GravityTractor, PullFallsFromCentreToEdge)
{
    MakeBody();
    Ship* ship = MakeShip();
    struct Case {
        double x;
        double pull;  // toward the body, along -x
    } const cases[] = {
        {50.0, 100.0 * 0.25 * 1000.0 * 0.5},     // g = 0.5
        {0.001, 100.0 * 1000.0 * 0.5},           // g -> 1
        {100.0, 0.0},                            // the edge is outside
        {0.0, 0.0},                              // no direction at the centre
        {99.0, 100.0 * 0.0001 * 1000.0 * 0.5},   // just inside
    };
    for (const Case& c : cases) {
        SetPosition(ship, c.x, 0.0, 0.0);
        ship->ai->force = RVector();
        ApplyGravityPull(ship);
        EXPECT_NEAR(ship->ai->force.x, -c.pull, c.pull * 1e-3 + 1e-9) << c.x;
        EXPECT_NEAR(ship->ai->gravityPull, c.pull, c.pull * 1e-3 + 1e-9) << c.x;
        EXPECT_TRUE(IsFinite(ship->ai->force)) << c.x;
    }
}

// gravitationalRange counts body radii, so at 150 of 200 units the falloff is 0.25² = 0.0625. A
// constant of zero selects 0.002, which makes the pull 12.5.
TEST_F(GravityTractor, RangeInRadiiAndDefaultConstant)
{
    Ship* body = MakeBody();
    body->gravitationalConstant = 0.0;
    body->gravitationalRange = 2.0;  // 200 units
    Ship* ship = MakeShip();
    SetPosition(ship, 0.0, 150.0, 0.0);
    ApplyGravityPull(ship);
    EXPECT_NEAR(ship->ai->force.y, -100.0 * 0.0625 * 1000.0 * 0.002, 1e-6);
}

// The engine's counter-force comes off the pull but cannot turn it into a push: 12500 − 5000
// leaves 7500, while 2000 − 5000 leaves 0.
TEST_F(GravityTractor, EngineCancelsOrShortensThePull)
{
    MakeBody();
    Ship* ship = MakeShip();
    GiveEngine(ship);  // counter-force 50 × 1 × 100 = 5000
    SetPosition(ship, 50.0, 0.0, 0.0);  // pull 12500
    ApplyGravityPull(ship);
    EXPECT_NEAR(ship->ai->force.x, -7500.0, 1e-3);
    EXPECT_NEAR(ship->ai->gravityPull, 7500.0, 1e-3);
    // need 75 exceeds the acceleration limit 50: the engine's top power.
    EXPECT_NEAR(GravityHoldPower(ship), 100.0, 1e-6);

    SetPosition(ship, 80.0, 0.0, 0.0);  // pull 100 × 0.04 × 500 = 2000 < 5000
    // Without this reset the −7500 from the first position would still be there, as a cancelled
    // pull adds nothing.
    ship->ai->force = RVector();
    ApplyGravityPull(ship);
    EXPECT_EQ(ship->ai->force.x, 0.0);
    EXPECT_EQ(ship->ai->gravityPull, 0.0);
    EXPECT_EQ(GravityHoldPower(ship), 0.0);
}

TEST_F(GravityTractor, BodiesAndExemptShipsFeelNothing)
{
    Ship* body = MakeBody();
    Ship* other = MakeBody();
    SetPosition(other, 50.0, 0.0, 0.0);
    Ship* exempt = MakeShip();
    exempt->ai->flags |= RShipAI::kNoGravity;
    SetPosition(exempt, 50.0, 0.0, 0.0);
    // The stale values show that a spared ship still gets gravityPull reset to 0, while force from
    // other sources stays untouched. The first body lies inside the second one's range, so only
    // its body bit spares it.
    for (Ship* s : {body, exempt}) {
        s->ai->gravityPull = 7.0;
        s->ai->force = RVector(1.0, 2.0, 3.0);
        ApplyGravityPull(s);
        EXPECT_EQ(s->ai->gravityPull, 0.0);
        ExpectNear(s->ai->force, RVector(1.0, 2.0, 3.0), 0.0);
    }
}

TEST_F(GravityTractor, TargetAtRestAtTheGapFeelsOnlyTheThrustTerm)
{
    Ship* holder = MakeShip("Holder");
    Ship* target = MakeShip("Target");
    GiveBeam(holder, 1e5f);  // aT = 1000
    Link(holder, target, 40.0);
    RVector fh;
    RVector ft;
    TractorForces(holder, target, kDt, fh, ft);
    // The target faces +z and could thrust 50: the beam supplies half of that less.
    ExpectNear(ft, RVector(0.0, 0.0, -25.0 * 100.0), 1e-6);
    ExpectNear(fh, RVector(), 1e-9);  // the reaction only along the line (x)

    target->flags |= kNotMovedBit;
    TractorForces(holder, target, kDt, fh, ft);
    ExpectNear(ft, RVector(), 1e-9);
}

// Removing 5 units per second within one 0.01 s step needs an acceleration of −500. On mass 100
// that is −45000 with the thrust term and −50000 without, both within the beam's limit of 1000 ×
// 100.
TEST_F(GravityTractor, BeamMatchesTheHolderVelocity)
{
    Ship* holder = MakeShip("Holder");
    Ship* target = MakeShip("Target");
    GiveBeam(holder, 1e5f);
    Link(holder, target, 40.0);
    SetLocalVelocity(target, 0.0, 0.0, 5.0);  // need -500 along the nose
    struct Case {
        bool modelled;
        double ftz;
    } const cases[] = {
        {true, (-500.0 + 50.0) * 100.0},  // behind the nose: the full thrust more
        {false, -500.0 * 100.0},
    };
    for (const Case& c : cases) {
        if (c.modelled) {
            target->flags &= ~kNotMovedBit;
        } else {
            target->flags |= kNotMovedBit;
        }
        RVector fh;
        RVector ft;
        TractorForces(holder, target, kDt, fh, ft);
        EXPECT_NEAR(ft.z, c.ftz, 1e-3) << c.modelled;
    }
}

// Stopping the target in one step would take an acceleration of 500, but output 1000 on mass 100
// allows 10, so the force stays at 1000.
TEST_F(GravityTractor, BeamStrengthCapsTheNeed)
{
    Ship* holder = MakeShip("Holder");
    Ship* target = MakeShip("Target");
    target->flags |= kNotMovedBit;
    GiveBeam(holder, 1000.0f);  // aT = 10
    Link(holder, target, 40.0);
    SetLocalVelocity(target, 0.0, 0.0, 5.0);
    RVector fh;
    RVector ft;
    TractorForces(holder, target, kDt, fh, ft);
    ExpectNear(ft, RVector(0.0, 0.0, -1000.0), 1e-3);
}

TEST_F(GravityTractor, HeavyTargetIsNotMovedButHolderFeelsTheReaction)
{
    Ship* holder = MakeShip("Holder");
    Ship* target = MakeShip("Target");
    target->flags |= kNotMovedBit;
    GiveBeam(holder, 1e7f);
    Link(holder, target, 200.0);  // far beyond the gap: pulled toward the holder
    RVector fh;
    RVector ft;
    TractorForces(holder, target, kDt, fh, ft);
    EXPECT_LT(ft.x, 0.0);
    EXPECT_NEAR(fh.x, -ft.x, 1e-6);

    // At 64.5 times the holder's mass the target gets exactly zero force, yet the holder is still
    // drawn toward it. The reaction therefore cannot be taken from the force finally applied to
    // the target.
    target->mass = 100.0f * 64.5f;
    TractorForces(holder, target, kDt, fh, ft);
    ExpectNear(ft, RVector(), 0.0);
    EXPECT_GT(fh.x, 0.0);

    holder->ai->flags |= RShipAI::kNoTractoring;
    TractorForces(holder, target, kDt, fh, ft);
    ExpectNear(fh, RVector(), 0.0);
}

// At zero distance the line between the ships has no direction, and dividing by its length would
// give NaN. Flying on checks that none reaches the stored positions.
TEST_F(GravityTractor, CoincidentShipsStayFinite)
{
    Ship* holder = MakeShip("Holder");
    Ship* target = MakeShip("Target");
    GiveBeam(holder, 1e5f);
    Link(holder, target, 0.0);
    RVector fh;
    RVector ft;
    TractorForces(holder, target, kDt, fh, ft);
    EXPECT_TRUE(IsFinite(fh));
    EXPECT_TRUE(IsFinite(ft));
    Fly(holder, 20);
    EXPECT_TRUE(IsFinite(Position(target)));
    EXPECT_TRUE(IsFinite(Position(holder)));
}

// One ship of the pair computes the link and writes the forces of both. If each ship did so in its
// own step, the beam would count twice.
TEST_F(GravityTractor, HolderStepComputesTheLinkOnce)
{
    Ship* holder = MakeShip("Holder");
    Ship* target = MakeShip("Target");
    target->flags |= kNotMovedBit;
    GiveBeam(holder, 1e7f);
    Link(holder, target, 200.0);
    EXPECT_EQ(ShipHandlesTractorPair(holder, target), 1);
    EXPECT_EQ(ShipHandlesTractorPair(target, holder), 0);
    EXPECT_EQ(ShipHandlesTractorPair(target, nullptr), 0);

    ApplyTractorForces(target, kDt);
    ExpectNear(target->ai->force, RVector(), 0.0);
    ExpectNear(holder->ai->force, RVector(), 0.0);

    ApplyTractorForces(holder, kDt);
    EXPECT_LT(target->ai->force.x, 0.0);
    EXPECT_GT(holder->ai->force.x, 0.0);

    // A beam switched off exerts nothing.
    target->ai->force = RVector();
    holder->tractorBeam->flags &= ~kResOnline;
    ApplyTractorForces(holder, kDt);
    ExpectNear(target->ai->force, RVector(), 0.0);
}

TEST_F(GravityTractor, PairOrderFollowsTheShipList)
{
    Ship* a = MakeShip("A");
    Ship* b = MakeShip("B");
    EXPECT_EQ(ShipHandlesTractorPair(a, b), 1);
    EXPECT_EQ(ShipHandlesTractorPair(b, a), 0);
}

// Both obstacles exist at first, and the missing beam wins with 21; once a beam is fitted, the
// distance shows as 19. Distance zeroes the range factor but leaves the output at 10.
TEST_F(GravityTractor, LockFailureNamesAMissingBeamFirst)
{
    Ship* holder = MakeShip("Holder");
    Ship* target = MakeShip("Target");
    SetPosition(target, 1e6, 0.0, 0.0);  // far beyond any range
    EXPECT_EQ(TractorLockFailure(target, holder), 21);
    GiveBeam(holder, 10.0f);
    EXPECT_EQ(TractorLockFailure(target, holder), 19);
    EXPECT_EQ(TractorRangeFactor(target, holder), 0.0);
    EXPECT_DOUBLE_EQ(ShipTractorOutput(holder), 10.0);
}

}  // namespace
}  // namespace motiontest
