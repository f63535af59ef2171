// Music: songs cut into sections, each section a compressed stereo file of "music.dat" (a second
// file database). One streamed sound of the sound layer plays the current song; its read callback
// opens the section files in turn and takes a requested song's jump at a section's end. The
// shell opens and closes the module; scripts, menus and options request songs and the volume.
// The sound's delete callback may run on the fade thread: the state is guarded by soundLock.
#pragma once

using MusicNameMapper = const char* (*)(const char* name);

// Opens the module (and "music.dat" when it is not yet open); 0.
int musicOpen();
// Frees the sound, the section file, the database and the song table.
void musicClose();
int musicIsOpen();
// Applied to every music file name before it is opened; null is the identity.
void musicSetNameMapper(MusicNameMapper mapper);
// Reads the song list (a resolved name) and loads its songs; 0.
int musicLoadList(const char* path);
const char* musicGetListPath();
// Builds the song table from the jump-list files; 0.
int musicLoadSongs(const char* const* names, int count);
int musicSongCount();
// Makes the song current from its first section and starts a new music sound: 0; 1 not open,
// 2 no song table, 5 disabled or no sound. The index is held to [0, songs]; songs means none.
int musicPlaySong(int index);
// Requests the song (held to [0, songs]) for the next section end; with no music sound it plays
// at once. 0, or 1 when not open.
int musicSetSongIndex(int index);
// Requests no song: the current one ends at its next tagged section. 0, or 1 when not open.
int musicEndSong();
// 0; 1 not open; 3 no music sound.
int musicStop();
// Stops the music sound, fading over ms when ms is not 0; the sound layer's result, 0 without one.
int musicFadeOut(int ms);
void musicSetEnabled(int enabled);
// 0..32767, 32767 at first; applies to the playing sound at once.
int musicSetVolume(int volume);
int musicGetVolume();
// The current song, -1 when none.
int musicGetSongIndex();
