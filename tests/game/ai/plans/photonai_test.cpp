#include "game/ai/plans/photonai.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ship/ship.h"
#include "game/ship/shot.h"
#include "game/ship/weapon.h"
#include "tests/game/ai/motion/motion_world.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/scanner_tuning.h"

namespace photonai_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;

// A torpedo of the owner at the position, flying along direction at the speed: top speed 1000,
// acceleration 100, turn limit 2 rad/s, turn acceleration 4 rad/s². Freed with its agent.
struct Torpedo {
    Shot* shot = static_cast<Shot*>(std::calloc(1, sizeof(Shot)));

    Torpedo(Ship* owner, const RVector& at, const RVector& direction, double speed)
    {
        shot->owner = owner;
        Set(shot->position, at);
        Set(shot->aim, direction);
        Set(shot->direction, direction);
        Set(shot->velocity, RVector::Scaled(direction, speed));
        shot->speed = static_cast<float>(speed);
        shot->maxSpeed = 1000.0f;
        shot->acceleration = 100.0f;
        shot->turnLimit = 2.0f;
        shot->turnAcceleration = 4.0f;
    }
    ~Torpedo()
    {
        DeleteShotPhotonAI(shot);
        std::free(shot);
    }
    static void Set(float* out, const RVector& v)
    {
        out[0] = static_cast<float>(v.x);
        out[1] = static_cast<float>(v.y);
        out[2] = static_cast<float>(v.z);
    }
    RVector Position() const { return RVector::FromArray(shot->position); }
    RVector Direction() const { return RVector::FromArray(shot->direction); }
    RVector Heading() const { return RVector::FromArray(shot->aim); }
};

// A launcher at the owner's centre pointing along axis with a 30 degree half-angle.
WeaponMount Launcher(const RVector& axis)
{
    WeaponMount m{};
    Torpedo::Set(m.axis, axis);
    m.arc = static_cast<float>(M_PI / 6);
    m.arcCos = std::cos(m.arc);
    return m;
}

TEST(PhotonAI, TimeToCoverDistanceAcrossItsProfiles)
{
    struct Case {
        double s, u, w, a, seconds;
    };
    const Case cases[] = {
        {1000.0, 200.0, 100.0, 10.0, 10.0},                      // above the top speed: at the top speed
        {1000.0, 100.0, 100.0, 10.0, 10.0},                      // at it
        {150.0, 0.0, 100.0, 10.0, std::sqrt(2.0 * 10.0 * 150.0) / 10.0},  // accelerating all the way
        {1500.0, 0.0, 100.0, 10.0, 20.0},  // 10 s to reach 100 over 500, then 1000 at 100
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(TimeToCoverDistance(c.s, c.u, c.w, c.a), c.seconds, 1e-12) << c.s << " " << c.u;
    }
}

TEST(PhotonAI, UnguidedShotsSpeedUpAlongTheirHeadingToTheirTopSpeed)
{
    struct Case {
        double speed;
        double after;  // speed after one 10 ms step
    };
    const Case cases[] = {{500.0, 501.0}, {999.5, 1000.0}, {1200.0, 1200.0}};
    aiworld::World world(kDt);
    Ship* owner = MakeShip(world, "Owner", 1, RVector());
    for (const Case& c : cases) {
        Torpedo t(owner, RVector(), RVector(0, 0, 1), c.speed);
        AdvanceShotUnguided(t.shot);
        EXPECT_NEAR(t.shot->speed, c.after, 1e-3) << c.speed;
        EXPECT_NEAR(t.shot->velocity[2], c.after, 1e-3) << c.speed;
        EXPECT_NEAR(t.Position().z, c.after * kDt, 1e-3) << c.speed;
        EXPECT_NEAR(t.shot->step, c.after * kDt, 1e-3) << c.speed;
    }
    // A shot at rest with no acceleration has no direction of motion and moves nowhere.
    Torpedo still(owner, RVector(1, 2, 3), RVector(0, 0, 1), 0.0);
    still.shot->acceleration = 0.0f;
    AdvanceShotUnguided(still.shot);
    ExpectNear(still.Direction(), RVector(), 0.0);
    EXPECT_EQ(still.shot->step, 0.0f);
}

