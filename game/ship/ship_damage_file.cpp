/*
 * Converts damage areas to and from a line-based text file. The file holds the area count, two
 * lines per area, the part count, and then for each part a line with its index and polygon count
 * followed by one area number per line. Writer and reader must agree on this order, since the
 * reader finds its place by counting lines. In memory a polygon's area number is stored as an
 * integer inside the user data pointer of its handler entry. The reader fills plain containers and
 * leaves the model alone.
 */
#include "game/ship/ship_damage_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/object.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

// Bounds on what a file may claim, so a damaged count cannot run the reader away.
constexpr long kMaxFileAreas = 65535;
constexpr long kMaxParts = 4096;
constexpr long kMaxPolygons = 65535;

// Cuts the line at the first CR or LF, so either line ending reads the same; a last line without
// an ending is kept whole.
bool read_line(DbFile* file, char* line, int size)
{
    if (db_fgets(line, size, file) == nullptr) {
        return false;
    }
    line[std::strcspn(line, "\r\n")] = '\0';
    return true;
}

// Whole-line integers only: anything after the number but white space makes the line malformed.
bool parse_ints(const char* line, long* values, int count)
{
    // strtol skips leading blanks and leaves end at its start when it finds no number. For a count
    // of 2, "3 12 " gives 3 and 12, while "3" and "3 12x" fail. On failure some values may already
    // be overwritten.
    const char* p = line;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        values[i] = std::strtol(p, &end, 10);
        if (end == p) {
            return false;
        }
        p = end;
    }
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return *p == '\0';
}

bool read_ints(DbFile* file, long* values, int count)
{
    char line[80];
    return read_line(file, line, sizeof line) && parse_ints(line, values, count);
}

// Closes the file as well as reporting, so a caller must return at once and not touch the file
// again.
int fail(DbFile* file, const char* name, const char* what)
{
    debug_print("shipReadDamageFile: %s: %s\n", name, what);
    db_fclose(file);
    return -1;
}

}  // namespace

// The folder must not be null. Folder "a" with an empty file name gives "ships/a/a.dmg".
std::string shipDamageFileName(const char* folder, const char* file)
{
    const char* stem = file != nullptr && file[0] != '\0' ? file : folder;
    return std::string("ships/") + folder + "/" + stem + ".dmg";
}

// A result of 0 can mean no area, no handler table or a polygon out of range; callers cannot tell
// these apart.
int shipPolygonArea(const Object3D* node, int polygon)
{
    if (node == nullptr || node->polygonHandlers == nullptr || polygon < 0 || polygon >= node->polygonCount) {
        return 0;
    }
    return static_cast<int>(reinterpret_cast<intptr_t>(node->polygonHandlers[polygon].userData));
}

void shipSetPolygonArea(Object3D* node, int polygon, int area)
{
    if (node == nullptr || polygon < 0 || polygon >= node->polygonCount) {
        return;
    }
    if (node->polygonHandlers == nullptr) {
        // The table is made on first use and zeroed, so the node's other polygons read as area 0.
        // If the allocation fails, the number is silently not stored.
        node->polygonHandlers =
            static_cast<PolygonHandler*>(std::calloc(static_cast<size_t>(node->polygonCount), sizeof(PolygonHandler)));
        if (node->polygonHandlers == nullptr) {
            return;
        }
    }
    node->polygonHandlers[polygon].userData = reinterpret_cast<void*>(static_cast<intptr_t>(area));
}

