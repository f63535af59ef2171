// Detail levels and radar blips of the ship drawing pass.
#pragma once

#include <cstdint>

struct Ship;

constexpr int kShipMaxBlips = 256;

struct ShipBlip {
    float position[3];
    int colour;
    float size;
};

// The "StarshipLODRange" factor multiplying every switch range (1.0 by default).
void shipSetLODRange(float factor);
float shipGetLODRange();
// The subtargeting-brackets setting of the option pages (1 at start).
int shipGetSubtargetBrackets();
void shipSetSubtargetBrackets(int on);
// The level for a camera distance: the largest-range level whose range x factor the distance
// reaches; -1 when none does (the current level stays).
int shipSelectDetailLevel(const Ship* ship, float distance);
// Switches the ship's animated model to that level, keeping the state and frame; 1 on a switch.
int shipUseDetailLevel(Ship* ship, int level);

// The blip colour: relationship 0 friendly, 1 neutral, 2 hostile (any other reads as neutral);
// a cloaked ship shows it only in the on-phase of its blink.
int shipBlipColour(int relationship, int isTarget, int alwaysDetectable, float sensorLevel, int cloaked, int blinkOn);
void shipBlipsClear();
// Adds a blip; 0 when the table is full (the blip is dropped with a debug line).
int shipBlipAdd(const float position[3], int colour, float size);
int shipBlipCount();
const ShipBlip* shipBlips();
