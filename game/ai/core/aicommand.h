// The AI's command interpreter as scripts feed it, and the two questions scripts ask a ship's
// agent (its plan's name, its orientation as text). A command is fed in slots: slot 0 starts it
// with its word, slots 1 to 32 store typed arguments as the script had them, slot -1 carries it
// out. The word list grows with the AI; until a word is known the command is only recorded.
#pragma once

#include <cstdint>

struct Ship;
struct ScriptProgram;

constexpr int kAICommandMaxArgs = 32;
constexpr int kAICommandSlotStart = 0;
constexpr int kAICommandSlotExecute = -1;

// The command last carried out: its word (cut to the buffer), and each argument's tag and raw
// 32-bit value (a float's bits, a string's offset in the program's strings).
struct AICommandRecord {
    char word[64];
    int32_t count;
    uint16_t tags[kAICommandMaxArgs + 1];
    uint32_t values[kAICommandMaxArgs + 1];
};

// Slot 0: value is the address of the command text (tag 0). Slots 1..32: an argument. Slot -1:
// carries the stored command out. Slots outside these are ignored.
void processAICommand(ScriptProgram* program, int slot, uint16_t tag, uintptr_t value);
const AICommandRecord& aiLastCommand();
// Forgets the stored and the last command (tests, a fresh start).
void aiCommandReset();

// The name of the current plan of the ship's planner when the ship has an agent whose AI is on;
// null otherwise (no agent is made for the question).
const char* aiGetCurrentPlanName(Ship* ship);
// The AI's text commands for a ship (the first word, any case): the system-tree dumps of the ship
// or, in the "MyTarget" forms, of its target ship. 1 when the word is a known command.
int ShipAITextCommand(Ship* ship, const char* text);
// The rotation vector (axis times angle in radians) of the ship model's orientation, written as
// three 64-bit hexadecimal bit patterns of doubles separated by blanks into a 256-byte buffer;
// nothing for a null ship, model or buffer.
void aiOrientationText(const Ship* ship, char* buffer);
