#include "game/sound/soundfx.h"

#include "game/scene/fire.h"
#include "game/shell/datafile.h"
#include "game/shell/space_sound.h"
#include "game/shell/tracked.h"
#include "game/sound/memstream.h"
#include "game/sound/music.h"
#include "game/sound/sound.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kNames[kSfxIdCount] = {
    "BRIDGE_ENGINE_RUMBLE",
    "BRIDGE_COMPUTER_AMBIENT_ORISANT",
    "BRIDGE_COMPUTER_AMBIENT_TARVESH",
    "BRIDGE_COMPUTER_AMBIENT_SEVRANI",
    "BRIDGE_COMPUTER_AMBIENT_QUESSAN",
    "BRIDGE_COMPUTER_AMBIENT_PELLORAN",
    "BRIDGE_COMPUTER_AMBIENT_VASK",
    "BRIDGE_COLLISION_ALERT",
    "BRIDGE_GENERAL_ALERT_ORISANT",
    "BRIDGE_GENERAL_ALERT_TARVESH",
    "BRIDGE_GENERAL_ALERT_SEVRANI",
    "BRIDGE_GENERAL_ALERT_QUESSAN",
    "BRIDGE_GENERAL_ALERT_PELLORAN",
    "BRIDGE_GENERAL_ALERT_VASK",
    "BRIDGE_ENGINE_STRESS",
    "BRIDGE_ESTOP_START",
    "BRIDGE_ESTOP_LOOP",
    "BRIDGE_ESTOP_END",
    "BRIDGE_EREVERSE_START",
    "BRIDGE_EREVERSE_LOOP",
    "BRIDGE_EREVERSE_END",
    "BRIDGE_BREAKDOWN_TUMBLE",
    "BRIDGE_WARP_RAMPUP",
    "BRIDGE_WARP_IDLE",
    "BRIDGE_WARP_ACCEL",
    "BRIDGE_WARP_BOOM",
    "BRIDGE_WARP_DECEL",
    "INTERFACE_BUTTON_COMPUTER",
    "INTERFACE_BUTTON_MECHANICAL",
    "INTERFACE_SLIDER",
    "ENGSTATION_AMBIENT",
    "ENGSTATION_SELF_DESTRUCT_BUTTON_TOUCH",
    "ENGSTATION_SELF_DESTRUCT_BUTTON_MECHANICAL",
    "ENGSTATION_POWER_ON",
    "ENGSTATION_POWER_OFF",
    "COMMSTATION_AMBIENT",
    "COMMSTATION_HAIL_FREQ_OPEN",
    "SECSTATION_AMBIENT",
    "SECSTATION_TRANSPORT_OUT",
    "SECSTATION_TRANSPORT_IN",
    "MEDSTATION_AMBIENT",
    "SCISTATION_AMBIENT",
    "LIBSTATION_AMBIENT",
    "WEAPONS_PRIMARY_HIT_SHIELD",
    "WEAPONS_PRIMARY_HIT_HULL",
    "WEAPONS_SECONDARY_HIT_SHIELD",
    "WEAPONS_SECONDARY_HIT_HULL",
    "WEAPONS_PRIMARY_HIT_SHIELD_INTERNAL",
    "WEAPONS_PRIMARY_HIT_HULL_INTERNAL",
    "WEAPONS_SECONDARY_HIT_SHIELD_INTERNAL",
    "WEAPONS_SECONDARY_HIT_HULL_INTERNAL",
    "WEAPONS_PHASER_NORMAL_ORISANT",
    "WEAPONS_PHASER_NORMAL_QUESSAN",
    "WEAPONS_PHASER_NORMAL_VASK",
    "WEAPONS_PHASER_NORMAL_PELLORAN",
    "WEAPONS_PHASER_ASSAULT",
    "WEAPONS_DISRUPTOR_NORMAL",
    "WEAPONS_DISRUPTOR_HEAVY",
    "WEAPONS_PHOTON_NORMAL",
    "WEAPONS_PHOTON_HEAVY",
    "WEAPONS_PLASMA_HEAVY",
    "WEAPONS_PLASMA_MEDIUM",
    "WEAPONS_PLASMA_LIGHT",
    "WEAPONS_PLASMA_VASK",
    "WEAPONS_MULTI_FIRE",
    "WEAPONS_MULTI_BURST",
    "WEAPONS_ACTIVE_GUIDANCE_FIRE",
    "WEAPONS_BALLISTIC_FIRE",
    "WEAPONS_CFDIC_FIRE",
    "WEAPONS_FMPA_FIRE",
    "WEAPONS_FMPA_HIT_SHIELD",
    "WEAPONS_ANTIMATTER_FIELD",
    "WEAPONS_CLOAK",
    "WEAPONS_DECLOAK",
    "WEAPONS_COLLISION_MAJOR",
    "WEAPONS_COLLISION_MINOR",
    "WEAPONS_ENGINE_RUMBLE_ORISANT",
    "WEAPONS_ENGINE_RUMBLE_TARVESH",
    "WEAPONS_ENGINE_RUMBLE_SEVRANI",
    "WEAPONS_ENGINE_RUMBLE_QUESSAN",
    "WEAPONS_ENGINE_RUMBLE_PELLORAN",
    "WEAPONS_ENGINE_RUMBLE_VASK",
    "WEAPONS_TRACTOR_REPEL",
    "WEAPONS_TRACTOR",
    "WEAPONS_TRACTOR_ON",
    "WEAPONS_TRACTOR_OFF",
    "WEAPONS_TRACTOR_SUSTAIN",
    "WEAPONS_GDDS",
    "WEAPONS_GDDS_ON",
    "WEAPONS_GDDS_OFF",
    "WEAPONS_GDDS_SUSTAIN",
    "WEAPONS_GHRC",
    "WEAPONS_GHRC_ON",
    "WEAPONS_GHRC_OFF",
    "WEAPONS_GHRC_SUSTAIN",
    "WEAPONS_QCB",
    "WEAPONS_QCB_ON",
    "WEAPONS_QCB_OFF",
    "WEAPONS_QCB_SUSTAIN",
    "WEAPONS_QCB_DAMAGE",
    "WEAPONS_WEB",
    "WEAPONS_WEB_ON",
    "WEAPONS_WEB_OFF",
    "WEAPONS_WEB_SUSTAIN",
    "WEAPONS_WEB_CAGE_OFF",
    "TERRAIN_TURBULENCE_HEAVY",
    "TERRAIN_TURBULENCE_LIGHT",
    "GASGIANT_HURRICANE_HOWL",
    "CORONA_HEAT_DAMAGE",
    "BLACKHOLE_EVENT_HORIZON_HOWL",
    "NEBULA_AMBIENT",
    "NEBULA_VIDEO_STATIC",
    "PLANETARY_RING_AMBIENT",
    "ASTEROID_BELT_AMBIENT",
    "EXPLOSION_GENERAL_SEVERE",
    "EXPLOSION_GENERAL_MEDIUM",
    "EXPLOSION_GENERAL_SMALL",
    "EXPLOSION_GINSU",
};

