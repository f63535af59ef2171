#include "game/ui/options.h"

#include "game/base/config.h"
#include "game/sound/movie.h"

#include <cstdio>

namespace {

constexpr const char* kUndefined = "<Undefined>";
int g_movie_volume = 0;
char g_stat_texts[kStatTexts][64] = {"<Undefined>", "<Undefined>", "<Undefined>", "<Undefined>",
                                     "<Undefined>", "<Undefined>", "<Undefined>"};

}  // namespace

int optionsFlagIsSet(uint32_t bits)
{
    return (mainConfig().optionWord & bits) != 0 ? 1 : 0;
}

void optionsSetMovieVolume(int volume)
{
    g_movie_volume = volume;
    movieSetVolume(volume);
}

int optionsGetMovieVolume()
{
    return g_movie_volume;
}

int optionsPadlockIsOn()
{
    return 0;
}

int optionsKeyExcluded(int)
{
    return 0;
}

void statResetTexts()
{
    for (auto& text : g_stat_texts) {
        std::snprintf(text, sizeof text, "%s", kUndefined);
    }
}

void statSetText(int slot, const char* text)
{
    if (slot >= 0 && slot < kStatTexts && text != nullptr) {
        std::snprintf(g_stat_texts[slot], sizeof g_stat_texts[slot], "%s", text);
    }
}

const char* statGetText(int slot)
{
    return slot >= 0 && slot < kStatTexts ? g_stat_texts[slot] : kUndefined;
}
