#include "game/sound/voice.h"

void voiceStop()
{
}