int shipWriteDamageFile(const char* name, const DamageFileArea* areas, int count, Object3D* const* parts, int partCount)
{
    DbFile* file = name != nullptr ? db_fopen(name, "w") : nullptr;
    if (file == nullptr) {
        debug_print("Couldn't open file %s\n", name != nullptr ? name : "(none)");
        return -1;
    }
    db_fprintf(file, "%d\n", count);
    for (int a = 0; a < count; ++a) {
        db_fputs("Resources: ", file);
        // Tracks the first name written, not index 0, because null names are skipped: null, "A",
        // null, "B" is written as "A, B" with no stray comma.
        bool first = true;
        for (int i = 0; i < areas[a].count; ++i) {
            if (areas[a].names[i] == nullptr) {
                continue;
            }
            db_fprintf(file, "%s%s", first ? "" : ", ", areas[a].names[i]);
            first = false;
        }
        // The Systems line carries no data, but the reader requires a line here and skips it.
        db_fputs("\nSystems: \n", file);
    }
    db_fprintf(file, "%d\n", partCount);
    for (int p = 0; p < partCount; ++p) {
        // A null part is still written, with 0 polygons, so the parts after it keep their indices.
        const int polygons = parts[p] != nullptr ? parts[p]->polygonCount : 0;
        db_fprintf(file, "%d %d\n", p, polygons);
        for (int j = 0; j < polygons; ++j) {
            db_fprintf(file, "%d\n", shipPolygonArea(parts[p], j));
        }
    }
    db_fclose(file);
    return 0;
}

int shipReadDamageFile(const char* name, DamageFileContents* out)
{
    // Cleared before the file is opened, so a failed open leaves the contents empty instead of
    // holding an earlier file's data.
    out->areas.clear();
    out->parts.clear();
    DbFile* file = name != nullptr ? db_fopen(name, "r") : nullptr;
    if (file == nullptr) {
        debug_print("shipReadDamageFile: Couldn't open %s for read\n", name != nullptr ? name : "(none)");
        return -1;
    }
    long n = 0;
    if (!read_ints(file, &n, 1) || n < 0 || n > kMaxFileAreas) {
        return fail(file, name, "bad area count");
    }
    char line[512];
    for (long a = 0; a < n; ++a) {
        if (!read_line(file, line, sizeof line)) {
            return fail(file, name, "missing area line");
        }
        std::vector<std::string> names;
        // Names are whatever follows the colon, split at commas with the blanks after each comma
        // dropped. "Resources: A, B" gives "A" and "B", "A,,B" gives an empty name in the middle,
        // and a trailing comma adds nothing.
        const char* p = std::strchr(line, ':');
        if (p != nullptr) {
            ++p;
            while (*p == ' ' || *p == '\t') {
                ++p;
            }
            while (*p != '\0') {
                const char* comma = std::strchr(p, ',');
                const size_t length = comma != nullptr ? static_cast<size_t>(comma - p) : std::strlen(p);
                names.emplace_back(p, length);
                if (comma == nullptr) {
                    break;
                }
                p = comma + 1;
                while (*p == ' ' || *p == '\t') {
                    ++p;
                }
            }
        }
        // An area without names is stored too, because polygons refer to areas by position,
        // counted from 1.
        out->areas.push_back(std::move(names));
        if (!read_line(file, line, sizeof line)) {
            return fail(file, name, "missing Systems line");
        }
    }
    long partCount = 0;
    if (!read_ints(file, &partCount, 1) || partCount < 0 || partCount > kMaxParts) {
        return fail(file, name, "bad part count");
    }
    for (long i = 0; i < partCount; ++i) {
        long head[2];
        // An index past every model's parts would not even fit the record's int.
        if (!read_ints(file, head, 2) || head[0] < 0 || head[0] >= kMaxParts || head[1] < 0 || head[1] > kMaxPolygons) {
            return fail(file, name, "bad part line");
        }
        DamageFileContents::Part part{static_cast<int>(head[0]), {}};
        for (long j = 0; j < head[1]; ++j) {
            long area = 0;
            // 0 means no area and n is the last area, so both ends are valid.
            if (!read_ints(file, &area, 1) || area < 0 || area > n) {
                // Keeps the polygons read so far, as the caller is promised everything up to the
                // fault.
                out->parts.push_back(std::move(part));
                return fail(file, name, "bad polygon area");
            }
            part.polygonAreas.push_back(static_cast<int>(area));
        }
        out->parts.push_back(std::move(part));
    }
    db_fclose(file);
    return 0;
}
