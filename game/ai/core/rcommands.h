// The AI's command interpreters: the one command record that script AI commands fill and carry
// out (processAICommand), the point fetch of three script values, and ShipAIOrder, the entry by
// which game code gives a ship's agent an order word. The AI console is in aiconsole.h.
#pragma once

#include <cstdint>

#include "game/ai/motion/rvector.h"

struct Ship;
struct ScriptProgram;

constexpr int kAICommandSlots = 32;
constexpr int kAICommandSetWord = 0;
constexpr int kAICommandExecute = -1;

// The single command record. The command text is not copied: its owner keeps it alive until the
// command has run. Slots 1..32 keep their tag and value between commands; a command reads only
// the slots its word uses. Index 0 of the arrays is unused.
struct AICommandRecord {
    const char* command;
    uint16_t tags[kAICommandSlots + 1];
    uint32_t values[kAICommandSlots + 1];
};

// whatToDo 0: the command := value taken as a text pointer (tag ignored, slots kept); 1..32: that
// slot := (tag, value); -1: carry the command out. Any other: "Invalid WhatToDo passed to
// processAICommand!\n" and nothing stored. Executing answers the called routine's result (1 done,
// 0 refused or nothing matched); setting answers 0.
int processAICommand(ScriptProgram* program, int whatToDo, uint16_t tag, uintptr_t value);
// The record as it stands (tests, tools).
const AICommandRecord& aiCommandRecord();
// Back to the zeroed record of the start.
void aiCommandReset();

// The keywords in the order they are compared (tools and fuzzing); none past the last.
int aiCommandKeywordCount();
const char* aiCommandKeyword(int index);

// A point from three script values, each read as a number (an integer converted, a float taken);
// a value of another kind writes "Floating point argument expected but not passed in script!\n"
// and counts 0.
RVector readScriptVector(const uint16_t* tags, const uint32_t* values);

// Gives the ship's agent an order word (see RShipAI::Order for kinds and results). 0 without a
// ship. A ship without an agent refuses the modifier words "+", "-", "learn", "on", "off" and
// "save" (compared byte for byte) and gets no agent for them; any other word makes the agent.
// "LoadPlan" (any case) is refused: its argument would have to be a plan, which no word order has.
int ShipAIOrder(Ship* ship, const char* word, int kind, const void* argument);
