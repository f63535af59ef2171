/*
 * Checks worth, collision, location and resource path functions on ships built by hand, with no
 * world or AI running. Ships start zeroed and get just the systems a case needs. The fixture's
 * ship carries a small set of damaged systems whose worths add up to known totals, and its trees
 * are freed after each test; trees a test builds for itself it must free itself.
 */
#include <gtest/gtest.h>

#include "game/ai/motion/rvector.h"
#include "game/ai/targeting/targetvalues.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/shipres.h"
#include "game/ai/tasks/shipworth.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

namespace {

// The worth is set while the system has no children, so it covers this one alone. The efficiency
// is written last, so the value asked for holds whatever the calls before did to it.
Resource* System(const char* name, float worth, float efficiency)
{
    Resource* r = resourceNew(name, 0, 0.0f, efficiency, nullptr, nullptr);
    SetTargetValueTree(r, worth);
    r->efficiency = efficiency;
    return r;
}

// A hull (worth 2, half damaged), a Primary bank of two mounts' systems (worth 1 each, one
// destroyed), a Cloak that never counts and a shield facing.
class ShipFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ship_.hull = System("Hull", 2.0f, 0.5f);
        // Worth 0, so that what the bank adds comes from its two phasers.
        bank_ = System("Primary", 0.0f, 1.0f);
        resourceAddSubresource(bank_, System("Phaser 1", 1.0f, 1.0f));
        resourceAddSubresource(bank_, System("Phaser 2", 1.0f, 0.0f));
        ship_.weaponBanks[0] = bank_;
        // Destroyed and worth 5, it would lift the ship's total from 2.5 to 7.5 if it were
        // counted.
        ship_.cloak = System("Cloak", 5.0f, 0.0f);
        ship_.shieldFacings[1] = System("ShieldAft", 0.5f, 0.0f);
    }
    void TearDown() override
    {
        resourceFree(ship_.hull);
        // The phasers get no call of their own because they belong to the bank's tree.
        resourceFree(bank_);
        resourceFree(ship_.cloak);
        resourceFree(ship_.shieldFacings[1]);
    }
    Ship ship_{};
    Resource* bank_ = nullptr;
};

TEST_F(ShipFunctions, DamageWorthCountsListedSystemsByDamage)
{
    // Worth times the damaged share: 2 x (1 - 0.5) = 1. In the bank the sound phaser adds 0 and
    // the destroyed one 1.
    EXPECT_DOUBLE_EQ(ResourceDamageWorth(ship_.hull), 1.0);
    EXPECT_DOUBLE_EQ(ChildrenDamageWorth(bank_), 1.0);
    // hull 1 + destroyed phaser 1 + shield 0.5; the destroyed Cloak does not count
    EXPECT_DOUBLE_EQ(ShipDamageWorth(&ship_), 2.5);
    EXPECT_DOUBLE_EQ(ShipDamageWorth(nullptr), 0.0);
    EXPECT_DOUBLE_EQ(ResourceDamageWorth(nullptr), 0.0);
    EXPECT_DOUBLE_EQ(ChildrenDamageWorth(nullptr), 0.0);
}

TEST_F(ShipFunctions, DyingShipIsWorthItsWhole)
{
    // Each of these bits is enough on its own.
    for (uint32_t bit : {0x80u, 0x100u, 0x200u, 0x4000u}) {
        ship_.flags = bit;
        // hull 2 + two phasers 2 + shield 0.5, whatever their state
        EXPECT_DOUBLE_EQ(ShipDamageWorth(&ship_), 4.5) << std::hex << bit;
    }
    // By damage alone the ship would now count 0 for the hull, 1 for the phaser and 0.5 for the
    // shield, 1.5 in all.
    ship_.hull->efficiency = 1.0f;
    ship_.flags = kShipDying;
    EXPECT_DOUBLE_EQ(ShipDamageWorth(&ship_), 4.5) << "intact systems count whole too";
}

TEST_F(ShipFunctions, CollisionIsHarmlessOnlyToAHeavySoundHull)
{
    Ship big{};
    Ship small{};
    big.mass = 600.0f;
    small.mass = 100.0f;
    EXPECT_EQ(IsCollisionHarmless(&big, &small), 0) << "no hull";
    // Just above half efficiency, and 5 x 100 = 500 is less than 600, so both conditions hold.
    big.hull = System("Hull", 1.0f, 0.51f);
    EXPECT_EQ(IsCollisionHarmless(&big, &small), 1);
    small.mass = 120.0f;  // 5 x 120 is not less than 600
    EXPECT_EQ(IsCollisionHarmless(&big, &small), 0);
    // The mass is harmless again, so the hull at exactly 0.5 is what fails.
    small.mass = 100.0f;
    big.hull->efficiency = 0.5f;
    EXPECT_EQ(IsCollisionHarmless(&big, &small), 0);
    resourceFree(big.hull);
}

