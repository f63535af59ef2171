// Movies in the game: installs the movie player's callbacks, plays one movie at a time into a
// window (the whole window or a box of it, through the window's buffer or straight to the screen),
// steps it once a frame from the UI tick, shows subtitles under it and keeps a copy of its last
// frame. Started by scripts, dialogs, the credits and the movie test; started and stopped by the
// shell. Main thread only.
#pragma once

#include <cstdint>

using MovieNameMapFn = const char* (*)(const char* name);
// The direct-mode screen blit: (pixels, pitch, surface rows, updated x, updated y, width, rows,
// screen x, screen y).
using MovieDirectBlitFn = int (*)(const uint8_t* pixels, int pitch, int surfaceRows, int x, int y, int width,
                                  int rows, int screenX, int screenY);

// Installs the player's callbacks; `sound` nonzero gives it the sound layer's device.
void movieInit(int sound);
void movieShutdown();

void movieEnableSound(int on);
int movieSoundEnabled();

// 4: direct and centred; else 2: direct; 1: scaled 4/3 wide; 8: subtitles; 0x10: palette
// frozen. Cleared when a movie ends. Returns 0.
int movieSetFlags(int flags);
void movieSetSubtitleFont(int font);
int movieGetSubtitleFont();
void movieSetNameMapper(MovieNameMapFn mapper);
void movieSetDirectBlit(MovieDirectBlitFn blit);
// Called with each frame before it is shown: a copy of the frame's pixels (width bytes a row, the
// frame's row pitch, and height rows) that the callback may draw on and that is then shown in its
// place. Null (the default) shows frames as decoded.
using MovieFrameFn = void (*)(uint8_t* pixels, int width, int height);
void movieSetFrameCallback(MovieFrameFn callback);

// 0 when the movie starts, 1 when one already plays or the file is missing.
int movieStartInWindow(int window, const char* file);
int movieStartInBox(int window, const char* file, int x, int y, int width, int height);
// One frame of the playing movie; ends it at its end, on a stop request or after a failed blit.
void movieStep();
void movieRequestAbort();
void movieEnd(int stopPlayer);
int movieIsPlaying();

// The movie volume 0..32767 (full until set); applied when sound is enabled.
void movieSetVolume(int volume);
int movieGetVolume();
// The copy of the last frame of the last movie; 0 when there is none.
int movieGetLastFrame(const uint8_t** pixels, int* rowBytes, int* rows, int* left, int* top, int* width,
                      int* height);
