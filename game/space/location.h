// Where the player is: the current sector and star system, as the world objects and the other
// star-system users read it. Set by the star-system code when it enters a system; forgotten when
// space is set up or left, after which no system is current.
#pragma once

struct SpaceLocation {
    int quadrant[3];
    int sector[3];
    int system[3];
};

// Quadrant (0, 0, 0); sector each masked to 0-3, system each to 0-31.
void spaceGetCurrentLocation(int quadrant[3], int sector[3], int system[3]);
void spaceSetCurrentLocation(const int sector[3], const int system[3]);
// Back to sector and system (0, 0, 0).
void spaceResetLocation();
// Every triple -1: no system is current.
void spaceForgetLocation();
// As spaceForgetLocation, with the current viewport's clear colour and the ambient colour black.
void spaceLeaveLocation();
// 1 when the triples are the current system's; 0 while no system is current.
int spaceIsCurrentSystem(const int quadrant[3], const int sector[3], const int system[3]);
// Steps an object's system by step (each -1, 0, +1), carrying 0-31 into the sector and 0-3 into
// the quadrant.
void spaceLoadAdjacentSystem(const int step[3], int system[3], int sector[3], int quadrant[3]);
