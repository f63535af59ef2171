// Space's ambience: looping sounds while the player's ship is inside a nebula, a belt, a body's
// influence or suffers static, heat or turbulence, with the crew remarking on each once as it
// begins; and the engines of the moving ships around the player, nearest first.
#include "game/sound/soundfx.h"
#include "game/sound/soundfx_internal.h"

#include "engine/object.h"
#include "game/ai/motion/rmotion.h"
#include "game/base/clock.h"
#include "game/base/random.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "game/sound/sound.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace {

enum : int { kWordTerrain = 0, kWordBodies = 1 };

// With the free-when-done flag a stopped loop cleans up after its fade, so updateEntry has nothing
// to delete.
constexpr uint32_t kLoopingMemory = SOUND_TYPE_MEMORY | SOUND_TYPE_FREE_WHEN_DONE | SOUND_TYPE_LOOPING;
constexpr int kOffFadeMs = 100;
constexpr uint32_t kTurbulenceBit = 0x1000;
constexpr int kTurbulenceHeavy = 105;
constexpr int kTurbulenceLight = 106;
constexpr double kLightBuffet = 3.5;
constexpr double kRingUpdateSeconds = 0.25;
constexpr int kRingBaseHz = 22050;
constexpr int kRingMaxRiseHz = 44100;
constexpr float kRingRiseAtFullSpeed = 7000.0f;
constexpr int kRumbleFirst = 76;  // WEAPONS_ENGINE_RUMBLE_ORISANT
constexpr int kRumbleLast = 81;   // WEAPONS_ENGINE_RUMBLE_VASK
constexpr int kRumbleIds = kRumbleLast - kRumbleFirst + 1;
// Ships that never rumble: celestial bodies, hulks, silent ships.
constexpr uint32_t kNoRumble = kShip2Celestial | kShip2Hulk | kShip2Silent;
// The ship's rumble was started by this routine and may still play.
constexpr uint32_t kShip2Rumbling = 0x20000;

// One row ties a bit of a word to a looping sound, a crew line or both. Where the clip is null the
// speaker is null too and there is no remark; null on and off texts print nothing.
struct EnvironmentEntry {
    int word;
    uint32_t bit;
    int id;  // -1: a crew line only
    int kind;
    bool frequency;
    const char* clip;
    const char* speaker;
    const char* on;
    const char* off;
};

// In the order they are handled each frame; the turbulence entry (terrain 0x1000) comes third
// and jamming last.
constexpr EnvironmentEntry kEntries[] = {
    {kWordTerrain, 0x800, 111, kSfxFileMono, false, nullptr, nullptr, "Playing static sound effect\n",
     "Turning off static sound effect\n"},
    {kWordTerrain, 0x100, 108, kSfxFileStereo, false, "eng00", "ENGINEER", "Playing heat damage sound effect\n",
     "Turning off heat damage sound effect\n"},
    {kWordTerrain, 0x4, -1, kSfxFileMono, false, "eng01", "ENGINEER", nullptr, nullptr},
    {kWordTerrain, 0x2, -1, kSfxFileMono, false, "med00", "MEDICAL", nullptr, nullptr},
    {kWordBodies, 0x40, 110, kSfxFileStereo, false, "helm01", "HELM", "Playing nebula ambient effect\n",
     "Turning off nebula ambient sound effect\n"},
    {kWordBodies, 0x10000, 113, kSfxFileStereo, false, nullptr, nullptr, "Playing asteroid belt sound effect\n",
     "Turning off asteroid belt sound effect\n"},
    {kWordBodies, 0x4000, 107, kSfxFileStereo, false, "eng02", "ENGINEER", "Playing gas giant howl sound effect\n",
     "Turning off gas giant howl sound effect\n"},
    {kWordBodies, 0x400, 108, kSfxFileStereo, false, "helm00", "HELM", "Playing stellar corona heat damage sound effect\n",
     "Turning off stellar corona heat damage sound effect\n"},
    {kWordBodies, 0x100, -1, kSfxFileMono, false, "helm03", "HELM", nullptr, nullptr},
    {kWordBodies, 0x1000, 109, kSfxFileStereo, false, "helm02", "HELM", "Playing black hole sound effect\n",
     "Turning off black hole ambient sound effect\n"},
    {kWordBodies, 0x200, 112, kSfxFileStereo, true, "eng03", "ENGINEER", "Playing planetary ring sound effect\n",
     "Turning off planetary ring sound effect\n"},
};
constexpr int kEntryCount = static_cast<int>(std::size(kEntries));
// An index into kEntries: a row inserted above it shifts the turbulence step.
constexpr int kTurbulenceBefore = 2;  // the turbulence entry is handled before this entry
// updateRingPitch finds the ring's slot by this index, so the ring has to stay the last row of
// kEntries.
constexpr int kRingEntry = kEntryCount - 1;

