#include "game/ai/tasks/attacksite.h"

#include <cmath>

#include "game/ai/motion/rmath.h"
#include "game/ai/tasks/shiplimits.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"

namespace attacksite_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;
constexpr double kSite = 3000.0;
constexpr double kRadius = 1000.0;

// The target sits at the origin facing +z and is attacked from +z: the site is (0, 0, 3000). A ship
// on the +x side gets the circle centred at (1000, 0, 3000); its bearings run from +x toward +z.
struct SiteRun {
    aiworld::World world{kDt};
    Ship* target = MakeShip(world, "Target", 2, RVector());
    Ship* own = nullptr;
    Command out;
    RRSVar* eta = nullptr;  // made with the process that writes it

    explicit SiteRun(const RVector& at) { own = MakeShip(world, "Own", 1, at); }
    RFlyToAttackSite* Fly()
    {
        eta = NewDoubleCell(-1.0);
        return new RFlyToAttackSite(NewObjectCell(target), NewDoubleCell(kSite), NewDoubleCell(kRadius),
                                    NewVectorCell(RVector(0, 0, 1)), out.position, out.facing, eta);
    }
    RStickToAttackSite* Stick()
    {
        return new RStickToAttackSite(NewObjectCell(target), NewDoubleCell(kSite), NewDoubleCell(kRadius),
                                      NewVectorCell(RVector(0, 0, 1)), out.position, out.facing);
    }
};

const RVector kCentre(kRadius, 0.0, kSite);

RVector OnCircle(double bearing)
{
    return RVector::Sum(kCentre, RVector(kRadius * std::cos(bearing), 0.0, kRadius * std::sin(bearing)));
}

TEST(AttackSite, CircleGeometryPutsTheSiteOnTheAttackAxisAndTravelsInThroughIt)
{
    const AttackCircle c =
        AttackCircle::Make(RVector(), RMatrix::Identity(), RVector(5000, 0, 100), kSite, RVector(0, 0, 7), kRadius);
    ExpectNear(c.site, RVector(0, 0, kSite), 1e-9);
    ExpectNear(c.centre, kCentre, 1e-9);
    // At the site the travel runs straight at the target; a quarter turn on it runs out along +x.
    EXPECT_NEAR(c.Bearing(RVector::Difference(c.site, c.centre)), M_PI, 1e-9);
    ExpectNear(c.Tangent(RVector(-1, 0, 0)), RVector(0, 0, -1), 1e-12);
    ExpectNear(c.Tangent(RVector(0, 0, -1)), RVector(1, 0, 0), 1e-12);
    // A ship on the attack axis gets some side square to it, never a zero one.
    const AttackCircle onAxis =
        AttackCircle::Make(RVector(), RMatrix::Identity(), RVector(0, 0, 9000), kSite, RVector(0, 0, 1), kRadius);
    EXPECT_NEAR(RVector::Length(onAxis.side), 1.0, 1e-12);
    EXPECT_NEAR(RVector::Dot(onAxis.side, onAxis.axis), 0.0, 1e-12);
}

TEST(AttackSite, FlyToSiteFollowsLineArcAndSucceedsOnCrossingTheSite)
{
    struct Case {
        const char* what;
        RVector at;
        int16_t result;
    };
    const Case cases[] = {
        // Exactly on the circle: the tangent point is the ship itself and the step stays on the arc.
        {"on the circle", OnCircle(M_PI / 2), RProcess::RUNNING},
        {"just short of the site", OnCircle(M_PI - 0.001), RProcess::SUCCEEDED},
        {"far outside", RVector(20000, 0, -5000), RProcess::RUNNING},
        {"inside the circle", RVector(kRadius + 300, 0, kSite + 200), RProcess::RUNNING},
    };
    for (const Case& c : cases) {
        SiteRun run(c.at);
        RFlyToAttackSite* fly = run.Fly();
        EXPECT_EQ(StepOn(run.own, *fly), c.result) << c.what;
        const RVector p = run.out.Position();
        ASSERT_TRUE(IsFinite(p)) << c.what;
        EXPECT_NEAR(RVector::Length(run.out.Facing()), 1.0, 1e-9) << c.what;
        // One step never covers more than the top speed allows.
        EXPECT_LE(Distance(p, c.at), 400.0 * kDt + 1e-6) << c.what;
        delete fly;
    }
    // On the circle the commanded point stays on it.
    SiteRun on(OnCircle(M_PI / 2));
    RFlyToAttackSite* fly = on.Fly();
    StepOn(on.own, *fly);
    EXPECT_NEAR(Distance(on.out.Position(), kCentre), kRadius, 1e-6);
    delete fly;
}

TEST(AttackSite, EtaIsUnknownUntilTheDistanceShrinksThenCountsDown)
{
    SiteRun run(RVector(20000, 0, -5000));
    RFlyToAttackSite* fly = run.Fly();
    StepOn(run.own, *fly);
    EXPECT_EQ(run.eta->value.d, 1e30);
    // Standing still the distance does not shrink.
    StepOn(run.own, *fly);
    EXPECT_EQ(run.eta->value.d, 1e30);
    // Moved along the commanded path, the estimate becomes finite.
    for (int i = 0; i < 4; ++i) {
        const RVector next = run.out.Position();
        motiontest::SetPosition(run.own, next.x, next.y, next.z);
        StepOn(run.own, *fly);
    }
    EXPECT_LT(run.eta->value.d, 1e6);
    EXPECT_GT(run.eta->value.d, 0.0);
    delete fly;
}

