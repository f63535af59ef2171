#include "game/space/sky.h"

#include "engine/viewport.h"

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
    Viewport* viewport = viewportGetCurrent();
    if (viewport == nullptr) {
        return;
    }
    viewport->clear_colour = static_cast<uint8_t>(index);
    if (index == 0) {
        viewportSetClip(viewport, 4.0f, 80000.0f);
        return;
    }
    viewport->fog_colour = static_cast<uint8_t>(index);
    viewportSetClip(viewport, 4.0f, 4000.0f);
}

int spaceGetAtmosphereViewIndex()
{
    return g_viewIndex;
}

void spaceUpdate() {}
