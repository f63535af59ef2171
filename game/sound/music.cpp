#include "game/sound/music.h"

#include <cstdio>

namespace {

bool g_open = false;
MusicNameMapper g_mapper = nullptr;
char g_listPath[260] = "";
int g_volume = 0;

}  // namespace

void musicOpen()
{
    g_open = true;
}

void musicClose()
{
    g_open = false;
    g_mapper = nullptr;
    g_listPath[0] = '\0';
}

int musicIsOpen()
{
    return g_open ? 1 : 0;
}

void musicSetNameMapper(MusicNameMapper mapper)
{
    g_mapper = mapper;
}

void musicLoadList(const char* path)
{
    if (g_open && path != nullptr) {
        std::snprintf(g_listPath, sizeof g_listPath, "%s", path);
    }
}

const char* musicGetListPath()
{
    return g_listPath;
}

int musicContinue(int ms)
{
    (void)ms;
    return 0;
}

void musicStop() {}

void musicSetVolume(int volume)
{
    g_volume = volume;
}

int musicGetVolume()
{
    return g_volume;
}

namespace {

int g_song_index = -1;
bool g_enabled = true;

}  // namespace

int musicSetSongIndex(int index)
{
    if (!g_enabled) {
        return 1;
    }
    g_song_index = index;
    return 0;
}

void musicSetEnabled(int on)
{
    g_enabled = on != 0;
}

int musicIsEnabled()
{
    return g_enabled ? 1 : 0;
}

int musicPlaySong(int index)
{
    (void)index;
    return 0;
}

int musicGetSongIndex()
{
    return g_song_index;
}

int musicFadeOut(int ms)
{
    return musicContinue(ms);
}
