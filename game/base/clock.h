// The game clock: the system tick count turned into the scaled frame clock (all simulation) and
// mission clock (deadlines), both advanced lazily on every call; the 20 Hz stardate counter; and
// the mission deadline. Pausing saves and restores the clocks through the setters.
#pragma once

#include <cstdint>

struct ScriptProgram;

// The frame clock in whole milliseconds, truncated. The clock sums rate x elapsed milliseconds,
// and 0.001 has no exact binary value: a sum of steps may read a millisecond short, at places
// that depend on where the clock started. Runs that must step alike start it alike
// (timeStartRun); the recorded games play by these readings.
uint32_t timeGetMs();
double timeGetSeconds();
double timeGetGameSeconds();
// The unscaled wall time in seconds: the system tick count's, or since the start of the run.
double timeGetSystemSeconds();
void timeSetRate(double rate);
void timeSetGameRate(double rate);
uint32_t timeAdvance(double seconds);
uint32_t timeAdvanceGame(double seconds);
void timeSetClock(double seconds);
void timeSetGameClock(double seconds);
uint32_t timeGetTick20();
void timeSetTick20(uint32_t value);
double timeGetMissionDeadline();
void timeSetMissionDeadline(double seconds);
void timeSetDeadlineHandler(ScriptProgram* program, int procedure);
// How a due deadline runs its script procedure: the interpreter registers it when it starts.
using TimeDeadlineCall = void (*)(ScriptProgram* program, int procedure);
void timeSetDeadlineCall(TimeDeadlineCall call);
// Where the stardate counter reads its milliseconds: the system tick count, unless start-up
// registers the network session's (the host's time in a network game). Null puts the tick back.
using TimeTickSource = uint32_t (*)();
void timeSetStardateSource(TimeTickSource source);
void timeCheckMissionDeadline();

// Current rates in clock seconds per real millisecond.
double timeGetRate();
double timeGetGameRate();

// A pause keeps both clocks and puts them back when it ends (the clocks themselves run on). A
// new game starts from the clocks the program's first game started from: while paused, the
// first call keeps the values the resume will put back, every later call makes the resume put
// those back instead, so a later game steps its frames exactly as the first did, whatever the
// games between took. What the pause made relative (timed events, script waits, ship timers, the
// mission deadline) counts from there. While no deadline was ever set, each new game's deadline
// is its start, so that the clocks shown (time to or past the deadline) count from 0 in every game.
void timeSavePaused();
void timeRestorePaused();
void timeRestartPaused();

// Starts a run's clocks afresh at the tick count now, whatever happened before (start-up, an
// earlier run): the frame and mission clocks, the system seconds and the stardate counter all
// count from 0 from here on. The rates and the deadline procedure are kept, and a deadline keeps
// the time it had left. A run that must step the same on every machine and in every folder (a
// counted showcase run) begins with it.
void timeStartRun();

// Back to the start state: clocks at 0, rate 1.0, no deadline.
void timeReset();
