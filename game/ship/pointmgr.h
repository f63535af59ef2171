// The point manager: glowing puffs (short-lived points drawn as small round sprites straight into
// the back buffer after the 3D scene, additively and behind the Z buffer) and the effect list the
// engine's effects reach. Beam hits make puffs, and emitters on ship and projectile models (engine
// glow, venting plasma) make streams of them; the main frame updates both lists and the render
// frame draws the puffs.
#pragma once

#include <cstdint>

struct Object3D;
struct Ship;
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

// Emitter flags.
enum : uint32_t {
    kEmitterActive = 0x1,
    kEmitterOnPolygon = 0x2,  // emits from its polygon's first vertex while the polygon shows
    kEmitterPlasma = 0x4,     // puffs of all eight sizes
};

// A stream of puffs from a point of a model part. The part and the ship model (the frame the
// part is carried into) belong to the owning ship; the emitter owns its image set.
struct PuffEmitter {
    float start[3];      // in the part's frame
    float vector[3];     // emission velocity in the part's frame, units per second
    float direction[3];  // its unit direction
    int32_t polygon;
    float rate;    // puffs per second before the distance scaling
    float spread;  // cone, radians
    float accumulator;
    int32_t lifetime;  // ms of each puff
    float intensity;
    float intensityRate;
    Object3D* part;
    Object3D* shipModel;
    Ship* ship;
    PuffImageSet* images;  // built on the first emission
    float colour[3];
    uint32_t flags;
    PuffEmitter* next;
    PuffEmitter* prev;
};

// The first effect record, null when there is none.
PointEffect* pointmgrEffects();
// Detaches every record attached to the object (its children and following siblings): a puff
// given in its frame is carried into the world and stays where it was.
void pointmgrForgetObject(Object3D* object);
// Detaches the records tied to the object like pointmgrForgetObject and frees every emitter on
// it (its children and following siblings too): an object tree is being freed.
void pointmgrObjectFreed(Object3D* object);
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
// An emitter of a ship's model part (ship and ship model may be null for projectiles): start and
// vector in the part's frame, spread in radians, lifetime in ms, colour components 0..1. A plasma
// emitter's puffs brighten at twice the given intensity rate and live half as long at half the
// rate; an ordinary one's at four times, a quarter as long, at twice the rate. Null without memory.
PuffEmitter* pointmgrAddPlasmaEmitter(Ship* ship, Object3D* part, Object3D* shipModel, const float position[3],
                                      const float vector[3], int32_t polygon, float rate, float spread,
                                      float intensity, float intensityRate, int32_t lifetimeMs,
                                      const float colour[3], int plasma);
// A point (direction 0) or direction of a model part in world coordinates: through the part's
// parents, then through the ship model (may be null) unless the part already hangs below it.
void pointmgrPartToWorld(Vec3& out, const Object3D* part, const Object3D* model, const Vec3& p, int direction);
// Unlinks and frees every emitter the ship owns (its emitters are made again, or the ship goes).
void pointmgrFreeShipEmitters(const Ship* ship);
// The newest emitter, null when there is none.
PuffEmitter* pointmgrEmitters();
// The newest puff, null when there is none.
PuffPoint* pointmgrPoints();
// Ages, moves and fades every puff by the frame step (a puff past its lifetime is freed), then
// lets every active emitter of a shown ship in the current system emit.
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
