// Sound effects by effect id. The catalogue ("sounds.dat") gives each of the 118 ids a list of
// recordings (variants); effects play into a caller's sound slot, the caller keeping the pointer.
// The layer counts the effects it has started and refuses new ones at the limit, and keeps the
// sound settings. Nothing plays until the catalogue is loaded.
#pragma once

#include <cstdint>

struct Sound;
struct ScriptProgram;

constexpr int kSfxIdCount = 118;
// What an unknown effect name reads as.
constexpr int kSfxUnknownId = 56;

enum : int {
    kSfxCloak = 72,
    kSfxDecloak = 73,
};

enum : int {
    kSfxKindExplosion = 4,
    kSfxKindCloak = 9,
};

// Kinds of sound file: the kind picks the file extension; kind 1 is made stereo.
enum : int { kSfxFileMono = 0, kSfxFileStereo = 1, kSfxFileOrder = 2, kSfxFileReport = 3, kSfxFileSpeech = 4 };

enum : int {
    kSfxEffectsOn = 0,
    kSfxCrewReports = 1,
    kSfxVerbalOrders = 2,
    kSfxMusicOn = 3,
    kSfxWeaponsOn = 4,
    kSfxExplosionsOn = 5,
    kSfxDucking = 6,
    kSfxQuality = 7,
    kSfxEffectLimit = 8,
    kSfxEffectVolume = 9,
    kSfxMovieVolume = 10,
    kSfxMusicVolume = 11,
    kSfxVoiceVolume = 12,
};

// Results: 1 done, 2 no catalogue file, 3 variant index past the end, 4 no variants, 6 not
// loaded or no sound made, 32 at the effect limit.
int sfxLoadDefinitions();
int sfxUnload();
// The id of an effect name (exact, case matters); -1 for "NO_ALTERNATE", 56 for anything else.
int sfxIdFromName(const char* name);
int sfxVariantCount(int id);
// Any output may be null. Past the end the defaults are written.
int sfxVariantInfo(int id, int index, const char** file, int* value, float* real1, float* real2, float* volume,
                   int* detail, float* minDistance, float* maxDistance);
int sfxVariantFlags(int id, int index, int* alternate, int* memStream);
// The id, or the first alternate in its chain at or below the quality; -1 when none.
int sfxResolveDetail(int id);

// Makes and loads a sound of the base name and file kind into *slot (not played); 1 or 6.
int sfxLoadSound(Sound** slot, const char* baseName, uint32_t typeFlags, uint32_t modeFlags, int kind);
// A random variant of the id loaded into *slot without playing it; 1 or 6.
int sfxLoadId(Sound** slot, int id, uint32_t typeFlags, uint32_t modeFlags, int kind);
// Plays the id into *slot; fresh 0 replays the sound the slot holds. value is added to the
// sound's integer value. 1, or 6 when no sound could be made.
int sfxPlay(Sound** slot, int id, uint32_t typeFlags, uint32_t modeFlags, int kind, int value, int fadeMs, int fresh);
// Plays the sound when fewer than the limit are counted; the sound layer's result, 32 at the limit.
int sfxStartLimited(Sound* sound, int fadeMs, int volume);
int sfxStop(Sound* sound, int fadeMs);
// Pauses (1) or resumes (0) one sound; a paused effect is not counted as playing.
int sfxPause(Sound* sound, int pause);
int sfxPlayingCount();

// Plays the effect as a 3D sound at the object (or position); the sound, or null.
Sound* sfxPlayOnObject(const void* where, int kind, int effect, int count);
// Pauses (1) or resumes (0) every loaded effect.
void sfxPauseAllEffects(int pause);
// Stops every loaded effect.
void sfxStopAllEffects();
// The numbered settings; an unknown number reads -1.
void sfxSetSetting(int index, int value);
int sfxGetSetting(int index);
// Loads, or counts a reference to, an effect id's sound variants; drops one again.
void sfxPreloadId(int effect, int value1, int value2);
void sfxReleaseId(int effect);
// Queues a spoken line: type 1 scripted speech, 2 crew report, 4 verbal order; speaker bits,
// clip name, title and body texts, duration (negative: the queue picks one), wait, priority and
// the script procedure told when it ends. 0, or -1 when refused (no catalogue, category off).
int sfxQueueSpeech(int type, int speaker, const char* clip, const char* title, const char* body, float duration,
                   float wait, int priority, ScriptProgram* program, int procedure);

struct Resource;
// A crew voice report about a player-ship system whose condition (or shield charge fraction)
// moved from old to new; no report lines are chosen by value yet, so nothing is said.
void sfxResourceReport(Resource* resource, float oldValue, float newValue);
