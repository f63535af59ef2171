/*
 * Keeps the linked list of dynamic lights, the ambient light and the lamps built into models. Once
 * a frame lightUpdateActive collects the lights that are on and visible, and lightsToObjectFrame
 * then narrows them to those that can reach the node about to be drawn. lightAtVertex lights
 * single vertices from that node list, while lightCornersAtOnce takes eight at a time. A rising
 * serial number tells the cached directions and shares when they are out of date. Model lamps take
 * another path: lightsFromSurfaces reads them from marker surfaces and polygonLightsPrepare works
 * out what they add to each vertex.
 */
#include "engine/light.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "zwk/color.h"
#include "zwk/debug.h"

namespace lightmodulation {
// lightInit sets all sixteen to 1. lightGetLevels hands out this array itself, so a write through
// its pointer changes these values directly.
float levels[16];
int currentPattern = 0;
float currentScale = 1.0f;
}  // namespace lightmodulation

namespace {

using lightmodulation::currentPattern;
using lightmodulation::currentScale;
float (&g_levels)[16] = lightmodulation::levels;

Light* g_head = nullptr;
int g_count = 0;
float g_ambient = 0.0f;
float g_ambientColour[3] = {1.0f, 1.0f, 1.0f};
float g_ambientScaled[3] = {0.0f, 0.0f, 0.0f};
int g_ambientIndex = 0;
// The extra element holds the null end marker when every place is taken; the loops over the list
// stop only at that marker.
Light* g_active[kMaxActiveLights + 1];
int g_flagWord = 0;
uint8_t g_renderFlag = 0;
// While this is null, located lights count as being here.
LightSystemTestFn g_systemTest = nullptr;

// Flickers draw once per frame, each from its own generator state.
uint32_t g_flickerState[3] = {1, 3, 5};
float g_flickerValue[3] = {0.0f, 0.0f, 0.0f};
// The frame serial starts at 1 and these at 0, so the first request draws a value.
uint32_t g_flickerFrame[3] = {0, 0, 0};
uint32_t g_frameSerial = 1;
bool g_dynamic = true;
// The active lights that can reach the node being lit (all of them until a node narrows it).
Light* g_nodeLights[kMaxActiveLights + 1] = {};
// Changes whenever the node's list or its lights' kinds, colours, intensities or directions in the
// node's frame may have changed: the vertex lighting's copy of them is taken again then.
uint64_t g_nodeSerial = 1;
// The node whose frame the list's directions are still to be brought into (see
// lightsToObjectFrame).
const Object3D* g_directionsNode = nullptr;
// Cleared by nodeDirections once the work is done, so a later rebuild for the same node reads the
// finished localDirection and does not walk the parents again.
bool g_directionsPending = false;

// Sixteen steps in which the factor climbs from 1 to 2 and falls back, twice over.
// lightUpdateActive masks its step with 15 to stay inside the table.
constexpr double kPulseTable[16] = {1.0, 1.3827, 1.7071, 1.9234, 2.0, 1.9234, 1.7071, 1.3827,
                                    1.0, 1.3827, 1.7071, 1.9234, 2.0, 1.9234, 1.7071, 1.3827};

struct ResourceName {
    const char* name;
    int group;
};
// Row order matters, because lightResourceGroupByRow counts rows from 1. Groups have to stay below
// 16: lightsFromSurfaces multiplies them by 16 and the result ends up in a one-byte vertex code.
constexpr ResourceName kResources[22] = {
    {"Warp", 2},     {"Impulse", 3},   {"HvyDisr", 6},    {"SuperPhas", 4}, {"Phot", 5},      {"HvyPhot", 6},
    {"HvyPlas", 6},  {"MedPlas", 5},   {"LtPlas", 5},     {"Gplas", 5},     {"Sensors", 7},   {"Power", 1},
    {"QCB", 4},      {"AHvyDisr", 10}, {"ASuperPhas", 8}, {"APhot", 9},     {"AHvyPhot", 10}, {"AHvyPlas", 10},
    {"AMedPlas", 9}, {"ALtPlas", 9},   {"AGPlas", 9},     {"AQcb", 8},
};

double frameTime()
{
    return engineGetFrameTime();
}

// Draws at most once per frame serial, so every vertex asking in one frame sees the same value.
// The linear congruential step keeps fifteen bits of the state, giving a value from 0 up to but
// not including 1. From state 1 the next state is 1103527590; shifted down by 16 that is 16838,
// and 16838 / 32768 is about 0.514.
float flicker(int which)
{
    if (g_flickerFrame[which] != g_frameSerial) {
        g_flickerFrame[which] = g_frameSerial;
        g_flickerState[which] = g_flickerState[which] * 1103515245u + 12345u;
        g_flickerValue[which] = static_cast<float>(((g_flickerState[which] >> 16) & 0x7FFF) / 32768.0);
    }
    return g_flickerValue[which];
}

// Asked for at every lit vertex: the frame's time is read only by the patterns that follow it.
float patternValue(int pattern)
{
    switch (pattern) {
    case 1:
        return flicker(0);
    case 2:
        // Lit for the first eighth of each whole time unit and dark for the other seven.
        return (static_cast<int64_t>(std::floor(8.0 * frameTime())) & 7) == 0 ? 1.0f : 0.0f;
    case 3: {
        // A triangle followed by a pause: it rises during the first half unit, falls during the
        // second and stays dark for one whole unit. At time 0.75, x is 1.5 and n is 1, so the
        // value is 1 - 0.5 = 0.5.
        const double x = 2.0 * frameTime();
        const int64_t n = static_cast<int64_t>(std::floor(x));
        if ((n & 2) != 0) {
            return 0.0f;
        }
        return static_cast<float>((n & 1) != 0 ? 1.0 - (x - n) : x - n);
    }
    case 4:
        return flicker(1);
    case 5:
        return flicker(2);
    case 6: {
        // Sixteen rounded steps per time unit, going up in sevenths and down again, with 0 and 1
        // each held for two steps. At time 0.25 the step is 4 and the value 4/7.
        const int64_t a = std::llround(16.0 * frameTime()) & 15;
        return static_cast<float>(a < 8 ? a / 7.0 : (15 - a) / 7.0);
    }
    default:
        return 1.0f;
    }
}

bool equalsNoCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b)) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for negative values, which a plain char above 127
        // may have.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

float clampUnit(float v)
{
    // Written as a negated comparison so that a NaN also becomes 0.
    if (!(v >= 0.0f)) {
        return 0.0f;
    }
    return v > 1.0f ? 1.0f : v;
}

float limitIntensity(float v)
{
    return (v > 1.0f || v < -1.0f) ? 1.0f : v;
}

void normalise(Vec3& v)
{
    const float len = vecLength(v);
    // A zero vector has no direction and is left as it is, which avoids a division by zero.
    if (len > 0.0f) {
        vecScale(v, v, 1.0f / len);
    }
}

// The newest light comes first. That decides who gets a place when there are more candidates than
// kMaxActiveLights, because lightUpdateActive walks from the head. The light must not be linked
// already, since both its links are overwritten.
void linkAtHead(Light* light)
{
    light->previous = nullptr;
    light->next = g_head;
    if (g_head != nullptr) {
        g_head->previous = light;
    }
    g_head = light;
    g_count += 1;
}

