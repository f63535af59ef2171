// The music's song table read from its texts: the song list (a count, then one jump-list file
// name a line) and each song's jump list (tag, section count, section lines with their jumps and
// tag values). Pure text in, table out; the music module opens the files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t kMusicNoJump = 255;
// The jump table holds section numbers in a byte, 255 meaning none.
constexpr int kMusicMaxSections = 254;
constexpr int kMusicTagChars = 7;

struct MusicSong {
    char tag[kMusicTagChars + 1] = {};
    char listName[16] = {};
    // False for a song whose jump list is missing or unreadable: it keeps its index but plays nothing.
    bool hasTable = false;
    int sectionCount = 0;
    // sectionCount x song count entries: (section i, song j) at i * songs + j.
    std::vector<uint8_t> jumps;
    std::vector<std::string> sectionNames;  // at most 7 characters each
    std::vector<std::string> sectionTags;   // empty when the section has no tag value
};

// The jump-list names of a song list: only the lines present count, at most the first line's
// number of them; a negative or unreadable count gives none.
std::vector<std::string> musicParseSongList(const std::string& text);

// Builds the song table from each song's list name and jump-list text (texts[i] null when the
// file could not be read). Problems go to the debug output; a song whose list is short, whose
// count is negative or above kMusicMaxSections keeps no table.
std::vector<MusicSong> musicBuildSongs(const std::vector<std::string>& names,
                                       const std::vector<const std::string*>& texts);
