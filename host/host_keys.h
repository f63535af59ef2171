// The host's lock-key toggles, read once when the keyboard translator starts so that its own
// Num, Caps and Scroll Lock states begin where the system's are.
#pragma once

#include <cstdint>

constexpr uint32_t kHostNumLock = 1;
constexpr uint32_t kHostCapsLock = 2;
constexpr uint32_t kHostScrollLock = 4;

// Bit 0 Num Lock, bit 1 Caps Lock, bit 2 Scroll Lock, each set while toggled on.
uint32_t host_lock_key_state();
