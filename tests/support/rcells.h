// Value cells for AI tests: new cells of the usual types, each with no reference yet, for the
// variable lists of the processes under test to take.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

namespace testcells {

inline RRSVar* Int(int32_t value)
{
    RRSVar* cell = RRSVar::New();
    cell->type = RRSVar::kInt;
    cell->value.i = value;
    return cell;
}

inline RRSVar* Double(double value)
{
    RRSVar* cell = RRSVar::New();
    cell->type = RRSVar::kDouble;
    cell->value.d = value;
    return cell;
}

// An object the cell points at without owning it.
inline RRSVar* Object(const void* object)
{
    RRSVar* cell = RRSVar::New();
    cell->type = RRSVar::kObject;
    cell->value.p = const_cast<void*>(object);
    return cell;
}

}  // namespace testcells
