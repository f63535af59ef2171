// libFuzzer target: AI console lines of any bytes and any length on a small fleet. Every line must
// be taken or left without a crash, an overflow of a word buffer or a read past the line; the
// first byte picks the subject ship, the rest up to the first NUL is the line.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include "game/ai/core/aiconsole.h"
#include "tests/fuzz/ai_fleet.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    aifleet::Fleet fleet;
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    processAIConsoleCommand(fleet.ships[data[0] % aifleet::kShips], line.c_str());
    return 0;
}
