/*
 * Checks the orders that move a ship: stopping, following, formations, orbits, terrain, squadrons
 * and wingmen. An accepted order normally replaces the root plan in the agent's planner, so the
 * tests read that root's name and fields, then the attack stance, the AI flags and the captured
 * debug text. Refused orders are checked by comparing the root pointer with one saved beforehand.
 * Squadrons and loaded star systems live outside the fixture, so the tests that create them also
 * empty them again.
 */
#include "game/ai/core/rorders_move.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rorders_formation.h"
#include "game/ai/core/rorders_orbit.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/fightplan.h"
#include "game/ai/plans/followplans.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/orbitplans.h"
#include "game/ai/plans/squadron.h"
#include "game/ai/plans/waitplan.h"
#include "game/ship/escort.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "tests/game/ai/core/order_fixture.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

// Only supplies the base fixture's argument; the world, both ships, the agent and RootAs used
// below are inherited from it.
class MovementOrders : public ordertest::OrderFixture {
protected:
    MovementOrders() : OrderFixture(1) {}
};

// Every row runs on the same agent, each replacing the plan of the row before.
TEST_F(MovementOrders, PlainOrdersGiveTheirPlanStanceAndLine)
{
    struct Row {
        const char* what;
        // A std::function lets orders that already take an agent and a ship sit beside lambdas
        // that drop the ship or add fixed arguments.
        std::function<int(RShipAI*, Ship*)> order;
        const char* plan;
        // Whether the order drops the attack stance. Fleeing, hiding, stop-and-face, probe
        // following and remaining in formation leave it as it was.
        bool stanceCleared;
        const char* line;
    };
    const Row rows[] = {
        {"stop", [](RShipAI* a, Ship*) { return OrderStop(a); }, "Stop", true, "Alpha ordered to stop\n"},
        {"stop then off", [](RShipAI* a, Ship*) { return OrderStopThenAIOff(a); }, "StopThenAIOff", true,
         "Alpha ordered to stop then turn AI off\n"},
        {"stop and face", OrderStopAndFace, "StopAndFacePlan", false, "Alpha ordered to stop and face Bravo\n"},
        {"xstop", [](RShipAI* a, Ship*) { return OrderXStop(a); }, "XStop", true,
         "Alpha ordered to immediate stop\n"},
        {"coast", [](RShipAI* a, Ship*) { return OrderCoastThenStop(a); }, "CoastThenStopPlan", true,
         "Alpha ordered to coast and then stop\n"},
        {"crash", OrderCrashIntoShip, "FollowShipPlan", true, "Alpha ordered to crash into Bravo \n"},
        {"flee", [](RShipAI* a, Ship*) { return OrderFleeEnemies(a); }, "FleeEnemiesPlan", false,
         "Alpha ordered to flee enemies\n"},
        {"flee ship", OrderFleeShip, "FleeShipPlan", false, "Alpha ordered to flee\n"},
        {"follow", OrderFollow, "FollowShipEvenIntoWarpPlan", true, "Alpha ordered to follow Bravo\n"},
        {"orbit", OrderOrbitShip, "Orbit", true, "Alpha ordered to orbit Bravo\n"},
        {"buzz ship", OrderBuzzAroundShip, "BuzzAroundShipThenPointPlan", true, "Alpha ordered to buzz around Bravo\n"},
        {"fly to then off", OrderFlyToShipThenAIOff, "FlyToShipThenAIOffPlan", true,
         "Alpha ordered to fly to Bravo then turn AI off\n"},
        {"hide", OrderHideBehindPlanet, "HideBehindPlanetPlan", false,
         "Alpha ordered to hide from Bravo behind nearest planet\n"},
        {"probe", [](RShipAI* a, Ship* s) { return OrderProbeFollowShip(a, s, 700.0); }, "ProbeFollowShipPlan", false,
         "Alpha ordered to follow Bravo\n"},
        {"ship orbit", OrderShipOrbitShipDefault, "ShipOrbitShipPlan", true, "Alpha ordered to orbit Bravo\n"},
        {"orbit and face", OrderShipOrbitAndFaceShipDefault, "ShipOrbitAndFaceShipPlan", true,
         "Alpha ordered to orbit Bravo\n"},
        {"remain in formation", [](RShipAI* a, Ship* s) { return OrderRemainInFormation(a, s, RVector(1, 2, 3)); },
         "FollowAsWingmanPlan", false,
         "Alpha ordered to RemainInFormation with Bravo at location (     1.0      2.0      3.0)\n"},
        {"buzz", [](RShipAI* a, Ship*) { return OrderBuzzAroundPoint(a, RVector(1, 2, 3)); }, "BuzzAroundPointPlan",
         true, "Alpha ordered to buzz around point (     1.0      2.0      3.0)\n"},
    };
    for (const Row& row : rows) {
        testdebug::text.clear();
        // Starts each row from the opposite state, stance on and AI flags off, so that dropping
        // the one and switching on the other are both visible.
        agent->flags |= RShipAI::kAttackStance;
        ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
        // An ASSERT, because after a refusal the checks below would be reading the previous row's
        // plan.
        ASSERT_EQ(row.order(agent, other), 1) << row.what;
        ASSERT_NE(RootAs<RPlan>(), nullptr) << row.what;
        EXPECT_STREQ(RootAs<RPlan>()->Name(), row.plan) << row.what;
        EXPECT_EQ((agent->flags & RShipAI::kAttackStance) == 0, row.stanceCleared) << row.what;
        EXPECT_EQ(ship->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies) << row.what;
        // Searching backwards from position 0 is a starts-with test: the order's line must come
        // first, and whatever is written after it is accepted.
        EXPECT_EQ(testdebug::text.rfind(row.line, 0), 0U) << row.what << ": " << testdebug::text;
        EXPECT_EQ(row.order(nullptr, other), 0) << row.what;
    }
    // The last row's plan is still the root here, and its point was (1, 2, 3).
    EXPECT_DOUBLE_EQ(RootAs<BuzzAroundPointPlan>()->point.z, 3.0);
}

