/*
 * Checks the orders that send a ship by warp to a planet, a point, another ship or a stored
 * destination, in its own system or another. The fixture fills three rows of the system table with
 * bodies it owns and gives its ships location triples that say which system they are in. An order
 * finds the system, picks the body by index, works out a stopping point and puts a warp or fly-to
 * plan at the planner's root. ArgsOfWarpPlan then reads the index and point back from that plan.
 * The refusals that are checked against an earlier plan must leave it in place.
 */
#include "game/ai/core/rorders_warp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath_nearest.h"
#include "game/ai/plans/gotoplans.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/warppursuit.h"
#include "game/ai/plans/warpplans.h"
#include "tests/support/warp_plan_args.h"
#include "game/ai/targeting/warpdest.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

// Two loaded systems. Home (system 0,0,0): sun Sol, planet Vesta (radius 2000, a shell reaching
// 40000, a belt), a nebula and a wallpaper. Away (system 1,0,0): sun, planet (radius 3000), moon.
class WarpOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        spaceBuildKeyTable();
        ASSERT_TRUE(spaceAllocQVSystems(3));
        home = Place(0, "Home", 0);
        away = Place(1, "Away", 1);
        empty = Place(2, "Empty", 2);

        ship = world.AddShip("Alpha", 1, RVector(0, 0, 0));
        other = world.AddShip("Bravo", 2, RVector(0, 0, 60000));
        ship->radius = 100.0F;
        other->radius = 50.0F;
        vestaShip = world.AddShip("Vesta", 0, RVector(0, 0, 200000));
        vestaShip->radius = 2000.0F;
        vestaShip->flags2 |= kShip2Celestial;
        agent = GetShipAI(ship);
        // All three ships start at the all-zero location, which is Home's; changing system[0]
        // alone later moves a ship to another system.
        for (Ship* s : {ship, other, vestaShip}) {
            for (int i = 0; i < 3; ++i) {
                s->quadrant[i] = s->sector[i] = s->system[i] = 0;
            }
        }

        Body(sol, "Sol", kQVBodySun, 2.0F);
        Body(vesta, "Vesta", kQVBodyPlanet, 4.0F);
        // Ties the body to its ship: the planet's position and axes come from Vesta the ship, and
        // GetBodyIndexOfShip leads from that ship back to this body.
        vesta.orbit.ship = vestaShip;
        Body(belt, "Vesta belt", kQVBodyBelt, 0.0F);
        belt.belt.parent = &vesta;
        belt.belt.innerRadius = 50000.0F;
        belt.belt.outerRadius = 60000.0F;
        belt.belt.height = 2000.0F;
        Body(shell, "Vesta air", kQVBodyLayer, 0.0F);
        shell.layer.parent = &vesta;
        // One reach for each of the planet's axes. The three differ so that a test can tell which
        // axis the approach was measured along.
        shell.layer.radius[0] = 20000.0F;
        shell.layer.radius[1] = 40000.0F;
        shell.layer.radius[2] = 30000.0F;
        Body(nebula, "Mist", kQVBodyNebula, 0.0F);
        Body(wallpaper, "Backdrop", kQVBodyWallpaper, 0.0F);
        // The order fixes the numbers the tests use: Sol 0, Vesta 1, belt 2, shell 3, nebula 4,
        // wallpaper 5. Vesta is the sole planet, so -1 also means 1.
        QVBody* homeBodies[] = {&sol, &vesta, &belt, &shell, &nebula, &wallpaper};
        Attach(home, homeBodies, 6);

        Body(awaySun, "Far sun", kQVBodySun, 2.0F);
        // Scale 6 gives the radius of 3000 behind the -33000 that the tests expect; the moon
        // follows so that the last body is not the last planet.
        Body(awayPlanet, "Far planet", kQVBodyPlanet, 6.0F);
        Body(awayMoon, "Far moon", kQVBodyMoon, 1.0F);
        QVBody* awayBodies[] = {&awaySun, &awayPlanet, &awayMoon};
        Attach(away, awayBodies, 3);
        Body(lonelyBelt, "Rocks", kQVBodyBelt, 0.0F);
        // Has no planet at all, so asking for the outermost one must fail.
        QVBody* emptyBodies[] = {&lonelyBelt};
        Attach(empty, emptyBodies, 1);
    }
    void TearDown() override
    {
        // The bodies are the test's own.
        for (QVSystem* s : {home, away, empty}) {
            // Clears every slot and the count before the systems are freed, so that freeing them
            // finds none of the bodies, which are members of the fixture.
            for (QVBody*& b : s->bodies) {
                b = nullptr;
            }
            s->bodyCount = 0;
        }
        spaceFreeQVSystems();
        spaceClearSystemIndex();
        debug_set_output(nullptr);
    }

    static QVSystem* Place(int row, const char* name, int x)
    {
        QVSystem* s = spaceQVSystem(row);
        std::snprintf(s->name, sizeof s->name, "%s", name);
        s->location = GalaxyLocation{{0, 0, 0}, {0, 0, 0}, {x, 0, 0}};
        // The index is keyed by location: with all other coordinates 0, system x gets key x * 32,
        // so Home is 0, Away 32 and Empty 64. A location without an entry counts as not loaded.
        spaceSetSystemIndex(x * 32, row);
        return s;
    }
    static void Body(QVBody& b, const char* name, int32_t type, float scale)
    {
        std::snprintf(b.name, sizeof b.name, "%s", name);
        b.type = type;
        b.orbit.scale = scale;
    }
    static void Attach(QVSystem* s, QVBody* const* bodies, int n)
    {
        for (int i = 0; i < n; ++i) {
            s->bodies[i] = bodies[i];
        }
        s->bodyCount = n;
    }

    const RPlan* Root() const { return agent->Planner()->Root(); }
    // For a planet plan the point is an offset from the body, as in -33000; for a location plan it
    // is a position in the system.
    WarpPlanArgs Args() const { return ArgsOfWarpPlan(Root()); }
    bool Said(const char* line) const { return testdebug::text.find(line) != std::string::npos; }

    aiworld::World world;
    QVSystem* home = nullptr;
    QVSystem* away = nullptr;
    QVSystem* empty = nullptr;
    QVBody sol{}, vesta{}, belt{}, shell{}, nebula{}, wallpaper{};
    QVBody awaySun{}, awayPlanet{}, awayMoon{}, lonelyBelt{};
    Ship* ship = nullptr;
    Ship* other = nullptr;
    Ship* vestaShip = nullptr;
    RShipAI* agent = nullptr;
};

