// The bridge station switcher as the shell sees it.
#pragma once

// 1 while a station screen is up.
int stationScreenIsUp();

struct Ship;

// 1 while the developer cheat menu is shown; the station key that toggles it shows (1) or hides (0)
// it. Hidden at start.
int cheatMenuIsShown();
void cheatMenuShow(int shown);
// Enters the Helm station of the ship; no station screens exist yet.
void stationEnterHelm(Ship* ship);
