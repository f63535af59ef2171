#include "game/sound/sfx.h"

#include <cstdlib>

// No sound-effect catalogue is loaded yet, so no effect id has a sound and nothing plays.

int sfxPlay(Sound**, int, int, int, int, int, int, int)
{
    return 0;
}

Sound* sfxPlayOnObject(const void*, int, int, int)
{
    return nullptr;
}

void sfxPauseAll(int)
{
}

int sfxGetSetting(int index)
{
    // Sound is on by default, so start-up opens the sound layer; the other settings read off
    // until the settings themselves exist.
    return index == kSfxEffectsOn ? 1 : 0;
}

void sfxPreloadId(int, int, int) {}

void sfxReleaseId(int) {}

void sfxStopAll()
{
}

int sfxQueueSpeech(int, int, const char*, const char*, const char*, float, float, int, ScriptProgram*, int)
{
    // Without the sound-effect catalogue every category reads off.
    return -1;
}

int sfxIdFromName(const char* name)
{
    // The effect names come with the effect catalogue; until then an effect is named by its id.
    if (name == nullptr) {
        return -1;
    }
    char* end = nullptr;
    const long id = std::strtol(name, &end, 10);
    return end != name && id >= 0 && id < 1000 ? static_cast<int>(id) : -1;
}
