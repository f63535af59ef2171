// The bridge station switcher: takes the player from the space view into the full-screen station
// screens (ids 1..9) and back, and owns what every station screen shares: the edge strips, the
// station-select strip, the Esc-aware key read, the ambient and slider sounds and the flags that
// tell the rest of the game that a station screen is up. Single-threaded module state.
#pragma once

#include <cstdint>

struct Region;
struct Resource;
struct Ship;

// Station ids; 0 is back to the space view.
enum StationId : int {
    kStationSpace = 0,
    kStationWeapons = 1,
    kStationEngineering = 2,
    kStationDamage = 3,
    kStationMedical = 4,
    kStationComm = 5,
    kStationSecurity = 6,
    kStationLibrary = 7,
    kStationScience = 8,
    kStationHelm = 9,
};

// The shared flags. Screens clear stationLeaveScreen as their input loop starts and return when it
// is set; stationEndLoop set as a screen returns ends the station loop instead of running
// stationCurrent; stationLeftForGood means the station ship was freed: screens stop at once and the
// bridge view is not restored. The in-game menus and the message history use them alike.
extern int stationCurrent;
extern uint8_t stationLeaveScreen;
extern uint8_t stationEndLoop;
extern int stationLeftForGood;
extern int stationScreenUp;
extern Ship* stationShip;

// Enter one station of the ship and return when the player is back in the space view.
void stationEnterWeapons(Ship* ship);
void stationEnterEngineering(Ship* ship);
void stationEnterDamage(Ship* ship);
void stationEnterMedical(Ship* ship);
void stationEnterComm(Ship* ship);
void stationEnterSecurity(Ship* ship);
void stationEnterLibrary(Ship* ship);
void stationEnterScience(Ship* ship);
void stationEnterHelm(Ship* ship);
// The station loop for the ship with stationCurrent set: runs screens until one returns with
// stationEndLoop set (or stationCurrent names none of the nine stations), then restores the space
// view.
void stationRun(Ship* ship);
// The loop's set-up and tear-down around its screens: the full-screen window and draw hooks, the
// pushed interface frame, the ship callbacks, the flags and the fire keys.
void stationLoopEnter(Ship* ship);
void stationLoopLeave(Ship* ship);
// The leaving without the station's sounds, for the other full-screen interfaces that take the
// screen the same way (dialog media, the message history).
void stationLoopRelease(Ship* ship);

int stationGetCurrent();
// The input read of every station screen; Esc (27) also asks to leave to the space view.
int stationGetKey();
// Leave to the space view; 1.
int stationRequestLeave();
// Leave because the station ship is gone; 1.
int stationLeaveForGood();
// 1 while a station screen is up (also while the in-game menu holds a screen session).
int stationScreenIsUp();
// The ship event callbacks the loop installs: a freed station ship ends it for good, a dead one
// ends it with the bridge view restored.
void stationShipDeleted(Ship* ship);
void stationShipDied(Ship* ship);

// The station screen contract around a screen's own devices: Begin clears the 3D view and the
// regions, pushes the palette, loads the backdrop (the station ship's race letter followed by
// `name`, as "%cmed.gfx" gives "tmed.gfx") into the whole window and adds the edge strips for
// station `id`. Ready draws the window and makes the base palette current once the screen's own
// devices are built; it also clears stationLeaveScreen. End removes the strips and value displays
// and restores the palette (popped unless the ship left for good).
void stationScreenBegin(Ship* ship, int id, const char* name);
// The same with the backdrop file named whole (screens whose pictures carry no race letter).
void stationScreenBeginFile(int id, const char* file);
void stationScreenReady();
void stationScreenEnd();

// The station ambient sound: one of 25 slots plays at a time; -1 stops it. sfxPlay's result.
int stationAmbientStart(int effectId, int slot);
void stationAmbientStop();
// The interface slider sound, its pitch (22050 Hz at 0 up to 27050 Hz at the full range; range 0
// changes nothing; returns whether it plays) and stop.
void stationSliderSoundStart();
int stationSliderSoundPitch(int value, int range);
void stationSliderSoundStop();
// The slider's sound, null until it first played.
struct Sound;
Sound* stationSliderSound();

// Functions run before the station-select strip opens and after it closes (null for none).
using StationHookFn = void (*)();
void stationSetSelectOpenHook(StationHookFn hook);
void stationSetSelectCloseHook(StationHookFn hook);

// Region callbacks of the edge strips and the leave callback that takes the event directly.
void stationNewStationCallback(Region* region, int value, int event);
void stationLeaveCallback(Region* region, int value, int event);
int stationLeaveOnRelease(int event);
// The station-select strip over the top of the current screen, current id highlighted; returns
// when the mouse leaves it, Esc is read or a station was picked.
void stationSelectScreen(int current);
int stationSelectButtonCallback(int id, int event);

// The six arrow buttons of screens with the star map or the object viewer: 0..3 spin (up, down,
// left, right) faster while held, 4 and 5 zoom in and out; a release stops.
int stationStarmapButton(int direction, int event);
int stationViewerButton(int direction, int event);

// The palette index of green (condition at least 0.75), yellow (at least 0.5) or red.
int stationConditionColour(const Resource* resource);
// The object viewer's draw hook for screens that draw nothing over the model (engineering, science).
void stationNoDraw();

// The in-game menu's screen session on the watched ship: opening clears stationLeftForGood, sets
// stationShip and the screen-up flag; closing forgets the ship and clears the flag.
void stationSessionOpen(Ship* ship);
void stationSessionClose();
Ship* stationWatchedShip();
// Why the watched ship is lost: kStationShipDied (it is no longer alive) and kStationShipDeleted
// (its record was freed); 0 while it is there.
constexpr int kStationShipDied = 1;
constexpr int kStationShipDeleted = 2;
int stationShipLost();
void stationClearShipLost();

// 1 while the developer cheat menu is shown; the station key that toggles it shows (1) or hides (0)
// it. Hidden at start.
int cheatMenuIsShown();
void cheatMenuShow(int shown);

// Back to the start-up state (tests and shut-down).
void stationReset();

// The engineering module's repair rates (engineering_rates.cpp): the player's ship takes the rates
// saved for it back, and saving stops while the observer replaces a dead player.
void engineerRestoreDCValues(Ship* ship);
void engineeringShipReplaced();
