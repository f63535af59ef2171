#include "game/station/hud_pictures.h"

#include <cstdio>

namespace {

char g_raceFolder[16];
int32_t g_slowSeed = 1;
double g_slowSeedTime = 0.0;

}  // namespace

void hudLoadPictures() {}

void hudFreePictures()
{
    g_raceFolder[0] = '\0';
}

void hudLoadRacePictures(const char* folder)
{
    std::snprintf(g_raceFolder, sizeof g_raceFolder, "%s", folder != nullptr ? folder : "");
}

void hudLoadRaceStatics(const char*) {}

const char* hudPicturesRaceFolder()
{
    return g_raceFolder;
}

const uint8_t* hudGetPicture(int, int* width, int* height)
{
    *width = 0;
    *height = 0;
    return nullptr;
}

int32_t hudGetSlowSeed(double t)
{
    if (t > g_slowSeedTime + 2.0) {
        g_slowSeed = static_cast<int32_t>(t * 7.0);
        g_slowSeedTime = t;
    }
    return g_slowSeed;
}
