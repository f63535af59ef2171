// Translucent and overlay queues: polygons (and sprites) that must be drawn after everything
// opaque, collected while the scene is rendered and drawn at its end, the translucent queue far to
// near, the overlay queue in order of arrival. The pipeline queues its level-5 polygons here; the
// render frame drains both queues with engineRenderScene.
#pragma once

#include <cstdint>

struct WorkPolygon;
struct SpriteAnim;

// Work-polygon flags of the queues.
enum : uint32_t {
    kDeferredOverlay = 0x400000,     // into the overlay queue, no fog
    kDeferredFixedLevel = 0x800000,  // drawn at the stored texture level, no mip choice
};

void polyQueueDeferred(const WorkPolygon* polygon);
// Draws the translucent queue and, with the flag, the overlay queue after it.
void polyDrawDeferredQueue(int withOverlay);
void polyResetTranslucentQueue();
void polyResetOverlayQueue();
// The end of the scene's 3D pass: translucent queue, cloak effects, overlay queue.
void polyEndScene();
int polyDeferredCount(int overlay);
// Frees the queues' memory (polyExit).
void polyFreeDeferredQueues();

// Sprites met while the scene is collected: the sprite layer queues them here (polyInit installs
// this as its queue function) and they are drawn again, in depth order with the polygons.
void viewportQueueSprite(SpriteAnim* sprite, float depthBias, float scale);

// HUD depth: sprites at or nearer than it are not drawn from the queue. value / 2147418112.
void hudSetDepth(int32_t value);
float hudGetDepth();
