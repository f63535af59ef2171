/*
 * Tests the plans that move a ship, first by their figures and structure, then by flying them. The
 * early tests call the radius functions or build a plan on the stack and never step the world. The
 * flying tests give a heap-made plan to the agent, switch on the AI and flying flags, step the
 * world and judge by where the ships end up. The tow tests share a scene that also changes global
 * tuning, which its destructor puts back.
 */
#include "game/ai/plans/movementplans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/followplans.h"
#include "game/ai/plans/stopplans.h"
#include "game/ai/targeting/resparams.h"
#include "game/ship/escort.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/tractor.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/scanner_tuning.h"

namespace {

using namespace tasktest;

TEST(MovementPlans, CircleRadiiHaveTheirFloorOf5000)
{
    struct Case {
        double own;
        double other;
        double buzz;
        double loiter;
    };
    // The buzz figures fit ten times the own radius plus one and a half times the other's: 600 and
    // 200 give 6000 + 300 = 6300, while 10 and 50 give 175 and are lifted to 5000. The loiter
    // figures fit ten times the own radius alone, so the 4000 hull in the last row leaves 6000
    // unchanged.
    const Case cases[] = {{10.0, 50.0, 5000.0, 5000.0},
                          {500.0, 100.0, 5150.0, 5000.0},
                          {600.0, 200.0, 6300.0, 6000.0},
                          {600.0, 4000.0, 12000.0, 6000.0}};
    aiworld::World world;
    Ship* own = world.AddShip("Own", 1);
    Ship* other = world.AddShip("Other", 2);
    for (const Case& c : cases) {
        own->radius = static_cast<float>(c.own);
        other->radius = static_cast<float>(c.other);
        EXPECT_DOUBLE_EQ(BuzzAroundShipRadius(own, other), c.buzz) << c.own << " " << c.other;
        EXPECT_DOUBLE_EQ(LoiterRadius(own), c.loiter) << c.own;
    }
}

TEST(MovementPlans, OnlyANegativeArrivalDistanceTakesTheDefault)
{
    aiworld::World world;
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 1, RVector(0, 0, 5000));
    other->radius = 100.0F;
    RShipAI* agent = GetShipAI(own);
    struct Case {
        double given;
        double used;
    };
    // Zero is a real distance and must be kept, so a negative value is what asks for the default:
    // 1.2 x 100 + 20 = 140 here.
    for (const Case& c : {Case{0.0, 0.0}, Case{-1.0, 1.2 * 100.0 + 2.0 * 10.0}, Case{250.0, 250.0}}) {
        FlyToShipThenAIOffPlan plan(agent, other, c.given);
        std::unique_ptr<RProcess> tree(plan.CreateProcess());
        ASSERT_NE(tree, nullptr);
        // Read after the tree is built, so the check holds whether the default is settled in the
        // constructor or in CreateProcess.
        EXPECT_DOUBLE_EQ(plan.arrival, c.used) << c.given;
    }
}

TEST(MovementPlans, BuzzAroundShipThenPointIsASequenceOfTheBuzzThenTheLoiter)
{
    aiworld::World world;
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 1, RVector(0, 0, 5000));
    BuzzAroundShipThenPointPlan plan(GetShipAI(own), other);
    EXPECT_EQ(plan.Type(), RPlan::kSequence);
    // A sequence does its work through its children, so a null process is the right answer here
    // and not a failed build.
    EXPECT_EQ(plan.CreateProcess(), nullptr);
    ASSERT_NE(plan.FirstChild(), nullptr);
    EXPECT_STREQ(plan.FirstChild()->Name(), "BuzzAroundShipPlan");
    ASSERT_NE(plan.FirstChild()->NextSibling(), nullptr);
    EXPECT_STREQ(plan.FirstChild()->NextSibling()->Name(), "LoiterAroundCurrentLocationPlan");
}

