// Special weapon objects around a ship: the dissipation shell (CGDDS, one list) that soaks up
// damage from outside, the expanding field (AMFP, one list) that strikes every ship its rays meet,
// and the cage drawn around a ship held by a caging tractor. A ship keeps at most one of each in
// its gdds and amfp slots. The per-frame routine expires them, the render frame draws them.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;
struct Ship;
struct WeaponMount;

constexpr int kGddsTendrils = 8;

struct CGDDS {
    CGDDS* next;
    double start;  // game-clock seconds
    double end;
    float strength;
    float initialStrength;
    float fractionBefore;  // strength / initial before the last hit
    float fractionAfter;   // and after it
    double lastCheck;      // the last warning check
    Ship* ship;
    Resource* weapon;  // its attached datum is the firing mount
    float eye[3];
    float radius;
    Object3D* tendrils[kGddsTendrils];
    int32_t angles[kGddsTendrils][2];  // 18-bit angle units
};

struct AMFP {
    AMFP* next;
    WeaponMount* mount;
    Ship* ship;
    double end;  // game-clock seconds
    double start;
};

// A new shell around the mount's ship, taking the ship's shell slot.
CGDDS* gddsCreate(WeaponMount* mount);
// Frees the shell, stops the weapon's use, empties its charge and clears the ship's slot.
void gddsDestroy(CGDDS* shell);
// 1 when the shell has stood for at least 2 seconds.
int gddsIsOld(const CGDDS* shell);
// What is left of amount after the ship's shell took its share (the amount when it has none).
float gddsAbsorb(Ship* ship, float amount);
// The shell's radius, 0 without one.
float gddsGetRadius(const Ship* ship);
// The shells in the list, newest first (null gives the head).
CGDDS* gddsNext(CGDDS* shell);
void gddsDrawAll();
void gddsExpireAll();

AMFP* amfpCreate(WeaponMount* mount);
void amfpDestroy(AMFP* field);
AMFP* amfpNext(AMFP* field);
// The field's growth (0..1: full size from a tenth of its time on) and opacity at a time.
float amfpGrowth(const AMFP* field, double now);
float amfpOpacity(const AMFP* field, double now);
void amfpDrawAll();
void amfpExpireAll();
// Strikes every other ship on a random ray of each field (the third collision pass).
void amfpHitPass();

// Draws the cage around a caged ship (timer: seconds since it closed).
void cageDraw(Ship* ship, float timer);

void specialObjectsDrawAll();
void specialObjectsExpire();
// Frees the field and cage models (leaving space, exit).
void specialObjectsReset();
// Destroys every shell and field (leaving space).
void specialObjectsFree();
// Destroys the ship's shell and field.
void shipFreeSpecialObjects(Ship* ship);
