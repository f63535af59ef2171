// The option word as the option pages keep it (read from "options.cfg" at start-up).
#pragma once

#include <cstdint>

// 1 when the option bit is set in the option word.
int optionsFlagIsSet(uint32_t bits);
// The `Padlock` option (the gunnery view keeps its target); off until the option pages set it.
int optionsPadlockIsOn();
// The movie volume that "options.cfg" keeps under "efxvolume": stored and handed to the movie
// player. The configuration reader's start-up applies it.
void optionsSetMovieVolume(int volume);
int optionsGetMovieVolume();
// 1 when the controls page leaves the key code out of its binding list (none is left out yet).
int optionsKeyExcluded(int code);

// The seven statistics texts of the debriefing's statistics page.
constexpr int kStatTexts = 7;
// All seven back to "<Undefined>".
void statResetTexts();
// At most 63 characters into the slot; slots outside 0..6 are ignored.
void statSetText(int slot, const char* text);
// The slot's text, "<Undefined>" outside 0..6.
const char* statGetText(int slot);
