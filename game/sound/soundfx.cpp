/*
 * Turns effect ids into playing sounds. A catalogue read from sounds.dat gives an id its variants;
 * one is picked at random, loaded into a Sound kept in the caller's slot, and started if the
 * number of playing effects is below a limit. End and delete callbacks lower that count, unlist
 * the sound and clear the slot; they can run on the fade thread, so list and count change under
 * the sound lock. The definitions must be loaded before any effect. Changing the effects switch or
 * the quality releases and reloads the sets built from the catalogue.
 */
#include "game/sound/soundfx.h"
#include "game/sound/soundfx_internal.h"
#include "game/sound/soundfx_parse.h"

#include "game/scene/fire.h"
#include "game/base/datafile.h"
#include "game/sound/space_sound.h"
#include "game/base/tracked.h"
#include "game/sound/memstream.h"
#include "game/sound/movie.h"
#include "game/sound/music.h"
#include "game/ship/ship.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_player.h"
#include "game/sound/sound.h"
#include "game/ui/uisound.h"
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

constexpr int kLineMax = 2048;

// A loaded effect sound of kind 0 or 1: its end and delete callbacks find the slot and the list
// through it.
struct EffectNode {
    Sound* sound;
    // The caller's variable. It must outlive the sound, because deleting the sound reads and may
    // clear it.
    Sound** slot;
};

constexpr int kSettingCount = 13;
constexpr int kDefaultSettings[kSettingCount] = {1, 1, 1, 1, 1, 1, 1, 1, 16, 0, 0, 0, 0};

// Created on first use. The settings are not touched by sfxUnload, so they carry over to the next
// load of the catalogue.
struct State {
    SfxEntry catalogue[kSfxIdCount];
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

int quality()
{
    return state().settings[kSfxQuality];
}

// The first variant decides for the whole id; an id without variants does not count as above the
// quality.
bool aboveQuality(int id)
{
    const auto& variants = state().catalogue[id].variants;
    return !variants.empty() && variants[0].detail > quality();
}

}  // namespace

SfxEntry& sfxEntry(int id)
{
    return state().catalogue[id];
}

bool sfxIsLoaded()
{
    return state().loaded;
}

// Ids from scripts can be anything; outside the catalogue they mean no effect.
int sfxCheckedId(int id)
{
    return id >= 0 && id < kSfxIdCount ? id : -1;
}

// Returns 1 when the sound started, 0 when the limit or the sound layer refused it. The lock spans
// test, start and count, so an end callback on the fade thread cannot change the count in between.
// With a limit of 16, the 16th sound starts and the 17th is refused.
int sfxStartCounted(Sound* sound, int fadeMs, int volume)
{
    soundLock();
    int started = 0;
    if (state().playing < state().settings[kSfxEffectLimit] && soundPlay(sound, fadeMs, volume) == 0) {
        ++state().playing;
        started = 1;
    }
    soundUnlock();
    return started;
}

