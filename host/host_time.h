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
