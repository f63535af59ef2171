// libFuzzer target: script AI commands with any word and 32 slots of any tag and value, then
// executed on a small fleet. A slot may name one of the fleet's ships by its handle, so the
// orders run; no slot may be read as something it is not.
// Input: one byte picking a keyword (or, past the table, the word taken from the input up to a
// NUL), then per slot a byte choosing the tag and four bytes of value.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include "game/ai/core/rcommands.h"
#include "game/script/interpret.h"
#include "tests/fuzz/ai_fleet.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

uint32_t Read32(const uint8_t*& data, size_t& size)
{
    uint32_t value = 0;
    for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) {
        value = (value << 8) | *data;
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    aifleet::Fleet fleet;
    const int pick = data[0];
    ++data;
    --size;
    std::string word;
    if (pick < aiCommandKeywordCount()) {
        word = aiCommandKeyword(pick);
    } else {
        while (size > 0 && *data != 0) {
            word += static_cast<char>(*data);
            ++data;
            --size;
        }
    }
    static const uint16_t kTags[] = {kTagInt, kTagFloat, kTagString, kTagDynString};
    processAICommand(nullptr, kAICommandSetWord, 0, reinterpret_cast<uintptr_t>(word.c_str()));
    for (int slot = 1; slot <= kAICommandSlots && size > 0; ++slot) {
        const uint8_t choice = *data++;
        --size;
        const uint32_t value = Read32(data, size);
        uint16_t tag = kTags[choice % 4];
        uint32_t bits = value;
        if ((choice & 0x30) == 0x10) {
            bits = interpretGetShipHandle(fleet.ships[value % aifleet::kShips]);
            tag = kTagInt;
        } else if ((choice & 0x30) == 0x20) {
            tag = static_cast<uint16_t>(value >> 16);
        }
        processAICommand(nullptr, slot, tag, bits);
    }
    processAICommand(nullptr, kAICommandExecute, 0, 0);
    aiCommandReset();
    return 0;
}
