// The ships' learned memory (attack points ".atk", pairings ".mem") kept in a folder of its own
// under the game folder instead of beside the ships' files: a tool's run then starts from the
// shipped data, whatever an earlier run in the same folder learned, and leaves nothing behind for
// the next one. Installs itself as the script interpreter's path hook over the game's resolution,
// so it is called after the game's start-up.
#pragma once

#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "game/base/datafile.h"
#include "game/script/interpret.h"

namespace tools {

// The folder in use; empty while the memory stays where the game keeps it.
inline std::string g_learn_folder;
inline bool g_learn_own = false;

inline bool learned_memory(const char* name)
{
    const size_t n = std::strlen(name);
    return n > 4 && (strcasecmp(name + n - 4, ".atk") == 0 || strcasecmp(name + n - 4, ".mem") == 0);
}

// The game's path resolution, with the learned memory's files moved into the learn folder.
inline const char* learn_path(const char* name)
{
    if (name == nullptr || !learned_memory(name)) {
        return mainResolvePath(name);
    }
    // Callers copy the answer at once; a few calls in a row keep theirs.
    static std::string answers[4];
    static int next = 0;
    std::string& answer = answers[next];
    next = (next + 1) % 4;
    answer = "@" + g_learn_folder + "/" + (name[0] == '@' ? name + 1 : name);
    return answer.c_str();
}

// From here on the learned memory lives in folder (kept), or, with folder empty, in a fresh one
// of this process that nothing else reads and learn_forget removes.
inline void learn_in(const std::string& folder)
{
    g_learn_own = folder.empty();
    g_learn_folder = g_learn_own ? "ailearn." + std::to_string(getpid()) : folder;
    if (g_learn_own) {
        std::error_code ec;
        std::filesystem::remove_all(g_learn_folder, ec);
    }
    interpretSetPathHook(learn_path);
}

// A folder of this process's own goes, with what was learned in it.
inline void learn_forget()
{
    if (g_learn_own && !g_learn_folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(g_learn_folder, ec);
    }
}

}  // namespace tools