TEST(MovementPlans, OrderedPlansFlyTheShip)
{
    // Each plan as the agent's root, flown by the world for ten seconds.
    struct Case {
        const char* what;
        RPlan* (*make)(RShipAI*, Ship*);
        bool (*check)(const Ship* own, const Ship* other);
    };
    // The limits are measured against the start, where the ships lie 3000 apart: fleeing must open
    // the gap beyond 3500 and flying to the ship must close it below 2500. They prove movement the
    // right way, not a finished manoeuvre.
    const Case cases[] = {
        {"fly in direction",
         [](RShipAI* a, Ship*) -> RPlan* { return new FlyInDirectionPlan(a, RVector(1, 0, 0), 200.0); },
         [](const Ship* own, const Ship*) { return ShipPosition(own).x > 300.0; }},
        {"flee ship", [](RShipAI* a, Ship* s) -> RPlan* { return new FleeShipPlan(a, s, 20000.0); },
         [](const Ship* own, const Ship* other) { return Distance(ShipPosition(own), ShipPosition(other)) > 3500.0; }},
        {"buzz around point",
         [](RShipAI* a, Ship*) -> RPlan* { return new BuzzAroundPointPlan(a, RVector(0, 0, -6000)); },
         [](const Ship* own, const Ship*) { return Distance(ShipPosition(own), RVector()) > 300.0; }},
        {"fly to ship then off", [](RShipAI* a, Ship* s) -> RPlan* { return new FlyToShipThenAIOffPlan(a, s); },
         [](const Ship* own, const Ship* other) { return Distance(ShipPosition(own), ShipPosition(other)) < 2500.0; }},
        {"wingman",
         [](RShipAI* a, Ship* s) -> RPlan* {
             // The wingman plan is given no leader, so the escort slot has to exist before the
             // plan is made. The check below reads the same slot.
             shipAttachEscort(s, a->ship);
             return new FollowAsWingmanPlan(a);
         },
         [](const Ship* own, const Ship* other) {
             const EscortSlot* slot = shipGetEscortSlot(own);
             // The offset is added in world axes, without turning it by the leader's heading.
             const RVector point =
                 RVector::Sum(ShipPosition(other), RVector(slot->offset[0], slot->offset[1], slot->offset[2]));
             return Distance(ShipPosition(own), point) < 1200.0;
         }},
        {"follow pattern",
         [](RShipAI* a, Ship* s) -> RPlan* { return new FollowShipPlan2(a, s, RVector(500, 0, -500), 0); },
         [](const Ship* own, const Ship* other) {
             // The ship starts about 2550 from this point, (500, 0, 2500), so it cannot pass by
             // standing still.
             return Distance(ShipPosition(own), RVector::Sum(ShipPosition(other), RVector(500, 0, -500))) < 1200.0;
         }},
    };
    for (const Case& c : cases) {
        aiworld::World world(0.05);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* other = MakeShip(world, "Other", 1, RVector(0, 0, 3000));
        // The other ship must not fly itself, or a change in distance would say nothing about the
        // plan under test.
        other->aiFlags &= ~kShipAIFlies;
        RShipAI* agent = GetShipAI(own);
        agent->AddPlan(c.make(agent, other));
        SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
        // 200 frames of 0.05 make the ten seconds.
        world.Step(200);
        EXPECT_EQ(world.CheckFinite(), "") << c.what;
        EXPECT_TRUE(c.check(own, other)) << c.what << " at " << ShipPosition(own).x << " " << ShipPosition(own).y << " "
                                         << ShipPosition(own).z;
    }
}

TEST(MovementPlans, TheHelmHoldsTheCourseAndOnlyTheCameraFliesThroughAShipInItsWay)
{
    // A ship cruising at 200 along +z with another lying 1500 ahead on its line.
    for (const bool camera : {false, true}) {
        aiworld::World world(0.05);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        // The 30 to the side is well inside the hull of radius 100, so holding the line exactly
        // means passing through it.
        Ship* other = MakeShip(world, "Other", 1, RVector(30, 0, 1500));
        other->radius = 100.0F;
        other->aiFlags &= ~kShipAIFlies;
        own->model->localVelocity.z = 200.0F;
        if (camera) {
            shipSetCameraShip(own);
        }
        RShipAI* agent = GetShipAI(own);
        agent->AddPlan(new HelmsmanMaintainCoursePlan(agent));
        SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
        double closest = 1e9;
        for (int i = 0; i < 300; ++i) {
            world.Step();
            closest = std::min(closest, Distance(ShipPosition(own), ShipPosition(other)));
        }
        // The camera ship is global state. It is cleared before the first ASSERT, since a failing
        // ASSERT returns at once and would leave it pointing at a ship of a world that is gone.
        shipSetCameraShip(nullptr);
        ASSERT_EQ(world.Failure(), "") << camera;
        EXPECT_STREQ(agent->RootPlanName(), "HelmsmanMaintainCoursePlan");
        // Past the other ship and on at its own speed.
        EXPECT_GT(ShipPosition(own).z, 2500.0) << camera;
        EXPECT_NEAR(own->model->localVelocity.z, 200.0, 20.0) << camera;
        if (camera) {
            // Positions are sampled every 10 units of travel, so the nearest sample is at most 5
            // short of or past the ship: hypot(30, 5) is about 30.4, just under the limit.
            EXPECT_LT(closest, 31.0);
        } else {
            // The other hull's 100 plus 10 for the own hull: the helm has to steer clear of
            // contact.
            EXPECT_GT(closest, 110.0);
        }
    }
}

