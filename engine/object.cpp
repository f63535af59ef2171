/*
 * Builds, copies, links, moves and frees the nodes of an object tree, and derives normals, bounds
 * and radii from their points. Nodes are joined by parent, firstChild and nextSibling, and the
 * recursive walks follow nextSibling as well as firstChild, so starting one at a node also takes
 * in the siblings after it. A clone shares the counted geometry arrays with its source, while a
 * deep copy allocates its own. The setters only store velocities and impulses, which
 * objUpdateMotion later turns into a new orientation and position. Face normals have to be
 * computed before smoothing, and both they and the bounds go stale when points change.
 */
#include "engine/object.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/array.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/texture.h"
#include "zwk/debug.h"

namespace {

// Filled from index 0 and run in that order by objFree; only the first g_deleteHookCount entries
// are live.
void (*g_deleteHooks[kMaxDeleteHooks])(Object3D*);
int g_deleteHookCount = 0;

// Copies bytes with memcpy, so T must be trivially copyable. The caller owns the block and
// releases it with std::free. Null means an absent source, a zero count or a failed allocation,
// and callers cannot tell these apart.
template <typename T>
T* dupBlock(const T* source, size_t count)
{
    if (source == nullptr || count == 0) {
        return nullptr;
    }
    T* copy = static_cast<T*>(std::malloc(sizeof(T) * count));
    if (copy != nullptr) {
        std::memcpy(copy, source, sizeof(T) * count);
    }
    return copy;
}

// Scales v to unit length in place and returns the length it had before. A zero vector is left as
// zero, which objComputeNormals relies on to recognise degenerate polygons.
float normalise(Vec3& v)
{
    const float len = vecLength(v);
    if (len > 0.0f) {
        vecScale(v, v, 1.0f / len);
    }
    return len;
}

char* dupString(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr) {
        std::memcpy(copy, text, n);
    }
    return copy;
}

// The casts to unsigned char are needed because std::tolower is undefined for negative values
// other than EOF.
bool equalsNoCase(const char* a, const char* b)
{
    while (*a != '\0' && *b != '\0') {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
        ++a;
        ++b;
    }
    // The loop stops at the end of the shorter string, so the two are equal only if both ended:
    // "ab" against "abc" compares '\0' with 'c' and fails.
    return *a == *b;
}