constexpr int kLineMax = 2048;
constexpr int kMaxPairs = 26;
constexpr int kFirstPairField = 12;

struct Variant {
    std::string file;
    int value = 1;
    float real1 = 0.0f;
    float real2 = 1.0f;
    float volume = 0.0f;
    int detail = 0;
    int alternate = kSfxUnknownId;
    int memStream = 0;
};

struct Entry {
    int instances[3] = {0, 0, 0};
    float minDistance = 1000.0f;
    float maxDistance = 30000.0f;
    std::vector<Variant> variants;
};

// A loaded effect sound of kind 0 or 1: its end and delete callbacks find the slot and the list
// through it.
struct EffectNode {
    Sound* sound;
    Sound** slot;
};

constexpr int kSettingCount = 13;
constexpr int kDefaultSettings[kSettingCount] = {1, 1, 1, 1, 1, 1, 1, 1, 16, 0, 0, 0, 0};

struct State {
    Entry catalogue[kSfxIdCount];
    bool loaded = false;
    std::vector<EffectNode*> effects;  // shared with the fade thread, under the sound lock
    int playing = 0;                   // likewise
    int settings[kSettingCount];
    State() { std::copy(std::begin(kDefaultSettings), std::end(kDefaultSettings), settings); }
};

State& state()
{
    static State s;
    return s;
}

