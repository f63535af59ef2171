#include "tools/showcase/hud.h"

#include "game/station/hud.h"
#include "game/station/hud_timers.h"
#include "game/station/letterbox.h"

namespace {

constexpr double kSequenceSeconds = 8.0;
bool g_sequence = false;

}  // namespace

void showcaseHudStart()
{
    hudMessageAdd("Helm", "Holding station by the beacon. The gate reads clear on every band.", 30.0f, 1);
    letterboxStart();
    letterboxFadeIn(1.5, 0.0f, 0.0f, 0.0f);
    letterboxSetTitle("THE VORNHALL FRONTIER", nullptr, kSequenceSeconds, 0);
    letterboxSetStardate("Stardate 2471.36", nullptr, kSequenceSeconds, 0);
    letterboxSetDialog("Captain, the patrol is yours. Take her out past the gate and report anything that moves.",
                       nullptr, kSequenceSeconds, nullptr, 0);
    g_sequence = true;
}

void showcaseHudTick(double seconds)
{
    if (g_sequence && seconds > kSequenceSeconds) {
        letterboxStop();
        // Interference after the sequence, as a nebula would bring.
        hudSetStaticLevel(0.25f);
        g_sequence = false;
    }
}

void showcaseHudStop()
{
    letterboxStop();
    hudSetStaticLevel(0.0f);
    hudMessagesFree();
    g_sequence = false;
}
