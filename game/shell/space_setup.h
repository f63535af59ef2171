// Entering and leaving space: sets up what space needs (ship module, world objects, the null ship,
// effects, location) with the loading bar, and frees it all again in order. Owns the null-ship-made
// flag. Called by the ship, network and script code; shut-down leaves space too.
#pragma once

// Sets space up; while in space only the loading bar moves (to 1.0).
void mainSetupSpace();
// 1 when already in space; otherwise sets space up and returns 0 (a network game: the network
// layer's queue result).
int mainEnterSpace();
// Frees everything space set up; nothing outside space. The in-space flag is the shell's
// (mainInSpace).
void mainLeaveSpace();

// The null ship: made once (start-up or the first set-up after a leave), forgotten by a leave.
int mainNullShipMade();
void mainMakeNullShip();
// Clears the flag, forgets the edited ship and frees the debris boxes.
void mainForgetNullShip();
