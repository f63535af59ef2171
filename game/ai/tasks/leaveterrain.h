// Terrain geometry for the AI: which atmosphere or belt holds a ship, the closest point of an
// atmosphere's surface with its outward normal, the nearest way out of a belt; and the process that
// flies a ship straight out of a terrain, telling the mission script when it enters or leaves.
#pragma once

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

struct QVBody;
struct Ship;

// The atmosphere or belt of a celestial body of the ship's system that contains its position;
// null when none does. The atmosphere is taken in the body's axes, the belt in the plane of its
// normal (BeltPlaneNormal), as BeltExitDirection takes it.
QVBody* FindTerrainContainingShip(const Ship* ship);
// The closest point of the atmosphere's surface to p; normal gets the outward unit normal there
// (left alone when the atmosphere's three radii all differ) and inside whether p lies within.
RVector ClosestPointOnAtmosphere(const RVector& p, const QVBody* atmosphere, RVector& normal, int& inside);
// The nearest way out of the belt from p (a unit direction), the belt's normal as its up;
// inside whether p lies within.
RVector BeltExitDirection(const RVector& p, const QVBody* belt, int& inside);

// Input 0: the terrain (object). Outputs 0 commanded position, 1 up (always zero), 2 facing.
// Flies out at full speed. Always RUNNING.
class LeaveTerrainProcess : public RProcess {
public:
    LeaveTerrainProcess(RRSVar* terrain, RRSVar* position, RRSVar* up, RRSVar* facing);
    int16_t Execute() override;

private:
    int wasInside_ = 0;
};
