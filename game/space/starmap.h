// The 3D star map of the helm and science screens and the lobby's ship display. Only its camera
// controls and its region exist so far: the spin rates, the zoom and the rectangle it is open in,
// kept for the map to read once it draws.
#pragma once

struct Ship;

using StarmapDrawFn = void (*)();

// Opens the map in a rectangle of the current window, centred on a ship or (null) on the system.
void starmapOpen(Ship* centre, int x, int y, int width, int height, StarmapDrawFn draw);
void starmapClose();
// 1 while open; the rectangle (x, y, width, height) it was opened in.
int starmapIsOpen();
void starmapGetRect(int rect[4]);

void starmapSetSpin(float x, float y);
void starmapGetSpin(float* x, float* y);
// Scales the camera distance by 1 - step.
void starmapZoomBy(float step);
void starmapSetZoom(float factor);
// The camera distance factor (1 at start).
float starmapGetZoom();
void starmapReset();
