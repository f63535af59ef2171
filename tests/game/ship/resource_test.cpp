/*
 * Checks how a ship resource turns power into output and back, how damage, the AI handicap and
 * charge bend those figures, and how resources are linked and their callbacks looked up by name.
 * The fixture puts one resource on a fresh ship; a test passes a curve to give(), adjusts
 * efficiency or flags, then reads the accessors. Ships, script handles and the AI difficulty are
 * program-wide state, so teardown resets them after each test.
 */
#include "game/ship/resource.h"
#include "game/ship/breakdwn.h"
#include "game/ship/stock_callbacks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/script/handles.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"

namespace {

// Output is ooff below plow, then runs in a straight line from olow at plow to ohigh at phigh.
// With 10, 1, 20, 2 a power of 15 is halfway, so the output is 1.5. The remaining fields are set
// to 1 so that an undamaged resource gives exactly the curve's value.
ResourceFunction linear(float ooff, float plow, float olow, float phigh, float ohigh)
{
    ResourceFunction f{};
    f.ooff = ooff;
    f.plow = plow;
    f.olow = olow;
    f.phigh = phigh;
    f.ohigh = ohigh;
    f.lgndry = 1.0f;
    f.crew = 1.0f;
    f.dhigh = 1.0f;
    f.mdhigh = 1.0f;
    return f;
}

class ResourceTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ship_ = shipNew();
        r_ = resourceNew("Warp", 1, 0.0f, 1.0f, actDefault, useDefault);
        r_->ship = ship_;
        ship_->resources = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
        ship_->resources[0] = r_;
        ship_->resourceCount = 1;
    }
    void TearDown() override
    {
        // The handicap test leaves the difficulty at 2, and it is not stored in the ship, so
        // freeing the ship would not undo it.
        SetAIDifficulty(0);
        shipFreeAll();
        shipReleaseFreed();
        interpretHandlesReset();
    }
    // A new curve needs resourcePrepareTree before it is queried, so tests change curves through
    // here and not by writing functions[0] alone.
    void give(const ResourceFunction& f)
    {
        r_->functions[0] = f;
        resourcePrepareTree(r_);
    }

    Ship* ship_ = nullptr;
    Resource* r_ = nullptr;
};

TEST_F(ResourceTreeTest, NewResourcesTakeTheirDefaults)
{
    Resource* on = resourceNew("Shields", kResNewOperational | kResNewOn, 7.0f, 0.5f, actDefault, useDefault);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->flags & kResCreated, kResCreated);
    EXPECT_NE(on->flags & kResOn, 0u) << "flag 2 activates at once";
    EXPECT_NE(on->flags & kResOperational, 0u);
    EXPECT_FLOAT_EQ(on->charge, 1000.0f) << "created on with a full charge";
    EXPECT_FLOAT_EQ(on->efficiency, 0.5f);
    EXPECT_FLOAT_EQ(on->repairRate, 1000.0f);
    EXPECT_EQ(on->powerLowPriority, 5);
    EXPECT_EQ(on->damageCallback, resourceBleedDamage);
    EXPECT_EQ(on->repairCallback, repairDefault);
    Resource* off = resourceNew("Cloak", 0, 0.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(off->flags, kResCreated);
    EXPECT_FLOAT_EQ(off->charge, 0.0f);
    // Neither resource was attached to the ship, so the test has to free both itself.
    resourceFree(on);
    resourceFree(off);
}

