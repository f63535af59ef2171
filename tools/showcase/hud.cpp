#include "tools/showcase/hud.h"

#include "game/station/hud.h"
#include "game/station/hud_timers.h"
#include "game/station/letterbox.h"

namespace {

constexpr double kSequenceSeconds = 4.0;
bool g_sequence = false;

}  // namespace

void showcaseHudStart()
{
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
        // The message box comes once the letterbox has gone: its title would stand on the box.
        hudMessageAdd("Helm", "Holding station by the beacon. The gate reads clear on every band.", 30.0f, 1);
        // Interference after the sequence, as a nebula would bring (it flickers).
        hudSetStaticLevel(0.75f);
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
