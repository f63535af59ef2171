// Turbulence and tractor shake: the swing machine's start, swing, return to rest and the shake
// state offered to the other machines.
#include "game/ship/tractor.h"
#include "game/ship/weapon.h"
#include "tests/game/ai/motion/motion_world.h"

namespace motiontest {
namespace {

using Shake = MotionTest;

TEST_F(Shake, CalmShipIsLeftAlone)
{
    Ship* ship = MakeShip();
    RShipAI* ai = ship->ai;
    ShakeShipInTurbulence(ship, kDt);
    ShakeShipInTractorBeam(ship, kDt);
    ExpectNear(ai->force, RVector(), 0.0);
    ExpectNear(ai->turbulenceOffset, RVector(), 0.0);
    EXPECT_EQ(ai->flags & (RShipAI::kTurbulenceShakeActive | RShipAI::kTractorShakeActive), 0u);
    EXPECT_EQ(ship->shakeNetState, 0);
}

TEST_F(Shake, FirstSwingCrossesTheNoseThenDriftsWithoutForce)
{
    Ship* ship = MakeShip();
    RShipAI* ai = ship->ai;
    const double level = 2.0;
    ai->turbulenceLevel = level;
    ShakeShipInTurbulence(ship, kDt);
    const RVector v = ai->turbulenceVelocity;
    const double speed = RVector::Length(v);
    EXPECT_GE(speed, 12.0 * level);
    EXPECT_LE(speed, 28.0 * level);
    EXPECT_NEAR(v.z, 0.0, 1e-9);  // across the nose (+z)
    ExpectNear(ai->turbulenceOffset, RVector::Scaled(v, kDt), 1e-12);
    ExpectNear(ai->force, RVector::Scaled(v, ship->mass / kDt), 1e-6);
    EXPECT_NE(ai->flags & RShipAI::kTurbulenceShakeActive, 0u);
    EXPECT_EQ(ai->turbulenceAmplitude, level);
    EXPECT_EQ(ship->shakeNetState, 2);  // one pending update: the ship is now shaken

    ai->force = RVector();
    ShakeShipInTurbulence(ship, kDt);
    ExpectNear(ai->force, RVector(), 0.0);
    ExpectNear(ai->turbulenceOffset, RVector::Scaled(v, 2.0 * kDt), 1e-12);
    EXPECT_EQ(ship->shakeNetState, 2);
}

TEST_F(Shake, SwingsStayBoundedAndTurnBack)
{
    Ship* ship = MakeShip();
    RShipAI* ai = ship->ai;
    ai->turbulenceLevel = 1.0;
    double largest = 0.0;
    for (int i = 0; i < 2000; ++i) {
        ai->turbulenceLevel = 1.0;  // the star system rewrites it every frame
        ShakeShipInTurbulence(ship, kDt);
        ASSERT_TRUE(IsFinite(ai->turbulenceOffset));
        largest = std::fmax(largest, RVector::Length(ai->turbulenceOffset));
    }
    // A strong swing may reach four times the level, plus one step of overshoot.
    EXPECT_LT(largest, 4.0 + 28.0 * 4.0 * 1.5 * kDt * 2.0);
    EXPECT_GT(largest, 0.5);
}

TEST_F(Shake, ReturnToRestAtUpToHundredPerSecond)
{
    Ship* ship = MakeShip();
    RShipAI* ai = ship->ai;
    ai->flags |= RShipAI::kTurbulenceShakeActive;
    ai->turbulenceOffset = RVector(50.0, 0.0, 0.0);
    ShakeShipInTurbulence(ship, 0.1);
    EXPECT_NEAR(ai->turbulenceOffset.x, 40.0, 1e-9);
    ExpectNear(ai->turbulenceVelocity, RVector(-100.0, 0.0, 0.0), 1e-9);
    ExpectNear(ai->force, RVector(100.0 * -100.0 / 0.1, 0.0, 0.0), 1e-6);

    // The last step lands on zero; the next one finds it at rest and ends the shake.
    for (int i = 0; i < 5; ++i) {
        ShakeShipInTurbulence(ship, 0.1);
    }
    EXPECT_NEAR(RVector::Length(ai->turbulenceOffset), 0.0, 1e-9);
    ShakeShipInTurbulence(ship, 0.1);
    EXPECT_EQ(ai->flags & RShipAI::kTurbulenceShakeActive, 0u);
    EXPECT_EQ(ship->shakeNetState, 2);  // the end is offered to the other machines
}

TEST_F(Shake, RunningTractorShakeReturnsToRestWithoutAShakingBeam)
{
    Ship* holder = MakeShip("Holder");
    Ship* ship = MakeShip();
    ship->tractoredBy = holder;
    RShipAI* ai = ship->ai;
    ai->flags |= RShipAI::kTractorShakeActive;
    ai->tractorShakeOffset = RVector(0.0, 3.0, 0.0);
    ShakeShipInTractorBeam(ship, 0.1);
    EXPECT_NEAR(ai->tractorShakeOffset.y, 0.0, 1e-9);  // 3 units need only 30 per second
    ShakeShipInTractorBeam(ship, 0.1);                    // the return velocity is taken away
    EXPECT_NE(ai->flags & RShipAI::kTractorShakeActive, 0u);
    ShakeShipInTractorBeam(ship, 0.1);
    EXPECT_EQ(ai->flags & RShipAI::kTractorShakeActive, 0u);
}

// A holder 100 units down +x holding the ship through a weapon beam: the bank's kind bits and the
// weapon's output are the test's.
class TractorShake : public MotionTest {
protected:
    Ship* Hold(uint32_t bankFlags, float output)
    {
        holder_ = MakeShip("Holder");
        SetPosition(holder_, 100.0, 0.0, 0.0);
        weapon_ = resourceNew("Turbo", 0, 0.0f, 1.0f, nullptr, nullptr);
        AddTopResource(holder_, weapon_);
        weapon_->output = output;
        bank_.flags = bankFlags;
        mount_.bank = &bank_;
        mount_.resource = weapon_;
        beam_.ship = holder_;
        beam_.mount = &mount_;
        holder_->tractor = &beam_;
        Ship* ship = MakeShip();
        ship->mass = 1000.0f;
        holder_->tractorTarget = ship;
        beam_.held = ship;
        ship->tractoredBy = holder_;
        return ship;
    }

