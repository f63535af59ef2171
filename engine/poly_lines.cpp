// 3D lines and points for any target: clipped against the view volume in camera space, projected,
// then drawn on the device, into the locked back buffer or into the view's 8-bit buffer.
#include <cmath>

#include "engine/d3d_frame.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/raster16_internal.h"
#include "engine/raster_walk.h"
#include "zwk/color.h"

namespace {

// Moves p towards q onto the plane whose signed distances at p and q are dp and dq, carrying the
// three values kept in red, green and blue.
void moveOnto(VertexRecord& p, const VertexRecord& q, float dp, float dq)
{
    const float den = dp - dq;
    // Equal distances mean the line runs parallel to the plane: there is no crossing to divide
    // for, and p stays where it is.
    if (den == 0.0f) {
        return;
    }
    // The distance reaches zero at this share of the way to q. With dp = -1 and dq = 3, den is -4
    // and t is 0.25, so position and colour both move a quarter of the way.
    const float t = dp / den;
    p.x += (q.x - p.x) * t;
    p.y += (q.y - p.y) * t;
    p.z += (q.z - p.z) * t;
    p.red += (q.red - p.red) * t;
    p.green += (q.green - p.green) * t;
    p.blue += (q.blue - p.blue) * t;
}

uint32_t codeOf(const VertexRecord& v)
{
    return polyClipCode(v.x, v.y, v.z);
}

// Near, far, then the four sides, each only while the end's code has the plane's bit.
void clipEnd(VertexRecord& p, const VertexRecord& q)
{
    static constexpr uint32_t kOrder[6] = {kClipNear, kClipFar, kClipLeft, kClipRight, kClipTop, kClipBottom};
    uint32_t code = codeOf(p);
    for (const uint32_t bit : kOrder) {
        if ((code & bit) == 0) {
            continue;
        }
        const ClipDistanceFn distance = polyClipDistanceFor(bit);
        moveOnto(p, q, distance(p), distance(q));
        // The code is taken again after a move because the new point can lie on another side of
        // the remaining planes: a side bit seen at first may be gone once the near plane is done.
        code = codeOf(p);
    }
}

int32_t toFixed(float v)
{
    return rasterwalk::toFixed(static_cast<double>(v) + 0.5 / 65536.0);
}

ScreenPoint project(const VertexRecord& v, float* depth)
{
    // The inset depth is taken off here just as projectRecord does for polygons, so lines and
    // polygons drawn in the same pass compare on one depth scale.
    float out[3] = {0.0f, 0.0f, 0.0f};
    projectPointFloat(Vec3{v.x, v.y, v.z}, out);
    *depth = out[2] - polyDrawState().insetDepth;
    return ScreenPoint{toFixed(out[0]), toFixed(out[1]), toFixed(*depth)};
}

// The records keep the clipped camera positions and the interpolated colours; a and b are the
// projected ends in 16.16 and are filled only when clipAndProject returns true.
struct ClippedLine {
    ScreenPoint a, b;
    VertexRecord ra, rb;
    float depthA, depthB;
};

// Clips the line between records 0 and 1 carrying (red, green, blue); false when rejected or
// when the ends coincide (then depthA holds the end's depth).
bool clipAndProject(const VertexRecord& a0, const VertexRecord& b0, ClippedLine* out)
{
    // The far distance is shared state, and polyRenderObject leaves it at a limit fitted to its
    // last object. It has to be set back to the view's own before a clip code is taken.
    polySetFarDistance(polyGetView().farClip);
    out->ra = a0;
    out->rb = b0;
    out->depthA = 0.0f;
    out->depthB = 0.0f;
    if (a0.x == b0.x && a0.y == b0.y && a0.z == b0.z) {
        project(a0, &out->depthA);
        return false;
    }
    const uint32_t ca = codeOf(a0);
    const uint32_t cb = codeOf(b0);
    // A bit set in both codes means that both ends lie beyond the same plane, so nothing between
    // them can be visible.
    if ((ca & cb) != 0) {
        return false;
    }
    // Each end is clipped towards the other's original position, not its clipped one, so both
    // moves follow the same line whichever end goes first.
    if (ca != 0) {
        clipEnd(out->ra, b0);
    }
    if (cb != 0) {
        clipEnd(out->rb, a0);
    }
    // A line can pass the first test and still miss the volume, for example from beyond the left
    // side to beyond the top, cutting past the corner. After clipping, its ends share an outside
    // bit.
    if ((codeOf(out->ra) & codeOf(out->rb)) != 0) {
        return false;
    }
    out->a = project(out->ra, &out->depthA);
    out->b = project(out->rb, &out->depthB);
    return true;
}

// The records are the ones the pipeline uses for an object's points, so whatever camera position
// the slot held is overwritten.
void toRecord(VertexRecord& r, const Vec3& p)
{
    r.x = p.x;
    r.y = p.y;
    r.z = p.z;
    // Not a point of the node being drawn: transform again when it is met.
    r.cameraStamp = polyCurrentStamp() - 1;
    r.projectStamp = polyCurrentStamp() - 1;
}

// The colours are 5-bit channels in 16.16, in the order red, green, blue. The device draws the
// line where it can; otherwise it is walked pixel by pixel with a depth test of its own.
void gouraudLine16(ScreenPoint a, int32_t rgbA[3], ScreenPoint b, int32_t rgbB[3])
{
    if (d3d_CanDrawLines() != 0) {
        const PolyView& view = polyGetView();
        D3DTLVERTEX v[2];
        const ScreenPoint* ends[2] = {&a, &b};
        const int32_t* rgb[2] = {rgbA, rgbB};
        for (int i = 0; i < 2; ++i) {
            uint32_t ch[3];
            for (int c = 0; c < 3; ++c) {
                // The clamp keeps rounding at the ends from spilling into the neighbouring
                // channel. The shift widens 0..31 to 0..248, so a channel of 31 becomes 248.
                const int32_t five = rgb[i][c] >> 16;
                ch[c] = static_cast<uint32_t>(five < 0 ? 0 : (five > 31 ? 31 : five)) << 3;
            }
            v[i].sx = static_cast<float>(view.offsetX) + static_cast<float>(ends[i]->x) / 65536.0f;
            v[i].sy = static_cast<float>(view.offsetY) + static_cast<float>(ends[i]->y) / 65536.0f;
            v[i].sz = polyDeviceDepth(static_cast<float>(ends[i]->depth) / 65536.0f);
            v[i].rhw = 1.0f - v[i].sz;
            v[i].color = 0xFFu << 24 | ch[0] << 16 | ch[1] << 8 | ch[2];
            // In a transformed vertex the specular alpha is the fog factor; 0xFF leaves the line
            // unfogged.
            v[i].specular = 0xFFu << 24;
            v[i].tu = 0.0f;
            v[i].tv = 0.0f;
        }
        d3d_DrawLinesGouraud(v, 2);
        return;
    }
    // This path reads and writes depth as well as colour and locks with 1; the point functions
    // below touch colour alone and lock with 0.
    if (d3d_LockBuffer(1) == 0) {
        return;
    }
    const PolyView& view = polyGetView();
    const raster16::ScreenFormat format = raster16::screenFormat();
    rasterwalk::walkLine(a, b, rgbA, rgbB, 3, [&](int32_t px, int32_t py, int32_t depth, const int32_t* v) {
        uint16_t* pixel = raster16::pixelAt(view.offsetX + px, view.offsetY + py);
        uint16_t* z = raster16::depthAt(view.offsetX + px, view.offsetY + py);
        if (pixel == nullptr || z == nullptr) {
            return;
        }
        const float d = polyDeviceDepth(static_cast<float>(depth) / 65536.0f) * 65534.0f;
        const uint16_t z16 = static_cast<uint16_t>(d <= 0.0f ? 0.0f : (d > 65535.0f ? 65535.0f : d));
        // Smaller is nearer, and an equal depth loses, so a pixel already drawn at the same depth
        // stays.
        if (z16 >= *z) {
            return;
        }
        uint32_t ch[3];
        for (int c = 0; c < 3; ++c) {
            const int32_t five = v[c] >> 16;
            ch[c] = static_cast<uint32_t>(five < 0 ? 0 : (five > 31 ? 31 : five));
        }
        *z = z16;
        *pixel = raster16::packFive(format, ch[0], ch[1], ch[2]);
    });
    d3d_UnlockBuffer();
}

}  // namespace

