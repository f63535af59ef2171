/*
 * Holds each option as a row of plain functions, so that the page controls and the map files
 * change a setting by the same path. A loaded line is split into name and number, matched to a row
 * without regard to case and handed to the row's setter; saving calls the getters in table order.
 * Getters and setters of percentage rows compute with the shared g_scale, which has to be set to
 * the row's maximum before either is called. Volume setters also start a test sound while the left
 * mouse button is down, and optionsVolumeTestStep has to run afterwards to end it. Difficulty and
 * the music switch are kept both in the gameSettings word and in the module they steer, so their
 * setters write both.
 */
#include "game/ui/options.h"

#include "engine/texture.h"
#include "game/ai/core/rshipai.h"
#include "game/base/config.h"
#include "game/base/frame.h"
#include "game/base/joystick.h"
#include "game/base/keymap.h"
#include "game/base/main_joystick.h"
#include "game/base/tracked.h"
#include "game/scene/debris.h"
#include "game/scene/fire.h"
#include "game/scene/lw.h"
#include "game/ship/damage.h"
#include "game/ship/ship_draw_levels.h"
#include "game/sound/movie.h"
#include "game/sound/music.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "game/space/space.h"
#include "game/station/hud.h"
#include "game/station/hud_layout.h"
#include "game/station/verbal_orders.h"
#include "game/ui/mainmenu.h"
#include "game/ui/optionpage.h"
#include "zwk/db.h"
#include "zwk/mouse.h"
#include "zwk/kb.h"
#include "zwk/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kUndefined = "<Undefined>";
// Separate from the "MovieVolume" row, which reads and writes the sound setting kSfxMovieVolume
// instead.
int g_movie_volume = 0;
char g_stat_texts[kStatTexts][64] = {"<Undefined>", "<Undefined>", "<Undefined>", "<Undefined>",
                                     "<Undefined>", "<Undefined>", "<Undefined>"};

// The value that stands for "full" in percentage rows. Both directions must use the same one, or a
// value comes back changed.
int32_t g_scale = 100;
constexpr uint32_t kMusicFlag = 0x2000;
int32_t g_gamma = 0;
// One variable behind two rows: "Padlock" reads it as it is, "DualControl" reads 1 when it is 0.
int32_t g_padlock = 1;

// The volume tests share one sound slot; each knows whether it started.
Sound* g_test_sound = nullptr;
bool g_effects_test = false;
bool g_music_test = false;
bool g_voice_test = false;

constexpr int kTestEffect = 56;  // "WEAPONS_DISRUPTOR_NORMAL"

// Converted values are truncated toward zero, but a value that went in as a whole number must
// come back as that number: the float it is kept in may fall a hair below it, and a truncation
// would lose one with every save and load of the option map.
int32_t truncated(double value)
{
    // Example: translucency 29 is kept as the float 0.28999999, which gives 28.999999 on the way
    // back; adding 0.001 makes it 29.000999, cut to 29.
    return static_cast<int32_t>(value + (value >= 0.0 ? 1e-3 : -1e-3));
}

double half()
{
    return g_scale * 0.5;
}

// The value read as a power of base around the middle of the scale, and back.
int32_t logGet(double value, double base)
{
    // The middle of the scale stands for 1.0 and the top for the base. With base 1.2 and scale
    // 100, 1.0 gives 50, 1.2 gives 100 and 1/1.2 gives 0. The value must be above 0 for the
    // logarithm to exist.
    const double h = half();
    return truncated(h + h * std::log(value) / std::log(base));
}

double logSet(int32_t v, double base)
{
    const double h = half();
    // Inverse of logGet: 0 gives 1/base, the middle 1.0, the top the base. A base below 1 turns
    // the direction round: with 0.125, position 0 gives 8.0 and 100 gives 0.125.
    return std::pow(base, (v - h) / h);
}

bool leftButtonDown()
{
    return (mouse_get_buttons() & (MOUSE_LEFT_PRESSED | MOUSE_LEFT_HELD)) != 0;
}

