#include "game/ai/core/shipai.h"

#include "game/ai/core/aiconsole.h"

void shipAICommandText(const char* text)
{
    aiConsoleCommandForPlayer(text);
}