TEST_F(MovementOrders, OrdersAtTheShipItselfOrNoneAreRefused)
{
    ASSERT_EQ(OrderStop(agent), 1);
    // The Stop plan acts as a marker: a refused order has to leave this very object as the root,
    // not merely another plan of the same kind.
    const RPlan* kept = agent->Planner()->Root();
    // OrderCrashIntoShip is the exception that accepts the ship itself as its target. It stands
    // last because it replaces the root, after which the saved pointer is no longer good for
    // comparison.
    for (auto order : {OrderStopAndFace, OrderFollow, OrderOrbitShip, OrderFleeShip, OrderCrashIntoShip}) {
        EXPECT_EQ(order(agent, ship), order == OrderCrashIntoShip ? 1 : 0);
        if (order != OrderCrashIntoShip) {
            EXPECT_EQ(agent->Planner()->Root(), kept);
        }
        EXPECT_EQ(order(agent, nullptr), 0);
    }
    EXPECT_EQ(FollowShip(nullptr, other), 0);
}

TEST_F(MovementOrders, FollowKeepsTheRadiiApart)
{
    ASSERT_EQ(FollowShip(ship, other), 1);
    const auto* follow = RootAs<FollowShipEvenIntoWarpPlan>();
    ASSERT_NE(follow, nullptr);
    // The two radii, 100 and 50, plus 1000 give 1150; the offset lies another 1000 further out.
    EXPECT_DOUBLE_EQ(follow->distance, 1150.0);
    EXPECT_DOUBLE_EQ(follow->offset, 2150.0);
    EXPECT_EQ(follow->ship, other);
}

