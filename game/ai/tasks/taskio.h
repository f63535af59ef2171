// What the manoeuvre processes share beyond the input readers: their vector outputs (written only
// where the cell exists), holding the ship, other ships as the agent perceives them, and the
// arrival profile's step. No state.
#pragma once

#include "game/ai/motion/rvector.h"

class RProcess;
class RShipAI;
struct Ship;

// Output index, when the process has it as a vector cell.
void TaskWriteVector(const RProcess* process, int index, const RVector& value);
// Outputs 0 and 1: the commanded position and the facing handed to the steering.
void TaskWriteCommand(const RProcess* process, const RVector& position, const RVector& facing);
// Commands the ship to hold where it is, keeping its heading.
void TaskHoldShip(const RProcess* process, const Ship* own);
// The own ship and the ship of input 0. False when the step is over: there is no own ship, or no
// other ship, in which case the own ship holds where it is and no perception record is made.
bool TaskShipAndOther(const RProcess* process, Ship*& own, Ship*& other);
// The point d along the direction from the point.
RVector PointAlong(const RVector& from, const RVector& dir, double d);
// Another ship's estimated position and world velocity from the agent's perception record.
RVector PerceivedPosition(RShipAI* agent, Ship* other);
RVector PerceivedVelocity(RShipAI* agent, Ship* other);
// Half the ship's forward acceleration limit: the braking of the arrival profiles.
double ShipArrivalBraking(const Ship* ship);
// How far along the arrival profile toward a point `distance` away the ship gets in dt: cruise
// at vmax, brake at `braking` so as to pass the point at passSpeed.
double ArrivalStep(double distance, double dt, double passSpeed, double vmax, double braking);
