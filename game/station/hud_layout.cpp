/*
 * Parses a race's layout text into fixed tables of polygons and textures, and keeps the HUD
 * colours with their pixel ramps. hudLayoutReadText cuts the text into lines, hudLayoutApplyLine
 * splits each at '=' and sends colour keys to the setters and other keys to applyElementLine.
 * Points are appended, so hudLayoutClear has to run before another layout is read or the new
 * points join the old ones. A ramp is computed only when its entry colour is set, from the blend
 * colour and pixel format of that moment, so those two must be set first.
 */
#include "game/station/hud_layout.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

const char* const kElementKeys[kHudElements] = {
    "targetLeft", "targetRight",    "planetTarget",  "verbalBar",    "verbalText",
    "radarElite", "radarBoreRight", "radarBoreLeft", "pipLeft",      "pipCenter",
    "gunneryRadar", "multiDisplay", "hudDialog",
};

// Highest polygon number used plus one, not the number of polygons with points: a layout naming
// only polygon 3 gives 4, with 0 to 2 empty.
int32_t g_polygonCount[kHudElements];
int32_t g_pointCount[kHudElements][kHudPolygonsPerElement];
HudLayoutPoint g_points[kHudElements][kHudPolygonsPerElement][kHudPointsPerPolygon];
HudPolygonTexture g_textures[kHudElements][kHudPolygonsPerElement];

HudRgba g_bkg{};
HudRgba g_texture{};
HudRgba g_blendColor{};
HudEntryColor g_entry[kHudEntryColors];
HudRampFormat g_format{11, 31, 5, 63, 0, 31};

float clamp01(float v)
{
    // NaN from a "%f" of "nan" counts as 0.
    return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

// Scales 0..255 to 0..1 (the factor is 1/255), so 128 gives about 0.502; values outside the range
// are clamped.
float byteFraction(int v)
{
    return clamp01(static_cast<float>(v) * 0.003921569f);
}

// Fills the 256 entries with a fade from the blend colour toward the entry colour, already packed
// as screen pixels, so drawing needs just a table lookup per intensity.
void buildRamp(HudEntryColor& e)
{
    const int maxes[3] = {g_format.redMax, g_format.greenMax, g_format.blueMax};
    const int shifts[3] = {g_format.redShift, g_format.greenShift, g_format.blueShift};
    const float blend[3] = {g_blendColor.r, g_blendColor.g, g_blendColor.b};
    const float entry[3] = {e.r, e.g, e.b};
    int low[3];
    int high[3];
    for (int c = 0; c < 3; ++c) {
        low[c] = static_cast<int>(blend[c] * static_cast<float>(maxes[c]));
        high[c] = static_cast<int>(entry[c] * static_cast<float>(maxes[c]));
    }
    for (int i = 0; i < 256; ++i) {
        // Strength limits how far the fade goes: at 0.5, entry 255 gives h = 127, about half way.
        // It must stay within 0..1, or 255 - h would turn negative and spill into other channels.
        const int h = static_cast<int>(static_cast<float>(i) * e.strength);
        uint32_t pixel = 0;
        for (int c = 0; c < 3; ++c) {
            // For blend 0 and a red maximum of 31, h = 128 gives 31 * 128 >> 8 = 15, which is then
            // shifted to the channel's bits.
            pixel |= static_cast<uint32_t>((low[c] * (255 - h) + high[c] * h) >> 8) << shifts[c];
        }
        e.ramp[i] = pixel;
    }
}

// A lone "0" in the layout stands for no map and is stored as an empty name.
void copyName(char* to, const char* from)
{
    if (std::strcmp(from, "0") == 0) {
        to[0] = '\0';
        return;
    }
    std::snprintf(to, kHudTextureNameSize, "%s", from);
}

// A line of an element key: a point, or with the "Texture" suffix a texture record.
bool applyElementLine(const char* key, const char* value)
{
    for (int e = 0; e < kHudElements; ++e) {
        const size_t n = std::strlen(kElementKeys[e]);
        // Compares only the key's beginning, ignoring case; what follows the element name then
        // decides between point and texture. Any other ending lets the search go on and finally
        // returns false.
        if (strncasecmp(key, kElementKeys[e], n) != 0) {
            continue;
        }
        if (key[n] == '\0') {
            int polygon = 0;
            int x = 0;
            int y = 0;
            if (std::sscanf(value, "%d %d %d", &polygon, &x, &y) != 3 || polygon < 0 ||
                polygon >= kHudPolygonsPerElement || g_pointCount[e][polygon] >= kHudPointsPerPolygon) {
                // A malformed, out-of-range or seventeenth point is dropped, yet the key counts as
                // recognised.
                return true;
            }
            // Points take the order of their lines in the file; the polygon number only picks the
            // list.
            HudLayoutPoint& p = g_points[e][polygon][g_pointCount[e][polygon]++];
            p.x = x;
            p.y = y;
            p.u = 0.0f;
            p.v = 0.0f;
            if (g_polygonCount[e] < polygon + 1) {
                g_polygonCount[e] = polygon + 1;
            }
            return true;
        }
        if (strcasecmp(key + n, "Texture") == 0) {
            int polygon = 0;
            // A value line is at most 79 characters, so the names fit.
            char colour[80];
            char alpha[80];
            if (std::sscanf(value, "%d %79s %79s", &polygon, colour, alpha) != 3 || polygon < 0 ||
                polygon >= kHudPolygonsPerElement) {
                return true;
            }
            copyName(g_textures[e][polygon].colorMap, colour);
            copyName(g_textures[e][polygon].alphaMap, alpha);
            return true;
        }
    }
    return false;
}

}  // namespace

