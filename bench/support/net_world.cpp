/*
 * Keeps a quiet local session with ship AIs running for as long as the object lives; the
 * destructor ends the session before freeing the ships.
 */
#include "bench/support/net_world.h"

#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/ship_ais.h"
#include "game/qvnet/session.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"

namespace {

int quiet(const char*)
{
    return 0;
}

}  // namespace

BenchNetWorld::BenchNetWorld() : previous_(debug_get_output())
{
    debug_set_output(quiet);
    RMathReset();
    InitShipAIs();
    netStartLocalSession(0);
}

BenchNetWorld::~BenchNetWorld()
{
    netEndLocalSession();
    shipFreeAll();
    shipReleaseFreed();
    ShutdownShipAIs();
    shipClearCallbacks();
    RMotionReset();
    // Comes last, so the teardown above stays quiet.
    debug_set_output(previous_);
}