const int kHere[3] = {0, 0, 0};
const int kAwaySystem[3] = {1, 0, 0};
const int kEmptySystem[3] = {2, 0, 0};

TEST_F(WarpOrders, PlanetMinusOneOfANamedSystemIsItsOutermostPlanetWithItsStandOff)
{
    // -1 asks for the outermost planet. Away holds sun 0, planet 1 and moon 2, so the search must
    // settle on 1.
    ASSERT_EQ(OrderWarpToPlanetInOtherSystemByName(agent, "Away", -1), 1);
    const auto* plan = dynamic_cast<const WarpToSystemPlan*>(Root());
    ASSERT_NE(plan, nullptr);
    EXPECT_STREQ(plan->Name(), "WarpToPlanetInAnotherSystemPlan");
    EXPECT_DOUBLE_EQ(Args().first, 1.0) << "the planet, not the moon after it";
    EXPECT_DOUBLE_EQ(plan->system.x, 1.0);
    // No shell: the planet's radius (3000) + 30000 short of its centre.
    EXPECT_DOUBLE_EQ(Args().point.z, -33000.0);
    EXPECT_TRUE(Said("Alpha ordered to warp to planet 1 in system Away!\n")) << testdebug::text;
    EXPECT_EQ(ship->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);

    // The location orders take the triples as vectors and the point as given.
    ASSERT_EQ(OrderWarpToLocationInAnotherQSS(agent, 0, 0, 0, 0, 0, 0, 1, 0, 0, RVector(1, 2, 3)), 1);
    EXPECT_STREQ(Root()->Name(), "WarpToLocationInAnotherSystemPlan");
    // The nine numbers of the order are quadrant, sector and system in turn; only the system's x
    // is 1, which is Away.
    EXPECT_DOUBLE_EQ(dynamic_cast<const WarpToSystemPlan*>(Root())->system.x, 1.0);
    EXPECT_DOUBLE_EQ(Args().point.z, 3.0);
}