TEST_F(MovementOrders, FormationPlacesScaleWithBothRadii)
{
    // q = 2 * (100 + 50)
    ASSERT_EQ(OrderFollowAtPosition(agent, other, "TLF"), 1);
    const auto* formation = RootAs<FollowShipPlan2>();
    ASSERT_NE(formation, nullptr);
    // With q = 300 the sideways parts of "TLF" are 0.7 * 300 = 210, a plain factor of 0.7 and not
    // the 212.1 of an exact diagonal. The forward part is 2 * 300 = 600.
    EXPECT_NEAR(formation->offset.x, -210.0, 1e-9);
    EXPECT_NEAR(formation->offset.y, 210.0, 1e-9);
    EXPECT_NEAR(formation->offset.z, 600.0, 1e-9);
    EXPECT_EQ(formation->mask, 0) << "the formation follower does not fire";
    RVector offset;
    // The lower-case word is accepted as well. Here x and y keep the full 300 instead of 210,
    // while z is again twice q, now negative. The result comes back through the reference argument
    // and no plan is involved.
    ASSERT_EQ(FormationOffset(ship, other, "bra", offset), 1);
    EXPECT_DOUBLE_EQ(offset.x, 300.0);
    EXPECT_DOUBLE_EQ(offset.y, -300.0);
    EXPECT_DOUBLE_EQ(offset.z, -600.0);

    // An unknown word, no word, and the ship itself as leader are each refused, and the formation
    // plan built above must survive all three.
    const RPlan* kept = agent->Planner()->Root();
    EXPECT_EQ(OrderFollowAtPosition(agent, other, "middle"), 0);
    EXPECT_EQ(OrderFollowAtPosition(agent, other, nullptr), 0);
    EXPECT_EQ(OrderFollowAtPosition(agent, ship, "t"), 0);
    EXPECT_EQ(agent->Planner()->Root(), kept);
}

// Two zero distances change the wording of the line. With 300 and 150, the last argument is the
// one that ends up as the plan's offset.
TEST_F(MovementOrders, XFollowAtZeroIsTheSamePlace)
{
    ASSERT_EQ(OrderXFollow(agent, other, 0.0, 0.0), 1);
    EXPECT_EQ(testdebug::text.rfind("Alpha ordered to be at same place as Bravo\n", 0), 0U);
    testdebug::text.clear();
    ASSERT_EQ(OrderXFollow(agent, other, 300.0, 150.0), 1);
    EXPECT_EQ(testdebug::text.rfind("Alpha ordered to xfollow Bravo\n", 0), 0U);
    EXPECT_DOUBLE_EQ(RootAs<XFollowPlan>()->offset, 150.0);
}

