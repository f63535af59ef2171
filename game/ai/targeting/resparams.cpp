#include "game/ai/targeting/resparams.h"

// The defaults file is read with the power AI; until then there are no records to free.
void resourceParamsFreeAll() {}