// Getter for rows that hold no value, such as "CalibrateJoystick". They are saved as 0, which
// their setters ignore on the next load.
int32_t zero()
{
    return 0;
}

void ignore(int32_t) {}

int joystickAttached()
{
    return joystickPresent(0) != 0 ? 1 : 0;
}

// As a row's availability this makes applyLine skip the row, while optionMapSave still writes it.
int never()
{
    return 0;
}

template <int N>
int32_t hudGet()
{
    return hudOptionIsOn(N);
}

template <int N>
void hudSet(int32_t v)
{
    hudSetOption(N, v);
}

template <int N>
int32_t soundGet()
{
    return sfxGetSetting(N);
}

template <int N>
void soundSet(int32_t v)
{
    sfxSetSetting(N, v);
}

// Rows picking one value of a sound setting: read 1 when it holds the value; any non-zero set
// selects it, 0 does nothing (the checkbox of another choice lets go).
template <int N, int Value>
int32_t soundIs()
{
    return sfxGetSetting(N) == Value ? 1 : 0;
}

// A saved file has at most one row of a choice at 1, so the order of its lines does not matter. If
// a file sets several of them, the last one read wins.
template <int N, int Value>
void soundPick(int32_t v)
{
    if (v != 0) {
        sfxSetSetting(N, Value);
    }
}

// Gives the number of the statistic text, not a statistic. A saved map therefore holds lines such
// as "CrewDead = 5", and the row's ignore setter drops them on load.
template <int Slot>
int32_t statSlot()
{
    return Slot;
}

void bindFire(const char* function, const char* key)
{
    keymapBindKey(keymapFindKey(key), keymapFindItem(function));
}

// Runs for a loaded map as well as for a click, so "UseJoystick = 1" in a file can start a
// calibration too. With no joystick attached, applyLine does not get this far.
void setUseJoystick(int32_t v)
{
    if (v == 0) {
        mainJoystickDisable();
        return;
    }
    mainJoystickEnable();
    if (joystickCalibrated(0) == 0) {
        optionCalibrationStart();
    }
    // Only while the main menu is active are the four fire functions bound to the joystick buttons
    // and the key map written out; elsewhere the player's bindings stay untouched.
    if (mainMenuIsActive() != 0) {
        bindFire("FirePrimary", "JOY1");
        bindFire("FireSecondary", "JOY2");
        bindFire("FireHeavy", "JOY3");
        bindFire("FireSpecial", "JOY4");
        keymapWrite("custom.kmf");
    }
}

void setCalibrate(int32_t v)
{
    // Exactly 1 starts it, so the 0 that a saved map holds for this row has no effect.
    if (v == 1) {
        optionCalibrationStart();
    }
}

int32_t getTextureLevel()
{
    const int level = textureGetDetail();
    // Detail 0 is the top of the slider and higher numbers are lower on it: with scale 100, detail
    // 0 reads 100, 1 reads 50 and anything else 0.
    return level == 0 ? g_scale : level == 1 ? g_scale / 2 : 0;
}

void setTextureLevel(int32_t v)
{
    // Splits the slider into thirds, rounded up so that the top value stays in the last one. With
    // scale 100 a third is 34: 0..33 gives detail 2, 34..67 gives 1, 68..100 gives 0. The
    // positions 0, 50 and 100 from getTextureLevel each return to their own level.
    textureSetDetail(2 - v / ((g_scale + 2) / 3));
}

int32_t getDifficulty()
{
    // Spreads the levels evenly over the scale; with a highest level of 2 and scale 100 they read
    // 0, 50 and 100.
    return GetAIDifficulty() * g_scale / GetMaxAIDifficulty();
}