// Ids from scripts can be anything; outside the catalogue they mean no effect.
int checkedId(int id)
{
    return id >= 0 && id < kSfxIdCount ? id : -1;
}

int quality()
{
    return state().settings[kSfxQuality];
}

bool aboveQuality(int id)
{
    const auto& variants = state().catalogue[id].variants;
    return !variants.empty() && variants[0].detail > quality();
}

int detailFromName(const char* text)
{
    if (std::strcmp(text, "DETAIL_MED") == 0) {
        return 1;
    }
    if (std::strcmp(text, "DETAIL_HIGH") == 0) {
        return 2;
    }
    return 0;
}

void readLine(char* line)
{
    if (line[0] == '#') {
        return;
    }
    line[std::strcspn(line, "\r\n")] = '\0';
    // Repeated separators count as one: an empty field is not a field.
    const char* fields[kFirstPairField + 2 * kMaxPairs];
    int count = 0;
    for (char* f = std::strtok(line, ":"); f != nullptr && count < kFirstPairField + 2 * kMaxPairs;
         f = std::strtok(nullptr, ":")) {
        fields[count++] = f;
    }
    if (count < kFirstPairField + 2) {
        return;
    }
    const int id = sfxIdFromName(fields[0]);
    if (id < 0) {
        return;
    }
    Variant v;
    v.detail = detailFromName(fields[4]);
    v.alternate = sfxIdFromName(fields[5]);
    v.memStream = std::strcmp(fields[6], "MEMSTREAM") == 0 ? 1 : 0;
    v.value = static_cast<int>(std::strtol(fields[9], nullptr, 10));
    v.real1 = std::strtof(fields[10], nullptr);
    v.real2 = std::strtof(fields[11], nullptr);
    Entry& e = state().catalogue[id];
    for (int i = kFirstPairField; i + 1 < count; i += 2) {
        v.file = fields[i];
        v.volume = static_cast<float>(std::strtol(fields[i + 1], nullptr, 10)) * 0.01f;
        e.variants.push_back(v);
    }
    for (int q = 0; q < 3; ++q) {
        e.instances[q] = static_cast<int>(std::strtol(fields[1 + q], nullptr, 10));
    }
    e.minDistance = std::strtof(fields[7], nullptr);
    e.maxDistance = std::strtof(fields[8], nullptr);
}

void clearCatalogue()
{
    for (Entry& e : state().catalogue) {
        e = Entry{};
    }
}

// A memory stream: the whole compressed file in memory, decoded while it plays; a lead-in marked
// "ZUVI" overlays the first bytes decoded.
SoundHandle memOpen(const char* name, int)
{
    const char* path = mainResolvePath(name);
    DbFile* f = path[0] != '\0' ? trackedDbOpen(path, "rb", __FILE__, __LINE__) : nullptr;
    if (f == nullptr) {
        return -1;
    }
    const int32_t length = db_file_size(f);
    auto* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max(length, 1))));
    const bool read = bytes != nullptr && length >= 0 &&
                      db_fread(bytes, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
    trackedDbClose(f);
    if (!read) {
        std::free(bytes);
        return -1;
    }
    return memStreamOpen(bytes, length, true, "ZUVI", "sfxLoadSound", name);
}

void effectEnded(intptr_t value, int reason)
{
    (void)value;
    if (reason == SOUND_END_FINISHED) {
        soundLock();
        --state().playing;
        soundUnlock();
    }
}

void effectDeleted(intptr_t value)
{
    auto* node = reinterpret_cast<EffectNode*>(value);
    soundLock();
    auto& list = state().effects;
    list.erase(std::remove(list.begin(), list.end(), node), list.end());
    if (*node->slot == node->sound) {
        *node->slot = nullptr;
    }
    soundUnlock();
    delete node;
}

void speechDeleted(intptr_t value)
{
    *reinterpret_cast<Sound**>(value) = nullptr;
}

