// The voice layer: one spoken line at a time (conversation lines, the ships' crew reports), each
// with a priority and a completion callback that receives its value and 1 however the line ends.
// A line that cannot be heard (dialog flag 4, a sound that does not load) still ends on time, by
// a timed event after the recording's length. Off until voiceInit (the conversation engine).
#pragma once

#include "game/base/soundio.h"

#include <cstdint>

struct Sound;
using VoiceDoneFn = void (*)(void* value, int code);

void voiceInit();
void voiceShutdown();
void voiceSetEnabled(int on);
int voiceIsEnabled();
// Starts a line: 1 when accepted (the slot gets its sound, null for a soundless line), 0 when
// refused (outside space, disabled, or a priority not 0 and not below the current one). The line
// playing before ends, its callback first.
int voicePlay(const char* file, Sound** slot, int typeFlags, int modeFlags, int priority, VoiceDoneFn done,
              void* value);
// The current line's priority; 0x7FFFFFFF with none.
int voiceGetPriority();
// 0 while a line plays (with or without sound), the largest integer otherwise.
int32_t voiceEndTime();
// Ends the current line, calling its callback; voiceCancel leaves an idle layer alone.
void voiceCancel();
void voiceStop();
// Every frame: ends a line whose sound has stopped, then pumps the conversation engine's queue.
void voiceUpdate();
// The voice sounds' open callback: mission speech ("m" or "n" and two digits after a folder) is
// opened from the mission's data.
SoundHandle voiceOpenFile(const char* name, int mode);
