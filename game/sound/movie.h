// The movie player's sound switch as the shell sets it.
#pragma once

void movieEnableSound(int on);
int movieSoundEnabled();