void setDifficulty(int32_t v)
{
    // 1.0 raised to a power: the factor stays 1.0 whatever the slider says.
    const float half = static_cast<float>(g_scale) * 0.5f;
    shipSetDifficultyDamageFactor(std::pow(1.0f, (static_cast<float>(v) - half) / half));
    // The nearest of the levels, so that the knob comes back where it was put (half way is the
    // middle level, the end the highest); the option word's level follows, so options.cfg agrees.
    const int highest = GetMaxAIDifficulty();
    // Adding g_scale before dividing by twice the scale rounds to the nearest level. With a
    // highest level of 2 and scale 100, 24 gives 196 / 200 = 0, 25 gives 200 / 200 = 1, 74 still
    // gives 1 and 75 gives 400 / 200 = 2.
    const int level = g_scale > 0 ? (highest * v * 2 + g_scale) / (g_scale * 2) : 0;
    // Goes through the option word, not straight to SetAIDifficulty, since
    // optionsWriteConfigSettings reads the level from the word's bits.
    optionsSetDifficulty(level <= 0 ? 0x200u : level == 1 ? 0x400u : 0x800u);
}

// The music switch of the sound settings and the option word's music bit are one setting.
void setMusicEnabled(int32_t v)
{
    // The word's bit has to follow the sound setting because optionsWriteConfigSettings writes the
    // "music" line from the bit alone.
    sfxSetSetting(kSfxMusicOn, v);
    if (v != 0) {
        optionsFlagSet(kMusicFlag);
    } else {
        optionsFlagClear(kMusicFlag);
    }
}

void setEffectsVolume(int32_t v)
{
    sfxSetSetting(kSfxEffectVolume, v);
    // A call without the button, as when a map file is loaded, only stores the volume and makes no
    // sound.
    if (!leftButtonDown()) {
        return;
    }
    // Dragging calls this again and again: the first call starts the effect, the later ones only
    // change its volume. The flag stays set until optionsVolumeTestStep sees the button released.
    if (!g_effects_test) {
        g_effects_test = true;
        sfxPlay(&g_test_sound, kTestEffect, SOUND_TYPE_MEMORY, SOUND_MODE_16BIT, 0, 0, 0, 1);
    } else if (g_test_sound != nullptr) {
        soundSetVolume(g_test_sound, v);
    }
}

void setMusicVolume(int32_t v)
{
    sfxSetSetting(kSfxMusicVolume, v);
    // The test starts a song only when the song index is -1. The flag then means that the test
    // began the music, so optionsVolumeTestStep does not stop a song that was already there.
    if (leftButtonDown() && musicGetSongIndex() == -1) {
        g_music_test = true;
        musicPlaySong(1);
    }
}

void setVoiceVolume(int32_t v)
{
    sfxSetSetting(kSfxVoiceVolume, v);
    if (!leftButtonDown()) {
        return;
    }
    if (!g_voice_test) {
        // Set before loading, so that a sound that fails to load is not tried again on every
        // movement of the drag, only after the button has been released.
        g_voice_test = true;
        if (sfxLoadSound(&g_test_sound, "cweap00", SOUND_TYPE_STREAMED, SOUND_MODE_16BIT, kSfxFileReport) == 1) {
            // Reads the volume back from the setting stored above, so the order matters: stored
            // later, the test would start at the previous volume.
            soundPlay(g_test_sound, 0, sfxGetSetting(kSfxVoiceVolume));
        }
    } else if (g_test_sound != nullptr) {
        soundSetVolume(g_test_sound, v);
    }
}

void setTranslucency(int32_t v)
{
    // Read, changed and written back as a whole, so that the colour parts of the blend keep their
    // values and only the alpha changes.
    HudRgba blend = hudGetBlend();
    blend.a = static_cast<float>(static_cast<double>(v) / g_scale);
    hudSetBlend(blend);
}

#define ROW(name, get, set, available, maximum, step) {name, get, set, available, maximum, step}

