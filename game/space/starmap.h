// The 3D star map of the helm and science screens. Only its camera controls exist so far: the
// spin rates and the zoom, kept for the map to read once it draws.
#pragma once

void starmapSetSpin(float x, float y);
void starmapGetSpin(float* x, float* y);
// Scales the camera distance by 1 - step.
void starmapZoomBy(float step);
void starmapSetZoom(float factor);
// The camera distance factor (1 at start).
float starmapGetZoom();
void starmapReset();
