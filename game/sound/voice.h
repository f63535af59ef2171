// Voice lines as the shell stops them. No voice queue exists yet, so nothing is ever speaking.
#pragma once

void voiceStop();

struct Sound;
using VoiceDoneFn = void (*)(void* value, int code);
// Starts a voice line: 1 when accepted (the slot gets its sound), 0 when refused (slot null).
// The voice layer starts with the conversation system; until then every line is refused.
int voicePlay(const char* file, Sound** slot, int typeFlags, int modeFlags, int priority, VoiceDoneFn done,
              void* value);