// The order here is the order of lines in a saved map. The count must match kOptionRows: a row too
// many does not compile, while one too few leaves a last entry with a null name that the name
// comparisons would read. Rows with maximum 100 mostly convert through g_scale or act as switches;
// the volume rows pass the sound setting through unscaled, up to 32767. "DebrisQuantityScale" has
// its normal 1.0 in the middle, so 50 gives 1.0 and 100 gives 2.0.
const OptionRow kRows[kOptionRows] = {
    ROW("None", zero, ignore, nullptr, 100, 1),
    ROW("HudPip", hudGet<0>, hudSet<0>, nullptr, 100, 1),
    ROW("HudRadar", hudGet<1>, hudSet<1>, nullptr, 100, 1),
    ROW("HudMultidisplay", hudGet<9>, hudSet<9>, nullptr, 100, 1),
    ROW("HudPlayerDamage", hudGet<3>, hudSet<3>, nullptr, 100, 1),
    ROW("HudTargetDamage", hudGet<4>, hudSet<4>, nullptr, 100, 1),
    ROW("HudVerbalOrders", hudGet<5>, hudSet<5>, nullptr, 100, 1),
    ROW("HudTargetReticle", hudGet<6>, hudSet<6>, nullptr, 100, 1),
    ROW("HudGunneryRadar", hudGet<8>, hudSet<8>, nullptr, 100, 1),
    ROW("UseJoystick", [] { return int32_t(mainJoystickEnabled() != 0 ? 1 : 0); }, setUseJoystick,
        joystickAttached, 100, 1),
    ROW("CalibrateJoystick", zero, setCalibrate, joystickAttached, 100, 1),
    ROW("Autotargeting", [] { return int32_t(hudGetAutoTargeting()); },
        [](int32_t v) {
            // A 0 is ignored because the "Manualtargeting" row does the switching off. Otherwise
            // the zero line of a saved pair could undo the choice made by the other line.
            if (v != 0) {
                hudSetAutoTargeting(v);
            }
        },
        nullptr, 100, 1),
    ROW("Manualtargeting", [] { return int32_t(hudGetAutoTargeting() == 0 ? 1 : 0); },
        [](int32_t v) {
            if (v != 0) {
                hudSetAutoTargeting(0);
            }
        },
        nullptr, 100, 1),
    ROW("GunneryMouse", [] { return truncated((mainGetGunneryMouse() - 1.0) * 10.0); },
        [](int32_t v) { mainSetGunneryMouse(v * 0.1 + 1.0); }, nullptr, 100, 1),
    ROW("PersonalVictories", statSlot<0>, ignore, nullptr, 100, 1),
    ROW("BattleVictories", statSlot<1>, ignore, nullptr, 100, 1),
    ROW("BattleLosses", statSlot<2>, ignore, nullptr, 100, 1),
    ROW("CrewRanking", statSlot<3>, ignore, nullptr, 100, 1),
    ROW("MarineRanking", statSlot<4>, ignore, nullptr, 100, 1),
    ROW("CrewDead", statSlot<5>, ignore, nullptr, 100, 1),
    ROW("MarinesDead", statSlot<6>, ignore, nullptr, 100, 1),
    ROW("ExplosionLighting", [] { return int32_t(ExplosionLighting); },
        [](int32_t v) { ExplosionLighting = v != 0 ? 1 : 0; }, nullptr, 100, 1),
    ROW("LarkinVision", [] { return int32_t(LarkinVision); }, [](int32_t v) { LarkinVision = v != 0 ? 1 : 0; },
        nullptr, 100, 1),
    ROW("TextureLevel", getTextureLevel, setTextureLevel, nullptr, 100, 1),
    ROW("DetailDistScale", [] { return logGet(DetailDistScale, 0.125); },
        [](int32_t v) { DetailDistScale = static_cast<float>(logSet(v, 0.125)); }, nullptr, 100, 1),
    ROW("SoundEnabled", soundGet<kSfxEffectsOn>, soundSet<kSfxEffectsOn>, nullptr, 100, 1),
    ROW("MusicEnabled", soundGet<kSfxMusicOn>, setMusicEnabled, nullptr, 100, 1),
    ROW("WeaponSoundsEnabled", soundGet<kSfxWeaponsOn>, soundSet<kSfxWeaponsOn>, nullptr, 100, 1),
    ROW("ExplosionSoundsEnabled", soundGet<kSfxExplosionsOn>, soundSet<kSfxExplosionsOn>, nullptr, 100, 1),
    ROW("DuckingEnabled", soundGet<kSfxDucking>, soundSet<kSfxDucking>, nullptr, 100, 1),
    ROW("CrewReportEnabled", soundGet<kSfxCrewReports>, soundSet<kSfxCrewReports>, nullptr, 100, 1),
    ROW("VerbalsEnabled", soundGet<kSfxVerbalOrders>, soundSet<kSfxVerbalOrders>, nullptr, 100, 1),
    ROW("Sounds8", (soundIs<kSfxEffectLimit, 8>), (soundPick<kSfxEffectLimit, 8>), nullptr, 100, 1),
    ROW("Sounds16", (soundIs<kSfxEffectLimit, 16>), (soundPick<kSfxEffectLimit, 16>), nullptr, 100, 1),
    ROW("Sounds32", (soundIs<kSfxEffectLimit, 32>), (soundPick<kSfxEffectLimit, 32>), nullptr, 100, 1),
    ROW("SoundQualityHigh", (soundIs<kSfxQuality, 2>), (soundPick<kSfxQuality, 2>), nullptr, 100, 1),
    ROW("SoundQualityMed", (soundIs<kSfxQuality, 1>), (soundPick<kSfxQuality, 1>), nullptr, 100, 1),
    ROW("SoundQualityLow", (soundIs<kSfxQuality, 0>), (soundPick<kSfxQuality, 0>), nullptr, 100, 1),
    ROW("StarshipLODRange", [] { return logGet(shipGetLODRange(), 15.0); },
        [](int32_t v) { shipSetLODRange(static_cast<float>(logSet(v, 15.0))); }, nullptr, 100, 1),
    ROW("VTCF", [] { return logGet(mainGetGameSpeed(), 1.2); }, [](int32_t v) { mainSetGameSpeed(logSet(v, 1.2)); },
        nullptr, 100, 1),
    ROW("Difficulty", getDifficulty, setDifficulty, nullptr, 100, 50),
    ROW("Padlock", [] { return g_padlock; },
        [](int32_t v) {
            // Only a non-zero value is taken; "DualControl" is the row that stores 0. A saved pair
            // such as "Padlock = 0" and "DualControl = 1" thus restores dual control.
            if (v != 0) {
                g_padlock = v;
            }
        },
        nullptr, 100, 1),
    ROW("DualControl", [] { return int32_t(g_padlock == 0 ? 1 : 0); },
        [](int32_t v) {
            if (v != 0) {
                g_padlock = 0;
            }
        },
        nullptr, 100, 1),
    ROW("SoundVolume", soundGet<kSfxEffectVolume>, setEffectsVolume, nullptr, 32767, 182),
    ROW("MovieVolume", soundGet<kSfxMovieVolume>, soundSet<kSfxMovieVolume>, never, 32767, 182),
    ROW("MusicVolume", soundGet<kSfxMusicVolume>, setMusicVolume, nullptr, 32767, 182),
    ROW("VoiceVolume", soundGet<kSfxVoiceVolume>, setVoiceVolume, nullptr, 32767, 182),
    ROW("DebrisQuantityScale", [] { return static_cast<int32_t>(std::lround(g_scale * DebrisQuantityScale * 0.5)); },
        [](int32_t v) { DebrisQuantityScale = 2.0 * v / g_scale; }, nullptr, 100, 1),
    ROW("SubtargetingBrackets", [] { return int32_t(shipGetSubtargetBrackets()); },
        [](int32_t v) { shipSetSubtargetBrackets(v); }, nullptr, 100, 1),
    ROW("InterfaceSlowdown", [] { return int32_t(mainGetInterfaceSlowdown()); },
        [](int32_t v) { mainSetInterfaceSlowdown(v); }, nullptr, 100, 1),
    ROW("HudTranslucency", [] { return truncated(g_scale * static_cast<double>(hudGetBlend().a)); },
        setTranslucency, nullptr, 100, 1),
    ROW("Gamma", [] { return g_gamma; }, [](int32_t v) { g_gamma = v; }, nullptr, 100, 1),
    ROW("ExplosionCountScale", [] { return truncated(g_scale * ExplosionCountScale); },
        [](int32_t v) { ExplosionCountScale = static_cast<double>(v) / g_scale; }, nullptr, 100, 1),
};

