#include "game/sound/movie.h"

namespace {

int g_sound = 1;

}  // namespace

void movieEnableSound(int on)
{
    g_sound = on != 0 ? 1 : 0;
}

int movieSoundEnabled()
{
    return g_sound;
}

void movieStep() {}

int movieStartInWindow(int window, const char* file)
{
    (void)window;
    (void)file;
    return -1;
}

int movieStartInBuffer(int window, const char* file, int a, int b, int c, int d)
{
    (void)window;
    (void)file;
    (void)a;
    (void)b;
    (void)c;
    (void)d;
    return -1;
}

void movieRequestAbort() {}

void movieSetFlags(int flags)
{
    (void)flags;
}

namespace {

int g_movieVolume = 0;

}  // namespace

void movieSetVolume(int volume)
{
    g_movieVolume = volume;
}

int movieGetVolume()
{
    return g_movieVolume;
}