TEST_F(ResourceTreeTest, ResponseFunctionCases)
{
    struct Case {
        const char* what;
        ResourceFunction f;
        bool on;
        float efficiency;
        float power;
        float output;
    };
    // With efficiency 0.75 the damage is 0.25, halfway to dhigh 0.5, so the factor is halfway from
    // 1 to mdhigh 0.5. That is 0.75, and 2.0 * 0.75 = 1.5. Once damage reaches dhigh the output
    // drops straight to 0 instead of staying at the mdhigh share.
    ResourceFunction damaged = linear(0.0f, 10.0f, 1.0f, 20.0f, 2.0f);
    damaged.dhigh = 0.5f;
    damaged.mdhigh = 0.5f;
    // Being on does not help below plow: 5 of the required 10 still gives ooff. Only where plow is
    // 0 does the flag decide at power 0, giving olow when on and ooff when off.
    const Case cases[] = {
        {"plow = phigh saturates at once", linear(0.0f, 10.0f, 1.0f, 10.0f, 5.0f), false, 1.0f, 10.0f, 5.0f},
        {"plow = phigh above", linear(0.0f, 10.0f, 1.0f, 10.0f, 5.0f), false, 1.0f, 50.0f, 5.0f},
        {"below plow gives ooff", linear(0.25f, 10.0f, 1.0f, 20.0f, 2.0f), true, 1.0f, 5.0f, 0.25f},
        {"linear between", linear(0.0f, 10.0f, 1.0f, 20.0f, 2.0f), false, 1.0f, 15.0f, 1.5f},
        {"power 0, plow 0, off: ooff", linear(0.25f, 0.0f, 1.0f, 20.0f, 2.0f), false, 1.0f, 0.0f, 0.25f},
        {"power 0, plow 0, on: olow", linear(0.25f, 0.0f, 1.0f, 20.0f, 2.0f), true, 1.0f, 0.0f, 1.0f},
        {"damage exactly dhigh gives 0", damaged, false, 0.5f, 20.0f, 0.0f},
        {"damage below dhigh scales toward mdhigh", damaged, false, 0.75f, 20.0f, 1.5f},
    };
    for (const Case& c : cases) {
        give(c.f);
        // The cases share one resource, so efficiency and the on flag are set each time, or a case
        // would inherit them from the one before.
        r_->efficiency = c.efficiency;
        r_->flags = c.on ? (r_->flags | kResOn) : (r_->flags & ~kResOn);
        EXPECT_FLOAT_EQ(resourceOutputAtPower(r_, c.power), c.output) << c.what;
    }
}

