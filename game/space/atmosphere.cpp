#include "game/space/atmosphere.h"

#include "game/space/galaxy.h"

#include <string>
#include <vector>

namespace {

struct Atmosphere {
    Object3D* parent;
    std::string objectName;
    GalaxyLocation location;
};

std::vector<Atmosphere> g_atmospheres;
bool g_nebula = false;
float g_nebulaRadius = 0.0F;

}  // namespace

int atmosphereCreate(Object3D* parent, const char* objectName, const float*, float, const float*, float, float, int32_t,
                     int32_t, const char*, float, const GalaxyLocation& location)
{
    if (parent == nullptr) {
        return 0;
    }
    g_atmospheres.push_back({parent, objectName != nullptr ? objectName : "", location});
    return 1;
}

void atmospheresFreeAll()
{
    g_atmospheres.clear();
}

int atmosphereCount()
{
    return static_cast<int>(g_atmospheres.size());
}

int nebulaAdd(const char*, const float*, float radius, const float*, const GalaxyLocation&)
{
    g_nebula = true;
    g_nebulaRadius = radius;
    return 1;
}

void nebulaFree()
{
    g_nebula = false;
    g_nebulaRadius = 0.0F;
}

int nebulaExists()
{
    return g_nebula ? 1 : 0;
}

Object3D* nebulaGetObject()
{
    return nullptr;
}

double nebulaGetExtent()
{
    return g_nebula ? g_nebulaRadius : 0.0;
}
