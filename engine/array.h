// Reference-counted growable arrays for an object's points, index and texture-coordinate heaps,
// surfaces and polygons. The count sits in front of the elements; an array is handed around as a
// pointer to its first element, so copies of a model share one set of geometry.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct Surface;
struct Polygon;

Vec3* pointArrayNew(int32_t n);
Vec3* pointArrayResize(Vec3* array, int32_t n);
Vec3* pointArrayAddRef(Vec3* array);
int pointArrayRelease(Vec3* array);

uint8_t* byteArrayNew(int32_t n);
uint8_t* byteArrayResize(uint8_t* array, int32_t n);
uint8_t* byteArrayAddRef(uint8_t* array);
int byteArrayRelease(uint8_t* array);

Surface* surfaceArrayNew(int32_t n);
Surface* surfaceArrayResize(Surface* array, int32_t n);
Surface* surfaceArrayAddRef(Surface* array);
// On the last release each of the n surfaces' polygon lists and texture references go too.
int surfaceArrayRelease(Surface* array, int32_t n);

Polygon* polygonArrayNew(int32_t n);
Polygon* polygonArrayResize(Polygon* array, int32_t n);
Polygon* polygonArrayAddRef(Polygon* array);
// On the last release each of the n polygons' per-vertex arrays and texture references go too.
int polygonArrayRelease(Polygon* array, int32_t n);
// A deep copy of one polygon: per-vertex arrays of its own and a reference on its texture (its
// indices and texture coordinates still point into the node's heaps).
Polygon polygonDuplicate(const Polygon& polygon);
// A new array of `capacity` polygons holding deep copies of the first n; the old one is released.
Polygon* polygonArrayGrowCopy(Polygon* array, int32_t n, int32_t capacity);

// The current count of an array (for tests and reports); 0 for null.
int32_t arrayRefCount(const void* array);
