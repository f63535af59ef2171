/*
 * Turns the text of a song list and of each song's jump list into tables that the music stream
 * indexes at its section ends. The song list yields jump-list names, and musicBuildSongs takes
 * their texts in the same order and works in two passes. The first reads tags and section names,
 * the second resolves the jump pairs, since a pair may name a song that comes later in the list.
 * No state is kept between calls, and a jump that cannot be resolved is stored as kMusicNoJump.
 */
#include "game/sound/music_list.h"

#include "zwk/debug.h"
#include "zwk/text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kListLineChars = 79;
constexpr size_t kJumpLineChars = 255;

// The text's lines without their ends, each cut to at most `limit` characters.
std::vector<std::string> splitLines(const std::string& text, size_t limit)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
        if (line.size() > limit) {
            line.resize(limit);
        }
        // Blank lines are kept, so in a song list each one takes up a song index. A newline at the
        // very end of the text adds no line, because the loop then stops at the size.
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// A jump list's meaningful lines: leading blanks gone, comments and empty lines skipped.
std::vector<std::string> jumpLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::string& line : splitLines(text, kJumpLineChars)) {
        // A '#' counts only as the first non-blank character; later in a line it is ordinary text.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        lines.push_back(line.substr(first));
    }
    return lines;
}

// A count at the start of the line; false when there is none or it does not fit an int.
bool readCount(const std::string& line, long* count)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(line.c_str(), &end, 10);
    // Where long is wider than int, strtol accepts values that ERANGE does not catch, hence the
    // explicit int limits. Text after the digits is ignored: "12 songs" reads as 12.
    if (end == line.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    *count = value;
    return true;
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string::npos) {
            break;
        }
        size_t end = line.find_first_of(" \t", start);
        if (end == std::string::npos) {
            end = line.size();
        }
        out.push_back(line.substr(start, end - start));
        at = end;
    }
    return out;
}

// Tags and section names are stored and looked up by their first kMusicTagChars characters, so
// names that differ only after the seventh are the same name and the first one found wins.
std::string cut(const std::string& word)
{
    return word.substr(0, kMusicTagChars);
}

int findSong(const std::vector<MusicSong>& songs, const std::string& tag)
{
    const std::string wanted = cut(tag);
    for (size_t j = 0; j < songs.size(); ++j) {
        // Songs whose text was missing have an empty tag and are passed over. The match is
        // case-sensitive, unlike the keywords in applyPairs.
        if (songs[j].tag[0] != '\0' && wanted == songs[j].tag) {
            return static_cast<int>(j);
        }
    }
    return -1;
}

