#include "game/station/nav.h"

#include "engine/math.h"
#include "engine/raster.h"
#include "game/base/clock.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/starmap.h"
#include "game/station/station.h"
#include "zwk/color.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

char* copy_or_null(const char* text)
{
    return text != nullptr ? strdup(text) : nullptr;
}

bool is_system_objective(const NavObjective* o)
{
    return o->visible != 0 && o->kind == kNavSystem;
}

// A body or point objective of the current system.
bool is_local_objective(const NavObjective* o)
{
    if (o->visible == 0 || o->kind == kNavSystem || o->systemName == nullptr) {
        return false;
    }
    int quadrant[3];
    int sector[3];
    int system[3];
    return spaceGetPositionByName(o->systemName, quadrant, sector, system) != 0 &&
           spaceIsCurrentSystem(quadrant, sector, system) != 0;
}

using NavFilter = bool (*)(const NavObjective*);

const NavObjective* nth(const NavObjective* first, int n, NavFilter accepts)
{
    if (n < 0) {
        return nullptr;
    }
    for (const NavObjective* o = first; o != nullptr; o = o->next) {
        if (accepts(o) && n-- == 0) {
            return o;
        }
    }
    return nullptr;
}

void collect_texts(const NavObjective* first, NavFilter accepts, char*** texts, int* count)
{
    *texts = nullptr;
    *count = 0;
    int n = 0;
    for (const NavObjective* o = first; o != nullptr; o = o->next) {
        n += accepts(o) ? 1 : 0;
    }
    if (n == 0) {
        return;
    }
    char** array = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
    if (array == nullptr) {
        return;
    }
    int i = 0;
    for (const NavObjective* o = first; o != nullptr && i < n; o = o->next) {
        if (accepts(o)) {
            array[i++] = copy_or_null(o->text);
        }
    }
    *texts = array;
    *count = n;
}

void free_objective(NavObjective* o)
{
    std::free(o->name);
    std::free(o->systemName);
    std::free(o->text);
    std::free(o);
}

}  // namespace

NavObjective* navObjectives(const Ship* ship)
{
    return ship != nullptr ? ship->navObjectives : nullptr;
}

int navObjectiveAdd(Ship* ship, const char* name, const char* systemName, const char* text, int kind, float x,
                    float y, float z)
{
    if (ship == nullptr) {
        return 0;
    }
    NavObjective** link = &ship->navObjectives;
    for (; *link != nullptr; link = &(*link)->next) {
        const char* other = (*link)->name;
        if (name != nullptr && other != nullptr && strcasecmp(other, name) == 0) {
            debug_print("A nav objective with the name %s already exists!\n", name);
            return 0;
        }
    }
    auto* o = static_cast<NavObjective*>(std::calloc(1, sizeof(NavObjective)));
    if (o == nullptr) {
        return 0;
    }
    o->name = copy_or_null(name);
    o->systemName = copy_or_null(systemName);
    o->text = copy_or_null(text);
    o->kind = kind;
    o->visible = 1;
    o->point[0] = x;
    o->point[1] = y;
    o->point[2] = z;
    *link = o;
    return 1;
}

int navObjectiveSetVisible(Ship* ship, const char* name, int visible)
{
    if (ship == nullptr || name == nullptr) {
        return 0;
    }
    for (NavObjective* o = ship->navObjectives; o != nullptr; o = o->next) {
        if (o->name != nullptr && strcasecmp(o->name, name) == 0) {
            o->visible = visible;
            return 1;
        }
    }
    return 0;
}

void navObjectivesFree(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    NavObjective* o = ship->navObjectives;
    ship->navObjectives = nullptr;
    while (o != nullptr) {
        NavObjective* next = o->next;
        free_objective(o);
        o = next;
    }
}

void navSystemObjectiveTexts(const NavObjective* first, char*** texts, int* count)
{
    collect_texts(first, is_system_objective, texts, count);
}

