// A hand-driven tick count for tests of anything timed.
#pragma once

#include <cstdint>

namespace testclock {

// Installs the fake tick source at the given time.
void install(uint32_t start_ms = 1000);
void set(uint32_t ms);
void advance(uint32_t ms);
uint32_t now();
// Restores the real clock.
void uninstall();

}  // namespace testclock