int findSection(const MusicSong& song, const std::string& name)
{
    const std::string wanted = cut(name);
    for (size_t i = 0; i < song.sectionNames.size(); ++i) {
        if (song.sectionNames[i] == wanted) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The tag, the count and the section names; false (no table) when the list ends early or its
// count cannot be a section count.
bool readHead(MusicSong& song, const std::vector<std::string>& lines)
{
    if (lines.empty()) {
        return false;
    }
    std::snprintf(song.tag, sizeof song.tag, "%s", lines[0].c_str());
    long count = 0;
    // The tag and the count take two lines, so a count of 3 needs at least 5 lines. The tag is
    // already set when this fails, so other songs can still find this one by it.
    if (lines.size() < 2 || !readCount(lines[1], &count) || count < 1 || count > kMusicMaxSections ||
        lines.size() - 2 < static_cast<size_t>(count)) {
        return false;
    }
    song.sectionCount = static_cast<int>(count);
    for (int i = 0; i < song.sectionCount; ++i) {
        const std::vector<std::string> w = words(lines[static_cast<size_t>(i) + 2]);
        song.sectionNames.push_back(w.empty() ? std::string() : cut(w[0]));
    }
    song.sectionTags.assign(static_cast<size_t>(song.sectionCount), std::string());
    return true;
}

// Overrides one section's row of jumps from its split line: w[0] is the section name, then come
// key and value pairs, and a last key without a value is ignored. Both passes' earlier work is
// needed: all heads read, and this song's jumps sized and given their defaults.
void applyPairs(std::vector<MusicSong>& songs, size_t self, int section, const std::vector<std::string>& w)
{
    MusicSong& song = songs[self];
    const size_t count = songs.size();
    for (size_t k = 1; k + 1 < w.size(); k += 2) {
        const std::string& key = w[k];
        const std::string& value = w[k + 1];
        if (key[0] == '@') {
            if (textSameNoCase(key.c_str() + 1, "tag")) {
                song.sectionTags[static_cast<size_t>(section)] = cut(value);
                // The player looks at a section's tag only when there is no jump to the requested
                // song. With the song itself still requested, its default jump would win and the
                // "end" would not be reached, so that jump is removed.
                if (textSameNoCase(value.c_str(), "end")) {
                    song.jumps[static_cast<size_t>(section) * count + self] = kMusicNoJump;
                }
            }
            continue;
        }
        const int target = findSong(songs, key);
        if (target < 0) {
            debug_print("Couldn't find list '%s'\n", key.c_str());
            continue;
        }
        uint8_t& entry = song.jumps[static_cast<size_t>(section) * count + static_cast<size_t>(target)];
        if (textSameNoCase(value.c_str(), "none") || textSameNoCase(value.c_str(), "end")) {
            entry = kMusicNoJump;
        } else {
            // A target without a table has no section names, so a pair naming it ends up as
            // kMusicNoJump.
            const int found = findSection(songs[static_cast<size_t>(target)], value);
            if (found < 0) {
                debug_print("Warning, didn't find section %s in song %s\n", value.c_str(),
                            songs[static_cast<size_t>(target)].tag);
            }
            // The cast keeps the value: with at most kMusicMaxSections sections the highest index
            // is 253, which cannot be mistaken for kMusicNoJump.
            entry = found < 0 ? kMusicNoJump : static_cast<uint8_t>(found);
        }
        if (entry == kMusicNoJump) {
            debug_print("current song %s\n", song.tag);
        }
    }
}

}  // namespace

std::vector<std::string> musicParseSongList(const std::string& text)
{
    std::vector<std::string> lines = splitLines(text, kListLineChars);
    long count = 0;
    if (lines.empty() || !readCount(lines[0], &count) || count <= 0) {
        return {};
    }
    const size_t present = lines.size() - 1;
    // A count of 5 over 3 lines gives 3 names, and a count of 2 over 3 lines gives the first 2.
    const size_t wanted = static_cast<size_t>(count) < present ? static_cast<size_t>(count) : present;
    return std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + static_cast<std::ptrdiff_t>(wanted));
}

std::vector<MusicSong> musicBuildSongs(const std::vector<std::string>& names,
                                       const std::vector<const std::string*>& texts)
{
    std::vector<MusicSong> songs(names.size());
    std::vector<std::vector<std::string>> lines(names.size());
    for (size_t j = 0; j < names.size(); ++j) {
        MusicSong& song = songs[j];
        std::snprintf(song.listName, sizeof song.listName, "%s", names[j].c_str());
        if (j >= texts.size() || texts[j] == nullptr) {
            debug_print("musicLoadSongs: couldn't load jump list %s\n", names[j].c_str());
            continue;
        }
        lines[j] = jumpLines(*texts[j]);
        song.hasTable = readHead(song, lines[j]);
        if (!song.hasTable) {
            debug_print("Not enough info in jumpList %s\n", names[j].c_str());
            song.sectionCount = 0;
            song.sectionNames.clear();
            song.sectionTags.clear();
        }
    }
    const size_t count = songs.size();
    for (size_t j = 0; j < count; ++j) {
        MusicSong& song = songs[j];
        if (!song.hasTable) {
            continue;
        }
        // Rows are as wide as the whole song list, songs without a table included, and the player
        // uses the same width: with 3 songs, section 2 to song 1 is entry 2 * 3 + 1 = 7.
        song.jumps.assign(static_cast<size_t>(song.sectionCount) * count, kMusicNoJump);
        for (int i = 0; i < song.sectionCount; ++i) {
            const bool last = i + 1 == song.sectionCount;
            // By default a song runs through its sections and starts over: three sections jump to
            // 1, 2 and 0. The pairs come after this so that they can replace it.
            song.jumps[static_cast<size_t>(i) * count + j] = static_cast<uint8_t>(last ? 0 : i + 1);
            applyPairs(songs, j, i, words(lines[j][static_cast<size_t>(i) + 2]));
        }
    }
    return songs;
}
