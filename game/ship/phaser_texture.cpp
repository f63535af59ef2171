// The line reader of the beam texture list, kept apart from the beams so that it stands alone.
#include "game/ship/phaser.h"

#include <cstdio>
#include <cstring>

int phaserParseTextureLine(const char* text, PhaserTextureLine* out)
{
    std::memset(out, 0, sizeof *out);
    std::snprintf(out->buffer, sizeof out->buffer, "%s", text);
    char* tokens[7] = {};
    int count = 0;
    char* save = nullptr;
    for (char* t = strtok_r(out->buffer, " :\t\r\n", &save); t != nullptr && count < 7;
         t = strtok_r(nullptr, " :\t\r\n", &save)) {
        tokens[count++] = t;
    }
    if (count == 0) {
        return 0;
    }
    out->name = tokens[0];
    out->pairs = (count - 1) / 2;
    for (int i = 0; i < out->pairs; ++i) {
        out->colour[i] = tokens[1 + 2 * i];
        out->alpha[i] = tokens[2 + 2 * i];
    }
    return 1;
}
