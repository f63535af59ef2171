#include "host/host_time.h"

#include <time.h>

namespace {

HostTickFn g_source = nullptr;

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
    return static_cast<double>(monotonic_ns()) * 1e-9;
}

void host_sleep_ms(uint32_t ms)
{
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

void host_set_tick_source(HostTickFn source)
{
    g_source = source;
}
