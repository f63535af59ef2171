// libFuzzer target: the HUD layout reader on arbitrary text; every count it keeps must stay inside
// the store and every texture name must end inside its record.
// Fuzz layers: game/station
#include "game/station/hud_layout.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hudLayoutClear();
    hudLayoutReadText(reinterpret_cast<const char*>(data), size);
    for (int e = 0; e < kHudElements; ++e) {
        const int polygons = hudLayoutPolygonCount(e);
        if (polygons < 0 || polygons > kHudPolygonsPerElement) {
            std::abort();
        }
        for (int p = 0; p < kHudPolygonsPerElement; ++p) {
            const int points = hudLayoutPointCount(e, p);
            if (points < 0 || points > kHudPointsPerPolygon || (points > 0 && p >= polygons)) {
                std::abort();
            }
            const HudPolygonTexture* t = hudLayoutTexture(e, p);
            if (std::memchr(t->colorMap, 0, sizeof t->colorMap) == nullptr ||
                std::memchr(t->alphaMap, 0, sizeof t->alphaMap) == nullptr) {
                std::abort();
            }
        }
    }
    for (int slot = 0; slot < kHudEntryColors; ++slot) {
        const HudRgba c = hudGetEntryColor(slot);
        if (!(c.r >= 0.0f && c.r <= 1.0f && c.a >= 0.0f && c.a <= 1.0f)) {
            std::abort();
        }
    }
    return 0;
}
