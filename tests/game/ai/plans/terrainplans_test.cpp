/*
 * Tests the plans for loitering in a belt or an atmosphere and for leaving terrain, without giving
 * them to a planner. Trees are built directly and compared by shape and inputs, and a defending
 * loiter is asked for its status as a hostile ship comes nearer. The leave-terrain tree is also
 * stepped by hand, together with the world, until it ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/loiterplan.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/tasks/leaveterrain.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/steer_world.h"
#include "tests/game/ai/tasks/terrain_world.h"

namespace {

class TerrainPlans : public terrainworld::TerrainWorld {
protected:
    // Zeroing the coordinates at each level puts the flyers in one system, so that their model
    // positions can be compared.
    Ship* Flyer(const char* name, const RVector& at, int team = 1)
    {
        Ship* ship = steertest::MakeFlyer(world_, name, at, {0, 0, 1});
        ship->team = team;
        for (int i = 0; i < 3; ++i) {
            ship->quadrant[i] = ship->sector[i] = ship->system[i] = 0;
        }
        return ship;
    }
};

using TerrainLoiterPlans = TerrainPlans;
using LeaveTerrainPlanTest = TerrainPlans;

// Building a loiter tree also clears the agent's target. The defending forms put a flag step
// before the loiter and run beside it a process that carries the start and break-off distances.
TEST_F(TerrainLoiterPlans, TheTreesClearTheEscortAndTargetAndCarryTheDefence)
{
    Ship* guard = Flyer("Guard", {0, 0, 55000});
    Ship* other = Flyer("Other", {0, 0, 52000}, 2);
    RShipAI* agent = GetShipAI(guard);
    const RVector toward(0, 0, 1);
    struct Case {
        std::unique_ptr<RPlan> plan;
        const char* tree;
    };
    Case cases[] = {
        {std::make_unique<DefendAsteroidBeltLoiterPlan>(agent, &belt_, 20000.0, 25000.0, toward),
         "RSequential(SetLoiteringFlagProcess, RDisabling(ResetAttackFromTerrainUnderAppropriateCircumstances, "
         "LoiterInAsteroidBeltProcess, UpdateShipCoordsPYZ, PowerManagementWhileGoingTowardsEnemy))"},
        {std::make_unique<DefendAtmosphereLoiterPlan>(agent, &atmosphere_, 20000.0, 25000.0, toward),
         "RSequential(SetLoiteringFlagProcess, RDisabling(ResetAttackFromTerrainUnderAppropriateCircumstances, "
         "LoiterInAtmosphereProcess, UpdateShipCoordsPYZ, PowerManagementWhileGoingTowardsEnemy))"},
        {std::make_unique<LoiterInAsteroidBeltPlan>(agent, &belt_, toward),
         "RDisabling(LoiterInAsteroidBeltProcess, UpdateShipCoordsPYZ, PowerManagementWhileGoingTowardsEnemy)"},
    };
    for (Case& c : cases) {
        // Set again for each plan, because the one before cleared it and the null check would then
        // prove nothing.
        agent->SetTargetQuiet(other);
        EXPECT_EQ(plantree::Tree(*c.plan), c.tree) << c.plan->Name();
        EXPECT_EQ(agent->target, nullptr) << c.plan->Name();
    }
    std::unique_ptr<RProcess> tree(cases[0].plan->CreateProcess());
    const char* reset = "ResetAttackFromTerrainUnderAppropriateCircumstances";
    EXPECT_DOUBLE_EQ(plantree::InputOf(tree.get(), reset, 1), 20000.0);
    EXPECT_DOUBLE_EQ(plantree::InputOf(tree.get(), reset, 2), 25000.0);
    EXPECT_DOUBLE_EQ(plantree::InputOf(tree.get(), "UpdateShipCoordsPYZ", 4), 3.0);
    // The loiter without a defence answers choose, where the defending forms can mandate.
    EXPECT_EQ(cases[2].plan->VetoMandateOrChooseStatus(), RPlan::kChoose);
}

// One plan is asked three times while the world changes, so the status must be worked out on each
// call. A raider at 30000 is outside the break-off of 25000 and leaves the mandate; at 24000 it
// drops to choose, which leaves room for another plan.
TEST_F(TerrainLoiterPlans, TheDefendingLoiterIsMandatedUntilAHostileShipIsWithinTheBreakOff)
{
    // The belt's spot toward +z is (0, 0, 55000).
    Ship* guard = Flyer("Guard", {0, 0, 55000});
    aiworld::World::MakeEnemies(1, 2);
    DefendAsteroidBeltLoiterPlan plan(GetShipAI(guard), &belt_, 20000.0, 25000.0, {0, 0, 1});
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kMandate) << "no hostile ship";
    Ship* raider = Flyer("Raider", {0, 0, 55000 + 30000}, 2);
    // Marked visible before both distance checks, so that only the range differs between them.
    raider->flags |= kShipVisible;
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kMandate) << "beyond the break-off";
    raider->model->position.z = 55000.0F + 24000.0F;
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kChoose) << "within it";
}

// The wait is drawn anew for each tree, from 10 up to but not including 20 seconds, hence the
// repeated sampling.
TEST_F(LeaveTerrainPlanTest, TheTreeFliesOutForTenToTwentySecondsThenTakesOneStepAndSucceeds)
{
    Ship* ship = Flyer("Scout", {0, 17000, 0});
    RShipAI* agent = GetShipAI(ship);
    LeaveTerrainPlan plan(agent, &atmosphere_);
    EXPECT_EQ(plantree::Tree(plan),
              "RSequential(RDisabling(LeaveTerrainProcess, UpdateShipCoordsPYZ, RShootAtEnemies, "
              "PowerManagementWhileGoingTowardsEnemy, SucceedAfterWaitingNSeconds), RDisabling(RUpdateShipCoords, "
              "PowerManagementWhileGoingTowardsEnemy, RSucceed))");
    for (int i = 0; i < 20; ++i) {
        std::unique_ptr<RProcess> tree(plan.CreateProcess());
        const double wait = plantree::InputOf(tree.get(), "SucceedAfterWaitingNSeconds", 0);
        EXPECT_GE(wait, 10.0);
        EXPECT_LT(wait, 20.0);
        EXPECT_DOUBLE_EQ(plantree::InputOf(tree.get(), "RShootAtEnemies", 0), 511.0);
        // The process holds the address of the atmosphere, so the terrain must outlive the tree.
        EXPECT_EQ(plantree::Find(tree.get(), "LeaveTerrainProcess")->Inputs()->Slot(0)->value.p, &atmosphere_);
    }
    // Stepped each frame, the tree ends SUCCEEDED within 20 seconds with the ship out of the
    // atmosphere.
    std::unique_ptr<RProcess> tree(plan.CreateProcess());
    // Read from the tree about to run, since another would draw a different wait.
    const double wait = plantree::InputOf(tree.get(), "SucceedAfterWaitingNSeconds", 0);
    int steps = 0;
    int16_t state = RProcess::RUNNING;
    // 60 * 21 = 1260 steps, a second more than the longest wait, so a tree that never ends fails
    // the test and does not hang it.
    while (state == RProcess::RUNNING && steps < 60 * 21) {
        state = aiworld::StepFor(agent, *tree);
        world_.Step();
        ++steps;
    }
    EXPECT_EQ(world_.Failure(), "");
    EXPECT_EQ(state, RProcess::SUCCEEDED) << "after " << steps << " steps";
    // The tolerance grows with the wait: 15 seconds allow 0.45 either way, or 27 steps.
    EXPECT_NEAR(steps / 60.0, wait, 0.03 * wait) << "the world clock counts whole milliseconds";
    EXPECT_EQ(FindTerrainContainingShip(ship), nullptr);
}

}  // namespace
