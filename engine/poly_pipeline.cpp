/*
 * Draws a tree of 3D objects. polyRenderObject tests the root's bounding sphere against the view
 * and sets up intensity, glow and far distance; walk then goes through the nodes, builds each
 * one's camera transform and picks the polygons to draw; processPolygon places, lights, clips,
 * projects and hands one on by render mode. A stamp advanced per node tells which shared vertex
 * records hold current points. Transform, bounds and the work polygon are file-level state, so a
 * second pass, such as the inset's, has to finish before the main one sets its own values.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/clip.h"
#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/poly.h"
#include "engine/poly_deferred.h"
#include "engine/raster.h"
#include "engine/raster_walk.h"
#include "engine/sprite.h"
#include "engine/viewport.h"
#include "zwk/color.h"
#include "zwk/debug.h"

namespace {

constexpr const char* kPolyStatus = "poly: No errors\n";

enum Routine : uint8_t { kNothing, kDepths, kOutline, kFlat, kGouraud, kTextured, kDeferred };

// Indexed by render mode, then by shading level; processPolygon clamps both to the table. The mode
// caps what a level may ask for: level 5 in mode 3 is drawn flat, and is queued only from mode 4
// on.
constexpr Routine kRoutines[7][6] = {
    {kNothing, kNothing, kNothing, kNothing, kNothing, kNothing},
    {kDepths, kDepths, kDepths, kDepths, kDepths, kDepths},
    {kDepths, kOutline, kOutline, kOutline, kOutline, kOutline},
    {kDepths, kOutline, kFlat, kFlat, kFlat, kFlat},
    {kDepths, kOutline, kFlat, kGouraud, kGouraud, kDeferred},
    {kDepths, kOutline, kFlat, kGouraud, kTextured, kDeferred},
    {kDepths, kOutline, kFlat, kGouraud, kTextured, kDeferred},
};

uint8_t g_fogFactor[256];
float g_wave[256];
bool g_waveBuilt = false;
bool g_renderingOn = true;
double g_animationTime = 0.0;
PolyVisibilityFn g_visibility = nullptr;
PolyFogAtFn g_fogAt = nullptr;

// Inset (relative view) state.
Object3D* g_insetReference = nullptr;
// The left, top, right and bottom edges of the inset on the screen.
float g_insetRect[4] = {0, 0, 0, 0};
// The radius around the object's position that the inset has to show; renderInset derives the
// camera distance from it.
float g_insetScale = 1.0f;
Object3D* g_insetRenderObject = nullptr;
bool g_insideInset = false;
// A vertex record is current for the node being drawn only while its stamp equals this one.
int32_t g_stamp = 0;
Object3D* g_current = nullptr;
Vec3 g_objectCentre = {0, 0, 0};
float g_intensity = 255.0f;
float g_glow = 0.0f;
bool g_waveOn = false;
int g_waveShift = 0;
int g_waveIndex = 0;
// The screen box and the nearest 16.16 depth of what was projected since the last resetBounds.
int32_t g_minX, g_minY, g_maxX, g_maxY, g_minDepth;
Vec3 g_cullPoint;
// walk sets the rotation and the translation below for one node, and cameraPoint applies them to
// that node's points.
Mat3 g_toCamera;
Vec3 g_toCameraT;
// One work polygon serves every draw. Its contents change with the next polygon, so a routine that
// keeps it beyond its call has to copy it.
WorkPolygon g_work;

double frameSeconds()
{
    return engineGetFrameTime();
}

// The frame's length in milliseconds; 0 without a frame clock.
int32_t frameLengthMs()
{
    const EngineClock& clock = engineImports().clock;
    if (clock.frameLength == nullptr) {
        return 0;
    }
    // The product is formed in 64 bits, because a tick count times 1000 can pass 32 bits. The
    // division rounds down.
    return static_cast<int32_t>(uint64_t{clock.frameLength()} * 1000u / clock.frameTicksPerSecond);
}

void buildWave()
{
    for (int i = 0; i < 256; ++i) {
        // The cosine is lifted to 0..2 and scaled by 1/64, so entries run from 0.03125 at 0 down
        // to 0 at 128. The offsets are fractions of a texture's size and do not go negative.
        g_wave[i] = static_cast<float>((std::cos(i * 2.0 * M_PI / 256.0) + 1.0) * 0.015625);
    }
    g_waveBuilt = true;
}

int sceneTranslucency()
{
    // Without a hook the scene is fully opaque.
    if (g_visibility == nullptr) {
        return 255;
    }
    const int level = g_visibility();
    return level < 0 ? 0 : (level > 255 ? 255 : level);
}

void resetBounds()
{
    // The limits start inside out, so the first point sets both ends of each range. If no point is
    // projected, the minimum stays above the maximum.
    g_minX = 0x7FFFFFFF;
    g_minY = 0x7FFFFFFF;
    g_maxX = static_cast<int32_t>(0x80000000u);
    g_maxY = static_cast<int32_t>(0x80000000u);
    g_minDepth = 0x7FFFFFFF;
}

// std::lround without the library call, the same for every float: every projected vertex
// passes here. The fraction left by truncating is exact, so halves are told apart exactly. The
// step is added without a branch: a vertex's fraction is as good as random, and a branch on it
// is mispredicted half the time.
long nearestLong(float x)
{
    // The negated test also sends NaN to the library call. The limit lies below 2^63, about
    // 9.2e18, so the cast that follows is always in range.
    if (!(std::fabs(x) < 4.0e18f)) {
        return std::lround(x);
    }
    const auto whole = static_cast<int64_t>(x);
    const float fraction = x - static_cast<float>(whole);
    // Halves go away from zero: 2.5 leaves 0.5 over 2 and gives 3, -2.5 leaves -0.5 over -2 and
    // gives -3.
    const auto up = static_cast<int64_t>(fraction >= 0.5f);
    const auto down = static_cast<int64_t>(fraction <= -0.5f);
    return static_cast<long>(whole + up - down);
}

void widenBounds(float x, float y)
{
    const auto px = static_cast<int32_t>(nearestLong(x));
    const auto py = static_cast<int32_t>(nearestLong(y));
    g_minX = px < g_minX ? px : g_minX;
    g_maxX = px > g_maxX ? px : g_maxX;
    g_minY = py < g_minY ? py : g_minY;
    g_maxY = py > g_maxY ? py : g_maxY;
}

void advanceStamp()
{
    g_stamp += 1;
    // Zero is stepped over, so a record whose stamp is 0 does not pass for current after an
    // advance.
    if (g_stamp == 0) {
        g_stamp = 1;
    }
    // The copy kept outside this file must follow, since the line functions date their records
    // from it.
    polySetCurrentStamp(g_stamp);
}

// Runs for every corner a polygon brings, as projectRecord does: both are inlined into the loops.
inline __attribute__((always_inline)) void cameraPoint(VertexRecord& r, const Vec3& local, const Vec3& pivot)
{
    // The pivot is the node's turning point and is taken off before the rotation. Only the camera
    // stamp is set here; the caller has to make the projection stamp stale, or an old screen
    // position would be used.
    Vec3 p = local;
    vecSubtract(p, pivot);
    Vec3 c;
    matTransform(c, g_toCamera, p);
    r.x = c.x + g_toCameraT.x;
    r.y = c.y + g_toCameraT.y;
    r.z = c.z + g_toCameraT.z;
    r.cameraStamp = g_stamp;
}

void draw(Routine routine)
{
    switch (routine) {
    case kDepths:
        polyWriteVertexDepths(&g_work);
        break;
    case kOutline:
        polyDrawOutline(&g_work);
        break;
    case kFlat:
        polyDrawFlat(&g_work);
        break;
    case kGouraud:
        polyDrawGouraud(&g_work);
        break;
    case kTextured:
        polyDrawTextured(&g_work);
        break;
    case kDeferred:
        polyQueueDeferred(&g_work);
        break;
    case kNothing:
        break;
    }
}

// Projecting also widens the screen bounds, so whether a corner counts in them depends on its
// being projected at all.
inline __attribute__((always_inline)) void projectRecord(VertexRecord& r)
{
    float out[3] = {r.screenX, r.screenY, 0.0f};
    projectPointFloat(Vec3{r.x, r.y, r.z}, out);
    r.screenX = out[0];
    r.screenY = out[1];
    // Inside the inset pass this pulls the depths forward by the offset renderInset computed;
    // otherwise the offset is normally 0.
    r.depth = out[2] - polyDrawState().insetDepth;
    r.projectStamp = g_stamp;
    widenBounds(r.screenX, r.screenY);
}

// The colour a corner brings to its lighting: the polygon's glow and the polygon lights' share.
void cornerBase(const Polygon& poly, int v, float glow, float base[3])
{
    base[0] = base[1] = base[2] = glow;
    if (poly.vertexLight != nullptr) {
        // The stored light fades with the object while the glow does not: a share of 100 at an
        // intensity of 127.5 adds 50.
        base[0] += poly.vertexLight[v].x * g_intensity / 255.0f;
        base[1] += poly.vertexLight[v].y * g_intensity / 255.0f;
        base[2] += poly.vertexLight[v].z * g_intensity / 255.0f;
    }
}

// The normal a corner is lit by: its own or the polygon's, turned round for a back face.
Vec3 cornerNormal(const Polygon& poly, int v, bool back)
{
    Vec3 normal = poly.vertexNormals != nullptr ? poly.vertexNormals[v] : poly.normal;
    if (back) {
        vecNegate(normal);
    }
    return normal;
}

// The corners of the node's next polygons, lit at once where the node's lights allow it, and
// where each gathered corner's lit colour is: a corner that brings the same inputs as the corner
// before it shares its place (a flat polygon's corners mostly do).
constexpr int kMaxGatheredCorners = 2 * kLightCornerBatch;
// The distinct inputs, lit in place by lightCornersAtOnce. g_cornerPlace below maps each gathered
// corner to its entry here, so four equal corners in a row use four places but one entry.
LightCorners g_corners;
int16_t g_cornerPlace[kMaxGatheredCorners];
int g_gathered = 0;
float g_lastInputs[8];
bool g_lastValid = false;

void startGathering()
{
    g_corners.count = 0;
    g_gathered = 0;
    g_lastValid = false;
}

// True where a polygon of the given corners may join the gathered ones.
bool gatherFits(int corners)
{
    // Counts as if no corner shared an entry, since that is known only after gathering. Neither
    // array can overrun, whatever the polygon holds.
    return g_gathered + corners <= kMaxGatheredCorners && g_corners.count + corners <= kLightCornerBatch;
}

bool flickers(int code)
{
    // The low four bits of a code select the pattern, so two codes that differ only above them
    // flicker together.
    const int pattern = code & 15;
    return pattern == 1 || pattern == 4 || pattern == 5;
}

// Gathers a polygon's corners, in the order processPolygon lights them: returns the first one's
// place in g_cornerPlace, or -1 where they must be lit one by one. A damaged area's flicker draws
// a random number per polygon, and a flickering pattern draws once per frame where a corner of a
// drawn polygon asks for it: such polygons keep their own order.
int gatherCorners(const Object3D* node, const Polygon& poly, float lightFactor)
{
    if (poly.brokenArea != 0 && (poly.flags & kPolyHashes) == 0) {
        return -1;
    }
    const int count = poly.vertexCount < kMaxWorkVertices ? poly.vertexCount : kMaxWorkVertices;
    const bool back = (poly.flags & 0x80000000u) != 0;
    // These two values are the undo point: if the polygon turns out unfit halfway, both counts
    // return to them.
    const int first = g_gathered;
    const int firstPlace = g_corners.count;
    const int startCode = poly.vertexCodes != nullptr ? poly.vertexCodes[0] : 0;
    int code = startCode;
    float modulation = lightModulationOf(code);
    const float glow = g_glow + poly.luminosity;
    const float diffuse = lightFactor * poly.diffuse;
    for (int k = 0; k < count; ++k) {
        const int v = back ? count - 1 - k : k;
        // Only points below the loaded count take a code of their own; the others keep the code of
        // the corner before them, as in processPolygon.
        if (poly.pointIndices[v] < node->loadedPointCount && poly.vertexCodes != nullptr &&
            poly.vertexCodes[v] != code) {
            code = poly.vertexCodes[v];
            // processPolygon reads the first corner's pattern before it clips, but the others only
            // once the polygon has passed the clip test. Asking for a different flickering pattern
            // here could draw a random number for a polygon that is then rejected.
            if (flickers(code) && (code & 15) != (startCode & 15)) {
                g_gathered = first;
                g_corners.count = firstPlace;
                // The last inputs may belong to an entry just dropped, so the next corner must not
                // share it.
                g_lastValid = false;
                return -1;
            }
            modulation = lightModulationOf(code);
        }
        float base[3];
        cornerBase(poly, v, glow, base);
        const Vec3 normal = cornerNormal(poly, v, back);
        const float inputs[8] = {normal.x, normal.y, normal.z, diffuse, modulation, base[0], base[1], base[2]};
        // The comparison is of bits, so 0.0 and -0.0 count as different. That costs an extra entry
        // but cannot change a colour.
        if (!g_lastValid || std::memcmp(inputs, g_lastInputs, sizeof inputs) != 0) {
            const int c = g_corners.count++;
            g_corners.nx[c] = normal.x;
            g_corners.ny[c] = normal.y;
            g_corners.nz[c] = normal.z;
            g_corners.diffuse[c] = diffuse;
            g_corners.modulation[c] = modulation;
            g_corners.red[c] = base[0];
            g_corners.green[c] = base[1];
            g_corners.blue[c] = base[2];
            std::memcpy(g_lastInputs, inputs, sizeof inputs);
            g_lastValid = true;
        }
        g_cornerPlace[g_gathered++] = static_cast<int16_t>(g_corners.count - 1);
    }
    return first;
}

// objIsPolygonHidden, asked only of a polygon that a destroyed area could hide.
bool polygonHidden(const Object3D* node, const Polygon& p, int index)
{
    // Two cheap tests settle the common case of an intact polygon without the call.
    if ((p.fixedMask & node->destroyedAreas) == 0 && p.brokenArea == 0) {
        return false;
    }
    return objIsPolygonHidden(node, index) != 0;
}

// A polygon's corner arrays are allocations of their own: the gathering fetches them a few
// polygons ahead.
constexpr int kPolygonsAhead = 3;
inline __attribute__((always_inline)) void fetchCornerArrays(const Polygon& p)
{
    // A null pointer needs no test, as a prefetch of an invalid address does not fault.
    __builtin_prefetch(p.vertexCodes);
    __builtin_prefetch(p.vertexLight);
    __builtin_prefetch(p.vertexNormals);
}

// Selects the modulation code the corners' pass selects last, where it was not run.
void leaveModulation(const Object3D* node, const Polygon& poly, int count, bool back)
{
    // The selected code is state that outlives the polygon. The search runs back from the last
    // corner to the last one with a loaded point, because that is the selection the one-by-one
    // pass would have left.
    for (int k = count - 1; k >= 0 && poly.vertexCodes != nullptr; --k) {
        const int v = back ? count - 1 - k : k;
        if (poly.pointIndices[v] < node->loadedPointCount) {
            lightSelectModulation(poly.vertexCodes[v]);
            break;
        }
    }
}

// Transforms, lights, clips, projects and draws one polygon. Dilating polygons get their scaled
// points in free records so the node's shared points stay as they are.
void processPolygon(Object3D* root, Object3D* node, int index, uint32_t flags, float lightFactor, int litCorner = -1)
{
    // litCorner is the polygon's first place in g_cornerPlace, or -1 to light its corners here.
    Polygon& poly = node->polygons[index];
    VertexRecord* records = polyVertexRecords();
    PolyDrawState& st = polyDrawState();
    const int count = poly.vertexCount < kMaxWorkVertices ? poly.vertexCount : kMaxWorkVertices;
    const bool back = (poly.flags & 0x80000000u) != 0;
    const bool dilating = (poly.flags & kPolyDilating) != 0;
    const float factor = dilating ? engineRandomFloat(0.875f) + 0.125f : 1.0f;
    // Records from pointCount on belong to no point. Dilated corners take them first and the
    // clipper continues after them; walk refuses nodes that would leave too few.
    int32_t nextFree = node->pointCount;

    g_work.source = &poly;
    g_work.flags = poly.flags;
    g_work.colourIndex = static_cast<uint8_t>(poly.colour);
    g_work.count = 0;
    uint32_t orCode = 0;
    uint32_t andCode = 0xFFFFFFFFu;
    lightSelectModulation(poly.vertexCodes != nullptr ? poly.vertexCodes[0] : 0);
    float intensity = lightModulation() * g_intensity;
    float glow = g_glow + poly.luminosity;
    if (poly.brokenArea != 0 && (poly.flags & kPolyHashes) == 0) {
        // A damaged area flickers.
        const float r = engineRandomFloat(1.0f);
        intensity *= r;
        glow *= r;
    }
    const auto packed = static_cast<uint32_t>(intensity <= 0.0f ? 0 : (intensity >= 255.0f ? 255 : intensity));
    // Translucency goes into the top byte and the same grey into the other three: 255 and an
    // intensity of 128 give 0xFF808080.
    st.packedColour = static_cast<uint32_t>(st.translucency & 0xFF) << 24 | packed << 16 | packed << 8 | packed;
    const float texWidth = static_cast<float>(poly.texWidthMask + 1);
    const float texHeight = static_cast<float>(poly.texHeightMask + 1);
    // Each step of the index halves the wave: 0 gives 1, 3 gives 0.125.
    const float amplitude = g_waveOn ? std::ldexp(1.0f, -g_waveIndex) : 0.0f;
    const uint32_t sceneCounter = d3d_SceneCounter();
    // The corners are placed and clip-coded first: a polygon wholly outside one side of the view
    // is neither lit nor textured.
    for (int k = 0; k < count; ++k) {
        // A back face is taken in reverse corner order, so that its winding on the screen matches
        // that of a front face.
        const int v = back ? count - 1 - k : k;
        const int point = poly.pointIndices[v];
        int32_t slot = point;
        if (dilating) {
            // A dilated corner gets a new record each time, even for a point used before, because
            // its position belongs to this polygon alone.
            slot = nextFree++;
            Vec3 scaled = node->points[point];
            vecSubtract(scaled, poly.centre);
            vecScale(scaled, scaled, factor);
            vecAddTo(scaled, poly.centre);
            cameraPoint(records[slot], scaled, node->pivot);
            records[slot].projectStamp = g_stamp - 1;
        } else if (records[slot].cameraStamp != g_stamp) {
            cameraPoint(records[slot], node->points[point], node->pivot);
            // The camera position has changed, so the screen position is marked stale and
            // projectRecord will run for it.
            records[slot].projectStamp = g_stamp - 1;
        }
        VertexRecord& r = records[slot];
        r.clipCode = (flags & kRenderNoClip) != 0 ? 0 : polyClipCode(r.x, r.y, r.z);
        orCode |= r.clipCode;
        andCode &= r.clipCode;
        g_work.vertices[g_work.count++] = slot;
    }
    if ((flags & kRenderNoClip) == 0) {
        // Bits 25 to 30 are replaced by the planes that some corner lies beyond. Bit 31, the
        // facing that walk has just decided, is kept.
        poly.flags = (poly.flags & 0x81FFFFFFu) | (orCode & kClipAll);
        // A bit common to all corners puts the polygon wholly outside one plane. It leaves bounds
        // and least depth alone, but the modulation selection must still end as if its corners had
        // been lit.
        if (andCode != 0) {
            leaveModulation(node, poly, count, back);
            return;
        }
    } else {
        poly.flags &= 0x81FFFFFFu;
    }
    lightStartPolygon();
    for (int k = 0; k < count; ++k) {
        const int v = back ? count - 1 - k : k;
        const int point = poly.pointIndices[v];
        VertexRecord& r = records[g_work.vertices[k]];
        // Three factors multiply: the point's own alpha (1 where the node has none), the polygon's
        // and the node's visibility.
        r.alpha = (node->pointAlpha != nullptr ? node->pointAlpha[point] : 1.0f) * poly.alpha * node->visibility;
        if (litCorner >= 0) {
            const int place = g_cornerPlace[litCorner + k];
            r.red = g_corners.red[place];
            r.green = g_corners.green[place];
            r.blue = g_corners.blue[place];
        } else {
            if (point < node->loadedPointCount && poly.vertexCodes != nullptr) {
                lightSelectModulation(poly.vertexCodes[v]);
            }
            float base[3];
            cornerBase(poly, v, glow, base);
            // An unlit render keeps the base colour, so glow and stored polygon light still show.
            float light[3] = {base[0], base[1], base[2]};
            if ((flags & kRenderUnlit) == 0) {
                lightAtVertex(node->points[point], cornerNormal(poly, v, back), node, lightFactor * poly.diffuse,
                              poly.specular, base, light);
            }
            r.red = light[0];
            r.green = light[1];
            r.blue = light[2];
        }
        if (poly.texCoords != nullptr) {
            float u = static_cast<float>(g_animationTime) * poly.uScroll + poly.texCoords[v * 2];
            float w = static_cast<float>(g_animationTime) * poly.vScroll + poly.texCoords[v * 2 + 1];
            if (g_waveOn) {
                // Unsigned: the scene counter only grows.
                const uint32_t wave =
                    (((static_cast<uint32_t>(static_cast<int32_t>(u)) + sceneCounter) * 27u) >> g_waveShift) +
                    static_cast<uint32_t>(static_cast<int32_t>(w)) * 25u;
                // The table lookup for the second axis is 64 entries ahead, a quarter of a turn,
                // so the two offsets do not rise and fall together. A texture 64 wide at amplitude
                // 1 shifts by at most 64 * 0.03125 = 2 texels.
                u += texWidth * g_wave[wave & 255u] * amplitude;
                w += texHeight * g_wave[(wave + 64u) & 255u] * amplitude;
            }
            r.u = u;
            r.v = w;
        }
    }
    lightEndPolygon();
    if (litCorner >= 0) {
        leaveModulation(node, poly, count, back);
    }
    if (orCode != 0 && (flags & kRenderNoClip) == 0) {
        const int textured = poly.texCoords != nullptr ? 1 : 0;
        // The clipper makes new corners in free records and must start after those the dilated
        // points have taken.
        polySetNextFreeRecord(nextFree);
        // Depth is clipped before any corner is projected or cut at the sides, so that what gets
        // projected lies in front of the near plane.
        for (const uint32_t bit : {kClipFar, kClipNear}) {
            if ((orCode & bit) != 0) {
                polyClipPolygon(&g_work, polyClipDistanceFor(bit), textured);
            }
        }
        // With this flag the polygon is projected between the two clips, so the bounds include
        // what the sides will cut off. The stamp keeps corners that survive from being projected
        // again below.
        if ((flags & kRenderBoundsUnclipped) != 0) {
            for (int k = 0; k < g_work.count; ++k) {
                VertexRecord& r = records[g_work.vertices[k]];
                if (r.projectStamp != g_stamp) {
                    projectRecord(r);
                }
            }
        }
        for (const uint32_t bit : {kClipLeft, kClipRight, kClipTop, kClipBottom}) {
            if ((orCode & bit) != 0) {
                polyClipPolygon(&g_work, polyClipDistanceFor(bit), textured);
            }
        }
    }
    float minDepth = 32767.0f;
    for (int k = 0; k < g_work.count; ++k) {
        VertexRecord& r = records[g_work.vertices[k]];
        if (r.projectStamp != g_stamp) {
            projectRecord(r);
        }
        // The depth is overwritten in the shared record, after projection; the other polygons
        // using the point get the same value.
        if ((flags & kRenderFarthest) != 0) {
            r.depth = 32767.0f;
        }
        minDepth = r.depth < minDepth ? r.depth : minDepth;
    }
    g_work.shading = poly.shading;
    g_work.minDepth = minDepth;
    const int32_t fixedDepth = rasterwalk::toFixed(minDepth);
    g_minDepth = fixedDepth < g_minDepth ? fixedDepth : g_minDepth;
    // The test stands after the projection on purpose of order: a marked or hidden object, or one
    // met while rendering is off, still yields bounds and least depth. Fewer than three corners
    // are left when clipping has used the polygon up.
    if ((root->flags & (kObjMark | kObjAllHidden)) != 0 || g_work.count < 3 || !g_renderingOn) {
        return;
    }
    int level = poly.shading < 0 ? 0 : (poly.shading > 5 ? 5 : poly.shading);
    if ((flags & kRenderDeferAll) != 0) {
        level = 5;
    }
    // This comes after the deferral, so an empty polygon is never queued, not even when everything
    // else is.
    if ((poly.flags & kPolyEmpty) != 0 && level > 4) {
        level = 4;
    }
    int mode = polyGetRenderMode();
    mode = mode < 0 ? 0 : (mode > 6 ? 6 : mode);
    draw(kRoutines[mode][level]);
}

// R and T take the parent's frame to camera space, and parentOrigin is the point of that frame
// which T places. The light factor is handed down, and a node overrides it only with a value other
// than 1.
void walk(Object3D* root, Object3D* node, const Mat3& R, const Vec3& T, const Vec3& parentOrigin, float lightFactor,
          uint32_t flags)
{
    const Mat3& view = *polyGetViewMatrix();
    const Vec3& camera = *polyGetCameraPosition();
    for (; node != nullptr; node = node->nextSibling) {
        const float factor = node->lightFactor != 1.0f ? node->lightFactor : lightFactor;
        polyDrawState().translucency = sceneTranslucency();
        if ((node->flags & kObjNameDigits) != 0) {
            polySetTextureWave(node->nameDigitX, node->nameDigitY);
        } else {
            polyClearTextureWave();
        }
        Mat3 N;
        matMultiply(node->orientation, R, N);
        // The node's origin in camera space and in the world.
        Vec3 rel = node->position;
        // The centre is R * (position - parentOrigin) + T, and serves to place the children.
        vecSubtract(rel, parentOrigin);
        Vec3 centre;
        matTransform(centre, R, rel);
        vecAddTo(centre, T);
        Vec3 worldPos;
        objPointToWorld(worldPos, node, node->pivot);
        // The object that carries the camera is not drawn itself, but its children are still
        // visited below.
        if (node != polyGetView().camera) {
            Vec3 axis;
            polyGetViewAxis(axis);
            Vec3 fromCull = worldPos;
            vecSubtract(fromCull, g_cullPoint);
            // The cull point lies one root radius behind the camera, so a node slightly behind the
            // viewer is kept because its polygons may reach into view. A node culled here does not
            // stop its children.
            if ((flags & kRenderNoCull) != 0 || vecDot(fromCull, axis) > 0.0f) {
                // Dilated corners and the clipper need records beyond the node's points; four
                // times the largest polygon is held back for them.
                if (node->pointCount > kMaxVertexRecords - kMaxWorkVertices * 4) {
                    debug_print("polyRenderObject: %d points are more than one node can draw\n", node->pointCount);
                } else {
                    Vec3 cameraLocal;
                    // With the camera brought into the node's own space, the facing test can use
                    // stored points and normals untransformed.
                    objPointToLocal(cameraLocal, node, camera);
                    Vec3 toCam = worldPos;
                    vecSubtract(toCam, camera);
                    matTransform(g_toCameraT, view, toCam);
                    g_toCamera = N;
                    // The new stamp makes the records of the previous node stale at once, without
                    // touching them.
                    advanceStamp();
                    // Marks the polygon facing away or not; true where it is drawn.
                    const auto drawn = [&](int i) {
                        Polygon& p = node->polygons[i];
                        if ((p.flags & kPolyExcluded) != 0 || polygonHidden(node, p, i) || p.vertexCount < 1) {
                            return false;
                        }
                        Vec3 toCamera = cameraLocal;
                        vecSubtract(toCamera, node->points[p.pointIndices[0]]);
                        // The sign tells which side the camera is on: with a normal of (0, 0, 1)
                        // and the camera 5 below the corner the product is -5, a back face.
                        // Exactly edge-on counts as front.
                        if (vecDot(toCamera, p.normal) < 0.0f) {
                            p.flags |= 0x80000000u;
                        } else {
                            p.flags &= ~0x80000000u;
                        }
                        return (p.flags & 0x80000000u) == 0 || (p.flags & (kPolyDoubleSided | 0x08)) != 0;
                    };
                    // The lights are brought into the frame of a node that draws a polygon.
                    int first = 0;
                    // A node with nothing to draw ends here and spares the work of converting the
                    // lights.
                    while (first < node->polygonCount && !drawn(first)) {
                        ++first;
                    }
                    if (first < node->polygonCount) {
                        const int litAtOnce = lightsToObjectFrame(node);
                        if ((flags & kRenderUnlit) != 0 || litAtOnce == 0) {
                            for (int i = first; i < node->polygonCount; ++i) {
                                // The first polygon has been tested already, so the test is not
                                // repeated for it.
                                if (i == first || drawn(i)) {
                                    processPolygon(root, node, i, flags, factor);
                                }
                            }
                        } else {
                            // Directional lights alone: the corners of the next polygons drawn are
                            // lit at once, then the polygons are drawn in their order.
                            static int queued[kMaxGatheredCorners];
                            // Static storage keeps these arrays off the stack of a recursive
                            // function. The levels can share them because a node is finished with
                            // them before its children are walked.
                            static int litCorner[kMaxGatheredCorners];
                            int i = first;
                            while (i < node->polygonCount) {
                                int n = 0;
                                startGathering();
                                // The limit on n is needed besides gatherFits, because a polygon
                                // that must be lit alone is queued without adding any corner.
                                for (; i < node->polygonCount && n < kMaxGatheredCorners; ++i) {
                                    const Polygon& p = node->polygons[i];
                                    if (i + kPolygonsAhead < node->polygonCount) {
                                        fetchCornerArrays(node->polygons[i + kPolygonsAhead]);
                                    }
                                    // A polygon that does not fit opens the next batch. An empty
                                    // batch must therefore hold the largest polygon, so
                                    // kLightCornerBatch may not fall below kMaxWorkVertices, or i
                                    // would stop advancing.
                                    if (!gatherFits(std::min<int>(p.vertexCount, kMaxWorkVertices))) {
                                        break;
                                    }
                                    if (i == first || drawn(i)) {
                                        queued[n] = i;
                                        litCorner[n++] = gatherCorners(node, p, factor);
                                    }
                                }
                                // The lighting has to run before the draws, which read the colours
                                // by place. The next startGathering discards them, so the whole
                                // batch is drawn first.
                                lightCornersAtOnce(g_corners);
                                for (int q = 0; q < n; ++q) {
                                    processPolygon(root, node, queued[q], flags, factor, litCorner[q]);
                                }
                            }
                        }
                    }
                }
            }
        }
        // The wave belongs to this node alone; what is drawn after it must not inherit it.
        polyClearTextureWave();
        if (node->firstChild != nullptr) {
            // Children are placed in this node's frame: origin at its pivot.
            Vec3 pivotCam;
            Vec3 pivotOffset = node->pivot;
            matTransform(pivotCam, N, pivotOffset);
            Vec3 childT = centre;
            // A child at p then lands at centre + N * (p - pivot), the same rule by which
            // cameraPoint places this node's points.
            vecSubtract(childT, pivotCam);
            walk(root, node->firstChild, N, childT, Vec3{0, 0, 0}, factor, flags);
        }
        // The loop follows siblings, but those of the root are other objects and not part of this
        // tree.
        if (node == root) {
            break;
        }
    }
}

}  // namespace

int polyInit()
{
    for (int k = 0; k < 256; ++k) {
        g_fogFactor[k] = static_cast<uint8_t>(2 * k < 255 ? 2 * k : 255);
    }
    // The wave table does not depend on any setting and is kept over a later polyInit.
    if (!g_waveBuilt) {
        buildWave();
    }
    g_renderingOn = true;
    g_waveOn = false;
    g_insetReference = nullptr;
    g_insetRenderObject = nullptr;
    g_insideInset = false;
    polyDrawState() = PolyDrawState{255, 0xFFFFFFFFu, 0, 0.0f, 0.0f, 0.0f};
    polyResetTranslucentQueue();
    polyResetOverlayQueue();
    spriteDrawMode();
    // From here on the sprite layer queues through viewportQueueSprite, so both queues are emptied
    // first; polyExit takes the function out again.
    spriteSetQueueFunction(viewportQueueSprite);
    resetBounds();
    return 1;
}

void polyExit()
{
    polyFreeDeferredQueues();
    spriteSetQueueFunction(nullptr);
    spriteDrawMode();
}
const char* polyGetErrorText()
{
    return kPolyStatus;
}

namespace {

// A view matrix whose viewing axis is d, keeping the old up axis as far as it can.
void viewAlong(Mat3& view, const Vec3& d)
{
    // The rows of the matrix are the right, up and viewing axes, and d must have unit length. With
    // up = (0, 1, 0) and d = (0, 0, 1) the cross products give x = (1, 0, 0) and y = (0, 1, 0).
    Vec3 up{view.m[1][0], view.m[1][1], view.m[1][2]};
    // Within about 2.6 degrees of the viewing axis the old up axis gives a cross product close to
    // zero, so the old right axis stands in for it.
    if (std::fabs(vecDot(up, d)) > 0.999f) {
        up = Vec3{view.m[0][0], view.m[0][1], view.m[0][2]};
    }
    Vec3 x{up.y * d.z - up.z * d.y, up.z * d.x - up.x * d.z, up.x * d.y - up.y * d.x};
    vec3fNormalize(&x.x);
    const Vec3 y{d.y * x.z - d.z * x.y, d.z * x.x - d.x * x.z, d.x * x.y - d.y * x.x};
    view.m[0][0] = x.x;
    view.m[0][1] = x.y;
    view.m[0][2] = x.z;
    view.m[1][0] = y.x;
    view.m[1][1] = y.y;
    view.m[1][2] = y.z;
    view.m[2][0] = d.x;
    view.m[2][1] = d.y;
    view.m[2][2] = d.z;
}

// Draws the object a second time into the inset rectangle, seen from the reference object's side.
void renderInset(Object3D* object, uint32_t flags)
{
    const PolyView& view = polyGetView();
    PolyDrawState& st = polyDrawState();
    Vec3 d = object->position;
    vecSubtract(d, g_insetReference->position);
    // Two objects at the same position give no direction to look along, so no inset is drawn.
    if (vec3fNormalize(&d.x) == 0.0f) {
        return;
    }
    const Mat3 savedView = *polyGetViewMatrix();
    const Vec3 savedCamera = *polyGetCameraPosition();
    Mat3 view2 = savedView;
    viewAlong(view2, d);
    const float w = g_insetRect[2] - g_insetRect[0];
    const float h = g_insetRect[3] - g_insetRect[1];
    // At this distance a radius of g_insetScale spans half the rectangle: 2 * 10 * 320 / 160 = 40
    // for a scale of 10, and 10 * 320 / 40 = 80 pixels is half of 160. Taking the greater distance
    // makes it fit both ways.
    const float dx = w != 0.0f ? 2.0f * g_insetScale * view.scaleX / w : 0.0f;
    const float dy = h != 0.0f ? 2.0f * g_insetScale * view.scaleY / h : 0.0f;
    const float dist = dx > dy ? dx : dy;
    Vec3 camera = object->position;
    Vec3 back;
    vecScale(back, d, dist);
    vecSubtract(camera, back);
    polySetCameraState(view2, camera);
    float projected[3] = {0.0f, 0.0f, 0.0f};
    // The projected depth of a point g_insetScale in front of the object becomes the zero of the
    // pass, which brings the inset's depths to the front.
    projectPointFloat(Vec3{0.0f, 0.0f, dist - g_insetScale}, projected);
    st.insetDepth = projected[2];
    // The shift from the view's centre to the rectangle's: edges at 400 and 560 with a centre of
    // 320 give 400 + 80 - 320 = 160.
    st.insetX = g_insetRect[0] + w / 2.0f - view.centreX;
    st.insetY = g_insetRect[1] + h / 2.0f - view.centreY;
    Object3D* reference = g_insetReference;
    // The pass calls polyRenderObject again. Clearing the reference and setting the flag keep that
    // call from starting another inset and from asking for fog a second time.
    g_insetReference = nullptr;
    g_insideInset = true;
    st.insetPass = 1;
    // The render object takes the first child's place in the tree for the pass.
    Object3D* child = object->firstChild;
    Object3D* stand = g_insetRenderObject;
    const bool swap = child != nullptr && stand != nullptr && stand != child;
    Object3D* standParent = swap ? stand->parent : nullptr;
    Object3D* standSibling = swap ? stand->nextSibling : nullptr;
    if (swap) {
        stand->parent = object;
        stand->nextSibling = child->nextSibling;
        object->firstChild = stand;
    }
    // Sets bits 5 and 7, drops bit 8 and passes the rest on: 0x301 becomes 0x2A1.
    polyRenderObject(object, (flags & 0xFFu) | 0xA0u | (flags & ~0x1FFu));
    if (swap) {
        object->firstChild = child;
        stand->parent = standParent;
        stand->nextSibling = standSibling;
    }
    polySetCameraState(savedView, savedCamera);
    g_insetReference = reference;
    g_insideInset = false;
    st.insetPass = 0;
    st.insetX = 0.0f;
    st.insetY = 0.0f;
    st.insetDepth = 0.0f;
    g_current = object;
}

// The length of a side plane's normal (tangent, 1), kept while the view's tangent stays.
struct SideLength {
    // The starting pair is already valid, since a tangent of 0 gives a length of 1. A tangent of
    // 0.75 gives 1.25.
    float tangent = 0.0f;
    float length = 1.0f;
};
SideLength g_sideX;
SideLength g_sideY;

float sideLength(SideLength& side, float tangent)
{
    if (std::memcmp(&side.tangent, &tangent, sizeof tangent) != 0) {
        side.tangent = tangent;
        side.length = std::sqrt(1.0f + tangent * tangent);
    }
    return side.length;
}

}  // namespace

float polyRenderObject(Object3D* object, uint32_t renderFlags)
{
    resetBounds();
    // Wrapping at 256 seconds keeps the number small, so scrolled texture coordinates retain their
    // fraction as floats.
    g_animationTime = std::fmod(frameSeconds(), 256.0);
    g_current = object;
    if (object != nullptr && !g_insideInset && g_fogAt != nullptr) {
        g_fogAt(object->position);
    }
    const PolyView& view = polyGetView();
    // Only the root of a tree may be passed in; a child gives -1, as do a radius of 0 and a view
    // without a camera.
    if (object == nullptr || view.camera == nullptr || object->radius == 0.0f || object->parent != nullptr) {
        return -1.0f;
    }
    g_intensity = 255.0f;
    if ((object->flags & kObjFading) != 0 && object->fadeTotal != 0) {
        const float left = static_cast<float>(object->tag) / static_cast<float>(object->fadeTotal);
        // The light is gone when a third of the time is left. With the full time left f is
        // 0.666667 and the factor 1; with half left f is about 0.1667, a quarter of that, or 63.75
        // before the light pattern is applied.
        float f = 0.666667f - (1.0f - left);
        f = f < 0.0f ? 0.0f : f;
        g_intensity = lightPatternValue(1) * f / 0.666667f * 255.0f;
        object->tag -= frameLengthMs();
    }
    if (g_insetReference != nullptr && !g_insideInset) {
        renderInset(object, renderFlags);
    }
    // The inset pass has widened the bounds with its own corners, so they start afresh for the
    // main pass.
    resetBounds();
    if ((renderFlags & kRenderInsetOnly) != 0) {
        return 0.0f;
    }
    // The list ends with a null pointer. The lights move with the object before anything of it is
    // lit.
    if (object->lights != nullptr) {
        for (Light** light = object->lights; *light != nullptr; ++light) {
            lightSetPosition(*light, object->position);
        }
    }
    g_glow = object->ownerWord;
    const Vec3& camera = *polyGetCameraPosition();
    Vec3 axis;
    polyGetViewAxis(axis);
    const float r = object->radius;
    g_cullPoint = camera;
    Vec3 back;
    vecScale(back, axis, r);
    vecSubtract(g_cullPoint, back);
    Vec3 c;
    polyWorldToCamera(object->position, c);
    g_objectCentre = c;
    const float scale = view.scaleX > view.scaleY ? view.scaleX : view.scaleY;
    // At this distance the radius projects to one unit: a scale of 320 and a radius of 2 give 640.
    // The clip functions take it as the far plane until it is set again.
    const float far = scale * r;
    polySetFarDistance(far);
    const float lenX = sideLength(g_sideX, view.tanX);
    const float lenY = sideLength(g_sideY, view.tanY);
    // Signed distances of the centre inside each side plane.
    const float inLeft = (c.z * view.tanX + c.x) / lenX;
    // For a tangent of 0.75, z = 10 and x = 5 this is (7.5 - 5) / 1.25 = 2. A radius of 3 then
    // crosses the right side: the object is neither rejected nor free of clipping.
    const float inRight = (c.z * view.tanX - c.x) / lenX;
    const float inTop = (c.z * view.tanY - c.y) / lenY;
    const float inBottom = (c.z * view.tanY + c.y) / lenY;
    if ((renderFlags & kRenderNoCull) == 0) {
        if (c.z < view.nearClip - r || inLeft < -r || inRight < -r || inTop < -r || inBottom < -r) {
            return -1.0f;
        }
        // An object smaller than a pixel is not walked. Its bounds shrink to the single pixel of
        // its centre, so the caller still learns where it is and how deep.
        if (c.z > far && scale * r / c.z < 1.0f) {
            int32_t p[3] = {0, 0, 0};
            projectPointFixed(c, p);
            g_minX = g_maxX = (p[0] + 0x8000) >> 16;
            g_minY = g_maxY = (p[1] + 0x8000) >> 16;
            g_minDepth = p[2];
            return c.z;
        }
    }
    // Only a viewport that is still current is read (a freed one is never current).
    const Viewport* current = viewportGetCurrent();
    if (view.viewport != nullptr && view.viewport == current && current->fog_colour != 0) {
        viewportFogBlend(c.z - r);
    }
    uint32_t flags = renderFlags;
    // A sphere wholly inside lets every polygon of the tree skip clipping. The radius must
    // therefore enclose the children as well, or their corners would be projected unclipped.
    if (c.z - r >= view.nearClip && inLeft >= r && inRight >= r && inTop >= r && inBottom >= r && c.z + r <= far) {
        flags |= kRenderNoClip;
    }
    // The root's parent frame is the world, seen from the camera.
    Vec3 T;
    Vec3 negCam = camera;
    vecNegate(negCam);
    matTransform(T, *polyGetViewMatrix(), negCam);
    walk(object, object, *polyGetViewMatrix(), T, Vec3{0, 0, 0}, object->lightFactor, flags);
    return c.z;
}

Object3D* polyGetCurrentObject()
{
    return g_current;
}
void polyGetObjectCameraPosition(Vec3& out)
{
    out = g_objectCentre;
}

// The box is one pixel larger on each side than what was projected. After a render that projected
// nothing, the minimum is still greater than the maximum.
void polyGetLastScreenBounds(int32_t* minX, int32_t* minY, int32_t* maxX, int32_t* maxY)
{
    *minX = g_minX - 1;
    *minY = g_minY - 1;
    *maxX = g_maxX + 1;
    *maxY = g_maxY + 1;
}

int32_t polyGetLastMinDepth()
{
    return g_minDepth;
}

void polySetTextureWave(int shift, int amplitudeIndex)
{
    g_waveOn = true;
    // The mask keeps the shift valid for the 32-bit wave value. The clamp below limits the
    // amplitude to between 1 and 1/512.
    g_waveShift = shift & 31;
    g_waveIndex = amplitudeIndex < 0 ? 0 : (amplitudeIndex > 9 ? 9 : amplitudeIndex);
}

void polyClearTextureWave()
{
    g_waveOn = false;
}

void polyGetTextureWave(int* shift, int* amplitudeIndex)
{
    *shift = g_waveOn ? g_waveShift : -1;
    *amplitudeIndex = g_waveOn ? g_waveIndex : -1;
}

int polyIsRenderingOn()
{
    return g_renderingOn ? 1 : 0;
}
void polyRenderingOn()
{
    g_renderingOn = true;
}
void polyRenderingOff()
{
    g_renderingOn = false;
}

int polyToggleRendering()
{
    g_renderingOn = !g_renderingOn;
    // The result is 1 when this call has switched rendering off, the reverse of what
    // polyIsRenderingOn reports.
    return g_renderingOn ? 0 : 1;
}

void polyGetInsetOffsets(float* x, float* y, float* depth)
{
    const PolyDrawState& st = polyDrawState();
    *x = st.insetX;
    *y = st.insetY;
    *depth = st.insetDepth;
}

// The offsets do not outlast an inset pass, as renderInset sets all three to 0 when it ends.
void polySetInsetOffsets(float x, float y, float depth)
{
    PolyDrawState& st = polyDrawState();
    st.insetX = x;
    st.insetY = y;
    st.insetDepth = depth;
}

void polySetRelativeView(Object3D* reference, float x0, float y0, float x1, float y1, float scale)
{
    // The pointer is kept and read by each later polyRenderObject, so it must be cleared before
    // the reference object is freed.
    g_insetReference = reference;
    g_insetRect[0] = x0;
    g_insetRect[1] = y0;
    g_insetRect[2] = x1;
    g_insetRect[3] = y1;
    g_insetScale = scale;
}

void polyClearRelativeView()
{
    g_insetReference = nullptr;
}
void polySetRenderObject(Object3D* object)
{
    // Takes effect only in an inset pass and only for an object with a first child, whose place it
    // takes.
    g_insetRenderObject = object;
}

float polyGetRelativeViewScale()
{
    // Also 0 during the inset pass itself, because renderInset clears the reference for that time.
    return g_insetReference != nullptr ? g_insetScale : 0.0f;
}

void polyWidenScreenBounds(int32_t x, int32_t y)
{
    g_minX = x < g_minX ? x : g_minX;
    g_maxX = x > g_maxX ? x : g_maxX;
    g_minY = y < g_minY ? y : g_minY;
    g_maxY = y > g_maxY ? y : g_maxY;
}

double polyGetAnimationTime()
{
    return g_animationTime;
}

void polySetSceneFogHooks(PolyVisibilityFn visibility, PolyFogAtFn fogAt)
{
    g_visibility = visibility;
    g_fogAt = fogAt;
}

void polySetCurrentObject(Object3D* object)
{
    g_current = object;
}

int32_t polyGetFrameStamp()
{
    return g_stamp;
}

void polySetFrameStamp(int32_t stamp)
{
    // Records dated with the same number count as current at once, so a stamp that was in use
    // before can bring back old points.
    g_stamp = stamp;
    polySetCurrentStamp(stamp);
}
