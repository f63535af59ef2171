// Sound effects by effect id. The catalogue ("sounds.dat") gives each of the 118 ids a list of
// recordings (variants); effects play into a caller's sound slot, the caller keeping the pointer.
// The layer counts the effects it has started and refuses new ones at the limit, and keeps the
// sound settings. Nothing plays until the catalogue is loaded.
#pragma once

#include <cstdint>

struct Resource;
struct ScriptProgram;
struct Ship;
struct Sound;

constexpr int kSfxIdCount = 118;
// What an unknown effect name reads as.
constexpr int kSfxUnknownId = 56;

enum : int {
    kSfxCloak = 72,
    kSfxDecloak = 73,
    kSfxExplosionSevere = 114,
    kSfxExplosionMedium = 115,
    kSfxExplosionSmall = 116,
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

// Pauses (1) or resumes (0) every loaded effect.
void sfxPauseAllEffects(int pause);
// Stops every loaded effect.
void sfxStopAllEffects();
// The numbered settings; an unknown number reads -1.
void sfxSetSetting(int index, int value);
int sfxGetSetting(int index);
// The effects and voice volumes at full scale, as the shipped option map gives them, and the music
// setting taken from the music player; start-up applies them before the option maps are read.
void sfxSetDefaultVolumes();

// ---- Preloaded and positional effects ----

// Kind flags of the object an effect plays on; kSfxOnTracked added follows it every frame.
enum : int { kSfxOnShip = 1, kSfxOnMount = 2, kSfxOnPoint = 4, kSfxOnTracked = 8 };

// One preloaded ready sound of an effect id. Free while its sound exists and does not play;
// a tracked one keeps its kind flags and its ship (or mount) until it is released.
struct EffectInstance {
    uint32_t flags;
    Sound* sound;
    const void* object;
};

// Preloads the id's pool at the current quality, or counts one more reference: 1; 7 when an
// alternate was preloaded for an effect above the quality; 6 when not loaded or no id.
int sfxPreloadId(int id, uint32_t typeFlags, uint32_t modeFlags);
// Drops one reference; the last frees the pool.
void sfxReleaseId(int id);
// Plays a free instance of the (quality-resolved) id on the object: a ship (kind 1), a weapon
// mount (2) or a point of three floats (4); positional 0 plays at the effect volume. The instance,
// or null when none is free, the id was not preloaded or the listener cannot hear it.
EffectInstance* sfxPlayOnObject(const void* object, int kindFlags, int id, int positional);
// Starts a loaded sound with volume and pan from the listener: 1 handled (also when the limit
// held it back), 0 out of range, silent or no listener, 6 not loaded.
int sfxStartAt(const float position[3], Sound* sound);
// One frame of a playing bound sound; 0 when it no longer plays (stopped out of the system, out
// of range or silent).
int sfxUpdateObjectSound(const int quadrant[3], const int sector[3], const int system[3], const float position[3],
                         Sound* sound);
// The per-frame pass over tracked instances.
void sfxUpdateTracked();
// Stops the object's tracked instance of the id (fade in ms); 1 when one was found.
// Plays an effect of the object's own set (kind 1 a ship) at the effect volume.
EffectInstance* sfxPlayFromSet(const void* object, int kindFlags, int id, int value);
int sfxStopOnObject(const void* object, int kindFlags, int id, int fadeMs);
int sfxIsPlayingOnObject(const void* object, int kindFlags, int id);
void sfxPauseOnObject(const void* object, int kindFlags, int id, int pause);
// Stops and releases everything bound to the ship; the ship code calls it before freeing one.
void sfxShipDeleted(Ship* ship);
// Plays the ids one after another on the object, each 0.1 s before the previous ends.
void sfxPlaySequence(const void* object, int kindFlags, int positional, int count, ...);
// The object's next sequence step that would play this id is skipped and ends its sequence.
void sfxCancelSequenceStep(const void* object, int id);

// ---- Environment and engine sounds ----

// What acts on the player's ship this frame: terrain effects (word A) and the kinds of bodies
// whose influence reaches it (word B), each as 1 << kind (1 << subtype for layered bodies); the
// star system's terrain pass sets them once a frame.
void sfxSetEnvironmentFlags(uint32_t terrain, uint32_t bodies);
void sfxGetEnvironmentFlags(uint32_t* terrain, uint32_t* bodies);
// One frame of the looping environment sounds and the crew's remarks on them.
void sfxUpdateEnvironment();
// One frame of engine rumble: the nearest moving ships of each race effect, as many as it has
// preloaded instances, heard from where they are.
void sfxEngineRumble();
// The looping sound of the environment entry of the bit in word A (0) or B (1), or null; the
// turbulence burst for A's 0x1000.
Sound* sfxEnvironmentSound(int word, uint32_t bit);

// ---- Crew speech ----

// Crew position bits; an unknown name gives -1 (every bit).
int sfxPositionFromName(const char* name);
// Queues a spoken line: type 1 scripted speech, 2 crew report, 4 verbal order; speaker bits,
// clip name, title and body texts, duration (seconds a soundless line lasts; negative: 1.5 to
// 4.5 s), wait (seconds a report may wait), priority (larger is more urgent) and the script
// procedure called with an integer when it ends. 0, or -1 when refused (no catalogue, category off).
int sfxQueueSpeech(int type, int speaker, const char* clip, const char* title, const char* body, float duration,
                   float wait, int priority, ScriptProgram* program, int procedure);
// The per-frame scheduler: retires at most one ended line, then starts, drops or expires at
// most one queued line.
void sfxUpdateSpeech();
// Ends every pending and playing line whose type is in the mask; callbacks run with the value
// when runCallbacks is set.
void sfxStopQueued(int typeMask, int runCallbacks, int value);
// Stops every line but the scripted ones without a speaker (a network game's result is one):
// those are not the crew's, and stay when the player's ship changes.
void sfxStopCrewLines();
void sfxStopSpeechOfProgram(ScriptProgram* program, int runCallbacks, int value);
void sfxStopSpeechOfMessage(int messageId, int runCallbacks, int value);
int sfxSpeechPendingCount();
int sfxSpeechPlayingCount();
// The clip of the n-th playing line, or null.
const char* sfxSpeechPlayingClip(int index);
// Reads "rsrcstat.dat"; 1, or 2 when it is missing.
int sfxLoadResourceReports();
// Binds the report records to the ship's matching resources.
void sfxAttachResourceReports(Ship* ship);
// Queues the report of the first event the efficiency change crosses (player's ship only).
void sfxResourceReport(Resource* resource, float oldEfficiency, float newEfficiency);
void sfxCasualtyReport(Ship* hit, Ship* attacker);
// A new game's crew start afresh: the next casualty is reported wherever its attacker is, and a
// follow-up report the last game asked for (a timed event still waiting) is not said.
void sfxForgetGame();
