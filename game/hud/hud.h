// The in-flight HUD as the render frame reaches it: the magnification level of the 3D view, the
// layout per race, the HUD picture slots, letterbox mode and the overlay draws. No layout file is
// loaded yet, so no slot is shown, letterbox mode is off and the overlays draw nothing.
#pragma once

struct Ship;

constexpr int kHudSlots = 13;

// Level 2 (field of view 0.877028), the level a new 3D view starts with.
void hudMagnifyReset();
int hudMagnifyLevel();
void hudSelectForRace(Ship* ship);
int hudSlotVisible(int slot);
int letterboxIsActive();
void hudMessagesDraw();
void hudDrawOverlay();
