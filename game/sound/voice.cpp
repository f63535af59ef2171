#include "game/sound/voice.h"

#include "game/script/dialog.h"
#include "game/base/eventq.h"
#include "game/base/misc.h"
#include "game/base/driver.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "zwk/debug.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

constexpr int kNoPriority = 0x7FFFFFFF;
constexpr int kBinaryRead = 0x8000;
constexpr uint32_t kUnknownLengthMs = 2000;
// Recordings are 16-bit mono at 22050 Hz: 44100 bytes a second.
constexpr int64_t kBytesPerSecond = 44100;

struct VoiceState {
    Sound* sound = nullptr;
    Sound** slot = nullptr;
    int priority = kNoPriority;
    VoiceDoneFn done = nullptr;
    void* value = nullptr;
    TimedEvent* fallback = nullptr;
    int enabled = 0;
    SoundFileIO files{};
};

VoiceState g;

// Every way a line ends comes here: the callback runs once, with the line already forgotten so
// that it may start the next one.
void endLine()
{
    if (g.fallback != nullptr) {
        eventQueueRemove(g.fallback);
        g.fallback = nullptr;
    }
    const VoiceDoneFn done = g.done;
    void* value = g.value;
    g.sound = nullptr;
    g.slot = nullptr;
    g.priority = kNoPriority;
    g.done = nullptr;
    g.value = nullptr;
    if (done != nullptr) {
        done(value, 1);
    }
}

void voiceOnSoundFreed(intptr_t value)
{
    if (reinterpret_cast<Sound*>(value) != g.sound) {
        return;
    }
    // The caller's slot before the callback, which may free the slot's owner.
    if (g.slot != nullptr && *g.slot == g.sound) {
        *g.slot = nullptr;
    }
    endLine();
}

void voiceOnTimeout(void*)
{
    // The queue frees the event after this call.
    g.fallback = nullptr;
    endLine();
}

// The current line ends: a sound is freed (its delete callback ends the line), a soundless line
// ends at once.
void endCurrent()
{
    if (g.sound != nullptr) {
        soundDelete(g.sound);
        return;
    }
    endLine();
}

bool missionSpeech(const char* name)
{
    const char* slash = std::strrchr(name, '/');
    const char* back = std::strrchr(name, '\\');
    const char* separator = slash > back ? slash : back;
    if (separator == nullptr) {
        return false;
    }
    const char* base = separator + 1;
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(base[0])));
    return (first == 'm' || first == 'n') && std::isdigit(static_cast<unsigned char>(base[1])) != 0 &&
           std::isdigit(static_cast<unsigned char>(base[2])) != 0;
}

// A line that cannot be heard still ends on time: after the recording's length when it can be
// opened, else after 2 s.
void startSilent(const char* file)
{
    const SoundNameMapper mapper = soundGetNameMapper();
    const char* name = mapper != nullptr ? mapper(file) : file;
    uint32_t ms = kUnknownLengthMs;
    soundLock();
    const SoundHandle handle = name != nullptr ? voiceOpenFile(name, kBinaryRead) : -1;
    if (handle != -1) {
        const int32_t bytes = g.files.length != nullptr ? g.files.length(handle) : -1;
        const int64_t length = bytes > 0 ? static_cast<int64_t>(bytes) * 1000 / kBytesPerSecond : 0;
        ms = static_cast<uint32_t>(length);
        debug_print("Setting audio end time to %f\n", static_cast<double>(length) / 1000.0);
        if (g.files.close != nullptr) {
            g.files.close(handle);
        }
    }
    soundUnlock();
    g.fallback = eventQueueAdd(voiceOnTimeout, nullptr, ms, __FILE__, __LINE__);
}

Sound* loadSound(const char* file, int typeFlags, int modeFlags)
{
    Sound* sound = soundAllocate(static_cast<uint32_t>(typeFlags), static_cast<uint32_t>(modeFlags));
    if (sound == nullptr) {
        return nullptr;
    }
    soundSetFileIO(sound, voiceOpenFile, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (soundLoad(sound, file) != 0) {
        soundDelete(sound);
        return nullptr;
    }
    return sound;
}

}  // namespace

void voiceInit()
{
    g = VoiceState{};
    g.files = soundGetDefaultFileIO();
    g.enabled = 1;
}

void voiceShutdown()
{
    endCurrent();
    g.enabled = 0;
}

void voiceSetEnabled(int on)
{
    g.enabled = on;
    if (on == 0) {
        voiceStop();
    }
}

int voiceIsEnabled()
{
    return g.enabled != 0 ? 1 : 0;
}

int voiceGetPriority()
{
    return g.priority;
}

int voicePlay(const char* file, Sound** slot, int typeFlags, int modeFlags, int priority, VoiceDoneFn done,
              void* value)
{
    if (slot != nullptr) {
        *slot = nullptr;
    }
    if ((priority != 0 && priority >= g.priority) || mainInSpace() == 0 || g.enabled == 0 || file == nullptr) {
        return 0;
    }
    endCurrent();
    g.priority = priority;
    g.done = done;
    g.value = value;
    Sound* sound = (dialogGetFlags() & kDialogNoVoice) == 0 ? loadSound(file, typeFlags, modeFlags) : nullptr;
    if (sound == nullptr) {
        startSilent(file);
        return 1;
    }
    g.sound = sound;
    g.slot = slot;
    soundSetDeleteCallback(sound, voiceOnSoundFreed, reinterpret_cast<intptr_t>(sound));
    soundPlay(sound, 0, sfxGetSetting(kSfxVoiceVolume));
    if (slot != nullptr) {
        *slot = sound;
    }
    return 1;
}

int32_t voiceEndTime()
{
    return g.sound != nullptr || g.fallback != nullptr ? 0 : INT_MAX;
}

void voiceCancel()
{
    if (g.sound != nullptr || g.fallback != nullptr) {
        endCurrent();
    }
}

void voiceStop()
{
    endCurrent();
}

void voiceUpdate()
{
    // A sound that is not freed when it finishes ends its line here.
    if (g.sound != nullptr && soundIsPlaying(g.sound) == 0 && soundIsPaused(g.sound) == 0) {
        soundDelete(g.sound);
    }
    dialogPumpQueue();
}

SoundHandle voiceOpenFile(const char* name, int mode)
{
    if (g.files.open == nullptr || name == nullptr) {
        return -1;
    }
    if (!missionSpeech(name)) {
        return g.files.open(name, mode);
    }
    miscSelectDataPath(1);
    const SoundHandle handle = g.files.open(name, mode);
    miscSelectDataPath(0);
    return handle;
}
