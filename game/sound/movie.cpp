#include "game/sound/movie.h"

namespace {

int g_sound = 1;

} // namespace

void movieEnableSound(int on)
{
    g_sound = on != 0 ? 1 : 0;
}

int movieSoundEnabled()
{
    return g_sound;
}

void movieStep()
{
}
