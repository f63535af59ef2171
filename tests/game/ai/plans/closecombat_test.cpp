/*
 * Checks when each close-range tactic offers itself and which numbers a dive flies by, then lets
 * the tactics fight each other. Most tests build a plan on two bare ships and ask for its status
 * without giving it to a planner, so the answer depends just on how the ships were set up. The
 * last test puts seven tactics under one choice for each of two ships, runs both AIs for a minute
 * and checks that processes, plans, variables and photon entries are all gone afterwards.
 */
#include "game/ai/plans/closecombat.h"

#include <cmath>
#include <cstring>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/photonai.h"
#include "game/ai/plans/potshots.h"
#include "game/ai/plans/retreat.h"
#include "game/ship/resource.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"

namespace closecombat_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;

TEST(CloseCombat, DivesAreVetoedTooCloseOrShortOfPowerAndTheChoiceWhenAllAre)
{
    // Both radii 20: the dive to d is vetoed closer than 20 + d + 2000. The test ships have no
    // generator: a dive choice passes its power test only while its impulse needs nothing.
    struct Case {
        double distance;
        float impulseHigh;  // power high of the Impulse
        bool vetoed[4];     // 1000, 2000, 3000, 4000
        int choice;
    };
    // At 6020 the longest dive just passes, since 20 + 4000 + 2000 = 6020; one unit nearer it
    // alone is vetoed and the parent can still choose among the other three. At 3019 even the 1000
    // dive falls short of its 3020, and with no child left the parent vetoes too. The last row
    // keeps all four leaves open but asks for power the ship lacks: that test sits in the parent,
    // not in the leaves.
    const Case cases[] = {{6020.0, 0.0f, {false, false, false, false}, RPlan::kChoose},
                          {6019.0, 0.0f, {false, false, false, true}, RPlan::kChoose},
                          {3019.0, 0.0f, {true, true, true, true}, RPlan::kVeto},
                          {9000.0, 10.0f, {false, false, false, false}, RPlan::kVeto}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        arcguns::RepairImpulse(own);
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, c.distance));
        // The low end of the power need is zero in all cases, so impulseHigh alone decides the
        // power test.
        own->impulse->functions[kResFunctionOutput].plow = 0.0f;
        own->impulse->functions[kResFunctionOutput].phigh = c.impulseHigh;
        RShipAI* agent = GetShipAI(own);
        DiveFullVelPlan full(agent, target);
        DiveHalfVelPlan half(agent, target);
        int i = 0;
        for (RPlan* dive = full.FirstChild(); dive != nullptr; dive = dive->NextSibling(), ++i) {
            // Stops before a fifth child could read past the end of vetoed; the count after the
            // loop catches a missing one.
            ASSERT_LT(i, 4);
            EXPECT_EQ(dive->VetoMandateOrChooseStatus() == RPlan::kVeto, c.vetoed[i]) << c.distance << " " << i;
        }
        EXPECT_EQ(i, 4);
        EXPECT_EQ(full.VetoMandateOrChooseStatus(), c.choice) << c.distance;
        EXPECT_EQ(half.VetoMandateOrChooseStatus(), c.choice) << c.distance;
    }
}

TEST(CloseCombat, DiveLeavesCarryTheirMemoryKeys)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    arcguns::RepairImpulse(own);
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 9000));
    DiveFullVelPlan full(GetShipAI(own), target);
    DiveHalfVelPlan half(GetShipAI(own), target);
    std::string names;
    for (RPlan* parent : {static_cast<RPlan*>(&full), static_cast<RPlan*>(&half)}) {
        for (RPlan* dive = parent->FirstChild(); dive != nullptr; dive = dive->NextSibling()) {
            names += dive->Name();
            names += ' ';
        }
    }
    EXPECT_EQ(names,
              "DiveInToDistancePlan1000FullVel DiveInToDistancePlan2000FullVel DiveInToDistancePlan3000FullVel "
              "DiveInToDistancePlan4000FullVel DiveInToDistancePlan1000HalfVel DiveInToDistancePlan2000HalfVel "
              "DiveInToDistancePlan3000HalfVel DiveInToDistancePlan4000HalfVel ");
}

