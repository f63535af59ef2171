// The option word as the option pages keep it (read from "options.cfg" at start-up).
#pragma once

#include <cstdint>

// 1 when the option bit is set in the option word.
int optionsFlagIsSet(uint32_t bits);
