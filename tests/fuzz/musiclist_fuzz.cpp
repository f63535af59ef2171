// libFuzzer target: the music's song list and jump lists. The input is split at NUL bytes: the
// first piece is the song list, each further piece the jump list of the song of that index (a
// missing piece is a jump list that could not be read). Every song's table must hold its
// sections x songs entries, each a section of the named song or 255, and every section count stay
// within the byte-wide table.
// Fuzz layers: zwk game/sound mve
#include "game/sound/music_list.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(static_cast<char>(data[i]));
        }
    }
    const std::vector<std::string> names = musicParseSongList(pieces[0]);
    std::vector<const std::string*> texts;
    for (size_t i = 0; i < names.size(); ++i) {
        texts.push_back(i + 1 < pieces.size() ? &pieces[i + 1] : nullptr);
    }
    const std::vector<MusicSong> songs = musicBuildSongs(names, texts);
    if (songs.size() != names.size()) {
        __builtin_trap();
    }
    for (const MusicSong& song : songs) {
        if (!song.hasTable) {
            if (song.sectionCount != 0 || !song.jumps.empty()) {
                __builtin_trap();
            }
            continue;
        }
        if (song.sectionCount < 1 || song.sectionCount > kMusicMaxSections ||
            song.jumps.size() != static_cast<size_t>(song.sectionCount) * songs.size() ||
            song.sectionNames.size() != static_cast<size_t>(song.sectionCount) ||
            song.sectionTags.size() != static_cast<size_t>(song.sectionCount)) {
            __builtin_trap();
        }
        for (size_t k = 0; k < song.jumps.size(); ++k) {
            const uint8_t jump = song.jumps[k];
            const MusicSong& target = songs[k % songs.size()];
            if (jump != kMusicNoJump && jump >= target.sectionCount) {
                __builtin_trap();
            }
        }
        for (const std::string& tag : song.sectionTags) {
            if (tag.size() > static_cast<size_t>(kMusicTagChars)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
