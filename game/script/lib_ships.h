// The scripts' ship and world-object functions, one family a file: handles and lookups
// (lib_shiphandles.cpp), placement, steering, orders and targets (lib_shipmoves.cpp), systems,
// rates and weapons (lib_shipsystems.cpp), ship state and tractor beams (lib_shipstate.cpp) and
// AI commands with arguments (lib_aicommand.cpp). Each family answers for its opcodes with a
// lookup; shipLibraryHandler asks them all for the library's registration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/script/interpret.h"

struct ScriptArg;
struct Ship;
struct WorldObject;

ScriptOpHandler shipLibraryHandler(uint16_t code);

ScriptOpHandler shipHandlesHandler(uint16_t code);
ScriptOpHandler shipMovesHandler(uint16_t code);
ScriptOpHandler shipSystemsHandler(uint16_t code);
ScriptOpHandler shipStateHandler(uint16_t code);
ScriptOpHandler aiCommandHandler(uint16_t code);

// A family's table of handlers by opcode.
struct ShipLibEntry {
    uint16_t code;
    ScriptOpHandler handler;
};

template <size_t N>
ScriptOpHandler libFindHandler(const ShipLibEntry (&table)[N], uint16_t code)
{
    for (const ShipLibEntry& e : table) {
        if (e.code == code) {
            return e.handler;
        }
    }
    return nullptr;
}

// A handle argument: an int, else the run error message.
uint32_t libNeedHandle(const ScriptArg& arg, const char* message);
// The ship of a handle argument (interpretGetShip): argMessage is the run error for a value that is
// no int; noShip the run error when the handle names no ship, or null to answer null quietly.
Ship* libShipArg(const ScriptArg& arg, const char* argMessage, const char* noShip);
// The body number a world object's definition carries; 0 without a definition.
int32_t libBodyNumber(const WorldObject* object);

// Checks that name an argument by its position: "Invalid int argument %d to %s.", "Invalid ship
// argument %d to %s." and "Invalid string argument %d to %s." with the position and the
// function's name. libShipAt answers null for a handle that names no ship.
int32_t libIntAt(const ScriptArg& arg, int position, const char* function);
Ship* libShipAt(const ScriptArg& arg, int position, const char* function);
const char* libStringAt(ScriptProgram* program, const ScriptArg& arg, int position, const char* function);

// The placement functions' shared bodies. libPlaceAtOffset: target, reference, dx, dy, dz,
// checked and reported under the function's name. libPlaceBetween: target, first, second,
// fraction, checked and reported as moveBetween. Each placer answers 0 when it cannot move.
using LibOffsetPlacer = int (*)(uint32_t target, uint32_t reference, float dx, float dy, float dz);
using LibBetweenPlacer = int (*)(uint32_t target, uint32_t first, uint32_t second, float fraction);
void libPlaceAtOffset(ScriptProgram* program, const char* function, LibOffsetPlacer place);
void libPlaceBetween(ScriptProgram* program, LibBetweenPlacer place);
