// The point manager's emitter list as the rest of the point manager reaches it: the per-frame
// emission and the emptying that goes with the point list's.
#pragma once

// Lets every active emitter emit for this frame; frees image sets retired long enough ago.
void pointmgrEmittersUpdate();
// Frees every emitter and every retired image set at once (space set-up and leaving space).
void pointmgrEmittersClear();