// A node and its parents, root last: the path world points and directions take into its frame.
struct NodeChain {
    const Object3D* nodes[64];
    int depth = 0;
    // nodes[0] is the node itself and the highest index the outermost parent. A null node gives
    // depth 0, and toLocal then returns its input unchanged.
    explicit NodeChain(const Object3D* node)
    {
        for (const Object3D* n = node; n != nullptr && depth < 64; n = n->parent) {
            nodes[depth++] = n;
        }
    }
    // World point or direction into the node's frame: from the root down, subtract the
    // position, apply the transposed orientation, add the pivot.
    void toLocal(const Vec3& in, Vec3& out, bool isPoint) const
    {
        Vec3 v = in;
        for (int i = depth - 1; i >= 0; --i) {
            const Object3D* n = nodes[i];
            if (isPoint) {
                vecSubtract(v, n->position);
            }
            matTransformTransposed(v, n->orientation, v);
            if (isPoint) {
                vecAddTo(v, n->pivot);
            }
        }
        out = v;
    }
};

// A polygon disappears when an area in its fixedMask is destroyed. One with a brokenArea does the
// reverse: it shows only after that area is destroyed, and only between brokenStart and brokenEnd
// after the moment it happened. Areas count from 1, so brokenArea 3 tests bit 2 of destroyedAreas
// and reads areaTimes[2].
bool polygonHidden(const Object3D* node, const Polygon& p)
{
    if ((p.fixedMask & node->destroyedAreas) != 0) {
        return true;
    }
    if (p.brokenArea == 0) {
        return false;
    }
    const int k = p.brokenArea;
    if (k > kMaxAreas || (node->destroyedAreas & (1u << (k - 1))) == 0) {
        return true;
    }
    const double since = frameTime() - node->areaTimes[k - 1];
    return since < p.brokenStart || since > p.brokenEnd;
}

// Empty tokens are kept so that fields hold their positions: "a::b" gives three tokens, and an
// empty text gives one empty token.
std::vector<std::string> splitTokens(const std::string& text, char sep)
{
    std::vector<std::string> tokens;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(sep, start);
        tokens.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            break;
        }
        start = at + 1;
    }
    return tokens;
}

// Expects three decimal numbers from 0 to 255, separated by commas; "255,128,0" becomes 1, about
// 0.502, and 0. On failure some elements of out may already be written, so the caller has to
// discard them.
bool parseColour(const std::string& token, float out[3])
{
    const std::vector<std::string> parts = splitTokens(token, ',');
    if (parts.size() != 3) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        const long v = std::strtol(parts[static_cast<size_t>(i)].c_str(), &end, 10);
        if (end == parts[static_cast<size_t>(i)].c_str() || v < 0 || v > 255) {
            return false;
        }
        out[i] = static_cast<float>(v) / 255.0f;
    }
    return true;
}

float parseFloat(const std::string& token)
{
    return static_cast<float>(std::atof(token.c_str()));
}

// Markers are recognised by shape: the first polygon has fewer than three vertices, so it is a
// point or a line and encloses no area.
bool isMarkerSurface(const Object3D* node, const Surface& s)
{
    if (s.polygonCount <= 0 || s.polygonList == nullptr) {
        return false;
    }
    const int first = s.polygonList[0];
    if (first < 0 || first >= node->polygonCount) {
        return false;
    }
    return node->polygons[first].vertexCount < 3;
}

// The surface must have passed isMarkerSurface first, as that is where its polygon list and first
// index are checked. Returns null when the polygon has no vertices or names a point outside the
// node.
const Vec3* firstPointOf(const Object3D* node, const Surface& s)
{
    const Polygon& p = node->polygons[s.polygonList[0]];
    if (p.vertexCount == 0 || p.pointIndices[0] >= node->pointCount) {
        return nullptr;
    }
    return &node->points[p.pointIndices[0]];
}

}  // namespace

// Resets the list without freeing what is on it, so lights from earlier use have to go through
// lightShutdown first. The system test and the flag word keep their values.
int lightInit()
{
    g_head = nullptr;
    g_count = 0;
    g_ambient = 0.0f;
    for (int i = 0; i < 3; ++i) {
        g_ambientColour[i] = 1.0f;
        g_ambientScaled[i] = 0.0f;
        g_flickerValue[i] = 0.0f;
        g_flickerFrame[i] = 0;
    }
    g_flickerState[0] = 1;
    g_flickerState[1] = 3;
    g_flickerState[2] = 5;
    g_ambientIndex = 0;
    g_active[0] = nullptr;
    g_nodeLights[0] = nullptr;
    // Counted up and not reset, so cached directions and shares from before can't match by chance.
    g_nodeSerial += 1;
    g_directionsPending = false;
    for (float& level : g_levels) {
        level = 1.0f;
    }
    currentPattern = 0;
    currentScale = 1.0f;
    g_frameSerial = 1;
    g_dynamic = true;
    return 1;
}

const char* lightErrorText()
{
    return "light: No errors.\n";
}

void lightShutdown()
{
    // lightFree moves g_head on to the next light each time, which is what ends this loop. Destroy
    // callbacks run as usual.
    while (g_head != nullptr) {
        lightFree(g_head);
    }
    g_active[0] = nullptr;
    g_nodeLights[0] = nullptr;
    g_nodeSerial += 1;
    g_directionsPending = false;
}

// The light shines from its position towards the origin: one at (0, 0, 2) gets direction (0, 0,
// -1), and one at the origin keeps a zero direction. It starts visible but not on, so lightOn or a
// non-zero lightSetIntensity is needed before lightUpdateActive will collect it. Returns null when
// memory runs out.
Light* lightNew(float intensity, float x, float y, float z)
{
    auto* light = static_cast<Light*>(std::calloc(1, sizeof(Light)));
    if (light == nullptr) {
        return nullptr;
    }
    light->position = Vec3{x, y, z};
    light->direction = Vec3{-x, -y, -z};
    normalise(light->direction);
    light->colour[0] = light->colour[1] = light->colour[2] = 1.0f;
    light->intensity = light->currentIntensity = clampUnit(intensity);
    light->flags = kLightVisible;
    linkAtHead(light);
    return light;
}

// The copy takes over the source's callback, user data and item pointer as they are, so a callback
// runs once for each of the two lights with the same user data. The copied list links are replaced
// by linkAtHead; left alone they would point at the source's neighbours.
Light* lightClone(const Light* source)
{
    auto* light = static_cast<Light*>(std::malloc(sizeof(Light)));
    if (light == nullptr) {
        return nullptr;
    }
    *light = *source;
    light->flags |= kLightVisible | kLightOn;
    linkAtHead(light);
    return light;
}

// For a light allocated by the caller. It must come from malloc or calloc, because lightFree ends
// with std::free.
int lightLink(Light* light)
{
    linkAtHead(light);
    return g_count;
}

