/*
 * Runs learning plans inside a real agent and checks what they remember. A plan selected under a
 * choice starts its process and a monitor; the monitor sums the reward and harm handed to the
 * agent on each tick, and when the process ends the sums are turned into a weight update in the
 * plan's memory node. Nodes live in a memory file, are shared by plans of the same name and
 * feature counts, and can be saved to a scratch database. After each test the fixture checks that
 * no process, plan or cell is left over.
 */
#include "game/ai/core/ria_learning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/ai/core/ria_memory.h"
#include "game/ai/motion/rmath.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace fs = std::filesystem;

namespace {

// A learning plan over two features the test sets; its process runs a fixed number of ticks.
class Linear : public ::LearningPlan {
public:
    Linear(const char* name, RIA* agent, int ticks = 3) : LearningPlan(name, kLeaf, agent, 2, 2), ticks_(ticks) {}
    double RewardEstimate() override { return Weigh(RewardWeights(), rewardFeatures_); }
    double HarmEstimate() override { return Weigh(HarmWeights(), harmFeatures_); }
    RProcess* CreateProcess() override { return new Countdown(ticks_); }

    double features[2] = {3.0, 4.0};

private:
    class Countdown : public RProcess {
    public:
        explicit Countdown(int ticks) : RProcess("Countdown"), left_(ticks) {}
        // Counts down before testing, so a start of 3 gives RUNNING, RUNNING, SUCCEEDED: exactly
        // three ticks, and a start of 1 succeeds on the first.
        int16_t Execute() override { return --left_ > 0 ? RUNNING : SUCCEEDED; }

    private:
        int left_;
    };
    // Besides returning the weighted sum, this stores the features used in out, where the base
    // class keeps the reward or harm features. With no weights, as when the agent has no memory
    // file, it returns 0 and leaves them untouched.
    double Weigh(const double* weights, double* out) const
    {
        if (weights == nullptr) {
            return 0.0;
        }
        out[0] = features[0];
        out[1] = features[1];
        return weights[0] * out[0] + weights[1] * out[1];
    }
    int ticks_;
};

// The fixture has the same name as the class under test, so code below has to write ::LearningPlan
// to reach the class.
class LearningPlan : public ::testing::Test {
protected:
    void SetUp() override
    {
        RMathReset();
        const fs::path dir = testtmp::freshDir("learning");
        patch = dir / "patch";
        fs::create_directories(patch / "frig");
        ASSERT_NE(db_open_database(nullptr, nullptr, (patch.string() + "/").c_str(), 0), nullptr);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        // Baselines for the leak checks in TearDown, taken before a test adds any plan.
        processes = RProcess::LiveCount();
        plans = RPlan::LiveCount();
        cells = RRSVar::InUseCount();
        file = RMemoryDirectory::GetOrCreate("frig")->GetOrCreateFile("frigcrui");
        agent.SetMemoryFile(file);
        agent.SetFlags(RIA::kLearningOn);
    }
    void TearDown() override
    {
        // The planner and reactor are emptied first, because their plans, processes and cells
        // would otherwise be counted as left over. The memory files go only after that, since
        // plans hold nodes in them.
        agent.Planner()->ClearRoot();
        agent.Reactor()->Clear();
        EXPECT_EQ(RProcess::LiveCount(), processes);
        EXPECT_EQ(RPlan::LiveCount(), plans);
        EXPECT_EQ(RRSVar::InUseCount(), cells);
        RMemoryDirectory::FreeAll();
        debug_set_output(nullptr);
        db_close_all();
        RMathReset();
    }
    void Tick(double reward, double harm)
    {
        // Reward and harm are handed over before Think, so the monitor finds them during this same
        // tick.
        agent.AddExternalReward(reward);
        agent.AddExternalHarm(harm);
        agent.Think();
    }

