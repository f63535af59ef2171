/*
 * Looks up planets, belts and atmospheres in the fixture's small star system and compares both the
 * result and the exact debug text. Failures are told apart by that text, so it is cleared before a
 * call whose message is checked. The lookups by index come first, then the points on terrain that
 * distances are measured from, and last the search for hostile ships, which builds on such a
 * point.
 */
#include "game/ai/tasks/planets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/procvars.h"
#include "game/ship/team.h"
#include "tests/game/ai/tasks/terrain_world.h"

namespace {

using PlanetFinders = terrainworld::TerrainWorld;

TEST_F(PlanetFinders, PlanetWithIndexChecksTheIndexAndTheEntry)
{
    Ship* own = Add("Scout", 100.0f, {0, 0, 90000});
    EXPECT_EQ(PlanetWithIndex(own, 2), planet_);
    struct Case {
        int index;
        const char* line;
    };
    // Body 2 is the planet, so 3 is the first index past it that is refused; -1 checks the lower
    // end.
    const Case cases[] = {{-1, "Invalid PlanetIndex given to PlanetWithIndex\n"},
                          {3, "Invalid PlanetIndex given to PlanetWithIndex\n"}};
    for (const Case& c : cases) {
        testdebug::text.clear();
        EXPECT_EQ(PlanetWithIndex(own, c.index), nullptr) << c.index;
        EXPECT_EQ(testdebug::text, c.line) << c.index;
    }
    // An index in range whose entry is null gets a message of its own, distinct from that of a bad
    // index.
    home_->bodies[2] = nullptr;
    testdebug::text.clear();
    EXPECT_EQ(PlanetWithIndex(own, 2), nullptr);
    EXPECT_EQ(testdebug::text, "Invalid body given to PlanetWithIndex\n");
    // Put back so that the next lookup can fail for the unknown system alone.
    home_->bodies[2] = &planetBody_;
    own->system[0] = 5;
    testdebug::text.clear();
    EXPECT_EQ(PlanetWithIndex(own, 2), nullptr);
    EXPECT_EQ(testdebug::text, "System not found in function PlanetWithIndex.");
}

TEST_F(PlanetFinders, FindPlanetInQssTruncatesAndRefusesTriplesNoIntHolds)
{
    Ship* own = Add("Scout", 100.0f, {0, 0, 90000});
    RShipAI* agent = GetShipAI(own);
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        RVector system;
        int index;
        int16_t result;
        const char* line;
    };
    // The home system is at 0, 0, 0. Truncation takes 0.9 and 0.5 there, where rounding 0.9 would
    // give 1, while 2.9 becomes 2 and names no system. NaN, infinity and 3e10 (an int ends near
    // 2.1e9) have no defined conversion to int, so they must be refused before one is made. The
    // last two rows find the system and then fail on the index.
    const Case cases[] = {
        {{0.9, 0.5, 0.0}, 2, RProcess::SUCCEEDED, ""},
        {{2.9, 0.0, 0.0}, 2, RProcess::FAILED, "System not found in function FindPlanetInSystemFnc."},
        {{0.0, std::nan(""), 0.0}, 2, RProcess::FAILED, "System not found in function FindPlanetInSystemFnc."},
        {{0.0, 0.0, inf}, 2, RProcess::FAILED, "System not found in function FindPlanetInSystemFnc."},
        {{0.0, 0.0, 3e10}, 2, RProcess::FAILED, "System not found in function FindPlanetInSystemFnc."},
        {{0.0, 0.0, 0.0}, 3, RProcess::FAILED, "Invalid PlanetIndex given to FindPlanetInSystemFnc\n"},
        {{0.0, 0.0, 0.0}, -1, RProcess::FAILED, "Invalid PlanetIndex given to FindPlanetInSystemFnc\n"},
    };
    for (const Case& c : cases) {
        testdebug::text.clear();
        RRSVar* out = NewObjectCell(nullptr);
        FindPlanetInQSS find(NewVectorCell({}), NewVectorCell({}), NewVectorCell(c.system), NewIntCell(c.index), out);
        EXPECT_EQ(aiworld::StepFor(agent, find), c.result) << c.system.x << " " << c.index;
        EXPECT_EQ(testdebug::text, c.line) << c.system.x << " " << c.index;
        EXPECT_EQ(out->value.p, c.result == RProcess::SUCCEEDED ? planet_ : nullptr);
    }
}

