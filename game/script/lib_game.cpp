// The lookup over the game-side families of lib_game.h.
#include "game/script/lib_game.h"

// Asks the families one after another and gives back the first handler that is not null, so if two
// families knew the same code the earlier one in the list would win; null means that none has it.
ScriptOpHandler gameFamilyHandler(uint16_t code)
{
    ScriptOpHandler (*const families[])(uint16_t) = {eventFunctionsHandler, warpFunctionsHandler,
                                                     crewFunctionsHandler, teamFunctionsHandler,
                                                     effectFunctionsHandler, dialogFunctionsHandler,
                                                     dataFunctionsHandler,   flowFunctionsHandler,
                                                     musicFunctionsHandler};
    for (auto family : families) {
        if (ScriptOpHandler h = family(code)) {
            return h;
        }
    }
    return nullptr;
}
