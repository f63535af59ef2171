// What a fuzz target over the engine links in place of the game: the platform library's entry
// calls the game's, which no reader reaches.
#pragma once

int gameMain(int, char**)
{
    return 0;
}
