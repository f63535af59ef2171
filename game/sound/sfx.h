// Sound effects by effect id: played into a caller's sound slot or as a 3D sound at an object,
// and the catalogue's settings. Effects play only once the sound-effect catalogue has been
// loaded.
#pragma once

struct Sound;
struct ScriptProgram;

enum : int {
    kSfxCloak = 72,
    kSfxDecloak = 73,
};

enum : int {
    kSfxKindExplosion = 4,
    kSfxKindCloak = 9,
};

enum : int { kSfxEffectsOn = 0, kSfxMusicOn = 3, kSfxExplosionsOn = 5 };

// Plays the effect into *slot; 0 when nothing plays.
int sfxPlay(Sound** slot, int effect, int a, int b, int c, int d, int e, int f);
// Plays the effect as a 3D sound at the object (or position); the sound, or null.
Sound* sfxPlayOnObject(const void* where, int kind, int effect, int count);
// Pauses (1) or resumes (0) every playing effect; nothing plays without the catalogue.
void sfxPauseAll(int pause);
// Settings: 0 sound on (on by default), 3 music, 5 explosion sounds; 0 when off, and the
// others read off until the settings exist.
int sfxGetSetting(int index);
// Loads, or counts a reference to, an effect id's sound variants; drops one again.
void sfxPreloadId(int effect, int value1, int value2);
void sfxReleaseId(int effect);
// The effect id of a name, -1 when none.
int sfxIdFromName(const char* name);
// Stops every playing effect; nothing while effects are off.
void sfxStopAll();
// Queues a spoken line: type 1 scripted speech, 2 crew report, 4 verbal order; speaker bits,
// clip name, title and body texts, duration (negative: the queue picks one), wait, priority and
// the script procedure told when it ends. 0, or -1 when refused (no catalogue, category off).
int sfxQueueSpeech(int type, int speaker, const char* clip, const char* title, const char* body, float duration,
                   float wait, int priority, ScriptProgram* program, int procedure);
