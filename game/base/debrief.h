// Debriefing data that mission scripts fill and the front end's debriefing, objectives and
// save-game screens read: a title and two lists of blocks in the order added. Owns the lists.
#pragma once

#include <cstdint>

struct DebriefBlock {
    char* text;     // own copy, or null
    char* file;     // debriefing block: the sound name with ".scd" (own copy); objective: null
    int32_t value;  // debriefing block: 0; objective: its state
    DebriefBlock* next;
};

constexpr int kDebriefTitleMax = 255;

// Copies at most 255 characters; nothing for null.
void mainSetDebriefTitle(const char* text);
const char* mainGetDebriefTitle();
void mainAddDebriefBlock(const char* text, const char* soundName);
void mainAddObjectiveBlock(const char* text, int32_t value);
const DebriefBlock* mainGetDebriefBlocks();
const DebriefBlock* mainGetObjectiveBlocks();
void mainClearDebriefBlocks();
void mainClearObjectiveBlocks();
// Both lists emptied and the title back to its start text.
void mainResetDebrief();
