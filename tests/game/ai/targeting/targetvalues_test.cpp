/*
 * Checks the default target values given to a ship's resources and the sum taken over a resource's
 * children. A row of the table reaches the whole subtree below its resource, so the order of the
 * rows decides what a nested resource ends up with.
 */
#include "game/ai/targeting/targetvalues.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"

#include <gtest/gtest.h>

namespace {

TEST(TargetValues, TheTableReachesSubtreesAndLaterRowsWin)
{
    Ship ship{};
    Resource* hull = resourceNew("Hull", 0, 0.0f, 1.0f, nullptr, nullptr);
    Resource* bridge = resourceNew("Bridge", 0, 0.0f, 1.0f, nullptr, nullptr);
    Resource* plating = resourceNew("Plating", 0, 0.0f, 1.0f, nullptr, nullptr);
    Resource* photons = resourceNew("Photons", 0, 0.0f, 1.0f, nullptr, nullptr);
    Resource* comm = resourceNew("Communications", 0, 0.0f, 1.0f, nullptr, nullptr);
    resourceAddSubresource(hull, bridge);
    resourceAddSubresource(hull, plating);
    ship.hull = hull;
    ship.bridge = bridge;  // below the Hull, assigned after it
    ship.photons = photons;
    ship.communications = comm;
    SetDefaultTargetValues(&ship);
    EXPECT_FLOAT_EQ(GetTargetValue(hull), 2.0f);
    EXPECT_FLOAT_EQ(GetTargetValue(plating), 2.0f) << "reaches the subtree";
    EXPECT_FLOAT_EQ(GetTargetValue(bridge), 0.1f) << "the later row wins";
    EXPECT_FLOAT_EQ(GetTargetValue(photons), 0.0f) << "not assigned directly";
    EXPECT_FLOAT_EQ(GetTargetValue(comm), 0.2f);
    EXPECT_FLOAT_EQ(GetTargetValue(nullptr), 0.0f);
    // Bridge 0.1 plus Plating 2.0; the Hull's own 2.0 is left out.
    EXPECT_FLOAT_EQ(SumChildTargetValues(hull), 2.1f);
    EXPECT_FLOAT_EQ(SumChildTargetValues(plating), 0.0f);
    EXPECT_FLOAT_EQ(SumChildTargetValues(nullptr), 0.0f);
    // Bridge and Plating are children of the Hull, so they are not freed separately.
    resourceFree(hull);
    resourceFree(photons);
    resourceFree(comm);
}

}  // namespace
