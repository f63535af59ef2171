// What the manoeuvre and task processes share to read and write their variables: the process's
// agent and ship, its typed inputs (a missing or mistyped cell reads as null, 0 or the zero
// vector), its vector outputs (written only where the cell exists), the frame step, and other
// ships as the agent perceives them. No state.
#pragma once

#include "game/ai/motion/rvector.h"

class RProcess;
class RShipAI;
struct Ship;

// The agent of the process's reactor; null outside a ship's tree.
RShipAI* TaskAgent(const RProcess* process);
// The agent's ship; null outside a ship's tree.
Ship* TaskShip(const RProcess* process);
Ship* TaskInputShip(const RProcess* process, int index);
double TaskInputDouble(const RProcess* process, int index);
RVector TaskInputVector(const RProcess* process, int index);
void TaskWriteVector(const RProcess* process, int index, const RVector& value);
// Outputs 0 and 1: the commanded position and the facing handed to the steering.
void TaskWriteCommand(const RProcess* process, const RVector& position, const RVector& facing);
// Commands the ship to hold where it is, keeping its heading.
void TaskHoldShip(const RProcess* process, const Ship* own);
// The frame step in seconds; a step that is not positive counts as 0.000001.
double TaskFrameSeconds();
// Another ship's estimated position and world velocity from the agent's perception record.
RVector PerceivedPosition(RShipAI* agent, Ship* other);
RVector PerceivedVelocity(RShipAI* agent, Ship* other);
// Half the ship's forward acceleration limit: the braking of the arrival profiles.
double ShipArrivalBraking(const Ship* ship);
// How far along the arrival profile toward a point `distance` away the ship gets in dt: cruise
// at vmax, brake at `braking` so as to pass the point at passSpeed.
double ArrivalStep(double distance, double dt, double passSpeed, double vmax, double braking);
