// A list of script procedures, each called once when its seconds on the frame clock run out.
#pragma once

struct ScriptProgram;

struct CountdownEntry {
    ScriptProgram* program;
    int procedure;
    double seconds;
    CountdownEntry* next;
    CountdownEntry* previous;
};

// A new entry at the head of the list.
void countdownAdd(ScriptProgram* program, int procedure, double seconds);
// Advances every entry by the frame's length, calls the procedures of those that ran out and
// removes every entry left with no time.
void countdownTick();
// Removes every entry of that program and procedure.
void countdownRemove(ScriptProgram* program, int procedure);
void countdownClear();
// Takes one entry out of the list without freeing it.
void countdownUnlink(CountdownEntry* entry);
// The newest entry, null when none.
CountdownEntry* countdownFirst();
