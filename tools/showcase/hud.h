// The showcase's HUD staging (--hud): a timed message in the HUD's message box and a letterbox
// sequence with its title, typed stardate and dialog, until the bridge scripts drive them.
#pragma once

void showcaseHudStart();
// Ends the letterbox sequence once it has run its course (seconds of wall-clock time).
void showcaseHudTick(double seconds);
void showcaseHudStop();
