#include "game/ship/shield_lists.h"

#include <cstddef>
#include <cstdlib>

#include "game/ship/shield.h"
#include "zwk/bytes.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

// A per-point list longer than this is damage, not a mesh.
constexpr int32_t kMaxListLength = 0xFFFF;

bool readBytes(DbFile* file, uint8_t* bytes, size_t n)
{
    return db_fread(bytes, 1, n, file) == n;
}

// One pass over the two per-point list tables: the number of values they hold, or -1 when the
// file ends early, a count is out of range or a value indexes past the mesh. With `out`, the
// lists are filled as they are read.
int64_t readLists(DbFile* file, int32_t points, int32_t polygons, ShieldPointList* out, uint16_t* values)
{
    int64_t total = 0;
    for (int32_t i = 0; i < 2 * points; ++i) {
        // List A (the first `points` lists) names polygons, list B points.
        const int32_t limit = i < points ? polygons : points;
        uint8_t b[4];
        if (!readBytes(file, b, 4)) {
            return -1;
        }
        const int32_t count = static_cast<int32_t>(bytes_be32(b));
        if (count < 0 || count > kMaxListLength) {
            return -1;
        }
        if (out != nullptr) {
            out[i].count = count;
            out[i].values = values + total;
        }
        for (int32_t k = 0; k < count; ++k) {
            uint8_t v[2];
            if (!readBytes(file, v, 2) || bytes_be16(v) >= limit) {
                return -1;
            }
            if (out != nullptr) {
                values[total + k] = bytes_be16(v);
            }
        }
        total += count;
    }
    return total;
}

void* readTables(DbFile* file, int32_t points, int32_t polygons, ShieldPointList** listA, ShieldPointList** listB)
{
    const int32_t start = db_ftell(file);
    const int64_t total = readLists(file, points, polygons, nullptr, nullptr);
    if (total < 0) {
        return nullptr;
    }
    const size_t tables = sizeof(ShieldPointList) * static_cast<size_t>(2 * points);
    void* block = std::calloc(1, tables + sizeof(uint16_t) * static_cast<size_t>(total) + 1);
    if (block == nullptr) {
        return nullptr;
    }
    auto* lists = static_cast<ShieldPointList*>(block);
    auto* values = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(block) + tables);
    db_fseek(file, start, 0);
    if (readLists(file, points, polygons, lists, values) != total) {
        std::free(block);
        return nullptr;
    }
    *listA = lists;
    *listB = lists + points;
    return block;
}

}  // namespace

void* shieldReadCompanion(const char* name, int32_t points, int32_t polygons, ShieldPointList** listA,
                          ShieldPointList** listB)
{
    *listA = nullptr;
    *listB = nullptr;
    if (points < 0 || points > 0xFFFF) {
        return nullptr;
    }
    DbFile* file = name != nullptr ? db_fopen(name, "rb") : nullptr;
    if (file == nullptr) {
        return nullptr;
    }
    uint8_t countBytes[2] = {0, 0};
    void* block = nullptr;
    if (readBytes(file, countBytes, 2) && bytes_be16(countBytes) == points) {
        block = readTables(file, points, polygons, listA, listB);
        if (block == nullptr) {
            debug_print("Shield lists of %s are damaged.\n", name);
        }
    }
    db_fclose(file);
    return block;
}
