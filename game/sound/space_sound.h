// Starting the sound driver with the sample rate of "oxb.cfg", the
// audio-file layer with the game's name resolver, music, and restarting and stopping them all.
// Start-up, the option pages and the sound-effect layer call it.
#pragma once

// Flag 1 starts the driver first; driver failures with a known message end the process.
void mainInitSound(int flag);
void mainStartMusic();
void mainRestartSound();
void mainShutdownSound();
// Non-zero when the named sound file is compressed; a missing file's name gets its partner's
// extension (acm and raw, scm and srw).
int mainAudioResolver(char* name);
// The "rate" of a configuration file, 22050 when it gives none.
int mainReadSoundRate(const char* fileName);
