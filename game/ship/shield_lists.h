// The companion "sld" file of a shield bubble: its point count and two per-point lists, read
// into one allocation. Kept apart from the shield code so that the reader stands alone.
#pragma once

#include <cstdint>

struct ShieldPointList;

// Reads the companion file of a bubble of `points` points and `polygons` polygons. List A holds
// polygon indices (the polygons using the point), list B point indices (its neighbours), each
// checked against the mesh. The one allocation behind both tables, which the caller frees with
// std::free, or null when the file is missing, its point count differs from the mesh's, or the
// lists are cut short, too long or hold an index the mesh does not have (a debug line names it).
void* shieldReadCompanion(const char* name, int32_t points, int32_t polygons, ShieldPointList** listA,
                          ShieldPointList** listB);