// Takes the light off the main list and both active lists, runs its destroy callback and then
// releases the memory. Returns the number of lights left; a null light changes nothing.
int lightFree(Light* light)
{
    if (light == nullptr) {
        return g_count;
    }
    if (light->previous != nullptr) {
        light->previous->next = light->next;
    } else if (g_head == light) {
        g_head = light->next;
    }
    if (light->next != nullptr) {
        light->next->previous = light->previous;
    }
    g_count -= 1;
    g_nodeSerial += 1;
    // The active lists must never hold a freed light.
    for (Light** list : {g_active, g_nodeLights}) {
        for (int i = 0; list[i] != nullptr; ++i) {
            if (list[i] == light) {
                for (int j = i; list[j] != nullptr; ++j) {
                    // Shifts the rest down by one, null marker included, so the list stays ended
                    // and the order of the other lights is kept.
                    list[j] = list[j + 1];
                }
                break;
            }
        }
    }
    // By now no list here holds the light, but its memory is still valid for the callback. The
    // callback must not free the light itself, as that happens right after.
    if (light->destroyCallback != nullptr) {
        light->destroyCallback(light, light->userData);
    }
    std::free(light);
    return g_count;
}

int lightCount()
{
    return g_count;
}

// Null asks for the first light, so a walk starts with null and ends when null comes back. Fetch
// the next light before freeing the current one.
Light* lightNext(Light* light)
{
    return light == nullptr ? g_head : light->next;
}

Light* lightPrevious(Light* light)
{
    if (light != nullptr) {
        return light->previous;
    }
    // No tail pointer is kept, so asking with null walks the whole list.
    Light* tail = g_head;
    while (tail != nullptr && tail->next != nullptr) {
        tail = tail->next;
    }
    return tail;
}

void lightSetPosition(Light* light, const Vec3& position)
{
    light->position = position;
    // A directional light is aimed from its new position at the origin. A point light keeps the
    // direction it had.
    if ((light->flags & kLightPoint) == 0) {
        light->direction = Vec3{-position.x, -position.y, -position.z};
        normalise(light->direction);
    }
}

void lightSetPositionXYZ(Light* light, float x, float y, float z)
{
    lightSetPosition(light, Vec3{x, y, z});
}

// The order is Z, then X, then Y. Rotations about different axes don't commute, so another order
// would give another result. Position and direction turn together, which keeps a directional light
// aimed at the origin.
void lightRotate(Light* light, float ax, float ay, float az)
{
    if (az != 0.0f) {
        vecRotateZ(light->position, az);
        vecRotateZ(light->direction, az);
    }
    if (ax != 0.0f) {
        vecRotateX(light->position, ax);
        vecRotateX(light->direction, ax);
    }
    if (ay != 0.0f) {
        vecRotateY(light->position, ay);
        vecRotateY(light->direction, ay);
    }
}

void lightSetIntensity(Light* light, float value)
{
    g_nodeSerial += 1;
    value = limitIntensity(value);
    light->intensity = light->currentIntensity = value;
    // The on flag follows the value: 0 switches the light off and anything else switches it on,
    // even after an earlier lightOff.
    if (value != 0.0f) {
        light->flags |= kLightOn;
    } else {
        light->flags &= ~kLightOn;
    }
}

// Adds to the base intensity and not to the current one, so a pulse in progress doesn't become
// part of the stored value.
void lightAddIntensity(Light* light, float delta)
{
    lightSetIntensity(light, light->intensity + delta);
}
// For a pulsing light this is the pulsed value from the last lightUpdateActive that reached it,
// not the base intensity.
float lightGetIntensity(const Light* light)
{
    return light->currentIntensity;
}
// Takes effect at the next lightUpdateActive, since only that collects the active list. The
// intensity is left alone.
void lightOn(Light* light)
{
    light->flags |= kLightOn;
}
void lightOff(Light* light)
{
    light->flags &= ~kLightOn;
}

// Gives the light a reach of 256, whose square is 65536; call lightSetRange afterwards for another
// reach. The serial changes because the light has to leave the cached directional lights.
void lightMakePoint(Light* light)
{
    light->range = 256.0f;
    light->rangeSquared = 65536.0f;
    light->flags |= kLightPoint;
    g_nodeSerial += 1;
}

void lightSetRange(Light* light, float range)
{
    light->range = range;
    // Kept in step with range so the test at each vertex can compare squared distances and needs
    // no square root.
    light->rangeSquared = range * range;
}

void lightSetColor(Light* light, float r, float g, float b)
{
    g_nodeSerial += 1;
    light->colour[0] = r;
    light->colour[1] = g;
    light->colour[2] = b;
}

float* lightColorOf(Light* light)
{
    // The caller may write the colour through the pointer.
    g_nodeSerial += 1;
    return light->colour;
}

// The stored direction runs away from the light, so it is negated here to point towards it.
void lightGetDirection(const Light* light, Vec3& out)
{
    out = Vec3{-light->direction.x, -light->direction.y, -light->direction.z};
}

void lightSetDestroyCallback(Light* light, LightDestroyFn fn, void* userData)
{
    light->destroyCallback = fn;
    light->userData = userData;
}

float lightGetAmbient()
{
    return g_ambient;
}

// The level is held between 0 and 1, and g_ambientScaled follows it. lightSetAmbientColor repeats
// that product, because either factor may change alone.
void lightSetAmbient(float level)
{
    g_ambient = clampUnit(level);
    for (int i = 0; i < 3; ++i) {
        g_ambientScaled[i] = g_ambientColour[i] * g_ambient;
    }
}

void lightAddAmbient(float delta)
{
    lightSetAmbient(g_ambient + delta);
}

void lightSetAmbientColor(float r, float g, float b)
{
    g_ambientColour[0] = r;
    g_ambientColour[1] = g;
    g_ambientColour[2] = b;
    for (int i = 0; i < 3; ++i) {
        g_ambientScaled[i] = g_ambientColour[i] * g_ambient;
    }
    // Packs the colour into five bits a channel before looking up its index; channels are expected
    // between 0 and 1. For (1, 0.5, 0) the parts are 31, 15 and 0, giving 31 * 1024 + 15 * 32 =
    // 32224.
    const int ir = static_cast<int>(31.0f * r);
    const int ig = static_cast<int>(31.0f * g);
    const int ib = static_cast<int>(31.0f * b);
    g_ambientIndex = color_index_of_rgb555(static_cast<uint32_t>((ir & 31) * 1024 + (ig & 31) * 32 + (ib & 31)));
}

int lightGetAmbientIndex()
{
    return g_ambientIndex;
}

void lightSetDynamic(int on)
{
    g_dynamic = on != 0;
}

int lightGetDynamic()
{
    return g_dynamic ? 1 : 0;
}

