#include "game/station/verbal.h"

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
