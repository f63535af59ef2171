#include "game/space/puff.h"

// No puff set exists until a star system with an atmosphere loads.

void puffCheckSystem()
{
}

void puffUpdateAll(float)
{
}

void puffDrawAll()
{
}

void puffDrawAtmosphere()
{
}
