// Learning plans: plan nodes whose value for their parent's choice is learned. Each predicts a
// reward and a harm as weighted sums of a feature vector, the weights living in the memory node
// named after the plan in the agent's memory file; while selected it accumulates what happens, and
// when it finishes under a choice it moves the weights toward the outcome. Global state: the list
// of live learning plans (a shared memory node is freed only when none of them holds it).
#pragma once

#include <cstdint>

#include "game/ai/core/ria.h"

class RMemoryNode;

class LearningPlan : public RPlan {
public:
    static constexpr double kLearningRate = 0.05;
    static constexpr uint32_t kSelected = 1;  // selected and not yet learned
    // The estimate the plan was last valued by came from features out of range: nothing to learn
    // from.
    static constexpr uint32_t kEstimateUnusable = 2;

    // Throws MemoryExhausted when either feature array cannot be had (neither is kept).
    LearningPlan(const char* name, int32_t type, RIA* agent, int32_t nReward, int32_t nHarm);
    ~LearningPlan() override;

    // reward weight x RewardEstimate - harm weight x HarmEstimate; both estimates are kept.
    double EstimateValue() override;
    // Starts the monitor that counts the agent's external reward and harm, starts both sums.
    void OnSelected() override;
    // Moves the weights toward what happened; only under a choice and with learning on.
    void Learn() override;
    void PrintActive() override;
    // Learn, then stop the plan's process and its monitor.
    void Deactivate() override;

    virtual int32_t Spare8() { return 0; }
    virtual int32_t Spare9() { return 0; }
    // The base estimates are 1.0; a subclass fills its feature array and weighs it.
    virtual double RewardEstimate() { return 1.0; }
    virtual double HarmEstimate() { return 1.0; }
    virtual void StartReward() { rewardAccumulated_ = 0.0; }
    virtual void AccumulateReward() {}
    virtual void StartHarm() { harmAccumulated_ = 0.0; }
    virtual void AccumulateHarm() {}

    // This plan's node of the agent's memory file, made with random weights when missing; none
    // while the agent has no memory file.
    RMemoryNode* GetMemoryNode();
    // The node's weight arrays after making sure the node is this plan's; none without a node.
    double* RewardWeights();
    double* HarmWeights();
    void RemoveMonitor();
    bool IsLearningOn() const;

    // Called by the monitor every tick while the plan is active.
    void AddExternal(double reward, double harm)
    {
        rewardAccumulated_ += reward;
        harmAccumulated_ += harm;
    }

    RMemoryNode* MemoryNode() const { return memoryNode_; }
    int32_t RewardCount() const { return nReward_; }
    int32_t HarmCount() const { return nHarm_; }
    const double* RewardFeatures() const { return rewardFeatures_; }
    const double* HarmFeatures() const { return harmFeatures_; }
    RProcess* Monitor() const { return monitor_; }
    double RewardAccumulated() const { return rewardAccumulated_; }
    double HarmAccumulated() const { return harmAccumulated_; }
    double RewardEstimateKept() const { return rewardEstimate_; }
    double HarmEstimateKept() const { return harmEstimate_; }
    uint32_t LearningFlags() const { return learningFlags_; }

protected:
    // Lets go of a node that is not this plan's (freeing it when no plan holds it any more) and
    // takes the matching one.
    void EnsureOwnNode();

    RMemoryNode* memoryNode_ = nullptr;  // its file owns it
    int32_t nReward_ = 0;
    double* rewardFeatures_ = nullptr;
    int32_t nHarm_ = 0;
    double* harmFeatures_ = nullptr;
    RProcess* monitor_ = nullptr;  // in the agent's reactor
    double rewardAccumulated_ = 0.0;
    double harmAccumulated_ = 0.0;
    double rewardEstimate_ = 0.0;
    double harmEstimate_ = 0.0;
    double learningRate_ = kLearningRate;
    uint32_t learningFlags_ = 0;

private:
    LearningPlan* learningNext_ = nullptr;
    LearningPlan* learningPrev_ = nullptr;
};

// The monitor of a selected learning plan: adds the agent's external reward and harm of every
// tick to the plan's sums. Input: one object cell holding the plan. Never ends by itself.
class IncorporateExternalRewardAndHarm : public RProcess {
public:
    explicit IncorporateExternalRewardAndHarm(RRSVarList* inputs);
    int16_t Execute() override;

private:
    // The plan of the input cell, taken once.
    LearningPlan* plan_ = nullptr;
};
