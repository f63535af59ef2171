/*
 * Runs a tractor beam, one boarding action and a collision warning count from a single tick
 * function. Each tick looks the escort up again and does nothing more without it. The counters
 * build up over the ticks, and the report prints them with the state at that moment.
 */
#include "tools/showcase/tractor.h"

#include <cstdio>
#include <strings.h>

#include "game/ai/motion/rmotion_forces.h"
#include "game/ship/resource/marines.h"
#include "game/ship/ship.h"
#include "game/ship/ship_collision.h"
#include "game/ship/tractor.h"

namespace {

constexpr double kBoardingAt = 0.5;
constexpr int kBoardingParty = 10;

bool g_boarding = false;
int g_locks = 0;
int g_warningFrames = 0;
Ship* g_escort = nullptr;

// The name matches in either case, but a ship without a model or no longer alive is passed over,
// so the result can be null.
Ship* escort()
{
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (strcasecmp(s->name, "TVS Kite") == 0 && s->model != nullptr && shipIsAlive(s) != 0) {
            return s;
        }
    }
    return nullptr;
}

}  // namespace

void showcaseTractor(Ship* warship, double t)
{
    g_escort = escort();
    if (warship == nullptr || g_escort == nullptr) {
        return;
    }
    // A lock as a script makes it: at once, whenever the escort is in reach and free.
    if (warship->tractorTarget == nullptr && g_escort->tractoredBy == nullptr &&
        TractorRangeFactor(warship, g_escort) > 0.0 && tractorBeamCreate(warship, g_escort, nullptr) != nullptr) {
        // Counts created beams, not ticks under tow: while the warship has a tractor target the
        // condition stops at its first test.
        ++g_locks;
    }
    // The flag is set only once the warship has security, so a later tick can still start the
    // boarding.
    if (!g_boarding && t >= kBoardingAt && warship->security != nullptr) {
        g_boarding = true;
        marinesStartBoarding(warship->security, kBoardingParty);
        std::printf("showcase: %s sends %d marines to %s\n", warship->name, kBoardingParty, g_escort->name);
    }
    if (shipGetPredictedCollider() != nullptr) {
        ++g_warningFrames;
    }
    static bool held = false;
    // Prints on a change only: states none, held, held, none over four ticks give one locked and
    // one released line.
    if (held != (warship->tractorTarget != nullptr)) {
        held = !held;
        std::printf("showcase: %.1f s: tractor %s, reach %.2f\n", t, held ? "locked" : "released",
                    TractorRangeFactor(warship, g_escort));
    }
}

void showcaseTractorReport()
{
    const int aboard = g_escort != nullptr ? shipGetPeople(g_escort, 3, 4) : 0;
    const TractorBeam* beam = tractorFirstBeam();
    std::printf("showcase: tractor locks %d (beam %s, %s), marines aboard the escort %d, collision warning in %d "
                "frames\n",
                g_locks, beam != nullptr ? "holding" : "none", beam != nullptr && beam->model != nullptr ? "drawn" : "no model",
                aboard, g_warningFrames);
}
