// The scripts' screen functions (windows, pictures, the palette fade, text, movies, regions,
// buttons, the pointer), found by the library registration through screenHandler, and the native
// fades the game library's fade functions share.
#pragma once

#include <cstdint>

#include "game/script/interpret.h"

// The handler of a screen function's opcode (0x8062-0x8091), null for any other code.
ScriptOpHandler screenHandler(uint16_t code);
// Keeps a program waiting while a movie plays.
int interpretMovieWait(ScriptProgram* program);
// Fades the shown palette from source to target (768 bytes, 6-bit) over time milliseconds; the
// game waits meanwhile. Ends on the target exactly; time 0 or less sets it at once.
void interpretFadePalette(const uint8_t* source, const uint8_t* target, float time);
void interpretFadePaletteFlag(const uint8_t* source, const uint8_t* target, float time, int flag);
void interpretFadeToBlack(int ms);
void interpretFadeFromBlack(int ms);
// 1 after `fadein`, 0 after `fadeout` (and at start).
int interpretIsFadedIn();
