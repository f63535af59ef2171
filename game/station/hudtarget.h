// The HUD's target displays: the pip box that the target's picture is drawn into, the ship
// information panels and the targeting overlays of the reticle region.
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
// The speed line of a panel: above 10000 the ship is in warp, "Warp N" with N its warp factor's
// whole part (at least 1); else the speed in k per second (negative backward), with the reading
// noise of sensor level L.
void hudSpeedText(char* out, int size, const Ship* ship, float level);

// The reticle block of the reticle region at (x, y): picture 22, the zoom label, the blinking
// collision warning, the brackets closing in on a ship target over the first quarter second
// (slot 3 when bank 1 reaches it, 8 for bank 0, else 7; the heavy banks' overlay in slot 4), and
// direction frames toward the target when it is not straight ahead and toward a colliding or
// tractor-linked ship off screen. The caller holds the render lock.
void hudDrawTargetReticle(Ship* ship, int x, int y);
// Direction frame 0..35 by the camera-space direction's angle in the view plane (angle 0 is frame
// 27), drawn 43 x 43 at (x, y) unless slot is 0; returns the frame.
int hudDrawDirectionReticle(const float direction[3], int x, int y, int slot);
// Rotating frame 0..14 by the direction's angle from the view axis; 15 (straight behind) draws
// nothing. Returns the frame.
int hudDrawDepthReticle(const float direction[3], int x, int y, int slot);
// Three-pixel corner marks of a box in slot 7; nothing for a box reaching within 6 pixels of the
// view's edge.
void hudDrawCornerBrackets(int left, int top, int right, int bottom);
// 1 when the other ship's last screen box is valid and clear of the top-left or bottom-right
// edge, 0 otherwise or when either ship is missing.
int hudShipOnScreen(const Ship* ship, const Ship* other);
// 1 when the flag is set and the ship's screen box holds the view's centre.
int hudBoxCoversCentre(int flag, const Ship* ship);
