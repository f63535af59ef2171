// Sound effects by effect id: played into a caller's sound slot or as a 3D sound at an object.
// Effects play only once the sound-effect catalogue has been loaded.
#pragma once

struct Sound;

enum : int {
    kSfxCloak = 72,
    kSfxDecloak = 73,
};

enum : int {
    kSfxKindExplosion = 4,
    kSfxKindCloak = 9,
};

// Plays the effect into *slot; 0 when nothing plays.
int sfxPlay(Sound** slot, int effect, int a, int b, int c, int d, int e, int f);
// Plays the effect as a 3D sound at the object (or position); the sound, or null.
Sound* sfxPlayOnObject(const void* where, int kind, int effect, int count);
// Pauses (1) or resumes (0) every playing effect; nothing plays without the catalogue.
void sfxPauseAll(int pause);