TEST_F(WarpOrders, AnUnknownSystemIsRefusedWithItsLineAndThePlanKept)
{
    ASSERT_EQ(OrderWarpToLocationInSameSystem(agent, RVector(0, 0, 90000)), 1);
    const RPlan* kept = agent->Planner()->Root();
    testdebug::text.clear();
    EXPECT_EQ(OrderWarpToPlanetInOtherSystemByName(agent, "Nowhere", 0), 0);
    EXPECT_EQ(OrderWarpToLocationInAnotherSystem(agent, "Nowhere", RVector()), 0);
    const std::string line = "Alpha can't warp to system Nowhere - system not found!\n";
    // Two orders were refused, so the line must occur twice; the second search starts one
    // character past the first find.
    const size_t first = testdebug::text.find(line);
    ASSERT_NE(first, std::string::npos) << testdebug::text;
    EXPECT_NE(testdebug::text.find(line, first + 1), std::string::npos) << testdebug::text;
    EXPECT_EQ(agent->Planner()->Root(), kept);
}

// Numbers from scripts and the console must name a body of a loaded system inside the galaxy.
TEST_F(WarpOrders, BodiesOutsideTheSystemUnloadedSystemsAndBadTriplesAreRefused)
{
    ASSERT_EQ(OrderWarpToLocationInSameSystem(agent, RVector(0, 0, 90000)), 1);
    const RPlan* kept = agent->Planner()->Root();
    const int badSector[3] = {4, 0, 0};
    const int badQuadrant[3] = {0, -1, 0};
    const int badSystem[3] = {0, 32, 0};
    // A well-formed triple, unlike the three above, but no row was placed there.
    const int unloaded[3] = {5, 0, 0};
    struct Case {
        const char* what;
        int result;
    };
    // The orders run while this array is initialised, in the order written, so the debug text
    // below holds all their lines and the root is compared only after the last. Index 3 is one
    // past Away's bodies 0 to 2, and 6 is one past Home's 0 to 5.
    const Case cases[] = {
        {"body past the end", OrderWarpToPlanetInSystemAt(agent, kHere, kHere, kAwaySystem, 3, RVector())},
        {"negative body", OrderWarpToPlanetInSystemAt(agent, kHere, kHere, kAwaySystem, -1, RVector())},
        {"sector 4", OrderWarpToPlanetInSystemAt(agent, kHere, badSector, kAwaySystem, 0, RVector())},
        {"quadrant -1", OrderWarpToPlanetInAnotherQSS(agent, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, RVector())},
        {"system 32", OrderWarpToLocationInSystemAt(agent, kHere, kHere, badSystem, RVector())},
        {"quadrant -1 location", OrderWarpToLocationInSystemAt(agent, badQuadrant, kHere, kHere, RVector())},
        {"unloaded system", OrderWarpToPlanetInSystemAt(agent, kHere, kHere, unloaded, 0, RVector())},
        {"same system past the end", OrderWarpToPlanetInSameSystem(agent, 6, RVector())},
        {"ship entry past the end", WarpShipToPlanetInSameSystem(ship, 99)},
        {"no planet to warp to", WarpShipToPlanetInAnotherSystem(ship, kHere, kHere, kEmptySystem, -1)},
        {"named system past the end", OrderWarpToPlanetInAnotherSystem(agent, "Away", 3, RVector())},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, 0) << c.what;
    }
    EXPECT_EQ(agent->Planner()->Root(), kept);
    EXPECT_TRUE(Said("Alpha can't warp to planet 3 - the system has 3 bodies\n")) << testdebug::text;
    EXPECT_TRUE(Said("Alpha can't warp to planet 0 - star system not loaded\n")) << testdebug::text;
    EXPECT_TRUE(Said("Error - no planet to warp to!\n")) << testdebug::text;

    // A ship standing in no loaded system cannot warp to a body of it.
    ship->system[0] = 9;
    // No row was placed at system 9, so even body 0, valid in Home, cannot be found.
    EXPECT_EQ(WarpShipToPlanetInSameSystem(ship, 0), 0);
    EXPECT_EQ(agent->Planner()->Root(), kept);
}