// Appends through a pointer to the last link, which keeps the source order. Order matters because
// an area is identified by its index in this list. If an entry cannot be allocated, the copy ends
// there.
AreaName* copyAreaNames(const AreaName* source)
{
    AreaName* head = nullptr;
    AreaName** tail = &head;
    for (const AreaName* a = source; a != nullptr; a = a->next) {
        auto* copy = static_cast<AreaName*>(std::calloc(1, sizeof(AreaName)));
        if (copy == nullptr) {
            break;
        }
        copy->name = dupString(a->name);
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

void freeAreaNames(AreaName* list)
{
    while (list != nullptr) {
        AreaName* next = list->next;
        std::free(list->name);
        std::free(list);
        list = next;
    }
}

// Each channel holds one int32_t per point, so its length comes from pointCount and not from the
// channel itself. A null channel stays null in the copy.
int32_t** copyChannels(const Object3D* source)
{
    if (source->pointChannels == nullptr || source->pointChannelCount <= 0) {
        return nullptr;
    }
    auto** channels =
        static_cast<int32_t**>(std::calloc(static_cast<size_t>(source->pointChannelCount), sizeof(int32_t*)));
    if (channels == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < source->pointChannelCount; ++i) {
        channels[i] = dupBlock(source->pointChannels[i], static_cast<size_t>(source->pointCount));
    }
    return channels;
}

void freeChannels(Object3D* node)
{
    if (node->pointChannels != nullptr) {
        for (int i = 0; i < node->pointChannelCount; ++i) {
            std::free(node->pointChannels[i]);
        }
        std::free(node->pointChannels);
    }
    node->pointChannels = nullptr;
}

// The array ends with a null pointer instead of carrying a count. The copy has n + 1 zeroed slots,
// so the last one is already the terminator that objFree looks for. The lights themselves are
// cloned too, since objFree frees them along with the node.
Light** cloneLights(Light* const* lights)
{
    if (lights == nullptr) {
        return nullptr;
    }
    int n = 0;
    while (lights[n] != nullptr) {
        ++n;
    }
    auto** copy = static_cast<Light**>(std::calloc(static_cast<size_t>(n + 1), sizeof(Light*)));
    if (copy == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < n; ++i) {
        copy[i] = lightClone(lights[i]);
    }
    return copy;
}

// Steps 1 and 2 of a clone or copy: the whole record, with identity and links cleared.
Object3D* copyRecord(const Object3D* source)
{
    // The defaults from objNew are overwritten by the record copy that follows, so what the new
    // node keeps from this call is its memory; even the stamp becomes the source's.
    Object3D* node = objNew();
    if (node == nullptr) {
        return nullptr;
    }
    *node = *source;
    node->tag = -1;
    node->motionSteps = 0;
    node->parent = nullptr;
    node->firstChild = nullptr;
    node->nextSibling = nullptr;
    // Handler tables are not carried over. Freeing a table runs its callbacks and releases it, so
    // a table held by two nodes would be run and released twice.
    node->polygonHandlers = nullptr;
    node->polygonHandlers2 = nullptr;
    // From here on, the pointers taken over from the source are replaced by copies the new node
    // owns. The geometry arrays still point at the source's and are left for objCloneNode or
    // objCopyNode to settle.
    node->areaNames = copyAreaNames(source->areaNames);
    node->pointAlpha =
        dupBlock(source->pointAlpha, static_cast<size_t>(source->pointCount > 0 ? source->pointCount : 0));
    node->pointChannels = copyChannels(source);
    node->lights = cloneLights(source->lights);
    // The polygon light list stays shared, and its count sits in the head record. objFree reads
    // that count to see whether other nodes still use the list.
    if (node->polygonLights != nullptr) {
        node->polygonLights->shareCount += 1;
    }
    return node;
}

// Builds Rz · Ry · Rx, so a vector is turned about X first, then Y, then Z. matMultiply(out, r,
// out) puts r on the left and reads its inputs before writing, which is why out may be both input
// and result. Zero angles skip their matrix, and the identity set first covers the case where ax
// is zero.
void rotationFromAngles(Mat3& out, float ax, float ay, float az)
{
    matIdentity(out);
    Mat3 r;
    if (ax != 0.0f) {
        matRotationX(out, ax);
    }
    if (ay != 0.0f) {
        matRotationY(r, ay);
        matMultiply(out, r, out);
    }
    if (az != 0.0f) {
        matRotationZ(r, az);
        matMultiply(out, r, out);
    }
}

// Expects one entry per polygon, so count must be the polygonCount the table was made for. Each
// callback is cleared before it is called, so code that comes back to this table from inside the
// callback does not find it again.
void freeHandlerTable(PolygonHandler* table, int count)
{
    if (table == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (table[i].callback != nullptr) {
            PolygonHandlerFn fn = table[i].callback;
            table[i].callback = nullptr;
            fn(table[i].userData);
        }
    }
    std::free(table);
}

// Copies source, its subtree and the siblings after it, using copyNode for each single node. The
// links are cleared first because they must lead to copies, not to source nodes. Parents are set
// by the caller's loop over the finished child chain, so the top node and its copied siblings end
// up with a null parent.
template <typename Copier>
Object3D* copyTree(const Object3D* source, Copier copyNode)
{
    Object3D* node = copyNode(source);
    if (node == nullptr) {
        return nullptr;
    }
    node->parent = nullptr;
    node->firstChild = nullptr;
    node->nextSibling = nullptr;
    if (source->firstChild != nullptr) {
        node->firstChild = copyTree(source->firstChild, copyNode);
        for (Object3D* c = node->firstChild; c != nullptr; c = c->nextSibling) {
            c->parent = node;
        }
    }
    if (source->nextSibling != nullptr) {
        node->nextSibling = copyTree(source->nextSibling, copyNode);
    }
    return node;
}

// Points of the node and everything below it, in the frame of `frameOf` (the tree's root).
void boundsWalk(Object3D* node, const Object3D* top, Vec3& lo, Vec3& hi, float& r2, bool withSiblings)
{
    for (Object3D* n = node; n != nullptr; n = withSiblings ? n->nextSibling : nullptr) {
        // Every node except top gets its own-frame bounds, centroid and radius refreshed on the
        // way. Top is left out because objComputeBounds writes the combined result into it.
        if (n != top) {
            objLocalBounds(n);
            objCentroidRadius(n);
        }
        for (int i = 0; i < n->pointCount; ++i) {
            Vec3 p = n->points[i];
            // Lifts the point one frame at a time: subtract the pivot, rotate, add the position.
            // The climb ends at the node without a parent, whose own transform is not applied, so
            // results are in that root's frame. For example, with pivot (1,0,0), identity
            // orientation and position (5,0,0), point (3,0,0) becomes (7,0,0).
            for (const Object3D* a = n; a != nullptr && a->parent != nullptr; a = a->parent) {
                vecSubtract(p, a->pivot);
                matTransform(p, a->orientation, p);
                vecAddTo(p, a->position);
            }
            for (int k = 0; k < 3; ++k) {
                lo[k] = p[k] < lo[k] ? p[k] : lo[k];
                hi[k] = p[k] > hi[k] ? p[k] : hi[k];
            }
            // Measured from the origin of the root's frame, not from a centroid.
            const float d2 = vecLengthSquared(p);
            r2 = d2 > r2 ? d2 : r2;
        }
        if (n->firstChild != nullptr) {
            boundsWalk(n->firstChild, top, lo, hi, r2, true);
        }
        if (!withSiblings) {
            break;
        }
    }
}

}  // namespace

// calloc zeroes every field, so only those whose neutral value is not zero are set here. The
// matrices need the identity, because a zero matrix would collapse all points into one.
Object3D* objNew()
{
    auto* node = static_cast<Object3D*>(std::calloc(1, sizeof(Object3D)));
    if (node == nullptr) {
        return nullptr;
    }
    matIdentity(node->stepRotation);
    matIdentity(node->orientation);
    node->tag = -1;
    // Above the wrap limit of 100 on purpose of the counter: the first objUpdateMotion raises it
    // to 102 and wraps it to 0.
    node->motionSteps = 101;
    node->lightFactor = 1.0f;
    node->visibility = 1.0f;
    node->stamp = static_cast<int32_t>(engineGetTime());
    return node;
}

// Restores the defaults on a record that already exists. The channel and area name pointers are
// dropped without being freed, so a node that still owns such lists must release them beforehand.
// Position, linear velocities and geometry are left as they are.
void objReset(Object3D* node)
{
    matIdentity(node->stepRotation);
    matIdentity(node->orientation);
    vecZero(node->angularVelocity);
    vecZero(node->angularImpulse);
    node->tag = -1;
    node->motionSteps = 101;
    node->lightFactor = 1.0f;
    node->visibility = 1.0f;
    node->stamp = static_cast<int32_t>(engineGetTime());
    node->pointChannelCount = 0;
    node->pointChannels = nullptr;
    node->areaNames = nullptr;
    node->destroyedAreas = 0;
}

// The clone points at the same points, polygons and surfaces as its source and takes a reference
// on each array. Writing to them through one node, as objScale does with the points, therefore
// shows in every node that shares them.
Object3D* objCloneNode(const Object3D* source)
{
    Object3D* node = copyRecord(source);
    if (node == nullptr) {
        return nullptr;
    }
    surfaceArrayAddRef(node->surfaces);
    polygonArrayAddRef(node->polygons);
    pointArrayAddRef(node->points);
    byteArrayAddRef(node->pointIndexHeap);
    byteArrayAddRef(node->texCoordHeap);
    return node;
}

Object3D* objCopyNode(const Object3D* source)
{
    Object3D* node = copyRecord(source);
    if (node == nullptr) {
        return nullptr;
    }
    // The record copy left these pointing at the source's arrays without taking a reference. They
    // are cleared so that the new node does not release arrays it has no share in.
    node->pointIndexHeap = nullptr;
    node->texCoordHeap = nullptr;
    node->polygons = nullptr;
    node->points = nullptr;
    node->surfaces = nullptr;
    if (source->pointIndexHeap != nullptr) {
        node->pointIndexHeap = byteArrayNew(source->pointIndexHeapSize);
    }
    if (source->texCoordHeap != nullptr) {
        node->texCoordHeap = byteArrayNew(source->texCoordHeapSize);
    }
    if (source->polygons != nullptr) {
        node->polygons = polygonArrayNew(source->polygonCount);
    }
    // Byte offsets of the next free place in each heap. Blocks are packed in polygon order, with 2
    // bytes per vertex for indices and 8 for a pair of floats. Polygons of 4 and then 3 vertices
    // put their indices at bytes 0 and 8 and their texture coordinates at 0 and 32, leaving the
    // offsets at 14 and 56.
    size_t indexUsed = 0;
    size_t texUsed = 0;
    for (int i = 0; node->polygons != nullptr && i < source->polygonCount; ++i) {
        const Polygon& from = source->polygons[i];
        Polygon& p = node->polygons[i];
        p = from;
        const size_t indexBytes = static_cast<size_t>(from.vertexCount) * 2;
        if (node->pointIndexHeap != nullptr && from.pointIndices != nullptr &&
            indexUsed + indexBytes <= static_cast<size_t>(source->pointIndexHeapSize)) {
            p.pointIndices = reinterpret_cast<uint16_t*>(node->pointIndexHeap + indexUsed);
            std::memcpy(p.pointIndices, from.pointIndices, indexBytes);
            indexUsed += indexBytes;
        }
        const size_t texBytes = static_cast<size_t>(from.vertexCount) * 8;
        if (from.texCoords != nullptr && node->texCoordHeap != nullptr &&
            texUsed + texBytes <= static_cast<size_t>(source->texCoordHeapSize)) {
            p.texCoords = reinterpret_cast<float*>(node->texCoordHeap + texUsed);
            std::memcpy(p.texCoords, from.texCoords, texBytes);
            texUsed += texBytes;
        }
        // The polygon was copied whole, so the texture needs a reference of its own and the
        // per-vertex arrays need separate blocks.
        p.texture = textureAddRef(from.texture);
        p.vertexNormals = dupBlock(from.vertexNormals, from.vertexCount);
        p.vertexLight = dupBlock(from.vertexLight, from.vertexCount);
        p.vertexCodes = dupBlock(from.vertexCodes, from.vertexCount);
    }
    if (source->points != nullptr) {
        node->points = pointArrayNew(source->pointCount);
        if (node->points != nullptr && source->pointCount > 0) {
            std::memcpy(node->points, source->points, sizeof(Vec3) * static_cast<size_t>(source->pointCount));
        }
    }
    if (source->surfaces != nullptr) {
        node->surfaces = surfaceArrayNew(source->surfaceCount);
        for (int i = 0; node->surfaces != nullptr && i < source->surfaceCount; ++i) {
            Surface& s = node->surfaces[i];
            s = source->surfaces[i];
            s.textureRef = textureAddRef(s.textureRef);
            // Duplicates the full capacity and not just the used part, so the room recorded in
            // polygonCapacity really exists in the copy.
            s.polygonList = dupBlock(source->surfaces[i].polygonList,
                                     static_cast<size_t>(s.polygonCapacity > 0 ? s.polygonCapacity : 0));
            // Without a list both counts must be zero, because loops such as the one in
            // smoothSurface trust polygonCount and would read through null.
            if (s.polygonList == nullptr) {
                s.polygonCount = 0;
                s.polygonCapacity = 0;
            }
        }
    }
    return node;
}

Object3D* objCloneTree(const Object3D* node)
{
    if (node == nullptr) {
        return nullptr;
    }
    return copyTree(node, objCloneNode);
}

Object3D* objDeepCopyTree(const Object3D* node)
{
    if (node == nullptr) {
        return nullptr;
    }
    return copyTree(node, objCopyNode);
}

// Frees one node, not its subtree: children survive as roots, but their surfaces are released. The
// node is detached first, so the hooks see it without a parent but with its data still in place.
// Release calls that take polygonCount or surfaceCount must run while those counts still match the
// arrays.
void objFree(Object3D* node)
{
    if (node == nullptr) {
        return;
    }
    objDetach(node);
    for (int i = 0; i < g_deleteHookCount; ++i) {
        g_deleteHooks[i](node);
    }
    if (node->lights != nullptr) {
        for (int i = 0; node->lights[i] != nullptr; ++i) {
            lightFree(node->lights[i]);
        }
        std::free(node->lights);
        node->lights = nullptr;
    }
    freeAreaNames(node->areaNames);
    node->areaNames = nullptr;
    freeHandlerTable(node->polygonHandlers, node->polygonCount);
    freeHandlerTable(node->polygonHandlers2, node->polygonCount);
    node->polygonHandlers = nullptr;
    node->polygonHandlers2 = nullptr;
    // A count of 1 means this node is the last user, and the release below deals with the list, so
    // owners need clearing only while others hold it.
    if (node->polygonLights != nullptr && node->polygonLights->shareCount > 1) {
        // Other copies keep the list; none of its records may point at this node any more.
        for (PolygonLight* l = node->polygonLights; l != nullptr; l = l->next) {
            if (l->owner == node) {
                l->owner = nullptr;
            }
        }
    }
    polygonLightsRelease(node->polygonLights);
    node->polygonLights = nullptr;
    byteArrayRelease(node->pointIndexHeap);
    byteArrayRelease(node->texCoordHeap);
    pointArrayRelease(node->points);
    polygonArrayRelease(node->polygons, node->polygonCount);
    std::free(node->pointAlpha);
    freeChannels(node);
    surfaceArrayRelease(node->surfaces, node->surfaceCount);
    node->surfaces = nullptr;
    node->surfaceCount = 0;
    if (node->firstChild != nullptr) {
        objReleaseSurfaces(node->firstChild);
    }
    if (node->nextSibling != nullptr) {
        objReleaseSurfaces(node->nextSibling);
    }
    // Whatever still hangs below becomes a root instead of pointing at freed memory.
    for (Object3D* c = node->firstChild; c != nullptr; c = c->nextSibling) {
        c->parent = nullptr;
    }
    std::free(node);
}

// Works from the bottom up. Each child unlinks itself from its parent in objFree, so once the
// recursion returns, the child list is empty and the node is freed with nothing below it.
void objFreeTree(Object3D* node)
{
    if (node == nullptr) {
        return;
    }
    if (node->firstChild != nullptr) {
        objFreeTree(node->firstChild);
    }
    if (node->nextSibling != nullptr) {
        objFreeTree(node->nextSibling);
    }
    objFree(node);
}

// Covers the given node, the siblings after it and everything beneath them. Pointer and count are
// cleared together so that a later objFree of the same node does not give up the reference a
// second time.
void objReleaseSurfaces(Object3D* node)
{
    for (Object3D* n = node; n != nullptr; n = n->nextSibling) {
        surfaceArrayRelease(n->surfaces, n->surfaceCount);
        n->surfaces = nullptr;
        n->surfaceCount = 0;
        if (n->firstChild != nullptr) {
            objReleaseSurfaces(n->firstChild);
        }
    }
}

// Returns 1 when the hook was stored and 0 when the table is full. Duplicates are not filtered: a
// hook added twice runs twice for each freed node.
int objAddDeleteHook(void (*hook)(Object3D* node))
{
    if (g_deleteHookCount >= kMaxDeleteHooks) {
        return 0;
    }
    g_deleteHooks[g_deleteHookCount++] = hook;
    return 1;
}

void objClearDeleteHooks()
{
    g_deleteHookCount = 0;
}

// Unlinks the child from its old parent first, since its single nextSibling cannot serve two
// lists. The child goes to the front, so children are listed in reverse order of attachment. Its
// position and orientation are not converted and now count in the new parent's frame.
void objAttach(Object3D* parent, Object3D* child)
{
    objDetach(child);
    child->parent = parent;
    child->nextSibling = parent->firstChild;
    parent->firstChild = child;
}

void objDetach(Object3D* node)
{
    Object3D* parent = node->parent;
    if (parent == nullptr) {
        return;
    }
    // Walks the links rather than the nodes, so removing the first child and removing a later one
    // are the same assignment.
    for (Object3D** link = &parent->firstChild; *link != nullptr; link = &(*link)->nextSibling) {
        if (*link == node) {
            *link = node->nextSibling;
            break;
        }
    }
    node->parent = nullptr;
    node->nextSibling = nullptr;
}

// Looks at the node, then its subtree, then the siblings after it, and returns the first match.
// With duplicate tags the result therefore depends on the order of attachment.
Object3D* objFindByTag(Object3D* tree, int32_t tag)
{
    if (tree == nullptr) {
        return nullptr;
    }
    if (tree->tag == tag) {
        return tree;
    }
    Object3D* found = objFindByTag(tree->firstChild, tag);
    return found != nullptr ? found : objFindByTag(tree->nextSibling, tag);
}

void objSetPosition(Object3D* node, float x, float y, float z)
{
    objSetPositionVec(node, Vec3{x, y, z});
}

void objSetPositionVec(Object3D* node, const Vec3& v)
{
    if (node->moveCallback != nullptr) {
        // The callback gets the displacement, not the target, and runs before the position is
        // stored, so it still finds the old one in the node.
        const Vec3 d{v.x - node->position.x, v.y - node->position.y, v.z - node->position.z};
        node->moveCallback(node, &d);
    }
    node->position = v;
}

int objMoveLocal(Object3D* node, float x, float y, float z)
{
    return objMoveLocalVec(node, Vec3{x, y, z});
}

// Treats v as a move along the node's own axes: v = (2,0,0) adds twice the first column of the
// orientation to the position. The callback's result is only passed back to the caller, and the
// move takes place whatever it is. Without a callback the result is 0.
int objMoveLocalVec(Object3D* node, const Vec3& v)
{
    Vec3 d;
    matTransform(d, node->orientation, v);
    int result = 0;
    if (node->moveCallback != nullptr) {
        result = node->moveCallback(node, &d);
    }
    vecAddTo(node->position, d);
    return result;
}

void objSetOrientation(Object3D* node, float ax, float ay, float az)
{
    rotationFromAngles(node->orientation, ax, ay, az);
}

void objSetOrientationVec(Object3D* node, const Vec3& a)
{
    objSetOrientation(node, a.x, a.y, a.z);
}

void objRotate(Object3D* node, float ax, float ay, float az)
{
    Mat3 s;
    rotationFromAngles(s, ax, ay, az);
    // Gives orientation · s, so the turn is about the node's own axes and not the parent's.
    matMultiply(s, node->orientation, node->orientation);
}

void objRotateVec(Object3D* node, const Vec3& a)
{
    objRotate(node, a.x, a.y, a.z);
}
// Points are taken relative to the pivot before rotation, so the pivot is the point the node turns
// about and the one that lands on its position.
void objSetPivot(Object3D* node, float x, float y, float z)
{
    node->pivot = Vec3{x, y, z};
}
void objSetPivotVec(Object3D* node, const Vec3& v)
{
    node->pivot = v;
}
void objSetMoveCallback(Object3D* node, ObjMoveCallback callback)
{
    node->moveCallback = callback;
}

// Stops rotation only, including an impulse not yet applied; the linear velocities carry on.
void objStopMotion(Object3D* node)
{
    vecZero(node->angularVelocity);
    vecZero(node->angularImpulse);
}
// Leaves angularImpulse alone, so a pending impulse about X still takes effect at the next
// objUpdateMotion.
void objStopSpinX(Object3D* node)
{
    node->angularVelocity.x = 0.0f;
}
void objStopSpinY(Object3D* node)
{
    node->angularVelocity.y = 0.0f;
}
void objStopSpinZ(Object3D* node)
{
    node->angularVelocity.z = 0.0f;
}
// Replaces the pending impulse. The next objUpdateMotion adds it once to angularVelocity and then
// clears it.
void objSetAngularImpulse(Object3D* node, float x, float y, float z)
{
    node->angularImpulse = Vec3{x, y, z};
}
void objSetAngularImpulseVec(Object3D* node, const Vec3& v)
{
    node->angularImpulse = v;
}
void objAddAngularImpulse(Object3D* node, float x, float y, float z)
{
    vecAddTo(node->angularImpulse, Vec3{x, y, z});
}
void objAddAngularImpulseVec(Object3D* node, const Vec3& v)
{
    vecAddTo(node->angularImpulse, v);
}
// Given in the node's own axes and rotated by the orientation at every update, so the direction of
// travel turns with the node.
void objSetLocalVelocity(Object3D* node, float x, float y, float z)
{
    node->localVelocity = Vec3{x, y, z};
}
void objSetLocalVelocityVec(Object3D* node, const Vec3& v)
{
    node->localVelocity = v;
}
void objAddLocalVelocity(Object3D* node, float x, float y, float z)
{
    vecAddTo(node->localVelocity, Vec3{x, y, z});
}
void objAddLocalVelocityVec(Object3D* node, const Vec3& v)
{
    vecAddTo(node->localVelocity, v);
}
// Added to the position without rotation, so turning the node does not change this part of its
// movement.
void objSetWorldVelocity(Object3D* node, float x, float y, float z)
{
    node->worldVelocity = Vec3{x, y, z};
}
void objSetWorldVelocityVec(Object3D* node, const Vec3& v)
{
    node->worldVelocity = v;
}
void objAddWorldVelocity(Object3D* node, float x, float y, float z)
{
    vecAddTo(node->worldVelocity, Vec3{x, y, z});
}
void objAddWorldVelocityVec(Object3D* node, const Vec3& v)
{
    vecAddTo(node->worldVelocity, v);
}

void objUpdateMotion(Object3D* node)
{
    if (node == nullptr) {
        return;
    }
    node->motionSteps += 1;
    // Keeps the counter within 0 to 100: an update at 100 makes it 101 and then 0.
    if (node->motionSteps > 100) {
        node->motionSteps = 0;
    }
    objUpdateMotion(node->firstChild);
    objUpdateMotion(node->nextSibling);
    // The impulse changes the velocity once and is then cleared. Angular velocity is used directly
    // as the angles for one update, without dt, so the rate of turning depends on how often this
    // function is called.
    vecAddTo(node->angularVelocity, node->angularImpulse);
    vecZero(node->angularImpulse);
    const Vec3& w = node->angularVelocity;
    rotationFromAngles(node->stepRotation, w.x, w.y, w.z);
    if (w.x != 0.0f || w.y != 0.0f || w.z != 0.0f) {
        matMultiply(node->stepRotation, node->orientation, node->orientation);
    }
    const EngineClock& clock = engineImports().clock;
    // Frame time in seconds: 5 ticks at 100 per second give 0.05, so a speed of 20 moves the node
    // 1 unit. Without a clock function each update counts as one whole second.
    const float dt = clock.frameLength != nullptr
                         ? static_cast<float>(clock.frameLength()) / static_cast<float>(clock.frameTicksPerSecond)
                         : 1.0f;
    Vec3 step;
    // Uses the orientation already turned above, so the node moves in its new direction within the
    // same update. The position is changed directly here, without moveCallback.
    matTransform(step, node->orientation, node->localVelocity);
    vecScale(step, step, dt);
    vecAddTo(node->position, step);
    vecScale(step, node->worldVelocity, dt);
    vecAddTo(node->position, step);
    // Velocity grows by acceleration times the time step.
    vecScale(step, node->acceleration, dt);
    // Comes after the move, so acceleration first shows in the position at the next update. It
    // adds to localVelocity and so acts along the node's own axes.
    vecAddTo(node->localVelocity, step);
}

namespace {

// For every point, the polygons that use it (each polygon once), so that smoothing looks only at
// neighbours instead of at every polygon of the node.
struct PointPolygons {
    // Entries start[k] up to but not including start[k + 1] in polygons belong to point k, which
    // is why there is one more start than there are points.
    std::vector<int32_t> start;
    std::vector<int32_t> polygons;

    explicit PointPolygons(const Object3D* node)
    {
        const int points = node->pointCount > 0 ? node->pointCount : 0;
        start.assign(static_cast<size_t>(points) + 1, 0);
        for (int i = 0; i < node->polygonCount; ++i) {
            const Polygon& q = node->polygons[i];
            for (int w = 0; w < q.vertexCount; ++w) {
                // Counts are stored one place higher so that the running sum below turns them into
                // start offsets. For polygons {0,1,2} and {0,2,3} over 4 points, the counts
                // 2,1,2,1 become starts 0,2,3,5,6, and the polygon lists read 0,1 then 0 then 0,1
                // then 1.
                if (q.pointIndices[w] < points) {
                    start[q.pointIndices[w] + 1u] += 1;
                }
            }
        }
        for (int k = 0; k < points; ++k) {
            start[static_cast<size_t>(k) + 1] += start[static_cast<size_t>(k)];
        }
        std::vector<int32_t> fill(start.begin(), start.end() - 1);
        // A polygon that repeats a point was counted twice but is stored once, so slots may be
        // left over. They keep -1, which smoothSurface skips.
        polygons.assign(static_cast<size_t>(start.back()), -1);
        for (int i = 0; i < node->polygonCount; ++i) {
            const Polygon& q = node->polygons[i];
            for (int w = 0; w < q.vertexCount; ++w) {
                const int k = q.pointIndices[w];
                if (k >= points) {
                    continue;
                }
                int32_t& at = fill[static_cast<size_t>(k)];
                // Polygons are entered in rising order, so a repeat can only be the latest entry
                // for this point. Checking at against start keeps the test from reading the
                // previous point's range.
                if (at > start[static_cast<size_t>(k)] && polygons[static_cast<size_t>(at) - 1] == i) {
                    continue;  // the polygon uses this point twice
                }
                polygons[static_cast<size_t>(at++)] = i;
            }
        }
    }
};

// Gives each polygon corner a normal averaged over the neighbours that meet at that point and face
// nearly the same way. Face normals and exclusion flags must already be set.
void smoothSurface(Surface* surface, Object3D* node, const PointPolygons& users)
{
    // The angle is compared through its cosine, which avoids an acos per pair. With 60 degrees c
    // is 0.5: a neighbour tilted by 45 degrees has a dot product of 0.707 and is blended in, one
    // at 90 degrees has 0 and leaves a hard edge.
    const float c = std::cos(surface->smoothingAngle);
    for (int k = 0; k < surface->polygonCount; ++k) {
        const int pi = surface->polygonList[k];
        if (pi < 0 || pi >= node->polygonCount) {
            continue;
        }
        Polygon& p = node->polygons[pi];
        // Existing vertex normals are kept, so a polygon listed by more than one surface is
        // smoothed by the first one that reaches it.
        if ((p.flags & kPolyExcluded) != 0 || p.vertexNormals != nullptr || p.vertexCount == 0) {
            continue;
        }
        p.vertexNormals = static_cast<Vec3*>(std::malloc(sizeof(Vec3) * p.vertexCount));
        p.vertexLight = static_cast<Vec3*>(std::calloc(p.vertexCount, sizeof(Vec3)));
        p.vertexCodes = static_cast<uint8_t*>(std::calloc(p.vertexCount, 1));
        if (p.vertexNormals == nullptr) {
            continue;
        }
        for (int v = 0; v < p.vertexCount; ++v) {
            // The sum starts with the polygon's own normal, so a corner with no matching
            // neighbour, or with an index out of range, still gets a usable one.
            p.vertexNormals[v] = p.normal;
            const int point = p.pointIndices[v];
            if (point >= node->pointCount) {
                continue;
            }
            for (int32_t at = users.start[static_cast<size_t>(point)]; at < users.start[static_cast<size_t>(point) + 1];
                 ++at) {
                const int qi = users.polygons[static_cast<size_t>(at)];
                if (qi < 0 || qi == pi) {
                    continue;
                }
                const Polygon& q = node->polygons[qi];
                if ((q.flags & kPolyExcluded) == 0 && vecDot(q.normal, p.normal) > c) {
                    vecAddTo(p.vertexNormals[v], q.normal);
                }
            }
        }
        for (int v = 0; v < p.vertexCount; ++v) {
            normalise(p.vertexNormals[v]);
        }
    }
}

}  // namespace

void objComputeNormals(Object3D* node)
{
    if (node == nullptr) {
        return;
    }
    objComputeNormals(node->firstChild);
    objComputeNormals(node->nextSibling);
    if (node->pointCount <= 0 || node->points == nullptr) {
        return;
    }
    // Polygons with fewer than three vertices or an index past the points have no plane. They are
    // flagged and given a zero normal, and smoothing then passes them over.
    for (int i = 0; i < node->polygonCount; ++i) {
        Polygon& p = node->polygons[i];
        bool bad = p.vertexCount < 3;
        for (int v = 0; !bad && v < p.vertexCount; ++v) {
            bad = p.pointIndices[v] >= node->pointCount;
        }
        if (bad) {
            p.flags |= kPolyExcluded | kPolyNoNormal;
            vecZero(p.normal);
            continue;
        }
        const Vec3* pts = node->points;
        bool found = false;
        Vec3 a{};
        Vec3 b{};
        // Tries consecutive corners until two successive edges are not parallel. Unit edges with a
        // dot product of 1 or -1 lie on one line and give no normal, so a polygon whose first
        // three points are in a row can still use later ones.
        for (int k = 0; k + 2 < p.vertexCount; ++k) {
            a = pts[p.pointIndices[k + 1]];
            vecSubtract(a, pts[p.pointIndices[k]]);
            b = pts[p.pointIndices[k + 2]];
            vecSubtract(b, pts[p.pointIndices[k + 1]]);
            normalise(a);
            normalise(b);
            if (std::fabs(vecDot(a, b)) != 1.0f) {
                found = true;
                break;
            }
        }
        if (!found) {
            debug_print("All points colinear in polygon, couldn't find normal\n");
            p.flags |= kPolyExcluded | kPolyNoNormal;
            vecZero(p.normal);
            continue;
        }
        Vec3 n;
        vecCross(n, a, b);
        normalise(n);
        // After normalising, the squared length is either about 1 or 0, and 0.9 separates the two
        // despite rounding. Zero arises when an edge had no length: its dot product is 0, so it
        // passes the parallel test above.
        if (vecLengthSquared(n) < 0.9f) {
            debug_print("Degenerate polygon with zero-normal found.\n");
            p.flags |= kPolyExcluded | kPolyNoNormal;
        }
        p.normal = n;
        // Chosen so that dot(n, p) + planeD is 0 on the plane. With normal (0,0,1) and a point at
        // z = 5, planeD is -5.
        p.planeD = -vecDot(n, pts[p.pointIndices[0]]);
    }
    if (node->surfaceCount > 0) {
        // Built once and used for all surfaces, since it depends only on the node's polygons and
        // points.
        const PointPolygons users(node);
        for (int s = 0; s < node->surfaceCount; ++s) {
            smoothSurface(&node->surfaces[s], node, users);
        }
    }
}

// Smooths a single surface, but builds the point index for the whole node on each call; for all
// surfaces, objComputeNormals does that work once.
void surfaceSmoothNormals(Surface* surface, Object3D* node)
{
    const PointPolygons users(node);
    smoothSurface(surface, node, users);
}

// Combines the points of the node, its subtree and the siblings after it. The radius is measured
// from the origin of the root's frame, unlike the one objCentroidRadius stores in the same field,
// so the last of the two to run decides its meaning.
void objComputeBounds(Object3D* node)
{
    Vec3 lo{1000000.0f, 1000000.0f, 1000000.0f};
    Vec3 hi{-1000000.0f, -1000000.0f, -1000000.0f};
    float r2 = 0.0f;
    boundsWalk(node, node, lo, hi, r2, true);
    node->boundsMin = lo;
    node->boundsMax = hi;
    node->radius = std::sqrt(r2);
    node->radiusSquared = node->radius * node->radius;
}

// Uses this node's points in its own frame. Without points the box stays inverted, with the
// minimum above the maximum.
void objLocalBounds(Object3D* node)
{
    Vec3 lo{1e10f, 1e10f, 1e10f};
    Vec3 hi{-1e10f, -1e10f, -1e10f};
    for (int i = 0; i < node->pointCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            const float v = node->points[i][k];
            lo[k] = v < lo[k] ? v : lo[k];
            hi[k] = v > hi[k] ? v : hi[k];
        }
    }
    node->boundsMin = lo;
    node->boundsMax = hi;
}

