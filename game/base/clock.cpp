/*
 * Keeps a frame clock and a mission clock, both in seconds, that run at adjustable rates from the
 * host's tick count. advance() adds the time since the last call to both, and functions that read
 * or change a clock call it first. On top of these sit the mission deadline with its script
 * handler, a saved pair of clocks for pauses and restarts, and a separate count of 50 ms steps
 * with its own replaceable source.
 */
#include "game/base/clock.h"

#include "game/base/tracked.h"
#include "host/host_time.h"

namespace {

constexpr uint32_t kUnset = 0xFFFFFFFFu;

uint32_t g_last_tick = kUnset;
// Clock seconds per host millisecond: 0.001 is normal speed, 0.002 double speed.
double g_frame_rate = 0.001;
double g_mission_rate = 0.001;
double g_frame_clock = 0.0;
double g_mission_clock = 0.0;
// A reading of the mission clock, not a duration.
double g_deadline = 0.0;
// Whether a deadline was set since the start (by a mission or a breakdown).
bool g_deadline_set = false;
ScriptProgram* g_deadline_program = nullptr;
int g_deadline_procedure = 0;
// The tick count the system seconds count from: 0 (the system's own) until a run starts.
uint32_t g_system_base = 0;
uint32_t g_tick20_base = 0;
uint32_t g_tick20_time = 0;
double g_saved_frame_clock = 0.0;
double g_saved_mission_clock = 0.0;
// The clocks the program's first game started from, which every later game starts from again.
bool g_game_start_kept = false;
double g_game_start_frame_clock = 0.0;
double g_game_start_mission_clock = 0.0;

// Must run before a rate changes, or the time already passed would be counted at the new rate. The
// first call only notes the tick and adds nothing. Unsigned subtraction survives the counter's
// wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
void advance()
{
    const uint32_t now = host_tick_count();
    if (g_last_tick == kUnset) {
        g_last_tick = now;
    }
    const uint32_t elapsed = now - g_last_tick;
    g_frame_clock += elapsed * g_frame_rate;
    g_mission_clock += elapsed * g_mission_rate;
    g_last_tick = now;
}

TimeDeadlineCall g_deadline_call = nullptr;
TimeTickSource g_stardate_source = host_tick_count;

uint32_t stardate_now()
{
    return g_stardate_source();
}

}  // namespace

uint32_t timeGetMs()
{
    advance();
    // Goes through a 64-bit integer so that the value wraps at 2^32, about 49.7 days; converting a
    // larger double straight to uint32_t is undefined.
    return static_cast<uint32_t>(static_cast<int64_t>(g_frame_clock * 1000.0));
}

double timeGetSeconds()
{
    advance();
    return g_frame_clock;
}

double timeGetGameSeconds()
{
    advance();
    return g_mission_clock;
}

double timeGetSystemSeconds()
{
    advance();
    // Counts host time directly, so neither rate affects it.
    return static_cast<uint32_t>(host_tick_count() - g_system_base) * 0.001;
}

// Sets both rates, so a separate mission rate must be set again afterwards with timeSetGameRate.
// Values outside the range are pulled just inside 0 to 4.
void timeSetRate(double rate)
{
    advance();
    if (rate <= 0.0) {
        rate = 0.00001;
    } else if (rate >= 4.0) {
        rate = 3.99999;
    }
    g_frame_rate = rate * 0.001;
    g_mission_rate = rate * 0.001;
}

void timeSetGameRate(double rate)
{
    advance();
    if (rate <= 0.0) {
        rate = 0.01;
    }
    g_mission_rate = rate * 0.001;
}

// Jumps both clocks forward by the given seconds, whatever the rates. The result is the host's
// tick count, not a clock reading.
uint32_t timeAdvance(double seconds)
{
    advance();
    g_frame_clock += seconds;
    g_mission_clock += seconds;
    return host_tick_count();
}

uint32_t timeAdvanceGame(double seconds)
{
    advance();
    g_mission_clock += seconds;
    return host_tick_count();
}

void timeSetClock(double seconds)
{
    advance();
    g_frame_clock = seconds;
}

void timeSetGameClock(double seconds)
{
    advance();
    g_mission_clock = seconds;
}

uint32_t timeGetTick20()
{
    const uint32_t now = stardate_now();
    // One step per 50 ms, 20 a second: with a base of 100, 1000 ms later the count is 120.
    const uint32_t counted = (now - g_tick20_time) / 50u;
    return now < g_tick20_time ? g_tick20_base + counted - 1 : g_tick20_base + counted;
}

