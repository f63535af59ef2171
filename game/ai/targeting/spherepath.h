// The big sphere in a ship's path: a celestial body (with a wide clearance) or the agent's
// avoid-ship zone lying ahead along a course. No state.
#pragma once

#include "game/ai/motion/rvector.h"

class RShipAI;
struct Ship;

// The nearest sphere whose centre lies ahead of the agent's ship within `distance` along the
// forward axis of `course` and laterally within its radius. A body counts with its radius + 2 x the
// own radius + 10000; the avoid ship with the agent's avoid distance; a body sphere and the avoid
// sphere that both qualify and overlap merge into one sphere enclosing both. `special`, when
// given, is not counted. 1 with the centre and radius, else 0 with zeros.
int FindBigSphereInPath(RShipAI* agent, const RMatrix& course, double distance, const Ship* special, RVector& centre,
                        double& radius);