void hudSetRampFormat(const HudRampFormat& format)
{
    // Ramps already built keep their old pixels until their entry colour is set again.
    g_format = format;
}

const char* hudElementKey(int element)
{
    return element >= 0 && element < kHudElements ? kElementKeys[element] : "";
}

void hudLayoutClear()
{
    std::memset(g_polygonCount, 0, sizeof g_polygonCount);
    std::memset(g_pointCount, 0, sizeof g_pointCount);
    std::memset(g_points, 0, sizeof g_points);
    // Also zeroes the texture handles, so every polygon counts as unbound afterwards.
    std::memset(g_textures, 0, sizeof g_textures);
}

void hudLayoutApplyLine(const char* raw)
{
    char line[80];
    // Works on a private copy because the parsing below writes terminators into it; anything past
    // 79 characters is cut off.
    std::snprintf(line, sizeof line, "%s", raw);
    line[std::strcspn(line, "\r\n")] = '\0';
    // Only a semicolon in the first column marks a comment.
    if (line[0] == ';') {
        return;
    }
    char* equals = std::strchr(line, '=');
    if (equals == nullptr) {
        return;
    }
    *equals = '\0';
    char* end = equals;
    // Trims blanks before the '=', so "targetLeft = 0 10 20" yields the key "targetLeft". Blanks
    // ahead of the key are kept and prevent a match.
    while (end > line && std::isspace(static_cast<unsigned char>(end[-1])) != 0) {
        *--end = '\0';
    }
    const char* key = line;
    const char* value = equals + 1;
    while (*value != '\0' && std::isspace(static_cast<unsigned char>(*value)) != 0) {
        ++value;
    }

    int r = 0;
    int g = 0;
    int b = 0;
    int slot = 0;
    float f = 0.0f;
    if (strcasecmp(key, "hudEntryColor") == 0) {
        // All five fields must parse or the line changes nothing; the strength is a plain
        // fraction, unlike the 0..255 colours.
        if (std::sscanf(value, "%d %d %d %d %f", &slot, &r, &g, &b, &f) == 5) {
            hudSetEntryColor(slot, byteFraction(r), byteFraction(g), byteFraction(b), f);
        }
    } else if (strcasecmp(key, "hudBkgColor") == 0) {
        if (std::sscanf(value, "%d %d %d %f", &r, &g, &b, &f) == 4) {
            hudSetBkgColor(byteFraction(r), byteFraction(g), byteFraction(b), f);
        }
    } else if (strcasecmp(key, "hudTextureSettings") == 0) {
        if (std::sscanf(value, "%d %d %d %f", &r, &g, &b, &f) == 4) {
            hudSetTextureSettings(byteFraction(r), byteFraction(g), byteFraction(b), f);
        }
    } else if (strcasecmp(key, "hudBlendColor") == 0) {
        if (std::sscanf(value, "%d %d %d", &r, &g, &b) == 3) {
            hudSetBlendColor(byteFraction(r), byteFraction(g), byteFraction(b));
        }
    } else {
        applyElementLine(key, value);
    }
}

