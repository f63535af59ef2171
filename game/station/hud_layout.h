// The HUD layout store and the HUD colour settings: the backdrop polygons of the thirteen layout
// elements as read from a race's layout file, and the colours (with their 256-entry ramps in the
// screen's pixel format) that the HUD draws with. This file reads layout text only; opening the
// file, visibility and the polygon pass live with the rest of the HUD.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kHudElements = 13;
constexpr int kHudPolygonsPerElement = 16;
constexpr int kHudPointsPerPolygon = 16;
constexpr int kHudEntryColors = 102;
constexpr int kHudTextureNameSize = 256;

struct HudLayoutPoint {
    int32_t x, y;
    float u, v;
};

struct HudPolygonTexture {
    uint32_t handle;  // 0 until bound
    char colorMap[kHudTextureNameSize];
    char alphaMap[kHudTextureNameSize];
};

struct HudRgba {
    float r, g, b, a;
};

struct HudEntryColor {
    float r, g, b, strength;
    uint32_t ramp[256];
};

// Per channel: largest value and bit position. Starts as RGB565.
struct HudRampFormat {
    int redShift, redMax, greenShift, greenMax, blueShift, blueMax;
};
void hudSetRampFormat(const HudRampFormat& format);

// Element keys in element order ("targetLeft" .. "hudDialog").
const char* hudElementKey(int element);

// Empties every count, point and texture record; the colours stay.
void hudLayoutClear();
// One line as read (at most 79 characters); comments, lines without '=', unknown keys and values
// that do not parse are skipped.
void hudLayoutApplyLine(const char* line);
// Feeds text through the same 79-character reads a layout file gets.
void hudLayoutReadText(const char* text, size_t size);
// Polygons of all elements, for the load's report.
int hudLayoutTotalPolygons();

int hudLayoutPolygonCount(int element);  // 0 outside 0..12
// Unchecked accessors for in-range indices.
int hudLayoutPointCount(int element, int polygon);
HudLayoutPoint* hudLayoutPoints(int element, int polygon);
HudPolygonTexture* hudLayoutTexture(int element, int polygon);
void hudResetPolygonTextures();

void hudSetBkgColor(float r, float g, float b, float alpha);
HudRgba hudGetBkgColor();
void hudSetTextureSettings(float r, float g, float b, float alpha);
HudRgba hudGetBlend();
// Writes back what hudGetBlend gave (a is the translucency fraction).
void hudSetBlend(HudRgba blend);
void hudSetBlendColor(float r, float g, float b);
HudRgba hudGetBlendColor();
void hudSetEntryColor(int slot, float r, float g, float b, float strength);
HudRgba hudGetEntryColor(int slot);  // a is the strength
const uint32_t* hudGetEntryRamp(int slot);
