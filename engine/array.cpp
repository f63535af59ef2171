/*
 * Allocates, shares and frees blocks of elements that carry a reference count in a header just
 * before the first element. The typed functions for points, bytes, surfaces and polygons are thin
 * casts over one untyped set, which steps from the element pointer back to the header. A new array
 * starts with one reference; add-ref raises it, and release lowers it and returns 1 only when it
 * frees the block. The header holds no element count, so callers keep the length and pass it where
 * elements own further memory. Surfaces and polygons give up that memory and their texture
 * references before the block goes.
 */
#include "engine/array.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/object.h"
#include "engine/texture.h"

namespace {

// The header keeps the elements aligned for the pointers in surface and polygon records.
struct alignas(16) ArrayHeader {
    int32_t count;
};

// Steps back 16 bytes without a check, so the pointer must come from arrayNew or arrayResize and
// the caller has to catch null.
ArrayHeader* headerOf(const void* array)
{
    return reinterpret_cast<ArrayHeader*>(const_cast<char*>(static_cast<const char*>(array)) - sizeof(ArrayHeader));
}

// The elements start zeroed, so the release code reads the pointers and texture handles of unused
// surfaces and polygons as empty. A negative n counts as 0.
void* arrayNew(size_t elementSize, int32_t n)
{
    const size_t elements = n > 0 ? static_cast<size_t>(n) * elementSize : 0;
    // One spare byte keeps the handed-out pointer inside the block even for an empty array, so
    // that leak checkers see a held empty array as held.
    auto* header = static_cast<ArrayHeader*>(std::calloc(1, sizeof(ArrayHeader) + elements + 1));
    if (header == nullptr) {
        return nullptr;
    }
    header->count = 1;
    return header + 1;
}

// The reference count travels with the block, but elements gained by growing are not zeroed. After
// success the old pointer must no longer be used; on failure null comes back and the old array is
// still valid.
void* arrayResize(void* array, size_t elementSize, int32_t n)
{
    if (array == nullptr) {
        return arrayNew(elementSize, n);
    }
    const size_t elements = n > 0 ? static_cast<size_t>(n) * elementSize : 0;
    auto* header = static_cast<ArrayHeader*>(std::realloc(headerOf(array), sizeof(ArrayHeader) + elements + 1));
    if (header == nullptr) {
        return nullptr;
    }
    return header + 1;
}

void* arrayAddRef(void* array)
{
    if (array != nullptr) {
        headerOf(array)->count += 1;
    }
    return array;
}

// Shared geometry with a broken count cannot be trusted any further.
[[noreturn]] void badReferenceCount()
{
    std::fputs("Bad reference count!\n", stdout);
    std::fflush(stdout);
    std::exit(1);
}

// Decrements; true when this was the last reference (the caller frees the contents first).
bool arrayDrop(void* array)
{
    ArrayHeader* header = headerOf(array);
    // A live array holds at least one reference, so a count of 0 or less before the decrement ends
    // the process.
    if (header->count <= 0) {
        badReferenceCount();
    }
    header->count -= 1;
    return header->count == 0;
}

void arrayFree(void* array)
{
    std::free(headerOf(array));
}

// The fields are cleared after freeing, so a second call on the same polygon does nothing. Texture
// handles of 0 or below hold no reference.
void freePolygonContents(Polygon& p)
{
    std::free(p.vertexLight);
    std::free(p.vertexCodes);
    std::free(p.vertexNormals);
    p.vertexLight = nullptr;
    p.vertexCodes = nullptr;
    p.vertexNormals = nullptr;
    if (p.texture > 0) {
        textureRelease(p.texture);
    }
    p.texture = 0;
}

template <typename T>
T* dupBlock(const T* source, int32_t count)
{
    if (source == nullptr || count <= 0) {
        return nullptr;
    }
    T* copy = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(count)));
    if (copy != nullptr) {
        std::memcpy(copy, source, sizeof(T) * static_cast<size_t>(count));
    }
    return copy;
}

}  // namespace

int32_t arrayRefCount(const void* array)
{
    return array == nullptr ? 0 : headerOf(array)->count;
}

