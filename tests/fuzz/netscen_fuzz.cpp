// libFuzzer target: the scenario list reader on arbitrary bytes; every name it keeps is non-empty,
// at most 255 bytes and free of separators.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include "game/qvnet/sceninfo.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> names;
    scenarioListParse(data, size, &names);
    size_t bytes = 0;
    for (const std::string& n : names) {
        if (n.empty() || n.size() > kScenarioNameMax || n.find_first_of(std::string(" \r\n\0", 4)) != std::string::npos) {
            __builtin_trap();
        }
        bytes += n.size();
    }
    if (bytes > size) {
        __builtin_trap();
    }
    return 0;
}
