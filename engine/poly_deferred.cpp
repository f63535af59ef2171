/*
 * Holds back translucent and overlay polygons, and sprites, until the rest of a scene is drawn,
 * then replays them with the drawing state they were queued under. polyQueueDeferred and
 * viewportQueueSprite fill the queues, polyDrawDeferredQueue draws them without emptying them, and
 * the reset functions empty them. Translucent records are drawn far to near, overlay records in
 * order of arrival. Vertices are copied into a pool shared by both queues, but source polygons,
 * objects and sprites are kept as pointers and must stay alive until drawn.
 */
#include "engine/poly_deferred.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/clip.h"
#include "engine/cloak.h"
#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/raster16_internal.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/viewport.h"
#include "engine/viewport_hud.h"

namespace {

constexpr size_t kGrowth = 64;

// One queued polygon, or a sprite when sprite is not null. It keeps the wave, inset, colour and
// texture-level settings of the moment of queueing, because they will have changed by the time it
// is drawn.
struct DeferredRecord {
    // The work polygon; its vertices are the records' copies, numbered 0..count-1.
    const Polygon* source;
    uint8_t colourIndex;
    uint32_t flags;
    int32_t shading;
    float minDepth;
    uint16_t count;
    Object3D* object;
    int32_t waveShift, waveIndex;
    uint32_t packedColour;
    int32_t translucency;
    int32_t levelOverride;
    float insetX, insetY, insetDepth;
    // An index rather than a pointer, since the pool may move when it grows.
    size_t firstVertex;  // into the vertex pool
    // Sprite records.
    SpriteAnim* sprite;
    float spriteBias, spriteScale;
};

// A list whose storage outlives a reset: count says how many records are in use, and the vector
// only grows.
struct Queue {
    std::vector<DeferredRecord> records;
    size_t count = 0;