TEST(CloseCombat, DiveSpeedAndRunDistanceFollowTheTurnRadius)
{
    // Turn rate 1 rad/s: the turn radius at speed v is v; the speed on that radius is capped by
    // twice the radius times the rate and by the top speed of 400. Both radii 20.
    struct Case {
        double topSpeed, distance, r1, r2, speed, run;
    };
    // The run is one leg of a right triangle: the other leg is the turn radius, the hypotenuse is
    // dive distance + ship radius + turn radius. Row one has radius 400, so 2000 + 20 + 400 =
    // 2420, and its speed is held at 400 rather than 800. Row two has radius 100, giving 2120 and
    // speed 2 x 100 = 200. In row three r1 and r2 stretch the radius to 120 and the distance to
    // 1500, giving 1640 and speed 240.
    const Case cases[] = {
        {400.0, 2000.0, 0.0, 0.0, 400.0, std::sqrt(2420.0 * 2420.0 - 400.0 * 400.0)},
        {100.0, 2000.0, 0.0, 0.0, 200.0, std::sqrt(2120.0 * 2120.0 - 100.0 * 100.0)},
        {100.0, 1000.0, 0.5, 1.0, 240.0, std::sqrt(1640.0 * 1640.0 - 120.0 * 120.0)},
    };
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    arcguns::RepairImpulse(own);
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 9000));
    for (const Case& c : cases) {
        double run = 0.0;
        double speed = 0.0;
        // The outputs come back as run, then speed. All of these arguments are doubles, so a
        // swapped pair would still compile.
        DiveRunAndSpeed(own, target, c.topSpeed, c.distance, c.r1, c.r2, run, speed);
        EXPECT_NEAR(speed, c.speed, 1e-9) << c.topSpeed;
        EXPECT_NEAR(run, c.run, 1e-9) << c.topSpeed;
    }
    // The cached pair is drawn once and then kept.
    DiveInToDistancePlan dive(GetShipAI(own), target, 2000.0, 0.5, "DiveInToDistancePlan2000HalfVel");
    double speed = 0.0;
    double run = 0.0;
    // Here the order is speed, then run, the reverse of DiveRunAndSpeed.
    dive.GetDiveSpeedAndRunDistance(speed, run);
    double again = 0.0;
    double againRun = 0.0;
    dive.GetDiveSpeedAndRunDistance(again, againRun);
    EXPECT_EQ(again, speed);
    EXPECT_EQ(againRun, run);
}

TEST(CloseCombat, FightInPlaceRules)
{
    // Both radii 20: in place between 30 and 20 + 5000 from the target.
    struct Case {
        const char* what;
        double distance;
        double closing;  // the target's speed toward the ship
        bool impulseDown;
        bool fighter;
        int status;
    };
    // The first two rows stand far outside the distance band and one is a fighter, yet both
    // choose: a dead impulse outranks those vetoes. The outer edge is 5020, so 5021 is too far.
    // Closing at 400 from 3000 leaves a gap of 2960 after both radii, or 7.4 s, under the 8 s
    // limit; at 300 from 4000 it is 3960 / 300 = 13.2 s, which is enough.
    const Case cases[] = {
        {"impulse down: fight where it stands", 20000.0, 0.0, true, false, RPlan::kChoose},
        {"impulse down fighter too", 20000.0, 0.0, true, true, RPlan::kChoose},
        {"carried fighter", 3000.0, 0.0, false, true, RPlan::kVeto},
        {"too far", 5021.0, 0.0, false, false, RPlan::kVeto},
        {"drawing away at 401", 3000.0, -401.0, false, false, RPlan::kVeto},
        {"closing fast: contact in under 8 s", 3000.0, 400.0, false, false, RPlan::kVeto},
        {"closing at 300 from 4000", 4000.0, 300.0, false, false, RPlan::kChoose},
        {"standing still", 3000.0, 0.0, false, false, RPlan::kChoose},
    };
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        arcguns::RepairImpulse(own);
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, c.distance));
        // Turns the target to face the ship, so that a positive local z speed is closing speed and
        // a negative one draws away.
        PlaceShipFacing(target, nullptr, RVector(0, 0, c.distance), RVector(0, 0, -1));
        motiontest::SetLocalVelocity(target, 0, 0, c.closing);
        if (c.impulseDown) {
            own->impulse->flags |= kResDestroyed;
        }
        if (c.fighter) {
            own->flags2 |= kShip2Fighter;
        }
        FightInPlacePlan plan(GetShipAI(own), target);
        EXPECT_EQ(plan.VetoMandateOrChooseStatus(), c.status) << c.what;
        // A ship that cannot manoeuvre never dives or retreats.
        if (c.impulseDown) {
            DiveFullVelPlan dive(GetShipAI(own), target);
            SimpleRetreatPlan retreat(GetShipAI(own), target);
            EXPECT_EQ(dive.VetoMandateOrChooseStatus(), RPlan::kVeto) << c.what;
            EXPECT_EQ(retreat.VetoMandateOrChooseStatus(), RPlan::kVeto) << c.what;
        }
    }
}

