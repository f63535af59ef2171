// The weapons station (station 1): the fire mode given to the gunners, bore-sight or automatic
// aiming, the gunnery chair, the target filter, stepping and locking targets, the weapon banks
// with their mounts and overload levels, the cloak indicator and the tractor beam's power
// (weapons.cpp); the target viewer, the subsystem list picking the sub-target, the two shield
// panels, the mount indicators and the input loop (weapons_displays.cpp). The station loop runs
// weaponsScreen; its state lives while the screen runs.
#pragma once

#include "game/station/picture.h"

struct ListDevice;
struct Resource;
struct ScrollDevice;
struct Ship;

// Rows of the bank area: "Shields" and weapon banks 0, 1, 2 and 4, each when the ship has it.
constexpr int kWeaponsRows = 6;
// Mounts shown per row: one column each (F, A, P, S, D, V); mounts after the sixth are not listed.
constexpr int kWeaponsMountColumns = 6;
// Items of the subsystem list.
constexpr int kWeaponsListItems = 10;

struct WeaponsState {
    Ship* ship = nullptr;
    Ship* viewed = nullptr;  // the ship shown in the viewer: the station ship or its target
    bool viewerUp = false;
    Resource* rows[kWeaponsRows + 1] = {};  // null-ended
    int rowCount = 0;
    int openRow = -1;  // the row whose mount panel is open, -1 none
    bool firstIsShields = false;
    bool openIsShields = false;
    int mountMode[kWeaponsMountColumns] = {};   // 0 off, 1 charge, 2 overload
    int mountLevel[kWeaponsMountColumns] = {};  // 0..7: "110%" .. "200%"
    bool tractorEnabled = false;
    ScrollDevice* tractor = nullptr;
    double generation = 0.0;  // the ship's total generation, taken at set-up
    Picture sheet{};
    int altFonts = 0;
    ListDevice* list = nullptr;
    const char* itemNames[kWeaponsListItems] = {};
    float itemConditions[kWeaponsListItems] = {};
    Resource* itemResources[kWeaponsListItems] = {};
    int itemCount = 0;
    double lastRefresh = 0.0;  // system seconds
};

WeaponsState& weaponsState();

void weaponsScreen(Ship* ship);

// ---- Controls ----

// Set-up steps on the station ship of the state.
void weaponsAddButtons();
void weaponsAddTractor();
void weaponsAddCloak();
void weaponsAddBankRows();
// Button callbacks (event 0 press, 1 release): the mode panel's values 101..121, the tractor's
// 109 (on) and 110 (focus), a bank row's on and expand buttons, and the open panel's mount mode
// and level buttons.
int weaponsModeButton(int value, int event);
int weaponsTractorButton(int value, int event);
int weaponsBankOnButton(int row, int event);
int weaponsExpandButton(int row, int event);
int weaponsMountModeButton(int mount, int event);
int weaponsMountLevelButton(int mount, int event);
// The tractor slider's change and erase functions.
void weaponsTractorChange(int position);
void weaponsTractorErase(int x, int y, int w, int h);
// The level index 0..7 of a mount of the open row, and its two buttons drawn afresh.
int weaponsLevelOf(int mount);
void weaponsDrawMountMode(int mount);
void weaponsDrawMountLevel(int mount);
// The mount resource of the open row, null when there is none.
Resource* weaponsOpenMount(int mount);

// ---- Displays ----

void weaponsOpenViewer(Ship* object);
void weaponsViewerClear();
void weaponsViewerPause();
void weaponsViewerResume();
void weaponsBuildList();
void weaponsFillSubsystems();
int weaponsDrawSubsystem(int windowId, const char* name, int w, int heightLeft, int x, int y, int colour, int flags,
                         int index);
void weaponsSubsystemSelect(int index);
// Follows the station ship's target with the viewer (one pass of the loop's step 3).
void weaponsFollowTarget();
// Turns the viewer to show the target as seen from the station ship, and draws it.
void weaponsDrawViewer();
void weaponsUpdate();
void weaponsTargetPanel(Ship* ship);
void weaponsOwnPanel();
// The indicator column (0 off, 1..3 rising power) of a mount's power fraction on a row.
int weaponsIndicator(float fraction, bool shieldsRow);
void weaponsTearDown();

// Shared drawing helpers of the two files.
void weaponsPrint(const char* text, int x, int y, int w, int h, int align, float r, float g, float b, int font);
void weaponsFlush(int x, int y, int w, int h);
// A HUD picture (hudGetPicture) or a run-length silhouette through the palette's shade row of the
// colour (5-bit components) at (x, y) of the window, when it fits there.
void weaponsDrawShaded(const uint8_t* rle, int w, int h, int x, int y, int colour);
// A ship's switched-on shield facings (HUD pictures of the six slots, in the order fore, aft,
// port, starboard, top, bottom) and its radar silhouette, through the panels' shade row.
void weaponsDrawFacings(const Ship* s, const int pictures[6], int x, int y);
void weaponsDrawSilhouette(const Ship* s, int x, int y);