// Call once per frame, before any node is lit. It moves the frame serial on so flickers draw
// again, updates pulses and visibility, and rebuilds the active list. With dynamic lights off both
// lists are simply emptied, which leaves only modulated colour and ambient light in lightAtVertex.
void lightUpdateActive()
{
    g_frameSerial += 1;
    g_nodeSerial += 1;
    g_directionsPending = false;
    if (!g_dynamic) {
        g_active[0] = nullptr;
        g_nodeLights[0] = nullptr;
        return;
    }
    const double t = frameTime();
    int collected = 0;
    // The walk ends as soon as the list is full, so lights farther from the head are neither
    // updated nor lit this frame.
    for (Light* light = g_head; light != nullptr && collected < kMaxActiveLights; light = light->next) {
        if ((light->flags & kLightPulsing) != 0) {
            // With intensity 0.5, amplitude 1 and t * pulseRate at 4.2, the step is 4, the table
            // gives 2 and the current intensity becomes 1.
            const int step = static_cast<int>(static_cast<int64_t>(std::floor(t * light->pulseRate)) & 15);
            light->currentIntensity = static_cast<float>(light->intensity * light->pulseAmplitude * kPulseTable[step]);
        } else {
            light->currentIntensity = light->intensity;
        }
        light->quadrant[0] = 1;
        if ((light->flags & kLightLocated) != 0) {
            const bool here =
                g_systemTest == nullptr || g_systemTest(light->quadrant, light->sector, light->system) != 0;
            if (here) {
                light->flags |= kLightVisible;
            } else {
                light->flags &= ~kLightVisible;
            }
        }
        if ((light->flags & (kLightOn | kLightVisible)) == (kLightOn | kLightVisible)) {
            g_active[collected++] = light;
        }
        // Lights that are not located stay visible: an explosion's light fades over many frames.
        if ((light->flags & kLightLocated) != 0) {
            // A located light has to pass the system test again next frame. Clearing the flag
            // after collecting doesn't remove it from this frame's list.
            light->flags &= ~kLightVisible;
        }
    }
    g_active[collected] = nullptr;
    // The extra element carries the null marker across. Until lightsToObjectFrame narrows it, the
    // node list equals the active list.
    std::copy(g_active, g_active + collected + 1, g_nodeLights);
}

Light* const* lightActiveList()
{
    return g_active;
}

// A count of 0 makes lightsToObjectFrame pass over the item pointer, which itself stays set.
void lightClearItems()
{
    for (Light* light = g_head; light != nullptr; light = light->next) {
        light->itemCount = 0;
    }
}

// Vertices are lit by the active lights alone, so only they (and their items) are brought into
// the node's frame: a battle's hundreds of shot and beam lights would otherwise be transformed
// for every node drawn, to be read by nothing. The directions of the node's lights are brought
// over when its first vertex is lit: a node whose polygons all face away or lie off screen
// needs none. The answer is lightCornersAtOnceFit's for the list it leaves.
int lightsToObjectFrame(const Object3D* node)
{
    // A point light farther from the node's origin than its reach plus the node's farthest point
    // lights none of its vertices: it is left out of the node's list, and so costs nothing per
    // vertex.
    const float extent = node != nullptr ? node->maxPointDistance : 0.0f;
    g_nodeSerial += 1;
    const NodeChain chain(node);
    int kept = 0;
    bool keptPoint = false;
    for (int i = 0; g_active[i] != nullptr; ++i) {
        Light* light = g_active[i];
        bool reaches = true;
        const bool point = (light->flags & kLightPoint) != 0;
        if (point) {
            chain.toLocal(light->position, light->localPosition, true);
            // An extent of 0, which a null node also gives, turns the distance test off and keeps
            // the light. With range 100 and extent 20 the reach is 120: a light 130 away has a
            // squared distance of 16900 against 14400 and is dropped. Directional lights have no
            // distance and are kept in every case.
            if (extent > 0.0f) {
                const float reach = light->range + extent;
                reaches = vecLengthSquared(light->localPosition) < reach * reach;
            }
        }
        if (reaches) {
            g_nodeLights[kept++] = light;
            keptPoint = keptPoint || point;
        }
        // The item is converted even when its light was left out of the node's list. Its direction
        // is brought over at once and does not wait for the first vertex.
        if (light->itemCount == 1 && light->item != nullptr) {
            Light* item = light->item;
            if ((item->flags & kLightPoint) != 0) {
                chain.toLocal(item->position, item->localPosition, true);
            }
            chain.toLocal(item->direction, item->localDirection, false);
        }
    }
    g_nodeLights[kept] = nullptr;
    // Only the pointer is kept, so the node and its parents must stay alive with unchanged
    // orientations until the first vertex is lit or another node is set.
    g_directionsNode = node;
    g_directionsPending = true;
    return kept > 0 && !keptPoint ? 1 : 0;
}

// Patterns 0 and 7 are accepted but have no case in patternValue, so they give a steady 1 just
// like numbers out of range.
float lightPatternValue(int pattern)
{
    if (pattern < 0 || pattern > 7) {
        return 1.0f;
    }
    return patternValue(pattern);
}

float* lightGetLevels()
{
    return g_levels;
}