namespace {

void readLine(char* line)
{
    SfxCatalogueLine parsed;
    if (sfxParseCatalogueLine(line, &parsed) == 0) {
        return;
    }
    SfxVariant v;
    v.detail = parsed.detail;
    v.alternate = parsed.alternate;
    v.memStream = parsed.memStream;
    v.value = parsed.value;
    v.real1 = parsed.real1;
    v.real2 = parsed.real2;
    // Several lines may name the same id: their variants add up, while the instance counts and
    // distances of the last line replace the earlier ones.
    SfxEntry& e = state().catalogue[parsed.id];
    for (int i = 0; i < parsed.pairCount; ++i) {
        v.file = parsed.files[i];
        // The line gives volumes in percent: 75 becomes a scale of 0.75.
        v.volume = static_cast<float>(parsed.volumes[i]) * 0.01f;
        e.variants.push_back(v);
    }
    for (int q = 0; q < 3; ++q) {
        e.instances[q] = parsed.instances[q];
    }
    e.minDistance = parsed.minDistance;
    e.maxDistance = parsed.maxDistance;
}

void clearCatalogue()
{
    sfxResetEnvironment();
    // Pool sounds point back into their entries: they go before the entries do.
    sfxFreePools();
    for (SfxEntry& e : state().catalogue) {
        e = SfxEntry{};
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
    // At least one byte is requested, so an empty file still gets a real pointer and a negative
    // length does not turn into a huge size; the negative length is then rejected by the test
    // below.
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
    // A looping stream also reports each wrap here. It is still playing then, so it must stay in
    // the count.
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
    // The slot may already be empty or hold a newer sound, which must not be wiped out, so it is
    // cleared only while it still points at the sound being deleted.
    if (*node->slot == node->sound) {
        *node->slot = nullptr;
    }
    soundUnlock();
    // The node is off the list by now, so no walk under the lock can still reach it.
    delete node;
}

void speechDeleted(intptr_t value)
{
    *reinterpret_cast<Sound**>(value) = nullptr;
}

void startCounted(Sound* sound, int fadeMs)
{
    sfxStartCounted(sound, fadeMs, state().settings[kSfxEffectVolume]);
}

void freeSlot(Sound** slot)
{
    // The slot is emptied before the delete, so the delete callback and anything it leads to
    // already find it empty rather than pointing at a dying sound.
    if (*slot != nullptr) {
        Sound* old = *slot;
        *slot = nullptr;
        soundDelete(old);
    }
}

}  // namespace

// Returns 1, or 2 when the file cannot be opened. The old catalogue is cleared first, so it is
// gone in both cases.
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
        // A piece is cut off when it fills the buffer without ending in a newline. A
        // 5000-character line arrives as 2047, 2047 and 906 characters: the first two are not
        // whole, and the third is whole but still a continuation, so none is parsed and reading
        // resumes with the next line.
        const bool whole = n + 1 < sizeof line || line[n - 1] == '\n';
        // A line longer than a line may be is skipped whole, its pieces included.
        if (whole && !continuation) {
            readLine(line);
        }
        continuation = !whole;
    }
    trackedDbClose(file);
    sfxLoadResourceReports();
    state().loaded = true;
    soundFillVolumeTable();
    return 1;
}

int sfxUnload()
{
    if (!state().loaded) {
        return 6;
    }
    sfxFreeReportRecords();
    sfxClearSequences();
    clearCatalogue();
    state().loaded = false;
    return 1;
}

int sfxVariantCount(int id)
{
    id = sfxCheckedId(id);
    return id < 0 ? 0 : static_cast<int>(state().catalogue[id].variants.size());
}