void navLocalObjectiveTexts(const NavObjective* first, char*** texts, int* count)
{
    collect_texts(first, is_local_objective, texts, count);
}

const NavObjective* navSystemObjectiveAt(const NavObjective* first, int n)
{
    return nth(first, n, is_system_objective);
}

const NavObjective* navLocalObjectiveAt(const NavObjective* first, int n)
{
    return nth(first, n, is_local_objective);
}

void navTextsFree(char** texts, int count)
{
    spaceFreeNameList(count, texts);
}

// ---- The helm's navigation utilities ----

namespace {

char g_mapName[8] = "helmg";
int g_scrollStep = 2;

constexpr float kCourseSegment = 250000.0f;

}  // namespace

void helmSetMapName(const char* name)
{
    if (name != nullptr) {
        std::strncpy(g_mapName, name, sizeof g_mapName - 1);
        g_mapName[sizeof g_mapName - 1] = '\0';
    }
}

const char* helmMapName()
{
    return g_mapName;
}

int helmDrawCourseLine3D(const Vec3& from, const Vec3& to)
{
    if (stationShip == nullptr) {
        return 0;
    }
    const double factor = shipGetWarpFactor(stationShip);
    const int phase = 10 - static_cast<int>(factor * timeGetSystemSeconds() * 2.0) % 10;
    int level = static_cast<int>(static_cast<float>(phase) * 0.1f * 31.0f);
    const Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = vecLength(d);
    if (length <= 0.0f) {
        return 0;
    }
    Vec3 step;
    vecScale(step, d, kCourseSegment / length);
    Vec3 p = from;
    int drawn = 0;
    for (float covered = 0.0f; covered < length - kCourseSegment; covered += kCourseSegment) {
        Vec3 next;
        vecAdd(next, p, step);
        const auto k = static_cast<uint32_t>(level);
        polyDrawLine3D(p, next, color_index_of_rgb555((k << 10) | (k << 5) | k));
        level = level >= 31 ? 0 : level + 1;
        p = next;
        ++drawn;
    }
    return drawn;
}

void helmScrollMap(int direction, int event)
{
    const auto s = static_cast<float>(g_scrollStep);
    if (event == 0 && direction >= 0 && direction <= 3) {
        const float spins[4][2] = {{0.0f, -s}, {0.0f, s}, {-s, 0.0f}, {s, 0.0f}};
        starmapSetSpin(spins[direction][0], spins[direction][1]);
        g_scrollStep += 5;
    } else if (event == 1 && direction >= 0 && direction <= 3) {
        starmapSetSpin(0.0f, 0.0f);
        g_scrollStep = 2;
    }
    g_scrollStep = std::min(g_scrollStep, 100);
}

double helmDivideByFactorial(int n, double value)
{
    if (n == 0) {
        return -1.0;
    }
    // ln(x!) by the six-term series.
    static constexpr double kSeries[6] = {76.18009173, -86.50532033, 24.01409822,
                                          -1.231739516, 0.120858003e-2, -0.536382e-5};
    const double x = n;
    double sum = 1.0;
    for (int j = 0; j < 6; ++j) {
        sum += kSeries[j] / (x + j + 1);
    }
    const double lnFactorial = (x + 0.5) * std::log(x + 5.5) - (x + 5.5) + std::log(2.50662827465 * sum);
    return value / std::exp(lnFactorial);
}

double helmGridDistance(const int quadrantA[3], const int sectorA[3], const int systemA[3], const int quadrantB[3],
                        const int sectorB[3], const int systemB[3])
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const int a = quadrantA[i] * 128 + sectorA[i] * 32 + systemA[i];
        const int b = quadrantB[i] * 128 + sectorB[i] * 32 + systemB[i];
        sum += static_cast<double>(a - b) * (a - b);
    }
    return std::sqrt(sum) * 0.15625 * 3.26;
}
