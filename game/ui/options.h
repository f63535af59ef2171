// The option word as the option pages keep it (read from "options.cfg" at start-up).
#pragma once

#include <cstdint>

// 1 when the option bit is set in the option word.
int optionsFlagIsSet(uint32_t bits);
// The `Padlock` option (the gunnery view keeps its target); off until the option pages set it.
int optionsPadlockIsOn();
// 1 when the controls page leaves the key code out of its binding list (none is left out yet).
int optionsKeyExcluded(int code);
