#include "game/qvnet/shipchange.h"

#include "zwk/debug.h"

namespace {

int g_prompts = 0;

}  // namespace

void netShowShipChangePrompt()
{
    ++g_prompts;
    debug_print("netShowShipChangePrompt: the player's ship passed to another machine\n");
}

int netShipChangePromptCount()
{
    return g_prompts;
}
