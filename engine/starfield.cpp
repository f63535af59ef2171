/*
 * Generates the same pseudo-random directions on each draw, turns those near the view axis into
 * screen pixels and writes them in small batches. starsDraw builds the tables when needed, picks
 * the octants that the view corners touch, and passes their stars to plotBatch through g_batch.
 * The colour ramp, view rectangle and projection values are state shared by the setters and the
 * plotting. starsSetView has to run before stars show, and a colour takes hold when set after the
 * table build, because buildTables puts the ramp back to grey.
 */
#include "engine/starfield.h"

#include <cmath>

#include "engine/clip.h"
#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/dirty.h"
#include "engine/poly.h"
#include "engine/raster16_internal.h"
#include "zwk/color.h"
#include "zwk/debug.h"

namespace {

constexpr int kStarsPerOctant = 256;
constexpr int kBatch = 32;
constexpr int kRampSize = 32;

struct Star {
    Vec3 direction;
    int ramp;
};

// One full turn in 2048 steps, so index 512 is 90 degrees.
float g_cos[2048];
float g_sin[2048];
int16_t g_upper[1024];
int16_t g_lower[1024];
bool g_tablesBuilt = false;
// Projection values copied from the poly view when the tables are built; after a view change they
// follow only once starsReset has forced a rebuild.
float g_scaleX = 1.0f;
float g_scaleY = 1.0f;
float g_centreX = 0.0f;
float g_centreY = 0.0f;
int32_t g_viewX = 0;
int32_t g_viewY = 0;
int32_t g_viewW = 0;
int32_t g_viewH = 0;
float g_ramp[kRampSize][3];
uint8_t g_rampIndex[kRampSize];
uint16_t g_rampPixel[kRampSize];
bool g_to16 = false;
Star g_batch[kBatch];
int g_batchCount = 0;

// The game's generator on a private state: the same numbers as pushing the seed on the game's
// stack, without touching the game's sequence.
uint32_t g_state = 0;
// Returns 15 bits taken from the high half of the state, because the low bits of such a generator
// repeat quickly.
int nextRandom()
{
    g_state = g_state * 1103515245u + 12345u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

void buildTables()
{
    for (int i = 0; i < 2048; ++i) {
        g_cos[i] = static_cast<float>(std::cos(i * M_PI / 1024.0));
        g_sin[i] = static_cast<float>(std::sin(i * M_PI / 1024.0));
    }
    for (int j = 0; j < 1024; ++j) {
        // The angle from the pole goes with the square root of a uniform number, which keeps stars
        // from crowding at the pole. For j = 256, b is 0.5, so g_upper gets 255 (about 45 degrees
        // above the horizon) and g_lower gets 256 (45 degrees from straight down).
        const double b = std::sqrt(j / 1024.0);
        const int upper = static_cast<int>(std::floor((0.99999 - b) * 512.0));
        if (upper > 511) {
            debug_print("YOW!\n");
        }
        g_upper[j] = static_cast<int16_t>(upper < 0 ? 0 : (upper > 511 ? 511 : upper));
        g_lower[j] = static_cast<int16_t>(std::floor(b * 512.0));
    }
    const PolyView& view = polyGetView();
    g_scaleX = view.scaleX;
    g_scaleY = view.scaleY;
    g_centreX = view.centreX;
    g_centreY = view.centreY;
    starsSetColour(0.0f, 0.0f, 0.0f, 0.0f);
    g_tablesBuilt = true;
}

void plotBatch()
{
    const PolyView& view = polyGetView();
    const Mat3& m = *polyGetViewMatrix();
    for (int i = 0; i < g_batchCount; ++i) {
        const Vec3& d = g_batch[i].direction;
        const float vz = m.m[2][0] * d.x + m.m[2][1] * d.y + m.m[2][2] * d.z;
        // Directions behind or level with the eye have no projection, and the reciprocal below
        // needs a positive vz.
        if (!(vz > 0.0f)) {
            continue;
        }
        const float vx = m.m[0][0] * d.x + m.m[0][1] * d.y + m.m[0][2] * d.z;
        const float vy = m.m[1][0] * d.x + m.m[1][1] * d.y + m.m[1][2] * d.z;
        const float r = fastReciprocal(vz);
        const int32_t sx = fastFloatToInt(static_cast<double>(g_scaleX * vx * r + g_centreX));
        const int32_t sy = fastFloatToInt(static_cast<double>(g_centreY - g_scaleY * vy * r));
        // The unsigned compare covers both edges at once: one pixel left of g_viewX gives -1,
        // which wraps to 4294967295 and is rejected.
        if (static_cast<uint32_t>(sx - g_viewX) >= static_cast<uint32_t>(g_viewW) ||
            static_cast<uint32_t>(sy - g_viewY) >= static_cast<uint32_t>(g_viewH)) {
            continue;
        }
        if (g_to16) {
            uint16_t* pixel = raster16::pixelAt(sx, sy);
            if (pixel != nullptr) {
                *pixel = g_rampPixel[g_batch[i].ramp];
            }
            continue;
        }
        // The view rectangle is set separately from the poly view, so the pixel is also tested
        // against the buffer's own size.
        if (sx < 0 || sy < 0 || sx >= view.width || sy >= view.height) {
            continue;
        }
        view.pixels[static_cast<long>(sy) * view.pitch + sx] = g_rampIndex[g_batch[i].ramp];
    }
    g_batchCount = 0;
}

}  // namespace

void starsSetColour(float r, float g, float b, float factor)
{
    const float channels[3] = {r, g, b};
    for (int k = 0; k < kRampSize; ++k) {
        uint32_t rgb555 = 0;
        for (int c = 0; c < 3; ++c) {
            const float v = channels[c] * factor + (1.0f - factor) * static_cast<float>(k) / 31.0f;
            g_ramp[k][c] = v;
            // Rounds to the nearest 5-bit step; the clamp keeps a value out of range from spilling
            // into the neighbouring channel. A v of 0.5 gives 15.5 + 0.5 = 16.
            int five = static_cast<int>(v * 31.0f + 0.5f);
            five = five < 0 ? 0 : (five > 31 ? 31 : five);
            rgb555 = (rgb555 << 5) | static_cast<uint32_t>(five);
        }
        g_rampIndex[k] = color_index_of_rgb555(rgb555);
        g_rampPixel[k] = static_cast<uint16_t>(d3d_PackColor(g_ramp[k][0], g_ramp[k][1], g_ramp[k][2]));
    }
}

uint8_t starsRampIndex(int k)
{
    return g_rampIndex[k & 31];
}

uint16_t starsRampPixel(int k)
{
    return g_rampPixel[k & 31];
}

void starsSetView(int32_t x, int32_t y, int32_t width, int32_t height)
{
    g_viewX = x;
    g_viewY = y;
    g_viewW = width;
    g_viewH = height;
}

void starsReset()
{
    g_tablesBuilt = false;
}

void starsDraw()
{
    if (!g_tablesBuilt) {
        buildTables();
    }
    // Inside a render frame the stars go into the 16-bit back buffer, else into the view's
    // 8-bit buffer.
    g_to16 = d3d_IsFrameOpen() != 0;
    if (!g_to16 && polyGetView().pixels == nullptr) {
        return;
    }
    // Octant signs seen through the corners of the view rectangle.
    bool plus[3] = {false, false, false};
    bool minus[3] = {false, false, false};
    const int32_t corners[4][2] = {{g_viewX, g_viewY},
                                   {g_viewX + g_viewW, g_viewY},
                                   {g_viewX, g_viewY + g_viewH},
                                   {g_viewX + g_viewW, g_viewY + g_viewH}};
    for (const auto& corner : corners) {
        const int32_t fixed[2] = {corner[0] * 65536, corner[1] * 65536};
        Vec3 d;
        polyScreenToWorldDirection(fixed, d);
        for (int a = 0; a < 3; ++a) {
            // A zero component counts for both signs, so octants that meet at a corner direction
            // are all kept.
            if (d[a] >= 0.0f) {
                plus[a] = true;
            }
            if (d[a] <= 0.0f) {
                minus[a] = true;
            }
        }
    }
    if (g_to16) {
        // The device's pixel format may have come after the colour was set.
        for (int k = 0; k < kRampSize; ++k) {
            g_rampPixel[k] = static_cast<uint16_t>(d3d_PackColor(g_ramp[k][0], g_ramp[k][1], g_ramp[k][2]));
        }
        // Once the lock succeeds, the way out must pass d3d_UnlockBuffer below, so no early return
        // belongs between them.
        if (d3d_LockBuffer(0) == 0) {
            return;
        }
    }
    Vec3 forward;
    polyCameraDirectionToWorld(Vec3{0, 0, 1}, forward);

    // (+x,+y,+z), (-x,+y,+z), (+x,+y,-z), (-x,+y,-z), then the same with -y.
    for (int k = 0; k < 8; ++k) {
        const bool px = (k & 1) == 0;
        const bool pz = (k & 2) == 0;
        const bool py = k < 4;
        if (!((px ? plus[0] : minus[0]) && (py ? plus[1] : minus[1]) && (pz ? plus[2] : minus[2]))) {
            continue;
        }
        // Reseeding per octant makes its stars independent of which other octants are drawn; the
        // seeds run 11, 13 and so on to 25.
        g_state = static_cast<uint32_t>(2 * k + 11);
        for (int s = 0; s < kStarsPerOctant; ++s) {
            // 0..511 is a quarter turn, which the sign cases below rotate into the octant's own
            // quadrant of x and z.
            const int a = nextRandom() & 511;
            const int j = nextRandom() & 1023;
            const int e = py ? g_upper[j] : g_lower[j];
            const float ct = g_cos[a];
            const float st = g_sin[a];
            float P = 0.0f;
            float S = 0.0f;
            if (px && pz) {
                P = ct;
                S = st;
            } else if (!px && pz) {
                P = -st;
                S = ct;
            } else if (px && !pz) {
                P = st;
                S = -ct;
            } else {
                P = -ct;
                S = -st;
            }
            const float cphi = g_cos[e];
            const float sphi = g_sin[e];
            const Vec3 d = py ? Vec3{P * cphi, sphi, S * cphi} : Vec3{P * sphi, -cphi, S * sphi};
            // Drawn before the cone test so that each star uses three numbers; skipping it for a
            // rejected star would shift the later ones as the camera turns.
            const int c = nextRandom();
            if (vecDot(d, forward) > 0.7f) {
                g_batch[g_batchCount].direction = d;
                g_batch[g_batchCount].ramp = (c & 15) + 15;
                if (++g_batchCount == kBatch) {
                    plotBatch();
                }
            }
        }
    }
    // Flushes the last partial batch while the buffer is still locked.
    plotBatch();
    if (g_to16) {
        d3d_UnlockBuffer();
    }
    viewportInvalidate();
}
