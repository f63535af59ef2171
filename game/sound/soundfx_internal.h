// What the effect layer's files share: the catalogue entries with their instance pools, and the
// counted start of an effect. Only game/sound/soundfx*.cpp include it.
#pragma once

#include "game/sound/soundfx.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SfxVariant {
    std::string file;
    int value = 1;
    float real1 = 0.0f;
    float real2 = 1.0f;
    float volume = 0.0f;
    int detail = 0;
    int alternate = kSfxUnknownId;
    int memStream = 0;
};

struct SfxEntry {
    int instances[3] = {0, 0, 0};
    float minDistance = 1000.0f;
    float maxDistance = 30000.0f;
    std::vector<SfxVariant> variants;
    // The preloaded pool: null until the first preload; each instance's sound slot is stable.
    std::unique_ptr<EffectInstance[]> pool;
    int poolCount = 0;
    int references = 0;
};

SfxEntry& sfxEntry(int id);
bool sfxIsLoaded();
// The id when it is in the catalogue, else -1.
int sfxCheckedId(int id);
// Loads a random variant of a catalogued id into the slot with the entry's distances and values;
// 1 also when the id has nothing that plays at the quality (slot left empty), 6 on failure.
int sfxLoadVariant(Sound** slot, int id, uint32_t typeFlags, uint32_t modeFlags, int kind, int value);
// Plays a loaded effect at the volume when the count allows and counts it; 1 when it started.
int sfxStartCounted(Sound* sound, int fadeMs, int volume);

// One clip of the station voice-name table: the fixed crew reports of the game.
struct SfxStationVoice {
    const char* clip;
    float wait;
    int priority;
};
// The table's entry of a clip, or null.
const SfxStationVoice* sfxStationVoice(const char* clip);
// Queues a clip of the table as a crew report with its wait and priority; -1 when refused or
// not in the table.
int sfxQueueStationVoice(int speaker, const char* clip);
// The instances an id (as the quality resolves it) has preloaded; 0 when none.
int sfxPreloadedCount(int id);

// Parts kept by the speech and positional files, reset with the catalogue.
void sfxFreeReportRecords();
void sfxFreePools();
void sfxClearSequences();
// The environment entries: all off and their sounds freed.
void sfxResetEnvironment();
