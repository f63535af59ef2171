// Shields: the six facings' charge as hits take it, what leaks through to the hull, the shield
// bubble's mesh with its companion "sld" lists, and the glows a hit leaves on the bubble.
#pragma once

#include <cstdint>

struct Mat3;
struct Object3D;
struct Resource;
struct Ship;
struct Vec3;

// One per-point list of the "sld" file: count 16-bit values.
struct ShieldPointList {
    int32_t count;
    uint16_t* values;
};

// A hit's glow: the mesh polygon struck and the seconds of flare left.
struct ShieldGlow {
    int polygon;
    float timeLeft;
    ShieldGlow* next;
    ShieldGlow* previous;
};

// A ship's shield bubble: the mesh the weapons strike (its point alphas are the glow
// brightness, 0 to 0.5), its ship, the two per-point lists of the "sld" file in one allocation,
// the glows newest first and a byte per polygon. The ship keeps a pointer (null without a mesh).
struct ShieldRecord {
    Object3D* mesh = nullptr;
    Ship* ship = nullptr;
    ShieldPointList* listA = nullptr;
    ShieldPointList* listB = nullptr;
    ShieldGlow* glows = nullptr;
    uint8_t* polygonBytes = nullptr;
    void* lists = nullptr;  // the one allocation behind listA and listB
};

// The bubble model and its "sld" companion (the model's name with the extension "sld"); none
// when the model does not load, the companion is missing or its point count differs.
ShieldRecord* shieldLoad(const char* name, float x, float y, float z);
void shieldFree(ShieldRecord* record);
// The Shields group's callbacks: switching the group switches its facings; a facing or the group
// that loses power re-arms. Nothing for a ship without Shields.
void shieldInstall(Ship* ship);
// Ends every glow of the bubble at once.
void shieldClearGlows(ShieldRecord* record);
void shieldSetPosition(ShieldRecord* record, const Vec3& position);
void shieldSetOrientation(ShieldRecord* record, const Mat3& orientation);
// Draws the glowing polygons of the bubble while the shield display is on and a glow exists.
void shieldRender(ShieldRecord* record);
void shieldSetDisplay(int on);
int shieldGlowCount(const ShieldRecord* record);

// The ship's shield mesh, or null.
Object3D* shieldGetMesh(const Ship* ship);
// The facing on the side of the ship where the world point lies (fore +z, aft -z, starboard +x,
// port -x, top +y, bottom -y of the ship's model); the Shields resource when it has no facings.
Resource* shieldFacingAt(Ship* ship, const float point[3]);
// A hit's glow on the ship's shield mesh at the polygon, with its sound effect (-1 none) played
// at the ship, and the amount.
void shieldAddGlow(Ship* ship, int polygon, int effect, float amount);
void shieldAddGlowLocal(Ship* ship, int polygon, int effect, float amount);

// Drains the facing's charge; a ship owned by another machine is drained by its owner.
void shieldTakeHit(Resource* facing, float amount);
// The drain alone: at 0 the facing collapses and waits 30 s before charging again.
void shieldTakeHitLocal(Resource* facing, float amount);
// A hit of amount on the facing from point along direction: what readiness turns away costs
// nothing, the charge pays for the rest, and what it cannot pay (with 2 % of a weak hit) leaks
// to the hull polygon the ray meets. The effect and silent arguments choose the sounds.
void shieldAbsorbHit(Resource* facing, int type, float amount, int mode, const Vec3& point, const Vec3& direction,
                     int effect, Ship* attacker, int weak, int silent);
void shieldAbsorbHitLocal(Resource* facing, int type, float amount, int mode, const Vec3& point,
                          const Vec3& direction, int effect, Ship* attacker, int weak, int silent);
// Once a frame: the bubble follows its ship, and the glows flare, fade and end.
void shieldUpdateGlows(ShieldRecord* record);
