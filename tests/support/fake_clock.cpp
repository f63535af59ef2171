#include "tests/support/fake_clock.h"

#include "game/base/clock.h"
#include "host/host_time.h"

namespace testclock {
namespace {

uint32_t g_now = 0;

uint32_t source()
{
    return g_now;
}

}  // namespace

void install(uint32_t start_ms)
{
    g_now = start_ms;
    host_set_tick_source(source);
    // The game clocks count from here: seconds carried over from an earlier test would make
    // their millisecond readings round differently.
    timeReset();
}

void set(uint32_t ms)
{
    g_now = ms;
}

void advance(uint32_t ms)
{
    g_now += ms;
}

uint32_t now()
{
    return g_now;
}

void uninstall()
{
    host_set_tick_source(nullptr);
}

}  // namespace testclock