TEST(PhotonAI, GuidedStepTurnsWithinItsLimitsAndDropsToTopSpeed)
{
    aiworld::World world(kDt);
    Ship* owner = MakeShip(world, "Owner", 1, RVector());
    // Already along the wanted direction: no turn, no turn vector.
    Torpedo straight(owner, RVector(), RVector(0, 0, 1), 1200.0);
    AdvanceShotTurningToward(straight.shot, RVector(0, 0, 1));
    ExpectNear(straight.Heading(), RVector(0, 0, 1), 1e-6);
    ExpectNear(RVector::FromArray(straight.shot->zero), RVector(), 0.0);
    // Launched above its top speed, the first guided step drops it to the top speed.
    EXPECT_EQ(straight.shot->speed, 1000.0f);
    // A right-angle turn grows by the turn acceleration x dt a step: 0.04, 0.08, ...
    Torpedo turning(owner, RVector(), RVector(0, 0, 1), 500.0);
    AdvanceShotTurningToward(turning.shot, RVector(1, 0, 0));
    EXPECT_NEAR(RVector::Length(RVector::FromArray(turning.shot->zero)), 0.04, 1e-6);
    AdvanceShotTurningToward(turning.shot, RVector(1, 0, 0));
    EXPECT_NEAR(RVector::Length(RVector::FromArray(turning.shot->zero)), 0.08, 1e-6);
    EXPECT_NEAR(std::acos(turning.Heading().z), 0.12, 1e-5);
    EXPECT_GT(turning.Heading().x, 0.0);
}

TEST(PhotonAI, AgentsAreMadeOnlyForAShipTargetInTheLaunchersCone)
{
    aiworld::World world(kDt);
    Ship* owner = MakeShip(world, "Owner", 1, RVector());
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
    struct Case {
        const char* what;
        Ship* target;
        RVector launcher;
        bool guided;
    };
    const Case cases[] = {{"no target", nullptr, RVector(0, 0, 1), false},
                          {"outside the cone", target, RVector(1, 0, 0), false},
                          {"in the cone", target, RVector(0, 0, 1), true}};
    for (const Case& c : cases) {
        Torpedo t(owner, RVector(), RVector(0, 0, 1), 500.0);
        WeaponMount mount = Launcher(c.launcher);
        CreatePhotonAI(t.shot, c.target, &mount);
        EXPECT_EQ(t.shot->guidance != nullptr, c.guided) << c.what;
        if (c.guided) {
            EXPECT_EQ(RPhotonAI::Head(), t.shot->guidance);
            EXPECT_EQ(PhotonAITarget(t.shot->guidance), target);
            EXPECT_STREQ(t.shot->guidance->Name(), "photon");
        }
    }
    EXPECT_EQ(RPhotonAI::Head(), nullptr);
}

TEST(PhotonAI, GuidedShotsCurveOntoTheirTargetWhileItIsSeen)
{
    testtuning::Sight sight;
    aiworld::World world(kDt);
    Ship* owner = MakeShip(world, "Owner", 1, RVector());
    Ship* target = MakeShip(world, "Target", 2, RVector(2000, 0, 5000));
    // Guidance needs the owner to perceive the target at 0.75: about 0.37 at this distance, thrice.
    testtuning::EquipToSee(owner)->output = 3.0f;
    Torpedo t(owner, RVector(), RVector(0, 0, 1), 500.0);
    WeaponMount mount = Launcher(RVector::Normalized(RVector(2000, 0, 5000)));
    CreatePhotonAI(t.shot, target, &mount);
    ASSERT_NE(t.shot->guidance, nullptr);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(UpdatePhotonAI(t.shot), 1);
    }
    // Turned from +z toward the target, and the owner knows a torpedo of its own is steering.
    const RVector toTarget = RVector::Normalized(RVector::Difference(RVector(2000, 0, 5000), t.Position()));
    EXPECT_GT(RVector::Dot(t.Direction(), toTarget), 0.999);
    EXPECT_NE(GetShipAI(owner)->flags2 & RShipAI::kIncomingTorpedoSeen, 0u);
    // A target the owner cannot see: that frame flies straight on, and the agent stays.
    target->flags |= kShipDestroyed;
    const RVector before = t.Direction();
    UpdatePhotonAI(t.shot);
    ExpectNear(t.Direction(), before, 1e-6);
    EXPECT_NE(t.shot->guidance, nullptr);
    target->flags &= ~kShipDestroyed;
    EXPECT_EQ(UpdatePhotonAI(nullptr), 0);
}

