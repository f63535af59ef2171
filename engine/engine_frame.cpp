/*
 * Thin engine-level wrappers that pass each frame step on to the viewport's dirty-area functions.
 */
#include "engine/dirty.h"
#include "engine/engine.h"

void enginePresent()
{
    viewportClearDirty();
}

void engineClearBackground()
{
    viewportEraseMask();
}

void engineDrawBackground()
{
    viewportDrawMask();
}

void engineFlushViewport()
{
    viewportPresentDirty();
}