TEST_F(WarpOrders, InSystemWarpsGoByTheBodysKind)
{
    // A planet with a shell: stop beyond the shell's reach toward the ship, here along the
    // planet's own axis 2 (30000), not its largest radius (40000).
    ASSERT_EQ(WarpShipToPlanetInSameSystem(ship, -1), 1) << testdebug::text;
    EXPECT_STREQ(Root()->Name(), "WarpToPlanetInSameSystemPlan");
    EXPECT_DOUBLE_EQ(Args().first, 1.0) << "the outermost planet";
    EXPECT_NEAR(Args().point.z, -(30000.0 + 30000.0), 1e-6);
    // Coming along the planet's axis 1 the reach is 40000.
    ship->model->position = Vec3{0.0F, -100000.0F, 200000.0F};
    // The ship now sits straight down axis 1 from the planet's centre at z 200000, so the reach is
    // radius[1]: 40000 + 30000 = 70000.
    ASSERT_EQ(WarpShipToPlanetInSameSystem(ship, 1), 1);
    EXPECT_NEAR(Args().point.z, -(40000.0 + 30000.0), 1e-6);
    ship->model->position = Vec3{0.0F, 0.0F, 0.0F};
    EXPECT_TRUE(Said("Alpha ordered to warp to planet 1 in current system!\n"));

    // A belt around the planet: the nearest point of the belt grown by 30000.
    testdebug::text.clear();
    ASSERT_EQ(WarpShipToPlanetInSameSystem(ship, 2), 1);
    EXPECT_STREQ(Root()->Name(), "WarpToLocationInSameSystemPlan");
    // The expected point comes from the geometry helper, so the check is on what goes into it: the
    // belt's measures, the place and axis of its parent's ship, and the margin of 30000.
    const RVector expected = NearestPointOnTubeWithMargin(ShipPosition(ship), ShipPosition(vestaShip),
                                                          ShipAxisY(vestaShip), 50000.0, 60000.0, 2000.0, 30000.0);
    EXPECT_DOUBLE_EQ(Args().point.x, expected.x);
    EXPECT_DOUBLE_EQ(Args().point.z, expected.z);
    EXPECT_NE(testdebug::text.find(" in current system!\n"), std::string::npos) << testdebug::text;

    // A nebula without its model, a wallpaper: refused, the plan kept.
    const RPlan* kept = agent->Planner()->Root();
    EXPECT_EQ(WarpShipToPlanetInSameSystem(ship, 4), 0);
    EXPECT_EQ(WarpShipToPlanetInSameSystem(ship, 5), 0);
    EXPECT_EQ(agent->Planner()->Root(), kept);
}

TEST_F(WarpOrders, AShipAlreadyWarpingOnlyWritesItsLine)
{
    ship->flags |= 0x800000U;  // under warp control
    // The exact text match also shows that no other line was written, and the null root that no
    // plan was made.
    EXPECT_EQ(WarpShipToPlanetInSameSystem(ship, 1), 0);
    EXPECT_EQ(testdebug::text, "WarpToPlanetInSameSystem ignored for Alpha since its already warping\n");
    EXPECT_EQ(agent->Planner()->Root(), nullptr);
    ship->flags &= ~0x800000U;
}