struct EnvironmentState {
    uint32_t words[2] = {0, 0};
    // sfxPlay is given the address of a slot, and a loop that frees itself clears it, so the slots
    // must not move while a sound lives.
    Sound* slots[kEntryCount] = {};
    // Kept apart from the slots: a row with id -1 has no sound, and a slot can still hold a fading
    // loop after its row has gone off.
    bool on[kEntryCount] = {};
    Sound* turbulence = nullptr;
    double turbulenceLast = 0.0;
    double turbulenceInterval = 0.0;
    // Matches neither turbulence id, so the first burst asks for a fresh sound.
    int turbulenceId = -1;
    double ringLast = 0.0;
    float ringSpeed = 0.0f;
    bool jammed = false;
    // Per rumble id: the ships in reach, kept between frames so that no frame allocates.
    std::vector<std::pair<float, Ship*>> candidates[kRumbleIds];
};

EnvironmentState& env()
{
    static EnvironmentState s;
    return s;
}

double wallSeconds()
{
    return timeGetSystemSeconds();
}

void remark(const EnvironmentEntry& e)
{
    // A row without a clip has a null speaker, which sfxPositionFromName could not compare.
    if (e.clip != nullptr) {
        sfxQueueStationVoice(sfxPositionFromName(e.speaker), e.clip);
    }
}

// Acts on the change of a bit, not on its level: the loop and the remark start on the first frame
// that finds it set, nothing happens while it stays set, and the loop fades once it clears. A bit
// that clears and returns is remarked on again.
void updateEntry(int index)
{
    const EnvironmentEntry& e = kEntries[index];
    EnvironmentState& s = env();
    const bool set = (s.words[e.word] & e.bit) != 0;
    if (set && !s.on[index]) {
        if (e.on != nullptr) {
            debug_print("%s", e.on);
        }
        if (e.id >= 0) {
            const uint32_t mode = SOUND_MODE_16BIT | (e.frequency ? SOUND_MODE_FREQUENCY : 0u);
            // Fresh is 0, so a loop still held in the slot, as when the bit returns within the 100
            // ms fade, is replayed.
            sfxPlay(&s.slots[index], e.id, kLoopingMemory, mode, e.kind, 0, 0, 0);
        }
        remark(e);
        // Set whether or not a sound could be made, so neither the attempt nor the remark is
        // repeated until the bit has cleared.
        s.on[index] = true;
    } else if (!set && s.on[index]) {
        if (e.off != nullptr) {
            debug_print("%s", e.off);
        }
        // The fade ends with the sound freeing itself, which clears the slot.
        if (s.slots[index] != nullptr && soundIsPlaying(s.slots[index]) != 0) {
            sfxStop(s.slots[index], kOffFadeMs);
        }
        s.on[index] = false;
    }
}

