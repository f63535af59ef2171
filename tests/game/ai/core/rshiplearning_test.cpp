/*
 * Checks how an agent estimates, collects and stores what it learns about fighting one target. Two
 * ships with the same systems stand 1000 apart along z, and the tests change efficiencies, flags
 * or positions before asking for the numbers. The first test calls the feature function directly
 * with plain weights; the others go through a ShipLearningPlan, which needs the agent's memory for
 * that target to be opened first. The last test follows one update from the plan into its memory
 * node, out to a file at AI shutdown and back in.
 */
#include "game/ai/core/rshiplearning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/ai/core/ria_memory.h"
#include "game/ai/core/rshipai.h"
#include "engine/object.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace rshiplearning_test {

namespace fs = std::filesystem;

namespace {

// Both ships are built from this text, and the tests fetch systems by these names, so a renamed
// line breaks the lookups below.
constexpr const char* kSystems = "Resource: Hull:default:default:default:default:1000:0:on\n"
                                 "Resource: Warp:default:default:default:default:1000:0:on\n"
                                 "Resource: Impulse:default:default:default:default:1000:0:on\n"
                                 "Resource: ShieldFore:default:default:default:default:1000:0:on\n"
                                 "Resource: ShieldTop:default:default:default:default:1000:0:on\n"
                                 "Resource: DamageControl:default:default:default:default:1000:0:on\n";

class ShipLearning : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path dir = testtmp::freshDir("shiplearning");
        patch = dir / "patch";
        fs::create_directories(patch / "ships" / "wolf");
        // The database looks under the patch directory, where ships/wolf was made just before; the
        // memory file of the last test is written there.
        ASSERT_NE(db_open_database(nullptr, nullptr, (patch.string() + "/").c_str(), 0), nullptr);
        debug_set_output(testdebug::capture);
        own = world.AddShipFromText("Wolf", 1, RVector(0, 0, 0), kSystems);
        target = world.AddShipFromText("Hare", 2, RVector(0, 0, 1000), kSystems);
        // The own ship's folder and the two file names decide where the memory goes: "wolf",
        // "wolf.shp" and "hare.shp" give ships\wolf\wolfhare.mem.
        std::strcpy(own->folder, "wolf");
        std::strcpy(own->fileName, "wolf.shp");
        std::strcpy(target->fileName, "hare.shp");
        agent = GetShipAI(own);
        agent->target = target;
        // Cleared last, so that messages from building the ships do not count in a test.
        testdebug::text.clear();
    }
    void TearDown() override
    {
        // Comes before the database is closed, because shutting down the AI is what writes the
        // memory files.
        world.ShutdownAI();
        debug_set_output(nullptr);
        db_close_all();
    }

    aiworld::World world;
    fs::path patch;
    Ship* own = nullptr;
    Ship* target = nullptr;
    RShipAI* agent = nullptr;
};

TEST_F(ShipLearning, FeaturesFollowTheTableAndClampSystems)
{
    // The values 2 and -1 lie outside the range 0 to 1 and exercise the clamping; 0.25 and 0.5 lie
    // inside it and must come through unchanged.
    shipFindResource(own, "Hull")->efficiency = 2.0f;
    shipFindResource(own, "Warp")->efficiency = -1.0f;
    shipFindResource(own, "Impulse")->efficiency = 0.25f;
    shipFindResource(target, "ShieldTop")->efficiency = 0.5f;
    // The arc slot points at a system the ship already has, so the efficiency set above is seen
    // through the slot too.
    own->banks[1].arcSystems[2] = shipFindResource(own, "Impulse");
    target->banks[4].arcSystems[3] = shipFindResource(target, "Hull");
    own->shieldFacings[4] = nullptr;  // no ShieldTop of its own

    std::vector<double> weights(ShipLearningPlan::kFeatures, 1.0);
    // With every weight at 1 the returned sum must equal the plain total of the features. The
    // filler -7 exposes an entry that is never written: it would enter the total below but not the
    // returned sum.
    std::vector<double> f(ShipLearningPlan::kFeatures, -7.0);
    const double sum = ShipLearningFeatures(own, target, ShipLearningPlan::kFeatures, weights.data(), f.data());
    // A selection of entries from the feature table. Entry 72 is the natural log of the distance
    // between the ships, ln 1000 or about 6.908.
    const struct {
        int index;
        double expected;
    } cases[] = {
        {6, 0.25},
        {0, 0.0},
        {20, 1.0},
        {24, 0.0},
        {26, 0.25},
        {27, 0.0},
        {31, 1.5},
        {32, 1.0},
        {28, 0.0},
        {52, 1.0},
        {53, 1.0},
        {57, 0.5},
        {64, 1.0},
        {65, 1.0},
        {73, 0.0},
        {74, 0.0},
        {72, std::log(1000.0)},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(f[c.index], c.expected, 1e-9) << "feature " << c.index;
    }
    double total = 0.0;
    for (double v : f) {
        EXPECT_TRUE(std::isfinite(v));
        total += v;
    }
    EXPECT_NEAR(sum, total, 1e-9);
    EXPECT_GT(f[67], f[66]) << "the target turns its stern to the own ship";

    testdebug::text.clear();
    std::vector<double> untouched(ShipLearningPlan::kFeatures, -7.0);
    // One feature too few is refused as a whole: the result is 0, a message is logged and the
    // output keeps its filler.
    EXPECT_EQ(ShipLearningFeatures(own, target, 74, weights.data(), untouched.data()), 0.0);
    EXPECT_EQ(testdebug::text, "Wrong # params for FncTarget (74)\n");
    EXPECT_EQ(untouched[0], -7.0);
}