Vec3* pointArrayNew(int32_t n)
{
    return static_cast<Vec3*>(arrayNew(sizeof(Vec3), n));
}
Vec3* pointArrayResize(Vec3* array, int32_t n)
{
    return static_cast<Vec3*>(arrayResize(array, sizeof(Vec3), n));
}
Vec3* pointArrayAddRef(Vec3* array)
{
    return static_cast<Vec3*>(arrayAddRef(array));
}
int pointArrayRelease(Vec3* array)
{
    if (array == nullptr) {
        return 0;
    }
    if (!arrayDrop(array)) {
        return 0;
    }
    arrayFree(array);
    return 1;
}

uint8_t* byteArrayNew(int32_t n)
{
    return static_cast<uint8_t*>(arrayNew(1, n));
}
uint8_t* byteArrayResize(uint8_t* array, int32_t n)
{
    return static_cast<uint8_t*>(arrayResize(array, 1, n));
}
uint8_t* byteArrayAddRef(uint8_t* array)
{
    return static_cast<uint8_t*>(arrayAddRef(array));
}
int byteArrayRelease(uint8_t* array)
{
    if (array == nullptr) {
        return 0;
    }
    if (!arrayDrop(array)) {
        return 0;
    }
    arrayFree(array);
    return 1;
}

Surface* surfaceArrayNew(int32_t n)
{
    return static_cast<Surface*>(arrayNew(sizeof(Surface), n));
}
Surface* surfaceArrayResize(Surface* array, int32_t n)
{
    return static_cast<Surface*>(arrayResize(array, sizeof(Surface), n));
}
Surface* surfaceArrayAddRef(Surface* array)
{
    return static_cast<Surface*>(arrayAddRef(array));
}
// n must match the elements really present, since it alone bounds the walk over their lists and
// textures. It is ignored while other references remain.
int surfaceArrayRelease(Surface* array, int32_t n)
{
    if (array == nullptr) {
        return 0;
    }
    if (!arrayDrop(array)) {
        return 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        std::free(array[i].polygonList);
        array[i].polygonList = nullptr;
        if (array[i].textureRef > 0) {
            textureRelease(array[i].textureRef);
        }
        array[i].textureRef = 0;
    }
    arrayFree(array);
    return 1;
}

Polygon* polygonArrayNew(int32_t n)
{
    return static_cast<Polygon*>(arrayNew(sizeof(Polygon), n));
}
Polygon* polygonArrayResize(Polygon* array, int32_t n)
{
    return static_cast<Polygon*>(arrayResize(array, sizeof(Polygon), n));
}
Polygon* polygonArrayAddRef(Polygon* array)
{
    return static_cast<Polygon*>(arrayAddRef(array));
}
int polygonArrayRelease(Polygon* array, int32_t n)
{
    if (array == nullptr) {
        return 0;
    }
    if (!arrayDrop(array)) {
        return 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        freePolygonContents(array[i]);
    }
    arrayFree(array);
    return 1;
}

Polygon polygonDuplicate(const Polygon& polygon)
{
    // The plain copy shares the source's blocks until the next lines replace them; otherwise both
    // polygons would free the same memory. A block that is null, empty or cannot be allocated
    // becomes null in the copy.
    Polygon p = polygon;
    p.vertexLight = dupBlock(polygon.vertexLight, p.vertexCount);
    p.vertexCodes = dupBlock(polygon.vertexCodes, p.vertexCount);
    p.vertexNormals = dupBlock(polygon.vertexNormals, p.vertexCount);
    p.texture = textureAddRef(p.texture);
    return p;
}

Polygon* polygonArrayGrowCopy(Polygon* array, int32_t n, int32_t capacity)
{
    if (capacity < n) {
        capacity = n;
    }
    Polygon* grown = polygonArrayNew(capacity);
    if (grown == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i) {
        grown[i] = polygonDuplicate(array[i]);
    }
    // Released only after copying, as the last release frees the source blocks. A texture held
    // once goes to 2 references during the copy and back to 1 here.
    polygonArrayRelease(array, n);
    return grown;
}