TEST_F(WarpOrders, AShipWithin50000IsFlownToAndOneFurtherIsWarpedTo)
{
    struct Case {
        float z;
        const char* plan;
        const char* line;
    };
    // 50000 divides the rows. At 40000 the ship flies to 40000 - 30150 = 9850; at 60000 it warps
    // to 29850.
    const Case cases[] = {
        {40000.0F, "GoToPlan", "Alpha ordered to warp to Bravo but distance (40000.000000) too small.\n"},
        {60000.0F, "WarpToLocationInSameSystemPlan", "Alpha ordered to warp to Bravo (in same system)\n"},
    };
    for (const Case& c : cases) {
        testdebug::text.clear();
        other->model->position.z = c.z;
        ASSERT_EQ(OrderWarpToShip(ship, other), 1) << c.z;
        EXPECT_STREQ(agent->Planner()->Root()->Name(), c.plan) << c.z;
        EXPECT_TRUE(Said(c.line)) << testdebug::text;
        // Stops the two radii and 30000 short of the ship.
        const auto* goTo = dynamic_cast<const GoToPlan*>(agent->Planner()->Root());
        const RVector point = goTo != nullptr ? goTo->point : Args().point;
        EXPECT_NEAR(point.z, c.z - (100.0 + 50.0 + 30000.0), 1e-3) << c.z;
    }
    other->system[0] = 1;
    ASSERT_EQ(OrderWarpToShip(ship, other), 1);
    EXPECT_STREQ(Root()->Name(), "WarpToLocationInAnotherSystemPlan");
    EXPECT_DOUBLE_EQ(dynamic_cast<const WarpToSystemPlan*>(Root())->system.x, 1.0);
    EXPECT_EQ(OrderWarpToShip(ship, nullptr), 0);
}

TEST_F(WarpOrders, TheTargetIsWarpedToAsABodyOrAsAShip)
{
    EXPECT_EQ(OrderWarpToTargetInSameSystem(ship), 0) << "no target";
    ship->targetKind = 1;
    ship->targetShip = vestaShip;
    // Vesta the ship belongs to body 1, so the target is warped to as a planet. Bravo belongs to
    // no body and gets a point 30150 short of it: 60000 - 30150 = 29850.
    EXPECT_EQ(GetBodyIndexOfShip(vestaShip), 1);
    ASSERT_EQ(OrderWarpToTargetInSameSystem(ship), 1);
    EXPECT_STREQ(Root()->Name(), "WarpToPlanetInSameSystemPlan");
    ship->targetShip = other;
    ASSERT_EQ(OrderWarpToTargetInSameSystem(ship), 1);
    EXPECT_STREQ(Root()->Name(), "WarpToLocationInSameSystemPlan");
    EXPECT_NEAR(Args().point.z, 60000.0 - 30150.0, 1e-3);
    ship->targetKind = 0;
    ship->targetShip = nullptr;
}

TEST_F(WarpOrders, TheStoredDestinationPicksTheSameOrAnotherSystem)
{
    EXPECT_EQ(WarpToStoredDestination(ship), 0) << "none stored";
    // Three triples, quadrant, sector and system, then the body's index in the last place. All
    // zero matches the ship's own location, so this is body 1 of Home.
    int32_t stored[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    ship->warpDestination = stored;
    ASSERT_EQ(WarpToStoredDestination(ship), 1);
    EXPECT_STREQ(Root()->Name(), "WarpToPlanetInSameSystemPlan");
    // stored[6] is the system's x, so the destination is now Away, and -1 picks its outermost
    // planet.
    stored[6] = 1;
    stored[9] = -1;
    ASSERT_EQ(WarpToStoredDestination(ship), 1);
    EXPECT_STREQ(Root()->Name(), "WarpToPlanetInAnotherSystemPlan");
    EXPECT_DOUBLE_EQ(Args().first, 1.0);
    EXPECT_DOUBLE_EQ(Args().point.z, -33000.0);
    ship->warpDestination = nullptr;
}

TEST_F(WarpOrders, FollowingAWarpNeedsBothShipsAliveAndAnswersOneEitherWay)
{
    other->flags |= kShipDestroyed;
    // The answer 1 does not tell whether a plan was made; the null root shows that a destroyed
    // target gives none.
    EXPECT_EQ(WarpShipToWhereTargetIsWarping(ship, other), 1);
    EXPECT_EQ(agent->Planner()->Root(), nullptr);
    other->flags &= ~kShipDestroyed;
    EXPECT_EQ(WarpShipToWhereTargetIsWarping(ship, other), 1);
    const auto* plan = dynamic_cast<const WarpToWhereTargetShipIsWarpingToPlan*>(agent->Planner()->Root());
    ASSERT_NE(plan, nullptr);
    EXPECT_STREQ(plan->Name(), "WarpToWhereTargetShipIsWarpingToPlan");
    EXPECT_EQ(plan->ship, other);
    EXPECT_DOUBLE_EQ(plan->point.z, -30150.0);
}

}  // namespace