// Returns 1 when the variant exists, 3 for an index out of range, 4 for an id without variants and
// 6 before the load. An id outside the catalogue also gives 1, but with the outputs untouched. In
// the 3 and 4 cases the outputs get defaults. A null output pointer is skipped.
int sfxVariantInfo(int id, int index, const char** file, int* value, float* real1, float* real2, float* volume,
                   int* detail, float* minDistance, float* maxDistance)
{
    if (!state().loaded) {
        return 6;
    }
    id = sfxCheckedId(id);
    if (id < 0) {
        return 1;
    }
    const SfxEntry& e = state().catalogue[id];
    const SfxVariant fallback;
    const bool found = index >= 0 && index < static_cast<int>(e.variants.size());
    // Both arms are existing objects, so this binds a reference and copies nothing. The file name
    // handed out therefore lives in the catalogue and stays valid until the entry is changed or
    // cleared; a copy would leave it dangling on return.
    const SfxVariant& v = found ? e.variants[static_cast<size_t>(index)] : fallback;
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

// Follows the lookup and return codes of sfxVariantInfo, including 1 with untouched outputs for an
// id outside the catalogue.
int sfxVariantFlags(int id, int index, int* alternate, int* memStream)
{
    if (!state().loaded) {
        return 6;
    }
    id = sfxCheckedId(id);
    if (id < 0) {
        return 1;
    }
    const SfxEntry& e = state().catalogue[id];
    const SfxVariant fallback;
    const bool found = index >= 0 && index < static_cast<int>(e.variants.size());
    const SfxVariant& v = found ? e.variants[static_cast<size_t>(index)] : fallback;
    if (alternate != nullptr) {
        *alternate = v.alternate;
    }
    if (memStream != nullptr) {
        *memStream = v.memStream;
    }
    return found ? 1 : e.variants.empty() ? 4 : 3;
}

// Follows alternates until an id fits the quality. At quality 1, an id of detail 3 whose alternate
// has detail 1 resolves to that alternate. An alternate outside the catalogue ends the chain with
// -1.
int sfxResolveDetail(int id)
{
    id = sfxCheckedId(id);
    // A chain that comes back to an id it has visited plays nothing.
    bool visited[kSfxIdCount] = {};
    while (id >= 0 && aboveQuality(id)) {
        if (visited[id]) {
            return -1;
        }
        visited[id] = true;
        id = sfxCheckedId(state().catalogue[id].variants[0].alternate);
    }
    return id;
}

// Returns 1 or 6. The slot is overwritten without freeing what it held, so the caller empties it
// first, as sfxPlay does.
int sfxLoadSound(Sound** slot, const char* baseName, uint32_t typeFlags, uint32_t modeFlags, int kind)
{
    if (!state().loaded || kind < kSfxFileMono || kind > kSfxFileSpeech) {
        return 6;
    }
    static constexpr const char* kPatterns[] = {"%s.efx", "%s.sfx", "%s.vod", "%s.egd", "%s.scd"};
    char name[260];
    std::snprintf(name, sizeof name, kPatterns[kind], baseName);
    // Both bits together ask for a memory stream. The layer itself is then told only of a stream,
    // whose file routines are replaced before soundLoad so that it opens through memOpen.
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
    // The callbacks are not attached yet, so a failed load is undone by hand, and the delete
    // cannot lower the count or look for a node.
    if (soundLoad(sound, name) != 0) {
        *slot = nullptr;
        soundDelete(sound);
        return 6;
    }
    // These kinds get no node: they are not in the effect list, so the stop, pause and volume
    // calls for all effects pass them by, and the slot itself serves as callback value.
    if (kind >= kSfxFileOrder) {
        soundSetDeleteCallback(sound, speechDeleted, reinterpret_cast<intptr_t>(slot));
        return 1;
    }
    // One node serves both callbacks and is freed by the delete callback, so it lives as long as
    // the sound.
    auto* node = new EffectNode{sound, slot};
    soundLock();
    state().effects.push_back(node);
    soundUnlock();
    soundSetEndCallback(sound, effectEnded, reinterpret_cast<intptr_t>(node));
    soundSetDeleteCallback(sound, effectDeleted, reinterpret_cast<intptr_t>(node));
    return 1;
}

// The id must already be checked, as it indexes the catalogue directly. A return of 1 does not
// promise a sound: with no variants, or a pick above the quality, the slot is left as it was, so
// callers test the slot too.
int sfxLoadVariant(Sound** slot, int id, uint32_t typeFlags, uint32_t modeFlags, int kind, int value)
{
    const SfxEntry& e = state().catalogue[id];
    if (e.variants.empty()) {
        return 1;
    }
    const SfxVariant& v = e.variants[static_cast<size_t>(std::rand()) % e.variants.size()];
    // The first variant's flag decides streaming, whichever variant was picked. If the caller
    // passed the memory type, the added bit makes it a memory stream in sfxLoadSound.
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

int sfxLoadId(Sound** slot, int id, uint32_t typeFlags, uint32_t modeFlags, int kind)
{
    if (!state().loaded) {
        return 6;
    }
    id = sfxCheckedId(id);
    return id < 0 ? 1 : sfxLoadVariant(slot, id, typeFlags, modeFlags, kind, 0);
}

// With fresh at 0 a sound already in the slot is replayed, without picking a new variant;
// otherwise the slot is freed and loaded anew. A start refused by the limit still returns 1 and
// leaves the sound loaded for a later call.
int sfxPlay(Sound** slot, int id, uint32_t typeFlags, uint32_t modeFlags, int kind, int value, int fadeMs, int fresh)
{
    if (!state().loaded) {
        return 6;
    }
    id = sfxCheckedId(id);
    if (fresh == 0 && *slot != nullptr) {
        // The quality may have been lowered since the sound was loaded, in which case it is
        // dropped instead of replayed.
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
    const int rc = sfxLoadVariant(slot, id, typeFlags, modeFlags, kind, value);
    if (rc != 1 || *slot == nullptr) {
        return rc;
    }
    soundRewind(*slot);
    startCounted(*slot, fadeMs);
    return 1;
}

// Shares the limit and count with sfxStartCounted, but returns the sound layer's code: 0 on
// success, SOUND_ERROR when the limit is reached.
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
    // Read before the stop, which changes the status. A paused sound has already left the count in
    // sfxPause: played, paused and stopped, it takes the count from 0 to 1, to 0, and must not
    // take it to -1.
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
        // Resuming does not test the limit. If a sound is paused at 16 and another takes its
        // place, the resume brings the count to 17, and new starts are refused until it falls
        // below 16 again.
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

void sfxPauseAllEffects(int pause)
{
    // The lock is held over the whole walk so the fade thread cannot delete a node in it; sfxPause
    // takes it again, which its recursion allows.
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
        // A paused sound is resumed first and so counted again, which lets sfxStop take it off the
        // count like any playing one.
        sfxPause(sound, 0);
        sfxStop(sound, 0);
    }
    soundUnlock();
}

namespace {

// The sets loaded from the catalogue follow it and the quality: the explosions', the
// interface's, the player's bridge set and every ship's.
void releaseLoadedSounds()
{
    fireReleaseSounds();
    uiSoundsFree();
    if (Ship* player = shipGetPlayer(); player != nullptr) {
        shipFreePlayerSounds(player);
    }
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        shipFreeSounds(ship);
    }
}

void loadSounds()
{
    fireLoadSounds();
    uiSoundsLoad();
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        shipLoadSounds(ship);
    }
    if (Ship* player = shipGetPlayer(); player != nullptr) {
        shipLoadPlayerSounds(player);
    }
}

// Resources point at report records of the catalogue load; a new load binds them again.
void rebindReports()
{
    // The walk starts from a null ship and ends when shipNext returns null.
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        sfxAttachResourceReports(ship);
    }
}

}  // namespace

