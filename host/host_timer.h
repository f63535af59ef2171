// Periodic timers on their own threads, for work that must run on time while the main thread is
// busy (the volume fades). A timer calls its procedure every period until it is killed.
#pragma once

#include <cstdint>

// id, message (0), the user value, two reserved values (0).
using HostTimerProc = void (*)(uint32_t id, uint32_t message, uintptr_t user, uintptr_t reserved1, uintptr_t reserved2);

constexpr uint32_t HOST_TIME_PERIODIC = 1;

// Starts a periodic timer; its id, or 0 when none can be made. The resolution is a hint.
uint32_t host_time_set_event(uint32_t periodMs, uint32_t resolutionMs, HostTimerProc proc, uintptr_t user,
                             uint32_t flags);
// Stops a timer. From another thread it returns once the timer's procedure has run for the last
// time, so the caller must not hold a lock that procedure takes; from the timer's own procedure it
// returns at once and the thread ends after the call. 0 on success, 1 for an unknown id.
int host_time_kill_event(uint32_t id);
// Non-zero: timers stay alive but skip their calls, so tests can step the work by hand.
void host_time_set_manual(int manual);
// Under the stepped clock (host_time.h) the timers keep the game's time, not the machine's: their
// threads skip their calls, and every period of stepped time calls a timer's procedure once, on
// the thread that stepped the clock, so what a timer does (a fade ending a sound) comes at the
// same steps whatever the machine's speed. Called by the stepped clock with each step.
void host_time_clock_stepped(uint32_t ms);
// Timers alive now.
int host_time_event_count();
