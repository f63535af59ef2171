// Shields: the six facings' charge as hits take it, what leaks through to the hull, and the
// glows a hit leaves on the model.
#pragma once

struct Object3D;
struct Resource;
struct Ship;
struct Vec3;

// A ship's shield bubble as the weapons meet it: the mesh they strike and its ship. The ship
// keeps a pointer (null without a mesh).
struct ShieldRecord {
    Object3D* mesh;
    Ship* ship;
};

// The ship's shield mesh, or null.
Object3D* shieldGetMesh(const Ship* ship);
// The facing on the side of the ship where the world point lies (fore +z, aft -z, starboard +x,
// port -x, top +y, bottom -y of the ship's model); the Shields resource when it has no facings.
Resource* shieldFacingAt(Ship* ship, const float point[3]);
// A hit's glow on the shield mesh at the polygon, with its sound effect (-1 none) and amount; the
// glows are not drawn yet, so only the sound plays.
void shieldAddGlow(Ship* ship, int polygon, int effect, float amount);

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
// Fades the hit glows of the ship's shields; no shield meshes are loaded yet.
void shieldUpdateGlows(Ship* ship);
