// The big sphere in a ship's path: a celestial body (with a wide clearance) or the agent's
// avoid-ship zone lying ahead along a course; and the detour around it. No state.
#pragma once

#include "game/ai/motion/rvector.h"

class RShipAI;
struct Ship;

// The nearest sphere whose centre lies ahead of the agent's ship within `distance` along the
// forward axis of `course` and laterally within its radius. A body counts with its radius + 2 x the
// own radius + 10000 (its radius the largest of the body's, its atmosphere's and its belt's outer
// radius); the avoid ship with the agent's avoid distance; a body sphere and the avoid
// sphere that both qualify and overlap merge into one sphere enclosing both. `special`, when
// given, is not counted. 1 with the centre and radius, else 0 with zeros.
int FindBigSphereInPath(RShipAI* agent, const RMatrix& course, double distance, const Ship* special, RVector& centre,
                        double& radius);

// One steering step toward `point` that goes round the big sphere blocking the straight course
// within `lookAhead` (FindBigSphereInPath, `planet` not counted): the ship heads past the sphere's
// rim on the side the course already leans to, a turning distance (speed `impulse`, mean turn
// acceleration `turnAcceleration`) wide of it, at full speed. 1 with position, facing and flag
// (1) written; 0 with nothing written when the course is clear or the point lies within the
// sphere.
int SteerAroundSphereInPath(RShipAI* agent, const RVector& point, double lookAhead, double turnRate,
                            double turnAcceleration, double impulse, double forwardAcceleration, const Ship* planet,
                            RVector& position, RVector& facing, int& flag);
