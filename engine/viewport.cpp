// Viewports: projection from the field of view, clip and fade settings, fog and the depth buffer.
#include "engine/viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/clip.h"
#include "engine/d3d_frame.h"
#include "engine/dirty.h"
#include "engine/math.h"
#include "engine/object.h"
#include "zwk/color.h"

namespace {

// Null until viewportSetCurrent is called; the size and depth getters then answer 0 or null.
Viewport* g_current = nullptr;
// A copy, not a view: a scale or centre changed in the viewport shows here only after
// load_projection runs again.
ViewportProjection g_projection{};
uint8_t g_fog_remap[256];

void load_projection(const Viewport* v)
{
    // Adding this moves a double into the range where neighbouring values are 1 apart, so its low
    // 32 mantissa bits hold the 16.16 centre as a two's complement integer. A centre of 320 leaves
    // 20971520 there. The factor 1.5 rather than 1 keeps negative centres in the same range.
    const double magic = 1.5 * 4503599627370496.0;  // 1.5 x 2^52
    g_projection.scale_x_fixed = static_cast<double>(v->scale_x) * 65536.0;
    // Negated because screen y grows downward while camera y grows upward.
    g_projection.scale_y_fixed = -static_cast<double>(v->scale_y) * 65536.0;
    g_projection.centre_x_fixed = v->centre_x * 65536.0 + magic;
    g_projection.centre_y_fixed = v->centre_y * 65536.0 + magic;
    g_projection.scale_x = v->scale_x;
    g_projection.scale_y = -v->scale_y;
    g_projection.centre_x = static_cast<float>(v->centre_x);
    g_projection.centre_y = static_cast<float>(v->centre_y);
    polyLoadViewport(v);
}

// Scales to unit length in place; a zero vector stays as it is, which avoids a division by zero.
void normalise(float* v)
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

// Camera-space direction through a screen point of the viewport (z = 1 in front).
void screen_direction(const Viewport* v, float sx, float sy, float* out)
{
    // Inverts the projection: with scale 320 and centre 320, column 0 gives x = -1 at z = 1. A
    // zero scale, as in a viewport whose field of view is not yet set, gives 0 instead of
    // dividing.
    out[0] = v->scale_x != 0.0f ? (sx - static_cast<float>(v->centre_x)) / v->scale_x : 0.0f;
    out[1] = v->scale_y != 0.0f ? (static_cast<float>(v->centre_y) - sy) / v->scale_y : 0.0f;
    out[2] = 1.0f;
    normalise(out);
}

}  // namespace

Viewport* viewportCreateDefault()
{
    // Zeroed memory matters: viewportSetDepthBuffer frees the old depth pointers on its first
    // call, so they must start null.
    auto* v = static_cast<Viewport*>(std::calloc(1, sizeof(Viewport)));
    if (v == nullptr) {
        return nullptr;
    }
    v->far_clip = 4096.0f;
    v->fade1 = 1.0f;
    v->aspect = 1.0f;
    v->clear_colour = color_index_of_rgb555(0);
    return v;
}

Viewport* viewportNew(uint8_t* buffer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch,
                      ViewportPresentFn blit, int32_t centre_x, int32_t centre_y, float field_of_view, float aspect,
                      float near_clip, float far_clip, float fade1, float fade2)
{
    Viewport* v = viewportCreateDefault();
    if (v == nullptr) {
        return nullptr;
    }
    viewportSetBuffer(v, buffer, x, y, width, height, pitch, blit);
    v->width = std::max(width, 0);
    v->height = std::max(height, 0);
    // A failed depth allocation does not fail the creation; the viewport is returned with null
    // depth rows.
    viewportSetDepthBuffer(v, v->width, v->height);
    v->centre_x = centre_x;
    v->centre_y = centre_y;
    v->aspect = aspect;
    v->near_clip = near_clip;
    v->far_clip = far_clip;
    v->fade1 = fade1;
    v->fade2 = fade2;
    // Must follow the size, aspect and centre, since it derives the scales and side planes from
    // them and does nothing while the size is zero.
    viewportSetFieldOfView(v, field_of_view);
    return v;
}

void viewportFree(Viewport* v)
{
    if (v == nullptr) {
        return;
    }
    // Done while the pointer is still valid; the struct itself goes last because its buffer
    // pointers are read from it.
    polyForgetViewport(v);
    viewportFreeBuffers(v);
    std::free(v->depth);
    std::free(v->depth_rows);
    std::free(v);
}

void viewportSetCurrent(Viewport* v)
{
    g_current = v;
    // Null is accepted: nothing is current then, and g_projection keeps the previous viewport's
    // values.
    if (v != nullptr) {
        load_projection(v);
    }
}

Viewport* viewportGetCurrent()
{
    return g_current;
}

Object3D* viewportGetCamera(const Viewport* v)
{
    return v != nullptr ? v->camera : nullptr;
}

