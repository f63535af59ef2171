// Leaf processes that end a branch after a fixed time on the game clock: plans set one beside a
// manoeuvre so a manoeuvre that takes too long counts as done or as failed.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

// Input 0: N seconds (double; missing counts 0). SUCCEEDED once N seconds have passed.
class SucceedAfterWaitingNSeconds : public RProcess {
public:
    explicit SucceedAfterWaitingNSeconds(RRSVar* seconds);
    ~SucceedAfterWaitingNSeconds() override;
    int16_t Execute() override;

private:
    uint32_t startMs_ = 0;
};

// As SucceedAfterWaitingNSeconds, ending FAILED.
class FailAfterWaitingNSeconds : public RProcess {
public:
    explicit FailAfterWaitingNSeconds(RRSVar* seconds);
    ~FailAfterWaitingNSeconds() override;
    int16_t Execute() override;

private:
    uint32_t startMs_ = 0;
};
