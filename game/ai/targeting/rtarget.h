// Model geometry of the targeting code: points of a ship's model parts in world coordinates.
#pragma once

#include "game/ai/motion/rvector.h"

struct Object3D;
struct Ship;

// The point (three floats in the axes of the part) in world coordinates: through the part and each
// parent (pivot, orientation, position), then the ship's model unless the chain ended there. A
// null part means the point is in the ship model's axes.
void ModelPointToWorld(const float* point, Object3D* part, Ship* ship, RVector& out);