TEST_F(ResourceTreeTest, LogarithmicFunctionsAndTheirInverse)
{
    // On a logarithmic curve from 1 to 100, power 10 is halfway, since log 10 / log 100 = 0.5.
    // Halfway from 0 to 2 is 1.0, and the inverse must lead back to 10.
    ResourceFunction f = linear(0.0f, 1.0f, 0.0f, 100.0f, 2.0f);
    f.logFlag = 1;
    give(f);
    EXPECT_NEAR(resourceOutputAtPower(r_, 10.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(resourcePowerForOutput(r_, 1.0f), 10.0f, 1e-3f);

    give(linear(0.0f, 10.0f, 1.0f, 20.0f, 2.0f));
    EXPECT_FLOAT_EQ(resourcePowerForOutput(r_, 1.5f), 15.0f);
    EXPECT_FLOAT_EQ(resourcePowerForOutput(r_, 0.5f), 10.0f) << "at or below olow: powerLow";
    EXPECT_FLOAT_EQ(resourcePowerForOutput(r_, 9.0f), 20.0f) << "at or beyond ohigh: phigh";
    // A negative output asks for no power at all, unlike a small positive one, which still costs
    // plow.
    EXPECT_FLOAT_EQ(resourcePowerForOutput(r_, -1.0f), 0.0f);
    // A decreasing range turns the ends round.
    give(linear(0.0f, 10.0f, 2.0f, 20.0f, 1.0f));
    EXPECT_FLOAT_EQ(resourcePowerForOutput(r_, 3.0f), 10.0f);
    EXPECT_FLOAT_EQ(resourcePowerForOutput(r_, 0.5f), 20.0f);
    EXPECT_FLOAT_EQ(resourcePowerForOutput(r_, 1.5f), 15.0f);
    // Damage beyond dhigh: no power reaches a nonzero output.
    ResourceFunction d = linear(0.0f, 10.0f, 1.0f, 20.0f, 2.0f);
    d.dhigh = 0.5f;
    give(d);
    // Damage is 0.8 here, past dhigh 0.5. The result -1 marks an output that cannot be reached, so
    // a caller must not take it for a power; output 0 is still answered with plow.
    r_->efficiency = 0.2f;
    EXPECT_FLOAT_EQ(resourcePowerForOutput(r_, 1.5f), -1.0f);
    EXPECT_FLOAT_EQ(resourcePowerForOutput(r_, 0.0f), 10.0f);
}

TEST_F(ResourceTreeTest, HandicapScalesPowerLowOfAIFlownShipsOnly)
{
    give(linear(0.0f, 8.0f, 1.0f, 20.0f, 2.0f));
    r_->flags |= kResHandicapped;
    EXPECT_FLOAT_EQ(resourceGetPowerLow(r_), 8.0f) << "the AI does not fly the ship";
    SetShipAIFlags(ship_, kShipAIFlies);
    // The factors on plow 8 are 0.75, 0.5 and 0 for difficulties 0, 1 and 2. They apply only with
    // the handicap flag set, the AI flying and the ship not being the player's.
    const float expected[] = {6.0f, 4.0f, 0.0f};
    for (int level = 0; level <= 2; ++level) {
        SetAIDifficulty(level);
        EXPECT_FLOAT_EQ(resourceGetPowerLow(r_), expected[level]) << "difficulty " << level;
    }
    // At difficulty 2 the resource is online with no power, and the setters start from 0.
    r_->flags |= kResOn;
    EXPECT_FLOAT_EQ(resourceOutputAtPower(r_, 0.0f), 1.0f);
    // Half of the range from 0 to 20 is 10. Starting from the unscaled 8 would give 14, so this
    // shows that the setter uses the handicapped low end. desiredOutput holds a power here.
    resourceSetPowerFraction(r_, 0.5f);
    EXPECT_FLOAT_EQ(r_->desiredOutput, 10.0f);
    EXPECT_EQ(r_->flags & kResHeldOutput, 0u);
    EXPECT_FLOAT_EQ(resourceGetPowerHigh(r_), 20.0f) << "phigh is never scaled";

    shipSetPlayer(ship_);
    EXPECT_FLOAT_EQ(resourceGetPowerLow(r_), 8.0f) << "the player's ship is never handicapped";
    // The player pointer is cleared before teardown frees this ship.
    shipSetPlayer(nullptr);
}

TEST_F(ResourceTreeTest, WeaponHandicapsGoOnTheArcGroupSystems)
{
    give(linear(0.0f, 8.0f, 1.0f, 20.0f, 2.0f));
    // The system goes into slot 2 while the test leaves slots 0 and 1 alone, so the handicap pass
    // has to look beyond the first entry.
    ship_->banks[0].arcSystems[2] = r_;
    ship_->weaponBanks[1] = resourceNew("Photons", 1, 0.0f, 1.0f, nullptr, nullptr);
    resourceHandicapWeapons(ship_);
    EXPECT_NE(r_->flags & kResHandicapped, 0u);
    EXPECT_EQ(ship_->weaponBanks[1]->flags & kResHandicapped, 0u) << "the bank's group system is left alone";
    resourceFree(ship_->weaponBanks[1]);
    ship_->weaponBanks[1] = nullptr;
}

TEST_F(ResourceTreeTest, LeavesMarkersAndChargeHelpers)
{
    Resource* a = resourceNew("A", 1, 0.0f, 1.0f, nullptr, nullptr);
    Resource* marker = resourceNew("D01", 1, 0.0f, 1.0f, nullptr, nullptr);
    // A marker is neither a leaf nor counted as one, though it has no children. The parent has
    // children and so is no leaf either, which leaves a count of 1.
    marker->flags |= kResMarker;
    resourceAddSubresource(r_, a);
    resourceAddSubresource(r_, marker);
    EXPECT_EQ(resourceIsLeaf(r_), 0);
    EXPECT_EQ(resourceIsLeaf(a), 1);
    EXPECT_EQ(resourceIsLeaf(marker), 0);
    EXPECT_EQ(resourceCountLeaves(r_), 1);
    EXPECT_EQ(a->parent, r_);
    EXPECT_EQ(a->ship, ship_);

    resourceSetCharge(r_, 400.0f);
    EXPECT_NE(r_->flags & kResCharging, 0u);
    EXPECT_FLOAT_EQ(resourceGetChargeFraction(r_), 0.4f);
    // Full charge is 1000, so at 100 a second the missing 600 takes 6 s and a whole recharge 10 s.
    // A rate of 0 yields 1e30 in place of a division by zero.
    r_->chargeRate = 100.0f;
    EXPECT_FLOAT_EQ(resourceSecondsToFull(r_), 6.0f);
    EXPECT_FLOAT_EQ(resourceTotalRechargeTime(r_), 10.0f);
    r_->chargeRate = 0.0f;
    EXPECT_FLOAT_EQ(resourceTotalRechargeTime(r_), 1e30f);
    resourceSetCharge(r_, 1000.0f);
    EXPECT_EQ(r_->flags & kResCharging, 0u);
    EXPECT_EQ(resourceConsumeCharge(r_, 1.0f), 0);
    // Priorities are clamped, not rejected: 500 becomes 128 and -3 becomes 0.
    resourceSetPriorities(r_, 500);
    EXPECT_EQ(resourceGetPriority(r_), 128);
    resourceSetPowerLowPriority(r_, -3);
    EXPECT_EQ(r_->powerLowPriority, 0);

    // Accessors accept none.
    EXPECT_FLOAT_EQ(resourceGetOutput(nullptr), 0.0f);
    // No resource counts as wholly damaged, so the fraction is 1 and not 0.
    EXPECT_FLOAT_EQ(resourceGetDamageFraction(nullptr), 1.0f);
    EXPECT_EQ(resourceIsLeaf(nullptr), 0);
    char text[] = "  padded value \t ";
    EXPECT_STREQ(strTrim(text), "padded value");
}

TEST_F(ResourceTreeTest, CallbackNameTables)
{
    // Indices do not carry over between the tables: the bridge entry is at 21 in act and repair
    // but at 22 in damRes.
    EXPECT_STREQ(act[0].name, "actAux");
    EXPECT_STREQ(act[21].name, "actBridge");
    EXPECT_STREQ(damRes[9].name, "damResHull");
    EXPECT_STREQ(damRes[22].name, "damResBridge");
    EXPECT_STREQ(use[15].name, "useMedical");
    EXPECT_STREQ(repair[0].name, "repairLife");
    EXPECT_STREQ(repair[21].name, "repairBridge");
    EXPECT_EQ(resourceFindAct("ACTMEDICAL"), actMedical);
    EXPECT_EQ(resourceFindUse("useMedical"), useMedical);
    EXPECT_EQ(resourceFindRepair("repairmedical"), repairMedical);
    EXPECT_EQ(resourceFindAct("nonsense"), actDefault);
    int found = -1;
    // An unknown name and "default" return the same function, so only the found flag tells them
    // apart.
    EXPECT_EQ(resourceFindDamage("nonsense", &found), resourceBleedDamage);
    EXPECT_EQ(found, 0) << "the loader warns about this one";
    EXPECT_EQ(resourceFindDamage("default", &found), resourceBleedDamage);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(resourceFindDamage("damResMedical", &found), damResMedical);
}

TEST_F(ResourceTreeTest, FocusAndEffectiveness)
{
    shipSetFocusResource(ship_, r_, 1);
    EXPECT_EQ(ship_->focus, r_);
    r_->efficiency = 0.8f;
    r_->interference = 0.1f;
    // Effectiveness is efficiency less interference, 0.8 - 0.1 = 0.7, and the damage fraction is
    // the remaining 0.3.
    EXPECT_FLOAT_EQ(resourceGetEffectiveness(r_), 0.7f);
    EXPECT_FLOAT_EQ(resourceGetDamageFraction(r_), 0.3f);
    resourceClearInterference(r_);
    EXPECT_FLOAT_EQ(r_->interference, 0.0f);
    r_->damageModifier = 2.0f;
    EXPECT_FLOAT_EQ(resourceAddEfficiency(r_, -1.0f), 0.0f) << "never below 0";
}

}  // namespace
