// Ship learning plans: learning plans whose reward and harm estimates are linear in one vector of
// 75 features of the agent's ship and its target (system conditions, how the target faces the
// ship, their distance, their power), and whose experience is the damage worth the target lost
// (reward) and the own ship lost (harm). The plan library's ship plans derive from it. No state.
#pragma once

#include <cstdint>

#include "game/ai/core/ria_learning.h"

struct Ship;

class ShipLearningPlan : public LearningPlan {
public:
    static constexpr int32_t kFeatures = 75;

    ShipLearningPlan(const char* name, int32_t type, RIA* agent);

    // All six do nothing (estimates 0) without a ship, with a target that is missing, dead or
    // hidden.
    double RewardEstimate() override;
    double HarmEstimate() override;
    void StartReward() override;
    void AccumulateReward() override;
    void StartHarm() override;
    void AccumulateHarm() override;

private:
    // The agent's ship and target when the six may work.
    bool Ships(Ship*& own, Ship*& target) const;
    // Sets (start) or adds to the sum the damage worth the own ship or the target lost.
    void Tally(double& sum, bool ownShip, bool start) const;
};

// Computes the 75 features of own against target into features (when given) and returns their
// sum weighted by weights. Fewer than 75 weights: reported, 0.
double ShipLearningFeatures(Ship* own, Ship* target, int32_t count, const double* weights, double* features);
