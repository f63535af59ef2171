#include "game/ship/damage.h"

#include "game/shell/tracked.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

#include <cstdlib>
#include <deque>
#include <string>

namespace {

// Stable addresses: resources point into it.
std::deque<DamageParameters> g_shipRecords;

}  // namespace

void damageParamsReadShip(Ship* ship, const char* line)
{
    if (ship == nullptr || line == nullptr) {
        return;
    }
    std::string fields[4];
    int count = 0;
    for (const char* p = line; count < 4; ++p) {
        if (*p == ':' || *p == '\0') {
            ++count;
            if (*p == '\0') {
                break;
            }
        } else if (!(fields[count].empty() && *p == ' ')) {
            fields[count] += *p;
        }
    }
    Resource* r = shipFindResource(ship, fields[0].c_str());
    if (r == nullptr || count < 4) {
        debugPrintf("damageParamsReadShip: ship %s: line %s dropped\n", ship->name, line);
        return;
    }
    DamageParameters params{1, static_cast<float>(std::atof(fields[1].c_str())),
                            static_cast<float>(std::atof(fields[2].c_str())),
                            static_cast<float>(std::atof(fields[3].c_str()))};
    g_shipRecords.push_back(params);
    r->damageParams = &g_shipRecords.back();
}

void damageParamsResolve(Resource** resources, int count)
{
    (void)resources;
    (void)count;
}

void damageParamsFreeAll()
{
    g_shipRecords.clear();
}
