// The plan that holds a ship where it is: one process that waits, here without end.
#pragma once

#include "game/ai/core/ria.h"

class WaitPlan : public RPlan {
public:
    // Waits without end.
    explicit WaitPlan(RIA* agent);
    RProcess* CreateProcess() override;
};
