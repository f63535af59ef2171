/*
 * Starts, restarts and stops the game's sound. The driver starts at the rate read from the
 * configuration file, and the audio-file layer follows with a resolver that tells it whether a
 * file is compressed; music comes last, and only when its option is set. A missing audio device is
 * no error: the audio-file layer still starts and the game runs on silently. Shutting down begins
 * with the movies' sound and ends with the audio-file layer.
 */
#include "game/sound/space_sound.h"

#include "game/base/audio.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/sound/movie.h"
#include "game/sound/music.h"
#include "game/sound/sound.h"
#include "game/ui/options.h"
#include "zwk/db.h"
#include "zwk/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kOptionMusic = 0x2000;
constexpr int kDefaultRate = 22050;

struct Partner {
    const char* extension;
    const char* partner;
    int partnerCompressed;
};

// Every extension here has three letters, because mainAudioResolver copies exactly three bytes
// over the old one.
constexpr Partner kPartners[] = {
    {"acm", "raw", 0},
    {"raw", "acm", 1},
    {"scm", "srw", 0},
    {"srw", "scm", 1},
};

struct DriverError {
    int code;
    const char* text;
};

constexpr DriverError kDriverErrors[] = {
    {1, "driver not loaded\n"},   {6, "Invalid sound driver id\n"},
    {7, "No driver found\n"},     {16, "Invalid sound port\n"},
    {17, "Invalid IRQ\n"},        {18, "Invalid DMA\n"},
    {20, "No device detected\n"},
};

void openMusic()
{
    musicOpen();
    musicSetNameMapper(mainResolvePath);
    musicLoadList(mainResolvePath("music.mjl"));
}

}  // namespace

// Falls back to 22050 when the file is missing, has no rate line or gives a value that reads as 0.
// A later rate line overrides an earlier one, since the loop runs on to the end of the file.
int mainReadSoundRate(const char* fileName)
{
    int rate = 0;
    DbFile* file = trackedDbOpen(fileName, "r", __FILE__, __LINE__);
    if (file != nullptr) {
        char line[81];
        while (db_fgets(line, sizeof line, file) != nullptr) {
            char* equals = std::strchr(line, '=');
            if (equals == nullptr) {
                continue;
            }
            *equals = '\0';
            // The key compared is all the text before the equals sign, blanks included.
            if (!textSameNoCase(line, "rate")) {
                continue;
            }
            const char* value = equals + 1;
            while (*value == ' ' || *value == '\t') {
                ++value;
            }
            rate = static_cast<int>(std::strtol(value, nullptr, 10));
        }
        trackedDbClose(file);
    }
    debugPrintf("Rate read: %d\n", rate);
    return rate != 0 ? rate : kDefaultRate;
}

void mainInitSound(int flag)
{
    if (flag == 0) {
        AudioInit(mainAudioResolver);
        return;
    }
    soundSetNameMapper(mainResolvePath);
    const int result = soundInit(8, 0x4000, mainReadSoundRate("oxb.cfg"));
    if (result == 0) {
        AudioInit(mainAudioResolver);
        return;
    }
    for (const DriverError& e : kDriverErrors) {
        if (e.code == result) {
            std::fputs(e.text, stdout);
            std::exit(1);
        }
    }
    if (result == SOUND_DETECTION_FAILURE) {
        // No audio device (none on the machine, or SDL has none to offer): the game goes on
        // without sound, as with sound switched off, and says so once.
        static bool told = false;
        if (!told) {
            told = true;
            std::fputs("no sound device: the game plays silent\n", stderr);
        }
        AudioInit(mainAudioResolver);
        return;
    }
    std::printf("Unknown error %d\n", result);
}

void mainStartMusic()
{
    if (optionsFlagIsSet(kOptionMusic) != 0) {
        openMusic();
    }
}

void mainRestartSound()
{
    mainInitSound(1);
    mainStartMusic();
    movieEnableSound(1);
}

void mainShutdownSound()
{
    movieEnableSound(0);
    soundClose();
    musicClose();
    AudioShutdown();
}

// Rewrites the name in place when the file is missing, so the caller's buffer has to be writable.
// With "hit.acm" absent the name becomes "hit.raw" and the result is 0; an absent "hit.raw"
// becomes "hit.acm" with 1. The partner itself is not looked up.
int mainAudioResolver(char* name)
{
    if (name == nullptr) {
        return 0;
    }
    char* dot = std::strrchr(name, '.');
    if (dot == nullptr) {
        return 0;
    }
    char* extension = dot + 1;
    DbEntry info{};
    if (db_file_info(name, &info) == 0) {
        return textSameNoCase(extension, "acm") || textSameNoCase(extension, "scm") ? 1 : 0;
    }
    for (const Partner& p : kPartners) {
        if (textSameNoCase(extension, p.extension)) {
            // Same length, so the name keeps its size.
            std::memcpy(extension, p.partner, 3);
            return p.partnerCompressed;
        }
    }
    return 0;
}
