// libFuzzer target: arbitrary bytes as a gas-cloud definition and as a geometry file. Bad text
// must give debug lines, never a crash, a read outside a line, a name past its field or an
// allocation sized by a piece count.
// Fuzz layers: game/space/gascloud
#include "game/base/tracked.h"
#include "game/space/gascloud/gascloud_parse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

int debugPrintf(const char*, ...)
{
    return 1;
}

namespace {

int g_token = 0;

// Every geometry name loads, except those starting with "x".
void* fakeGeometry(const char* name)
{
    return name[0] == 'x' ? nullptr : &g_token;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    GasLineReader definition(text);
    GasCloudText cloud{};
    if (gascloudParseText(definition, fakeGeometry, &cloud) != 0) {
        for (const GasCloudEffect* e = cloud.effects; e != nullptr; e = e->next) {
            if (std::memchr(e->name, '\0', sizeof e->name) == nullptr) {
                std::abort();
            }
        }
        gascloudFreeEffects(cloud.effects);
    }
    GasLineReader geometry(text);
    const auto spheres = gascloudParseGeometryText(geometry);
    if (spheres.size() > size) {
        std::abort();
    }
    return 0;
}
