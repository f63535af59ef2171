// The in-flight HUD as the render frame and the shell reach it: the magnification level of the 3D
// view, the layout per race, the HUD picture slots, letterbox mode, the overlay draws and the timed
// messages. No layout file is loaded yet, so no slot is shown, letterbox mode is off, the overlays
// draw nothing and there is never a timed message.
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
// Empties the polygon lists of the 13 HUD picture slots.
void hudClearSlots();
// Removes every timed on-screen message and stops their sounds.
void hudMessagesClear(int a, int b);
