// Lights: every light of the world in one global list, the ambient level and colour, the lights
// active in this frame and lighting at a vertex. Also the light markers of model surface names:
// point lights carried by a model and polygon lights whose glow follows a ship system's level and
// one of eight blink patterns.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct Object3D;
struct Light;
using LightDestroyFn = void (*)(Light* light, void* userData);

struct Light {
    Vec3 position;
    Vec3 direction;
    Vec3 localPosition;
    Vec3 localDirection;
    uint8_t unused[12];
    int32_t quadrant[3];
    int32_t sector[3];
    int32_t system[3];
    float colour[3];
    float pulseAmplitude;
    float pulseRate;
    int32_t spotLevel;
    float intensity;
    float currentIntensity;
    float range;
    float rangeSquared;
    uint32_t flags;
    LightDestroyFn destroyCallback;
    void* userData;
    Light* next;
    Light* previous;
    Light* item;
    int32_t itemCount;
};

enum : uint32_t {
    kLightOn = 0x1,
    kLightPoint = 0x4,
    kLightSpot = 0x8,
    kLightNoItems = 0x10,
    kLightPulsing = 0x20,
    kLightVisible = 0x40,
    kLightLocated = 0x80,
};

// A light fixed to a vertex of a model, its glow tied to a resource group and a pattern.
struct PolygonLight {
    int32_t shareCount;
    int32_t pointIndex;
    int32_t polygonIndex;
    Vec3* direction;
    Object3D* owner;
    int32_t code;
    Vec3* contributions;
    int32_t hidden;
    float colour[3];
    int32_t spotLevel;
    float intensity;
    float currentIntensity;
    float range;
    float rangeSquared;
    uint32_t flags;
    PolygonLight* next;
    PolygonLight* previous;
};

constexpr int kMaxActiveLights = 16;
constexpr int kMaxModelLights = 32;

int lightInit();
const char* lightErrorText();
void lightShutdown();
Light* lightNew(float intensity, float x, float y, float z);
Light* lightClone(const Light* light);
int lightLink(Light* light);
int lightFree(Light* light);
int lightCount();
Light* lightNext(Light* light);
Light* lightPrevious(Light* light);

void lightSetPosition(Light* light, const Vec3& position);
void lightSetPositionXYZ(Light* light, float x, float y, float z);
void lightRotate(Light* light, float ax, float ay, float az);
void lightSetIntensity(Light* light, float value);
void lightAddIntensity(Light* light, float delta);
float lightGetIntensity(const Light* light);
void lightOn(Light* light);
void lightOff(Light* light);
void lightMakePoint(Light* light);
void lightSetRange(Light* light, float range);
void lightSetColor(Light* light, float r, float g, float b);
float* lightColorOf(Light* light);
void lightGetDirection(const Light* light, Vec3& out);
void lightSetDestroyCallback(Light* light, LightDestroyFn fn, void* userData);

float lightGetAmbient();
void lightSetAmbient(float level);
void lightAddAmbient(float delta);
void lightSetAmbientColor(float r, float g, float b);
int lightGetAmbientIndex();

// Once per frame in space (the star-system step): pulses the lights and collects up to 16 that
// are on and visible into the active list that lights the vertices.
void lightUpdateActive();
// Dynamic lighting on (the default, restored by lightInit) or off: while off the active list
// stays empty, so only the ambient light and the models' own glow light the scene. A measuring
// switch for the benchmarks and picture tests.
void lightSetDynamic(int on);
int lightGetDynamic();
Light* const* lightActiveList();
void lightClearItems();
// Brings the active lights that can reach the node into its frame as the node's list; returns
// what lightCornersAtOnceFit answers for that list.
int lightsToObjectFrame(const Object3D* node);

// The value of a modulation pattern now: 1 for the steady pattern 0 and for codes outside 1-6;
// the flickers draw from their generators.
float lightPatternValue(int pattern);

// The modulation codes' state, read inline by the per-corner calls below: pattern 0 is steady,
// the others are worked out by lightPatternValue.
namespace lightmodulation {
extern float levels[16];
extern int currentPattern;
extern float currentScale;
inline float steadyOrAnimated(int pattern)
{
    return pattern == 0 ? 1.0f : lightPatternValue(pattern);
}
}  // namespace lightmodulation

inline void lightSelectModulation(int code)
{
    lightmodulation::currentPattern = code & 15;
    lightmodulation::currentScale = lightmodulation::levels[(code / 16) & 15];
}
inline float lightModulation()
{
    return lightmodulation::steadyOrAnimated(lightmodulation::currentPattern) * lightmodulation::currentScale;
}
float* lightGetLevels();
// Around the lighting of one polygon's corners, which share the lights and their frame: the
// directional lights' shares worked out for a corner serve the next corners of the same normal.
// Outside such a pair every corner is worked out afresh.
void lightStartPolygon();
void lightEndPolygon();
float lightAtVertex(const Vec3& point, const Vec3& normal, const Object3D* node, float diffuse, float specular,
                    const float colourIn[3], float colourOut[3]);
// Many corners of the node whose frame lightsToObjectFrame brought the lights into, lit at once:
// each comes out bit for bit as lightAtVertex lights it alone, the same operations in the same
// order, one corner a vector lane. Only for a node list of directional lights, one at least (none
// needs a corner's place): lightCornersAtOnceFit says so.
constexpr int kLightCornerBatch = 256;
struct LightCorners {
    int count = 0;
    float nx[kLightCornerBatch];
    float ny[kLightCornerBatch];
    float nz[kLightCornerBatch];
    float diffuse[kLightCornerBatch];
    float modulation[kLightCornerBatch];  // lightModulationOf the corner's code
    // In: the colour brought in; out: the lit colour.
    float red[kLightCornerBatch];
    float green[kLightCornerBatch];
    float blue[kLightCornerBatch];
};
int lightCornersAtOnceFit();
void lightCornersAtOnce(LightCorners& corners);
// What lightModulation gives while the code is selected.
inline float lightModulationOf(int code)
{
    return lightmodulation::steadyOrAnimated(code & 15) * lightmodulation::levels[(code / 16) & 15];
}
// Eight corners a step on AVX2 (where the processor has it, the default) or on the baseline
// instructions; false, and nothing changes, where the processor lacks AVX2.
bool lightCornersUseAvx2(bool on);
float polygonLightAt(const Vec3& point, const Vec3& normal, float lightFactor, const PolygonLight* light,
                     Vec3& accumulator);

void lightsFromSurfaces(Object3D* node);
int lightSpotLevel(float coneDegrees);
void lightResourceGroup(int* out, const char* surfaceName);
void lightResourceGroupByRow(int* out, int row);
void polygonLightsPrepare(Object3D* node);
void polygonLightApply(const PolygonLight* light, Object3D* node);
// Takes a light's glow back off the vertices (vertex codes stay as they are).
void polygonLightRemove(const PolygonLight* light, Object3D* node);
// Drops one share of a node's polygon-light list, freeing it with the last share.
void polygonLightsRelease(PolygonLight* list);

void lightSetFlag(int value);
void lightToggleFlag();
int lightGetFlag();
uint8_t lightGetRenderFlag();
void lightClearRenderFlag();

// Star-system test for located lights (quadrant, sector, system triples); without one every
// located light counts as in the current system.
using LightSystemTestFn = int (*)(const int32_t* quadrant, const int32_t* sector, const int32_t* system);
void lightSetSystemTest(LightSystemTestFn fn);
