// The voice layer: one spoken line at a time (crew reports, conversation lines), each with a
// completion callback that receives its value and 1 when the line ends or is stopped. The layer
// owns the line's sound and frees it after the callback. Off until voiceInit (the conversation
// engine starts it); refuses lines while the dialog flag 4 (no voice lines) is set.
#pragma once

#include <cstdint>

struct Sound;
using VoiceDoneFn = void (*)(void* value, int code);

void voiceInit();
void voiceShutdown();
void voiceSetEnabled(int on);
int voiceIsEnabled();
// Starts a voice line: 1 when it plays (the slot gets its sound), 0 when refused (slot null).
// A line still playing is cancelled first.
int voicePlay(const char* file, Sound** slot, int typeFlags, int modeFlags, int priority, VoiceDoneFn done,
              void* value);
// 0 while a line plays, the largest integer otherwise.
int32_t voiceEndTime();
// Stops the current line, calling its callback with 1.
void voiceCancel();
void voiceStop();
// Every frame: ends a line whose sound has finished, then pumps the conversation engine's queue.
void voiceUpdate();