// A tug with a beam of pull 10 and reach 4000 beyond both hulls, a derelict 3000 ahead at rest.
struct TowScene {
    // Declared first because the initialisers of both ships use it.
    aiworld::World world{0.05};
    Ship* own = MakeShip(world, "Tug", 1, RVector());
    Ship* other = MakeShip(world, "Derelict", 1, RVector(0, 0, 3000));
    Resource* beam = nullptr;
    explicit TowScene(bool withBeam)
    {
        other->aiFlags &= ~kShipAIFlies;
        ClearShipAIFlags(other, kShipAIOn | kShipAIFlies);
        // This writes to the shared tuning behind a const reference, so the change outlasts the
        // scene unless it is reset.
        const_cast<RResourceTuning&>(ResourceTuning()).MaxTractorRange = 4000.0;
        testtuning::EquipToSee(own);
        if (withBeam) {
            beam = resourceNew("Tractor Beam", 0, 0.0f, 1.0f, nullptr, nullptr);
            beam->output = 1000.0f;
            beam->flags |= kResOnline | kResOn;
            motiontest::AddTopResource(own, beam);
            own->tractorBeam = beam;
        }
    }
    // The body runs before the world member is destroyed, so the tug still exists when its lock is
    // released. The tuning is reset here so that later tests do not inherit the longer range.
    ~TowScene()
    {
        if (own->tractorTarget != nullptr) {
            tractorRelease(own);
        }
        ResetResourceTuning();
    }
};

TEST(MovementPlans, TractorAndGoToPointLocksTheShipTowsItAndSwitchesTheBeamOffWhenReplaced)
{
    TowScene t(true);
    const RVector point(0, 0, -2000);
    RShipAI* agent = GetShipAI(t.own);
    agent->AddPlan(new TractorAndGoToPointPlan(agent, t.other, point));
    SetShipAIFlags(t.own, kShipAIOn | kShipAIFlies);
    int frames = 0;
    // Stops at the first frame with a lock and gives up after 400 frames, or 20 seconds, so a tug
    // that never locks fails the ASSERT instead of hanging the test.
    for (; frames < 400 && t.own->tractorTarget != t.other; ++frames) {
        t.world.Step();
    }
    ASSERT_EQ(t.own->tractorTarget, t.other);
    // The beam's own use marks it in use in the ship pass, which this world does not run.
    t.beam->flags |= kResInUse;
    t.world.Step(1200);
    ASSERT_EQ(t.world.Failure(), "");
    EXPECT_STREQ(agent->RootPlanName(), "Tractor");
    EXPECT_EQ(t.own->tractorTarget, t.other);
    EXPECT_LE(Distance(ShipPosition(t.own), point), 200.0);
    // Dragged 2000 along, held at the beam's reach as its hold distance (0.75 x 4000).
    EXPECT_LT(ShipPosition(t.other).z, 1500.0);
    // The 20 is both radii of 10, so the hold distance counts from hull to hull and not from
    // centre to centre.
    EXPECT_NEAR(Distance(ShipPosition(t.own), ShipPosition(t.other)), 3000.0 + 20.0, 150.0);

    // A new root plan replaces the tow. One frame must be enough for the old plan to go and to
    // switch its beam off on the way out.
    agent->AddPlan(new StopPlan(agent));
    t.world.Step();
    EXPECT_STREQ(agent->RootPlanName(), "Stop");
    EXPECT_EQ(t.beam->flags & kResOn, 0u);
}

TEST(MovementPlans, TractorAndGoToPointWithoutABeamKeepsClosingAndWaiting)
{
    TowScene t(false);
    RShipAI* agent = GetShipAI(t.own);
    agent->AddPlan(new TractorAndGoToPointPlan(agent, t.other, RVector(0, 0, -2000)));
    SetShipAIFlags(t.own, kShipAIOn | kShipAIFlies);
    t.world.Step(400);
    ASSERT_EQ(t.world.Failure(), "");
    // With no beam there is nothing to lock with, yet the plan must neither fail nor give up: it
    // remains the root after 20 seconds.
    EXPECT_STREQ(agent->RootPlanName(), "Tractor");
    EXPECT_EQ(t.own->tractorTarget, nullptr);
    // Held at the stand-off distance: both radii and 1500.
    EXPECT_NEAR(Distance(ShipPosition(t.own), ShipPosition(t.other)), 1520.0, 300.0);
    // The derelict has to stay where it was put, which shows that nothing was towed.
    ExpectNear(ShipPosition(t.other), RVector(0, 0, 3000), 1e-6);
}

}  // namespace
