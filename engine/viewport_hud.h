// HUD polygons: 2D polygons in viewport pixels, at most 64 a frame, sent through the overlay queue
// so that they are drawn over the finished scene. The bridge displays call them during a frame;
// the end of the scene's queues starts the next frame's count.
#pragma once

#include <cstdint>

// A HUD point: viewport pixels and texels.
struct HudPoint {
    int32_t x, y, u, v;
};
constexpr int32_t kHudMaxPolygons = 64;
constexpr int32_t kHudMaxPoints = 32;

// 1 when queued, 0 when refused (64 this frame already, or 32 points or more). Colours are 0..1;
// texture 0 draws untextured.
int hudPolygon(const HudPoint* points, int32_t count, float red, float green, float blue, float alpha,
               int32_t textureIndex);
int hudPolygonOpaque(const HudPoint* points, int32_t count, float red, float green, float blue, float alpha);
// Called when the queues have been drawn: no HUD polygons this frame yet.
void hudResetFrame();