TEST(CloseCombat, FaceAndFollowOnlyWhileWinning)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    arcguns::RepairImpulse(own);
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 3000));
    // Neither side can hurt the other: not winning.
    FaceAndFollowPlan plan(GetShipAI(own), target);
    // The same plan object is asked again below after the ship has changed: the status is worked
    // out on each call and not stored when the plan is built.
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kVeto);
    // A carried fighter that cannot manoeuvre follows whatever the odds.
    own->flags2 |= kShip2Fighter;
    own->impulse->flags |= kResDestroyed;
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kChoose);
}

// The duel's tactic choice: a cloak monitor with every tactic of this file's kin as children.
class DuelChoice : public RPlan {
public:
    explicit DuelChoice(RIA* agent) : RPlan("DuelChoice", kChoice, agent) {}
    // Makes a new process on each call. Nothing here deletes it, and the live counts at the end of
    // the duel must still come back to zero.
    RProcess* CreateProcess() override { return new MonitorCloaking(); }
};

// Gives the ship its enemy as target, builds the tactic tree and hands it to the agent. The
// children are attached before AddPlan, so the planner gets a complete choice. The returned root
// is for reading the entry counts later; the caller must not delete it, and must read it before
// the AI is shut down.
RPlan* Arm(Ship* ship, Ship* enemy)
{
    RShipAI* agent = GetShipAI(ship);
    agent->target = enemy;
    auto* root = new DuelChoice(agent);
    root->AddChildren(new HighSpeedPotShotsFromDistancePlan(agent, enemy), new FightInPlacePlan(agent, enemy),
                      new FaceAndFollowPlan(agent, enemy), new DiveFullVelPlan(agent, enemy),
                      new DiveHalfVelPlan(agent, enemy), new SimpleRetreatPlan(agent, enemy),
                      new PolarRetreatPlan(agent, enemy));
    agent->AddPlan(root);
    return root;
}

TEST(CloseCombat, SixtySecondDuelStaysFiniteAndLeavesNothingBehind)
{
    {
        aiworld::World world(1.0 / 30.0, 4141);
        aiworld::World::MakeEnemies(1, 2);
        Ship* a = MakeShip(world, "Falcon", 1, RVector(0, 0, -3000));
        Ship* b = MakeShip(world, "Raven", 2, RVector(0, 0, 3000));
        PlaceShipFacing(b, nullptr, RVector(0, 0, 3000), RVector(0, 0, -1));
        for (Ship* s : {a, b}) {
            arcguns::GiveArcGuns(s, 0, {2, 1, 1, 1}, 5.0f, 4000.0f);
            arcguns::RepairImpulse(s);
            SetShipAIFlags(s, kShipAIOn | kShipAIFlies);
        }
        RPlan* roots[2] = {Arm(a, b), Arm(b, a)};
        // 1800 steps of 1/30 s make the sixty seconds.
        world.Step(1800);
        EXPECT_EQ(world.Failure(), "");
        EXPECT_EQ(world.Frames(), 1800);
        int entered = 0;
        for (RPlan* root : roots) {
            for (RPlan* c = root->FirstChild(); c != nullptr; c = c->NextSibling()) {
                // Counts a tactic once however often it was entered, separately for each ship, so
                // the total can reach 14. Asking for three shows that the choice does move between
                // tactics without fixing which ones win.
                entered += c->TimesEntered() > 0 ? 1 : 0;
            }
        }
        EXPECT_GE(entered, 3);
        // Comes after the last use of the roots and before the world leaves its scope. The
        // counters below are read outside the braces, when the world itself is gone as well.
        world.ShutdownAI();
    }
    EXPECT_EQ(RProcess::LiveCount(), 0);
    EXPECT_EQ(RPlan::LiveCount(), 0);
    EXPECT_EQ(RRSVar::InUseCount(), 0);
    EXPECT_EQ(RPhotonAI::Head(), nullptr);
}

}  // namespace

}  // namespace closecombat_test