void viewportSetCamera(Viewport* v, Object3D* camera)
{
    if (v != nullptr) {
        v->camera = camera;
    }
}

void viewportClearCamera(Viewport* v)
{
    if (v != nullptr) {
        v->camera = nullptr;
    }
}

void viewportSetClip(Viewport* v, float near_clip, float far_clip)
{
    if (v != nullptr) {
        v->near_clip = near_clip;
        v->far_clip = far_clip;
    }
}

void viewportSetFactors(Viewport* v, float fade1, float fade2)
{
    if (v != nullptr) {
        v->fade1 = fade1;
        v->fade2 = fade2;
    }
}

// The angle spans the longer side, and a square counts as tall. The other side follows from the
// proportions, so that scale_y / scale_x equals the aspect. At 640 x 480, aspect 1 and a right
// angle, tan_x is 1, tan_y 0.75 and both scales 320. Call it again after changing size, aspect or
// centre.
void viewportSetFieldOfView(Viewport* v, float fov)
{
    if (v == nullptr || v->width <= 0 || v->height <= 0) {
        return;
    }
    const float w = static_cast<float>(v->width);
    const float h = static_cast<float>(v->height);
    const float aspect = v->aspect != 0.0f ? v->aspect : 1.0f;
    constexpr float kRightAngle = 1.5707964f;
    v->field_of_view = fov;
    if (h < w) {
        // This exact float skips std::tan, so the tangent is exactly 1 and the scale exactly half
        // the side.
        if (fov == kRightAngle) {
            v->tan_x = 1.0f;
            v->tan_y = h / aspect / w;
            v->scale_x = w * 0.5f;
        } else {
            const float t = std::tan(fov / 2.0f);
            v->tan_x = t;
            v->tan_y = h * t / aspect / w;
            v->scale_x = w / (2.0f * t);
        }
        v->scale_y = h / (2.0f * v->tan_y);
    } else {
        if (fov == kRightAngle) {
            v->tan_y = 1.0f;
            v->tan_x = w * aspect / h;
            v->scale_y = h * 0.5f;
        } else {
            const float t = std::tan(fov / 2.0f);
            v->tan_y = t;
            v->tan_x = w * aspect * t / h;
            v->scale_y = h / (2.0f * t);
        }
        v->scale_x = w / (2.0f * v->tan_x);
    }
    // Inward normal of the left edge plane: x + tan_x * z is zero along the edge and positive
    // inside. Flipping the sign of x tests the right edge. Built from the tangents alone, it takes
    // the centre to be in the middle.
    v->x_side[0] = 1.0f;
    v->x_side[1] = 0.0f;
    v->x_side[2] = v->tan_x;
    normalise(v->x_side);
    v->y_side[0] = 0.0f;
    v->y_side[1] = 1.0f;
    v->y_side[2] = v->tan_y;
    normalise(v->y_side);
    if (v == g_current) {
        load_projection(v);
    }
    // Unlike x_side and y_side, these come from rays through the real left and top edges, so they
    // follow an off-centre projection. side_x is perpendicular to the left ray: side_x[0] * x +
    // side_x[1] * z is zero on it.
    float d[3];
    screen_direction(v, 0.0f, h / 2.0f, d);
    v->side_x[0] = d[2];
    v->side_x[1] = -d[0];
    screen_direction(v, w / 2.0f, 0.0f, d);
    v->side_y[0] = d[2];
    v->side_y[1] = d[1];
}

