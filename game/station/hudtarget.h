// The HUD's target displays: the pip box that the target's picture is drawn into and the ship
// information panels. The panels draw nothing yet.
#pragma once

#include <cstdint>

struct Ship;

// The target picture box in screen pixels, inside the player's bridge-screen picture-in-picture
// region; all zero when the HUD does not show it (no target ship, gunnery view, pip switched off,
// blind scanners, the target seen below sensor level 0.5, or no such region).
void hudGetPipBox(int* x, int* y, int* w, int* h);
// Draws the own (mode 0) or target (mode 1) panel of the ship into the region; the redraw flag.
int hudDrawTargetInfo(Ship* ship, uint8_t* buffer, int x, int y, int w, int h, int mode);
// A distance as the panels write it: below 100000 in "k", below 100000000 in thousands with
// "mk", else in millions with "bk" (whole numbers).
void hudDistanceText(char* out, int size, double d);