// Overwrites vertex records 0 and 1. 0x10000 is an intensity of 1.0 in 16.16.
float polyDrawLine3D(const Vec3& worldA, const Vec3& worldB, int colour)
{
    VertexRecord* records = polyVertexRecords();
    Vec3 a;
    Vec3 b;
    polyWorldToCamera(worldA, a);
    polyWorldToCamera(worldB, b);
    toRecord(records[0], a);
    toRecord(records[1], b);
    return polyDrawCameraLine(colour, 0x10000);
}

// The caller must have put both camera-space ends into records 0 and 1. The result is the greater
// depth of the clipped ends, or 0 for a line outside the view; ends that coincide draw nothing but
// still give their depth.
float polyDrawCameraLine(int colour, int32_t intensity)
{
    const VertexRecord* records = polyVertexRecords();
    VertexRecord a0 = records[0];
    VertexRecord b0 = records[1];
    // The intensity travels in the red channel so that clipping carries it along with the
    // position. The work is done on copies, and the shared records keep their colours.
    a0.red = static_cast<float>(intensity);
    b0.red = static_cast<float>(intensity);
    a0.green = a0.blue = b0.green = b0.blue = 0.0f;
    ClippedLine line{};
    if (!clipAndProject(a0, b0, &line)) {
        return line.depthA;
    }
    const auto ia = static_cast<int32_t>(line.ra.red);
    const auto ib = static_cast<int32_t>(line.rb.red);
    if (d3d_IsFrameOpen() != 0) {
        polyDrawLineDevice(line.a, ia, line.b, ib, colour, 0);
    } else {
        polyDrawLine8(line.a, ia, line.b, ib, colour);
    }
    return line.depthA > line.depthB ? line.depthA : line.depthB;
}

