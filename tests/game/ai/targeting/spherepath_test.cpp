/*
 * Checks the search for a large obstacle on a ship's course, which returns 1 or 0 and hands back a
 * sphere's centre and radius. Each test builds a small world, marks one ship as a celestial body
 * and asks along the identity frame, whose forward axis is +z. The first test varies where the
 * body lies; the second adds a ship to avoid and expects one sphere round both.
 */
#include "game/ai/targeting/spherepath.h"

#include <gtest/gtest.h>

#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"

namespace {

TEST(SpherePath, TheNearestBodyAheadOnTheCourseBlocksIt)
{
    // The ship (radius 10) at the origin flies +z; a body of radius 1000 gets a sphere of 11020.
    struct Case {
        const char* what;
        RVector body;
        double lookAhead;
        int found;
    };
    // The look-ahead is held against the body's centre, not its near edge: at 60000 the sphere
    // begins at 60000 - 11020 = 48980, inside the 50000 range, and still does not count.
    const Case cases[] = {
        {"ahead on the line", RVector(0, 0, 30000), 50000.0, 1},
        {"ahead, off by less than the sphere", RVector(11000, 0, 30000), 50000.0, 1},
        {"ahead, off by more", RVector(11100, 0, 30000), 50000.0, 0},
        {"beyond the look-ahead", RVector(0, 0, 60000), 50000.0, 0},
        {"behind", RVector(0, 0, -30000), 50000.0, 0},
    };
    for (const Case& c : cases) {
        aiworld::World world;
        Ship* own = world.AddShip("Own", 1, RVector());
        own->radius = 10.0F;
        Ship* body = world.AddShip("Planet", 0, c.body);
        body->radius = 1000.0F;
        body->flags2 |= kShip2Celestial;
        // Both outputs start with values no case expects, so a radius of 0 on a miss shows that it
        // was written.
        RVector centre(1, 1, 1);
        double radius = -1.0;
        EXPECT_EQ(FindBigSphereInPath(GetShipAI(own), RMatrix::Identity(), c.lookAhead, nullptr, centre, radius),
                  c.found)
            << c.what;
        if (c.found != 0) {
            EXPECT_DOUBLE_EQ(radius, 11020.0) << c.what;
            EXPECT_DOUBLE_EQ(centre.z, c.body.z) << c.what;
        } else {
            EXPECT_EQ(radius, 0.0) << c.what;
        }
        // The special body is never counted.
        EXPECT_EQ(FindBigSphereInPath(GetShipAI(own), RMatrix::Identity(), c.lookAhead, body, centre, radius), 0);
    }
}

TEST(SpherePath, AnOverlappingAvoidZoneMergesWithTheBody)
{
    aiworld::World world;
    Ship* own = world.AddShip("Own", 1, RVector());
    own->radius = 10.0F;
    Ship* body = world.AddShip("Planet", 0, RVector(0, 0, 30000));
    body->radius = 1000.0F;
    body->flags2 |= kShip2Celestial;
    Ship* avoid = world.AddShip("Avoid", 2, RVector(0, 0, 45000));
    RShipAI* agent = GetShipAI(own);
    // The avoid zone begins at 45000 - 10000 = 35000 and the body's sphere ends at 30000 + 11020 =
    // 41020, so the two overlap.
    agent->avoidShip = avoid;
    agent->avoidShipDist = 10000.0;
    RVector centre;
    double radius = 0.0;
    ASSERT_EQ(FindBigSphereInPath(agent, RMatrix::Identity(), 100000.0, nullptr, centre, radius), 1);
    // Spans from 30000 - 11020 to 45000 + 10000.
    EXPECT_NEAR(radius, 0.5 * (55000.0 - 18980.0), 1e-6);
    EXPECT_NEAR(centre.z, 0.5 * (55000.0 + 18980.0), 1e-6);
}

}  // namespace
