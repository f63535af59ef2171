// Music as the shell drives it: open and close, the name mapper, the song list and stopping the
// current song. No song player exists yet, so there is never a current song.
#pragma once

using MusicNameMapper = const char* (*)(const char* name);

void musicOpen();
void musicClose();
int musicIsOpen();
void musicSetNameMapper(MusicNameMapper mapper);
// Remembers the song list's path while music is open.
void musicLoadList(const char* path);
const char* musicGetListPath();
// Stops the current song with a fade over ms milliseconds; 0 without a song.
int musicContinue(int ms);
void musicStop();
// The music volume (0..32767) the options set; kept for the song player.
void musicSetVolume(int volume);
int musicGetVolume();
// The song the player is to play next (the title music is 26); -1 until one is chosen. With no
// song player the index is only kept. 1 (and nothing kept) while music is switched off, else 0.
int musicSetSongIndex(int index);
// Music switched on or off (on at start).
void musicSetEnabled(int on);
int musicIsEnabled();
// Plays the remembered song again unless the stop flag is set; 0 with no song player.
int musicPlaySong(int index);
int musicGetSongIndex();
// Fades the current song out over ms milliseconds.
int musicFadeOut(int ms);