float polyDrawCameraLineGouraud(const Vec3& cameraA, const Vec3& cameraB, int colourA, int colourB)
{
    VertexRecord* records = polyVertexRecords();
    toRecord(records[0], cameraA);
    toRecord(records[1], cameraB);
    return polyDrawGouraudLine3D(colourA, colourB);
}

float polyDrawGouraudLine3D(int colourA, int colourB)
{
    const VertexRecord* records = polyVertexRecords();
    VertexRecord a0 = records[0];
    VertexRecord b0 = records[1];
    // The palette colour is split into 5-bit channels before clipping, so the blend runs between
    // true colours and not between palette indices: 0x7C00 gives red 31, green 0, blue 0.
    const uint32_t ca = color_rgb555_of_index(colourA);
    const uint32_t cb = color_rgb555_of_index(colourB);
    a0.red = static_cast<float>((ca >> 10) & 31);
    a0.green = static_cast<float>((ca >> 5) & 31);
    a0.blue = static_cast<float>(ca & 31);
    b0.red = static_cast<float>((cb >> 10) & 31);
    b0.green = static_cast<float>((cb >> 5) & 31);
    b0.blue = static_cast<float>(cb & 31);
    ClippedLine line{};
    if (!clipAndProject(a0, b0, &line)) {
        return a0.x == b0.x && a0.y == b0.y && a0.z == b0.z ? line.depthA : 0.0f;
    }
    int32_t rgbA[3] = {toFixed(line.ra.red), toFixed(line.ra.green), toFixed(line.ra.blue)};
    int32_t rgbB[3] = {toFixed(line.rb.red), toFixed(line.rb.green), toFixed(line.rb.blue)};
    if (d3d_IsFrameOpen() != 0) {
        // The view volume has already been clipped in space; this second clip works on the
        // projected ends in place and moves their colours too. Zero means that nothing is left to
        // draw.
        if (polyClipLine2DGouraud(&line.a, &line.b, rgbA, rgbB) != 0) {
            gouraudLine16(line.a, rgbA, line.b, rgbB);
        }
    } else {
        polyDrawGouraudLineRgb8(line.a, rgbA, line.b, rgbB);
    }
    return line.depthA > line.depthB ? line.depthA : line.depthB;
}

