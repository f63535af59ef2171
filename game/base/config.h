// Configuration files: "oxb.cfg" (installation) and "options.cfg" (player settings), lines of
// key = value read by one reader that applies every key it knows, and single settings written
// back one line at a time. Also the file functions lent to the colour module and the 3D engine,
// and the language-mark name mapper of the movie player. Owns the settings read from the files.
#pragma once

#include <cstdint>

// Folders that "oxb.cfg" fills; the data-path resolver reads them.
enum ConfigPath {
    kCfgVoicePath,
    kCfgDefaultVoicePath,
    kCfgDefaultMoviePath,
    kCfgMissionDataPath,
    kCfgDataPath,
    kCfgMoviePath,
    kCfgEffectsPath,
    kCfgMusicPath,
    kCfgPathCount
};

constexpr int kCfgPathMax = 260;
constexpr uint32_t kOptionWordDefault = 0x7341;

// Settings whose owners read them from here (sound, music, options, network, dialogs).
struct MainConfig {
    char paths[kCfgPathCount][kCfgPathMax];
    int language;
    int joystickEnabled;
    int joystick[7];
    int haveGamma;
    float gamma;
    int haveEffectsVolume;
    int effectsVolume;
    int haveMusicVolume;
    int musicVolume;
    int haveInfoSpeed;
    float infoSpeed;
    int difficulty;   // -1 unset, else the "difficulty" value read
    int renderMode;   // 0 until "texture_off" is read; then 4 or 6
    int subtitle;     // -1 unset, else 0 or 1
    int speech;       // -1 unset, else 0 or 1
    int chatTeam[4];  // 0 all, 1 own team, 2 enemies
    char chatText[4][128];
    int haveChat[4];
    char defaultPlayerName[64];
    char defaultGameName[25];
};

// The game-settings flag word: the reader fills it from "options.cfg"; everything else reads and
// alters it through the option map's flag functions (game/ui/options.h).
extern uint32_t gameSettings;

int mainReadConfig(const char* fileName);
int mainWriteConfig(const char* fileName, const char* line);
const MainConfig& mainConfig();
const char* mainConfigPath(ConfigPath which);
// Clears the eight folders (start-up does so before reading "oxb.cfg").
void mainClearConfigPaths();
// Back to the defaults of a fresh start.
void mainConfigReset();
// The sample rate for the sound driver: "rate=" directly before the "=", else 22050.
int mainConfigReadRate(const char* fileName);

// File functions for the colour module and the 3D engine. Handles are DbFile pointers; -1 fails.
intptr_t mainFileOpen(const char* name, int modeFlags);
void mainFileClose(intptr_t file);
int32_t mainFileRead(intptr_t file, void* buffer, int32_t count);
int32_t mainFileReadColour(intptr_t file, void* buffer, int32_t count);
int32_t mainFileSeek(intptr_t file, int32_t offset, int origin);
int32_t mainFileWrite(intptr_t file, const void* buffer, int32_t count);
int32_t mainFileTell(intptr_t file);

// Replaces the first character after the last '.' by the language letter of the current keyboard
// layout ("sfgic"); one static result, overwritten by each call.
const char* mainLanguageName(const char* name);