void sfxSetSetting(int index, int value)
{
    if (index < 0 || index >= kSettingCount) {
        return;
    }
    int& setting = state().settings[index];
    const int old = setting;
    // Only a change between zero and non-zero counts as a switch; going from 1 to 2 reloads
    // nothing.
    if (index == kSfxEffectsOn && (old != 0) != (value != 0)) {
        // The sets go first, while the sound system and the catalogue they came from still exist.
        // Switching on runs the other way: sound system, catalogue, the sets loaded from it, then
        // the ships' report links.
        if (value == 0) {
            releaseLoadedSounds();
            mainShutdownSound();
            sfxUnload();
        } else {
            mainRestartSound();
            sfxLoadDefinitions();
            loadSounds();
            rebindReports();
        }
    }
    // The sets are released at the quality they were preloaded at.
    const bool newQuality = index == kSfxQuality && value != old && state().settings[kSfxEffectsOn] != 0;
    // With effects off this is skipped; switching them on later loads the sets at whatever quality
    // is stored by then.
    if (newQuality) {
        releaseLoadedSounds();
    }
    setting = value;
    if (newQuality) {
        loadSounds();
    }
    // By now the new value is stored, so whatever mainStartMusic reads from the settings is
    // current.
    if (index == kSfxMusicOn && (old != 0) != (value != 0)) {
        if (value == 0) {
            musicStop();
            musicClose();
        } else {
            mainStartMusic();
        }
    }
    if (index == kSfxEffectVolume) {
        // The lock keeps the fade thread from removing an effect from the list during the walk.
        soundLock();
        for (EffectNode* node : state().effects) {
            soundSetVolume(node->sound, value);
        }
        soundUnlock();
    }
    if (index == kSfxMovieVolume) {
        movieSetVolume(value);
    }
    if (index == kSfxMusicVolume) {
        musicSetVolume(value);
    }
}

void sfxSetDefaultVolumes()
{
    constexpr int kFullVolume = 32767;
    // Goes through sfxSetSetting rather than a plain store, so effects already loaded change
    // volume at once.
    sfxSetSetting(kSfxEffectVolume, kFullVolume);
    sfxSetSetting(kSfxVoiceVolume, kFullVolume);
    // The music setting follows the player's own volume, so an option map written now keeps it.
    state().settings[kSfxMusicVolume] = musicGetVolume();
}

// An index out of range gives -1 instead of reading past the array.
int sfxGetSetting(int index)
{
    return index >= 0 && index < kSettingCount ? state().settings[index] : -1;
}