// Replaces the buffer, so row pointers fetched earlier become invalid. A size of zero or less
// leaves the viewport without one.
void viewportSetDepthBuffer(Viewport* v, int32_t width, int32_t height)
{
    if (v == nullptr) {
        return;
    }
    std::free(v->depth);
    std::free(v->depth_rows);
    v->depth = nullptr;
    v->depth_rows = nullptr;
    v->depth_width = 0;
    v->depth_height = 0;
    if (width <= 0 || height <= 0) {
        return;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    v->depth = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
    v->depth_rows = static_cast<uint32_t**>(std::malloc(static_cast<size_t>(height) * sizeof(uint32_t*)));
    // Either allocation may have failed alone; freeing null is harmless, and both fields end null
    // so callers see no half-built buffer.
    if (v->depth == nullptr || v->depth_rows == nullptr) {
        std::free(v->depth);
        std::free(v->depth_rows);
        v->depth = nullptr;
        v->depth_rows = nullptr;
        return;
    }
    std::fill_n(v->depth, count, kDepthFar);
    for (int32_t y = 0; y < height; ++y) {
        v->depth_rows[y] = v->depth + static_cast<size_t>(y) * static_cast<size_t>(width);
    }
    v->depth_width = width;
    v->depth_height = height;
}

uint32_t* viewportGetDepthRow(int32_t y)
{
    // The bound is the depth buffer's own height, which can differ from the viewport's.
    if (g_current == nullptr || g_current->depth_rows == nullptr || y < 0 || y >= g_current->depth_height) {
        return nullptr;
    }
    return g_current->depth_rows[y];
}

uint32_t** viewportGetDepthRows()
{
    return g_current != nullptr ? g_current->depth_rows : nullptr;
}

int32_t viewportCurrentWidth()
{
    return g_current != nullptr ? g_current->width : 0;
}

int32_t viewportCurrentHeight()
{
    return g_current != nullptr ? g_current->height : 0;
}

// Colour 0 turns the device fog off, yet the fields below are stored either way and
// viewportFogValue goes on using them. Start and end are fractions of the clip range.
void viewportSetFog(Viewport* v, int32_t colour, float start, float end, float ignored, float density)
{
    (void)ignored;
    if (v == nullptr) {
        return;
    }
    if (colour != 0) {
        d3d_SetFog(1, colour, start, end, 1.0f, 1.0f - density);
    } else {
        d3d_SetFog(0, 0, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    v->fog_colour = static_cast<uint8_t>(colour);
    v->fog_start = start;
    v->fog_end = end;
    v->fog_base = 0.0f;
    v->fog_density = density;
    v->fog_slope = density;
}

// Ramps from fog_base to fog_density between the two distances. With near 0, far 4096, start 0.5,
// end 1 and density 0.8, depth 3072 gives 1024 * 0.8 / 2048 = 0.4.
float viewportFogValue(float depth)
{
    const Viewport* v = g_current;
    if (v == nullptr) {
        return 0.0f;
    }
    const float d = std::max(depth, v->near_clip);
    const float range = v->far_clip - v->near_clip;
    const float s = range * v->fog_start;
    const float e = range * v->fog_end;
    if (d < s) {
        return v->fog_base;
    }
    // The second test catches an empty or reversed range, which becomes a step to full density and
    // keeps the division below from meeting zero.
    if (d > e || !(e > s)) {
        return v->fog_density;
    }
    return (d - s) * v->fog_slope / (e - s) + v->fog_base;
}

// Rewrites the one shared table on each call, so what viewportFogRemap points at holds only the
// latest depth's blend. Without a current viewport the table is left alone.
float viewportFogBlend(float depth)
{
    const float g = viewportFogValue(depth);
    if (g_current == nullptr) {
        return g;
    }
    const uint32_t fog = color_rgb555_of_index(g_current->fog_colour);
    for (int i = 0; i < 256; ++i) {
        if (!color_is_valid(i)) {
            g_fog_remap[i] = static_cast<uint8_t>(i);
            continue;
        }
        const uint32_t c = color_rgb555_of_index(i);
        uint32_t mixed = 0;
        for (int shift : {10, 5, 0}) {
            const float a = static_cast<float>((c >> shift) & 31);
            const float b = static_cast<float>((fog >> shift) & 31);
            // Each 5-bit channel is mixed and truncated: 20 toward 31 at g = 0.25 gives 22.75,
            // stored as 22. The cap at 31 stops a channel spilling into its neighbour.
            const auto m = static_cast<uint32_t>((1.0f - g) * a + g * b);
            mixed |= std::min<uint32_t>(m, 31) << shift;
        }
        g_fog_remap[i] = color_index_of_rgb555(mixed);
    }
    return g;
}

const uint8_t* viewportFogRemap()
{
    return g_fog_remap;
}

const ViewportProjection& viewportProjection()
{
    return g_projection;
}

int viewportPixelRay(const Viewport* viewport, int x, int y, Vec3* origin, Vec3* direction)
{
    if (viewport == nullptr || viewport->camera == nullptr) {
        return 0;
    }
    // The pixel arrives in target coordinates, while the centre and size are relative to the
    // viewport's corner. On a 0 return the outputs stay untouched.
    x -= viewport->x;
    y -= viewport->y;
    if (x < 0 || y < 0 || x >= viewport->width || y >= viewport->height) {
        return 0;
    }
    const Object3D* camera = viewport->camera;
    Mat3 orientation = camera->orientation;
    *origin = camera->position;
    // Climbs to the root, turning the position by each parent's orientation before adding that
    // parent's position; the other order would rotate the parent's own offset too.
    for (const Object3D* p = camera->parent; p != nullptr; p = p->parent) {
        Mat3 combined;
        matMultiply(orientation, p->orientation, combined);
        orientation = combined;
        matTransform(*origin, p->orientation, *origin);
        vecAddTo(*origin, p->position);
    }
    const Vec3 local{viewport->scale_x != 0.0f
                         ? (static_cast<float>(x) - static_cast<float>(viewport->centre_x)) / viewport->scale_x
                         : 0.0f,
                     viewport->scale_y != 0.0f
                         ? (static_cast<float>(viewport->centre_y) - static_cast<float>(y)) / viewport->scale_y
                         : 0.0f,
                     1.0f};
    matTransform(*direction, orientation, local);
    const float length = vecLength(*direction);
    if (length > 0.0f) {
        vecScale(*direction, *direction, 1.0f / length);
    }
    return 1;
}