#undef ROW

// Rows whose value picks a table entry or is taken as a power or a scale: a value from a file is
// kept to 0..maximum, where a huge one would give a level past the table or a non-finite scale.
bool limitedOnLoad(const char* name)
{
    // Without the limit, "TextureLevel = 200" would compute 2 - 200 / 34 = -3 as the detail level.
    // Names are compared exactly, as the caller passes the row's own name and not the text of the
    // file.
    static constexpr const char* kLimited[] = {"TextureLevel", "DetailDistScale",     "StarshipLODRange",
                                               "VTCF",         "DebrisQuantityScale", "ExplosionCountScale",
                                               "HudTranslucency"};
    for (const char* limited : kLimited) {
        if (std::strcmp(name, limited) == 0) {
            return true;
        }
    }
    return false;
}

// Reads up to 79 characters as the old line reader did: a longer line goes on as the next one.
bool readLine(DbFile* file, char (&line)[80])
{
    int n = 0;
    // Only an end met before the first character counts as no more lines; a last line without a
    // newline is still returned.
    int c = db_fgetc(file);
    if (c < 0) {
        return false;
    }
    for (; c >= 0; c = db_fgetc(file)) {
        line[n++] = static_cast<char>(c);
        // Stopping at 79 leaves the last byte for the terminator. A line of 95 characters comes
        // back as one piece of 79 and one of 16. The newline stays in the text for applyLine to
        // cut.
        if (c == '\n' || n == 79) {
            break;
        }
    }
    line[n] = '\0';
    return true;
}

