/*
 * Holds one constant, zero-initialised parameter set and hands out references to it.
 */
#include "game/ai/targeting/rsrcprms.h"

namespace {

const ResourceParameters g_parameters{};

}  // namespace

const ResourceParameters& rsrcprmsGet()
{
    return g_parameters;
}
