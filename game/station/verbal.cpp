#include "game/station/verbal.h"

void verbalKeyDigit(int) {}

void verbalOrderExecute(int) {}

int verbalMenuIsOpen()
{
    return 0;
}

void verbalMenuClose() {}