TEST_F(ShipFunctions, SameLocationNeedsTheSameSystem)
{
    Ship a{};
    Ship b{};
    EXPECT_EQ(IsSameLocation(&a, &a), 1);
    EXPECT_EQ(IsSameLocation(&a, &b), 1);
    b.system[2] = 1;  // same quadrant and sector, other system
    EXPECT_EQ(IsSameLocation(&a, &b), 0);
    EXPECT_EQ(IsSameLocation(&a, nullptr), 0);
}

TEST_F(ShipFunctions, ResourceIndicesWalkTheTree)
{
    Ship ship{};
    Resource* top0 = System("Hull", 0.0f, 1.0f);
    Resource* top1 = System("Impulse", 0.0f, 1.0f);
    Resource* child = System("Engine", 0.0f, 1.0f);
    Resource* grandchild = System("Coil", 0.0f, 1.0f);
    Resource* stray = System("Stray", 0.0f, 1.0f);
    resourceAddSubresource(top1, System("Other", 0.0f, 1.0f));
    resourceAddSubresource(top1, child);
    resourceAddSubresource(child, grandchild);
    // The ship merely points at this local array, so the trees are freed one by one at the end.
    Resource* tops[] = {top0, top1};
    ship.resources = tops;
    ship.resourceCount = 2;

    // Filled with 7 so that entries the function writes can be told from those it leaves.
    int idx[3] = {7, 7, 7};
    // The return value is the length of the path, and a -1 ends a path shorter than the array.
    EXPECT_EQ(ShipResourceIndices(&ship, top1, idx, 3), 1);
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[1], -1);
    // Impulse is top system 1, Engine its child 1 and Coil the Engine's child 0, hence 1, 1, 0.
    EXPECT_EQ(ShipResourceIndices(&ship, grandchild, idx, 3), 3);
    EXPECT_EQ(idx[0], 1);
    EXPECT_EQ(idx[1], 1);
    EXPECT_EQ(idx[2], 0);
    // A path that does not fit leaves no partial result: the entries are reset to -1.
    EXPECT_EQ(ShipResourceIndices(&ship, grandchild, idx, 2), -1) << "deeper than the capacity";
    EXPECT_EQ(idx[0], -1);
    EXPECT_EQ(idx[1], -1);
    EXPECT_EQ(ShipResourceIndices(&ship, stray, idx, 3), -1) << "not in the ship";

    resourceFree(top0);
    resourceFree(top1);
    resourceFree(stray);
}

TEST_F(ShipFunctions, SmallHelpers)
{
    // On a tie the earlier position wins.
    EXPECT_EQ(IndexOfLargest(2, 2, 1), 0);
    EXPECT_EQ(IndexOfLargest(1, 2, 2), 1);
    EXPECT_EQ(IndexOfLargest(1, 1, 2), 2);
    EXPECT_EQ(IndexOfLargest(3, 1, 3), 0);
    EXPECT_EQ(VectorEqualsAll(RVector(2, 2, 2), 2.0), 1);
    EXPECT_EQ(VectorEqualsAll(RVector(2, 2, 1), 2.0), 0);

    struct Case {
        float a, b;
        double c;
        float wantA, wantB;
        double wantC;
    };
    // A step k is taken from the size of a, b and c alike, with a's sign, so a negative a makes b
    // and c rise too. Stopping zeroes a and c but leaves b as it was, whereas a = 0 changes
    // nothing, not even c.
    const Case cases[] = {
        {0.0f, 5.0f, 3.0, 0.0f, 5.0f, 3.0},     // a = 0: nothing
        {100.0f, 10.0f, 50.0, 98.0f, 8.0f, 48.0},  // k = 2
        {5.0f, 1.0f, 1.0, 4.8f, 0.8f, 0.8},     // k raised to 0.2
        {0.1f, 1.0f, 1.0, 0.0f, 0.9f, 0.9},     // k capped at |a| = 0.1
        {-5.0f, 1.0f, -1.0, -4.8f, 1.2f, -0.8},  // negative a steps up
        {5.0f, 1.0f, -1.0, 0.0f, 1.0f, 0.0},    // c against a: stop
        {5.0f, 1.0f, 0.2, 0.0f, 1.0f, 0.0},     // |c| below 0.25: stop
    };
    for (const Case& t : cases) {
        // Copies, because the function changes its arguments in place.
        float a = t.a;
        float b = t.b;
        double c = t.c;
        StepTowardZero(a, b, c);
        EXPECT_NEAR(a, t.wantA, 1e-5) << t.a << " " << t.c;
        EXPECT_NEAR(b, t.wantB, 1e-5) << t.a << " " << t.c;
        EXPECT_NEAR(c, t.wantC, 1e-5) << t.a << " " << t.c;
    }
}

}  // namespace
