// LightWave scenes: animated models read from ".lws" scene files into a SceneAnimation (one tree
// of objects, one SceneMotion of key frames per scene), evaluated and advanced each frame; plus
// the named pool of loaded animations that later users get copies of. Owns the pool and the
// installed model loader; the ship and world-object modules call it.
#pragma once

struct Light;

#include "engine/math.h"

#include <cstdint>

struct Object3D;

// The model detail-distance scale the option pages set (1.0 at start).
extern float DetailDistScale;

enum : uint8_t { kKeyRaw = 0, kKeyConstant = 1, kKeyLinear = 2, kKeyCubic = 3 };
enum : uint8_t { kStateSpline = 0, kStateConstant = 1, kStateLinear = 2 };

struct MotionKey {
    uint32_t frameState;  // bits 0-23 the frame, 24-31 the state of the segment starting here
    uint8_t kind;
    float position[3];  // raw and constant forms
    float angles[3];    // raw form: pitch, heading, bank in radians
    Mat3 matrix;        // constant form
    double coef[6][4];  // linear {value, slope}, cubic {a, b, c, d}; x, y, z, pitch, heading, bank
};

enum : uint32_t { kMotionTimed = 0x1, kMotionStopped = 0x2 };
enum : uint8_t { kEndRepeat = 0, kEndClamp = 1 };

struct SceneMotion {
    float framesPerSecond;
    int32_t msPerFrame;
    int32_t elapsedMs;
    uint32_t flags;
    int16_t frame;
    int16_t frameCount;
    // Per object. All but currentKey are shared (counted) by copies; each animation steps its own keys.
    uint8_t* endBehaviour;
    int32_t* currentKey;
    int32_t* keyCount;
    int32_t* lastKeyFrame;
    MotionKey** keys;
};

constexpr int kAnimNameSize = 16;
constexpr int kAnimMaxObjects = 127;  // parents are signed bytes

struct SceneAnimation {
    Object3D* root;
    Object3D** objects;
    int8_t* parents;
    char (*names)[kAnimNameSize];
    int8_t* cloneSource;
    int32_t motionCount;
    int32_t current;
    int32_t objectCount;
    uint32_t prepared;
    SceneMotion* motions;
    Vec3** pivots;  // per scene, one pivot per object
};

// Loads the model of a "LoadObject" line: (path, context, 0, 0, 0) -> object or null.
using AnimLoadObjectFn = Object3D* (*)(const char* path, void* context, int, int, int);

void animSetLoadObjectFunction(AnimLoadObjectFn fn);
void animInit();
void animShutdown();

// Reads one scene into animation (a new one for null). A missing or foreign file returns
// animation as it was; an object count that differs from the earlier scenes returns null (a new
// animation made by this call is freed; a given one keeps only its earlier scenes).
SceneAnimation* animLoadScene(SceneAnimation* animation, const char* name, void* context);
SceneAnimation* animLoadSceneSimple(SceneAnimation* animation, const char* name);
void sceneSetAnimation(SceneAnimation* animation, int index, int mode);
// Non-zero when a clamped scene has reached its end in the direction of the step.
int animAdvance(SceneAnimation* animation, int step);
void animEvaluate(SceneAnimation* animation);
// Renders object with the animation's tree attached below it for the drawing: what
// polyRenderObject returns, or 0 when no viewport is current.
// In a system with a sun, the scene light (below) is first turned to come from the sun's side; in
// one without, it is switched off.
float animRender(Object3D* object, SceneAnimation* animation, uint32_t renderFlags);
// The light that animated models take from the sun (the shell's, made on entering space); none
// leaves the lights as they are.
void animSetSceneLight(Light* light);
Light* animGetSceneLight();
void animSetTimed(SceneAnimation* animation, int on);
void animSetFrameRate(SceneAnimation* animation, float fps);
void animScale(SceneAnimation* animation, float factor);
SceneAnimation* animCopy(const SceneAnimation* animation);
SceneAnimation* animCopyDeep(const SceneAnimation* animation);
void animFree(SceneAnimation* animation);

int animPoolAdd(const char* name, const SceneAnimation* animation);
int animPoolFind(const char* name, SceneAnimation** out);
int animPoolFindDeep(const char* name, SceneAnimation** out);
void animPoolFree();
int animPoolCount();

// Slot n of names gets name, numbered "%s-%d" after the N earlier slots that begin with it;
// returns the first such slot, or -1 when there is none.
int animUniqueName(char (*names)[kAnimNameSize], const char* name, int n);
// Key preparation: linear pairs and the natural cubic spline per channel, then each key's form.
void animPrepareKeys(MotionKey* keys, int n);
