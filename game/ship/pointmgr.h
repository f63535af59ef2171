// The point manager: glowing puffs (short-lived points drawn as small round sprites straight into
// the back buffer after the 3D scene, additively and behind the Z buffer) and the effect list the
// engine's effects reach. Beam hits make puffs; the main frame updates them and the render frame
// draws them. Emitters are not made yet: forgetting an object only frees the puffs' ties to it.
#pragma once

#include <cstdint>

struct Object3D;
struct Vec3;

struct PointEffect {
    Object3D* source;
    Object3D* target;
    uint32_t state;  // bit 0: active
    PointEffect* next;
};

// Eight span-list images of one colour, smallest first (see pointmgrBuildPuff).
struct PuffImageSet;

// Point flags.
enum : uint32_t {
    kPuffVisible = 0x2,           // passed the depth test this frame
    kPuffAllSizes = 0x40000000u,  // uses all eight sizes, else 0..3
    kPuffDrifting = 0x80000000u,
};

struct PuffPoint {
    float position[3];  // world, or in the frame of object when it is set
    float velocity[3];  // units per second
    int32_t screenX, screenY;
    int32_t lifetime;  // ms
    uint32_t flags;
    int32_t age;  // ms
    PuffImageSet* images;
    float intensity;  // below 1; chooses the size
    float intensityRate;  // per second
    Object3D* frameObject;
    Object3D* object;
    PuffPoint* next;
    PuffPoint* prev;
};

// The first effect record, null when there is none.
PointEffect* pointmgrEffects();
// Detaches every record attached to the object (its children and following siblings): a puff
// given in its frame is carried into the world and stays where it was.
void pointmgrForgetObject(Object3D* object);
// Empty the lists (space set-up) and free them (leaving space).
void pointmgrReset();
void pointmgrFreeAll();

// The eight images of a colour (components 0..1), built against the back buffer's pitch and pixel
// format; mode 0 and 1 dim them to an eighth, mode 2 to a half. Null (after a debug line) when the
// back buffer cannot be locked or memory runs out. The caller owns the set.
PuffImageSet* pointmgrBuildPuff(int mode, float red, float green, float blue);
void pointmgrFreePuff(PuffImageSet* images);
// A new puff of age 0 (intensity held below 1); null while no 3D view exists or without images.
PuffPoint* pointmgrAddPoint(Object3D* object, Object3D* frameObject, const float position[3],
                            const float velocity[3], PuffImageSet* images, float intensity, float intensityRate,
                            int32_t lifetimeMs, uint32_t flags);
// The newest puff, null when there is none.
PuffPoint* pointmgrPoints();
// Ages, moves and fades every puff by the frame step; a puff past its lifetime is freed.
void pointmgrUpdate();
// Draws the visible puffs into the back buffer (render frame, after the 3D scene).
void pointmgrDraw();
// The two halves of a point drawing, for other passes that draw sprites of a set the same way.
// Under the Z-buffer lock (d3d_LockBuffer(4)): 1 with the point's view x, y when it projects
// inside the view, 3 pixels in from its edge, and in front of what the Z buffer holds there; 0
// when hidden (x and y then stay as they were).
int pointmgrDepthTest(const Vec3& world, int32_t* x, int32_t* y);
// Under the back-buffer lock (d3d_LockBuffer(0)): image 0..7 of the set centred on view point
// (x, y), blended at 50 % (half non-zero) or added; nothing when the set was built for another
// pitch or the image would cross the buffer's edge.
void pointmgrDrawImage(const PuffImageSet* images, int image, int32_t x, int32_t y, int half);
// The image a puff of that intensity is drawn with: 0..7 with kPuffAllSizes, else 0..3.
int pointmgrPuffImage(float intensity, uint32_t flags);
// Words across each row of image 0..7 (the puff shape), 0 after the last row.
const uint8_t* pointmgrPuffRows(int image);
