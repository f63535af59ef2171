// Asteroid belts as the frame reaches them. No star system is loaded yet, so there are no belts.
#pragma once

// Per-frame pass over the current system's belts (draws them).
void beltUpdateAll();
void beltDrawRocks();
