/*
 * Checks how colliding bodies are pushed apart and set spinning, first through the bare impulse
 * calculation and then through the ship routines built on it. The bare calculation takes world
 * positions and velocities and returns increments in each body's own axes. The ship routines add
 * those kicks to impulses stored in the ship's AI, where they wait for the next motion update, and
 * they also set a recovery time. Later cases cover network damping, immovable ships, missing mass
 * or radius, and contacts with rocks and world objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/qvnet/session.h"
#include "game/qvnet/shipmsg.h"
#include "game/scene/objmgr.h"
#include "tests/game/ai/motion/motion_world.h"

using namespace motiontest;

namespace {

using CollisionResponse = MotionTest;

// The share of the closing speed that bodies keep on bouncing: 100 in gives about 70.7 back out.
const double kRootHalf = std::sqrt(0.5);

// Velocity increments (dv) and spin increments (dw) for both bodies, each expressed in the axes of
// the body it belongs to.
struct Result {
    RVector dvA;
    RVector dwA;
    RVector dvB;
    RVector dwB;
};

// The default radii of 10 make bodies whose centres are 20 apart just touch.
Result Collide(const RVector& PA, const RVector& WA, double mA, const RVector& PB, const RVector& WB, double mB,
               double rA = 10.0, double rB = 10.0, const RMatrix& MA = RMatrix::Identity(),
               const RMatrix& MB = RMatrix::Identity())
{
    Result r;
    CollisionImpulse(PA, WA, MA, rA, mA, PB, WB, MB, rB, mB, r.dvA, r.dwA, r.dvB, r.dwB);
    return r;
}

TEST_F(CollisionResponse, AHeadOnMeetingOfEqualsSendsBothBackAtRootHalfTheirSpeed)
{
    const Result r = Collide(RVector(0, 0, 0), RVector(0, 0, 100), 50.0, RVector(0, 0, 20), RVector(0, 0, -100), 50.0);
    // A has to lose its 100 and then leave at 70.7 the other way, a change of -170.7.
    ExpectNear(r.dvA, RVector(0, 0, -100 - 100 * kRootHalf), 1e-9);
    ExpectNear(r.dvB, RVector(0, 0, 100 + 100 * kRootHalf), 1e-9);
    ExpectNear(r.dwA, RVector(), 1e-12);
    ExpectNear(r.dwB, RVector(), 1e-12);
}

TEST_F(CollisionResponse, IncrementsAreGivenInEachBodysOwnAxes)
{
    // B faces along world +x, so its world push along +z is its local −x.
    const RMatrix MB = RotationMatrixFromVector(RVector(0.0, kRHalfPi, 0.0));
    const Result r = Collide(RVector(0, 0, 0), RVector(0, 0, 100), 50.0, RVector(0, 0, 20), RVector(0, 0, -100), 50.0,
                             10.0, 10.0, RMatrix::Identity(), MB);
    // Only the result is local: B's velocity of -100 along z was still given in world axes.
    ExpectNear(r.dvB, RVector(-100 - 100 * kRootHalf, 0, 0), 1e-9);
}

TEST_F(CollisionResponse, CoincidentCentresArePushedApartOnlyWhenMovingTogether)
{
    const RMatrix MB = RotationMatrixFromVector(RVector(kRHalfPi, 0.0, 0.0));  // B's local z is world −y
    Result r = Collide(RVector(5, 5, 5), RVector(1, 2, 3), 1.0, RVector(5, 5, 5), RVector(1, 2, 3), 7.0, 10.0, 10.0,
                       RMatrix::Identity(), MB);
    // Without a line of centres or any relative motion there is nothing to derive a direction
    // from, so a fixed push of 10 along world y is used, opposite for B. The masses of 1 and 7 do
    // not change it.
    ExpectNear(r.dvA, RVector(0, 10, 0), 1e-12);
    // B's kick is turned back into world axes, because its own axes are tilted here.
    ExpectNear(RMatrix::Transform(MB, r.dvB), RVector(0, -10, 0), 1e-12);
    r = Collide(RVector(5, 5, 5), RVector(1, 2, 3), 1.0, RVector(5, 5, 5), RVector(1, 2, 4), 7.0);
    // A relative speed of only 1 is enough to leave the pair alone, since they will drift apart
    // without help.
    ExpectNear(r.dvA, RVector(), 0.0);
    ExpectNear(r.dvB, RVector(), 0.0);
}

TEST_F(CollisionResponse, OverlappingBodiesAtRestSeparateAlongTheWorldZAxis)
{
    // Separation speeds 0.1 × (rA + rB) × own mass share: 1.5 and 0.5.
    for (const RVector& PB : {RVector(3, 0, 0), RVector(0, -3, 1), RVector(0, 0, 1)}) {
        const Result r = Collide(RVector(0, 0, 0), RVector(0, 0, 0), 30.0, PB, RVector(0, 0, 0), 10.0, 10.0, 10.0);
        // The total is 0.1 × 20 = 2. A holds 30 of the 40 units of mass and gets 1.5, while B gets
        // 0.5; where B lies relative to A makes no difference.
        ExpectNear(r.dvA, RVector(0, 0, -1.5), 1e-12);
        ExpectNear(r.dvB, RVector(0, 0, 0.5), 1e-12);
    }
    // Already moving apart faster than the separation speed: nothing.
    const Result r = Collide(RVector(0, 0, 0), RVector(-5, 0, 0), 30.0, RVector(3, 0, 0), RVector(5, 0, 0), 10.0);
    // They already part at 10, well above the required 2.
    ExpectNear(r.dvA, RVector(), 0.0);
    ExpectNear(r.dvB, RVector(), 0.0);
}

TEST_F(CollisionResponse, AGrazingContactSpinsBothBodiesAboutTheSameAxis)
{
    // A passes B's side: relative motion nearly across the line of centres.
    const Result r = Collide(RVector(0, 0, 0), RVector(0, 0, 100), 50.0, RVector(19, 0, 1), RVector(0, 0, 0), 50.0);
    EXPECT_GT(RVector::Length(r.dwA), 0.0);
    EXPECT_GT(RVector::Length(r.dwB), 0.0);
    // n lies in the x-z plane and so does the motion: the spin axis is ±y.
    EXPECT_NEAR(std::fabs(RVector::Normalized(r.dwA).y), 1.0, 1e-9);
    // Friction acts in opposite directions on the two bodies, but also on opposite sides of their
    // centres, so both are turned the same way.
    EXPECT_NEAR(RVector::Dot(RVector::Normalized(r.dwA), RVector::Normalized(r.dwB)), 1.0, 1e-9);
}

TEST_F(CollisionResponse, ZeroMassesAndRadiiKeepEveryKickFinite)
{
    struct Case {
        double mA;
        double mB;
        double rA;
        double rB;
    };
    // Zero and negative masses and zero radii would each end up in a divisor if used as they are.
    const Case cases[] = {{0.0, 0.0, 10.0, 10.0}, {0.0, 50.0, 10.0, 10.0}, {-3.0, 50.0, 0.0, 10.0}, {50.0, 50.0, 0.0, 0.0}};
    for (const Case& c : cases) {
        // The three placements are head on, grazing and coincident, so that each kind of contact
        // meets every bad mass and radius.
        for (const RVector& PB : {RVector(0, 0, 20), RVector(19, 0, 1), RVector(0, 0, 0)}) {
            const Result r =
                Collide(RVector(0, 0, 0), RVector(0, 0, 100), c.mA, PB, RVector(0, 0, -100), c.mB, c.rA, c.rB);
            EXPECT_TRUE(IsFinite(r.dvA) && IsFinite(r.dwA) && IsFinite(r.dvB) && IsFinite(r.dwB))
                << c.mA << " " << c.mB << " " << c.rA << " " << c.rB;
            // Without a radius there is no lever arm, so a contact cannot cause spin.
            if (c.rA <= 0.0) {
                ExpectNear(r.dwA, RVector(), 0.0);
            }
        }
    }
}

// In a network game a contact between a ship of this machine and one of another gives 0.6 of the
// kicks while the network damps collisions; two ships of one machine, or damping off, the whole.
TEST_F(CollisionResponse, ANetworkContactBetweenMachinesIsDamped)
{
    struct Case {
        bool session;
        uint32_t ownerB;
        bool damping;
        double share;
    };
    const Case cases[] = {
        {false, 2, true, 1.0}, {true, 1, true, 1.0}, {true, 2, true, 0.6}, {true, 2, false, 1.0},
    };
    // The undamped kick is 170.7; a share of 0.6 brings it down to about 102.4.
    const double whole = 100.0 * (1.0 + kRootHalf);
    for (const Case& c : cases) {
        Ship* a = MakeShip("Alpha");
        Ship* b = MakeShip("Beta");
        // The owning machine sits in the top byte of the id. Ship a belongs to machine 1, the one
        // the session is started for, and only an owner of 2 makes the contact cross machines.
        a->netId = 1u << 24;
        b->netId = c.ownerB << 24;
        SetPosition(b, 0.0, 0.0, 20.0);
        SetLocalVelocity(a, 0.0, 0.0, 100.0);
        SetLocalVelocity(b, 0.0, 0.0, -100.0);
        if (c.session) {
            netStartLocalSession(1);
        }
        netSetCollisionDamping(c.damping);
        double dvA = 0.0;
        double dvB = 0.0;
        ShipCollisionResponse(a, b, dvA, dvB);
        // Damping and session outlast the call, so both are put back before the next case runs.
        netSetCollisionDamping(true);
        netEndLocalSession();
        EXPECT_NEAR(dvA, c.share * whole, 1e-6) << c.session << " " << c.ownerB << " " << c.damping;
        EXPECT_NEAR(dvB, c.share * whole, 1e-6);
        ExpectNear(GetShipAI(b)->GetVelocityImpulse(), RVector(0, 0, c.share * whole), 1e-6);
    }
}

TEST_F(CollisionResponse, ShipsAreKickedGivenRecoveryAndTheirPlansDumped)
{
    Ship* a = MakeShip("Alpha");
    Ship* b = MakeShip("Beta");
    SetPosition(b, 0.0, 0.0, 20.0);
    SetLocalVelocity(a, 0.0, 0.0, 100.0);
    SetLocalVelocity(b, 0.0, 0.0, -100.0);
    double dvA = 0.0;
    double dvB = 0.0;
    ShipCollisionResponse(a, b, dvA, dvB);
    const double expected = 100.0 * (1.0 + kRootHalf);
    EXPECT_NEAR(dvA, expected, 1e-6);
    EXPECT_NEAR(dvB, expected, 1e-6);
    // Recovery grows with the kick: 3 + 0.002 × 170.7 is about 3.34.
    EXPECT_NEAR(GetShipAI(a)->recoveryTime, 3.0 + 0.002 * expected, 1e-9);
    ExpectNear(GetShipAI(a)->GetVelocityImpulse(), RVector(0, 0, -expected), 1e-6);
    EXPECT_EQ(testdebug::text, "COLLISION for Alpha and Beta\nAlpha doing:\nBeta doing:\nEND OF COLLISION PLAN DUMP.");
    // A second contact in the frame adds its kicks; the last recovery time stands.
    ShipCollisionResponse(a, b, dvA, dvB);
    ExpectNear(GetShipAI(a)->GetVelocityImpulse(), RVector(0, 0, -2 * expected), 1e-6);
    // The next update coasts on the kick and clears it.
    UpdateShipMotion(a);
    // Two kicks turn 100 into about -241.4, and one update of coasting leaves 0.997 of that, about
    // -240.7.
    EXPECT_NEAR(a->model->localVelocity.z, (100.0 - 2 * expected) * 0.997, 0.01);
    // The stored impulse must be gone after one update, or the same collision would be applied
    // again in the next.
    ExpectNear(GetShipAI(a)->GetVelocityImpulse(), RVector(), 0.0);
}

TEST_F(CollisionResponse, AMuchHeavierOrImmovableShipStandsLikeAWall)
{
    struct Case {
        float massA;
        bool immovableB;
    };
    // Two ways to become a wall: A far heavier than B, or B flagged as immovable.
    const Case cases[] = {{2100.0f, false}, {100.0f, true}};
    for (const Case& c : cases) {
        Ship* a = MakeShip("Heavy");
        Ship* b = MakeShip("Light");
        a->mass = c.massA;
        if (c.immovableB) {
            GetShipAI(b)->flags |= 0x100000;
        }
        SetPosition(b, 0.0, 0.0, 20.0);
        SetLocalVelocity(a, 0.0, 0.0, 100.0);
        double dvA = 0.0;
        double dvB = 0.0;
        ShipCollisionResponse(a, b, dvA, dvB);
        // The roles swap between the cases: the heavy A is the wall in the first, the flagged B in
        // the second.
        Ship* wall = c.immovableB ? b : a;
        Ship* other = c.immovableB ? a : b;
        const double wallDv = c.immovableB ? dvB : dvA;
        const double otherDv = c.immovableB ? dvA : dvB;
        EXPECT_EQ(wallDv, 0.0);
        ExpectNear(GetShipAI(wall)->velocityImpulse, RVector(), 0.0);
        // The other bounces as off a body a million times its mass.
        EXPECT_NEAR(otherDv, c.immovableB ? 100.0 * (1.0 + kRootHalf) : 100.0 * (1.0 + kRootHalf), 0.01);
        // The wall is not moved, yet it still goes into recovery for at least the base time of 3.
        EXPECT_GE(GetShipAI(wall)->recoveryTime, 3.0);
        EXPECT_GT(GetShipAI(other)->recoveryTime, 3.0);
        // Both ships are removed before the next case places a new pair at the same positions.
        shipFreeAll();
        shipReleaseFreed();
    }
}

TEST_F(CollisionResponse, AShipWithoutMassOrRadiusIsReportedAndStillAnswered)
{
    Ship* a = MakeShip("Ghost");
    Ship* b = MakeShip("Rock");
    a->mass = 0.0f;
    a->radius = 0.0f;
    // A negative radius is reported with the same words as a zero one.
    b->radius = -1.0f;
    SetPosition(b, 5.0, 0.0, 19.0);
    SetLocalVelocity(a, 0.0, 0.0, 100.0);
    double dvA = 0.0;
    double dvB = 0.0;
    ShipCollisionResponse(a, b, dvA, dvB);
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix. The three warnings carry no line breaks and run straight into the collision line.
    EXPECT_EQ(testdebug::text.rfind("Ship Ghost has zero mass!Ship Ghost has zero radius!Ship Rock has zero radius!"
                                    "COLLISION for Ghost and Rock\n",
                                    0),
              0u)
        << testdebug::text;
    EXPECT_TRUE(std::isfinite(dvA) && std::isfinite(dvB));
    EXPECT_TRUE(IsFinite(GetShipAI(a)->spinImpulse) && IsFinite(GetShipAI(b)->spinImpulse));
    ExpectNear(GetShipAI(a)->spinImpulse, RVector(), 0.0);
    // The stored kick only reaches position and velocity when the ship is updated, so it flies on
    // before they are checked.
    Fly(a, 3);
    EXPECT_TRUE(IsFinite(Position(a)) && IsFinite(LocalVelocity(a)));
}

TEST_F(CollisionResponse, AShipBouncesOffARockAtRest)
{
    Ship* ship = MakeShip();
    SetLocalVelocity(ship, 0.0, 0.0, 200.0);
    const float rockAt[3] = {0.0f, 0.0f, 50.0f};
    const float rockStill[3] = {0.0f, 0.0f, 0.0f};
    double dv = 0.0;
    ShipBodyCollisionResponse(ship, rockAt, rockStill, 40.0, dv);
    // No mass is passed for the rock, and the ship bounces as from a wall: 200 × 1.707 is about
    // 341.4.
    EXPECT_NEAR(dv, 200.0 * (1.0 + kRootHalf), 1e-6);
    ExpectNear(GetShipAI(ship)->velocityImpulse, RVector(0, 0, -dv), 1e-6);
    EXPECT_NEAR(GetShipAI(ship)->recoveryTime, 3.0 + 0.002 * dv, 1e-9);
    // Unlike contact between ships, hitting a rock writes nothing to the debug output.
    EXPECT_EQ(testdebug::text, "");
}

TEST_F(CollisionResponse, AShipBouncesOffAWorldObjectOfItsCollisionSize)
{
    Ship* ship = MakeShip("Scout");
    SetLocalVelocity(ship, 0.0, 0.0, 100.0);
    Object3D* model = objNew();
    objSetPosition(model, 0.0f, 0.0f, 30.0f);
    WorldObject* object = objmgrNewFromModel(model, 0);
    // The fields set below would be written through a null pointer if creation failed, so the test
    // stops here in that case.
    ASSERT_NE(object, nullptr);
    object->collisionRadius = 20.0f;
    object->collisionMass = 100.0f;  // as heavy as the ship: an equal head-on meeting with a body at rest
    double dv = 0.0;
    ShipObjectCollisionResponse(ship, object, dv);
    // Relative to the centre of mass both move at 50: the ship leaves at −50·√½ + 50.
    EXPECT_NEAR(dv, 50.0 + 50.0 * kRootHalf, 1e-6);
    EXPECT_EQ(testdebug::text, "COLLISION for Scout\n");
    // The object was made from the model, so it is released first.
    objmgrFreeObject(object);
    objFree(model);
}

}  // namespace
