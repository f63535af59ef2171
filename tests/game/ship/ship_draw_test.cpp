#include "game/ship/ship_draw_levels.h"

#include "game/ship/ship.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ShipDrawTest, DetailLevelsSwitchAtTheirRangeTimesTheFactor)
{
    Ship ship{};
    float ranges[3] = {0.0f, 1000.0f, 4000.0f};
    ship.modelLevelDistances = ranges;
    ship.modelLevelCount = 3;
    const struct {
        float factor;
        float distance;
        int level;
    } cases[] = {{1.0f, 10.0f, 0},   {1.0f, 999.0f, 0},  {1.0f, 1000.0f, 1}, {1.0f, 5000.0f, 2},
                 {2.0f, 1999.0f, 0}, {2.0f, 2000.0f, 1}, {2.0f, 7999.0f, 1}, {2.0f, 8000.0f, 2}};
    for (const auto& c : cases) {
        shipSetLODRange(c.factor);
        EXPECT_EQ(shipSelectDetailLevel(&ship, c.distance), c.level) << c.factor << " " << c.distance;
    }
    ranges[0] = 50.0f;
    shipSetLODRange(1.0f);
    EXPECT_EQ(shipSelectDetailLevel(&ship, 10.0f), -1) << "nearer than every level: the current one stays";
    Ship none{};
    EXPECT_EQ(shipSelectDetailLevel(&none, 10.0f), -1);
}

TEST(ShipDrawTest, TheBlipTableHoldsTwoHundredFiftySixShips)
{
    shipBlipsClear();
    const float at[3] = {1.0f, 2.0f, 3.0f};
    for (int i = 0; i < kShipMaxBlips; ++i) {
        ASSERT_EQ(shipBlipAdd(at, 76, static_cast<float>(i)), 1);
    }
    EXPECT_EQ(shipBlipAdd(at, 76, 999.0f), 0) << "the 257th is dropped";
    EXPECT_EQ(shipBlipCount(), kShipMaxBlips);
    EXPECT_FLOAT_EQ(shipBlips()[255].size, 255.0f);
    shipBlipsClear();
    EXPECT_EQ(shipBlipCount(), 0);
}

TEST(ShipDrawTest, BlipColours)
{
    const struct {
        int relationship, target, always;
        float sensor;
        int cloaked, blink, colour;
    } cases[] = {
        {0, 0, 0, 1.0f, 0, 0, 59},  {0, 1, 0, 1.0f, 0, 0, 15}, {1, 0, 0, 1.0f, 0, 0, 51},
        {2, 0, 0, 1.0f, 0, 0, 76},  {2, 1, 0, 1.0f, 0, 0, 77}, {2, 0, 1, 1.0f, 0, 0, 78},
        {2, 0, 0, 0.05f, 0, 0, 80}, {7, 0, 0, 1.0f, 0, 0, 51},  // outside 0..2: neutral
        {2, 0, 0, 1.0f, 1, 1, 76},                              // cloaked, on-phase
        {2, 0, 0, 1.0f, 1, 0, 0},                               // cloaked, off-phase
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shipBlipColour(c.relationship, c.target, c.always, c.sensor, c.cloaked, c.blink), c.colour)
            << c.relationship << " " << c.target << " " << c.cloaked << c.blink;
    }
}

}  // namespace
