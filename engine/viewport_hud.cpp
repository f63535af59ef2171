#include "engine/viewport_hud.h"

#include "engine/clip.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/poly_deferred.h"
#include "engine/raster.h"
#include "engine/texture.h"
#include "zwk/color.h"

namespace {

int32_t g_count = 0;
// Source polygons: one untextured, and one per textured HUD polygon of a frame (their texture
// differs), all direct white so that the vertex light alone gives the colour.
Polygon g_plain{};
Polygon g_textured[kHudMaxPolygons]{};
int32_t g_texturedUsed = 1;
WorkPolygon g_work{};

void set_white(Polygon* p)
{
    p->colour = 0x80FFFFFFu;
}

}  // namespace

int hudPolygon(const HudPoint* points, int32_t count, float red, float green, float blue, float alpha,
               int32_t textureIndex)
{
    if (g_count >= kHudMaxPolygons) {
        return 0;
    }
    if (count >= kHudMaxPoints) {
        engineMessage("Too many points on HUD polygon.\n");
        return 0;
    }
    if (points == nullptr || count < 0) {
        return 0;
    }
    // HUD polygons lie at the HUD depth taken as a projected depth, in front of the whole scene;
    // where the device's range starts at a near clip nearer than 128 they keep that device depth.
    const float depth = polyDepthOfDevice(hudGetDepth() / 32767.0f);
    VertexRecord* records = polyVertexRecords();
    for (int32_t i = 0; i < count; ++i) {
        VertexRecord& r = records[i];
        r = VertexRecord{};
        r.screenX = static_cast<float>(points[i].x);
        r.screenY = static_cast<float>(points[i].y);
        r.depth = depth;
        r.red = red;
        r.green = green;
        r.blue = blue;
        r.alpha = alpha;
        r.u = static_cast<float>(points[i].u);
        r.v = static_cast<float>(points[i].v);
        // Stamp 0 is never a frame's: the pipeline does not mistake these for its own points.
        r.cameraStamp = 0;
        r.projectStamp = 0;
        r.clipCode = 0;
        g_work.vertices[i] = i;
    }
    set_white(&g_plain);
    const Polygon* source = &g_plain;
    const Texture* texture = textureIndex != 0 ? textureGet(textureIndex) : nullptr;
    if (texture != nullptr && g_texturedUsed <= kHudMaxPolygons) {
        Polygon& t = g_textured[g_texturedUsed - 1];
        ++g_texturedUsed;
        set_white(&t);
        t.flags = kPolyTextured;
        t.texture = textureIndex;
        t.texWidthMask = static_cast<uint8_t>(texture->width - 1);
        t.texHeightMask = static_cast<uint8_t>(texture->height - 1);
        source = &t;
    }
    g_work.source = source;
    g_work.flags = kDeferredOverlay | kDeferredFixedLevel;
    g_work.colourIndex = color_index_of_rgb555(0x7FFF);
    g_work.shading = 0;
    g_work.minDepth = depth;
    g_work.count = static_cast<uint16_t>(count);
    ++g_count;
    const int level = polyGetTextureLevel();
    polySetTextureLevel(0);
    polyQueueDeferred(&g_work);
    polySetTextureLevel(level);
    return 1;
}

int hudPolygonOpaque(const HudPoint* points, int32_t count, float red, float green, float blue, float alpha)
{
    return hudPolygon(points, count, red, green, blue, alpha, 0);
}

void hudResetFrame()
{
    g_count = 0;
    g_texturedUsed = 1;
}
