// The plan that holds a ship where it is: one process that waits, here without end.
#pragma once

#include "game/ai/core/ria.h"

class WaitPlan : public RPlan {
public:
    // Waits without end.
    explicit WaitPlan(RIA* agent);
    // Waits while searching for an enemy within the distance (and half of it).
    WaitPlan(RIA* agent, double searchDistance);
    RProcess* CreateProcess() override;

    // 0 for the endless wait.
    double SearchDistance() const { return searchDistance_; }

private:
    double searchDistance_ = 0.0;
};
