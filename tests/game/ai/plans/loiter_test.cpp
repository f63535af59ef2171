/*
 * Tests how a ship finds and keeps a loitering circle in an asteroid belt or an atmosphere. The
 * circle routine is called for a single step and its commanded point is compared with one worked
 * out by hand. The belt and atmosphere processes are stepped directly, with their result read from
 * the vector cell handed to them or their failure checked. One test flies the whole belt plan and
 * samples its distance from the circle's centre.
 */
#include "game/ai/plans/loiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/loiterplan.h"
#include "game/ai/tasks/procvars.h"
#include "tests/game/ai/tasks/steer_world.h"
#include "tests/game/ai/tasks/terrain_world.h"

namespace {

// The tick behind the expected step lengths: at speed 1200 a full step is 1200 / 60 = 20 units,
// and at half speed it is 10.
constexpr double kFrame = 1.0 / 60.0;

class TerrainLoiter : public terrainworld::TerrainWorld {
protected:
    Ship* Flyer(const RVector& at, const RVector& facing = {0, 0, 1})
    {
        steertest::FlyerFigures f;
        f.speed = 1200.0;
        f.thrust = 600.0;
        Ship* ship = steertest::MakeFlyer(world_, "Loiterer", at, facing, 0.0, f);
        // Puts the ship in the same place as the fixture's terrain. Tests that want it elsewhere
        // change system[0] afterwards.
        for (int i = 0; i < 3; ++i) {
            ship->quadrant[i] = ship->sector[i] = ship->system[i] = 0;
        }
        return ship;
    }
    // One step of the circle routine from where the ship stands.
    RVector StepOnCircle(Ship* ship, const RVector& c, const RVector& n, double radius, RVector& up)
    {
        RVector position;
        RVector facing;
        // The routine writes all three results through its arguments; facing is needed for the
        // call but dropped here.
        LoiterOnCircle(ship, c, n, radius, position, up, facing);
        return position;
    }
};

TEST_F(TerrainLoiter, TheCircleRoutineHeadsForTheNearestPointOfTheCircle)
{
    const RVector c{0, 0, 100000};
    const RVector n{0, 1, 0};
    struct Case {
        const char* what;
        RVector at;
        RVector aim;  // the circle's point the ship heads for
    };
    // The turning distance is 1200 x sqrt(pi / 2), about 1504.
    const Case cases[] = {
        {"far outside, in the plane", {0, 0, 130000}, {0, 0, 104000}},
        {"high above the plane (h > r)", {3000, 2000, 100000}, {4000, 0, 100000}},
        {"well inside", {1000, 0, 100000}, {4000, 0, 100000}},
    };
    for (const Case& k : cases) {
        Ship* ship = Flyer(k.at);
        RVector up;
        const RVector position = StepOnCircle(ship, c, n, 4000.0, up);
        const RVector expected =
            RVector::Sum(k.at, RVector::Scaled(RVector::Normalized(RVector::Difference(k.aim, k.at)), 1200.0 * kFrame));
        // The aim is the rim point nearest the ship, and the step toward it is a full 20 units. In
        // the first case that is from z = 130000 toward 100000 + 4000 = 104000, so z becomes
        // 129980.
        EXPECT_NEAR(RVector::Length(RVector::Difference(position, expected)), 0.0, 1e-6) << k.what;
        EXPECT_DOUBLE_EQ(up.y, 1.0) << k.what;
        // Ships stay in the world between cases, so each used one is moved to another system, out
        // of the next one's way.
        ship->system[0] = 1;
    }
    // At the very centre any in-plane way out will do: a full step in the plane.
    Ship* ship = Flyer(c);
    RVector up;
    const RVector position = StepOnCircle(ship, c, n, 4000.0, up);
    EXPECT_NEAR(position.y, 0.0, 1e-9);
    EXPECT_NEAR(RVector::Length(RVector::Difference(position, c)), 1200.0 * kFrame, 1e-6);
}

TEST_F(TerrainLoiter, InsideAnAtmosphereItFliesAtHalfSpeed)
{
    struct Case {
        RVector at;
        double speed;
    };
    // A height of 10000 counts as inside the atmosphere and 30000 as outside, giving steps of 10
    // and 20 units. The circle is far away in both cases, so the ship simply heads for it.
    const Case cases[] = {{{0, 0, 10000}, 600.0}, {{0, 0, 30000}, 1200.0}};
    for (const Case& k : cases) {
        Ship* ship = Flyer(k.at);
        RVector up;
        const RVector position = StepOnCircle(ship, {0, 0, 200000}, {0, 1, 0}, 4000.0, up);
        EXPECT_NEAR(RVector::Length(RVector::Difference(position, k.at)), k.speed * kFrame, 1e-6) << k.at.z;
        ship->system[0] = 1;
    }
}

TEST_F(TerrainLoiter, TheBeltPlanCirclesTheMiddleLineOnAFractionOfItsWidth)
{
    // Belt 50000 to 60000 toward +z: a circle of 4500 about (0, 0, 55000) in the level plane.
    const RVector c{0, 0, 55000};
    // The ship starts on the circle, at 55000 + 4500 = 59500, and faces along the tangent, so
    // little settling is needed.
    Ship* ship = Flyer({0, 0, 59500}, {1, 0, 0});
    RShipAI* agent = GetShipAI(ship);
    // The vector has length 3 while the expected centre stays at 55000, so only its direction
    // counts.
    agent->AddPlan(new LoiterInAsteroidBeltPlan(agent, &belt_, {0, 0, 3}));
    world_.Step(600);
    double least = 1e9;
    double most = 0.0;
    for (int i = 0; i < 20; ++i) {
        world_.Step(30);
        const double d = RVector::Length(RVector::Difference(ShipPosition(ship), c));
        least = std::min(least, d);
        most = std::max(most, d);
        EXPECT_NEAR(ShipPosition(ship).y, 0.0, 100.0);
    }
    EXPECT_EQ(world_.Failure(), "");
    // The limits are 1000 either side of the circle's 4500, tested on the extremes of 20 samples
    // taken 30 steps apart.
    EXPECT_GT(least, 3500.0);
    EXPECT_LT(most, 5500.0);
    EXPECT_STREQ(agent->RootPlanName(), "LoiterInAsteroidBeltPlan") << "never ends by itself";
}

TEST_F(TerrainLoiter, ABodyInTheWayIsFlownRound)
{
    // From far out along +z the belt's middle point (0, 0, 55000) lies straight ahead. A moon on
    // the way, a little to +x, turns the ship's first step toward -x, past its rim; a moon whose
    // own radius leaves the course clear still blocks it with its atmosphere; the belt's own
    // planet (whose belt the course crosses) never does.
    Ship* ship = Flyer({0, 0, 150000}, {0, 0, -1});
    Ship* moon = Add("Moon", 3000.0f, {500, 0, 100000});
    moon->flags2 |= kShip2Celestial;
    QVBody moonAir{};
    std::snprintf(moonAir.name, sizeof moonAir.name, "MoonAir");
    moonAir.type = kQVBodyLayer;
    moonAir.subtype = 10;
    char moonName[5] = "Moon";
    moonAir.layer.parentName = moonName;
    // The moon's air stays in the fourth slot throughout; the loop switches it on or off through
    // bodyCount, 4 or 3.
    home_->bodies[3] = &moonAir;
    struct Case {
        const char* what;
        Vec3 moonAt;
        float moonAirRadius;
        int system;
        int side;  // sign of the step's x: -1 round the moon's far side, 0 straight on
    };
    // The ship passes a moon on the side away from its centre: one at x = 500 sends it toward -x,
    // one at x = -20000 toward +x. The second and third rows differ only in the atmosphere, which
    // alone brings that moon into the way.
    const Case cases[] = {
        {"a moon just off the course", {500, 0, 100000}, 0.0f, 0, -1},
        {"a small moon well off the course", {-20000, 0, 100000}, 0.0f, 0, 0},
        {"the same moon in its wide atmosphere", {-20000, 0, 100000}, 15000.0f, 0, 1},
        {"the moon in another system", {500, 0, 100000}, 0.0f, 1, 0},
        {"a moon whose clearance holds the middle point: no way round", {500, 0, 60000}, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        moon->model->position = c.moonAt;
        moon->system[0] = c.system;
        moonAir.layer.radius[0] = moonAir.layer.radius[1] = moonAir.layer.radius[2] = c.moonAirRadius;
        home_->bodyCount = c.moonAirRadius > 0.0f ? 4 : 3;
        // The test keeps this pointer so that it can read the commanded point after the step. Only
        // the process is stepped, not the world, so each case starts from the same spot.
        RRSVar* position = NewVectorCell({});
        LoiterInAsteroidBeltProcess loiter(NewObjectCell(&belt_), NewVectorCell({0, 0, 1}), position,
                                           NewVectorCell({}), NewVectorCell({}));
        EXPECT_EQ(aiworld::StepFor(GetShipAI(ship), loiter), RProcess::RUNNING) << c.what;
        const RVector* p = static_cast<const RVector*>(position->value.p);
        if (c.side == 0) {
            EXPECT_NEAR(p->x, 0.0, 1e-9) << c.what;
        } else {
            // Multiplying by the side lets one check serve both directions: -3 x -1 and 3 x 1 are
            // both positive.
            EXPECT_GT(p->x * c.side, 0.0) << c.what;
        }
        EXPECT_LT(p->z, 150000.0) << c.what;
    }
    // moonAir is a local variable, so its pointer must leave the terrain before the test returns,
    // and the count goes back to match.
    home_->bodies[3] = nullptr;
    home_->bodyCount = 3;
}

TEST_F(TerrainLoiter, ANonSphericalAtmosphereIsReportedOnceAndItsFirstRadiusServes)
{
    // One radius that differs is enough to make the atmosphere non-spherical; the first, 9000, is
    // the one used in the sum below.
    SetRadii(9000.0f, 9000.0f, 9500.0f);
    Ship* ship = Flyer({0, 30000, 0});
    RShipAI* agent = GetShipAI(ship);
    RRSVar* position = NewVectorCell({});
    LoiterInAtmosphereProcess loiter(NewObjectCell(&atmosphere_), NewVectorCell({0, 2, 0}), position, NewVectorCell({}),
                                     NewVectorCell({}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(aiworld::StepFor(agent, loiter), RProcess::RUNNING);
    }
    // The whole captured text is compared after three steps, so a report repeated on each step
    // would fail here.
    EXPECT_EQ(testdebug::text, "Error - Loiterer ordered to loiter in non-spherical atmosphere/gas giant VestaAir\n");
    // The spot is 5000 up (9000 - 4000 beats 1000 + 3000); the circle of 20000 about it lies level,
    // so from straight above the ship heads down toward its rim.
    const RVector* p = static_cast<const RVector*>(position->value.p);
    EXPECT_LT(p->y, 30000.0);
}

TEST_F(TerrainLoiter, WrongTerrainMissingPlanetOrAnotherPlaceFail)
{
    Ship* ship = Flyer({0, 0, 70000});
    RShipAI* agent = GetShipAI(ship);
    // A copy is changed, so belt_ keeps its planet for the last row, which must fail only because
    // the ship is elsewhere.
    QVBody orphan = belt_;
    orphan.belt.parent = nullptr;
    struct Case {
        const char* what;
        QVBody* belt;
        int system;
    };
    const Case cases[] = {{"an atmosphere", &atmosphere_, 0}, {"no planet", &orphan, 0}, {"elsewhere", &belt_, 1}};
    for (const Case& c : cases) {
        ship->system[0] = c.system;
        LoiterInAsteroidBeltProcess loiter(NewObjectCell(c.belt), NewVectorCell({0, 0, 1}), NewVectorCell({}),
                                           NewVectorCell({}), NewVectorCell({}));
        EXPECT_EQ(aiworld::StepFor(agent, loiter), RProcess::FAILED) << c.what;
    }
    // The ship is brought back to the terrain's system, so the next failure can come only from
    // giving a belt to the atmosphere process.
    ship->system[0] = 0;
    LoiterInAtmosphereProcess air(NewObjectCell(&belt_), NewVectorCell({0, 0, 1}), NewVectorCell({}), NewVectorCell({}),
                                  NewVectorCell({}));
    EXPECT_EQ(aiworld::StepFor(agent, air), RProcess::FAILED);
}

}  // namespace