TEST(PhotonAI, DeletingTheTargetFreesItsAgentsAndTheShotsFlyOnStraight)
{
    aiworld::World world(kDt);
    Ship* owner = MakeShip(world, "Owner", 1, RVector());
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
    Ship* other = MakeShip(world, "Other", 2, RVector(0, 100, 5000));
    WeaponMount mount = Launcher(RVector(0, 0, 1));
    Torpedo a(owner, RVector(), RVector(0, 0, 1), 500.0);
    Torpedo b(owner, RVector(), RVector(0, 0, 1), 500.0);
    Torpedo c(owner, RVector(), RVector(0, 0, 1), 500.0);
    CreatePhotonAI(a.shot, target, &mount);
    CreatePhotonAI(b.shot, other, &mount);
    CreatePhotonAI(c.shot, target, &mount);
    DeletePhotonAIsTargeting(target);
    EXPECT_EQ(a.shot->guidance, nullptr);
    EXPECT_EQ(c.shot->guidance, nullptr);
    ASSERT_NE(b.shot->guidance, nullptr);
    EXPECT_EQ(RPhotonAI::Head(), b.shot->guidance);
    EXPECT_EQ(b.shot->guidance->next(), nullptr);
    UpdatePhotonAI(a.shot);
    EXPECT_NEAR(a.shot->speed, 501.0f, 1e-3);
    DeleteAllPhotonAIs();
    EXPECT_EQ(b.shot->guidance, nullptr);
    EXPECT_EQ(RPhotonAI::Head(), nullptr);
}

TEST(PhotonAI, AimSpotIsTheNearestAttackPointChosenOnceTheFirstOfEquals)
{
    aiworld::World world(kDt);
    Ship* owner = MakeShip(world, "Owner", 1, RVector());
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
    auto* first = new AttackInfo;
    auto* second = new AttackInfo;
    auto* behind = new AttackInfo;
    first->position[0] = 1000;
    second->position[0] = -1000;
    behind->position[2] = 3000;
    first->next = second;
    second->next = behind;
    attackInfoAdopt(target, first);
    Torpedo t(owner, RVector(), RVector(0, 0, 1), 500.0);
    WeaponMount mount = Launcher(RVector(0, 0, 1));
    CreatePhotonAI(t.shot, target, &mount);
    ASSERT_NE(t.shot->guidance, nullptr);
    // The shot lies at the same distance from the two side points: the earlier wins.
    EXPECT_EQ(t.shot->guidance->ClosestAttackPoint(), first);
    motiontest::SetPosition(target, 0, 0, 0);
    Torpedo::Set(t.shot->position, RVector(0, 0, 2000));
    EXPECT_EQ(t.shot->guidance->ClosestAttackPoint(), behind);
}

TEST(PhotonAI, ShotAtItsAimSpotGetsNoNaN)
{
    aiworld::World world(kDt);
    Ship* owner = MakeShip(world, "Owner", 1, RVector());
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
    Torpedo t(owner, RVector(), RVector(0, 0, 1), 500.0);
    WeaponMount mount = Launcher(RVector(0, 0, 1));
    CreatePhotonAI(t.shot, target, &mount);
    ASSERT_NE(t.shot->guidance, nullptr);
    Torpedo::Set(t.shot->position, RVector(0, 0, 5000));
    UpdatePhotonAI(t.shot);
    EXPECT_TRUE(IsFinite(t.Position()) && IsFinite(t.Direction()) && IsFinite(t.Heading()));
}

}  // namespace

}  // namespace photonai_test
