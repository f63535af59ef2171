// The movie player's sound switch as the shell sets it.
#pragma once

void movieEnableSound(int on);
int movieSoundEnabled();

// The per-frame step of the movie playing in a window; no player runs yet, so nothing moves.
void movieStep();

// Movies played into a window. No player is built yet: every start is refused (-1), so callers
// take their no-movie path.
int movieStartInWindow(int window, const char* file);
int movieStartInBuffer(int window, const char* file, int a, int b, int c, int d);
void movieRequestAbort();
void movieSetFlags(int flags);
// The movie volume (0..32767) the options set; kept for the movie player.
void movieSetVolume(int volume);
int movieGetVolume();
