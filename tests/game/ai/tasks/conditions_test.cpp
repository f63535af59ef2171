/*
 * Steps the range, getaway and visibility conditions against ships in a small test world and
 * checks the state each step returns. Arguments reach a condition in cells built by the helpers,
 * and StepFor lends it the reactor of the agent's planner for one step at a time. A condition that
 * does not hold yet reports RUNNING rather than FAILED, so it can be stepped again.
 */
#include "game/ai/tasks/conditions.h"

#include <gtest/gtest.h>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"

namespace {

RRSVar* ObjectCell(void* p)
{
    RRSVar* cell = RRSVar::New();
    cell->type = RRSVar::kObject;
    cell->value.p = p;
    return cell;
}

RRSVar* DoubleCell(double d)
{
    RRSVar* cell = RRSVar::New();
    cell->type = RRSVar::kDouble;
    cell->value.d = d;
    return cell;
}

int16_t StepFor(RShipAI* agent, RProcess& process)
{
    process.SetReactor(agent->Planner()->Reactor());
    const int16_t result = process.Step();
    process.SetReactor(nullptr);
    return result;
}

TEST(ConditionTests, RangeTestsAreStrictBothWays)
{
    aiworld::World world;
    Ship* own = world.AddShip("Own", 1, RVector(0, 0, 0));
    Ship* other = world.AddShip("Other", 2, RVector(0, 0, 500));
    RShipAI* agent = GetShipAI(own);
    struct Case {
        double range;
        int16_t within, outOf;
    };
    // The ships are 500 apart, so at a range of exactly 500 neither condition succeeds.
    const Case cases[] = {{600.0, RProcess::SUCCEEDED, RProcess::RUNNING},
                          {500.0, RProcess::RUNNING, RProcess::RUNNING},
                          {400.0, RProcess::RUNNING, RProcess::SUCCEEDED}};
    for (const Case& c : cases) {
        RWithinRange within(ObjectCell(other), DoubleCell(c.range));
        ROutOfRange outOf(ObjectCell(other), DoubleCell(c.range));
        EXPECT_EQ(StepFor(agent, within), c.within) << c.range;
        EXPECT_EQ(StepFor(agent, outOf), c.outOf) << c.range;
    }
}

TEST(ConditionTests, MissingShipKeepsEveryMonitorRunningWithoutARecord)
{
    aiworld::World world;
    Ship* own = world.AddShip("Own", 1);
    RShipAI* agent = GetShipAI(own);
    // A real distance would satisfy both ranges, being under 1e9 and above -1, so RUNNING can only
    // come from the missing ship.
    RWithinRange within(ObjectCell(nullptr), DoubleCell(1e9));
    ROutOfRange outOf(ObjectCell(nullptr), DoubleCell(-1.0));
    RCantGetAwayFrom away(ObjectCell(nullptr));
    // Here the cell itself is missing, while the other three get a cell that holds null.
    RCanSee see(nullptr);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(StepFor(agent, within), RProcess::RUNNING);
        EXPECT_EQ(StepFor(agent, outOf), RProcess::RUNNING);
        EXPECT_EQ(StepFor(agent, away), RProcess::RUNNING);
        EXPECT_EQ(StepFor(agent, see), RProcess::RUNNING);
    }
    EXPECT_EQ(agent->perceptions, nullptr);
}

TEST(ConditionTests, BelowFullSpeedNeverFailsToGetAway)
{
    aiworld::World world;
    Ship* own = world.AddShip("Own", 1, RVector(0, 0, 0));
    Ship* pursuer = world.AddShip("Pursuer", 2, RVector(0, 0, -100));  // dead astern, steady
    RShipAI* agent = GetShipAI(own);
    RCantGetAwayFrom away(ObjectCell(pursuer));
    RCanSee see(ObjectCell(pursuer));
    // Shows that the pursuer can be seen, so the RUNNING results below are not down to an unseen
    // ship.
    EXPECT_EQ(StepFor(agent, see), RProcess::SUCCEEDED);
    own->model->localVelocity.z = static_cast<float>(shipGetImpulseOutput(own)) + 1.0f;
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(StepFor(agent, away), RProcess::RUNNING);
    }
}

}  // namespace