// Points (0,0,0) and (4,0,0) give centroid (2,0,0), radius 2 around it, and maxPointDistance 4,
// which is measured from the origin instead. Without points the centroid keeps its old value and
// the radii become 0.
void objCentroidRadius(Object3D* node)
{
    Vec3 sum{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < node->pointCount; ++i) {
        vecAddTo(sum, node->points[i]);
    }
    if (node->pointCount > 0) {
        vecScale(node->centroid, sum, 1.0f / static_cast<float>(node->pointCount));
    }
    for (int i = 0; i < node->polygonCount; ++i) {
        Polygon& p = node->polygons[i];
        Vec3 c{0.0f, 0.0f, 0.0f};
        int used = 0;
        for (int v = 0; v < p.vertexCount; ++v) {
            // Indices past the points are left out of both the sum and the divisor, so the centre
            // is the mean of the valid corners.
            if (p.pointIndices[v] < node->pointCount) {
                vecAddTo(c, node->points[p.pointIndices[v]]);
                ++used;
            }
        }
        if (used > 0) {
            vecScale(p.centre, c, 1.0f / static_cast<float>(used));
        }
    }
    float r2 = 0.0f;
    float o2 = 0.0f;
    for (int i = 0; i < node->pointCount; ++i) {
        Vec3 d = node->points[i];
        const float fromOrigin = vecLengthSquared(d);
        vecSubtract(d, node->centroid);
        const float fromCentroid = vecLengthSquared(d);
        r2 = fromCentroid > r2 ? fromCentroid : r2;
        o2 = fromOrigin > o2 ? fromOrigin : o2;
    }
    node->radius = std::sqrt(r2);
    node->radiusSquared = r2;
    node->maxPointDistance = std::sqrt(o2);
}

