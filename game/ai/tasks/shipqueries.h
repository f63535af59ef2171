// Ship queries of the manoeuvre and task processes that the rest of the AI shares.
#pragma once

struct Ship;

// 1 when both ships lie in the same galaxy location (quadrant, sector and system triples).
int IsSameLocation(const Ship* a, const Ship* b);
// 1 when all three pairs of triples are equal.
int IsSameLocationTriples(const int* quadrantA, const int* sectorA, const int* systemA, const int* quadrantB,
                          const int* sectorB, const int* systemB);
