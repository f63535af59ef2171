// The sounds that mission scripts start: 32 slots, each empty or holding one sound. A script's
// handle of a sound is the slot index ORed with 0xA0000000; -1 means no sound. The sound module's
// delete callback empties a slot whenever its sound is freed, by anyone.
#pragma once

#include <cstdint>

#include "game/script/interpret.h"

constexpr int kScriptSoundSlots = 32;
constexpr uint32_t kScriptSoundBits = 0xA0000000u;

// Starts a sound file with the script flags (0x1 memory and looping, 0x2 16-bit, 0x100 memory,
// 0x200 streamed, 0x1000/0x2000 stereo): its handle, or -1 when no slot is free or it fails.
int32_t interpretSoundPlay(const char* file, int flags);
// The sound of a handle; null for -1, a value without the handle bits, an index past the slots
// or an empty slot.
struct Sound* interpretSoundOf(int32_t handle);
// Stops and frees every sound a script started.
void interpretFreeSounds();
// The handler of a sound function (0x8098-0x809D), null for any other code.
ScriptOpHandler interpretSoundHandler(uint16_t code);