// Starts a loaded effect when the count allows; counts it when it starts.
void startCounted(Sound* sound, int fadeMs)
{
    soundLock();
    if (state().playing < state().settings[kSfxEffectLimit] &&
        soundPlay(sound, fadeMs, state().settings[kSfxEffectVolume]) == 0) {
        ++state().playing;
    }
    soundUnlock();
}

void freeSlot(Sound** slot)
{
    if (*slot != nullptr) {
        Sound* old = *slot;
        *slot = nullptr;
        soundDelete(old);
    }
}

}  // namespace

int sfxIdFromName(const char* name)
{
    if (std::strcmp(name, "NO_ALTERNATE") == 0) {
        return -1;
    }
    for (int id = 0; id < kSfxIdCount; ++id) {
        if (std::strcmp(name, kNames[id]) == 0) {
            return id;
        }
    }
    return kSfxUnknownId;
}

int sfxLoadDefinitions()
{
    clearCatalogue();
    const char* path = mainResolvePath("sounds.dat");
    DbFile* file = path[0] != '\0' ? trackedDbOpen(path, "r", __FILE__, __LINE__) : nullptr;
    if (file == nullptr) {
        std::printf("Unable to open sounds.dat.\n");
        return 2;
    }
    char line[kLineMax];
    bool continuation = false;
    while (db_fgets(line, sizeof line, file) != nullptr) {
        const size_t n = std::strlen(line);
        const bool whole = n + 1 < sizeof line || line[n - 1] == '\n';
        // A line longer than a line may be is skipped whole, its pieces included.
        if (whole && !continuation) {
            readLine(line);
        }
        continuation = !whole;
    }
    trackedDbClose(file);
    state().loaded = true;
    soundFillVolumeTable();
    return 1;
}

int sfxUnload()
{
    if (!state().loaded) {
        return 6;
    }
    clearCatalogue();
    state().loaded = false;
    return 1;
}

int sfxVariantCount(int id)
{
    id = checkedId(id);
    return id < 0 ? 0 : static_cast<int>(state().catalogue[id].variants.size());
}

int sfxVariantInfo(int id, int index, const char** file, int* value, float* real1, float* real2, float* volume,
                   int* detail, float* minDistance, float* maxDistance)
{
    if (!state().loaded) {
        return 6;
    }
    id = checkedId(id);
    if (id < 0) {
        return 1;
    }
    const Entry& e = state().catalogue[id];
    const Variant fallback;
    const bool found = index >= 0 && index < static_cast<int>(e.variants.size());
    const Variant& v = found ? e.variants[static_cast<size_t>(index)] : fallback;
    if (file != nullptr) {
        *file = found ? v.file.c_str() : nullptr;
    }
    if (value != nullptr) {
        *value = v.value;
    }
    if (real1 != nullptr) {
        *real1 = v.real1;
    }
    if (real2 != nullptr) {
        *real2 = v.real2;
    }
    if (volume != nullptr) {
        *volume = v.volume;
    }
    if (detail != nullptr) {
        *detail = v.detail;
    }
    if (minDistance != nullptr) {
        *minDistance = found ? e.minDistance : 1000.0f;
    }
    if (maxDistance != nullptr) {
        *maxDistance = found ? e.maxDistance : 30000.0f;
    }
    return found ? 1 : e.variants.empty() ? 4 : 3;
}

int sfxVariantFlags(int id, int index, int* alternate, int* memStream)
{
    if (!state().loaded) {
        return 6;
    }
    id = checkedId(id);
    if (id < 0) {
        return 1;
    }
    const Entry& e = state().catalogue[id];
    const Variant fallback;
    const bool found = index >= 0 && index < static_cast<int>(e.variants.size());
    const Variant& v = found ? e.variants[static_cast<size_t>(index)] : fallback;
    if (alternate != nullptr) {
        *alternate = v.alternate;
    }
    if (memStream != nullptr) {
        *memStream = v.memStream;
    }
    return found ? 1 : e.variants.empty() ? 4 : 3;
}

