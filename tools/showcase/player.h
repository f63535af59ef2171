// The showcase's player: the warship becomes the player's ship, seen from the external camera,
// and targets the escort; the other demo ships are hostile so that the automatic targeting picks
// the next one when the escort dies.
#pragma once

struct Ship;

// Right after the warship is loaded (entering space with it).
void showcasePlayerStart(Ship* warship);
// Once the other demo ships are placed.
void showcasePlayerTargets(Ship* warship);
// Once per showcase tick: the escort's staged death. At frame 300 its death sequence starts; the lines
// printed tell when it is a wreck and which hostile the automatic targeting picks next.
void showcasePlayerTick(Ship* warship, double t);