// Changes the buffer in place: the name is ended where its trailing blanks begin, and the value is
// read from behind the equals sign.
void applyLine(char* line)
{
    line[std::strcspn(line, "\n")] = '\0';
    line[std::strcspn(line, "\r")] = '\0';
    char* equals = std::strchr(line, '=');
    // Blank lines and lines without an equals sign are passed over.
    if (equals == nullptr) {
        return;
    }
    char* end = equals;
    // Only blanks after the name are cut. A name with blanks in front of it matches no row.
    while (end > line && (end[-1] == ' ' || end[-1] == '\t')) {
        --end;
    }
    *end = '\0';
    const char* value = equals + 1;
    while (*value == ' ' || *value == '\t') {
        ++value;
    }
    for (const OptionRow& row : kRows) {
        if (!textSameNoCase(line, row.name)) {
            continue;
        }
        int number = 0;
        // Text that does not begin with a number leaves the option as it was; "12abc" is read as
        // 12.
        if (std::sscanf(value, "%d", &number) != 1) {
            continue;
        }
        // An option that is not available now keeps its current value, whatever the file says.
        if (row.available != nullptr && row.available() == 0) {
            continue;
        }
        if (limitedOnLoad(row.name)) {
            number = number < 0 ? 0 : number > row.maximum ? row.maximum : number;
        }
        // Must come before the setter, since the scale is still that of the row before. After a
        // volume row it would be 32767, and "HudTranslucency = 50" would then give an alpha of
        // about 0.0015 instead of 0.5.
        optionMapSetScale(row.maximum);
        row.set(number);
    }
}

}  // namespace

const OptionRow* optionMap()
{
    return kRows;
}

