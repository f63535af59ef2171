// Millisecond clocks: the system tick count and the multimedia time, both monotonic. Tests
// replace the tick source to drive time by hand.
#pragma once

#include <cstdint>

using HostTickFn = uint32_t (*)();

uint32_t host_tick_count();
uint32_t host_time_ms();
double host_seconds();
void host_sleep_ms(uint32_t ms);

// A replacement for both millisecond clocks; null restores the real ones.
void host_set_tick_source(HostTickFn source);

// The stepped clock of headless fixed-step play: both millisecond clocks read a count that moves
// only by host_clock_step and by host_sleep_ms, which then adds its time and returns at once, so
// a wait on the clock ends after the same steps whatever the machine's speed. Off restores the
// real clocks. A tick source set with host_set_tick_source comes first.
void host_set_stepped_clock(bool on, uint32_t start_ms);
void host_clock_step(uint32_t ms);
bool host_clock_is_stepped();

// Called with the milliseconds of every step of the stepped clock (host_clock_step and the
// stepped host_sleep_ms), on the thread that stepped it: what runs on its own time beside the
// game (the sound devices) follows the steps instead. Null for none.
using HostClockStepFn = void (*)(uint32_t ms);
void host_set_clock_step_hook(HostClockStepFn hook);
