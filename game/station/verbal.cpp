#include "game/station/verbal.h"

namespace {

int g_speaker = 0;
const char* g_acknowledgement = nullptr;

}  // namespace

void verbalKeyDigit(int) {}

void verbalOrderExecute(int code)
{
    if (verbalOrderAllowed(code) == 0) {
        return;
    }
    // The orders' actions come with the command menus.
}

int verbalMenuIsOpen()
{
    return 0;
}

void verbalMenuClose() {}

void verbalSetSpeaker(int crewPosition)
{
    g_speaker = crewPosition;
}

int verbalGetSpeaker()
{
    return g_speaker;
}

void verbalSetAcknowledgement(const char* clip)
{
    g_acknowledgement = clip;
}

const char* verbalGetAcknowledgement()
{
    return g_acknowledgement;
}
