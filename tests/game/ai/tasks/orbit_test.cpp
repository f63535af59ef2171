#include "game/ai/tasks/orbit.h"

#include "tests/game/ai/tasks/task_world.h"

namespace orbit_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;

struct Step {
    RVector position;
    RVector facing;
};

// One orbit step about the origin, radius 100, travelling toward +x, approach at 400 braking 25.
Step OrbitOnce(Ship* ship, const RVector& p, double speed, double dt)
{
    Step out;
    RVector copy;
    OrbitStep(ship, p, 400.0, 25.0, 100.0, speed, dt, RVector(1, 0, 0), RVector(), RVector(5, 5, 5), out.position,
              out.facing, copy);
    EXPECT_TRUE(IsFinite(out.position) && IsFinite(out.facing));
    ExpectNear(copy, out.facing, 0.0);
    return out;
}

TEST(Orbit, FarOutsideHeadsStraightForTheTangentPointAndLandsOnTheCircleWhenPassingIt)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    const RVector p(0, 0, -1000);
    const Step far = OrbitOnce(own, p, 50.0, kDt);
    // The tangent point on the +x side: 100 from the centre, square to the line from the ship.
    const double alpha = std::acos(0.1);
    const RVector t(std::sin(alpha), 0.0, -std::cos(alpha));
    const RVector q = RVector::Scaled(t, 100.0);
    const RVector moved = RVector::Difference(far.position, p);
    EXPECT_NEAR(RVector::Length(RVector::Cross(moved, RVector::Difference(q, p))), 0.0, 1e-6);
    EXPECT_GT(RVector::Length(moved), 0.0);
    EXPECT_LE(RVector::Length(moved), 4.0 + 1e-9);  // at most 400 for 10 ms

    // One unit short of the tangent point with a long step: placed on the circle beyond it.
    const RVector g = RVector::Normalized(RVector::Difference(q, p));
    const Step pass = OrbitOnce(own, RVector::Difference(q, g), 50.0, 0.5);
    EXPECT_NEAR(RVector::Length(pass.position), 100.0, 1e-9);
    EXPECT_GT(pass.position.z, q.z);  // carried on round the circle
}

TEST(Orbit, InsideCurvesOutToTheCircleWithoutComingBackToTheCentre)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    RVector p;  // exactly at the centre
    double last = 0.0;
    for (int i = 0; i < 400; ++i) {
        p = OrbitOnce(own, p, 50.0, kDt).position;
        const double d = RVector::Length(p);
        EXPECT_GE(d, last - 1e-9) << i;
        EXPECT_LE(d, 100.0 + 1e-9) << i;
        last = d;
    }
    EXPECT_NEAR(last, 100.0, 1e-9);
}

TEST(Orbit, OnTheCircleAdvancesTheOrbitSpeedTimesTheStep)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    const RVector p(0, 0, -100);
    const double speeds[] = {0.0, 50.0};
    for (double v : speeds) {
        const Step s = OrbitOnce(own, p, v, kDt);
        EXPECT_NEAR(RVector::Length(s.position), 100.0, 1e-9) << v;
        EXPECT_NEAR(Distance(s.position, p), v * kDt, 1e-6) << v;
        EXPECT_GE(s.position.x, 0.0) << v;
    }
}

TEST(Orbit, BuzzSpeedIsCappedByTwiceTheRadiusTimesTheTurnRate)
{
    struct Case {
        double radius;
        double speed;
    };
    // Turn rates 1 rad/s: radius 50 caps the speed at 100, radius 1000 leaves the top speed 400.
    const Case cases[] = {{50.0, 100.0}, {1000.0, 400.0}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* centre = MakeShip(world, "Centre", 1, RVector());
        Ship* own = MakeShip(world, "Own", 1, RVector(c.radius, 0, 0));
        Command out;
        RBuzzAroundShip buzz(NewObjectCell(centre), NewDoubleCell(c.radius), out.position, out.facing);
        StepOn(own, buzz);
        // The chord of an arc of speed x dt.
        EXPECT_NEAR(Distance(out.Position(), RVector(c.radius, 0, 0)), c.speed * kDt, 1e-4) << c.radius;
        EXPECT_NEAR(RVector::Length(out.Position()), c.radius, 1e-6) << c.radius;
    }
}

// Shows the wander state of a buzzing process.
class WanderProbe : public RBuzzAroundPoint {
public:
    using RBuzzAroundPoint::RBuzzAroundPoint;
    const OrbitWander& Wander() const { return wander_; }
};

TEST(Orbit, WanderPeriodsLieBetweenTwoAndFourSecondsAndTheCircleTurnsWithoutJumps)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(0, 0, 200));
    Command out;
    WanderProbe buzz(NewVectorCell(RVector()), NewDoubleCell(200.0), out.position, out.facing);
    RVector last;
    int draws = 0;
    double lastPeriod = -1.0;
    for (int i = 0; i < 2000; ++i) {  // 20 s with the ship held on the circle
        StepOn(own, buzz);
        const double period = buzz.Wander().period;
        EXPECT_GT(period, 2.0);
        EXPECT_LT(period, 4.0);
        if (period != lastPeriod) {
            ++draws;
            lastPeriod = period;
        }
        if (i > 0) {
            // The commanded step turns with the wandering axis, never by a jump.
            EXPECT_LT(Distance(out.Position(), last), 0.2) << i;
        }
        last = out.Position();
    }
    EXPECT_GE(draws, 5);
    EXPECT_LE(draws, 11);
}

TEST(Orbit, LoiterCirclesWhereTheShipStartedAndANullCentreHolds)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(10, 20, 30));
    Command out;
    LoiterAroundCurrentLocation loiter(NewDoubleCell(100.0), out.position, out.facing);
    for (int i = 0; i < 50; ++i) {
        StepOn(own, loiter);
        motiontest::SetPosition(own, out.Position().x, out.Position().y, out.Position().z);
    }
    EXPECT_GT(Distance(out.Position(), RVector(10, 20, 30)), 0.5);
    EXPECT_LE(Distance(out.Position(), RVector(10, 20, 30)), 100.0 + 1e-3);

    Command none;
    RBuzzAroundShip buzz(NewObjectCell(nullptr), NewDoubleCell(100.0), none.position, none.facing);
    RRSVar* third = NewVectorCell(RVector());
    RFlyToOrbit orbit(NewObjectCell(nullptr), NewDoubleCell(100.0), NewDoubleCell(50.0), NewVectorCell(RVector(1, 0, 0)),
                      none.position, none.facing, third);
    const RVector at = motiontest::Position(own);
    for (RProcess* p : {static_cast<RProcess*>(&buzz), static_cast<RProcess*>(&orbit)}) {
        EXPECT_EQ(StepOn(own, *p), RProcess::RUNNING);
        ExpectNear(none.Position(), at, 1e-9);
        ExpectNear(none.Facing(), RVector(0, 0, 1), 1e-9);
    }
    EXPECT_EQ(GetShipAI(own)->perceptions, nullptr);
}

}  // namespace

}  // namespace orbit_test