// Compares case exactly, unlike the loader, which accepts a name in any case.
int optionMapFind(const char* name)
{
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < kOptionRows; ++i) {
        if (std::strcmp(kRows[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

void optionMapSetScale(int32_t n)
{
    // Several setters divide by the scale, so zero and negative values must not get in.
    g_scale = n > 0 ? n : 100;
}

int32_t optionMapGetScale()
{
    return g_scale;
}

void optionMapLoad(const char* fileName)
{
    DbFile* file = trackedDbOpen(fileName, "r", __FILE__, __LINE__);
    // A file that does not open changes no option.
    if (file == nullptr) {
        debugPrintf("Unable to open file %s for read.\n", fileName);
        return;
    }
    char line[80];
    // Lines take effect at once and in file order: options the file does not name keep their
    // values, and the later of two lines for one option wins.
    while (readLine(file, line)) {
        applyLine(line);
    }
    trackedDbClose(file);
}

void optionMapSave(const char* fileName)
{
    DbFile* file = trackedDbOpen(fileName, "w", __FILE__, __LINE__);
    if (file == nullptr) {
        debugPrintf("Unable to open file %s for write.\n", fileName);
        return;
    }
    for (const OptionRow& row : kRows) {
        // Set for each row before its getter, as on loading, so that both sides convert with the
        // same maximum.
        optionMapSetScale(row.maximum);
        char line[128];
        // snprintf returns the length the full text would have, so the count given to db_fwrite is
        // right only while the line fits. The present names leave ample room in the 128 bytes.
        const int n = std::snprintf(line, sizeof line, "%s = %d\n", row.name, static_cast<int>(row.get()));
        db_fwrite(line, 1, static_cast<size_t>(n), file);
    }
    trackedDbClose(file);
}

void optionMapReset()
{
    g_scale = 100;
    g_gamma = 0;
    g_padlock = 1;
    g_effects_test = g_music_test = g_voice_test = false;
    // The pointer is cleared along with the sound, since the volume tests take a non-null slot as
    // a sound they can still use.
    if (g_test_sound != nullptr) {
        soundDelete(g_test_sound);
        g_test_sound = nullptr;
    }
}

int optionsFlagIsSet(uint32_t mask)
{
    return (gameSettings & mask) == mask ? 1 : 0;
}

uint32_t optionsFlagToggle(uint32_t mask)
{
    // A partly set mask counts as not set: with word 0x200 and mask 0x600 the first call gives
    // 0x600 and the second clears both bits.
    if ((gameSettings & mask) == mask) {
        gameSettings &= ~mask;
    } else {
        gameSettings |= mask;
    }
    return gameSettings;
}

void optionsFlagSet(uint32_t mask)
{
    gameSettings |= mask;
}

void optionsFlagClear(uint32_t mask)
{
    gameSettings &= ~mask;
}

uint32_t optionsFlagGet()
{
    return gameSettings;
}

void optionsSetDifficulty(uint32_t mask)
{
    // 0xE00 covers 0x200, 0x400 and 0x800; clearing all three first keeps two levels from being
    // set at once. The mask goes in whole, so it should hold nothing but the one difficulty bit.
    gameSettings = (gameSettings & ~uint32_t(0xE00)) | mask;
    SetAIDifficulty(mask == 0x400 ? 1 : mask == 0x800 ? 2 : 0);
}

void optionsWriteConfigSettings()
{
    char line[32];
    std::snprintf(line, sizeof line, "music = %d", optionsFlagIsSet(kMusicFlag) != 0 ? 1 : 0);
    mainWriteConfig("options.cfg", line);
    // A word with neither 0x400 nor 0x800 is written as 0, which optionsApplyConfig turns back
    // into 0x200.
    const int level = optionsFlagIsSet(0x400) != 0 ? 1 : optionsFlagIsSet(0x800) != 0 ? 2 : 0;
    std::snprintf(line, sizeof line, "difficulty = %d", level);
    mainWriteConfig("options.cfg", line);
}

void optionsApplyConfig()
{
    const MainConfig& config = mainConfig();
    // A negative difficulty leaves the word and the AI level alone; values above 2 are taken as 0.
    if (config.difficulty >= 0) {
        optionsSetDifficulty(config.difficulty == 1 ? 0x400u : config.difficulty == 2 ? 0x800u : 0x200u);
    }
    if (config.haveEffectsVolume != 0) {
        optionsSetMovieVolume(config.effectsVolume);
    }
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
    return g_padlock != 0 ? 1 : 0;
}

int optionsKeyExcluded(int code)
{
    // What Shift with the digit keys 1..0 gives on each layout's keyboard: the digits' own keys
    // are the stations', so neither is offered for binding.
    static constexpr int kShiftedDigits[kKeyboardLayouts][10] = {
        {33, 64, 35, 36, 37, 94, 38, 42, 40, 41},   // English
        {49, 50, 51, 52, 53, 54, 55, 56, 57, 48},   // French: Shift gives the digits
        {33, 34, 167, 36, 37, 38, 166, 40, 41, 61}, // German
        {33, 34, 163, 36, 37, 38, 47, 40, 41, 61},  // Italian
        {33, 34, 149, 36, 37, 38, 47, 40, 41, 61},  // Spanish
    };
    if ((code >= '0' && code <= '9') || (code >= 315 && code <= 322) || (code >= 340 && code <= 347) || code == 529 ||
        code == 530) {
        return 1;
    }
    const int layout = keyboard_get_layout();
    // With an unknown layout only the fixed codes above are excluded, as the table has no line for
    // it. The French line repeats the digit codes that the test above already caught.
    if (layout < 0 || layout >= kKeyboardLayouts) {
        return 0;
    }
    for (int shifted : kShiftedDigits[layout]) {
        if (code == shifted) {
            return 1;
        }
    }
    return 0;
}

void optionsPlayTestSound(int volume)
{
    // The slot is shared, so whatever test sound is playing in it gets the new volume and nothing
    // is loaded again.
    if (g_test_sound != nullptr && soundIsPlaying(g_test_sound) != 0) {
        soundSetVolume(g_test_sound, volume);
        return;
    }
    // Marks it as an effects test, so that optionsVolumeTestStep also ends a sound started from
    // here.
    g_effects_test = true;
    if (sfxLoadSound(&g_test_sound, "phaser", SOUND_TYPE_MEMORY, SOUND_MODE_16BIT, kSfxFileReport) == 1) {
        soundPlay(g_test_sound, 0, volume);
    }
}

void optionsVolumeTestStep()
{
    if (leftButtonDown()) {
        return;
    }
    // One test is ended per call; if two flags are set, the second waits for the next call.
    if (g_effects_test) {
        // The flag can be set with an empty slot when the sound did not load; it still has to be
        // cleared so that the next drag can try again.
        if (g_test_sound != nullptr) {
            sfxStop(g_test_sound, 0);
        }
        g_effects_test = false;
    } else if (g_music_test) {
        musicStop();
        g_music_test = false;
    } else if (g_voice_test) {
        if (g_test_sound != nullptr) {
            soundStop(g_test_sound, 0);
        }
        g_voice_test = false;
    }
}

void statResetTexts()
{
    for (auto& text : g_stat_texts) {
        std::snprintf(text, sizeof text, "%s", kUndefined);
    }
}

void statSetText(int slot, const char* text)
{
    // A null text leaves the slot's old text in place.
    if (slot >= 0 && slot < kStatTexts && text != nullptr) {
        std::snprintf(g_stat_texts[slot], sizeof g_stat_texts[slot], "%s", text);
    }
}

const char* statGetText(int slot)
{
    // Points into the slot itself, so a later statSetText or statResetTexts changes the text the
    // caller holds.
    return slot >= 0 && slot < kStatTexts ? g_stat_texts[slot] : kUndefined;
}
