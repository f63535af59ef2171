// The movie player's sound switch as the shell sets it.
#pragma once

void movieEnableSound(int on);
int movieSoundEnabled();

// The per-frame step of the movie playing in a window; no player runs yet, so nothing moves.
void movieStep();
