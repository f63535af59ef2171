#include "game/ai/plans/avoidflags.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/procvars.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "tests/game/ai/motion/motion_world.h"
#include "tests/support/ai_world.h"

namespace {

int16_t StepFor(RShipAI* agent, RProcess& process)
{
    process.SetReactor(agent->Planner()->Reactor());
    const int16_t result = process.Step();
    process.SetReactor(nullptr);
    return result;
}

// The attacker has one primary bank of range 10000 and a top speed of 400 (so 0.35 x 400 = 140
// is the slow limit above 0.2 x its radius of 100).
class AvoidanceFlags : public ::testing::Test {
protected:
    void SetUp() override
    {
        aiworld::World::MakeEnemies(1, 2);
        ship_ = world_.AddShip("Attacker", 1);
        ship_->radius = 100.0f;
        motiontest::EngineFigures engine;
        motiontest::GiveEngine(ship_, engine);
        ship_->banks[0].range = 10000.0f;
        ship_->banks[0].shotsLeft = 2147483647;
        ship_->banks[0].mounts = static_cast<WeaponMount*>(std::calloc(1, sizeof(WeaponMount)));
        ship_->banks[0].mountCount = 1;
        target_ = world_.AddShip("Target", 2);
        agent_ = GetShipAI(ship_);
    }
    int32_t Word(double distance, float forwardSpeed)
    {
        target_->model->position = Vec3{0.0f, 0.0f, static_cast<float>(distance)};
        ship_->model->localVelocity.z = forwardSpeed;
        RRSVar* flags = NewIntCell(-1);
        AdjustCollisionAvoidanceFlags process(NewObjectCell(target_), flags);
        EXPECT_EQ(StepFor(agent_, process), RProcess::RUNNING);
        return flags->value.i;
    }

    aiworld::World world_;
    Ship* ship_ = nullptr;
    Ship* target_ = nullptr;
    RShipAI* agent_ = nullptr;
};

TEST_F(AvoidanceFlags, CloseAttackStopsDodgingFire)
{
    struct Case {
        double distance;
        float speed;
        int32_t word;
    };
    const Case cases[] = {
        {10000.0, 100.0f, 1},  // exactly at range counts as in range; slow
        {10000.0, 300.0f, 3},  // fast, beyond half range: keeps dodging
        {5000.0, 300.0f, 1},   // inside half range
        {7000.0, 140.0f, 1},   // at the slow limit
        {10001.0, 100.0f, 3},  // out of range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Word(c.distance, c.speed), c.word) << c.distance << " " << c.speed;
    }
}

TEST_F(AvoidanceFlags, FriendsFightersAndMissingTargetsGetFullAvoidance)
{
    aiworld::World::MakeEnemies(1, 3);
    target_->team = 1;
    EXPECT_EQ(Word(1000.0, 0.0f), 3);
    target_->team = 2;
    ship_->flags2 |= kShip2Fighter;
    EXPECT_EQ(Word(1000.0, 0.0f), 3);
    ship_->flags2 &= ~kShip2Fighter;
    // No live target: full avoidance rather than reading a missing ship.
    target_->flags |= kShipDestroyed;
    EXPECT_EQ(Word(1000.0, 0.0f), 3);
    target_->flags &= ~kShipDestroyed;  // the world frees live ships only
    RRSVar* flags = NewIntCell(0);
    AdjustCollisionAvoidanceFlags empty(NewObjectCell(nullptr), flags);
    EXPECT_EQ(StepFor(agent_, empty), RProcess::RUNNING);
    EXPECT_EQ(flags->value.i, 3);

    RRSVar* full = NewIntCell(0);
    SetFullCollisionAvoidanceFlags always(full);
    EXPECT_EQ(StepFor(agent_, always), RProcess::RUNNING);
    EXPECT_EQ(full->value.i, 3);
}

}  // namespace
