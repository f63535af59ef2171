// Readers of a leaf process's input cells, shared by the steering, avoidance and plan processes: a
// missing cell, or one of another type, reads as null, 0 or the zero vector. No state.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

class RShipAI;
struct Ship;

// The process's agent as a ship agent; none outside a ship's reactor.
RShipAI* ProcessAgent(const RProcess* process);
// The agent's ship; none without an agent.
Ship* ProcessShip(const RProcess* process);

// Input i of the process.
Ship* InputShip(const RProcess* process, int32_t i);
RVector InputVector(const RProcess* process, int32_t i);
int32_t InputInt(const RProcess* process, int32_t i);
double InputDouble(const RProcess* process, int32_t i);
// 1 when the process has input i.
int HasInput(const RProcess* process, int32_t i);

// Fresh cells from the pool holding a value (a vector cell owns a copy); plans hand them to the
// constructors of their processes. Throw MemoryExhausted.
RRSVar* NewVectorCell(const RVector& v);
RRSVar* NewIntCell(int32_t v);
RRSVar* NewDoubleCell(double v);
RRSVar* NewObjectCell(void* object);

// Writes output i when the process has it; a missing output is left alone.
void OutputInt(const RProcess* process, int32_t i, int32_t value);
void OutputDouble(const RProcess* process, int32_t i, double value);
void OutputObject(const RProcess* process, int32_t i, void* object);