int sfxResolveDetail(int id)
{
    id = checkedId(id);
    // A chain that comes back to an id it has visited plays nothing.
    bool visited[kSfxIdCount] = {};
    while (id >= 0 && aboveQuality(id)) {
        if (visited[id]) {
            return -1;
        }
        visited[id] = true;
        id = checkedId(state().catalogue[id].variants[0].alternate);
    }
    return id;
}

int sfxLoadSound(Sound** slot, const char* baseName, uint32_t typeFlags, uint32_t modeFlags, int kind)
{
    if (!state().loaded || kind < kSfxFileMono || kind > kSfxFileSpeech) {
        return 6;
    }
    static constexpr const char* kPatterns[] = {"%s.efx", "%s.sfx", "%s.vod", "%s.egd", "%s.scd"};
    char name[260];
    std::snprintf(name, sizeof name, kPatterns[kind], baseName);
    const bool memStream = (typeFlags & SOUND_TYPE_MEMORY) != 0 && (typeFlags & SOUND_TYPE_STREAMED) != 0;
    if (memStream) {
        typeFlags &= ~SOUND_TYPE_MEMORY;
    }
    Sound* sound = soundAllocate(typeFlags, modeFlags);
    *slot = sound;
    if (sound == nullptr) {
        return 6;
    }
    if (memStream) {
        soundSetFileIO(sound, memOpen, memStreamClose, memStreamRead, nullptr, memStreamSeek, memStreamTell,
                       memStreamLength);
        soundSetReadBuffers(sound, 2, 16384);
    }
    if (kind == kSfxFileStereo) {
        soundSetChannels(sound, 3);
    }
    if (soundLoad(sound, name) != 0) {
        *slot = nullptr;
        soundDelete(sound);
        return 6;
    }
    if (kind >= kSfxFileOrder) {
        soundSetDeleteCallback(sound, speechDeleted, reinterpret_cast<intptr_t>(slot));
        return 1;
    }
    auto* node = new EffectNode{sound, slot};
    soundLock();
    state().effects.push_back(node);
    soundUnlock();
    soundSetEndCallback(sound, effectEnded, reinterpret_cast<intptr_t>(node));
    soundSetDeleteCallback(sound, effectDeleted, reinterpret_cast<intptr_t>(node));
    return 1;
}

namespace {

// Loads a random variant of a known id into the slot; 1 also when the id has nothing that plays.
int loadVariant(Sound** slot, int id, uint32_t typeFlags, uint32_t modeFlags, int kind, int value)
{
    const Entry& e = state().catalogue[id];
    if (e.variants.empty()) {
        return 1;
    }
    const Variant& v = e.variants[static_cast<size_t>(std::rand()) % e.variants.size()];
    if (e.variants[0].memStream != 0) {
        typeFlags |= SOUND_TYPE_STREAMED;
    }
    if (v.detail > quality()) {
        return 1;
    }
    if (sfxLoadSound(slot, v.file.c_str(), typeFlags, modeFlags, kind) != 1) {
        return 6;
    }
    Sound* s = *slot;
    s->minDistance = e.minDistance;
    s->maxDistance = e.maxDistance;
    s->maxDistanceSquared = e.maxDistance * e.maxDistance;
    s->effectVolumeScale = v.volume;
    s->effectValue = v.value + value;
    s->effectReal1 = v.real1;
    s->effectReal2 = v.real2;
    return 1;
}

}  // namespace

int sfxLoadId(Sound** slot, int id, uint32_t typeFlags, uint32_t modeFlags, int kind)
{
    if (!state().loaded) {
        return 6;
    }
    id = checkedId(id);
    return id < 0 ? 1 : loadVariant(slot, id, typeFlags, modeFlags, kind, 0);
}

int sfxPlay(Sound** slot, int id, uint32_t typeFlags, uint32_t modeFlags, int kind, int value, int fadeMs, int fresh)
{
    if (!state().loaded) {
        return 6;
    }
    id = checkedId(id);
    if (fresh == 0 && *slot != nullptr) {
        if (id >= 0 && aboveQuality(id)) {
            freeSlot(slot);
            return 1;
        }
        soundRewind(*slot);
        startCounted(*slot, fadeMs);
        return 1;
    }
    if (id < 0) {
        return 1;
    }
    freeSlot(slot);
    const int rc = loadVariant(slot, id, typeFlags, modeFlags, kind, value);
    if (rc != 1 || *slot == nullptr) {
        return rc;
    }
    soundRewind(*slot);
    startCounted(*slot, fadeMs);
    return 1;
}

