// Volume fades: one node per fading sound, stepped every 40 ms by a timer that exists only while
// some fade runs. The tick runs on the timer's thread under the sound layer's lock.
#include "game/sound/sound.h"
#include "game/sound/sound_fade.h"

#include "host/host_audio.h"
#include "host/host_timer.h"
#include "zwk/debug.h"

#include <cstdlib>

namespace {

// The timer period, which also enters the step formula in soundFade, so changing it changes how
// long a given ms value really takes.
constexpr uint32_t kTickMs = 40;
constexpr uint32_t kResolutionMs = 10;
constexpr int32_t kVolumeSlack = 10;  // hundredths of a decibel

// A node is either on the active list, doubly linked and with its sound's FADING bit set, or on
// the free list, linked through next alone and with a null sound. Nodes are reused from there and
// go back to the heap at shutdown.
struct FadeNode {
    Sound* sound;  // null while free
    int32_t step;  // added per tick
    int32_t target;
    int32_t startVolume;
    int32_t currentVolume;
    int pauseFlag;
    // Compared with g_pass so that a walk restarted from the head steps no node twice. A fresh
    // node holds 0, so a fade begun by a callback during a tick can take its first step in that
    // same tick.
    uint32_t pass;  // the tick that last handled it
    FadeNode* prev;
    FadeNode* next;
};

FadeNode* g_active = nullptr;
FadeNode* g_free = nullptr;
uint32_t g_timer = 0;
bool g_capable = false;
uint32_t g_pass = 0;

// Holds the layer's lock for a scope, early returns included. Copying is forbidden because a copy
// would unlock a second time.
class Guard {
public:
    Guard() { soundLock(); }
    ~Guard() { soundUnlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

FadeNode* nodeOf(const Sound* sound)
{
    for (FadeNode* n = g_active; n != nullptr; n = n->next) {
        if (n->sound == sound) {
            return n;
        }
    }
    return nullptr;
}

// Moves the node from the active list to the free list. The sound must still exist, since its
// status is written; a node already free has a null sound and is left alone, so a repeated call
// cannot damage either list.
void removeNode(FadeNode* node)
{
    Sound* sound = node->sound;
    if (sound == nullptr || (sound->status & SOUND_STATUS_FADING) == 0) {
        return;
    }
    if (node->prev != nullptr) {
        node->prev->next = node->next;
    } else {
        g_active = node->next;
    }
    if (node->next != nullptr) {
        node->next->prev = node->prev;
    }
    sound->status = (sound->status & ~SOUND_STATUS_FADING) | SOUND_STATUS_FADE_REMOVED;
    node->sound = nullptr;
    node->prev = nullptr;
    node->next = g_free;
    g_free = node;
}

void stopIfPlaying(Sound* sound)
{
    if ((sound->status & SOUND_STATUS_PLAYING) != 0) {
        soundStop(sound, 0);
    }
}

// What a fade to silence does at its end; may free the sound (and so run its callbacks).
void endAtSilence(Sound* sound, FadeNode* node, int pauseFlag, int32_t startVolume)
{
    if (pauseFlag != 0) {
        // The pause comes before the volume is put back, or the restored loudness would be heard
        // for a moment.
        if ((sound->status & SOUND_STATUS_PLAYING) != 0 && (sound->status & SOUND_STATUS_PAUSED) == 0) {
            soundPause(sound);
        }
        // A later resume plays at the volume from before the fade.
        soundSetVolume(sound, startVolume);
    } else if ((sound->type & SOUND_TYPE_FREE_WHEN_DONE) != 0) {
        stopIfPlaying(sound);
        soundDelete(sound);
        // The sound may no longer exist here, so the code below, which touches it and its node,
        // must be skipped.
        return;
    } else {
        stopIfPlaying(sound);
        if (node != nullptr) {
            node->startVolume = 0;
            node->currentVolume = 0;
            node->step = 0;
        }
        soundSetVolume(sound, 0);
    }
    if (node != nullptr) {
        removeNode(node);
    }
}

}  // namespace

void soundFadeEnable(int enable)
{
    const Guard guard;
    g_capable = enable != 0;
}

void soundFadeRemoveSound(Sound* sound)
{
    const Guard guard;
    FadeNode* node = nodeOf(sound);
    if (node != nullptr) {
        removeNode(node);
    }
}

uint32_t soundFadeShutdown()
{
    const Guard guard;
    while (g_active != nullptr) {
        FadeNode* n = g_active;
        g_active = n->next;
        if (n->sound != nullptr) {
            n->sound->status = (n->sound->status & ~SOUND_STATUS_FADING) | SOUND_STATUS_FADE_REMOVED;
        }
        std::free(n);
    }
    while (g_free != nullptr) {
        FadeNode* n = g_free;
        g_free = n->next;
        std::free(n);
    }
    g_capable = false;
    // The id is taken and cleared under the lock, so a tick still waiting for that lock finds no
    // node and no timer, and does not kill the same id again.
    const uint32_t timer = g_timer;
    g_timer = 0;
    return timer;
}

void soundFadeKillTimer(uint32_t id)
{
    if (id != 0) {
        host_time_kill_event(id);
    }
}

void soundFadeTimerProc(uint32_t id, uint32_t message, uintptr_t user, uintptr_t reserved1, uintptr_t reserved2)
{
    (void)id;
    (void)message;
    (void)reserved1;
    (void)reserved2;
    if (user != 0) {
        reinterpret_cast<void (*)()>(user)();
    }
}

uint32_t soundFadeTimer()
{
    const Guard guard;
    return g_timer;
}

int soundFade(Sound* sound, int ms, int target, int pauseFlag)
{
    const Guard guard;
    if (!g_capable) {
        return SOUND_NOT_INITIALIZED;
    }
    if (sound == nullptr) {
        return SOUND_NO_SOUND;
    }
    target = target < 0 ? 0 : (target > 32767 ? 32767 : target);
    if (ms <= 0) {
        // No time to fade over: the end state at once.
        FadeNode* node = nodeOf(sound);
        if (target == 0) {
            endAtSilence(sound, node, pauseFlag, sound->volume);
            return 0;
        }
        if (node != nullptr) {
            removeNode(node);
        }
        soundSetVolume(sound, target);
        if ((sound->status & SOUND_STATUS_PLAYING) == 0) {
            soundPlay(sound, 0, -1);
        }
        return 0;
    }
    // A sound that is already fading keeps its node and gets a new target, starting from its
    // present volume, so two nodes cannot pull one sound in different directions.
    FadeNode* node = (sound->status & SOUND_STATUS_FADING) != 0 ? nodeOf(sound) : nullptr;
    if (node == nullptr) {
        if (g_free != nullptr) {
            node = g_free;
            g_free = node->next;
        } else {
            node = static_cast<FadeNode*>(std::calloc(1, sizeof(FadeNode)));
            if (node == nullptr) {
                return SOUND_NO_MEMORY;
            }
        }
        *node = FadeNode{};
        node->sound = sound;
        node->next = g_active;
        if (g_active != nullptr) {
            g_active->prev = node;
        }
        g_active = node;
    }
    node->target = target;
    int32_t start = sound->volume;
    int32_t actual = 0;
    // The fade starts from what the buffer really plays at. With the device at -1200 and the noted
    // volume worth -1180, the difference of -20 exceeds the slack of 10, so the start is converted
    // back from the device's value.
    if (sound->buffer != nullptr && host_dsb_get_volume(sound->buffer, &actual) == HOST_DS_OK) {
        const int32_t stored = soundVolumeToAttenuation(sound->volume);
        const int32_t diff = actual - stored;
        if (diff > kVolumeSlack || diff < -kVolumeSlack) {
            debug_print("Actual sound volume differs significantly from noted volume.  Actual ");
            debug_print("%x, Stored %x, Diff %d.\n", static_cast<unsigned>(actual), static_cast<unsigned>(stored),
                        diff);
            start = soundVolumeOfAttenuation(actual);
        }
    }
    node->startVolume = start;
    node->currentVolume = start;
    node->pauseFlag = pauseFlag;
    // The change is spread over ms / 25 steps: from 32767 to 0 in 1000 ms gives 40 steps of -819.
    // A difference smaller than the number of steps is cut to 0, which the tick takes as reached.
    // The 64-bit product keeps a very long ms from overflowing.
    node->step = static_cast<int32_t>((int64_t{target} - start) * 1000 / (int64_t{ms} * kTickMs));
    sound->status |= SOUND_STATUS_FADING;
    if ((sound->status & SOUND_STATUS_PLAYING) == 0) {
        soundPlay(sound, 0, -1);
    }
    // One timer serves all fades. The node is complete and linked by now, and the lock is still
    // held, so the first tick cannot see it half built.
    if (g_timer == 0) {
        g_timer = host_time_set_event(kTickMs, kResolutionMs, soundFadeTimerProc,
                                      reinterpret_cast<uintptr_t>(&soundFadeTick), HOST_TIME_PERIODIC);
        if (g_timer == 0) {
            return SOUND_ERROR;
        }
    }
    return 0;
}

void soundFadeTick()
{
    uint32_t finished = 0;
    {
        const Guard guard;
        ++g_pass;
        // Ending a fade may free sounds and run their callbacks, which may end other fades: the
        // walk starts over after each end and skips the nodes this pass has handled.
        FadeNode* node = g_active;
        while (node != nullptr) {
            if (node->pass == g_pass || node->sound == nullptr) {
                node = node->next;
                continue;
            }
            node->pass = g_pass;
            Sound* sound = node->sound;
            const int32_t next = node->currentVolume + node->step;
            // The side of the target the volume is on picks the comparison. In a fade from 32767
            // to 0 by -819, 40 ticks leave 7, and the next value, -812, passes 0 and ends it. A
            // step of 0 must end too, or the node would keep the timer alive forever.
            const bool reached =
                node->step == 0 || (node->currentVolume <= node->target ? next >= node->target : next <= node->target);
            if (!reached) {
                node->currentVolume = next;
                soundSetVolume(sound, next);
                node = node->next;
                continue;
            }
            if (node->target != 0) {
                removeNode(node);
            } else {
                endAtSilence(sound, node, node->pauseFlag, node->startVolume);
            }
            // The node may be on the free list by now, where next leads to other free nodes, so
            // the walk cannot go on from it.
            node = g_active;
        }
        // Cleared under the lock, so a fade started right after its release sees 0 and creates its
        // own timer instead of relying on the one about to be killed.
        if (g_active == nullptr && g_timer != 0) {
            finished = g_timer;
            g_timer = 0;
        }
    }
    // After the lock is let go: a kill from another thread waits for the timer's last tick.
    soundFadeKillTimer(finished);
}