TEST(AttackSite, StickToSiteCreepsInFromTheSiteAndSucceedsPastIt)
{
    // Just outside the circle, a little short of the site; the ship follows its commands.
    const RVector start = RVector::Sum(kCentre, RVector::Scaled(RVector(std::cos(M_PI - 0.01), 0, std::sin(M_PI - 0.01)),
                                                                kRadius + 0.01));
    SiteRun run(start);
    RStickToAttackSite* stick = run.Stick();
    int steps = 0;
    int16_t result = RProcess::RUNNING;
    for (; steps < 3000 && result == RProcess::RUNNING; ++steps) {
        result = StepOn(run.own, *stick);
        const RVector next = run.out.Position();
        motiontest::SetPosition(run.own, next.x, next.y, next.z);
    }
    EXPECT_EQ(result, RProcess::SUCCEEDED);
    // Past the site the ship creeps toward the target along the attack axis.
    ExpectNear(run.out.Facing(), RVector(0, 0, -1), 1e-6);
    EXPECT_NEAR(run.out.Position().x, 0.0, 1e-2);
    delete stick;

    SiteRun far(RVector(20000, 0, -5000));
    RStickToAttackSite* from = far.Stick();
    EXPECT_EQ(StepOn(far.own, *from), RProcess::RUNNING);
    EXPECT_TRUE(IsFinite(far.out.Position()));
    EXPECT_LE(Distance(far.out.Position(), RVector(20000, 0, -5000)), 400.0 * kDt + 1e-6);
    delete from;
}

TEST(AttackSite, ShipsAtTheTargetsCentreGetNoNaN)
{
    SiteRun run{RVector()};
    RFlyToAttackSite* fly = run.Fly();
    RStickToAttackSite* stick = run.Stick();
    Command keep;
    RStickToTargetShip follow(NewObjectCell(run.target), NewDoubleCell(500.0), keep.position, keep.facing);
    StepOn(run.own, *fly);
    EXPECT_TRUE(IsFinite(run.out.Position()) && IsFinite(run.out.Facing()));
    StepOn(run.own, *stick);
    EXPECT_TRUE(IsFinite(run.out.Position()) && IsFinite(run.out.Facing()));
    StepOn(run.own, follow);
    EXPECT_TRUE(IsFinite(keep.Position()) && IsFinite(keep.Facing()));
    delete fly;
    delete stick;
}

TEST(AttackSite, StickToTargetShipClosesBacksOffAndHoldsAtTheDistance)
{
    struct Case {
        double gap;         // centre distance, target dead ahead on +z
        double targetSpeed;  // the target's forward speed, away from the ship
        double expectedStep;
    };
    const Case cases[] = {
        {1000.0, 0.0, 0.0},                 // exactly at the distance: a zero step
        {5000.0, 0.0, 400.0 * kDt},         // far: cruise at the top speed
        {400.0, 0.0, -1.73},                // close: back off, braking to stop at the distance
        {5000.0, 1000.0, 10.0 * kDt},       // the target outruns the ship: closing speed raised to 10
    };
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, c.gap));
        motiontest::SetLocalVelocity(target, 0, 0, c.targetSpeed);
        Command out;
        RStickToTargetShip stick(NewObjectCell(target), NewDoubleCell(1000.0), out.position, out.facing);
        EXPECT_EQ(StepOn(own, stick), RProcess::RUNNING);
        ExpectNear(out.Facing(), RVector(0, 0, 1), 1e-9);
        // Carried along with the target's drift, then the step along the heading.
        EXPECT_NEAR(out.Position().z - c.targetSpeed * kDt, c.expectedStep, 0.05) << c.gap;
    }
}

TEST(AttackSite, ClearOfWeaponsUnlessAGunInReachBearsOnTheShip)
{
    // B's gun sits at its centre pointing along +z (toward A's side when A is at +z) with a 10
    // degree half-angle, widened by 36 degrees; it reaches 3000 + both radii + 500.
    struct Case {
        const char* what;
        RVector a;  // A's position; B at the origin
        int clear;
    };
    const Case cases[] = {{"dead ahead in reach", RVector(0, 0, 3000), 0},
                          {"40 degrees off the axis", RVector(3000 * std::sin(0.7), 0, 3000 * std::cos(0.7)), 0},
                          {"abeam", RVector(3000, 0, 0), 1},
                          {"ahead beyond reach", RVector(0, 0, 3600), 1},
                          {"beyond 5000 + radii", RVector(0, 0, 5021), 1}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* a = MakeShip(world, "A", 1, c.a);
        Ship* b = MakeShip(world, "B", 2, RVector());
        arcguns::GiveArcGuns(b, 0, {1, 0, 0, 0}, 5.0f, 3000.0f);
        WeaponMount& gun = b->banks[0].mounts[0];
        gun.axis[2] = 1.0f;
        gun.arc = 10.0f * static_cast<float>(M_PI) / 180.0f;
        gun.arcCos = std::cos(gun.arc);
        EXPECT_EQ(IsClearOfShipWeapons(a, b), c.clear) << c.what;
    }
    // Unarmed, a ship is clear at any distance.
    aiworld::World world(kDt);
    Ship* a = MakeShip(world, "A", 1, RVector());
    Ship* b = MakeShip(world, "B", 2, RVector(0, 0, 100));
    EXPECT_EQ(IsClearOfShipWeapons(a, b), 1);
}

}  // namespace

}  // namespace attacksite_test
