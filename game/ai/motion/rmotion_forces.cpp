// The outside forces on a ship. Gravity, tractor beams and the shakes come with their own work;
// until then a step feels none of them, and the agent's force holds only the frame's pushes.
#include "game/ai/motion/rmotion.h"

void ApplyGravityPull(Ship*) {}

void ApplyTractorForces(Ship*, double) {}

void ShakeShipInTurbulence(Ship*, double) {}

void ShakeShipInTractorBeam(Ship*, double) {}
