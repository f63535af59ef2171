// Entering and leaving space: sets up what space needs (ship module, world objects, the null ship,
// effects, location) with the loading bar, and frees it all again in order. Owns the null-ship-made
// flag. Called by the ship, network and script code; shut-down leaves space too.
#pragma once

#include "game/base/driver.h"

// Sets space up; while in space only the loading bar moves (to 1.0).
void mainSetupSpace();
// 1 when already in space; otherwise sets space up and returns 0 (a network game: the network
// layer's queue result). The subsystems call it as mainEnterSpace (game/base/driver.h).
int spaceSetupEnter();
// Frees everything space set up; nothing outside space. The subsystems call it as
// mainLeaveSpace; the in-space flag is mainInSpace.
void spaceSetupLeave();

// The null ship: made once (start-up or the first set-up after a leave), forgotten by a leave.
int mainNullShipMade();
void mainMakeNullShip();
// Clears the flag, forgets the edited ship and frees the debris boxes.
void mainForgetNullShip();
