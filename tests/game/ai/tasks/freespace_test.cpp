#include "game/ai/tasks/freespace.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/space/galaxy.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"

namespace {

// Two star systems: home, where the test world puts its ships, and one next door.
class FreeSpace : public ::testing::Test {
protected:
    void SetUp() override
    {
        spaceBuildKeyTable();
        ASSERT_TRUE(spaceAllocQVSystems(2));
        home_ = Place(0, "Home", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        Place(1, "Away", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    }
    void TearDown() override
    {
        // The bodies are the test's own.
        home_->bodyCount = 0;
        home_->bodies[0] = nullptr;
        home_->bodies[1] = nullptr;
        spaceFreeQVSystems();
        spaceClearSystemIndex();
    }
    QVSystem* Place(int row, const char* name, const GalaxyLocation& at)
    {
        QVSystem* s = spaceQVSystem(row);
        std::snprintf(s->name, sizeof s->name, "%s", name);
        s->location = at;
        spaceSetSystemIndex(at.sector[0] * 1024 + at.system[0] * 32 + at.system[1], row);
        return s;
    }
    Ship* Add(const char* name, float radius, const RVector& at)
    {
        Ship* ship = world_.AddShip(name, 1, at);
        ship->radius = radius;
        for (int i = 0; i < 3; ++i) {
            ship->quadrant[i] = ship->sector[i] = ship->system[i] = 0;
        }
        return ship;
    }

    aiworld::World world_;
    QVSystem* home_ = nullptr;
};

TEST_F(FreeSpace, StepsBackFromAnOccupiedPointByTheShipsRadiusOrAThousand)
{
    Ship* blocker = Add("Blocker", 100.0f, {0, 0, 100000});
    struct Case {
        float radius;
        double expectedZ;
    };
    // Occupied while nearer than 100 + radius + 1000 to the blocker.
    const Case cases[] = {{400.0f, 98000.0}, {1500.0f, 97000.0}};
    for (const Case& c : cases) {
        Ship* ship = Add("Mover", c.radius, {0, 0, 0});
        ASSERT_EQ(GetShipStarSystem(ship), home_);
        EXPECT_EQ(FindObjectOccupyingPoint(ship, home_, ShipPosition(blocker)), blocker);
        EXPECT_EQ(MoveShipToUnoccupiedSpaceNear(ship, ShipPosition(blocker)), 1);
        EXPECT_DOUBLE_EQ(ShipPosition(ship).z, c.expectedZ) << c.radius;
        ship->model->position.z = -1e7f;  // out of the way of the next case
    }
}

TEST_F(FreeSpace, FreePointsOtherSystemsHiddenObjectsAndOwnPosition)
{
    Ship* ship = Add("Mover", 400.0f, {0, 0, 0});
    Ship* other = Add("Other", 100.0f, {5000, 0, 0});
    // A free point is taken exactly.
    EXPECT_EQ(MoveShipToUnoccupiedSpaceNear(ship, {30000, 0, 0}), 1);
    EXPECT_DOUBLE_EQ(ShipPosition(ship).x, 30000.0);
    // Objects of another system and hidden ones never block.
    other->system[0] = 1;
    EXPECT_EQ(FindObjectOccupyingPoint(ship, home_, {5000, 0, 0}), nullptr);
    other->system[0] = 0;
    other->flags |= kShipHidden;
    EXPECT_EQ(FindObjectOccupyingPoint(ship, home_, {5000, 0, 0}), nullptr);
    other->flags &= ~kShipHidden;
    // Its own position: the search runs back along its nose (+z), from where it stands.
    ship->model->position = Vec3{5000.0f, 0.0f, 0.0f};
    EXPECT_EQ(MoveShipToUnoccupiedSpaceNear(ship, {5000, 0, 0}), 1);
    EXPECT_DOUBLE_EQ(ShipPosition(ship).z, -2000.0);
    EXPECT_DOUBLE_EQ(ShipPosition(ship).x, 5000.0);
    // A dead ship has no star system.
    ship->flags |= kShipDestroyed;
    EXPECT_EQ(GetShipStarSystem(ship), nullptr);
    ship->flags &= ~kShipDestroyed;  // the world frees live ships only
    EXPECT_EQ(GetShipStarSystem(nullptr), nullptr);
}

TEST_F(FreeSpace, AtmosphereEllipsoidAndBeltRingOccupyBeyondTheBodysZone)
{
    Ship* planet = Add("Vesta", 1000.0f, {0, 0, 0});
    planet->flags2 |= kShip2Celestial;
    QVBody atmosphere{};
    atmosphere.type = kQVBodyLayer;
    char vesta[] = "Vesta";
    atmosphere.layer.parentName = vesta;
    atmosphere.layer.radius[0] = 20000.0f;
    atmosphere.layer.radius[1] = 30000.0f;
    atmosphere.layer.radius[2] = 40000.0f;
    QVBody belt{};
    belt.type = kQVBodyBelt;
    belt.belt.parentName = vesta;
    belt.belt.innerRadius = 50000.0f;
    belt.belt.outerRadius = 60000.0f;
    belt.belt.height = 2000.0f;
    home_->bodies[0] = &atmosphere;
    home_->bodies[1] = &belt;
    home_->bodyCount = 2;
    Ship* ship = Add("Mover", 400.0f, {0, 0, -200000});

    struct Case {
        RVector point;
        bool occupied;
    };
    const Case cases[] = {
        {{0, 0, 35000}, true},     // inside the ellipsoid, far outside 1000 + 5000 + 400 + 1000
        {{0, 0, 41000}, false},
        {{25000, 0, 0}, false},    // beyond the x semi-axis
        {{55000, 0, 0}, true},     // on the ring
        {{0, 55000, 999}, true},
        {{55000, 0, 1001}, false}, // above the ring's thickness
        {{61000, 0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindObjectOccupyingPoint(ship, home_, c.point) == planet, c.occupied)
            << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

}  // namespace