// Plays single bursts with pauses between them instead of a loop. They lack the free-when-done
// flag, so the slot keeps its sound between bursts, and it is deleted here once the bit has
// cleared and the last burst has run out.
void updateTurbulence()
{
    EnvironmentState& s = env();
    if ((s.words[kWordTerrain] & kTurbulenceBit) == 0) {
        if (s.turbulence != nullptr && soundIsPlaying(s.turbulence) == 0) {
            debug_print("Deleting turbulence sound effect\n");
            Sound* sound = s.turbulence;
            s.turbulence = nullptr;
            soundDelete(sound);
        }
        return;
    }
    const double now = wallSeconds();
    // The pause counts from the start of the last burst: one started at 100 s with an interval of
    // 27 s holds back the next until 127 s, or longer if it still plays.
    if ((s.turbulence != nullptr && soundIsPlaying(s.turbulence) != 0) || now - s.turbulenceLast < s.turbulenceInterval) {
        return;
    }
    s.turbulenceLast = now;
    s.turbulenceInterval = 20.0 + static_cast<double>(randomFloat(20.0f));
    Ship* player = shipGetPlayer();
    const double buffet = player != nullptr ? GetShipTurbulence(player) : 0.0;
    const int id = buffet <= kLightBuffet ? kTurbulenceLight : kTurbulenceHeavy;
    debug_print(id == kTurbulenceLight ? "Playing light turbulence sound.  Next comes in %3.2f seconds\n"
                                       : "Playing heavy turbulence sound.  Next comes in %3.2f seconds\n",
                s.turbulenceInterval);
    sfxPlay(&s.turbulence, id, SOUND_TYPE_MEMORY, SOUND_MODE_16BIT, kSfxFileStereo, 0, 0, id != s.turbulenceId ? 1 : 0);
    s.turbulenceId = id;
}

// The ring's sound rises with the player's speed: 22050 Hz at rest, 29050 Hz at full speed.
void updateRingPitch()
{
    EnvironmentState& s = env();
    Sound* ring = s.slots[kRingEntry];
    const Ship* player = shipGetPlayer();
    if (!s.on[kRingEntry] || ring == nullptr || player == nullptr) {
        return;
    }
    const double now = wallSeconds();
    // ringSpeed is the speed last turned into a pitch, so a change arriving inside the quarter
    // second is still seen as a change when that time is over.
    if (player->speed == s.ringSpeed || now - s.ringLast < kRingUpdateSeconds) {
        return;
    }
    int rise = 0;
    // A ship that cannot move has no full speed to measure against.
    if (player->maxVelocity != 0.0f) {
        // Half of full speed gives 3500 and so 25550 Hz. The absolute value below lets a negative
        // speed raise the pitch as well.
        const float ratio = std::trunc(player->speed / player->maxVelocity * kRingRiseAtFullSpeed);
        rise = static_cast<int>(std::fmin(std::fabs(ratio), static_cast<float>(kRingMaxRiseHz)));
    }
    soundSetFrequency(ring, kRingBaseHz + rise);
    s.ringLast = now;
    s.ringSpeed = player->speed;
}

// Gives one remark for each spell of jamming: the jammed flag holds back repeats until a frame
// finds no jamming. Without a player it keeps its value.
void updateJamming()
{
    EnvironmentState& s = env();
    const Ship* player = shipGetPlayer();
    if (player == nullptr) {
        return;
    }
    if (shipGetEnemyJamming(player) > 0.0f) {
        if (!s.jammed) {
            sfxQueueStationVoice(sfxPositionFromName("COMM"), "comm00");
            s.jammed = true;
        }
    } else {
        s.jammed = false;
    }
}

// Looks both ways, since either ship may be the other's launcher. A null launcher matches nothing,
// because both arguments are real ships.
bool attached(const Ship* a, const Ship* b)
{
    return a->launcher == b || b->launcher == a;
}

