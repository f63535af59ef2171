#include "game/station/engineering.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"

namespace {

bool switched_on(const Resource* r)
{
    if (r->numResources <= 0) {
        return (r->flags & kResOnline) != 0;
    }
    for (int32_t i = 0; i < r->numResources; ++i) {
        const Resource* sub = r->subresources[i];
        if (sub != nullptr && (sub->flags & kResMarker) == 0 && (sub->flags & kResOnline) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int resourceChargePercent(const Resource* resource)
{
    if (resource == nullptr || !switched_on(resource)) {
        return 0;
    }
    const float output = resourceGetOutput(resource);
    double percent = 0.0;
    if (resource->ship != nullptr && resource == resource->ship->ecm) {
        percent = 100.0 * output;
    } else {
        const float atPowerLow = resourceOutputAtPower(resource, resourceGetPowerLow(resource));
        if (atPowerLow == 0.0f) {
            return 0;
        }
        percent = 100.0 * output / atPowerLow;
    }
    return percent > 0.0 ? static_cast<int>(percent) : 0;
}

namespace {
int g_tractorSliderScale = 8;
}  // namespace

int engTractorSliderScale()
{
    return g_tractorSliderScale;
}

void engSetTractorSliderScale(int scale)
{
    g_tractorSliderScale = scale;
}