void objScale(Object3D* node, float sx, float sy, float sz)
{
    const float f[3] = {sx, sy, sz};
    for (int i = 0; i < node->pointCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            // A factor of 0 means "leave this axis alone" rather than flattening it.
            if (f[k] != 0.0f) {
                node->points[i][k] *= f[k];
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (f[k] != 0.0f) {
            node->pivot[k] *= f[k];
        }
    }
    for (PolygonLight* l = node->polygonLights; l != nullptr; l = l->next) {
        l->range *= sx;
        l->rangeSquared = l->range * l->range;
    }
    // Normals of this node only: the smoothing below is per node.
    Object3D* child = node->firstChild;
    Object3D* sibling = node->nextSibling;
    // objComputeNormals recurses through these two links, so they are cleared for the call and
    // must be put back right after it.
    node->firstChild = nullptr;
    node->nextSibling = nullptr;
    objComputeNormals(node);
    node->firstChild = child;
    node->nextSibling = sibling;
    objLocalBounds(node);
    objCentroidRadius(node);
}

// Returns the index of the name, adding it at the end if no entry matches regardless of case.
// Appending keeps indices handed out earlier valid. The result is -1 if no entry could be
// allocated.
int objAddAreaName(Object3D* node, const char* name)
{
    int index = 0;
    AreaName** tail = &node->areaNames;
    for (AreaName* a = node->areaNames; a != nullptr; a = a->next, ++index) {
        if (equalsNoCase(a->name, name)) {
            return index;
        }
        tail = &a->next;
    }
    auto* entry = static_cast<AreaName*>(std::calloc(1, sizeof(AreaName)));
    if (entry == nullptr) {
        return -1;
    }
    entry->name = dupString(name);
    *tail = entry;
    debug_print("Added resource %s to object %p.\n", name, static_cast<void*>(node));
    // The limit is only reported: the name is already in the list and its index is still returned.
    if (index >= kMaxAreas) {
        debug_print("***   ERROR   ***   Too many ginsu areas on this object.\n");
    }
    return index;
}

int objAreaNameCount(const Object3D* node)
{
    int n = 0;
    for (const AreaName* a = node->areaNames; a != nullptr; a = a->next) {
        ++n;
    }
    return n;
}

// Counts index down along the list. An index past the end, or a negative one, never meets 0 and
// gives null. The string still belongs to the node and is freed with it.
const char* objAreaName(const Object3D* node, int index)
{
    for (const AreaName* a = node->areaNames; a != nullptr; a = a->next, --index) {
        if (index == 0) {
            return a->name;
        }
    }
    return nullptr;
}