// Left squared to save a root; sfxEngineRumble squares the reach to match. Both ships must have a
// model, which that caller checks first.
float distanceSquared(const Ship* a, const Ship* b)
{
    const Vec3& p = a->model->position;
    const Vec3& q = b->model->position;
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    const float dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Replaces both words whole: a bit missing from the new value ends its sound at the next
// sfxUpdateEnvironment.
void sfxSetEnvironmentFlags(uint32_t terrain, uint32_t bodies)
{
    env().words[kWordTerrain] = terrain;
    env().words[kWordBodies] = bodies;
}

void sfxGetEnvironmentFlags(uint32_t* terrain, uint32_t* bodies)
{
    *terrain = env().words[kWordTerrain];
    *bodies = env().words[kWordBodies];
}

void sfxUpdateEnvironment()
{
    if (!sfxIsLoaded()) {
        return;
    }
    for (int i = 0; i < kEntryCount; ++i) {
        if (i == kTurbulenceBefore) {
            updateTurbulence();
        }
        updateEntry(i);
    }
    updateRingPitch();
    updateJamming();
}

Sound* sfxEnvironmentSound(int word, uint32_t bit)
{
    if (word == kWordTerrain && bit == kTurbulenceBit) {
        return env().turbulence;
    }
    // Word and bit are both compared because the words share bit values: 0x100 is heat damage in
    // the terrain word and a helm remark in the bodies word.
    for (int i = 0; i < kEntryCount; ++i) {
        if (kEntries[i].word == word && kEntries[i].bit == bit) {
            return env().slots[i];
        }
    }
    return nullptr;
}

// The two words are left as they are, so a bit that is still set starts its sound and remark again
// at the next update.
void sfxResetEnvironment()
{
    EnvironmentState& s = env();
    for (Sound*& slot : s.slots) {
        if (slot != nullptr) {
            Sound* sound = slot;
            slot = nullptr;
            soundDelete(sound);
        }
    }
    if (s.turbulence != nullptr) {
        Sound* sound = s.turbulence;
        s.turbulence = nullptr;
        soundDelete(sound);
    }
    std::fill(std::begin(s.on), std::end(s.on), false);
    s.turbulenceLast = 0.0;
    s.turbulenceInterval = 0.0;
    s.turbulenceId = -1;
    s.ringLast = 0.0;
    s.ringSpeed = 0.0f;
    s.jammed = false;
}

// Works in two passes. The first gathers the ships in reach into a list per rumble id and silences
// those that have left it; the second shares out each id's preloaded instances to its nearest
// ships.
void sfxEngineRumble()
{
    Ship* player = shipGetPlayer();
    if (player == nullptr || player->model == nullptr) {
        return;
    }
    EnvironmentState& s = env();
    const bool soundOn = sfxGetSetting(kSfxEffectsOn) != 0;
    float reach[kRumbleIds];
    for (int i = 0; i < kRumbleIds; ++i) {
        float maxDistance = 0.0f;
        sfxVariantInfo(kRumbleFirst + i, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &maxDistance);
        reach[i] = maxDistance * maxDistance;
        s.candidates[i].clear();
    }
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        const int id = ship->effectIds[0];
        // The model has to be tested before distanceSquared reads it, and the id range keeps the
        // index into reach and candidates within bounds.
        if (ship == player || ship->model == nullptr || attached(ship, player) || ship->maxVelocity == 0.0f ||
            !soundOn || (ship->flags2 & kNoRumble) != 0 || id < kRumbleFirst || id > kRumbleLast) {
            continue;
        }
        const float d2 = distanceSquared(player, ship);
        if (d2 < reach[id - kRumbleFirst]) {
            s.candidates[id - kRumbleFirst].emplace_back(d2, ship);
        } else if ((ship->flags2 & kShip2Rumbling) != 0) {
            // The flag limits this to ships whose rumble was started here, sparing a search of the
            // instances for ships that are merely far away.
            sfxStopOnObject(ship, kSfxOnShip, id, 0);
            ship->flags2 &= ~kShip2Rumbling;
        }
    }
    for (int i = 0; i < kRumbleIds; ++i) {
        auto& list = s.candidates[i];
        if (list.empty()) {
            continue;
        }
        const int id = kRumbleFirst + i;
        // Farthest first: the excess at the front falls silent.
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // With 5 ships and 3 instances the excess is 2, so entries 0 and 1 are stopped and 2 to 4
        // may play. With fewer ships than instances it is negative and none is stopped.
        const int excess = static_cast<int>(list.size()) - sfxPreloadedCount(id);
        for (int k = 0; k < static_cast<int>(list.size()); ++k) {
            Ship* ship = list[static_cast<size_t>(k)].second;
            if (k < excess) {
                // The farthest ships give up their instances before the nearer ones, later in the
                // list, ask for one.
                sfxStopOnObject(ship, kSfxOnShip, id, 0);
            } else if (sfxIsPlayingOnObject(ship, kSfxOnShip, id) == 0) {
                // When no instance is returned the flag is not set, and the next frame tries
                // again.
                if (sfxPlayOnObject(ship, kSfxOnShip | kSfxOnTracked, id, 1) != nullptr) {
                    ship->flags2 |= kShip2Rumbling;
                }
            }
        }
        // Ship pointers are not kept past the call, as a ship may be freed before the next one.
        list.clear();
    }
}
