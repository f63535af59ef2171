#include "game/ship/shot.h"

#include "game/shell/datafile.h"
#include "game/shell/tracked.h"
#include "game/ship/ship_module.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/text.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kCacheNameSize = 48;

struct CachedFile {
    char name[kCacheNameSize];
    uint8_t* data;
    int32_t size;
};

std::vector<CachedFile> g_cache;

Shot* g_shots = nullptr;

// No projectile is ever fired yet, so a freed ship leaves none behind.
void shotShipDeleted(Ship* ship)
{
    (void)ship;
}

}  // namespace

void shotStart()
{
    if (!shipHasDeleteCallback(shotShipDeleted)) {
        shipAddDeleteCallback(shotShipDeleted);
    }
}

Shot* shotNext(Shot* shot)
{
    return shot == nullptr ? g_shots : shot->next;
}

int shotCount()
{
    int n = 0;
    for (Shot* s = g_shots; s != nullptr; s = s->next) {
        ++n;
    }
    return n;
}

void shotFreeAll()
{
    while (g_shots != nullptr) {
        Shot* next = g_shots->next;
        std::free(g_shots);
        g_shots = next;
    }
}

uint8_t* shotLoadCachedFile(const char* name, int32_t* size, ShotCacheFn callback)
{
    if (size != nullptr) {
        *size = 0;
    }
    if (name == nullptr) {
        return nullptr;
    }
    char key[kCacheNameSize];
    std::snprintf(key, sizeof key, "%s", name);
    for (const CachedFile& f : g_cache) {
        if (textSameNoCase(f.name, key)) {
            if (size != nullptr) {
                *size = f.size;
            }
            return f.data;
        }
    }
    DbFile* file = trackedDbOpen(mainResolvePath(name), "rb", __FILE__, __LINE__);
    if (file == nullptr) {
        debug_print("shotLoadCachedFile: couldn't open %s\n", name);
        return nullptr;
    }
    const int32_t length = db_file_size(file);
    uint8_t* data = length > 0 ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length))) : nullptr;
    const bool ok =
        data != nullptr && db_fread(data, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
    trackedDbClose(file);
    if (!ok) {
        debug_print("shotLoadCachedFile: couldn't read %s\n", name);
        std::free(data);
        return nullptr;
    }
    CachedFile entry{};
    std::memcpy(entry.name, key, sizeof key);
    entry.data = data;
    entry.size = length;
    g_cache.push_back(entry);
    if (callback != nullptr) {
        callback(data, length);
    }
    if (size != nullptr) {
        *size = length;
    }
    return data;
}

void shotFreeCache()
{
    for (CachedFile& f : g_cache) {
        std::free(f.data);
    }
    g_cache.clear();
}

int shotCacheCount()
{
    return static_cast<int>(g_cache.size());
}

namespace {

double g_shot_light = 1.0;

}  // namespace

void shotLightsOn()
{
    g_shot_light = 1.0;
}

void shotLightsOff()
{
    g_shot_light = 0.0;
}

double shotLightIntensity()
{
    return g_shot_light;
}