namespace {

// Camera point, projection and pixel of a world point; false when it is outside the view volume
// or the viewport.
bool pointPixel(const Vec3& world, Vec3* camera, int32_t fixed[3], int32_t* px, int32_t* py)
{
    polyWorldToCamera(world, *camera);
    if (polyClipCode(camera->x, camera->y, camera->z) != 0) {
        return false;
    }
    // Adding 0x8000 before the shift rounds to the nearest pixel: 10.5 is 0xA8000, becomes 0xB0000
    // and gives 11.
    projectPointFixed(*camera, fixed);
    *px = (fixed[0] + 0x8000) >> 16;
    *py = (fixed[1] + 0x8000) >> 16;
    // The bounds grow before the viewport test, so a point that rounds to just outside the
    // viewport still counts in them.
    polyWidenScreenBounds(*px, *py);
    const PolyView& view = polyGetView();
    return *px >= 0 && *py >= 0 && *px < view.width && *py < view.height;
}

}  // namespace

void polyDrawPoint3D(const Vec3& worldPoint, int colour)
{
    Vec3 c;
    int32_t p[3] = {0, 0, 0};
    int32_t px = 0;
    int32_t py = 0;
    if (!pointPixel(worldPoint, &c, p, &px, &py)) {
        return;
    }
    const PolyView& view = polyGetView();
    const float fade = polyDistanceFade(c);
    // Without fade k is 1 and the colour is unchanged. A fade of 0.5 with a factor of 0 gives 0.5
    // * -0.5 + 1 = 0.75.
    const float k = fade * (view.fadeFactor2 - fade) + 1.0f;
    const auto intensity = static_cast<int32_t>(k * 65536.0f);
    const int index = colour & 0xFF;
    if (d3d_IsFrameOpen() == 0) {
        polyDrawPoint8(ScreenPoint{p[0], p[1], p[2]}, intensity, index);
        return;
    }
    const uint16_t* table = raster16::colourTable();
    if (table == nullptr) {
        return;
    }
    if (d3d_CanDrawPoints() != 0) {
        uint32_t rgb[3];
        raster16::splitPixel(table[index], raster16::screenFormat(), rgb);
        D3DTLVERTEX v{};
        v.sx = static_cast<float>(view.offsetX) + static_cast<float>(p[0]) / 65536.0f;
        v.sy = static_cast<float>(view.offsetY) + static_cast<float>(p[1]) / 65536.0f;
        v.sz = polyDeviceDepth(static_cast<float>(p[2]) / 65536.0f);
        v.rhw = 1.0f - v.sz;
        uint32_t ch[3];
        for (int i = 0; i < 3; ++i) {
            const float s = static_cast<float>(rgb[i]) * k;
            ch[i] = s <= 0.0f ? 0u : (s >= 255.0f ? 255u : static_cast<uint32_t>(s));
        }
        v.color = 0xFFu << 24 | ch[0] << 16 | ch[1] << 8 | ch[2];
        v.specular = 0xFFu << 24;
        d3d_DrawPoints(&v, 1);
        return;
    }
    if (d3d_LockBuffer(0) == 0) {
        return;
    }
    // The intensity table has 256 columns per colour, and 1.0 falls on column 65536 >> 9 = 128,
    // which leaves the upper half for brightening. The clamps keep the lookup inside the colour's
    // own row.
    int32_t column = (intensity < 0 ? 0 : intensity) >> 9;
    column = column > 255 ? 255 : column;
    uint16_t* pixel = raster16::pixelAt(view.offsetX + px, view.offsetY + py);
    if (pixel != nullptr) {
        *pixel = table[color_intensity_table()[index * 256 + column]];
    }
    d3d_UnlockBuffer();
}

void polyDrawPoint16(const Vec3& worldPoint, uint16_t pixelValue)
{
    Vec3 c;
    int32_t p[3] = {0, 0, 0};
    int32_t px = 0;
    int32_t py = 0;
    // The point is projected before the frame is checked, so the screen bounds are widened even
    // when no frame is open and nothing is drawn.
    if (!pointPixel(worldPoint, &c, p, &px, &py) || d3d_IsFrameOpen() == 0) {
        return;
    }
    if (d3d_LockBuffer(0) == 0) {
        return;
    }
    polyPutPixel16(px, py, pixelValue);
    d3d_UnlockBuffer();
}
