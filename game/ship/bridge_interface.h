// The bridge interface at run time as far as the flight view needs it: setting up the regions of
// a screen being shown and drawing the player's current screen regions (radar scope, damage
// icons, picture-in-picture boxes, HUD border) over the 3D view every rendered frame.
#pragma once

#include <cstdint>

struct BridgeScreen;
struct InterfaceRegion;

// Sets up a screen being shown: its last region that may show the radar becomes the radar region
// (none without one), and every region whose current mode is 0 takes the lowest bit of its valid
// modes. Null does nothing.
void shipEnterScreen(BridgeScreen* screen);
// Frees what shipEnterScreen loaded: movie sprites close (index -1, restart dropped), animation buttons,
// the region pictures and options go. Null does nothing.
void shipLeaveScreen(BridgeScreen* screen);
// A bridge movie ended: a new random one of its group starts 2 to 12 s later.
struct BridgeMovieGroup;
int shipBridgeMovieEnded(BridgeMovieGroup* group);
void shipBridgeMovieRestart(BridgeMovieGroup* group);
// Puts a region of the player's current screen (name ignoring case) into one of its valid modes:
// its buffer cleared, its picture (or the background colour) copied into its window area. A mode
// it cannot take only writes a debug line.
void shipSetInterfaceMode(const char* name, uint32_t mode);
// The box marker of one target part: the point carried from the part's frame (the target model's
// for a part without a parent) to the screen, a box at least size pixels wide; 0 when it is
// behind the camera or off the view.
struct Object3D;
struct Vec3;
int shipDrawTargetMarker(Object3D* part, const Vec3& point, Object3D* targetModel, int size);
// Zeroes the region's buffer and marks it dirty.
void shipClearRegion(InterfaceRegion* region);
// Draws the regions of the player's current screen whose current mode is in the display-toggle
// bits; nothing without a player ship or while the camera is not on its model.
void shipDrawInterface();
// Plots the blips of one hemisphere (1 front: depth above 0, 2 rear: depth below 0) within the
// scan range around (x + cx, y + cy) at radius r: a centre pixel at 255, its four neighbours at 127.
void shipDrawHemisphereBlips(int x, int y, int cx, int cy, int r, int hemisphere);
// The first region of the player's current screen that may take the mode, or null (no player,
// no screen, no such region).
const InterfaceRegion* shipFindInterfaceRegion(uint32_t mode);
// The radar scope of a region in mode 0x1 (display styles 0, 1 and 2).
void shipDrawRadarScope(const InterfaceRegion* region);