int sfxStartLimited(Sound* sound, int fadeMs, int volume)
{
    soundLock();
    int rc = SOUND_ERROR;
    if (state().playing < state().settings[kSfxEffectLimit]) {
        rc = soundPlay(sound, fadeMs, volume);
        if (rc == 0) {
            ++state().playing;
        }
    }
    soundUnlock();
    return rc;
}

int sfxStop(Sound* sound, int fadeMs)
{
    soundLock();
    const bool counted = soundIsPlaying(sound) != 0 && soundIsPaused(sound) == 0;
    const int rc = soundStop(sound, fadeMs);
    if (counted && rc == 0) {
        --state().playing;
    }
    soundUnlock();
    return rc;
}

int sfxPause(Sound* sound, int pause)
{
    soundLock();
    int rc = 0;
    if (pause != 0) {
        const bool counted = soundIsPlaying(sound) != 0 && soundIsPaused(sound) == 0;
        rc = soundPause(sound);
        if (counted && rc == 0) {
            --state().playing;
        }
    } else if (soundIsPaused(sound) != 0) {
        rc = soundResume(sound);
        if (rc == 0) {
            ++state().playing;
        }
    }
    soundUnlock();
    return rc;
}

int sfxPlayingCount()
{
    return state().playing;
}

Sound* sfxPlayOnObject(const void*, int, int, int)
{
    return nullptr;
}

void sfxPauseAllEffects(int pause)
{
    soundLock();
    const std::vector<EffectNode*> list = state().effects;
    for (EffectNode* node : list) {
        sfxPause(node->sound, pause);
    }
    soundUnlock();
}

void sfxStopAllEffects()
{
    soundLock();
    // Stopping a free-when-finished sound frees it and takes it off the list.
    const std::vector<Sound*> sounds = [] {
        std::vector<Sound*> out;
        for (EffectNode* node : state().effects) {
            out.push_back(node->sound);
        }
        return out;
    }();
    for (Sound* sound : sounds) {
        sfxPause(sound, 0);
        sfxStop(sound, 0);
    }
    soundUnlock();
}

namespace {

// The sounds loaded at preload time follow the catalogue and the quality.
void releaseLoadedSounds()
{
    fireReleaseSounds();
}

void loadSounds()
{
    fireLoadSounds();
}

}  // namespace

void sfxSetSetting(int index, int value)
{
    if (index < 0 || index >= kSettingCount) {
        return;
    }
    int& setting = state().settings[index];
    const int old = setting;
    if (index == kSfxEffectsOn && (old != 0) != (value != 0)) {
        if (value == 0) {
            releaseLoadedSounds();
            mainShutdownSound();
            sfxUnload();
        } else {
            mainRestartSound();
            sfxLoadDefinitions();
            loadSounds();
        }
    }
    setting = value;
    if (index == kSfxQuality && value != old && state().settings[kSfxEffectsOn] != 0) {
        releaseLoadedSounds();
        loadSounds();
    }
    if (index == kSfxMusicOn && (old != 0) != (value != 0)) {
        if (value == 0) {
            musicStop();
            musicClose();
        } else {
            mainStartMusic();
        }
    }
    if (index == kSfxEffectVolume) {
        soundLock();
        for (EffectNode* node : state().effects) {
            soundSetVolume(node->sound, value);
        }
        soundUnlock();
    }
}

int sfxGetSetting(int index)
{
    return index >= 0 && index < kSettingCount ? state().settings[index] : -1;
}

void sfxPreloadId(int, int, int) {}

void sfxReleaseId(int) {}

int sfxQueueSpeech(int, int, const char*, const char*, const char*, float, float, int, ScriptProgram*, int)
{
    // Without the crew-report tables every category reads off.
    return -1;
}

void sfxResourceReport(Resource*, float, float) {}
