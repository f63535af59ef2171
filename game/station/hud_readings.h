// What the HUD shows of a ship: readings degraded by the sensor level L (0..1) of the viewer
// (noisy conditions, distances and values, the name shown), the entry colour of each weapon mount
// and the mount rows of an arc, the target panel's status icons and the pip picture. Random
// offsets come from the game generator; the callers push a seed first.
#pragma once

struct Resource;
struct Ship;

// Power band 0..5 of a resource's current power between its power-low and power-high.
int resourcePowerBand(const Resource* resource);
// Without subsystems: powered (0x40000000); with them: any subsystem powered and not marked.
int resourceIsOn(const Resource* resource);
// The mean condition of a bank's mounts, skipping marked ones (flag word negative); 0 for none.
float resourceMountCondition(const Resource* bank);

// The condition (or for a bank, ofMounts 1, its mounts' mean), below L 0.75 offset by up to
// (0.75 - L) / 2 either way, clamped to 0..1.
float hudNoisyCondition(const Resource* resource, int ofMounts, float level);
float hudNoisyFraction(float value, float level);
// Model centres' distance less both radii (0 when negative or a ship is missing), below L 0.1
// scaled by 1 + up to (0.1 - L) / 2 either way; never negative.
float hudNoisySurfaceDistance(const Ship* a, const Ship* b, float level);
// The value at L >= 0.1, else value + scale x up to (0.1 - L) / 2 either way.
float hudNoisyValue(float value, float scale, float level);
// The name at L >= 0.5, the class name at L >= 0.01, else "Unknown"; out holds 32 characters.
void hudTargetLabel(char* out, const Ship* ship, float level);

// Entry colour slot of mount index of the group (an arc's group system) as drawShip sees it:
// -1 when the mount takes no place (missing, off or marked), 5 destroyed, blinking 2 in a group
// below a quarter of its condition, 32..38 while charging, else by power band and whether the
// mount bears on drawShip's target.
int hudMountSlot(const Ship* drawShip, const Resource* group, int index);
// The weapon mounts of one arc (0 fore, 1 aft, 2 port, 3 starboard): bank 0 in two columns of
// 6 pixels, then banks 1, 2 and 4 to the right. The width centres the row.
int hudMountRowWidth(const Ship* ship, int arc);
void hudDrawMountRow(const Ship* ship, int x, int y, int arc);
// The own panel's weapon icons: the fore arc's bank 0 mounts in two columns from (x, y), then
// banks 1, 2 and 4 in one row from x + 13, 11 pixels apart.
void hudDrawPanelWeapons(const Ship* ship, int x, int y);

// Target-panel icons in slot 7: jamming and ECM at L >= 0.25, armed at L >= 0.5, and the enemy
// jamming acting on the ship.
void hudDrawJammingIcon(Ship* ship, int x, int y, float level);
void hudDrawEcmIcon(Ship* ship, int x, int y, float level);
void hudDrawArmedIcon(Ship* ship, int x, int y, float level);
void hudDrawEnemyJammingIcon(const Ship* ship, int x, int y);
// HUD picture at the region's top-left corner (x, y) in slot 7, with picture static over it at
// 0.5 while the ship's scanners are blind.
void hudDrawPip(Ship* ship, int x, int y, int picture, int staticPicture);
