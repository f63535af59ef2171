// Every plan the orders build for moving, circling, single actions, terrain, fighters and camera
// moves flies its own process tree: none stands in with a lone wait.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/fighters.h"
#include "game/ai/plans/loiterplan.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/movementplans.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/terrain_world.h"

namespace {

using NoWaitingPlans = terrainworld::TerrainWorld;

// Builds each plan's process tree and compares its printed form, without running any of them. A
// tree may contain a wait among other processes; what fails is a tree that consists of a wait and
// nothing else.
TEST_F(NoWaitingPlans, NoPlanOfTheOrdersBuildsALoneWait)
{
    Ship* own = Add("Own", 10.0f, {0, 0, 55000});
    Ship* other = Add("Other", 10.0f, {0, 0, 58000}, 2);
    RShipAI* a = GetShipAI(own);
    // Serves as a direction for some plans and as a point for others. Its value hardly matters
    // because no ship is flown.
    const RVector v(0, 0, 1);
    // Makers rather than finished plans, so that each plan is built just before its check and gone
    // before the next one is made. The captures are by reference, which is sound because the list
    // is used within this function.
    const std::function<RPlan*()> makers[] = {
        [&] { return new CoastThenStopPlan(a, 3.0); },
        [&] { return new FlyInDirectionPlan(a, v, 100.0); },
        [&] { return new BuzzAroundPointPlan(a, v); },
        [&] { return new BuzzAroundShipPlan(a, other); },
        [&] { return new LoiterAroundCurrentLocationPlan(a); },
        [&] { return new CameraFollowPlan(a, other, 500.0, 0.5); },
        [&] { return new CameraFollowPlan2(a, other, v); },
        [&] { return new ShootPhaser1xPlan(a, other, 63); },
        [&] { return new ShootPhoton1xPlan(a, other, 63); },
        [&] { return new BlindlyShootPlan(a, 63); },
        [&] { return new FleeShipPlan(a, other, 20000.0); },
        [&] { return new FlyToShipThenAIOffPlan(a, other); },
        [&] { return new FollowAsWingmanPlan(a); },
        [&] { return new TractorPlan(a, other); },
        [&] { return new TractorFightPlan(a, other); },
        [&] { return new ShootAtWhatUserTargetedPlan(a, 95); },
        [&] { return new DumbAttackPlan(a, other); },
        [&] { return new GDDSRamAttackPlan(a, other); },
        [&] { return new WebShipPlan(a, other); },
        [&] { return new DefendTargetPlan(a, other, 20000.0, 40000.0); },
        [&] { return new HelmsmanMaintainCoursePlan(a); },
        [&] { return new LeaveTerrainPlan(a, &atmosphere_); },
        [&] { return new CameraFlyByPlan(a, v, 1.0, 2.0, 3.0, other); },
        [&] { return new CameraPanPlan(a, v, 1.0, 2.0, 3.0, v, 0.5); },
        [&] { return new LoiterInAsteroidBeltPlan(a, &belt_, v); },
        [&] { return new DefendAsteroidBeltLoiterPlan(a, &belt_, 20000.0, 25000.0, v); },
        [&] { return new DefendAtmosphereLoiterPlan(a, &atmosphere_, 20000.0, 25000.0, v); },
        [&] { return new FighterLaunchPlan(a, other, 4, nullptr, 0); },
        [&] { return new FighterRetrievalPlan(a, other, 0); },
    };
    for (const auto& make : makers) {
        // The plan is never added to the agent, so the test owns it and must delete it.
        std::unique_ptr<RPlan> plan(make());
        const std::string tree = plantree::Tree(*plan);
        // The plan's name is printed on failure, as the loop gives no other hint of which maker
        // was at work.
        EXPECT_NE(tree, "Wait") << plan->Name();
        EXPECT_NE(tree, "(none)") << plan->Name();
    }
    // The one sequence among them builds no process of its own; its two children fly.
    BuzzAroundShipThenPointPlan sequence(a, other);
    EXPECT_EQ(sequence.CreateProcess(), nullptr);
    // Each child is checked as a plan of its own, since asking the sequence for its process says
    // nothing about what the children build.
    for (RPlan* child = sequence.FirstChild(); child != nullptr; child = child->NextSibling()) {
        EXPECT_NE(plantree::Tree(*child), "Wait") << child->Name();
    }
}

}  // namespace
