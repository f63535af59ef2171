#include "game/sound/voice.h"

#include "game/script/dialog.h"
#include "game/sound/sound.h"

#include <climits>

namespace {

struct Line {
    Sound* sound = nullptr;
    Sound** slot = nullptr;
    VoiceDoneFn done = nullptr;
    void* value = nullptr;
};

Line g_line;
int g_enabled = 0;

// Someone else freed the line's sound: the line is over without a callback of ours.
void sound_freed(intptr_t)
{
    if (g_line.slot != nullptr) {
        *g_line.slot = nullptr;
    }
    g_line = Line{};
}

// Ends the current line: the callback first (it may look at its slot), then the sound goes.
void finish()
{
    Line line = g_line;
    g_line = Line{};
    if (line.sound == nullptr) {
        return;
    }
    soundSetDeleteCallback(line.sound, nullptr, 0);
    if (line.done != nullptr) {
        line.done(line.value, 1);
    }
    soundDelete(line.sound);
}

}  // namespace

void voiceInit()
{
    g_enabled = 1;
}

void voiceShutdown()
{
    finish();
    g_enabled = 0;
}

void voiceSetEnabled(int on)
{
    g_enabled = on != 0 ? 1 : 0;
    if (g_enabled == 0) {
        finish();
    }
}

int voiceIsEnabled()
{
    return g_enabled;
}

int voicePlay(const char* file, Sound** slot, int typeFlags, int modeFlags, int, VoiceDoneFn done, void* value)
{
    if (slot != nullptr) {
        *slot = nullptr;
    }
    if (g_enabled == 0 || (dialogGetFlags() & kDialogNoVoice) != 0 || file == nullptr) {
        return 0;
    }
    finish();
    Sound* sound = soundAllocate(static_cast<uint32_t>(typeFlags), static_cast<uint32_t>(modeFlags));
    if (sound == nullptr) {
        return 0;
    }
    if (soundLoad(sound, file) != 0 || soundPlay(sound, 0, -1) != 0) {
        soundDelete(sound);
        return 0;
    }
    soundSetDeleteCallback(sound, sound_freed, 0);
    g_line = Line{sound, slot, done, value};
    if (slot != nullptr) {
        *slot = sound;
    }
    return 1;
}

int32_t voiceEndTime()
{
    return g_line.sound != nullptr ? 0 : INT_MAX;
}

void voiceCancel()
{
    if (g_line.sound != nullptr) {
        soundStop(g_line.sound, 0);
    }
    finish();
}

void voiceStop()
{
    voiceCancel();
}

void voiceUpdate()
{
    if (g_line.sound != nullptr && soundIsPlaying(g_line.sound) == 0 && soundIsPaused(g_line.sound) == 0) {
        finish();
    }
    dialogPumpQueue();
}