void timeSetTick20(uint32_t value)
{
    g_tick20_base = value;
    g_tick20_time = stardate_now();
}

double timeGetMissionDeadline()
{
    return g_deadline;
}

void timeSetMissionDeadline(double seconds)
{
    advance();
    // Turns the time left into a clock reading: 60 seconds set at 120 gives 180.
    g_deadline = g_mission_clock + seconds;
    g_deadline_set = true;
}

void timeSetDeadlineHandler(ScriptProgram* program, int procedure)
{
    g_deadline_program = program;
    g_deadline_procedure = program != nullptr ? procedure : 0;
}

void timeCheckMissionDeadline()
{
    advance();
    // The handler runs only once the clock is past the deadline; reaching it exactly is not
    // enough.
    if (g_deadline_program == nullptr || g_mission_clock <= g_deadline) {
        return;
    }
    debugPrintf("Calling mission deadline function.");
    // Cleared first: the procedure runs once even if it sets a new deadline from inside.
    ScriptProgram* program = g_deadline_program;
    const int procedure = g_deadline_procedure;
    g_deadline_program = nullptr;
    g_deadline_procedure = 0;
    if (g_deadline_call != nullptr) {
        g_deadline_call(program, procedure);
    }
}

void timeSetDeadlineCall(TimeDeadlineCall call)
{
    g_deadline_call = call;
}

void timeSetStardateSource(TimeTickSource source)
{
    g_stardate_source = source != nullptr ? source : host_tick_count;
}

double timeGetRate()
{
    return g_frame_rate * 1000.0;
}

double timeGetGameRate()
{
    return g_mission_rate * 1000.0;
}

void timeSavePaused()
{
    advance();
    g_saved_mission_clock = g_mission_clock;
    g_saved_frame_clock = g_frame_clock;
}

void timeRestorePaused()
{
    // Uses up the ticks that passed during the pause before the clocks are overwritten; otherwise
    // the next advance() would add the pause to the restored values.
    advance();
    g_mission_clock = g_saved_mission_clock;
    g_frame_clock = g_saved_frame_clock;
}

// Works on the saved clocks, so timeSavePaused must come before it, and the new values take effect
// with timeRestorePaused.
void timeRestartPaused()
{
    if (!g_game_start_kept) {
        g_game_start_kept = true;
        g_game_start_frame_clock = g_saved_frame_clock;
        g_game_start_mission_clock = g_saved_mission_clock;
    } else {
        // A deadline keeps the time it had left.
        g_deadline += g_game_start_mission_clock - g_saved_mission_clock;
        // With a game start of 10, a saved clock of 500 and a deadline of 560, the deadline has
        // become 70 and the clock restarts at 10: still 60 seconds left.
        g_saved_frame_clock = g_game_start_frame_clock;
        g_saved_mission_clock = g_game_start_mission_clock;
    }
    // Without one, the mission clock's readings (the time to or past the deadline) count the
    // game's own time from its start, on every machine of a network game alike.
    if (!g_deadline_set) {
        g_deadline = g_saved_mission_clock;
    }
}

void timeStartRun()
{
    advance();
    // Must come before the mission clock is zeroed, so the time left stays the same: a deadline of
    // 100 at clock 40 becomes 60.
    g_deadline -= g_mission_clock;
    g_frame_clock = 0.0;
    g_mission_clock = 0.0;
    g_system_base = host_tick_count();
    g_tick20_base = 0;
    g_tick20_time = stardate_now();
}

void timeReset()
{
    // Makes the next advance() start from the current tick, so time before the reset is not
    // counted. The installed deadline call and stardate source are kept.
    g_last_tick = kUnset;
    g_frame_rate = 0.001;
    g_mission_rate = 0.001;
    g_frame_clock = 0.0;
    g_mission_clock = 0.0;
    g_deadline = 0.0;
    g_deadline_set = false;
    g_system_base = 0;
    g_tick20_base = 0;
    g_tick20_time = 0;
    g_deadline_program = nullptr;
    g_deadline_procedure = 0;
    g_saved_frame_clock = 0.0;
    g_saved_mission_clock = 0.0;
    g_game_start_kept = false;
    g_game_start_frame_clock = 0.0;
    g_game_start_mission_clock = 0.0;
}
