#include "game/ai/tasks/timedprocs.h"

#include "game/base/clock.h"

namespace {

// N is read on every step, so a plan that raises it while the wait runs extends the wait.
uint32_t limitMs(const RProcess* process)
{
    const RRSVar* cell = process->Inputs() != nullptr ? process->Inputs()->Slot(0) : nullptr;
    double seconds = 0.0;
    if (cell != nullptr) {
        seconds = cell->type == RRSVar::kDouble ? cell->value.d
                  : cell->type == RRSVar::kInt  ? static_cast<double>(cell->value.i)
                                                : 0.0;
    }
    const double ms = seconds * 1000.0;
    // Truncated toward zero; a negative or non-finite wait is no wait.
    if (!(ms > 0.0)) {
        return 0;
    }
    return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

// The clock stands still while the game is paused; one that ran backwards gives a huge unsigned
// elapsed time and ends the wait at once.
bool timeIsUp(const RProcess* process, uint32_t& startMs, bool first)
{
    const uint32_t now = timeGetMs();
    if (first) {
        startMs = now;
    }
    return now - startMs >= limitMs(process);
}

}  // namespace

SucceedAfterWaitingNSeconds::SucceedAfterWaitingNSeconds(RRSVar* seconds)
    : RProcess("SucceedAfterWaitingNSeconds", nullptr, new RRSVarList(seconds), nullptr, nullptr)
{
}

SucceedAfterWaitingNSeconds::~SucceedAfterWaitingNSeconds() = default;

int16_t SucceedAfterWaitingNSeconds::Execute()
{
    return timeIsUp(this, startMs_, State() == NOT_STARTED) ? SUCCEEDED : RUNNING;
}

FailAfterWaitingNSeconds::FailAfterWaitingNSeconds(RRSVar* seconds)
    : RProcess("FailAfterWaitingNSeconds", nullptr, new RRSVarList(seconds), nullptr, nullptr)
{
}

FailAfterWaitingNSeconds::~FailAfterWaitingNSeconds() = default;

int16_t FailAfterWaitingNSeconds::Execute()
{
    return timeIsUp(this, startMs_, State() == NOT_STARTED) ? FAILED : RUNNING;
}