TEST_F(MovementOrders, ZeroVelocityKeepsTheHeadingAndGoToWritesItsLineLast)
{
    // A zero vector has no direction to normalise, so the plan takes the ship's current heading,
    // here +z. The speed comes from the last argument and not from the vector's length, which is
    // why it is 250 even for a zero vector.
    ASSERT_EQ(OrderFlyWithVelocity(ship, 0.0F, 0.0F, 0.0F, 250.0F), 1);
    EXPECT_STREQ(RootAs<RPlan>()->Name(), "FlyInDirectionPlan");
    EXPECT_NEAR(RootAs<FlyInDirectionPlan>()->direction.z, 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(RootAs<FlyInDirectionPlan>()->speed, 250.0);
    // A 3-4-5 triangle: (3, 0, 4) has length 5, so the unit direction has x = 3 / 5 = 0.6.
    ASSERT_EQ(OrderFlyWithVelocity(ship, 3.0F, 0.0F, 4.0F, 10.0F), 1);
    EXPECT_NEAR(RootAs<FlyInDirectionPlan>()->direction.x, 0.6, 1e-9);

    testdebug::text.clear();
    ASSERT_EQ(OrderGoTo(agent, RVector(10.04, 0.0, -5.0)), 1);
    EXPECT_STREQ(RootAs<RPlan>()->Name(), "GoToPlan");
    // Coordinates are printed with one decimal, so 10.04 appears as 10.0. Unlike the orders in the
    // table, this one writes its line after any other output, so the end of the text is compared,
    // and the size check keeps the subtraction from wrapping.
    const std::string line = "Alpha ordered to goto (      10.0        0.0       -5.0)\n";
    ASSERT_GE(testdebug::text.size(), line.size());
    EXPECT_EQ(testdebug::text.substr(testdebug::text.size() - line.size()), line);
    EXPECT_EQ(GoToPoint(nullptr, 0, 0, 0), 0);
}

// Both forms of the order need a ship to orbit. Without one they return 0, write nothing and leave
// the current plan in place.
TEST_F(MovementOrders, WaitingInOrbitNeedsTheOrbitedShip)
{
    ASSERT_EQ(OrderWaitInOrbit(agent, other, 15000.0), 1);
    EXPECT_STREQ(RootAs<RPlan>()->Name(), "WaitInOrbitForEnemyToGetClosePlan");
    EXPECT_DOUBLE_EQ(RootAs<WaitInOrbitForEnemyToGetClosePlan>()->searchDistance, 15000.0);
    EXPECT_EQ(
        testdebug::text.rfind("Alpha ordered to wait in orbit around Bravo @(  0.00e+00   0.00e+00   3.00e+03)\n", 0),
        0U)
        << testdebug::text;
    const RPlan* kept = agent->Planner()->Root();
    // Cleared so that the empty text below proves the refusals happen before the line is written.
    testdebug::text.clear();
    EXPECT_EQ(OrderWaitInOrbitAround(agent, nullptr), 0);
    EXPECT_EQ(OrderWaitInOrbit(agent, nullptr, 1000.0), 0);
    EXPECT_EQ(testdebug::text, "");
    EXPECT_EQ(agent->Planner()->Root(), kept);
    ASSERT_EQ(OrderWaitInOrbitAround(agent, other), 1);
    EXPECT_STREQ(RootAs<RPlan>()->Name(), "WaitInOrbitPlan");
}

TEST_F(MovementOrders, OrbitsTakeTheOrbitDistanceAndFaceTheTargetWhenNoShipIsGiven)
{
    // No shell around Bravo: its radius, Alpha's and 1000.
    ASSERT_EQ(OrderShipOrbitShipDefault(agent, other), 1);
    const auto* orbit = RootAs<ShipOrbitShipPlan>();
    ASSERT_NE(orbit, nullptr);
    EXPECT_DOUBLE_EQ(orbit->semiAxis1, 1150.0);
    EXPECT_DOUBLE_EQ(orbit->semiAxis2, 1150.0);
    EXPECT_DOUBLE_EQ(orbit->axis1.x, 1.0);
    EXPECT_DOUBLE_EQ(orbit->axis2.z, 1.0);
    EXPECT_DOUBLE_EQ(orbit->period, 5000.0);
    EXPECT_DOUBLE_EQ(orbit->spinAxis.y, 1.0);
    EXPECT_DOUBLE_EQ(orbit->spinPeriod, 2000.0);
    EXPECT_EQ(agent->target, other) << "the orbited ship is the quiet target";

    const RPlan* kept = agent->Planner()->Root();
    // The agent's own target is already Bravo at this point, yet the order is refused. The
    // fallback is therefore the ship's target, which is not set until shipSetTarget below.
    EXPECT_EQ(OrderShipOrbitAndFaceShipDefault(agent, nullptr), 0) << "no ship and no target";
    EXPECT_EQ(OrderShipOrbitAndFaceShipDefault(agent, ship), 0);
    EXPECT_EQ(agent->Planner()->Root(), kept);
    // With the ship's target in place the same call succeeds, and Bravo appears both in the line
    // and in the plan.
    shipSetTarget(ship, other, 1);
    testdebug::text.clear();
    ASSERT_EQ(OrderShipOrbitAndFaceShipDefault(agent, nullptr), 1);
    EXPECT_EQ(testdebug::text.rfind("Alpha ordered to orbit Bravo\n", 0), 0U);
    ASSERT_NE(RootAs<ShipOrbitAndFaceShipPlan>(), nullptr);
    EXPECT_EQ(RootAs<ShipOrbitAndFaceShipPlan>()->ship, other);
    // Twice 1150, the distance that the plain orbit used above.
    EXPECT_DOUBLE_EQ(RootAs<ShipOrbitAndFaceShipPlan>()->semiAxis1, 2300.0) << "twice the orbit distance";

    // The angle forms: axis A (-sin a, 0, cos a), B (cos b, -sin b, 0), C (0, cos c, sin c).
    ASSERT_EQ(OrderShipOrbitShip(ship, other, std::numbers::pi / 2, 0.0, 10, 20, 0.5, 60, std::numbers::pi / 2, 9), 1);
    // The pointer is fetched again because the new order replaced the plan it pointed to.
    orbit = RootAs<ShipOrbitShipPlan>();
    ASSERT_NE(orbit, nullptr);
    // With a = pi/2, b = 0 and c = pi/2 the formulas give A = (-1, 0, 0), B = (1, 0, 0) and C =
    // (0, 0, 1). The tolerance absorbs the rounding of pi.
    EXPECT_NEAR(orbit->axis1.x, -1.0, 1e-12);
    EXPECT_NEAR(orbit->axis2.x, 1.0, 1e-12);
    EXPECT_NEAR(orbit->spinAxis.z, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(orbit->semiAxis2, 20.0);
    EXPECT_DOUBLE_EQ(orbit->spinPeriod, 9.0);
    EXPECT_EQ(ship->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);
    EXPECT_EQ(OrderShipOrbitShip(nullptr, other, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    // A destroyed ship can be neither orbited nor followed by a probe. Taking the flag off again
    // lets both orders through, which pins the refusals on the flag.
    other->flags |= kShipDestroyed;
    EXPECT_EQ(OrderShipOrbitAndFaceShip(ship, other, 0, 0, 1, 1, 0, 1), 0);
    EXPECT_EQ(ProbeFollowShip(ship, other, 10.0), 0);
    other->flags &= ~kShipDestroyed;
    ASSERT_EQ(OrderShipOrbitAndFaceShip(ship, other, 0, 0, 1, 2, 0, 1), 1);
    EXPECT_STREQ(RootAs<RPlan>()->Name(), "ShipOrbitAndFaceShipPlan");
    ASSERT_EQ(ProbeFollowShip(ship, other, 10.0), 1);
    // The last argument of ProbeFollowShip becomes the plan's lifetime.
    EXPECT_DOUBLE_EQ(RootAs<ProbeFollowShipPlan>()->lifetime, 10.0);
}

// The line is again the last thing written, so the tail of the text is compared.
TEST_F(MovementOrders, GoingAroundEnemiesWritesItsLineLast)
{
    ASSERT_EQ(OrderGoAroundEnemiesTo(agent, RVector(1, 2, 3)), 1);
    EXPECT_STREQ(RootAs<RPlan>()->Name(), "GoToPtAvoidingEnemiesPlan");
    const std::string line = "Alpha ordered to goto (       1.0        2.0        3.0) while avoiding enemies\n";
    ASSERT_GE(testdebug::text.size(), line.size());
    EXPECT_EQ(testdebug::text.substr(testdebug::text.size() - line.size()), line);
    testdebug::text.clear();
    // No ship in one case and the ship itself in the other; both are refused.
    EXPECT_EQ(OrderFlyToShipThenAIOff(agent, nullptr), 0);
    EXPECT_EQ(OrderHideBehindPlanet(agent, ship), 0);
    EXPECT_EQ(testdebug::text, "") << "these write their line only once accepted";
}

// A loaded system holding a belt, an atmosphere and a planet for the terrain orders.
TEST_F(MovementOrders, TerrainOrdersActOnBeltsAndAtmospheresOnly)
{
    // The system has to be allocated before its address can be taken and its index set.
    ASSERT_TRUE(spaceAllocQVSystems(1));
    QVSystem* home = spaceQVSystem(0);
    spaceSetSystemIndex(0, 0);
    // Places Alpha at quadrant, sector and system zero, so that the terrain orders look for their
    // names among the bodies of the system set up here.
    for (int i = 0; i < 3; ++i) {
        ship->quadrant[i] = ship->sector[i] = ship->system[i] = 0;
    }
    // The bodies live on this test's stack and the system only borrows their addresses, so they
    // must be unhooked before the function ends.
    QVBody ring{}, air{}, rock{};
    std::snprintf(ring.name, sizeof ring.name, "Ring");
    ring.type = kQVBodyBelt;
    std::snprintf(air.name, sizeof air.name, "Air");
    air.type = kQVBodyLayer;
    // The orders below accept this layer with subtype 11 as terrain, alongside the belt.
    air.subtype = 11;
    std::snprintf(rock.name, sizeof rock.name, "Rock");
    rock.type = kQVBodyPlanet;
    home->bodies[0] = &ring;
    home->bodies[1] = &air;
    home->bodies[2] = &rock;
    home->bodyCount = 3;

    // The body is named "Ring", so names match regardless of case. Comparing addresses shows that
    // the plan holds the body itself.
    ASSERT_EQ(OrderLeaveTerrain(agent, "ring"), 1);
    EXPECT_STREQ(RootAs<RPlan>()->Name(), "LeaveTerrainPlan");
    EXPECT_EQ(RootAs<LeaveTerrainPlan>()->body, &ring);
    ASSERT_EQ(OrderLeaveTerrain(agent, "Air"), 1);
    EXPECT_EQ(RootAs<LeaveTerrainPlan>()->body, &air);
    ASSERT_EQ(OrderDefendTerrain(agent, "Ring", 5000, 5500, RVector(1, 2, 3)), 1);
    EXPECT_STREQ(RootAs<RPlan>()->Name(), "DefendAsteroidBeltLoiterPlan");
    // The order was given 5000 and 5500; the break-off distance of 6000 is neither of them but is
    // set up on the way to the plan.
    EXPECT_DOUBLE_EQ(RootAs<DefendAsteroidBeltLoiterPlan>()->breakOff, 6000.0);

    // A planet is no terrain: the plan is kept, the AI switched on, the order counted done.
    const RPlan* kept = agent->Planner()->Root();
    // Switched off first so that the order can be seen switching them on, even though it changes
    // no plan.
    ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    testdebug::text.clear();
    EXPECT_EQ(OrderLeaveTerrain(agent, "Rock"), 1);
    EXPECT_EQ(testdebug::text, "Alpha ordered to leave terrain Rock.\n"
                               "Terrain Rock type not supported - LeaveTerrain command for Alpha ignored.\n");
    EXPECT_EQ(agent->Planner()->Root(), kept);
    EXPECT_EQ(ship->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);
    testdebug::text.clear();
    // A name that matches no body returns 0, while an unsupported type returned 1. The first line
    // is written before the search, so it appears in both cases.
    EXPECT_EQ(OrderLeaveTerrain(agent, "Moon"), 0);
    EXPECT_EQ(testdebug::text, "Alpha ordered to leave terrain Moon.\n"
                               "Terrain Moon not found - LeaveTerrain command for Alpha ignored.\n");

    // The pointers to the local bodies are removed and the count zeroed before the systems are
    // freed, so that freeing cannot reach into this function's stack. The index is cleared last,
    // leaving no entry for the freed system.
    for (QVBody*& b : home->bodies) {
        b = nullptr;
    }
    home->bodyCount = 0;
    spaceFreeQVSystems();
    spaceClearSystemIndex();
}

TEST_F(MovementOrders, SquadronsListEachShipOnceAndStopTogether)
{
    Ship* third = world.AddShip("Charlie", 1, RVector(0, 0, 6000));
    // Without a first ship no squadron is made, and the list is still empty afterwards. That also
    // confirms that no earlier test left one behind.
    EXPECT_EQ(CreateSquadron(nullptr, other), 0);
    EXPECT_EQ(squadronFirst(), nullptr);
    // Six arguments for three members: the null and the repeated Alpha and Bravo are skipped. The
    // first argument becomes the leader.
    ASSERT_EQ(CreateSquadron(ship, other, nullptr, ship, other, third), 1);
    EXPECT_NE(testdebug::text.find("Squadron created : leader Alpha\n"), std::string::npos);
    RSquadronAI* squadron = FindSquadronOfShip(third);
    ASSERT_NE(squadron, nullptr);
    EXPECT_EQ(squadron->MemberCount(), 3);
    EXPECT_EQ(squadron->Member(0), third) << "newest first";
    EXPECT_EQ(squadron->Leader(), ship);

    // The word is taken in any case; every member, with or without an agent, stops.
    EXPECT_EQ(squadron->HandleMessage("StopSquadron", 0, nullptr), 1);
    EXPECT_EQ(squadron->HandleMessage("attack", 0, nullptr), 0);
    StepSquadrons();
    for (Ship* member : {ship, other, third}) {
        ASSERT_NE(member->ai, nullptr);
        EXPECT_STREQ(member->ai->RootPlanName(), "Stop") << member->name;
    }

    // A removed leader is replaced by the member added last; an empty squadron goes at the next step.
    squadronForgetShip(ship);
    EXPECT_EQ(squadron->Leader(), third);
    squadronForgetShip(third);
    squadronForgetShip(other);
    // The squadron is empty but still exists until the next step, so this is the last point at
    // which the pointer may be used.
    EXPECT_EQ(squadron->Leader(), nullptr);
    StepSquadrons();
    EXPECT_EQ(squadronFirst(), nullptr);
}

TEST_F(MovementOrders, AForgottenShipLeavesEverySquadronItServedIn)
{
    Ship* third = world.AddShip("Charlie", 1, RVector(0, 0, 6000));
    // Bravo is put into both squadrons, under Alpha in one and under Charlie in the other, so that
    // a removal stopping at the first match would be noticed.
    ASSERT_EQ(CreateSquadron(ship, other, nullptr, ship, other), 1);
    ASSERT_EQ(CreateSquadron(third, other, nullptr, third, other), 1);
    int holding = 0;
    for (RSquadronAI* s = squadronFirst(); s != nullptr; s = s->Next()) {
        // IsMember returns 0 or 1, so the sum is the number of squadrons holding Bravo. It must be
        // 2 before the removal can prove anything.
        holding += s->IsMember(other);
    }
    ASSERT_EQ(holding, 2);
    squadronForgetShip(other);
    // Only the leader remains in each squadron, which is why Leader() can be used for the failure
    // text.
    for (RSquadronAI* s = squadronFirst(); s != nullptr; s = s->Next()) {
        EXPECT_EQ(s->IsMember(other), 0) << s->Leader()->name;
        EXPECT_EQ(s->MemberCount(), 1);
    }
    // Empties both squadrons and lets the step remove them, because the list is shared with other
    // tests that expect to find it empty.
    squadronForgetShip(ship);
    squadronForgetShip(third);
    StepSquadrons();
    EXPECT_EQ(squadronFirst(), nullptr);
}

TEST_F(MovementOrders, WingmenGoAfterTheLeadersTargetShip)
{
    Ship* target = world.AddShip("Target", 2, RVector(0, 0, 9000));
    RShipAI* wingman = GetShipAI(other);
    // The order passes on the leader's target ship, so without one there is nothing to hand over
    // and it is refused.
    EXPECT_EQ(OrderAttackMyTarget(agent, other), 0);
    EXPECT_EQ(testdebug::text, "") << "no target ship: no line";
    shipSetTarget(ship, target, 1);
    EXPECT_EQ(OrderAttackMyTarget(agent, nullptr), 0);

    struct Row {
        int (*order)(RShipAI*, Ship*);
        const char* plan;
        // Whether the wingman takes the attack stance and the target as its own. Defending does
        // neither: the ship to protect is held by the plan alone.
        bool attacks;
        const char* line;
    };
    const Row rows[] = {
        {OrderAttackMyTarget, "FightPlan", true, "Alpha's wingman Bravo ordered to attack Target\n"},
        {OrderCaptureMyTarget, "CaptureShipPlan", true, "Alpha's wingman Bravo ordered to capture Target\n"},
        {OrderDefendMyTarget, "DefendTargetPlan", false, "Alpha's wingman Bravo ordered to defend Target\n"},
    };
    for (const Row& row : rows) {
        testdebug::text.clear();
        // Wipes what the previous row left on the wingman. Without this the capture row would pass
        // on the attack row's target, and the defend row, which expects no target, would fail.
        wingman->flags &= ~RShipAI::kAttackStance;
        wingman->SetTargetQuiet(nullptr);
        other->targetKind = 0;
        other->targetShip = nullptr;
        ASSERT_EQ(row.order(agent, other), 1) << row.plan;
        EXPECT_STREQ(wingman->RootPlanName(), row.plan);
        const RPlan* root = wingman->Planner()->Root();
        // Each plan type keeps its ship in its own field, so the plan is cast to find it. An
        // unexpected type leaves this null and fails the comparison below.
        const Ship* built = nullptr;
        if (const auto* fight = dynamic_cast<const FightPlan*>(root)) {
            built = fight->target;
        } else if (const auto* capture = dynamic_cast<const CaptureShipPlan*>(root)) {
            built = capture->ship;
        } else if (const auto* defend = dynamic_cast<const DefendTargetPlan*>(root)) {
            built = defend->ship;
        }
        EXPECT_EQ(built, target) << row.plan;
        EXPECT_EQ((wingman->flags & RShipAI::kAttackStance) != 0, row.attacks) << row.plan;
        EXPECT_EQ(other->targetShip == target, row.attacks) << row.plan;
        EXPECT_EQ(testdebug::text.rfind(row.line, 0), 0U) << testdebug::text;
        EXPECT_EQ(other->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);
        // The target itself is no wingman of this order: refused after the line.
        EXPECT_EQ(row.order(agent, target), 0) << row.plan;
    }
    // The defend plan has replaced the capture plan by now, so the plan inspected next must come
    // from the new order.
    EXPECT_EQ(dynamic_cast<const CaptureShipPlan*>(wingman->Planner()->Root()), nullptr);
    ASSERT_EQ(OrderCaptureMyTarget(agent, other), 1);
    // The capture plan also remembers which ship gave the order.
    EXPECT_EQ(dynamic_cast<const CaptureShipPlan*>(wingman->Planner()->Root())->leader, ship);
}

TEST_F(MovementOrders, WingmenJoinKeepFormationBreakOffAndLeave)
{
    RShipAI* wingman = GetShipAI(other);
    // Bravo has no leader yet. Remaining in formation is refused with a line of its own, and
    // breaking off to attack is refused as well.
    EXPECT_EQ(OrderWingmanRemainInFormation(other), 0);
    EXPECT_EQ(testdebug::text, "Wingman Bravo ordered to remain in formation but its not a wingman!\n");
    EXPECT_EQ(OrderWingmanBreakAndAttack(wingman), 0);
    // Having no ship to add counts as done, unlike the refusals of a missing ship in the orders
    // above.
    EXPECT_EQ(OrderMakeWingmanOfMine(agent, nullptr), 1);

    testdebug::text.clear();
    // A foreign team and a raised attack stance are set up first, because joining must move Bravo
    // to the leader's team and drop the stance.
    other->team = 7;
    wingman->flags |= RShipAI::kAttackStance;
    ASSERT_EQ(OrderMakeWingmanOfMine(agent, other), 1);
    EXPECT_EQ(testdebug::text.rfind("Adding wingman Bravo to Alpha\n", 0), 0U) << testdebug::text;
    // Joining also sends the wingman into formation, so that line follows the one about adding it.
    EXPECT_NE(testdebug::text.find("Wingman Bravo ordered to remain in formation with Alpha \n"), std::string::npos);
    EXPECT_EQ(shipGetEscortLeader(other), ship);
    EXPECT_EQ(other->team, ship->team);
    EXPECT_STREQ(wingman->RootPlanName(), "FollowAsWingmanPlan");
    EXPECT_EQ(wingman->flags & RShipAI::kAttackStance, 0U);

    testdebug::text.clear();
    ASSERT_EQ(OrderWingmanBreakAndAttack(wingman), 1);
    EXPECT_EQ(testdebug::text.rfind("Alpha's wingman Bravo ordered to break and attack\n", 0), 0U);
    // Breaking off does not start an attack at once: the new root keeps the wingman waiting in
    // formation, with a range of 50000.
    const RPlan* wait = wingman->Planner()->Root();
    EXPECT_STREQ(wait->Name(), "WingmanWaitInFormationForEnemyToAttackPlan");
    EXPECT_EQ(wait->Agent(), wingman) << "bound at the hand-over";
    EXPECT_DOUBLE_EQ(dynamic_cast<const WingmanWaitInFormationForEnemyToAttackPlan*>(wait)->range, 50000.0);

    testdebug::text.clear();
    // Leaving clears the link to the leader and switches the wingman's AI off. The text is
    // compared in full, so the order may write nothing beyond this one line.
    EXPECT_EQ(OrderDeleteWingman(wingman), 1);
    EXPECT_EQ(testdebug::text, "Deleting wingman Bravo of Alpha\n");
    EXPECT_EQ(shipGetEscortLeader(other), nullptr);
    EXPECT_EQ(other->aiFlags & (kShipAIOn | kShipAIFlies), 0U);
    EXPECT_EQ(OrderDeleteWingman(wingman), 1) << "also when it is no wingman";
}

}  // namespace