    Ship* holder_ = nullptr;
    Resource* weapon_ = nullptr;
    WeaponBank bank_{};
    WeaponMount mount_{};
    TractorBeam beam_{};
};

TEST_F(TractorShake, ShakingBeamSwingsTheShipAcrossTheBeamByItsOutput)
{
    struct Case {
        float output;
    };
    for (const Case c : {Case{10.0f}, Case{40.0f}}) {
        SCOPED_TRACE(c.output);
        Ship* ship = Hold(0x10000 | 0x200, c.output);
        RShipAI* ai = ship->ai;
        ShakeShipInTractorBeam(ship, kDt);
        const double a0 = c.output * 2.5 / std::log(1000.0);
        EXPECT_NEAR(ai->tractorShakeAmplitude, a0, 1e-9);
        EXPECT_NE(ai->flags & RShipAI::kTractorShakeActive, 0u);
        const double speed = RVector::Length(ai->tractorShakeVelocity);
        EXPECT_GE(speed, 12.0 * a0 - 1e-9);
        EXPECT_LE(speed, 28.0 * a0 + 1e-9);
        EXPECT_NEAR(ai->tractorShakeVelocity.x, 0.0, 1e-9);  // across the beam (+x)
        EXPECT_GT(RVector::Length(ai->force), 0.0);
        EXPECT_EQ(ship->shakeNetState, 2);
    }
}

TEST_F(TractorShake, BeamWithoutTheShakingKindOrWithoutAMountShakesNothing)
{
    Ship* ship = Hold(0x200 | 0x40000, 40.0f);  // a caging beam
    ShakeShipInTractorBeam(ship, kDt);
    beam_.mount = nullptr;  // a hold through the Tractor Beam resource alone
    ShakeShipInTractorBeam(ship, kDt);
    EXPECT_EQ(ship->ai->flags & RShipAI::kTractorShakeActive, 0u);
    ExpectNear(ship->ai->force, RVector(), 0.0);
    EXPECT_EQ(ship->shakeNetState, 0);
}

}  // namespace
}  // namespace motiontest
