/*
 * Answers clock reads from an installed tick function first, then the stepped count, then the
 * system's monotonic clock. A step, made directly or by a sleep on the stepped clock, raises the
 * count before it calls the hook and then the timers, so code run by either reads the new time.
 */
#include "host/host_time.h"

#include "host/host_timer.h"

#include <time.h>

#include <atomic>

namespace {

HostTickFn g_source = nullptr;
// Read by the audio and timer threads as well.
std::atomic<bool> g_stepped{false};
// Read by the audio and timer threads as well as the game's.
std::atomic<uint32_t> g_stepped_now{0};
std::atomic<HostClockStepFn> g_step_hook{nullptr};

void stepped(uint32_t ms)
{
    g_stepped_now.fetch_add(ms, std::memory_order_relaxed);
    // Loaded once, so the pointer tested is the one called even if another thread swaps the hook.
    if (const HostClockStepFn hook = g_step_hook.load(std::memory_order_acquire); hook != nullptr) {
        hook(ms);
    }
    host_time_clock_stepped(ms);
}

uint64_t monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

uint32_t host_tick_count()
{
    if (g_source != nullptr) {
        return g_source();
    }
    if (g_stepped) {
        return g_stepped_now.load(std::memory_order_relaxed);
    }
    // Wraps to 0 after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(monotonic_ns() / 1000000ull);
}

uint32_t host_time_ms()
{
    return host_tick_count();
}

double host_seconds()
{
    if (g_source != nullptr) {
        return g_source() * 0.001;
    }
    if (g_stepped) {
        return g_stepped_now.load(std::memory_order_relaxed) * 0.001;
    }
    return static_cast<double>(monotonic_ns()) * 1e-9;
}

void host_sleep_ms(uint32_t ms)
{
    // With a tick source set the sleep is a real one, even when the stepped clock is on.
    if (g_stepped && g_source == nullptr) {
        stepped(ms);
        return;
    }
    // tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

void host_set_tick_source(HostTickFn source)
{
    g_source = source;
}

void host_set_stepped_clock(bool on, uint32_t start_ms)
{
    g_stepped = on;
    g_stepped_now.store(start_ms, std::memory_order_relaxed);
}

void host_clock_step(uint32_t ms)
{
    stepped(ms);
}

void host_set_clock_step_hook(HostClockStepFn hook)
{
    g_step_hook.store(hook, std::memory_order_release);
}

bool host_clock_is_stepped()
{
    return g_stepped;
}