TEST_F(PlanetFinders, FindPlanetInSystemSucceedsEvenWithoutAPlanet)
{
    Ship* own = Add("Scout", 100.0f, {0, 0, 90000});
    RShipAI* agent = GetShipAI(own);
    const int indices[] = {2, 7};
    for (int index : indices) {
        // Starts out holding a ship, so the null expected for index 7 must have been written by
        // the process.
        RRSVar* out = NewObjectCell(own);
        FindPlanetInSystem find(NewIntCell(index), out);
        EXPECT_EQ(aiworld::StepFor(agent, find), RProcess::SUCCEEDED);
        EXPECT_EQ(out->value.p, index == 2 ? planet_ : nullptr);
        EXPECT_STREQ(find.Name(), "FindPlanetInSystem");
    }
}

TEST_F(PlanetFinders, TerrainSpotsOfBeltsAtmospheresAndOtherBodies)
{
    // Moved off the origin so that an x of 1000 shows the spots to be relative to the planet.
    planet_->model->position = Vec3{1000.0f, 0.0f, 0.0f};
    // The belt's middle (55000) across its plane, whatever the height of the direction.
    RVector spot = SpotOnTerrainToMeasureDistanceFrom(&belt_, {0, 5, 1});
    EXPECT_NEAR(spot.x, 1000.0, 1e-9);
    EXPECT_NEAR(spot.y, 0.0, 1e-9);
    EXPECT_NEAR(spot.z, 55000.0, 1e-9);
    // A thick atmosphere: 4000 inside its radius; a thin one: 3000 beyond the planet.
    struct Case {
        float radius;
        double expected;
    };
    // 20000 - 4000 = 16000 for the thick one. For the thin one 7000 - 4000 would give 3000, but
    // the planet's radius of 1000 plus 3000 gives the 4000 expected.
    const Case cases[] = {{20000.0f, 16000.0}, {7000.0f, 4000.0}};
    for (const Case& c : cases) {
        SetRadii(c.radius, c.radius, c.radius);
        EXPECT_DOUBLE_EQ(AtmosphereStandOffDistance(planet_, &atmosphere_), c.expected);
        // The direction has length 2 and must be normalised: the first case gives y = -16000, not
        // -32000.
        spot = SpotOnTerrainToMeasureDistanceFrom(&atmosphere_, {0, -2, 0});
        EXPECT_NEAR(spot.y, -c.expected, 1e-9) << c.radius;
        EXPECT_NEAR(spot.x, 1000.0, 1e-9);
    }
    struct Bad {
        QVBody* body;
        const char* line;
    };
    // Three ways to have no spot: a belt with no parent, a belt whose parent is an empty body, and
    // an atmosphere relabelled with a subtype the function does not handle.
    QVBody loose = belt_;
    loose.belt.parent = nullptr;
    QVBody orphan = belt_;
    QVBody empty{};
    orphan.belt.parent = &empty;
    QVBody other = atmosphere_;
    other.subtype = 12;
    const Bad bad[] = {
        {&loose, "ERROR - Asteroid belt VestaBelt not associated with a planet\n"},
        {&orphan, "ERROR - Planet for asteroid belt VestaBelt not found\n"},
        {&other, "ERROR : Terrain type of terrain VestaAir not supported by function "
                 "SpotOnTerrainToMeasureDistanceFrom\n"},
    };
    for (const Bad& b : bad) {
        testdebug::text.clear();
        spot = SpotOnTerrainToMeasureDistanceFrom(b.body, {1, 0, 0});
        // Failure returns the zero vector, which is also a possible place, so the message is what
        // tells the two apart.
        EXPECT_EQ(spot.x == 0.0 && spot.y == 0.0 && spot.z == 0.0, true);
        EXPECT_EQ(testdebug::text, b.line);
    }
}

TEST_F(PlanetFinders, NearestHostileIsMeasuredFromTheSpot)
{
    aiworld::World::MakeEnemies(1, 2);
    Ship* own = Add("Guard", 100.0f, {0, 0, -55000});
    Ship* nearShip = Add("NearShip", 100.0f, {0, 0, -50000}, 2);
    Ship* nearSpot = Add("NearSpot", 100.0f, {0, 0, 57000}, 2);
    world_.Step(1);
    double distance = 0.0;
    // The spot lies at z = 55000. NearSpot is 2000 from it but 112000 from the guard, while
    // NearShip is only 5000 from the guard, so measuring from the guard would pick the wrong one.
    // The ships' radii of 100 are not taken off the distance.
    EXPECT_EQ(NearestHostileShipToTerrainSpot(own, &belt_, {0, 0, 1}, distance), nearSpot);
    EXPECT_NEAR(distance, 2000.0, 1e-6);
    // The opposite direction puts the spot at z = -55000, where the guard stands, and NearShip is
    // then 5000 away.
    EXPECT_EQ(NearestHostileShipToTerrainSpot(own, &belt_, {0, 0, -1}, distance), nearShip);
    EXPECT_NEAR(distance, 5000.0, 1e-6);
}

}  // namespace