    // The slot may still hold an earlier record, so the caller must set each field that drawing
    // reads. The reference is good only until the next add, which may move the records.
    DeferredRecord& add()
    {
        if (count == records.size()) {
            records.resize(records.size() + kGrowth);
        }
        return records[count++];
    }
};

Queue g_translucent;
Queue g_overlay;
// Vertex copies of both queues; emptied when both queues are.
std::vector<VertexRecord> g_vertexPool;
size_t g_vertexCount = 0;
std::vector<const DeferredRecord*> g_order;
std::vector<uint64_t> g_keys;
// The object whose polygons were queued last and the translucency sampled for it; its further
// polygons reuse that value.
const Object3D* g_lastObject = nullptr;
int32_t g_lastTranslucency = 255;
float g_hudDepth = 0.0f;
WorkPolygon g_drawWork;

// Appends the polygon's vertices to the pool in its own order and returns the index of the first.
// Growth is to double the size or to the need plus kGrowth, whichever is larger: an empty pool
// given 4 vertices becomes 68 long.
size_t copyVertices(const WorkPolygon* polygon)
{
    const size_t first = g_vertexCount;
    if (g_vertexPool.size() < first + polygon->count) {
        g_vertexPool.resize(std::max(g_vertexPool.size() * 2, first + polygon->count + kGrowth));
    }
    const VertexRecord* records = polyVertexRecords();
    for (int i = 0; i < polygon->count; ++i) {
        g_vertexPool[first + static_cast<size_t>(i)] = records[polygon->vertices[i]];
    }
    g_vertexCount += polygon->count;
    return first;
}

bool hasTarget()
{
    const Viewport* v = viewportGetCurrent();
    return v != nullptr && v->buffer != nullptr;
}

void drawPolygonRecord(const DeferredRecord& r)
{
    if (d3d_IsFrameOpen() == 0 || r.count < 3) {
        return;
    }
    WorkPolygon& work = g_drawWork;
    work.source = r.source;
    work.colourIndex = r.colourIndex;
    work.flags = r.flags;
    work.shading = r.shading;
    work.minDepth = r.minDepth;
    work.count = r.count;
    // The copies lie in polygon order from firstVertex on, so the vertex numbers are simply 0 to
    // count-1.
    for (int i = 0; i < r.count; ++i) {
        work.vertices[i] = i;
    }
    const VertexRecord* copies = &g_vertexPool[r.firstVertex];
    const Polygon* source = r.source;
    const Texture* texture = nullptr;
    TextureImage image{};
    if (polyGetRenderMode() > 4 && source != nullptr && (source->flags & kPolyTextured) == kPolyTextured) {
        texture = textureGet(source->texture);
        if (texture == nullptr || texture->colourName[0] == '\0') {
            return;
        }
        raster16::refreshTextureSizes(source);
        int width = source->texWidthMask + 1;
        int height = source->texHeightMask + 1;
        int level = 0;
        const int savedLevel = polyGetTextureLevel();
        const int savedMip = polyGetMipmap();
        // The level choice reads global settings, so the record's own are put in force for this
        // one call and the former ones restored straight after, before the early return.
        polySetTextureLevel(r.levelOverride);
        if ((r.flags & kDeferredFixedLevel) != 0) {
            polySetMipmap(0);
        }
        const uint16_t* texels = polyChooseTextureLevel(source, &width, &height, &level, &copies[0]);
        polySetTextureLevel(savedLevel);
        polySetMipmap(savedMip);
        if (texels == nullptr) {
            return;
        }
        raster16::fillTextureImage(source, texture, level, width, height, texels, &image);
    }
    // Overlay polygons are drawn with 255 here, whatever translucency was recorded for them.
    const int fog = (r.flags & kDeferredOverlay) != 0 ? 255 : r.translucency;
    HostTLVertex* v = polyBuildDeviceVertices(&work, r.colourIndex, texture != nullptr ? 1 : 0, copies, fog);
    if (texture == nullptr) {
        d3d_DrawPolygonTranslucent(v, r.count);
    } else if ((texture->flags & kTextureOpaqueCopy) != 0) {
        d3d_DrawPolygonTexturedOverlay(v, r.count, r.packedColour, &image);
    } else {
        d3d_DrawPolygonTexturedTranslucent(v, r.count, &image);
    }
}

// Draws the queue's records without removing them. g_order points into the queue's vector, so
// nothing may be added to that queue while this runs.
void drawQueue(Queue& queue, bool sorted)
{
    if (!hasTarget()) {
        return;
    }
    g_order.clear();
    if (sorted) {
        // Far first; equal depths keep their order of arrival. Depths compare as 32-bit integers,
        // which orders non-negative floats. Each record's depth and place are packed into one key
        // that sorts in that order, so the sort reads no record.
        g_keys.clear();
        for (size_t i = 0; i < queue.count; ++i) {
            int32_t depth;
            std::memcpy(&depth, &queue.records[i].minDepth, sizeof depth);
            // Flipping the sign bit makes signed order work unsigned, and the inversion puts
            // larger depths first: 2.0 becomes 0x3FFFFFFF and 1.0 becomes 0x407FFFFF, so 2.0 is
            // drawn earlier. The index in the low half settles ties.
            const uint32_t farFirst = ~(static_cast<uint32_t>(depth) ^ 0x80000000u);
            g_keys.push_back(uint64_t{farFirst} << 32 | i);
        }
        std::sort(g_keys.begin(), g_keys.end());
        for (const uint64_t key : g_keys) {
            g_order.push_back(&queue.records[key & 0xFFFFFFFFu]);
        }
    } else {
        for (size_t i = 0; i < queue.count; ++i) {
            g_order.push_back(&queue.records[i]);
        }
    }
    PolyDrawState& st = polyDrawState();
    // A start value of -2 differs from the -1 that stands for no wave, so the first such polygon
    // still sets the wave state.
    int lastShift = -2;
    int lastIndex = -2;
    // The models' polygons were drawn long before: a record's polygon is asked for a few
    // records ahead of its drawing.
    constexpr size_t kAhead = 4;
    const size_t total = g_order.size();
    for (size_t k = 0; k < total; ++k) {
        const DeferredRecord* r = g_order[k];
        if (k + kAhead < total) {
            const Polygon* ahead = g_order[k + kAhead]->source;
            if (ahead != nullptr) {
                __builtin_prefetch(&ahead->flags);
                __builtin_prefetch(&ahead->colour);
            }
        }
        if (r->sprite != nullptr) {
            // Sprites at or nearer than the depth given to hudSetDepth are dropped.
            if (r->minDepth > g_hudDepth) {
                spriteDraw(r->sprite, r->spriteBias, r->spriteScale);
            }
            continue;
        }
        if (r->waveShift != lastShift || r->waveIndex != lastIndex) {
            if (r->waveShift < 0) {
                polyClearTextureWave();
            } else {
                polySetTextureWave(r->waveShift, r->waveIndex);
            }
            lastShift = r->waveShift;
            lastIndex = r->waveIndex;
        }
        polySetCurrentObject(r->object);
        st.packedColour = r->packedColour;
        st.insetX = r->insetX;
        st.insetY = r->insetY;
        st.insetDepth = r->insetDepth;
        st.translucency = r->translucency;
        drawPolygonRecord(*r);
    }
}

// Both queues index the same pool, so it may be rewound only when neither has records; otherwise
// new vertices would overwrite those of the queue still waiting.
void releaseVerticesWhenEmpty()
{
    if (g_translucent.count == 0 && g_overlay.count == 0) {
        g_vertexCount = 0;
    }
}

}  // namespace