namespace {

// vecDot's sum, in its order, where the compiler can see it: it runs for every light at every
// lit vertex.
inline float dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

using V4 = float __attribute__((vector_size(16)));
using V4i = int32_t __attribute__((vector_size(16)));

// Adding -0 leaves every float as it is (+0 included), so a light that faces away adds -0 and the
// sums need no branch on which lights light a corner.
constexpr V4 kNoShare = {-0.0f, -0.0f, -0.0f, -0.0f};

// The red, green and blue lanes of two colours hold the same bits.
bool sameColour(const V4& a, const V4& b)
{
    // Compares bits, not values, so +0 and -0 count as different. Equal bits are what makes a
    // stored result exactly right to reuse.
    return std::memcmp(&a, &b, 3 * sizeof(float)) == 0;
}

// The directional lights of the node's list, in its order, with their directions in the node's
// frame and intensities in four-light columns (zero past the last: such a lane faces nothing),
// and each one's colour as red, green, blue and 0.
struct NodeDirections {
    // g_nodeSerial starts at 1 and only rises, so 0 forces the first fill.
    uint64_t serial = 0;
    bool hasPoint = false;
    int count = 0;
    int columns = 0;
    int index[kMaxActiveLights] = {};  // place in g_nodeLights
    // Light k sits in column k / 4, lane k % 4, so light 5 is lane 1 of column 1. kMaxActiveLights
    // has to be a multiple of four for a full list to fit.
    V4 x[kMaxActiveLights / 4] = {};
    V4 y[kMaxActiveLights / 4] = {};
    V4 z[kMaxActiveLights / 4] = {};
    V4 intensity[kMaxActiveLights / 4] = {};
    V4 colour[kMaxActiveLights] = {};
};
NodeDirections g_directions;

// Returns the cached table while the serial is unchanged and otherwise refills it from
// g_nodeLights. Point lights only set hasPoint, because their share depends on each vertex's own
// position.
const NodeDirections& nodeDirections()
{
    NodeDirections& d = g_directions;
    if (d.serial == g_nodeSerial) {
        return d;
    }
    d.serial = g_nodeSerial;
    d.hasPoint = false;
    int count = 0;
    const bool bring = g_directionsPending;
    g_directionsPending = false;
    for (int i = 0; g_nodeLights[i] != nullptr; ++i) {
        const Light* light = g_nodeLights[i];
        if ((light->flags & kLightPoint) != 0) {
            d.hasPoint = true;
            continue;
        }
        const Vec3& v = bring ? light->direction : light->localDirection;
        V4* column[4] = {&d.x[count / 4], &d.y[count / 4], &d.z[count / 4], &d.intensity[count / 4]};
        (*column[0])[count % 4] = v.x;
        (*column[1])[count % 4] = v.y;
        (*column[2])[count % 4] = v.z;
        (*column[3])[count % 4] = light->currentIntensity;
        d.colour[count] = V4{light->colour[0], light->colour[1], light->colour[2], 0.0f};
        d.index[count++] = i;
    }
    d.count = count;
    d.columns = (count + 3) / 4;
    // Clears what an earlier, longer list left behind in the last column. Five lights take (5 + 3)
    // / 4 = 2 columns, so lanes 5 to 7 are zeroed.
    for (int k = count; k < d.columns * 4; ++k) {
        d.x[k / 4][k % 4] = d.y[k / 4][k % 4] = d.z[k / 4][k % 4] = d.intensity[k / 4][k % 4] = 0.0f;
        d.colour[k] = V4{};
    }
    if (bring) {
        // NodeChain::toLocal for every direction at once, four lights a lane each: from the root down,
        // each node's transposed orientation, every lane summed as matTransformTransposed sums it.
        const NodeChain chain(g_directionsNode);
        for (int i = chain.depth - 1; i >= 0; --i) {
            const float(&m)[3][3] = chain.nodes[i]->orientation.m;
            for (int c = 0; c < d.columns; ++c) {
                // All three inputs are copied first because the results overwrite them; using d.x
                // directly in the later lines would mix old and new values.
                const V4 vx = d.x[c];
                const V4 vy = d.y[c];
                const V4 vz = d.z[c];
                d.x[c] = m[0][0] * vx + m[1][0] * vy + m[2][0] * vz;
                d.y[c] = m[0][1] * vx + m[1][1] * vy + m[2][1] * vz;
                d.z[c] = m[0][2] * vx + m[1][2] * vy + m[2][2] * vz;
            }
        }
        for (int k = 0; k < count; ++k) {
            Light* light = g_nodeLights[d.index[k]];
            // Stored back in the light so that a colour or intensity change, which raises the
            // serial without setting g_directionsPending, can refill the table from here.
            light->localDirection = Vec3{d.x[k / 4][k % 4], d.y[k / 4][k % 4], d.z[k / 4][k % 4]};
        }
    }
    return d;
}

// What each directional light of the node's list adds at a normal and diffuse factor, in the
// list's order (-0 where it faces away): the corners of a flat polygon share both, so the
// polygon's first corner works them out for the rest.
struct DirectionalTerms {
    bool polygon = false;  // between lightStartPolygon and lightEndPolygon
    bool valid = false;    // they serve the polygon's next corners of the same key
    uint64_t serial = 0;   // the node's list they were worked out for
    V4 key = {};           // the normal and the diffuse factor
    bool hasPoint = false;
    int count = 0;
    V4 share[kMaxActiveLights] = {};
    // The last corner lit from these terms by directional lights alone: its start (modulated
    // colour plus ambient) and its result. A flat polygon's corners mostly share their start.
    bool lastValid = false;
    V4 lastStart = {};
    V4 lastOut = {};
};
DirectionalTerms g_terms;

// Works the shares out for a normal and diffuse factor unless the polygon's last corner had the
// same. Where they are worked out afresh for a list without point lights they are added to colour
// as they come, in the list's order, and the answer is true.
bool directionalTerms(const Vec3& normal, float diffuse, V4& colour)
{
    const V4 key{normal.x, normal.y, normal.z, diffuse};
    if (g_terms.valid && g_terms.serial == g_nodeSerial && std::memcmp(&g_terms.key, &key, sizeof key) == 0) {
        return false;
    }
    // Outside lightStartPolygon and lightEndPolygon this stays false, so each call works its
    // shares out afresh.
    g_terms.valid = g_terms.polygon;
    g_terms.lastValid = false;
    g_terms.serial = g_nodeSerial;
    g_terms.key = key;
    const NodeDirections& d = nodeDirections();
    g_terms.hasPoint = d.hasPoint;
    g_terms.count = d.count;
    // With point lights in the list the shares can't be summed here: lightAtVertex has to mix both
    // kinds in list order, as floating-point sums depend on their order.
    const bool sum = !d.hasPoint;
    // Four lights at a time, each lane as vecDot sums it and as a light's share is worked out
    // alone: the direction runs away from the light, so the faces it lights look against it.
    for (int col = 0; col < d.columns; ++col) {
        // With normal (0, 0, 1) and light direction (0, 0, -1), n is 1. A diffuse factor of 0.8
        // and intensity of 0.5 then give h = 0.4, and a light of colour (1, 0.5, 0) adds (0.4,
        // 0.2, 0).
        const V4 n = -(normal.x * d.x[col] + normal.y * d.y[col] + normal.z * d.z[col]);
        const V4 h = diffuse * d.intensity[col] * n;
        const V4i facing = n > 0.0f;
        for (int k = 0; k < 4; ++k) {
            const V4 add = h[k] * d.colour[col * 4 + k];
            // Adding the single lane to a zero vector spreads its mask over all four lanes, so the
            // choice below takes or drops the whole colour.
            const V4i lit = V4i{} + facing[k];
            const V4 share = lit != 0 ? add : kNoShare;
            g_terms.share[col * 4 + k] = share;
            if (sum && col * 4 + k < d.count) {
                colour += share;
            }
        }
    }
    return sum;
}

using V8 = float __attribute__((vector_size(32)));
using V8i = int32_t __attribute__((vector_size(32)));

constexpr V8 kNoShare8 = {-0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f};

// Corners i to i + 7 lit as lightAtVertex lights each alone with directional lights only: the
// start (modulated colour plus ambient), then each light's share in the list's order, -0 where it
// faces away. Inlined into each instruction set's loop, so no vector crosses a call.
[[gnu::always_inline]] inline void lightEight(const NodeDirections& d, const float ambient[3], LightCorners& c, int i)
{
    V8 nx, ny, nz, diffuse, m, r, g, b;
    // memcpy loads the lanes without asking for 32-byte alignment of the arrays. All eight are
    // read, whatever the corner count, so the arrays must extend to i + 7.
    std::memcpy(&nx, c.nx + i, sizeof nx);
    std::memcpy(&ny, c.ny + i, sizeof ny);
    std::memcpy(&nz, c.nz + i, sizeof nz);
    std::memcpy(&diffuse, c.diffuse + i, sizeof diffuse);
    std::memcpy(&m, c.modulation + i, sizeof m);
    std::memcpy(&r, c.red + i, sizeof r);
    std::memcpy(&g, c.green + i, sizeof g);
    std::memcpy(&b, c.blue + i, sizeof b);
    r = m * r + ambient[0];
    g = m * g + ambient[1];
    b = m * b + ambient[2];
    for (int k = 0; k < d.count; ++k) {
        const int col = k / 4;
        const int lane = k % 4;
        // The products and sums run in the same order as in directionalTerms, so a corner gets the
        // same rounding here as when lit alone.
        const V8 n = -(nx * d.x[col][lane] + ny * d.y[col][lane] + nz * d.z[col][lane]);
        const V8 h = diffuse * d.intensity[col][lane] * n;
        const V8i lit = n > 0.0f;
        const V4& colour = d.colour[k];
        r += lit ? h * colour[0] : kNoShare8;
        g += lit ? h * colour[1] : kNoShare8;
        b += lit ? h * colour[2] : kNoShare8;
    }
    std::memcpy(c.red + i, &r, sizeof r);
    std::memcpy(c.green + i, &g, sizeof g);
    std::memcpy(c.blue + i, &b, sizeof b);
}

// Ten corners take two steps, at 0 and 8, and the second one reads and writes up to index 15.
void cornersBaseline(const NodeDirections& d, const float ambient[3], LightCorners& c)
{
    for (int i = 0; i < c.count; i += 8) {
        lightEight(d, ambient, c, i);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// No fused multiply-adds: the products and sums round as the baseline's do.
[[gnu::target("avx2")]] void cornersAvx2(const NodeDirections& d, const float ambient[3], LightCorners& c)
{
    for (int i = 0; i < c.count; i += 8) {
        lightEight(d, ambient, c, i);
    }
}

bool processorHasAvx2()
{
    // This can run during static initialisation, through g_cornersAvx2, so the processor data is
    // set up before it is asked for.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#else
// Keeps the choice in lightCornersAtOnce the same on every platform; here both routes end in the
// baseline loop.
void cornersAvx2(const NodeDirections& d, const float ambient[3], LightCorners& c)
{
    cornersBaseline(d, ambient, c);
}

bool processorHasAvx2()
{
    return false;
}
#endif

bool g_cornersAvx2 = processorHasAvx2();

}  // namespace

// Gives the same answer as lightsToObjectFrame, but from the list as it stands now, for instance
// after lightFree has shortened it. An empty list gives 0.
int lightCornersAtOnceFit()
{
    for (int i = 0; g_nodeLights[i] != nullptr; ++i) {
        if ((g_nodeLights[i]->flags & kLightPoint) != 0) {
            return 0;
        }
    }
    return g_nodeLights[0] != nullptr ? 1 : 0;
}

// Lights the corners in place: red, green and blue hold the incoming colour before and the result
// after. Only directional lights are added, so lightCornersAtOnceFit should have answered 1. Each
// corner brings its own modulation factor, where lightAtVertex asks lightModulation.
void lightCornersAtOnce(LightCorners& c)
{
    if (c.count <= 0) {
        return;
    }
    const NodeDirections& d = nodeDirections();
    // The last step's lanes past the corners are lit from zeros and not read.
    for (int i = c.count; i % 8 != 0; ++i) {
        c.nx[i] = c.ny[i] = c.nz[i] = c.diffuse[i] = c.modulation[i] = 0.0f;
        c.red[i] = c.green[i] = c.blue[i] = 0.0f;
    }
    const float ambient[3] = {g_ambientColour[0] * g_ambient, g_ambientColour[1] * g_ambient,
                              g_ambientColour[2] * g_ambient};
    (g_cornersAvx2 ? cornersAvx2 : cornersBaseline)(d, ambient, c);
}

// Returns false and leaves the current choice alone when AVX2 is asked for but not present.
// Switching to the baseline loop works on any processor.
bool lightCornersUseAvx2(bool on)
{
    if (on && !processorHasAvx2()) {
        return false;
    }
    g_cornersAvx2 = on;
    return true;
}

// Call before the corners of a flat polygon and lightEndPolygon after them. In between, corners
// with the same normal and diffuse factor share one calculation; without the pair the results are
// the same but each corner pays in full.
void lightStartPolygon()
{
    g_terms.polygon = true;
    g_terms.valid = false;
}

void lightEndPolygon()
{
    g_terms.polygon = false;
    g_terms.valid = false;
}

// Starts from the modulated colour plus ambient light and adds each light of the node's list in
// order. The result isn't limited to 1 here, and the return value is a constant 1. The incoming
// colour is copied first, so colourIn and colourOut may be the same array.
float lightAtVertex(const Vec3& point, const Vec3& normal, const Object3D* /*node*/, float diffuse, float /*specular*/,
                    const float colourIn[3], float colourOut[3])
{
    const float m = lightModulation();
    const V4 in{colourIn[0], colourIn[1], colourIn[2], 0.0f};
    const V4 ambient{g_ambientColour[0], g_ambientColour[1], g_ambientColour[2], 0.0f};
    V4 out = m * in + ambient * g_ambient;
    if (g_nodeLights[0] != nullptr) {
        // Saved before the call, because directionalTerms may add the shares straight into out.
        const V4 start = out;
        if (directionalTerms(normal, diffuse, out)) {
            g_terms.lastStart = start;
            g_terms.lastOut = out;
            g_terms.lastValid = g_terms.polygon;
        } else if (!g_terms.hasPoint) {
            // Directional lights alone: their shares in the list's order.
            if (g_terms.lastValid && sameColour(g_terms.lastStart, out)) {
                out = g_terms.lastOut;
            } else {
                g_terms.lastStart = out;
                for (int k = 0; k < g_terms.count; ++k) {
                    out += g_terms.share[k];
                }
                g_terms.lastOut = out;
                g_terms.lastValid = g_terms.polygon;
            }
        } else {
            // Counts directional lights only, in step with the order in which nodeDirections
            // stored them, so each picks up its own share.
            int k = 0;
            for (int i = 0; g_nodeLights[i] != nullptr; ++i) {
                const Light* light = g_nodeLights[i];
                if ((light->flags & kLightPoint) == 0) {
                    out += g_terms.share[k++];
                    continue;
                }
                const Vec3 d{light->localPosition.x - point.x, light->localPosition.y - point.y,
                             light->localPosition.z - point.z};
                const float d2 = dot(d, d);
                const float dn = dot(d, normal);
                // Beyond the light's range or facing away from it. A vertex exactly at the light
                // has dn 0 and also leaves here, so the reciprocal below is never asked for 1 / 0.
                if (d2 >= light->rangeSquared || dn <= 0.0f) {
                    continue;
                }
                // d isn't normalised, so dn over d2 is the cosine divided by the distance, and
                // brightness falls with distance, not with its square. Facing the light from 50
                // away with range 200, intensity 0.5 and diffuse 1, h is about 0.5 * 200 * 0.01 *
                // 50 / 2500 = 0.02.
                const float h = diffuse * light->currentIntensity * light->range * 0.01f * fastReciprocal(d2) * dn;
                out += h * V4{light->colour[0], light->colour[1], light->colour[2], 0.0f};
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        colourOut[i] = out[i];
    }
    return 1.0f;
}

// Adds one model lamp's light at a point to the accumulator. The accumulator gets the full amount,
// while the returned strength is capped at 1. A lamp that is off, has no valid point, is out of
// range or lies behind the surface adds nothing and returns 0.
float polygonLightAt(const Vec3& point, const Vec3& normal, float lightFactor, const PolygonLight* light,
                     Vec3& accumulator)
{
    if ((light->flags & kLightOn) == 0 || light->owner == nullptr || light->pointIndex < 0 ||
        light->pointIndex >= light->owner->pointCount) {
        return 0.0f;
    }
    const Vec3& at = light->owner->points[light->pointIndex];
    const Vec3 d{at.x - point.x, at.y - point.y, at.z - point.z};
    const float d2 = vecLengthSquared(d);
    const float n = vecDot(d, normal);
    if (n <= 0.0f || d2 >= light->rangeSquared) {
        return 0.0f;
    }
    const float r = fastReciprocal(d2);
    float spot = 1.0f;
    if ((light->flags & kLightSpot) != 0 && light->direction != nullptr) {
        // d runs from the surface to the lamp and the direction runs away from the lamp, so points
        // in front of the spot give a negative s.
        const float s = vecDot(d, *light->direction);
        if (s >= 0.0f) {
            return 0.0f;
        }
        // For a unit direction this is the squared cosine of the angle off the axis; each higher
        // spot level squares it once more. At 30 degrees c is 0.75, and levels 0 to 3 give 0.75,
        // 0.56, 0.32 and 0.10, a narrower beam each time.
        const float c = s * s * r;
        switch (light->spotLevel) {
        case 1:
            spot = c * c;
            break;
        case 2:
            spot = (c * c) * (c * c);
            break;
        case 3: {
            const float c4 = (c * c) * (c * c);
            spot = c4 * c4;
            break;
        }
        default:
            spot = c;
            break;
        }
    }
    const float l = n * r * light->range * 0.01f * lightFactor * light->intensity * spot;
    if (l <= 0.0f) {
        return 0.0f;
    }
    accumulator.x += l * light->colour[0];
    accumulator.y += l * light->colour[1];
    accumulator.z += l * light->colour[2];
    return l > 1.0f ? 1.0f : l;
}

// Each halving of the limit, 90, 45, then 22.5, that the cone still lies below raises the level by
// one. A cone of 90 or more gives 0, 60 gives 1, 30 gives 2 and 10 gives 3.
int lightSpotLevel(float coneDegrees)
{
    if (coneDegrees == 0.0f) {
        debug_print("Warning:  cone angle of 0 specified.  Defaulting to\n");
        debug_print("minimum cone angle.\n");
        return 3;
    }
    float limit = 90.0f;
    int level = 0;
    while (coneDegrees < limit && level < 3) {
        limit *= 0.5f;
        level += 1;
    }
    return level;
}

// Looks up the name between the first '[' and the next ']', ignoring case, so "lamp[phot]" gives
// 5. No brackets or an unknown name leaves 0.
void lightResourceGroup(int* out, const char* surfaceName)
{
    *out = 0;
    const char* open = std::strchr(surfaceName, '[');
    if (open == nullptr) {
        return;
    }
    const char* close = std::strchr(open + 1, ']');
    if (close == nullptr) {
        return;
    }
    const std::string inner(open + 1, static_cast<size_t>(close - open - 1));
    for (const ResourceName& r : kResources) {
        if (equalsNoCase(inner, r.name)) {
            debug_print("Found %s resource association. . .\n", r.name);
            *out = r.group;
            return;
        }
    }
}

void lightResourceGroupByRow(int* out, int row)
{
    *out = (row >= 1 && row <= 22) ? kResources[row - 1].group : 0;
}

// Works out what each lamp adds at each vertex, then applies the lamps whose own marker polygon
// isn't hidden. Contributions are numbered by walking the vertices of all polygons without
// kPolyExcluded, and forEachLitVertex repeats that numbering. Changing those flags or vertex
// counts afterwards would pair vertices with the wrong slots.
void polygonLightsPrepare(Object3D* node)
{
    int n = 0;
    for (int i = 0; i < node->polygonCount; ++i) {
        if ((node->polygons[i].flags & kPolyExcluded) == 0) {
            n += node->polygons[i].vertexCount;
        }
    }
    for (PolygonLight* l = node->polygonLights; l != nullptr; l = l->next) {
        // Clones share the list: the node being prepared is the one whose points are read.
        l->owner = node;
        if (l->contributions == nullptr) {
            // The memory must start at zero because polygonLightAt adds to its accumulator. At
            // least one element is requested even for a node without lit vertices.
            l->contributions = static_cast<Vec3*>(std::calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(Vec3)));
        }
    }
    int slot = 0;
    for (int i = 0; i < node->polygonCount; ++i) {
        const Polygon& p = node->polygons[i];
        if ((p.flags & kPolyExcluded) != 0) {
            continue;
        }
        for (int v = 0; v < p.vertexCount; ++v, ++slot) {
            if (p.pointIndices[v] >= node->pointCount) {
                // The loop still moves slot on, so a bad point index leaves its slot at zero and
                // doesn't shift the later ones.
                continue;
            }
            const Vec3& at = node->points[p.pointIndices[v]];
            const Vec3& normal = p.vertexNormals != nullptr ? p.vertexNormals[v] : p.normal;
            for (PolygonLight* l = node->polygonLights; l != nullptr; l = l->next) {
                if (l->contributions != nullptr) {
                    polygonLightAt(at, normal, node->lightFactor, l, l->contributions[slot]);
                }
            }
        }
    }
    for (PolygonLight* l = node->polygonLights; l != nullptr; l = l->next) {
        if (l->polygonIndex >= 0 && l->polygonIndex < node->polygonCount &&
            !polygonHidden(node, node->polygons[l->polygonIndex])) {
            polygonLightApply(l, node);
        }
    }
}

namespace {

// Calls visit(polygon, vertex, contribution) for every vertex slot the light's contributions were laid out for.
template <typename Visit>
void forEachLitVertex(const PolygonLight* light, Object3D* node, Visit visit)
{
    if (light->contributions == nullptr) {
        return;
    }
    int slot = 0;
    // Polygons past either count are not visited. Stopping early is harmless to the numbering,
    // since slots are counted from the first polygon.
    const int count = node->loadedPolygonCount < node->polygonCount ? node->loadedPolygonCount : node->polygonCount;
    for (int i = 0; i < count; ++i) {
        Polygon& p = node->polygons[i];
        if ((p.flags & kPolyExcluded) != 0) {
            continue;
        }
        for (int v = 0; v < p.vertexCount; ++v, ++slot) {
            visit(p, v, light->contributions[slot]);
        }
    }
}

}  // namespace

void polygonLightApply(const PolygonLight* light, Object3D* node)
{
    forEachLitVertex(light, node, [light](Polygon& p, int v, const Vec3& c) {
        if (p.vertexLight != nullptr) {
            vecAddTo(p.vertexLight[v], c);
        }
        if (p.vertexCodes != nullptr && vecLengthSquared(c) > 0.0f) {
            // The low four bits hold the pattern and the high four the resource group. A vertex
            // that already has a code keeps its group and takes the new pattern: 0x52 lit by a
            // lamp with code 0x31 becomes 0x51. A code of 0 takes the lamp's code whole.
            uint8_t& code = p.vertexCodes[v];
            if (code != 0) {
                code = static_cast<uint8_t>((code & 0xF0) | (light->code & 0x0F));
            } else {
                code = static_cast<uint8_t>(light->code);
            }
        }
    });
}

// Subtracts exactly what polygonLightApply added, so it should follow one apply. Vertex codes are
// left as they are.
void polygonLightRemove(const PolygonLight* light, Object3D* node)
{
    forEachLitVertex(light, node, [](Polygon& p, int v, const Vec3& c) {
        if (p.vertexLight != nullptr) {
            vecSubtract(p.vertexLight[v], c);
        }
    });
}

// Each node sharing the list calls this once, and only the last call frees it. The count is read
// from the head record alone, so callers must pass the head.
void polygonLightsRelease(PolygonLight* list)
{
    if (list == nullptr) {
        return;
    }
    list->shareCount -= 1;
    if (list->shareCount > 0) {
        return;
    }
    while (list != nullptr) {
        PolygonLight* next = list->next;
        std::free(list->contributions);
        std::free(list->direction);
        std::free(list);
        list = next;
    }
}

// Turns marker surfaces into lights, by name. A name with '$' makes a pulsing-capable Light on the
// main list, with fields for colour, range, intensity, amplitude, rate and an optional cone. Other
// names with ':' make PolygonLight records, with colour, range and optional pattern, intensity and
// cone. Badly formed markers are reported and skipped.
void lightsFromSurfaces(Object3D* node)
{
    Light* made[kMaxModelLights];
    int madeCount = 0;
    bool anyPolygonLights = false;
    bool abandoned = false;
    for (int si = 0; si < node->surfaceCount && !abandoned; ++si) {
        const Surface& s = node->surfaces[si];
        if (!isMarkerSurface(node, s) || std::strchr(s.name, ':') == nullptr) {
            continue;
        }
        const std::string name = s.name;
        if (name.find('$') != std::string::npos) {
            const std::vector<std::string> t = splitTokens(name, ':');
            float colour[3];
            if (t.size() < 6 || !parseColour(t[1], colour)) {
                debug_print("lightsFromSurfaces: bad light marker %s.\n", s.name);
                continue;
            }
            if (madeCount >= kMaxModelLights) {
                debug_print("lightsFromSurfaces: more than %d lights in %s.\n", kMaxModelLights, s.name);
                continue;
            }
            auto* light = static_cast<Light*>(std::calloc(1, sizeof(Light)));
            if (light == nullptr) {
                continue;
            }
            std::memcpy(light->colour, colour, sizeof colour);
            lightSetRange(light, parseFloat(t[2]));
            // Starts without kLightVisible, so the light joins the active list only in frames
            // where lightUpdateActive finds it here.
            light->flags = kLightOn | kLightPoint | kLightLocated;
            light->intensity = light->currentIntensity = parseFloat(t[3]);
            light->pulseAmplitude = parseFloat(t[4]);
            light->pulseRate = parseFloat(t[5]);
            if (light->pulseAmplitude > 0.0f && light->pulseRate > 0.0f) {
                light->flags |= kLightPulsing;
            }
            light->spotLevel = t.size() > 6 ? lightSpotLevel(parseFloat(t[6])) : 0;
            linkAtHead(light);
            made[madeCount++] = light;
            continue;
        }
        const size_t bang = name.find('!');
        // Anything up to and including the first '!' is dropped before the fields are split.
        const std::string marker = bang == std::string::npos ? name : name.substr(bang + 1);
        std::vector<std::string> t = splitTokens(marker, ':');
        float colour[3];
        if (t.size() < 3 || !parseColour(t[1], colour)) {
            debug_print("lightsFromSurfaces: bad light marker %s.\n", s.name);
            continue;
        }
        const float range = parseFloat(t[2]);
        // A fourth field containing a comma isn't read as a pattern, and the lamp then gets
        // pattern 0.
        const int pattern = (t.size() > 3 && t[3].find(',') == std::string::npos) ? std::atoi(t[3].c_str()) : 0;
        const float intensity = t.size() > 4 ? parseFloat(t[4]) : 100.0f;
        const int spotLevel = t.size() > 5 ? lightSpotLevel(parseFloat(t[5])) : 0;
        std::string tag = t[0];
        bool spot = false;
        Vec3 direction{0.0f, 0.0f, 0.0f};
        if (tag.size() >= 2 && tag.compare(tag.size() - 2, 2, "-d") == 0) {
            // The second marker carries the same tag with a capital D: "lamp-d" looks for a marker
            // whose name contains "lamp-D". The beam runs from this marker's first point to the
            // partner's.
            tag[tag.size() - 1] = 'D';
            spot = true;
            const Surface* partner = nullptr;
            for (int pi = 0; pi < node->surfaceCount; ++pi) {
                const Surface& other = node->surfaces[pi];
                if (pi != si && isMarkerSurface(node, other) && std::strstr(other.name, tag.c_str()) != nullptr) {
                    partner = &other;
                    break;
                }
            }
            const Vec3* from = firstPointOf(node, s);
            const Vec3* to = partner != nullptr ? firstPointOf(node, *partner) : nullptr;
            if (partner == nullptr || from == nullptr || to == nullptr) {
                debug_print("*** ERROR *** Second directional light point not found for %s.\n", tag.c_str());
                // Ends the whole pass, not just this marker. Lamps already linked stay on the node
                // without contributions, and forEachLitVertex skips such records.
                abandoned = true;
                break;
            }
            direction = Vec3{to->x - from->x, to->y - from->y, to->z - from->z};
            normalise(direction);
        }
        int group = 0;
        lightResourceGroup(&group, t[0].c_str());
        for (int k = 0; k < s.polygonCount; ++k) {
            const int pi = s.polygonList[k];
            if (pi < 0 || pi >= node->polygonCount) {
                continue;
            }
            Polygon& p = node->polygons[pi];
            // Set even for a polygon without vertices, so markers are left out when
            // polygonLightsPrepare numbers the slots.
            p.flags |= kPolyExcluded;
            if (p.vertexCount == 0) {
                continue;
            }
            auto* pl = static_cast<PolygonLight*>(std::calloc(1, sizeof(PolygonLight)));
            if (pl == nullptr) {
                continue;
            }
            pl->shareCount = 1;
            pl->pointIndex = p.pointIndices[0];
            pl->polygonIndex = pi;
            if (spot) {
                // Each record gets its own copy because polygonLightsRelease frees the direction
                // of every record. If the allocation fails, polygonLightAt treats the lamp as a
                // plain point light.
                pl->direction = static_cast<Vec3*>(std::malloc(sizeof(Vec3)));
                if (pl->direction != nullptr) {
                    *pl->direction = direction;
                }
            }
            pl->owner = node;
            // Pattern 2 with group 5 gives 2 + 80 = 82, or 0x52.
            pl->code = pattern + group * 16;
            std::memcpy(pl->colour, colour, sizeof colour);
            pl->range = range;
            pl->rangeSquared = range * range;
            pl->intensity = pl->currentIntensity = intensity;
            pl->flags = spot ? (kLightOn | kLightPoint | kLightSpot) : (kLightOn | kLightPoint);
            pl->spotLevel = spotLevel;
            // The share count lives in the head record.
            if (node->polygonLights != nullptr) {
                // New records go in at the head, so the count moves along from the old head.
                pl->shareCount = node->polygonLights->shareCount;
                node->polygonLights->previous = pl;
            }
            pl->next = node->polygonLights;
            node->polygonLights = pl;
            anyPolygonLights = true;
        }
    }
    // The lights made so far stay with the node even when the pass is abandoned, so that they
    // are freed with it.
    if (madeCount > 0) {
        // The extra zeroed element ends the array with a null pointer.
        node->lights = static_cast<Light**>(std::calloc(static_cast<size_t>(madeCount + 1), sizeof(Light*)));
        if (node->lights != nullptr) {
            for (int i = 0; i < madeCount; ++i) {
                node->lights[i] = made[i];
            }
        }
    }
    // Waits until all surfaces are read, because every marker polygon must carry kPolyExcluded
    // before slots are counted.
    if (anyPolygonLights && !abandoned) {
        polygonLightsPrepare(node);
    }
}

void lightSetFlag(int value)
{
    g_flagWord = value;
}
void lightToggleFlag()
{
    g_flagWord = g_flagWord != 0 ? 0 : 1;
}
int lightGetFlag()
{
    return g_flagWord;
}
uint8_t lightGetRenderFlag()
{
    return g_renderFlag;
}
void lightClearRenderFlag()
{
    g_renderFlag = 0;
}

// The test is asked once per frame for each located light that lightUpdateActive reaches; a
// non-zero answer makes the light visible. Passing null removes the test.
void lightSetSystemTest(LightSystemTestFn fn)
{
    g_systemTest = fn;
}
