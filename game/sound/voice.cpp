#include "game/sound/voice.h"

void voiceStop() {}

int voicePlay(const char*, Sound** slot, int, int, int, VoiceDoneFn, void*)
{
    if (slot != nullptr) {
        *slot = nullptr;
    }
    return 0;
}
