#include "game/ui/options.h"

#include "game/base/config.h"

#include <cstdio>

namespace {

constexpr const char* kUndefined = "<Undefined>";
char g_stat_texts[kStatTexts][64] = {"<Undefined>", "<Undefined>", "<Undefined>", "<Undefined>",
                                     "<Undefined>", "<Undefined>", "<Undefined>"};

}  // namespace

int optionsFlagIsSet(uint32_t bits)
{
    return (mainConfig().optionWord & bits) != 0 ? 1 : 0;
}

int optionsPadlockIsOn()
{
    return 0;
}

int optionsKeyExcluded(int)
{
    return 0;
}

void statResetTexts()
{
    for (auto& text : g_stat_texts) {
        std::snprintf(text, sizeof text, "%s", kUndefined);
    }
}

void statSetText(int slot, const char* text)
{
    if (slot >= 0 && slot < kStatTexts && text != nullptr) {
        std::snprintf(g_stat_texts[slot], sizeof g_stat_texts[slot], "%s", text);
    }
}

const char* statGetText(int slot)
{
    return slot >= 0 && slot < kStatTexts ? g_stat_texts[slot] : kUndefined;
}
