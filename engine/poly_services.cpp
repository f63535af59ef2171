/*
 * Works on trees of Object3D nodes: it converts points and directions between frames, aims nodes,
 * runs ray, sphere and mesh contact tests, tracks destroyed areas and flattens a tree into a list.
 * The world-space tests bring their input into a node's own frame through toLocal, so stored
 * points and normals are used as they are, and settle containment by summing angles from a shared
 * lookup table. objIsPolygonHidden is consulted by these tests, so objDestroyArea and the game
 * clock change what they can hit. The angle table and the scratch buffer are file-wide state built
 * on demand; objExitModule releases the buffer.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/poly.h"
#include "zwk/debug.h"
#include "zwk/memory.h"

namespace {

constexpr const char* kObjectStatus = "object: No errors.\n";
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;
constexpr int kAngleEntries = 2048;

int g_renderMode = 6;

// One spare entry past the end: a squared cosine of exactly 1 (or one that rounds up to it)
// lands there and means the angle 0.
double g_angles[kAngleEntries + 1];
bool g_anglesBuilt = false;

// Points of the second node in the first node's frame; grown for larger models, never shrunk.
Vec3* g_scratch = nullptr;
// Counted in Vec3 elements, not bytes.
int g_scratchCapacity = 0;

// Fills the table on first use. Entry i holds acos(sqrt(i / 2048)), so looking up a squared cosine
// costs neither a square root nor an acos: entry 0 is pi/2 and entry 1024 is pi/4.
const double* angleTable()
{
    if (!g_anglesBuilt) {
        for (int i = 0; i < kAngleEntries; ++i) {
            g_angles[i] = std::acos(std::sqrt(i / static_cast<double>(kAngleEntries)));
        }
        g_angles[kAngleEntries] = 0.0;
        g_anglesBuilt = true;
    }
    return g_angles;
}

// Maps a squared cosine to its table slot: 0.25 gives 512, whose entry is 60 degrees. The clamp
// keeps a value that rounding pushed slightly above 1 on the spare last entry instead of past the
// array.
int angleIndex(float c2)
{
    int i = static_cast<int>(c2 * kAngleEntries);
    if (i < 0) {
        i = 0;
    }
    if (i > kAngleEntries) {
        i = kAngleEntries;
    }
    return i;
}

double gameSeconds()
{
    return engineGetSeconds();
}

// Folds ASCII letters A to Z only; other bytes must match exactly.
bool equalsNoCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const int ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : *a;
        const int cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : *b;
        if (ca != cb) {
            return false;
        }
    }
    // The loop stops at the end of the shorter string, so this is true only if both ended
    // together: "Door" against "door1" compares the terminator with '1' and fails.
    return *a == *b;
}

// Seen from inside a convex outline, the angles between successive vertices add up to a full turn;
// from outside they add up to less. The 0.1 radian tolerance absorbs the coarse steps of the angle
// table.
bool insideBySum(float sum)
{
    return std::fabs(sum - kTwoPi) <= 0.1f;
}

const Vec3& vertexOf(const Object3D* node, const Polygon& p, int v)
{
    return node->points[p.pointIndices[v]];
}

}  // namespace

float objGetVisibility(const Object3D* node)
{
    return node->visibility;
}

void objSetVisibility(Object3D* node, float v)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, also becomes
    // 0.
    if (!(v >= 0.0f)) {
        v = 0.0f;
    }
    if (v > 1.0f) {
        v = 1.0f;
    }
    node->visibility = v;
}

// The floor is applied before the cap of 1, so a minimum above 1 still ends at 1. With visibility
// 0.5, delta -0.4 and minimum 0.2, the sum 0.1 is raised to 0.2.
void objAddVisibility(Object3D* node, float delta, float minimum)
{
    float v = node->visibility + delta;
    if (v < minimum) {
        v = minimum;
    }
    if (v > 1.0f) {
        v = 1.0f;
    }
    node->visibility = v;
}

void objSetMark(Object3D* node)
{
    node->flags |= kObjMark;
}
void objClearMark(Object3D* node)
{
    node->flags &= ~kObjMark;
}
void objSetOwnerWord(Object3D* node, float value)
{
    node->ownerWord = value;
}
void objSetUserWord(Object3D* node, int32_t value)
{
    node->userWord = value;
}
int32_t objGetUserWord(const Object3D* node)
{
    return node->userWord;
}

// Turns the node in up to three steps, each starting from the orientation the previous one left,
// so the order of the axes matters. An axis of -1 skips its step; other values are used as indices
// and must be 0 to 2. Returns 0 when the up step ran and -1 when it was skipped, even if the node
// has been turned.
int objPointAt(Object3D* node, const Vec3& target, int pointAxis, int turnAxis1, int turnAxis2, int upAxis)
{
    if (turnAxis1 != -1) {
        pointMatrix(node->orientation, node->position, target, turnAxis1, pointAxis, node->orientation);
    }
    if (turnAxis2 != -1) {
        pointMatrix(node->orientation, node->position, target, turnAxis2, pointAxis, node->orientation);
    }
    if (upAxis == -1) {
        return -1;
    }
    // The up target sits 10 units from the node along one axis of the frame its position is given
    // in. This step turns about pointAxis, so the aim reached by the earlier steps is kept.
    Vec3 aim = node->position;
    aim[upAxis] += 10.0f;
    pointMatrix(node->orientation, node->position, aim, pointAxis, upAxis, node->orientation);
    return 0;
}

int objPointAtObject(Object3D* node, const Object3D* other, int pointAxis, int turnAxis1, int turnAxis2, int upAxis)
{
    return objPointAt(node, other->position, pointAxis, turnAxis1, turnAxis2, upAxis);
}

// Reports angles without turning the node. Each one is measured from the current orientation, not
// from the result of the step before it as in objPointAt. Results are filed by axis number: an
// angle about axis 1 goes to outB whichever parameter named that axis. Axes outside 0 to 2 and
// null outputs are skipped, leaving those outputs untouched.
int objPointAtAngles(const Object3D* node, const Object3D* other, int pointAxis, int turnAxis1, int turnAxis2,
                     int upAxis, float* outA, float* outB, float* outC)
{
    float* out[3] = {outA, outB, outC};
    const Mat3& m = node->orientation;
    if (turnAxis1 >= 0 && turnAxis1 <= 2 && out[turnAxis1] != nullptr) {
        *out[turnAxis1] = pointMatrixAngle(m, node->position, other->position, turnAxis1, pointAxis);
    }
    if (turnAxis2 >= 0 && turnAxis2 <= 2 && out[turnAxis2] != nullptr) {
        *out[turnAxis2] = pointMatrixAngle(m, node->position, other->position, turnAxis2, pointAxis);
    }
    if (upAxis >= 0 && upAxis <= 2 && pointAxis >= 0 && pointAxis <= 2 && out[upAxis] != nullptr) {
        Vec3 aim = node->position;
        aim[upAxis] += 10.0f;
        *out[upAxis] = pointMatrixAngle(m, node->position, aim, pointAxis, upAxis);
    }
    return 0;
}

// --- frame conversions ---

void objPointToWorld(Vec3& out, const Object3D* node, const Vec3& p)
{
    objLocalToAncestor(out, nullptr, p, node);
}

void objDirectionToWorld(Vec3& out, const Object3D* node, const Vec3& d)
{
    objDirectionToAncestor(out, nullptr, d, node);
}

// Climbs the parent chain, applying each node's placement: subtract the pivot, rotate, add the
// position. The climb stops before the ancestor's own placement, so the result is in the
// ancestor's frame. A null ancestor, or one that is not on the chain, gives world coordinates.
// With no rotation, pivot (1,0,0) and position (10,0,0), the point (3,0,0) becomes (12,0,0).
void objLocalToAncestor(Vec3& out, const Object3D* ancestor, const Vec3& p, const Object3D* node)
{
    Vec3 v = p;
    for (const Object3D* n = node; n != nullptr && n != ancestor; n = n->parent) {
        vecSubtract(v, n->pivot);
        matTransform(v, n->orientation, v);
        vecAddTo(v, n->position);
    }
    out = v;
}

// Directions only rotate; pivot and position would shift them, so they are left out.
void objDirectionToAncestor(Vec3& out, const Object3D* ancestor, const Vec3& d, const Object3D* node)
{
    Vec3 v = d;
    for (const Object3D* n = node; n != nullptr && n != ancestor; n = n->parent) {
        matTransform(v, n->orientation, v);
    }
    out = v;
}

namespace {

// Undoes objLocalToAncestor from the root down: the recursion first brings the input into the
// parent's frame, then this node's steps are reversed. The transposed matrix stands for the
// inverse, which holds only while orientations are pure rotations. The input is copied first, so
// out and in may be the same vector.
void toLocal(Vec3& out, const Object3D* node, const Vec3& in, bool isPoint)
{
    if (node == nullptr) {
        out = in;
        return;
    }
    Vec3 v = in;
    toLocal(v, node->parent, v, isPoint);
    if (isPoint) {
        vecSubtract(v, node->position);
    }
    matTransformTransposed(v, node->orientation, v);
    if (isPoint) {
        vecAddTo(v, node->pivot);
    }
    out = v;
}

}  // namespace

void objPointToLocal(Vec3& out, const Object3D* node, const Vec3& p)
{
    toLocal(out, node, p, true);
}

void objDirectionToLocal(Vec3& out, const Object3D* node, const Vec3& d)
{
    toLocal(out, node, d, false);
}

// --- picking and contact ---

void projectionAxes(int* outI, int* outJ, const Vec3& normal)
{
    const float ax = normal.x * normal.x;
    const float ay = normal.y * normal.y;
    const float az = normal.z * normal.z;
    int k = 0;
    if (ay > ax) {
        k = 1;
    }
    if (az > (k == 0 ? ax : ay)) {
        k = 2;
    }
    *outI = (k + 1) % 3;
    *outJ = (k + 2) % 3;
}

// Sums the unsigned angles the point sees between neighbouring vertices, starting with the edge
// from the last vertex to the first. At the centre of a square each dot product is 0, entry 0
// gives pi/2, and four of them make 2 pi: inside. From (3,0), outside a square with corners at
// plus and minus 1, the sum is only about 1.85. Since the angles carry no sign, the test relies on
// a convex outline.
int pointInPointList(int axisI, int axisJ, const Vec3& point, const float* vertices, int count)
{
    if (count < 1) {
        return 0;
    }
    const double* table = angleTable();
    const float pi = point[axisI];
    const float pj = point[axisJ];
    float ai = vertices[(count - 1) * 3 + axisI] - pi;
    float aj = vertices[(count - 1) * 3 + axisJ] - pj;
    float sum = 0.0f;
    for (int v = 0; v < count; ++v) {
        const float bi = vertices[v * 3 + axisI] - pi;
        const float bj = vertices[v * 3 + axisJ] - pj;
        const float dot = ai * bi + aj * bj;
        const float lengths = (ai * ai + aj * aj) * (bi * bi + bj * bj);
        // If the point coincides with a vertex the product is 0; using 1 avoids the division and
        // contributes an angle of 0.
        const float c2 = lengths > 0.0f ? dot * dot / lengths : 1.0f;
        const float alpha = static_cast<float>(table[angleIndex(c2)]);
        // Squaring lost the sign of the cosine, and the table covers only 0 to pi/2. A negative
        // dot product means an obtuse angle, so its supplement is added.
        sum += dot >= 0.0f ? alpha : kPi - alpha;
        ai = bi;
        aj = bj;
    }
    return insideBySum(sum) ? 1 : 0;
}

// The same angle sum as pointInPointList, reading vertices through the polygon's index list. The
// point must already be in the node's local frame.
int pointInPolygon(int axisI, int axisJ, const Vec3& point, const Object3D* node, int polygon)
{
    const Polygon& p = node->polygons[polygon];
    if (p.vertexCount < 1) {
        return 0;
    }
    const double* table = angleTable();
    const Vec3& last = vertexOf(node, p, p.vertexCount - 1);
    float ai = last[axisI] - point[axisI];
    float aj = last[axisJ] - point[axisJ];
    float sum = 0.0f;
    for (int v = 0; v < p.vertexCount; ++v) {
        const Vec3& b = vertexOf(node, p, v);
        const float bi = b[axisI] - point[axisI];
        const float bj = b[axisJ] - point[axisJ];
        const float dot = ai * bi + aj * bj;
        const float lengths = (ai * ai + aj * aj) * (bi * bi + bj * bj);
        float c2 = 1.0f;
        if (lengths > 0.0f) {
            c2 = dot * dot * fastReciprocal(lengths);
        }
        int index = fastFloatToInt(static_cast<double>(c2) * kAngleEntries);
        // Rounding can take the index past the spare entry, so it is limited here just as in
        // angleIndex.
        index = index < 0 ? 0 : (index > kAngleEntries ? kAngleEntries : index);
        const float alpha = static_cast<float>(table[index]);
        sum += dot >= 0.0f ? alpha : kPi - alpha;
        ai = bi;
        aj = bj;
    }
    return insideBySum(sum) ? 1 : 0;
}

// Works wholly in the node's frame. The result counts in lengths of direction, so it is a true
// distance only for a unit direction. From (0,0,5) along (0,0,-1) to a polygon at z = 0 with
// normal (0,0,1), num is -5, den is -1, t is 5 and 5.001 is returned. A plane behind the origin
// gives a negative value, which raySearch filters out.
float rayPolygonDistance(const Vec3& origin, const Vec3& direction, const Object3D* node, const Polygon& polygon)
{
    if (polygon.vertexCount < 1) {
        return kNoHit;
    }
    const Vec3& n = polygon.normal;
    const float num = vecDot(n, vertexOf(node, polygon, 0)) - vecDot(n, origin);
    const float den = vecDot(n, direction);
    // A direction almost parallel to the plane is settled here, because dividing by such a small
    // den would give a meaningless t.
    if (std::fabs(den) < 0.001f) {
        return std::fabs(num) < 0.001f ? 0.0f : kNoHit;
    }
    const float t = num / den;
    Vec3 hit;
    vecScale(hit, direction, t);
    vecAddTo(hit, origin);
    // Polygons hold at most 63 vertices.
    float vertices[63 * 3];
    const int count = polygon.vertexCount > 63 ? 63 : polygon.vertexCount;
    for (int v = 0; v < count; ++v) {
        const Vec3& p = vertexOf(node, polygon, v);
        vertices[v * 3] = p.x;
        vertices[v * 3 + 1] = p.y;
        vertices[v * 3 + 2] = p.z;
    }
    int i = 0;
    int j = 0;
    projectionAxes(&i, &j, n);
    return pointInPointList(i, j, hit, vertices, count) != 0 ? t + 0.001f : kNoHit;
}

namespace {

// Visits first, its following siblings and their subtrees, carrying the nearest distance so far
// through the recursion so that a child must beat hits found elsewhere. Distances from different
// nodes can be compared because rotation keeps the direction's length.
float raySearch(const Vec3& origin, const Vec3& direction, Object3D* first, int* outPolygon, Object3D** outNode,
                int options, float best)
{
    for (Object3D* node = first; node != nullptr; node = node->nextSibling) {
        Vec3 o;
        Vec3 d;
        objPointToLocal(o, node, origin);
        objDirectionToLocal(d, node, direction);
        for (int i = 0; i < node->polygonCount; ++i) {
            const Polygon& p = node->polygons[i];
            if (p.vertexCount <= 2 || objIsPolygonHidden(node, i) != 0) {
                continue;
            }
            if ((options & kRaySkipExcluded) != 0 && (p.flags & kPolyExcluded) != 0) {
                continue;
            }
            // A single-sided polygon is hit only from the side its normal faces, where the ray
            // runs against the normal.
            if ((p.flags & kPolyDoubleSided) == 0 && vecDot(d, p.normal) >= 0.0f) {
                continue;
            }
            const float t = rayPolygonDistance(o, d, node, p);
            if (t >= 0.0f && t < best) {
                best = t;
                *outPolygon = i;
                *outNode = node;
            }
        }
        if (node->firstChild != nullptr) {
            best = raySearch(origin, direction, node->firstChild, outPolygon, outNode, options, best);
        }
    }
    return best;
}

}  // namespace

float objRayIntersect(const Vec3& origin, const Vec3& direction, Object3D* tree, int* outPolygon, Object3D** outNode,
                      int options)
{
    // raySearch writes these only when it finds a closer hit, so the starting values are what the
    // caller gets on a miss.
    int polygon = -1;
    Object3D* node = nullptr;
    const float best = raySearch(origin, direction, tree, &polygon, &node, options, kNoHit);
    if (outPolygon != nullptr) {
        *outPolygon = polygon;
    }
    if (outNode != nullptr) {
        *outNode = node;
    }
    return best;
}

// Returns the distance from start to the nearest hit, or -1 if there is none within the segment.
// The outputs are filled by the unbounded ray search, so they may name a polygon beyond the end;
// check the return value before using them.
float objSegmentIntersect(const Vec3& start, const Vec3& end, Object3D* tree, int* outPolygon, Object3D** outNode,
                          int options)
{
    Vec3 direction = end;
    vecSubtract(direction, start);
    const float length = vecLength(direction);
    // Normalizing makes t a distance that can be compared with length; the guard keeps a
    // zero-length segment from dividing by zero.
    if (length > 0.0f) {
        vecScale(direction, direction, 1.0f / length);
    }
    const float t = objRayIntersect(start, direction, tree, outPolygon, outNode, options);
    if (t > length || t < 0.0f) {
        return -1.0f;
    }
    return t;
}

// Converts all of b's points into a's frame once, then compares polygon pairs until one
// intersects. Null objects, an empty b and a failed allocation all report no intersection.
int objPolygonsIntersect(const Object3D* a, const Object3D* b)
{
    if (a == nullptr || b == nullptr || b->pointCount <= 0) {
        return 0;
    }
    if (b->pointCount > g_scratchCapacity) {
        auto* grown = static_cast<Vec3*>(std::realloc(g_scratch, sizeof(Vec3) * static_cast<size_t>(b->pointCount)));
        // A failed realloc leaves the old block valid, so the buffer and its capacity stay as they
        // were for later calls.
        if (grown == nullptr) {
            debug_print("objPolygonsIntersect: out of memory for %d points\n", b->pointCount);
            return 0;
        }
        g_scratch = grown;
        g_scratchCapacity = b->pointCount;
    }
    for (int i = 0; i < b->pointCount; ++i) {
        Vec3 w;
        objPointToWorld(w, b, b->points[i]);
        objPointToLocal(g_scratch[i], a, w);
    }
    for (int pb = 0; pb < b->polygonCount; ++pb) {
        const Polygon& p = b->polygons[pb];
        if ((p.flags & kPolyExcluded) != 0 || objIsPolygonHidden(b, pb) != 0) {
            continue;
        }
        // The normal takes the same route as the points, through world space into a's frame, so
        // that both agree.
        Vec3 n;
        objDirectionToWorld(n, b, p.normal);
        objDirectionToLocal(n, a, n);
        for (int pa = 0; pa < a->polygonCount; ++pa) {
            if (CheckIfPolygonsIntersect(a, pa, b, pb, g_scratch, n) != 0) {
                return 1;
            }
        }
    }
    return 0;
}

namespace {

// Tests a sphere given in the node's frame: first against the plane, then the centre's projection
// against the interior, then each edge. With a unit normal, f is the signed distance to the plane,
// and squaring it handles both sides alike.
bool polygonTouchesSphere(const Object3D* node, int index, const Vec3& c, float r)
{
    const Polygon& p = node->polygons[index];
    const Vec3& n = p.normal;
    const float f = vecDot(n, c) + p.planeD;
    const float r2 = r * r;
    if (f * f >= r2 || p.vertexCount < 1) {
        return false;
    }
    Vec3 foot;
    vecScale(foot, n, -f);
    vecAddTo(foot, c);
    int i = 0;
    int j = 0;
    projectionAxes(&i, &j, n);
    if (pointInPolygon(i, j, foot, node, index) != 0) {
        return true;
    }
    // The projection missed the interior, but the sphere may still reach over the rim. Vertex 0 is
    // paired with the last one so that the outline closes.
    for (int v = 0; v < p.vertexCount; ++v) {
        const Vec3& from = vertexOf(node, p, v);
        const Vec3& to = vertexOf(node, p, v == 0 ? p.vertexCount - 1 : v - 1);
        Vec3 e = to;
        vecSubtract(e, from);
        Vec3 w = c;
        vecSubtract(w, from);
        const float we = vecDot(w, e);
        const float ee = vecDot(e, e);
        Vec3 closest;
        // Finds the point of the edge nearest the centre, clamped to its ends. For an edge from
        // (0,0,0) to (4,0,0) and centre (1,2,0), we is 4 and ee is 16, so the point is (1,0,0) and
        // the squared distance is 4; a radius of 2 touches.
        if (we < 0.0f) {
            closest = from;
        } else if (we > ee) {
            closest = to;
        } else {
            vecScale(closest, e, ee > 0.0f ? we / ee : 0.0f);
            vecAddTo(closest, from);
        }
        if (vecLengthSquared(Vec3{c.x - closest.x, c.y - closest.y, c.z - closest.z}) <= r2) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Covers tree, its following siblings and all their descendants, stopping at the first contact.
// The point is in world space; a null tree gives 0 and ends the recursion.
int objSphereTouches(const Vec3& point, const Object3D* tree, float radius)
{
    for (const Object3D* node = tree; node != nullptr; node = node->nextSibling) {
        Vec3 c;
        objPointToLocal(c, node, point);
        for (int i = 0; i < node->polygonCount; ++i) {
            if ((node->polygons[i].flags & kPolyExcluded) != 0 || objIsPolygonHidden(node, i) != 0) {
                continue;
            }
            if (polygonTouchesSphere(node, i, c, radius)) {
                return 1;
            }
        }
        if (objSphereTouches(point, node->firstChild, radius) != 0) {
            return 1;
        }
    }
    return 0;
}

// Reduces the object with the smaller radius to a sphere of 80% of that radius and tests it
// against the other's polygons. Radii 5 and 2 give a sphere of 1.6.
int objObjectsTouch(const Object3D* a, const Object3D* b)
{
    if (a->radius >= b->radius) {
        return objSphereTouches(b->position, a, 0.8f * b->radius);
    }
    return objSphereTouches(a->position, b, 0.8f * a->radius);
}

// Compares squares to avoid a square root. Spheres that just meet do not overlap: radii 1 and 2 at
// distance 3 compare 9 > 9.
int sphereOverlap(const Vec3& p, const Vec3& q, float a, float b)
{
    const Vec3 d{p.x - q.x, p.y - q.y, p.z - q.z};
    return (a + b) * (a + b) > vecLengthSquared(d) ? 1 : 0;
}

// --- handlers and flags ---

namespace {

// Allocates the table on the first registration, with one zeroed slot per polygon, so slots never
// set read as null. It is sized by polygonCount at that moment, so the count must not grow
// afterwards. An out-of-range index is ignored.
void setHandler(PolygonHandler** table, Object3D* node, int polygon, void* userData, PolygonHandlerFn callback)
{
    if (polygon < 0 || polygon >= node->polygonCount) {
        return;
    }
    if (*table == nullptr) {
        *table =
            static_cast<PolygonHandler*>(std::calloc(static_cast<size_t>(node->polygonCount), sizeof(PolygonHandler)));
        if (*table == nullptr) {
            debug_print("objSetPolygonCallback: out of memory\n");
            return;
        }
    }
    (*table)[polygon].userData = userData;
    (*table)[polygon].callback = callback;
    // Both handler tables share this flag, so it does not tell which of them holds the entry.
    node->polygons[polygon].flags |= kPolyHasHandler;
}

void* handlerData(const PolygonHandler* table, const Object3D* node, int polygon)
{
    if (table == nullptr || polygon < 0 || polygon >= node->polygonCount) {
        return nullptr;
    }
    return table[polygon].userData;
}

}  // namespace

void objSetPolygonCallback(Object3D* node, int polygon, void* userData, PolygonHandlerFn callback)
{
    setHandler(&node->polygonHandlers, node, polygon, userData, callback);
}

void* objGetPolygonUserData(const Object3D* node, int polygon)
{
    return handlerData(node->polygonHandlers, node, polygon);
}

void objSetPolygonCallback2(Object3D* node, int polygon, void* userData, PolygonHandlerFn callback)
{
    setHandler(&node->polygonHandlers2, node, polygon, userData, callback);
}

void* objGetPolygonUserData2(const Object3D* node, int polygon)
{
    return handlerData(node->polygonHandlers2, node, polygon);
}

void polygonSetFlags(Polygon* polygon, uint32_t bits)
{
    polygon->flags |= bits;
}
void polygonClearFlags(Polygon* polygon, uint32_t bits)
{
    polygon->flags &= ~bits;
}
// Returns the matching bits themselves, not 0 or 1.
uint32_t polygonTestFlags(const Polygon* polygon, uint32_t bits)
{
    return polygon->flags & bits;
}

// Treats bits as one switch: if any of them is set, all are cleared and 0 is returned; otherwise
// all are set and 1 is returned. Flags 1 with bits 3 therefore end at 0.
int polygonToggleFlags(Polygon* polygon, uint32_t bits)
{
    if ((polygon->flags & bits) != 0) {
        polygon->flags &= ~bits;
        return 0;
    }
    polygon->flags |= bits;
    return 1;
}

// --- damage areas ---

int objIsPolygonHidden(const Object3D* node, int polygon)
{
    const Polygon& p = node->polygons[polygon];
    // Intact geometry disappears once any area in its mask is destroyed.
    if ((p.fixedMask & node->destroyedAreas) != 0) {
        return 1;
    }
    // Area numbers count from 1, with 0 meaning no broken-area condition. Number 3 uses bit 2 and
    // areaTimes[2]. Such a polygon stays hidden until its area is destroyed.
    const int k = p.brokenArea;
    if (k == 0) {
        return 0;
    }
    if (k < 1 || k > kMaxAreas || (node->destroyedAreas & (1u << (k - 1))) == 0) {
        return 1;
    }
    // A broken piece shows only within its time window, both ends included. With the area
    // destroyed at 100 s, brokenStart 0.5 and brokenEnd 3, it is visible from 100.5 s to 103 s, so
    // the answer can change without another call to objDestroyArea.
    const double since = gameSeconds() - node->areaTimes[k - 1];
    return (since < p.brokenStart || since > p.brokenEnd) ? 1 : 0;
}

namespace {

void destroyInNode(Object3D* node, const char* name)
{
    // Records each light's state before the areas change; the second pass needs it to tell which
    // lights switched.
    for (PolygonLight* l = node->polygonLights; l != nullptr; l = l->next) {
        l->hidden = objIsPolygonHidden(node, l->polygonIndex);
    }
    const int count = objAreaNameCount(node);
    for (int i = 0; i < count && i < kMaxAreas; ++i) {
        if (equalsNoCase(objAreaName(node, i), name)) {
            // Naming an area that is already destroyed restarts its clock, and with it the time
            // windows of its broken pieces.
            node->areaTimes[i] = static_cast<float>(gameSeconds());
            node->destroyedAreas |= 1u << i;
        }
    }
    for (PolygonLight* l = node->polygonLights; l != nullptr; l = l->next) {
        const int hiddenNow = objIsPolygonHidden(node, l->polygonIndex);
        // Acts only on a change, so a light is not removed or applied twice.
        if (hiddenNow != 0 && l->hidden == 0) {
            polygonLightRemove(l, node);
        } else if (hiddenNow == 0 && l->hidden != 0) {
            polygonLightApply(l, node);
        }
        l->hidden = hiddenNow;
    }
    // A node without polygons is not counted as all hidden.
    bool allHidden = node->polygonCount > 0;
    for (int i = 0; i < node->polygonCount && allHidden; ++i) {
        allHidden = objIsPolygonHidden(node, i) != 0;
    }
    if (allHidden) {
        node->flags |= kObjAllHidden;
    } else {
        node->flags &= ~kObjAllHidden;
    }
}

}  // namespace

void objDestroyArea(Object3D* tree, const char* name)
{
    for (Object3D* node = tree; node != nullptr; node = node->nextSibling) {
        destroyInNode(node, name);
        if (node->firstChild != nullptr) {
            objDestroyArea(node->firstChild, name);
        }
    }
}

// --- flattening ---

namespace {

// Counts the nodes flattenLevel will write, using the same depth rule. The list is filled without
// bounds checks, so the two must stay in step.
int countListed(const Object3D* first, int depth)
{
    if (depth <= 0) {
        return 0;
    }
    int n = 0;
    for (const Object3D* c = first; c != nullptr; c = c->nextSibling) {
        n += 1 + countListed(c->firstChild, depth - 1);
    }
    return n;
}

// Lists the siblings from first (each with its own subtree) placed by the parent frame (m, t).
void flattenLevel(Object3D* first, int depth, const Mat3& m, const Vec3& t, Object3D** out, int* at)
{
    if (depth <= 0) {
        return;
    }
    Object3D* c = first;
    while (c != nullptr) {
        // Both links are read up front because they are cleared further down.
        Object3D* next = c->nextSibling;
        Object3D* child = c->firstChild;
        // The child frame: points of c's children map through c's own placement first.
        Mat3 cm;
        matMultiply(c->orientation, m, cm);
        // Folds c's pivot and position into one offset, so a child's point needs just a rotation
        // and an addition. It must be computed before c's own position and orientation are
        // overwritten.
        Vec3 ct;
        Vec3 pivotTurned;
        matTransform(pivotTurned, c->orientation, c->pivot);
        Vec3 offset = c->position;
        vecSubtract(offset, pivotTurned);
        matTransform(ct, m, offset);
        vecAddTo(ct, t);

        Vec3 placed;
        matTransform(placed, m, c->position);
        vecAddTo(placed, t);
        c->position = placed;
        c->orientation = cm;
        out[(*at)++] = c;
        flattenLevel(child, depth - 1, cm, ct, out, at);
        c->parent = nullptr;
        c->nextSibling = nullptr;
        // At the last listed level the children were not listed, so they stay attached and keep
        // their placement relative to c.
        if (depth - 1 > 0) {
            c->firstChild = nullptr;
        }
        c = next;
    }
}

}  // namespace

// Lists node first, then its descendants down to depth levels, each parent ahead of its children,
// and unlinks the listed nodes from one another. Depth 1 lists the node alone; depth 2 adds its
// direct children, which keep their own subtrees. The node is detached even when depth is 0 or
// memory runs out, and the outputs are then null and 0. The array passes to the caller.
void objFlattenTree(Object3D* node, Object3D*** outArray, int* outCount, int depth)
{
    objDetach(node);
    *outArray = nullptr;
    *outCount = 0;
    if (depth <= 0) {
        return;
    }
    const int count = 1 + countListed(node->firstChild, depth - 1);
    auto* list =
        static_cast<Object3D**>(mem_malloc(static_cast<uint32_t>(sizeof(Object3D*) * static_cast<size_t>(count))));
    if (list == nullptr) {
        debug_print("objFlattenTree: out of memory\n");
        return;
    }
    int at = 0;
    list[at++] = node;
    Object3D* child = node->firstChild;
    // The root keeps its own placement; this frame carries its children into the space the root is
    // placed in.
    Mat3 m = node->orientation;
    Vec3 pivotTurned;
    matTransform(pivotTurned, m, node->pivot);
    Vec3 t = node->position;
    vecSubtract(t, pivotTurned);
    flattenLevel(child, depth - 1, m, t, list, &at);
    if (depth - 1 > 0) {
        node->firstChild = nullptr;
    }
    node->nextSibling = nullptr;
    *outArray = list;
    *outCount = at;
}

void polygonDump(const ScreenPolygonRecord* records, int count)
{
    engineMessage("****************\n");
    for (int i = 0; i < count; ++i) {
        const ScreenPolygonRecord& r = records[i];
        engineMessage("(%g, %g) [%g %g]\n", static_cast<double>(r.x), static_cast<double>(r.y),
                      static_cast<double>(r.u), static_cast<double>(r.v));
        engineMessage("Z-values:  %g & %g.\n", static_cast<double>(r.z1), static_cast<double>(r.z2));
        engineMessage("Color - %x, Specular - %x.\n", static_cast<unsigned>(r.colour),
                      static_cast<unsigned>(r.specular));
    }
}

void polySetRenderMode(int mode)
{
    g_renderMode = mode;
}
int polyGetRenderMode()
{
    return g_renderMode;
}
const char* objErrorText()
{
    return kObjectStatus;
}
// Nothing to prepare: the angle table and scratch buffer are created on first use.
int objInitModule()
{
    return 1;
}

// Clearing the pointer and capacity lets objPolygonsIntersect allocate afresh if it is called
// again.
void objExitModule()
{
    std::free(g_scratch);
    g_scratch = nullptr;
    g_scratchCapacity = 0;
}

void objStartHook() {}
