/*
 * Turns key = value text lines into one shared settings struct and one flag word, and rewrites
 * single lines of such files. Reading takes each line through readLine, splits it at the first '='
 * and hands both halves to applyKey, which stores the value and, for the joystick, gamma and info
 * speed, also passes it straight to the module concerned. Writing loads the whole file, swaps or
 * appends one line and writes everything back; it leaves the settings in memory as they were. The
 * handle functions at the end wrap DbFile pointers as integers, with 0 and -1 both taken as no
 * file.
 */
#include "game/base/config.h"

#include "game/base/history.h"
#include "game/base/joystick.h"
#include "game/base/main_joystick.h"
#include "game/base/tracked.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/kb.h"
#include "zwk/text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

uint32_t gameSettings = kOptionWordDefault;

namespace {

MainConfig g_config;

constexpr size_t kLineMax = 1024;

// Zeroing the struct is not enough: for difficulty, subtitle and speech 0 is a value a file can
// give, so these three start at -1 to mean not read yet. The flag word goes back to its default in
// the same step, so struct and word stay in agreement.
void resetConfig()
{
    g_config = MainConfig{};
    gameSettings = kOptionWordDefault;
    g_config.difficulty = -1;
    g_config.subtitle = -1;
    g_config.speech = -1;
}

// Runs the reset during static initialisation, so the -1 marks are in place before main. It must
// stay below g_config, because objects in one source file are constructed in the order they are
// defined.
struct ConfigInit {
    ConfigInit() { resetConfig(); }
} g_configInit;

// Reads one whole line however long; only the first kLineMax - 1 characters are kept, so an
// overlong line never turns into several lines. False at the end of the file.
bool readLine(DbFile* file, std::string& line)
{
    line.clear();
    int c = db_fgetc(file);
    if (c < 0) {
        return false;
    }
    for (; c >= 0; c = db_fgetc(file)) {
        // The line end counts against the limit too: a line with 1023 or more characters before
        // its '\n' comes back without the '\n', though the loop still reads up to it. The next
        // call therefore starts on the next line.
        if (line.size() < kLineMax - 1) {
            line.push_back(char(c));
        }
        if (c == '\n') {
            break;
        }
    }
    return true;
}

void setOptionBit(uint32_t bit, int value)
{
    if (value != 0) {
        gameSettings |= bit;
    } else {
        gameSettings &= ~bit;
    }
}

// Cuts a text that is too long and still ends it with a zero, so the fixed arrays of the settings
// hold a proper string whatever the file contains.
void copyText(char* to, size_t size, const char* from)
{
    std::snprintf(to, size, "%s", from);
}

struct PathKey {
    const char* key;
    ConfigPath path;
};

constexpr PathKey kPathKeys[] = {
    {"voicePath", kCfgVoicePath},
    {"defaultVoicePath", kCfgDefaultVoicePath},
    {"defaultMoviePath", kCfgDefaultMoviePath},
    {"missiondatapath", kCfgMissionDataPath},
    {"datapath", kCfgDataPath},
    {"moviepath", kCfgMoviePath},
    {"effectsPath", kCfgEffectsPath},
    {"musicpath", kCfgMusicPath},
};

struct BitKey {
    const char* key;
    uint32_t bit;
};

constexpr BitKey kBitKeys[] = {
    {"soundenable", 0x1000}, {"music", 0x2000}, {"specular", 0x1},    {"few_stars", 0x4},
    {"moviesprite", 0x100},  {"anims", 0x4000}, {"fullscreen", 0x80},
};

// Looks the key up first among the folders, then among the flag bits, then in the chain of single
// settings; an unknown key falls through without a message. A number that does not parse is
// reported and leaves the earlier setting as it was. The value is writable because the folder
// branch shortens it in place.
void applyKey(const char* key, char* value, const char* fileName)
{
    auto parseError = [&]() { debugPrintf("Error parsing (%s) in file (%s)\n", key, fileName); };
    for (const PathKey& p : kPathKeys) {
        if (textSameNoCase(key, p.key)) {
            const size_t n = std::strlen(value);
            // One trailing separator is dropped because the path resolver adds its own '/' behind
            // a configured folder: "d:\game\" is stored as "d:\game". An empty value stores an
            // empty folder, which the resolver treats as not configured.
            if (n > 0 && (value[n - 1] == '\\' || value[n - 1] == '/')) {
                value[n - 1] = '\0';
            }
            copyText(g_config.paths[p.path], kCfgPathMax, value);
            return;
        }
    }
    int number = 0;
    for (const BitKey& b : kBitKeys) {
        if (textSameNoCase(key, b.key)) {
            if (std::sscanf(value, "%d", &number) != 1) {
                parseError();
                return;
            }
            setOptionBit(b.bit, number);
            return;
        }
    }
    float real = 0.0f;
    if (textSameNoCase(key, "language")) {
        if (std::sscanf(value, "%d", &number) != 1) {
            parseError();
            return;
        }
        g_config.language = number;
    } else if (textSameNoCase(key, "joystick")) {
        int v[7];
        // All seven numbers must parse before anything is stored, so a short line cannot leave a
        // half-changed calibration. The numbers are kept even when the device is absent; only the
        // enabled mark and the joystick calls depend on joystickPresent.
        if (std::sscanf(value, "%d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]) != 7) {
            parseError();
            return;
        }
        std::memcpy(g_config.joystick, v, sizeof v);
        if (joystickPresent(v[0])) {
            g_config.joystickEnabled = 1;
            joystickSetCalibration(v[0], v[1], v[2], v[3], v[4], v[5], v[6], 64, 64);
            mainJoystickOn(v[0]);
        } else {
            debugPrintf("Config: no joystick detected...ignoring config.\n");
        }
    } else if (textSameNoCase(key, "gamma")) {
        if (std::sscanf(value, "%f", &real) != 1) {
            parseError();
            return;
        }
        // The have mark tells a value that was read from the zero left by a reset; the volumes,
        // the info speed and the chat slots use the same scheme.
        g_config.haveGamma = 1;
        g_config.gamma = real;
        color_set_gamma(real);
    } else if (textSameNoCase(key, "efxvolume") || textSameNoCase(key, "musicvolume")) {
        if (std::sscanf(value, "%d", &number) != 1) {
            parseError();
            return;
        }
        if (textSameNoCase(key, "efxvolume")) {
            g_config.haveEffectsVolume = 1;
            g_config.effectsVolume = number;
        } else {
            g_config.haveMusicVolume = 1;
            g_config.musicVolume = number;
        }
    } else if (textSameNoCase(key, "infospeed")) {
        if (std::sscanf(value, "%f", &real) != 1) {
            parseError();
            return;
        }
        g_config.haveInfoSpeed = 1;
        g_config.infoSpeed = real;
        historyConfigure(0, 0, real);
    } else if (textSameNoCase(key, "difficulty")) {
        if (std::sscanf(value, "%d", &number) != 1) {
            parseError();
            return;
        }
        // The bits now; the AI follows when start-up applies the read settings
        // (optionsApplyConfig).
        gameSettings &= ~uint32_t(0xE00);
        // The mask 0xE00 covers the three difficulty bits, so clearing it first leaves exactly one
        // of them set. With the default word 0x7341 and the value 2, the clear gives 0x7141 and
        // the result is 0x7941. A number other than 1 or 2 selects 0x200, while the struct keeps
        // the number as read.
        gameSettings |= number == 1 ? 0x400 : number == 2 ? 0x800 : 0x200;
        g_config.difficulty = number;
    } else if (textSameNoCase(key, "texture_off")) {
        if (std::sscanf(value, "%d", &number) != 1) {
            parseError();
            return;
        }
        setOptionBit(0x2, number);
        // Both outcomes differ from 0, so a renderMode of 0 still means that the key was not read.
        g_config.renderMode = number != 0 ? 4 : 6;
    } else if (textSameNoCase(key, "subtitle") || textSameNoCase(key, "speech")) {
        if (std::sscanf(value, "%d", &number) != 1) {
            parseError();
            return;
        }
        (textSameNoCase(key, "subtitle") ? g_config.subtitle : g_config.speech) = number != 0 ? 1 : 0;
    } else if (std::strlen(key) == 5 && textSameNoCase(std::string(key, 4).c_str(), "chat") && key[4] >= '0' &&
               key[4] <= '3') {
        // The length test above guarantees that key[4] exists, and the range test keeps the slot
        // within 0 to 3. The first character of the value selects the team and is not part of the
        // text: "Thello" gives team 1 and "hello". An empty value is copied from its own start,
        // since value + 1 would lie behind the terminating zero.
        const int slot = key[4] - '0';
        g_config.chatTeam[slot] = value[0] == 'T' ? 1 : value[0] == 'E' ? 2 : 0;
        copyText(g_config.chatText[slot], sizeof g_config.chatText[slot], value[0] != '\0' ? value + 1 : value);
        g_config.haveChat[slot] = 1;
    } else if (textSameNoCase(key, "defaultPlayerName")) {
        copyText(g_config.defaultPlayerName, sizeof g_config.defaultPlayerName, value);
    } else if (textSameNoCase(key, "defaultGameName")) {
        copyText(g_config.defaultGameName, sizeof g_config.defaultGameName, value);
    }
}

// The key of a "%s = %s" line, or false when the line has not two such words.
bool lineKey(const char* line, std::string& key)
{
    // Each buffer is as large as the whole line, so a single long word still fits with its zero.
    // The pattern needs whitespace before the '=': "music = 1" gives the key "music", but in
    // "music=1" the first %s takes the whole word and the match fails.
    std::vector<char> first(std::strlen(line) + 1);
    std::vector<char> second(std::strlen(line) + 1);
    if (std::sscanf(line, "%s = %s", first.data(), second.data()) != 2) {
        return false;
    }
    key = first.data();
    return true;
}

}  // namespace

// Applies the lines in file order, so a later line with the same key overrides an earlier one.
// Settings the file does not name keep their values, which lets several files be read one after
// the other.
int mainReadConfig(const char* fileName)
{
    DbFile* file = trackedDbOpen(fileName, "r", __FILE__, __LINE__);
    if (file == nullptr) {
        debugPrintf("Couldn't open %s\n", fileName != nullptr ? fileName : "");
        return -1;
    }
    std::string line;
    while (readLine(file, line)) {
        if (line.empty() || line[0] == ';') {
            continue;
        }
        // The line end is cut before the split, so it cannot end up in a folder, a name or a chat
        // text.
        const size_t cut = line.find_first_of("\r\n");
        if (cut != std::string::npos) {
            line.resize(cut);
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        size_t keyEnd = equals;
        // Blanks between the key and the '=' are dropped, but blanks before the key stay part of
        // it. The cast matters because isspace is undefined for negative char values.
        while (keyEnd > 1 && std::isspace(static_cast<unsigned char>(line[keyEnd - 1]))) {
            --keyEnd;
        }
        const std::string key = line.substr(0, keyEnd);
        size_t valueStart = equals + 1;
        while (valueStart < line.size() && std::isspace(static_cast<unsigned char>(line[valueStart]))) {
            ++valueStart;
        }
        std::string value = line.substr(valueStart);
        applyKey(key.c_str(), value.data(), fileName);
    }
    trackedDbClose(file);
    return -1;
}

// The line is checked before a file is opened, so a malformed one changes nothing on disk. Returns
// 0 when the writes succeeded, else -1.
int mainWriteConfig(const char* fileName, const char* line)
{
    std::string key;
    if (fileName == nullptr || line == nullptr || !lineKey(line, key)) {
        debugPrintf("Error parsing malformed line (%s) for file (%s)\n", line != nullptr ? line : "",
                    fileName != nullptr ? fileName : "");
        return -1;
    }
    std::string given = line;
    if (given.empty() || given.back() != '\n') {
        given.push_back('\n');
    }
    DbFile* file = trackedDbOpen(fileName, "r", __FILE__, __LINE__);
    if (file == nullptr) {
        debugPrintf("Couldn't open %s...creating it.", fileName);
        DbFile* created = trackedDbOpen(fileName, "w", __FILE__, __LINE__);
        if (created == nullptr) {
            return -1;
        }
        const int ok = db_fputs(given.c_str(), created);
        trackedDbClose(created);
        return ok >= 0 ? 0 : -1;
    }
    // Every line is kept, however many there are and however long.
    std::vector<std::string> lines;
    std::string text;
    bool replaced = false;
    while (readLine(file, text)) {
        std::string lineKeyText;
        // The matching line is replaced where it stands, which keeps the order of the file. A
        // commented line such as ";music = 1" has the key ";music" and so does not count as
        // "music".
        if (!replaced && lineKey(text.c_str(), lineKeyText) && textSameNoCase(lineKeyText.c_str(), key.c_str())) {
            lines.push_back(given);
            replaced = true;
        } else {
            lines.push_back(text);
        }
    }
    trackedDbClose(file);
    if (!replaced) {
        lines.push_back(given);
    }
    // Opening for writing empties the file, so the old contents must all be in memory and the
    // reading handle closed by now.
    DbFile* out = trackedDbOpen(fileName, "w", __FILE__, __LINE__);
    if (out == nullptr) {
        debugPrintf("Error: Couldn't open %s for rewrite!", fileName);
        return -1;
    }
    bool ok = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        // After one failed write the && skips the remaining ones, but the loop still runs out and
        // the file is closed.
        ok = ok && db_fputs(lines[i].c_str(), out) >= 0;
        // A last line without its line end must not run into the line appended behind it.
        if (i + 1 < lines.size() && (lines[i].empty() || lines[i].back() != '\n')) {
            ok = ok && db_fputc('\n', out) >= 0;
        }
    }
    trackedDbClose(out);
    return ok ? 0 : -1;
}

const MainConfig& mainConfig()
{
    return g_config;
}

// An index out of range, kCfgPathCount included, gives the empty text, the same answer as a folder
// that is not configured. The pointer leads into the live settings, so its text changes when they
// are read again or cleared.
const char* mainConfigPath(ConfigPath which)
{
    return (which >= 0 && which < kCfgPathCount) ? g_config.paths[which] : "";
}

void mainClearConfigPaths()
{
    for (auto& path : g_config.paths) {
        path[0] = '\0';
    }
}

void mainConfigReset()
{
    resetConfig();
}

// The first line that starts with "rate=" decides, in upper or lower case. atoi gives 0 for text
// that is no number, so such a line ends in the default just as a missing file does.
int mainConfigReadRate(const char* fileName)
{
    int rate = 0;
    DbFile* file = trackedDbOpen(fileName, "r", __FILE__, __LINE__);
    if (file != nullptr) {
        std::string line;
        while (readLine(file, line)) {
            if (line.size() >= 5 && textSameNoCase(line.substr(0, 5).c_str(), "rate=")) {
                rate = std::atoi(line.c_str() + 5);
                break;
            }
        }
        trackedDbClose(file);
    }
    return rate != 0 ? rate : 22050;
}

intptr_t mainFileOpen(const char* name, int modeFlags)
{
    // Bit 1 is tested before bit 2, so a value with both opens with "w". For example 0x8002 gives
    // "w+b" and 0x8000 gives "rb".
    std::string mode = (modeFlags & 1) ? "w" : (modeFlags & 2) ? "w+" : "r";
    if (modeFlags & 0x4000) {
        mode += "t";
    } else if (modeFlags & 0x8000) {
        mode += "b";
    }
    DbFile* file = trackedDbOpen(name, mode.c_str(), __FILE__, __LINE__);
    return file != nullptr ? reinterpret_cast<intptr_t>(file) : -1;
}

void mainFileClose(intptr_t file)
{
    if (file != 0 && file != -1) {
        trackedDbClose(reinterpret_cast<DbFile*>(file));
    }
}

int32_t mainFileRead(intptr_t file, void* buffer, int32_t count)
{
    // The count is checked before the cast to size_t, which would turn a negative number into a
    // huge length.
    if (file == 0 || file == -1 || count <= 0) {
        return 0;
    }
    return int32_t(db_fread(buffer, 1, size_t(count), reinterpret_cast<DbFile*>(file)));
}

int32_t mainFileReadColour(intptr_t file, void* buffer, int32_t count)
{
    return mainFileRead(file, buffer, count);
}

int32_t mainFileSeek(intptr_t file, int32_t offset, int origin)
{
    if (file == 0 || file == -1) {
        return -1;
    }
    return db_fseek(reinterpret_cast<DbFile*>(file), offset, origin);
}

int32_t mainFileWrite(intptr_t file, const void* buffer, int32_t count)
{
    if (file == 0 || file == -1 || count <= 0) {
        return 0;
    }
    return int32_t(db_fwrite(buffer, 1, size_t(count), reinterpret_cast<DbFile*>(file)));
}

int32_t mainFileTell(intptr_t file)
{
    if (file == 0 || file == -1) {
        return -1;
    }
    return db_ftell(reinterpret_cast<DbFile*>(file));
}

// Works on the static copy and leaves the caller's text alone: with layout 1, "intro.sub" becomes
// "intro.fub". A name without a dot comes back as the caller's own pointer; with a layout outside
// 0 to 4, or nothing behind the dot, the copy comes back unchanged.
const char* mainLanguageName(const char* name)
{
    static char result[kCfgPathMax];
    if (name == nullptr) {
        return nullptr;
    }
    copyText(result, sizeof result, name);
    char* dot = std::strrchr(result, '.');
    if (dot == nullptr) {
        return name;
    }
    const int layout = keyboard_get_layout();
    if (dot[1] != '\0' && layout >= 0 && layout < 5) {
        dot[1] = "sfgic"[layout];
    }
    return result;
}