void hudLayoutReadText(const char* text, size_t size)
{
    // As fgets into 80 bytes: up to 79 characters, or through the newline; a NUL ends the read
    // text as it would end the C string.
    size_t at = 0;
    while (at < size) {
        char line[80];
        size_t n = 0;
        // A longer line continues as a line of its own: 100 characters are handled as 79 and then
        // 21, and the second part is parsed from its own start.
        while (at < size && n < 79) {
            const char c = text[at++];
            line[n++] = c;
            if (c == '\n') {
                break;
            }
        }
        line[n] = '\0';
        hudLayoutApplyLine(line);
    }
}

int hudLayoutTotalPolygons()
{
    int total = 0;
    for (int32_t count : g_polygonCount) {
        total += count;
    }
    return total;
}

int hudLayoutPolygonCount(int element)
{
    return element >= 0 && element < kHudElements ? g_polygonCount[element] : 0;
}

int hudLayoutPointCount(int element, int polygon)
{
    return g_pointCount[element][polygon];
}

// Points into the static table, so writes change the stored layout, and a later clear or read
// changes what the caller sees.
HudLayoutPoint* hudLayoutPoints(int element, int polygon)
{
    return g_points[element][polygon];
}

HudPolygonTexture* hudLayoutTexture(int element, int polygon)
{
    return &g_textures[element][polygon];
}

void hudResetPolygonTextures()
{
    for (auto& element : g_textures) {
        for (HudPolygonTexture& t : element) {
            // The names stay, so the textures can be looked up again from them.
            t.handle = 0;
        }
    }
}

void hudSetBkgColor(float r, float g, float b, float alpha)
{
    g_bkg = HudRgba{clamp01(r), clamp01(g), clamp01(b), clamp01(alpha)};
}

HudRgba hudGetBkgColor()
{
    return g_bkg;
}

void hudSetTextureSettings(float r, float g, float b, float alpha)
{
    g_texture = HudRgba{clamp01(r), clamp01(g), clamp01(b), clamp01(alpha)};
}

// Despite the name this sets the texture settings, the pair of hudGetBlend; the colour that ramps
// fade from is set by hudSetBlendColor.
void hudSetBlend(HudRgba blend)
{
    hudSetTextureSettings(blend.r, blend.g, blend.b, blend.a);
}

HudRgba hudGetBlend()
{
    return g_texture;
}

void hudSetBlendColor(float r, float g, float b)
{
    // Affects only ramps built later, so a layout's hudBlendColor line works on the hudEntryColor
    // lines after it.
    g_blendColor = HudRgba{clamp01(r), clamp01(g), clamp01(b), 0.0f};
}

HudRgba hudGetBlendColor()
{
    return g_blendColor;
}

void hudSetEntryColor(int slot, float r, float g, float b, float strength)
{
    if (slot < 0 || slot >= kHudEntryColors) {
        // An out-of-range slot overwrites slot 0, which the drawing routines treat as "draw
        // nothing".
        slot = 0;
    }
    HudEntryColor& e = g_entry[slot];
    e.r = clamp01(r);
    e.g = clamp01(g);
    e.b = clamp01(b);
    e.strength = clamp01(strength);
    buildRamp(e);
}

HudRgba hudGetEntryColor(int slot)
{
    if (slot < 0 || slot >= kHudEntryColors) {
        slot = 0;
    }
    const HudEntryColor& e = g_entry[slot];
    return HudRgba{e.r, e.g, e.b, e.strength};
}

// Never null; the pointer stays valid, and its entries change in place when the slot's colour is
// set again.
const uint32_t* hudGetEntryRamp(int slot)
{
    if (slot < 0 || slot >= kHudEntryColors) {
        slot = 0;
    }
    return g_entry[slot].ramp;
}
