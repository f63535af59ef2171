// Where the game is: the current star system (spaceCurrentLocation, galaxy.h), making a location
// current with its leave and enter procedures, building a QV system's bodies into the world
// (ships, belts, atmospheres, nebulae, backdrops), and finding places by system name. The
// shell forgets the location when space is set up and clears it when space is left.
#pragma once

// Quadrant (0, 0, 0); sector each masked to 0-3, system each to 0-31.
void spaceGetCurrentLocation(int quadrant[3], int sector[3], int system[3]);
// Stores a location as current without building or running anything (the editor and tests).
void spaceSetCurrentLocation(const int sector[3], const int system[3]);
// Every value -1, then loads the location whose nine values are 0.
void spaceResetLocation();
// Every value -1: no system is current.
void spaceForgetLocation();
// As spaceForgetLocation, with the current viewport's clear colour and the ambient colour black.
void spaceClearLocation();
// 1 when two places are one: the three values each of quadrant, sector and system equal. Every
// "is it in that place" question (a ship against the current system, a cloud's system, a shot's
// sector and system, another ship) is this one; it is inline because the per-frame passes ask it
// of every ship for every shot.
inline int spaceIsSamePlace(const int quadrant[3], const int sector[3], const int system[3], const int otherQuadrant[3],
                            const int otherSector[3], const int otherSystem[3])
{
    for (int i = 0; i < 3; ++i) {
        if (quadrant[i] != otherQuadrant[i] || sector[i] != otherSector[i] || system[i] != otherSystem[i]) {
            return 0;
        }
    }
    return 1;
}

// 1 when the three, six or nine values equal the current location's exactly.
int spaceIsCurrentQuadrant(const int quadrant[3]);
int spaceIsCurrentSector(const int quadrant[3], const int sector[3]);
int spaceIsCurrentSystem(const int quadrant[3], const int sector[3], const int system[3]);

// Makes a location current: the old system's leave procedure, the new system's bodies when not
// built, its enter procedure; a system without its own procedure runs the default one
// (spaceSetDefaultEnterCall, galaxy.h). Loading the current location again does nothing.
void spaceLoadSystem(const int quadrant[3], const int sector[3], const int system[3]);
// Builds the bodies of QV system row (once; again only after spaceUnloadBodies).
void spaceLoadBodies(int row);
// Builds the bodies of the location's QV system, if any; the current location stays.
void spaceLoadBodiesAt(const int quadrant[3], const int sector[3], const int system[3]);
// Steps an object's system by delta (whole systems per axis), carrying 0-31 into the sector and
// 0-3 into the quadrant, then builds the bodies of the system reached.
void spaceLoadAdjacentSystem(const int delta[3], int system[3], int sector[3], int quadrant[3]);
// The row whose bodies were built last; -1 for none.
int spaceCurrentQVRow();
void spaceSetCurrentQVRow(int row);

// Makes current the QV system of that name, else the catalogued one; 0 when neither exists.
int spaceSetPositionByName(const char* name);
// Location of the named QV system, else of the catalogued one (quadrant 0, masked); 0 and the
// outputs untouched when neither exists.
int spaceGetPositionByName(const char* name, int quadrant[3], int sector[3], int system[3]);
// Position of a body of the current system (-1 for its last body), z lowered by ten times its
// ship's radius; a zero vector when it cannot be found.
void spaceGetQVBodyPosition(const int quadrant[3], const int sector[3], const int system[3], int body, float out[3]);