TEST_F(ShipLearning, HiddenDeadOrMissingTargetsGiveNothing)
{
    agent->OpenLearningMemory(target);
    ASSERT_NE(agent->MemoryFile(), nullptr);
    ShipLearningPlan plan("Charge", RPlan::kLeaf, agent);
    // The zeros expected later only mean something if the same plan gives a nonzero estimate while
    // the target is valid.
    ASSERT_NE(plan.RewardEstimate(), 0.0);
    Resource* hull = shipFindResource(target, "Hull");
    hull->efficiency = 0.5f;
    hull->targetingValue = 10.0f;
    // With a targeting value of 10 and an efficiency of 0.5, the lost worth is 10 × (1 - 0.5) = 5.
    // This total is the one that must survive the cases below.
    plan.StartReward();
    const double started = plan.RewardAccumulated();
    EXPECT_EQ(started, 5.0) << "the worth the target lost";

    const struct {
        const char* name;
        void (*apply)(Ship*, RShipAI*);
    } cases[] = {
        {"hidden", [](Ship* t, RShipAI*) { t->flags2 |= kShip2Hulk; }},
        {"destroyed", [](Ship* t, RShipAI*) { t->flags |= kShipDestroyed; }},
        {"missing", [](Ship*, RShipAI* a) { a->target = nullptr; }},
    };
    for (const auto& c : cases) {
        // The cases share one target, so its flags are saved here and put back at the end of each
        // round, together with the agent's target pointer. Otherwise a later case could pass
        // because of an earlier one.
        const uint32_t flags = target->flags;
        const uint32_t flags2 = target->flags2;
        c.apply(target, agent);
        EXPECT_EQ(plan.RewardEstimate(), 0.0) << c.name;
        EXPECT_EQ(plan.HarmEstimate(), 0.0) << c.name;
        EXPECT_EQ(plan.EstimateValue(), 0.0) << c.name;
        // These calls may not add to or reset the reward already collected while there is no valid
        // target.
        plan.AccumulateReward();
        plan.AccumulateHarm();
        plan.StartHarm();
        EXPECT_EQ(plan.RewardAccumulated(), started) << c.name;
        target->flags = flags;
        target->flags2 = flags2;
        agent->target = target;
    }
}

TEST_F(ShipLearning, ShipsAtOnePointLearnNothingAndTheFileReadsBackFinite)
{
    agent->OpenLearningMemory(target);
    agent->SetFlags(RIA::kLearningOn);
    // Both plans are handed to the agent and not deleted here; charge is kept only to drive the
    // plan by hand.
    ShipLearningPlan* charge = new ShipLearningPlan("Charge", RPlan::kLeaf, agent);
    agent->AddPlan(new RPlan("Fight", RPlan::kChoice, charge, agent));
    RMemoryNode* node = charge->MemoryNode();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->RewardCount(), 75);
    EXPECT_NE(std::string(node->File()->Name()), "");

    target->model->position.z = 0.0f;  // on top of the own ship: log distance -1e30
    charge->EstimateValue();
    // The log of a zero distance would be minus infinity; the feature holds a huge finite number
    // in its place.
    EXPECT_EQ(charge->RewardFeatures()[72], -1e30);
    charge->Deactivate();
    EXPECT_EQ(node->Updates(), 0);

    target->model->position.z = 500.0f;
    shipFindResource(target, "Hull")->efficiency = 0.5f;
    // This time the distance is finite and the plan is also selected between the estimate and the
    // deactivation, which ends in exactly one update.
    charge->EstimateValue();
    charge->OnSelected();
    charge->Deactivate();
    EXPECT_EQ(node->Updates(), 1);

    const std::string path = (patch / "ships" / "wolf" / "wolfhare.mem").string();
    // Writes the memory out. The agent, charge and node are not used after this line.
    world.ShutdownAI();
    EXPECT_NE(testdebug::text.find("Writing file ships\\wolf\\wolfhare.mem.\n"), std::string::npos) << testdebug::text;
    RMemoryFile* back = RMemoryDirectory::GetOrCreate("ships\\wolf")->GetOrCreateFile("wolfhare");
    // The node is looked up by plan name and by both weight counts, 75 for reward and 75 for harm.
    const RMemoryNode* read = back->FindNode("Charge", 75, 75);
    ASSERT_NE(read, nullptr);
    for (int i = 0; i < 75; ++i) {
        // An infinity or a NaN learned from the ships at one point would show up here, in either
        // set of weights.
        ASSERT_TRUE(std::isfinite(read->RewardWeights()[i])) << i;
        ASSERT_TRUE(std::isfinite(read->HarmWeights()[i])) << i;
    }
    RMemoryDirectory::FreeAll();
}

}  // namespace

}  // namespace rshiplearning_test