void polyQueueDeferred(const WorkPolygon* polygon)
{
    const Polygon* source = polygon->source;
    if (source != nullptr && (source->flags & kPolyTextured) == kPolyTextured) {
        // Textures that carry their own opaque copy or a one-bit alpha draw at once.
        const Texture* texture = textureGet(source->texture);
        if (texture != nullptr && ((texture->flags & kTextureOpaqueCopy) != 0 || texture->alphaKind == 1)) {
            polyDrawTextured(polygon);
            return;
        }
    }
    if (!hasTarget()) {
        return;
    }
    const PolyDrawState& st = polyDrawState();
    Object3D* object = polyGetCurrentObject();
    // Translucency is sampled once per run of polygons from the same object, and is 255 during the
    // inset pass. A reset clears g_lastObject, so the next object is sampled afresh.
    if (object != g_lastObject) {
        g_lastObject = object;
        g_lastTranslucency = st.insetPass != 0 ? 255 : st.translucency;
    }
    Queue& queue = (polygon->flags & kDeferredOverlay) != 0 ? g_overlay : g_translucent;
    DeferredRecord& r = queue.add();
    int shift = -1;
    int index = -1;
    polyGetTextureWave(&shift, &index);
    r.waveShift = shift;
    r.waveIndex = index;
    r.insetX = st.insetX;
    r.insetY = st.insetY;
    r.insetDepth = st.insetDepth;
    r.levelOverride = polyGetTextureLevel();
    r.source = source;
    r.colourIndex = polygon->colourIndex;
    // Remembers that mipmapping was off, so that drawPolygonRecord can turn it off again for this
    // polygon.
    r.flags = polygon->flags | (polyGetMipmap() == 0 ? kDeferredFixedLevel : 0u);
    r.shading = polygon->shading;
    r.minDepth = polygon->minDepth;
    r.count = polygon->count;
    r.packedColour = st.packedColour;
    r.object = object;
    r.translucency = g_lastTranslucency;
    r.firstVertex = copyVertices(polygon);
    r.sprite = nullptr;
}

void viewportQueueSprite(SpriteAnim* sprite, float depthBias, float scale)
{
    if (sprite == nullptr || !hasTarget()) {
        return;
    }
    DeferredRecord& r = g_translucent.add();
    // Clears what an earlier record left in the slot; the null source also makes the prefetch in
    // drawQueue pass over sprites.
    std::memset(&r, 0, sizeof r);
    r.sprite = sprite;
    r.spriteBias = depthBias;
    r.spriteScale = scale;
    r.waveShift = -1;
    r.waveIndex = -1;
    float out[3] = {0.0f, 0.0f, 0.0f};
    polyWorldToScreen(Vec3{sprite->position[0], sprite->position[1], sprite->position[2]}, out);
    // The bias brings the sprite nearer in the sort: depth 0.6 with bias 0.1 counts as 0.5 and is
    // drawn after a polygon at 0.55.
    r.minDepth = out[2] - depthBias;
}

void polyDrawDeferredQueue(int withOverlay)
{
    polyClearTextureWave();
    // Sprites met in the queue are drawn, not queued again.
    spriteDrawMode();
    Object3D* current = polyGetCurrentObject();
    const PolyDrawState saved = polyDrawState();
    drawQueue(g_translucent, true);
    if (withOverlay != 0) {
        drawQueue(g_overlay, false);
    }
    PolyDrawState& st = polyDrawState();
    // Replaying records overwrites the shared drawing state, so the caller's is put back, except
    // that the inset offsets are left at zero.
    st = saved;
    st.insetX = 0.0f;
    st.insetY = 0.0f;
    st.insetDepth = 0.0f;
    polySetCurrentObject(current);
    polyClearTextureWave();
    hudResetFrame();
}

// Empties the queue but keeps its memory, and returns sprites to queueing after
// polyDrawDeferredQueue switched them to drawing.
void polyResetTranslucentQueue()
{
    g_translucent.count = 0;
    g_lastObject = nullptr;
    g_lastTranslucency = 255;
    spriteQueueMode();
    releaseVerticesWhenEmpty();
}

void polyResetOverlayQueue()
{
    g_overlay.count = 0;
    releaseVerticesWhenEmpty();
}

// Draws in two rounds. The reset between them keeps the first round's records from being drawn
// twice and lets cloakRenderEffects queue again; the second round draws whatever it queued, then
// the overlay on top. Those later translucent records stay in the queue until the next
// polyResetTranslucentQueue, which polySetupCamera calls.
void polyEndScene()
{
    polyDrawDeferredQueue(0);
    polyResetTranslucentQueue();
    cloakRenderEffects();
    polyDrawDeferredQueue(1);
    polyResetOverlayQueue();
}

void engineRenderScene()
{
    polyEndScene();
}

int polyDeferredCount(int overlay)
{
    return static_cast<int>(overlay != 0 ? g_overlay.count : g_translucent.count);
}

// Assigning new vectors gives the memory back, which the resets do not.
void polyFreeDeferredQueues()
{
    g_translucent = Queue{};
    g_overlay = Queue{};
    g_vertexPool = std::vector<VertexRecord>{};
    g_vertexCount = 0;
    g_order = std::vector<const DeferredRecord*>{};
    g_keys = std::vector<uint64_t>{};
    g_lastObject = nullptr;
}

void hudSetDepth(int32_t value)
{
    // Scales in double before narrowing to float; 0x40000000 gives about 0.5. The result is
    // compared with sprite depths in drawQueue.
    g_hudDepth = static_cast<float>(static_cast<double>(value) * 4.656754985961486e-10);
}
float hudGetDepth()
{
    return g_hudDepth;
}
