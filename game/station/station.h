// The bridge station switcher as the shell sees it.
#pragma once

struct Ship;

// 1 while a station screen is up (also while the in-game menu holds a screen session).
int stationScreenIsUp();

// A screen session of the station framework on a watched ship: opening clears the lost flags,
// watches the ship and sets the screen-up flag; closing forgets the ship and clears the flag.
void stationSessionOpen(Ship* ship);
void stationSessionClose();
Ship* stationWatchedShip();
// Asks the station loop to return to the space view; the loop reads and clears the request.
void stationRequestLeave();
int stationTakeLeaveRequest();
// Why the watched ship is lost: kStationShipDied (it is no longer alive) and kStationShipDeleted
// (its record is about to be freed); 0 while it is there.
constexpr int kStationShipDied = 1;
constexpr int kStationShipDeleted = 2;
int stationShipLost();
void stationClearShipLost();
// The ship code reports a ship it frees; the watched one marks the session lost.
void stationShipDeleted(Ship* ship);

// 1 while the developer cheat menu is shown; the station key that toggles it shows (1) or hides (0)
// it. Hidden at start.
int cheatMenuIsShown();
void cheatMenuShow(int shown);
// Enters the Helm station of the ship; no station screens exist yet.
void stationEnterHelm(Ship* ship);
