/*
 * Turns text lines into sound sets and looks them up by the key's effect id. Parsing puts each set
 * at the front of one shared list, a lookup takes its key from the mount's bank or the ship and
 * scans from the front, and the effect-id step copies the found sets into the ship. Parse before
 * assigning ids, since a failed lookup leaves the ship's ids as they were.
 */
#include "game/ship/tractor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "game/sound/soundfx.h"
#include "zwk/debug.h"

// The tractor sound sets of "tracsnd.dat": a key effect and up to four effects per line.

namespace {

constexpr uint32_t kBankTractor = 0x200;

struct SoundSet {
    int key;
    int ids[4];
};

// Newest first, so a later line with the same key wins.
std::vector<SoundSet> g_soundSets;

// A given mount decides alone: without a bank its key is -1, with no fallback to the ship's set.
int sound_key_of(const Ship* ship, const WeaponMount* mount)
{
    if (mount != nullptr) {
        return mount->bank != nullptr ? mount->bank->fireSound : -1;
    }
    return ship != nullptr ? ship->tractorSoundSet : -1;
}

}  // namespace

int tractorParseSoundSets(const char* text, int size)
{
    int count = 0;
    int at = 0;
    while (text != nullptr && at < size) {
        int end = at;
        while (end < size && text[end] != '\n' && text[end] != '\0') {
            ++end;
        }
        // Lines hold at most 1023 characters; the rest of a longer one is not read.
        std::string line(text + at, static_cast<size_t>(std::min(end - at, 1023)));
        // Uses the unclipped end, so the tail of an overlong line is skipped, not parsed as a line
        // of its own.
        at = end + 1;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const char* const kSeparators = " :\t\r\n";
        char* save = nullptr;
        char* token = strtok_r(line.data(), kSeparators, &save);
        if (token == nullptr) {
            continue;
        }
        // Effects missing from the line stay -1: "a b c" gives key a and ids b, c, -1, -1.
        SoundSet set{sfxIdFromName(token), {-1, -1, -1, -1}};
        for (int i = 0; i < 4; ++i) {
            token = strtok_r(nullptr, kSeparators, &save);
            if (token == nullptr) {
                break;
            }
            set.ids[i] = sfxIdFromName(token);
        }
        // Moves the stored sets, so a pointer from an earlier lookup must not be used after
        // parsing.
        g_soundSets.insert(g_soundSets.begin(), set);
        ++count;
    }
    return count;
}

void tractorClearSoundSets()
{
    g_soundSets.clear();
    g_soundSets.shrink_to_fit();
}

const int* tractorFindSoundSet(const Ship* ship, const WeaponMount* mount)
{
    const int key = sound_key_of(ship, mount);
    for (const SoundSet& set : g_soundSets) {
        if (set.key == key) {
            return set.ids;
        }
    }
    if (mount != nullptr) {
        debug_print("No tractor sounds found for weapon %s.\n", mount->name != nullptr ? mount->name : "");
    } else {
        debug_print("No tractor sounds found for ship %s.\n", ship != nullptr ? ship->name : "");
    }
    return nullptr;
}

void tractorSetEffectIds(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    if (ship->tractorBeam != nullptr) {
        if (const int* set = tractorFindSoundSet(ship, nullptr)) {
            for (int i = 0; i < 3; ++i) {
                ship->effectIds[1 + i] = set[i];
            }
        }
    }
    // The first Tractor bank with mounts settles ids 4 to 7, even when no set matches its first
    // mount.
    for (WeaponBank& bank : ship->banks) {
        if ((bank.flags & kBankTractor) == 0 || bank.mountCount <= 0 || bank.mounts == nullptr) {
            continue;
        }
        if (const int* set = tractorFindSoundSet(ship, &bank.mounts[0])) {
            for (int i = 0; i < 4; ++i) {
                ship->effectIds[4 + i] = set[i];
            }
        }
        break;
    }
}

