#include "game/space/sky.h"

#include "engine/light.h"
#include "engine/viewport.h"
#include "game/ship/ship_services.h"

#include <cstdint>

// No star system is current: no sky, no atmosphere, no encounters.

void spaceDrawSky(Ship*) {}

int spaceGetAtmosphere()
{
    return 0;
}

namespace {
int g_viewIndex = 0;
}  // namespace

void spaceSetAtmosphereView(int index)
{
    g_viewIndex = index;
    // Shields do not hold inside an atmosphere; leaving it brings back the ones it took down.
    shipSuppressAllShields(index != 0 ? 1 : 0, 0);
    Viewport* viewport = viewportGetCurrent();
    if (viewport == nullptr) {
        return;
    }
    viewport->clear_colour = static_cast<uint8_t>(index);
    if (index == 0) {
        viewportSetClip(viewport, 4.0f, 80000.0f);
        viewportSetFactors(viewport, 0.5f, 0.0f);
        viewportSetFog(viewport, 0, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // Inside: a short view that fades into the atmosphere's colour from the eye to the far clip.
    viewportSetClip(viewport, 4.0f, 4000.0f);
    viewportSetFactors(viewport, 1.0f, 1.0f);
    viewportSetFog(viewport, index, 0.0f, 1.0f, 0.0f, 0.75f);
}

int spaceGetAtmosphereViewIndex()
{
    return g_viewIndex;
}

void spaceUpdate()
{
    // The star-system step chooses the frame's lights before the ships move and draw.
    lightUpdateActive();
}
