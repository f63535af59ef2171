/*
 * Checks how a ship finds a planet and keeps it between itself and an enemy. The search is tested
 * both as a process that writes to a cell and as a plain function that also reports the distance.
 * The hiding process is then stepped once for its exact heading, and run inside a plan for many
 * steps to see where the ship settles. The last test runs the complete plan with the planet hidden
 * from the search.
 */
#include "game/ai/tasks/hideplanet.h"

#include <gtest/gtest.h>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/gotoplans.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "tests/game/ai/tasks/steer_world.h"
#include "tests/game/ai/tasks/terrain_world.h"

namespace {

class HideBehindPlanet : public terrainworld::TerrainWorld {
protected:
    Ship* Flyer(const char* name, const RVector& at)
    {
        steertest::FlyerFigures f;
        f.speed = 1500.0;
        f.thrust = 600.0;
        Ship* ship = steertest::MakeFlyer(world_, name, at, {0, 0, 1}, 0.0, f);
        // A planet whose system index differs from the ship's is left out of the search, so the
        // flyer is given an all-zero location.
        for (int i = 0; i < 3; ++i) {
            ship->quadrant[i] = ship->sector[i] = ship->system[i] = 0;
        }
        return ship;
    }
};

// Hides from the enemy for as long as the test runs.
class HideForeverPlan : public RPlan {
public:
    HideForeverPlan(RIA* agent, Ship* enemy, Ship* planet) : RPlan("HideForever", agent), enemy_(enemy), planet_(planet)
    {
    }
    RProcess* CreateProcess() override
    {
        RRSVar* enemy = NewObjectCell(enemy_);
        RRSVar* position = NewVectorCell({});
        RRSVar* facing = NewVectorCell({});
        // Both processes get the same enemy, position and facing cells, so what the hiding process
        // writes is what the other one is handed.
        return new RDisabling(new RHideFromShipBehindPlanet(enemy, NewObjectCell(planet_), position, facing),
                              new RUpdateShipCoords(enemy, position, facing, NewIntCell(3)));
    }

private:
    Ship* enemy_;
    Ship* planet_;
};

TEST_F(HideBehindPlanet, FindsTheNearestPlanetWithinTheSearchRadius)
{
    Ship* own = Add("Scout", 100.0f, {0, 0, 50000});
    Ship* far = Add("Far", 3000.0f, {0, 0, 140000});
    far->flags2 |= kShip2Celestial;
    struct Case {
        double radius;
        Ship* expected;
        double distance;
    };
    // From (0, 0, 50000) the planet is 50000 away and the other body 90000. The limit is
    // inclusive: a radius of 50000 still finds the planet, while 49999 finds nothing and gives a
    // distance of 0.
    const Case cases[] = {{200000.0, planet_, 50000.0}, {50000.0, planet_, 50000.0}, {49999.0, nullptr, 0.0}};
    for (const Case& c : cases) {
        // The cell starts out holding the ship itself, so a null found in it after a failed search
        // was written by the process.
        RRSVar* out = NewObjectCell(own);
        RFindClosestNearbyPlanet find(NewDoubleCell(c.radius), out);
        EXPECT_EQ(aiworld::StepFor(GetShipAI(own), find),
                  c.expected != nullptr ? RProcess::SUCCEEDED : RProcess::FAILED)
            << c.radius;
        EXPECT_EQ(out->value.p, c.expected) << c.radius;
        Ship* planet = nullptr;
        double distance = -1.0;
        FindClosestNearbyPlanet(own, planet, c.radius, distance);
        EXPECT_DOUBLE_EQ(distance, c.distance) << c.radius;
    }
    // Hidden planets and those of other systems are never taken.
    planet_->flags |= kShipHidden;
    // The search radius of 1e9 below covers both bodies, so only the hidden flag and the system
    // index can rule them out. The planet pointer starts as the ship, to show that it is reset to
    // null.
    far->system[0] = 1;
    Ship* planet = own;
    double distance = -1.0;
    FindClosestNearbyPlanet(own, planet, 1e9, distance);
    EXPECT_EQ(planet, nullptr);
    EXPECT_EQ(distance, 0.0);
    planet_->flags &= ~kShipHidden;
}

TEST_F(HideBehindPlanet, BehindThePlanetItHeadsStraightForTheHidingPoint)
{
    Ship* enemy = Add("Enemy", 100.0f, {0, 0, -30000}, 2);
    Ship* own = Flyer("Scout", {300, 0, 20000});
    RShipAI* agent = GetShipAI(own);
    RRSVar* position = NewVectorCell({});
    RRSVar* facing = NewVectorCell({});
    {
        // The process lives only in this block, so that the check after it sees the escort once
        // the process is destroyed.
        RHideFromShipBehindPlanet hide(NewObjectCell(enemy), NewObjectCell(planet_), position, facing);
        EXPECT_EQ(aiworld::StepFor(agent, hide), RProcess::RUNNING);
        EXPECT_EQ(agent->escort, planet_) << "the planet is recorded while hiding";
        // Rs = 2 x (100 + 1000): the hiding point is (0, 0, 2200); an enemy at rest gives no
        // pursuit speed, so the motion starts from rest straight toward it.
        const RVector k = RVector::Normalized({-300, 0, -17800});
        const RVector* f = static_cast<const RVector*>(facing->value.p);
        EXPECT_NEAR(f->x, k.x, 1e-9);
        EXPECT_NEAR(f->z, k.z, 1e-9);
        const RVector* p = static_cast<const RVector*>(position->value.p);
        // The movement is projected onto the expected heading: a positive value means toward the
        // hiding point, and 1500 / 60 = 25 is the most allowed in one step.
        const double step = RVector::Dot(RVector::Difference(*p, {300, 0, 20000}), k);
        EXPECT_GT(step, 0.0);
        EXPECT_LE(step, 1500.0 / 60.0 + 1e-9) << "no more than top speed for a frame";
    }
    EXPECT_EQ(agent->escort, nullptr) << "forgotten when the process goes";
}

TEST_F(HideBehindPlanet, FromTheEnemysSideItRoundsThePlanetAndSettles)
{
    struct Case {
        const char* what;
        RVector start;
    };
    const Case cases[] = {
        {"far on the enemy's side", {6000, 0, -20000}},
        {"near the enemy", {1500, 0, -28000}},
        {"near the planet", {1800, 0, -500}},
    };
    for (const Case& c : cases) {
        Ship* enemy = Add("Enemy", 100.0f, {0, 0, -30000}, 2);
        Ship* own = Flyer("Scout", c.start);
        RShipAI* agent = GetShipAI(own);
        agent->AddPlan(new HideForeverPlan(agent, enemy, planet_));
        // The enemy is at z = -30000, so the ship must end up on the far side of the planet,
        // within 300 of (0, 0, 2200) on each axis.
        world_.Step(1800);
        EXPECT_EQ(world_.Failure(), "") << c.what;
        const RVector at = ShipPosition(own);
        EXPECT_NEAR(at.z, 2200.0, 300.0) << c.what;
        EXPECT_NEAR(at.x, 0.0, 300.0) << c.what;
        EXPECT_NEAR(at.y, 0.0, 300.0) << c.what;
        // The world is shared by the three cases. Moving both ships to another system and hiding
        // the scout keeps them from affecting the next case.
        own->system[0] = enemy->system[0] = 1;
        own->flags |= kShipHidden;
    }
}

TEST_F(HideBehindPlanet, ThePlanWithoutAPlanetCruisesOnAndFails)
{
    planet_->flags |= kShipHidden;
    Ship* enemy = Add("Enemy", 100.0f, {0, 0, -30000}, 2);
    Ship* own = Flyer("Scout", {0, 0, 20000});
    RShipAI* agent = GetShipAI(own);
    agent->AddPlan(new HideBehindPlanetPlan(agent, enemy));
    world_.Step(30);
    EXPECT_EQ(world_.Failure(), "");
    EXPECT_GT(ShipPosition(own).z, 20000.0) << "straight on";
    planet_->flags &= ~kShipHidden;
}

}  // namespace
