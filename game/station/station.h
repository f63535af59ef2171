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

// The engineering station: restores the damage-control shares it keeps for the player's ship
// (none are kept yet), and hears that the player's ship is about to be replaced.
void engineerRestoreDCValues(Ship* ship);
void engineeringShipReplaced();
// Asks the station loop to leave its screen; nothing while no screen is up.
void stationRequestLeave(Ship* ship);