    fs::path patch;
    RIA agent{"agent"};
    RMemoryFile* file = nullptr;
    int32_t processes = 0;
    int32_t plans = 0;
    int32_t cells = 0;
};

TEST_F(LearningPlan, ExternalRewardCountsFromTheTickAfterSelectionThroughTheLastTick)
{
    Linear* leaf = new Linear("Strike", &agent, 3);
    agent.AddPlan(new RPlan("Root", RPlan::kChoice, leaf, &agent));
    RMemoryNode* node = leaf->MemoryNode();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(leaf->Monitor(), nullptr);
    EXPECT_STREQ(leaf->Monitor()->Name(), "IncorporateExternalRewardAndHarm");
    EXPECT_EQ(leaf->LearningFlags(), ::LearningPlan::kSelected);
    // Copied, because the update changes the node's weights in place.
    const double w[2] = {node->RewardWeights()[0], node->RewardWeights()[1]};
    const double h[2] = {node->HarmWeights()[0], node->HarmWeights()[1]};

    // The process lasts three ticks. The first two sum to 1 + 2 = 3; the third brings 7, ends the
    // process, triggers the update and selects the leaf anew with empty sums.
    Tick(1.0, 0.0);
    Tick(2.0, 0.0);
    EXPECT_EQ(leaf->RewardAccumulated(), 3.0);
    Tick(4.0, 0.5);  // the leaf's last tick: counted, then learned, and the plan is chosen again
    EXPECT_EQ(node->Updates(), 1);
    const double e = 7.0;  // the prediction did not change: the error is what happened
    EXPECT_DOUBLE_EQ(node->AverageRewardError(), e);
    EXPECT_DOUBLE_EQ(node->AverageHarmError(), 0.5);
    // Features 3, 4 have length 5 and are scaled to 0.6, 0.8. With a rate of 0.05 and an error of
    // 7 the reward weights move by 0.21 and 0.28; the harm error of 0.5 moves the first harm
    // weight by 0.015.
    EXPECT_NEAR(node->RewardWeights()[0], w[0] + 0.05 * e * 0.6, 1e-12) << "features scaled to unit length";
    EXPECT_NEAR(node->RewardWeights()[1], w[1] + 0.05 * e * 0.8, 1e-12);
    EXPECT_NEAR(node->HarmWeights()[0], h[0] + 0.05 * 0.5 * 0.6, 1e-12);
    EXPECT_EQ(file->Flags() & RMemoryFile::kAltered, RMemoryFile::kAltered);
    EXPECT_EQ(leaf->RewardAccumulated(), 0.0) << "the reward of the tick of the new selection is not its own";
    Tick(8.0, 0.0);
    EXPECT_EQ(leaf->RewardAccumulated(), 8.0);
    // The new selection must replace the old process and monitor rather than add to them.
    EXPECT_EQ(agent.Reactor()->TopLevelCount(), 2) << "one process and one monitor";
}

TEST_F(LearningPlan, QuietTicksLeaveTheSumsAndEitherValueAloneCounts)
{
    // Ten ticks outlast the six rows, so no update empties the sums halfway.
    Linear* leaf = new Linear("Strike", &agent, 10);
    agent.AddPlan(new RPlan("Root", RPlan::kChoice, leaf, &agent));
    const struct {
        double reward, harm;
        double rewardSum, harmSum;
    } ticks[] = {{0.0, 0.0, 0.0, 0.0}, {2.0, 0.0, 2.0, 0.0}, {0.0, 0.0, 2.0, 0.0},
                 {0.0, 0.25, 2.0, 0.25}, {-2.0, 0.0, 0.0, 0.25}, {0.0, 0.0, 0.0, 0.25}};
    for (const auto& t : ticks) {
        Tick(t.reward, t.harm);
        EXPECT_EQ(leaf->RewardAccumulated(), t.rewardSum) << t.reward << " " << t.harm;
        EXPECT_EQ(leaf->HarmAccumulated(), t.harmSum) << t.reward << " " << t.harm;
    }
    EXPECT_FALSE(std::signbit(leaf->RewardAccumulated())) << "2 - 2 is +0";
}

TEST_F(LearningPlan, AMonitorNeverOutlivesItsPlan)
{
    Linear* leaf = new Linear("Strike", &agent, 5);
    agent.AddPlan(new RPlan("Root", RPlan::kChoice, leaf, &agent));
    EXPECT_EQ(agent.Reactor()->TopLevelCount(), 2);
    leaf->OnSelected();  // chosen again before it was stopped
    EXPECT_EQ(agent.Reactor()->TopLevelCount(), 2) << "still one monitor";
    agent.Planner()->ClearRoot();
    EXPECT_EQ(agent.Reactor()->TopLevelCount(), 0);
    // A monitor left behind would receive this reward and add it to a plan that has been freed.
    Tick(1.0, 1.0);  // nothing left that reads the deleted plan
}

TEST_F(LearningPlan, OnlyAChoiceWithLearningOnMovesWeights)
{
    // Under a sequence the leaf is not marked as selected, so nothing is learned. With zero
    // features the update still runs and is counted, but a zero vector adds nothing to the
    // weights. Each row has its own name and therefore its own node, whose update count starts at
    // 0.
    const struct {
        const char* name;
        int32_t parentType;
        bool learning;
        bool zeroFeatures;
        bool weightsMove;
        int updates;
        uint32_t flagsAfter;
    } cases[] = {
        {"choice", RPlan::kChoice, true, false, true, 1, ::LearningPlan::kSelected},  // selected again
        {"sequence", RPlan::kSequence, true, false, false, 0, 0},
        {"learning off", RPlan::kChoice, false, false, false, 0, ::LearningPlan::kSelected},
        {"zero features", RPlan::kChoice, true, true, false, 1, ::LearningPlan::kSelected},
    };
    for (const auto& c : cases) {
        // With a process of one tick, a single Tick both delivers the reward and finishes the
        // plan.
        Linear* leaf = new Linear(c.name, &agent, 1);
        if (c.zeroFeatures) {
            leaf->features[0] = 0.0;
            leaf->features[1] = 0.0;
        }
        agent.SetFlags(c.learning ? RIA::kLearningOn : 0);
        agent.AddPlan(new RPlan("Root", c.parentType, leaf, &agent));
        // The sequence row fetches its node from the file by name and counts instead of relying on
        // the leaf to hold one.
        RMemoryNode* node = c.parentType == RPlan::kChoice ? leaf->MemoryNode() : file->GetOrCreateNode(c.name, 2, 2);
        ASSERT_NE(node, nullptr) << c.name;
        const double w0 = node->RewardWeights()[0];
        Tick(5.0, 1.0);
        EXPECT_EQ(node->RewardWeights()[0] != w0, c.weightsMove) << c.name;
        EXPECT_EQ(node->Updates(), c.updates) << c.name;
        EXPECT_EQ(leaf->LearningFlags(), c.flagsAfter) << c.name;
        agent.Planner()->ClearRoot();
        agent.Reactor()->Clear();
    }
}

TEST_F(LearningPlan, BaseEstimatesWeighRewardAgainstHarm)
{
    ::LearningPlan plan("Base", RPlan::kLeaf, &agent, 0, 0);
    EXPECT_EQ(plan.EstimateValue(), 0.0) << "1.0 each at 0.5 and 0.5";
    // Reward 1.0 at weight 1.0 less harm 1.0 at weight 0.25 gives 0.75.
    agent.SetWeights(1.0, 0.25, 0.5);
    EXPECT_EQ(plan.EstimateValue(), 0.75);
    EXPECT_EQ(plan.Value(), 0.75);
    EXPECT_EQ(plan.RewardEstimateKept(), 1.0);
    EXPECT_EQ(plan.Spare8() + plan.Spare9(), 0);
}

TEST_F(LearningPlan, ANodeSharedByTwoAgentsSurvivesOneChangingFile)
{
    RIA other("other");
    other.SetMemoryFile(file);
    RMemoryFile* elsewhere = RMemoryDirectory::GetOrCreate("frig")->GetOrCreateFile("frigscou");
    {
        Linear mine("Shared", &agent);
        Linear theirs("Shared", &other);
        // The first plan creates the node; the second has the same file, name and feature counts,
        // so it must be given the very same weights.
        RMemoryNode* shared = mine.GetMemoryNode();
        ASSERT_NE(mine.RewardWeights(), nullptr);
        ASSERT_EQ(theirs.RewardWeights(), shared->RewardWeights());

        // Changing the agent's file does not touch its plans at once. The next estimate notices
        // that the node's file differs, reports it and moves to a node in the new file.
        agent.SetMemoryFile(elsewhere);
        testdebug::text.clear();
        mine.EstimateValue();
        EXPECT_NE(testdebug::text.find("Filename frigcrui doesn't agree with frigscou\n"), std::string::npos)
            << testdebug::text;
        EXPECT_EQ(mine.MemoryNode()->File(), elsewhere);
        EXPECT_EQ(file->FindNode("Shared", 2, 2), shared) << "the other agent's plan still holds it";
        theirs.EstimateValue();  // reads the shared node: must still be there
        EXPECT_EQ(theirs.MemoryNode(), shared);

        // Once the last plan using the old node has moved on, the node leaves its file, and both
        // plans meet again on one node in the new file.
        other.SetMemoryFile(elsewhere);
        theirs.EstimateValue();
        EXPECT_EQ(file->FindNode("Shared", 2, 2), nullptr) << "nobody holds it any more";
        EXPECT_EQ(theirs.MemoryNode(), mine.MemoryNode());
    }
}

TEST_F(LearningPlan, WithoutAMemoryFileNothingIsLearned)
{
    agent.SetMemoryFile(nullptr);
    Linear* leaf = new Linear("Lonely", &agent, 1);
    agent.AddPlan(new RPlan("Root", RPlan::kChoice, leaf, &agent));
    // No file means no node and no weights, so both estimates are 0.
    EXPECT_EQ(leaf->Value(), 0.0);
    Tick(5.0, 1.0);
    EXPECT_EQ(leaf->MemoryNode(), nullptr);
    // The old file is checked too: no node may have been made there on the plan's behalf.
    EXPECT_EQ(file->FirstNode(), nullptr);
}

TEST_F(LearningPlan, AnOutOfRangeUpdateChangesNothingAndTheFileStaysFinite)
{
    Linear* leaf = new Linear("Close", &agent, 1);
    agent.AddPlan(new RPlan("Root", RPlan::kChoice, leaf, &agent));
    RMemoryNode* node = leaf->MemoryNode();
    const double w[2] = {node->RewardWeights()[0], node->RewardWeights()[1]};
    // One bad feature spoils two updates. The first tick learns from it as the outcome and is
    // refused, and the selection made in that tick stores a prediction based on it, so the second
    // is refused although the feature is back to 4. Only the third has both sides in range.
    leaf->features[1] = -1e30;  // the log distance of two ships at one point
    testdebug::text.clear();
    Tick(5.0, 1.0);  // the features of the outcome are out of range
    EXPECT_NE(testdebug::text.find("LearningPlan::Learn: Close not updated"), std::string::npos) << testdebug::text;
    leaf->features[1] = 4.0;
    Tick(5.0, 1.0);  // the prediction it was chosen by came from them
    EXPECT_EQ(node->RewardWeights()[0], w[0]);
    EXPECT_EQ(node->RewardWeights()[1], w[1]);
    EXPECT_EQ(node->Updates(), 0);
    Tick(5.0, 1.0);
    EXPECT_EQ(node->Updates(), 1);
    // An ordinary step is 0.05 * 5 * 0.8 = 0.2, so a bound of 1.0 would expose any trace of the
    // huge feature.
    EXPECT_LT(std::fabs(node->RewardWeights()[1] - w[1]), 1.0);

    agent.Planner()->ClearRoot();
    agent.Reactor()->Clear();
    // Saving has to precede FreeAll, and the plans are gone before either. The node pointer is
    // dead afterwards, so the node is looked up again in a file that must be read back from the
    // database.
    RMemoryFile::SaveAll();
    RMemoryDirectory::FreeAll();
    RMemoryFile* back = RMemoryDirectory::GetOrCreate("frig")->GetOrCreateFile("frigcrui");
    const RMemoryNode* read = back->FindNode("Close", 2, 2);
    ASSERT_NE(read, nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(std::isfinite(read->RewardWeights()[i]));
        EXPECT_TRUE(std::isfinite(read->HarmWeights()[i]));
    }
}

TEST_F(LearningPlan, PrintActiveShowsThePlanItsMonitorAndTheChainBelow)
{
    Linear* leaf = new Linear("Strike", &agent, 3);
    agent.AddPlan(new RPlan("Root", RPlan::kChoice, leaf, &agent));
    testdebug::text.clear();
    leaf->PrintActive();
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the beginning of the text. The later parts are searched separately, leaving what lies
    // between them open.
    EXPECT_EQ(testdebug::text.rfind("Active part of learning plan\n  plan node (learning) ", 0), 0u) << testdebug::text;
    EXPECT_NE(testdebug::text.find(" Strike | Monitor "), std::string::npos) << testdebug::text;
    EXPECT_NE(testdebug::text.find(" IncorporateExternalRewardAndHarm\n"), std::string::npos) << testdebug::text;
}

TEST_F(LearningPlan, ChainHelpersSetParentsAndTakeOneReference)
{
    RPlan* a = new RPlan("A", &agent);
    RPlan* b = new RPlan("B", &agent);
    RPlan* holder = new RPlan("Holder", RPlan::kSequence, b, &agent);  // b's own reference and sibling link
    RPlan* top = new RPlan("Top", RPlan::kChoice, a, &agent);
    // Only the parent changes; no reference is taken. That shows below, where a has exactly two:
    // one from top and one from chooser.
    RPlan::SetParentOfChain(top->FirstChild(), holder);
    EXPECT_EQ(a->Parent(), holder);
    RPlan* chooser = new RPlan("Chooser", RPlan::kChoice, &agent);
    RPlan::AttachChildChain(chooser, a);
    EXPECT_EQ(chooser->FirstChild(), a);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(a->Parent(), chooser);
    // Deleting a parent gives back one reference, so a outlives chooser and goes with top, its
    // last holder. Neither a nor b may be deleted by hand.
    delete chooser;
    EXPECT_EQ(a->RefCount(), 1);
    delete top;
    delete holder;
}

}  // namespace
