/*
 * Keeps the atmospheres around bodies and the nebula of the current system, draws them, and turns
 * the camera's place in them into fog, star colour, sprite tint and puffs of gas. Definitions
 * outside the current system are passed over. nebulaRenderFog sets the frame's fog, from the
 * nebula first and from the atmospheres when the nebula gives none; nebulaVertexFog then works out
 * the fog of single points, and fogVertexIntensity reads the result. nebulaSelect has to run
 * before a nebula model exists, while the nebula's puffs load on first use.
 */
#include "game/space/atmosphere.h"

#include "engine/d3d_frame.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/sprite.h"
#include "engine/starfield.h"
#include "game/base/imageseq.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw_levels.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/puff.h"
#include "game/station/hudtarget.h"
#include "zwk/color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kPuffSprites = 256;
constexpr uint32_t kPuffSequenceMode = 32773;
constexpr int kOpaque = 8;
constexpr int kSudden = 2;
constexpr int kGradual = 4;
constexpr uint32_t kDrawAsTarget = 0x100;
constexpr uint32_t kZWriteState = 14;

using PuffSet = std::array<SpriteAnim*, kPuffSprites>;

// The shell, the puff template and its clones belong to the atmosphere and are freed with it; the
// body is only borrowed.
struct Atmosphere {
    Object3D* body;
    Object3D* shell;
    int rgb[3];
    float maxFog;
    float thickness;
    float radius[3];
    // One over each radius squared, or 0 for a zero radius, which drops that axis from the
    // ellipsoid sum.
    float inverseSquare[3];
    int32_t flags;
    int32_t debris;
    SpriteAnim* puffTemplate;
    PuffSet puffs;
    int sector[3];
    int system[3];
    // Drawing distance as a multiple of the ship LOD range; 0 means no limit.
    float disappear;
};

struct NebulaDefinition {
    std::string objectName;
    double radius;
    float position[3];
    int sector[3];
    int system[3];
};

std::vector<Atmosphere*> g_atmospheres;  // newest first
std::vector<NebulaDefinition> g_nebulae;  // newest first

struct NebulaState {
    // Index into g_nebulae, -1 for none; it has to move when a definition is inserted ahead of it.
    int current = -1;
    Object3D* model = nullptr;
    // Squared limits of the fog zone for a model of radius R: inner2 is (0.75 R) squared, span2 is
    // (R squared - inner2) squared.
    double inner2 = 0.0;
    double span2 = 0.0;
    double inverseSpan2 = 0.0;
    double density = 0.0;
    int rgb[3] = {0, 0, 0};
    // Fog of the last point asked about, 0 to 255, while publishedFog is the fog at the camera for
    // the whole frame.
    int vertexFog = 0;
    int publishedFog = 0;
} g_nebula;

struct PuffState {
    SpriteAnim* sequence = nullptr;
    PuffSet clones{};
    int frames = 0;
    // Set even when the pictures fail to load, so that the load is not tried again on each draw.
    bool ready = false;
    int intensity[1024] = {};
    // The set to draw from, borrowed from an atmosphere; null selects the nebula's own clones.
    SpriteAnim** current = nullptr;
    int drawn = 0;
} g_puffs;

bool inCurrentSystem(const int sector[3], const int system[3])
{
    static constexpr int kQuadrant[3] = {0, 0, 0};
    return spaceIsCurrentSystem(kQuadrant, sector, system) != 0;
}

void storeLocation(const GalaxyLocation& location, int sector[3], int system[3])
{
    for (int i = 0; i < 3; ++i) {
        // The masks hold a sector within 0 to 3 and a system within 0 to 31, and later comparisons
        // use these reduced values.
        sector[i] = location.sector[i] & 3;
        system[i] = location.system[i] & 31;
    }
}

Vec3 cameraPosition()
{
    const Vec3* c = polyGetCameraPosition();
    return c != nullptr ? *c : Vec3{0.0f, 0.0f, 0.0f};
}

// The shell follows its body; the point in the shell's frame.
Vec3 inShellFrame(Atmosphere& a, const Vec3& p)
{
    if (a.body != nullptr) {
        a.shell->position = a.body->position;
        a.shell->orientation = a.body->orientation;
    }
    Vec3 rel{p.x - a.shell->position.x, p.y - a.shell->position.y, p.z - a.shell->position.z};
    Vec3 q{};
    matTransformTransposed(q, a.shell->orientation, rel);
    return q;
}

// Below 1 the point is inside the shell, at 1 on its surface: with a radius of 100 on x, a point
// 50 out along x gives 0.25.
double ellipsoid(const Atmosphere& a, const Vec3& q)
{
    return q.x * q.x * a.inverseSquare[0] + q.y * q.y * a.inverseSquare[1] + q.z * q.z * a.inverseSquare[2];
}

// A clone's frames belong to its template.
void freeSet(PuffSet& set)
{
    for (SpriteAnim*& s : set) {
        if (s != nullptr) {
            spriteFreeShallow(s);
            s = nullptr;
        }
    }
}

// 256 clones of a sequence "NAMEnn.col" at the origin. A puff is a wisp of gas several hundred
// units across: its frames are scaled by 28 to 30 world units a pixel, drawn once per sequence
// whether or not its pictures are found.
SpriteAnim* loadPuffs(const char* format, PuffSet& set)
{
    const float scale = randomFloat(2.0f) + 28.0f;
    SpriteAnim* sequence = mainLoadImageSequence(format, kPuffSequenceMode, nullptr, nullptr, scale);
    if (sequence == nullptr) {
        return nullptr;
    }
    static constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
    for (SpriteAnim*& s : set) {
        s = spriteClone(sequence, kOrigin);
    }
    return sequence;
}

void atmosphereDraw(Atmosphere& a, uint32_t renderFlags)
{
    if (!inCurrentSystem(a.sector, a.system)) {
        return;
    }
    // Needed for opaque shells too, because this call also moves the shell onto its body before it
    // is drawn.
    const Vec3 c = inShellFrame(a, cameraPosition());
    Object3D* shell = a.shell;
    if ((a.flags & kOpaque) == 0 && shell->pointAlpha != nullptr) {
        const float r2[3] = {a.radius[0] * a.radius[0], a.radius[1] * a.radius[1], a.radius[2] * a.radius[2]};
        for (int i = 0; i < shell->pointCount; ++i) {
            const Vec3& p = shell->points[i];
            const Vec3 v{c.x - p.x, c.y - p.y, c.z - p.z};
            // Fades a point as the camera comes close to it: 0 at no distance, 0.9 at 3 units,
            // almost 1 from afar.
            const double s = 1.0 - 1.0 / (vecLengthSquared(v) + 1.0);
            const double vp = static_cast<double>(v.x) * p.x + static_cast<double>(v.y) * p.y + static_cast<double>(v.z) * p.z;
            const double under = r2[0] * v.x * v.x + r2[1] * v.y * v.y + r2[2] * v.z * v.z;
            // For a round shell this is the squared cosine between the view line and the surface
            // normal: 1 where the shell is seen head on, falling to 0 at its rim. A zero divisor
            // counts as head on.
            const double m = under > 0.0 ? vp * vp / under : 1.0;
            double o = m < 1.0 ? s * m : s;
            if ((a.flags & kSudden) != 0) {
                // Lifts the middle values, so 0.5 becomes 0.9375; the gradual curve below turns
                // 0.5 into 0.0625. With both flags set this one wins.
                o = 1.0 - std::pow(1.0 - o, 4.0);
            } else if ((a.flags & kGradual) != 0) {
                o = std::pow(o, 4.0);
            }
            shell->pointAlpha[i] = static_cast<float>(o);
        }
    }
    const int mip = polyGetMipmap();
    polySetMipmap(0);
    // The player's targeted body shows its atmosphere in the HUD's target picture as well; an
    // empty box means the HUD shows no target picture this frame.
    Ship* player = shipGetPlayer();
    int box[4] = {0, 0, 0, 0};
    // The HUD is asked for its box only once the earlier tests have shown that the player's target
    // is this body.
    const bool targeted = player != nullptr && player->model != nullptr && player->targetKind == 1 &&
                          player->targetShip != nullptr && player->targetShip->model == a.body &&
                          (hudGetPipBox(&box[0], &box[1], &box[2], &box[3]), box[2] > 0 && box[3] > 0);
    if (targeted) {
        polySetRelativeView(player->model, static_cast<float>(box[0]), static_cast<float>(box[1]),
                            static_cast<float>(box[0] + box[2]), static_cast<float>(box[1] + box[3]), a.radius[0]);
        polySetRenderObject(shell);
    }
    polyRenderObject(shell, renderFlags);
    if (targeted) {
        // The relative view must not outlast this shell, or the objects drawn next would be drawn
        // with it as well.
        polyClearRelativeView();
    }
    polySetMipmap(mip);
}

// Frees the model and resets the whole state, fog values included, but keeps the definitions, so
// nebulaSelect can build a nebula again.
void dropCurrentNebula()
{
    if (g_nebula.model != nullptr) {
        objFreeTree(g_nebula.model);
    }
    g_nebula = NebulaState{};
}

// A surface colour: bit 31 with red, green and blue in the low bytes, else a palette index from 1.
void decodeColour(uint32_t colour, int rgb[3])
{
    if ((colour & 0x80000000u) != 0) {
        rgb[0] = static_cast<int>((colour >> 16) & 0xFF);
        rgb[1] = static_cast<int>((colour >> 8) & 0xFF);
        rgb[2] = static_cast<int>(colour & 0xFF);
        return;
    }
    const uint8_t* palette = color_get_palette();
    // Colours 0 and 1 both give entry 0; without the test, 0 would wrap round to 255. Colour 5
    // gives entry 4, which is bytes 12 to 14 of the palette.
    const int index = colour > 0 ? static_cast<int>((colour - 1) & 0xFF) : 0;
    for (int i = 0; i < 3; ++i) {
        rgb[i] = palette != nullptr ? palette[index * 3 + i] : 255;
    }
}

}  // namespace

// Returns 0 without a parent or a loadable shell, else 1. Puffs that cannot be loaded are reported
// but do not stop the atmosphere from being created.
int atmosphereCreate(Object3D* parent, const char* objectName, const float fogColour[3], float thickness,
                     const float radius[3], float maxFog, float maxTransparency, int32_t flags, int32_t debrisCount,
                     const char* puffGraphic, float disappear, const GalaxyLocation& location)
{
    if (parent == nullptr) {
        return 0;
    }
    Object3D* shell = objectName != nullptr ? objLoadModel(objectName, 0.0f, 0.0f, 0.0f) : nullptr;
    if (shell == nullptr) {
        debugPrintf("Unable to form atmosphere object %s.\n", objectName != nullptr ? objectName : "");
        return 0;
    }
    if ((flags & kOpaque) == 0) {
        for (int i = 0; i < shell->polygonCount; ++i) {
            shell->polygons[i].flags |= kPolyTransparent;
            shell->polygons[i].shading = 5;
        }
    }
    shell->visibility = maxTransparency;
    auto* a = new Atmosphere{};
    a->body = parent;
    a->shell = shell;
    for (int i = 0; i < 3; ++i) {
        a->rgb[i] = static_cast<int>(fogColour[i] * 255.0f);
        a->radius[i] = radius[i];
        a->inverseSquare[i] = radius[i] != 0.0f ? 1.0f / (radius[i] * radius[i]) : 0.0f;
    }
    // Capped at 1 so that the fog worked out from it does not exceed 255.
    a->maxFog = std::min(maxFog, 1.0f);
    a->thickness = thickness;
    a->flags = flags;
    a->debris = std::max(debrisCount, 0);
    a->disappear = disappear;
    storeLocation(location, a->sector, a->system);
    if (puffGraphic != nullptr && puffGraphic[0] != '\0') {
        char format[96];
        // The doubled percent sign leaves a frame number to be filled in later: "GAS" becomes
        // "GAS%02d.col". A percent sign in the caller's name would end up in the format too, hence
        // the check before it is used.
        std::snprintf(format, sizeof format, "%s%%02d.col", puffGraphic);
        a->puffTemplate = imageNameFormatIsSafe(format, 1) ? loadPuffs(format, a->puffs) : nullptr;
        if (a->puffTemplate == nullptr) {
            debugPrintf("Couldn't find puffs %s.\n", format);
        }
    }
    g_atmospheres.insert(g_atmospheres.begin(), a);
    return 1;
}

void atmospheresFreeAll()
{
    for (Atmosphere* a : g_atmospheres) {
        // The selected set may lie inside the atmosphere about to be deleted. Clearing it sends
        // nebulaPuffsDraw back to the nebula's clones instead of freed memory.
        if (g_puffs.current == a->puffs.data()) {
            g_puffs.current = nullptr;
        }
        // Clones go before their template, whose frames they share.
        freeSet(a->puffs);
        if (a->puffTemplate != nullptr) {
            spriteFree(a->puffTemplate);
        }
        objFreeTree(a->shell);
        delete a;
    }
    g_atmospheres.clear();
}

int atmosphereCount()
{
    return static_cast<int>(g_atmospheres.size());
}

// An atmosphere beyond its drawing distance is still drawn, with the target flag, when its body is
// the player's target. With a disappear value of 2 and a LOD range of 1000 the limit is 2000,
// compared as squares to spare a root.
void atmospheresDrawAll()
{
    const Vec3 c = cameraPosition();
    const Ship* player = shipGetPlayer();
    const Object3D* targetModel =
        player != nullptr && player->targetKind == 1 && player->targetShip != nullptr ? player->targetShip->model : nullptr;
    for (Atmosphere* a : g_atmospheres) {
        if (a->disappear == 0.0f) {
            atmosphereDraw(*a, 0);
            continue;
        }
        const Vec3& b = a->body->position;
        const Vec3 d{b.x - c.x, b.y - c.y, b.z - c.z};
        const double range = static_cast<double>(a->disappear) * shipGetLODRange();
        if (vecLengthSquared(d) < range * range) {
            atmosphereDraw(*a, 0);
        } else if (targetModel == a->body) {
            // With no target the model is null and matches nothing, since atmosphereCreate refuses
            // a null parent.
            atmosphereDraw(*a, kDrawAsTarget);
        }
    }
}

// Gives 0 to 255 from the first atmosphere, newest first, that has fog at the point; overlapping
// ones are not added up. Fog grows from the shell inwards: thickness 0.8 at an ellipsoid value of
// 0.25 gives 0.6, and a maximum of 0.5 cuts that to 0.5, returned as 128.
int atmosphereFogAt(const float point[3], int cameraFlag)
{
    const Vec3 camera = cameraPosition();
    const Object3D* rendering = polyGetCurrentObject();
    for (Atmosphere* a : g_atmospheres) {
        if (!inCurrentSystem(a->sector, a->system)) {
            continue;
        }
        Vec3 p{point[0], point[1], point[2]};
        if (rendering != nullptr && (rendering == a->shell || rendering == a->body)) {
            // While the shell or its own body is being drawn, the camera's place stands in for the
            // point. For a vertex query the distance is then 0, so the body gets the least fog, 1,
            // and not a full coat.
            p = camera;
        }
        const double e = ellipsoid(*a, inShellFrame(*a, p));
        double f = e < 1.0 ? a->thickness * (1.0 - e) : 0.0;
        if (f <= 0.0) {
            continue;
        }
        bool near = false;
        if (cameraFlag == 0) {
            const Vec3 d{p.x - camera.x, p.y - camera.y, p.z - camera.z};
            const double d2 = vecLengthSquared(d);
            if (d2 < 1e10) {
                // Within 100000 units of the camera the fog grows with the square of the distance:
                // at 50000 a quarter of it is left.
                f *= d2 * 1e-10;
                near = true;
            }
        }
        f = std::min(f, static_cast<double>(a->maxFog));
        // Only the camera's query sets the colours, so the many vertex queries leave the device
        // and the tint alone.
        if (cameraFlag == 1 && f > 0.0) {
            // The device's fog and the puffs' tint both take the atmosphere's colour.
            d3d_SetFogColor(a->rgb[0], a->rgb[1], a->rgb[2]);
            spriteSetTint(a->rgb[0], a->rgb[1], a->rgb[2]);
        }
        const int fog = static_cast<int>(std::lround(f * 255.0));
        // A near point inside gets at least 1, because fogVertexIntensity takes 0 to mean no
        // vertex fog and would use the camera's fog instead.
        return near ? std::max(fog, 1) : fog;
    }
    return 0;
}

// Besides returning the debris count, this selects the puffs that nebulaPuffsDraw will use.
int atmosphereDebrisAt(const float point[3])
{
    const Vec3 p{point[0], point[1], point[2]};
    for (Atmosphere* a : g_atmospheres) {
        if (!inCurrentSystem(a->sector, a->system)) {
            continue;
        }
        const Vec3 q = inShellFrame(*a, p);
        // Selected before the inside test, so a point outside every shell leaves the set of the
        // last atmosphere examined in this system.
        puffsSelectSet(a->puffTemplate != nullptr ? a->puffs.data() : nullptr);
        if (ellipsoid(*a, q) < 1.0) {
            return a->debris;
        }
    }
    return 0;
}

// Only records the definition; the model is loaded by nebulaSelect once its system is the current
// one.
int nebulaAdd(const char* objectName, const float position[3], float radius, const float*,
              const GalaxyLocation& location)
{
    NebulaDefinition n{};
    n.objectName = objectName != nullptr ? objectName : "";
    n.radius = radius;
    for (int i = 0; i < 3; ++i) {
        n.position[i] = position[i];
    }
    storeLocation(location, n.sector, n.system);
    g_nebulae.insert(g_nebulae.begin(), n);
    // A definition added ahead of the current one moves it one place on.
    if (g_nebula.current >= 0) {
        ++g_nebula.current;
    }
    return 1;
}

void nebulaFree()
{
    // The current index has to go together with the list, or nebulaGetExtent would look up an
    // entry that no longer exists.
    dropCurrentNebula();
    g_nebulae.clear();
}

int nebulaExists()
{
    return g_nebulae.empty() ? 0 : 1;
}

// Keeps the current nebula, model and all, while its system stays current, so repeated calls cost
// little. Otherwise the newest definition in the system is built, and with none there the state
// stays empty.
void nebulaSelect()
{
    if (g_nebula.current >= 0) {
        const NebulaDefinition& n = g_nebulae[static_cast<size_t>(g_nebula.current)];
        if (inCurrentSystem(n.sector, n.system)) {
            return;
        }
    }
    dropCurrentNebula();
    for (size_t i = 0; i < g_nebulae.size(); ++i) {
        const NebulaDefinition& n = g_nebulae[i];
        if (!inCurrentSystem(n.sector, n.system)) {
            continue;
        }
        nebulaPuffsInit();
        // Set before the load, so a model that fails to load is not tried again until the system
        // changes.
        g_nebula.current = static_cast<int>(i);
        g_nebula.model = objLoadModel(n.objectName.c_str(), n.position[0], n.position[1], n.position[2]);
        if (g_nebula.model != nullptr) {
            const auto r = static_cast<float>(n.radius);
            objScale(g_nebula.model, r, r, r);
            // Read after the scaling, because the squared limits have to fit the model at its
            // final size.
            const double R = g_nebula.model->maxPointDistance;
            g_nebula.inner2 = 0.75 * R * 0.75 * R;
            g_nebula.span2 = (R * R - g_nebula.inner2) * (R * R - g_nebula.inner2);
            g_nebula.inverseSpan2 = g_nebula.span2 > 0.0 ? 1.0 / g_nebula.span2 : 0.0;
        }
        return;
    }
}

// The fog zone is a hollow half shell on the side where d[2] is not negative. The curve peaks at
// 0.75 R and reaches zero at R and at about 0.354 R. With R = 1000, a distance of 750 along z
// gives 1, times 4, clamped to 0.99; a distance of 990 gives about 0.36, raised to 0.95.
double nebulaDensityAt(const float d[3], double R)
{
    if (d[2] < 0.0f) {
        return 0.0;
    }
    const double inner2 = 0.5625 * R * R;
    const double span2 = (R * R - inner2) * (R * R - inner2);
    const double d2 = static_cast<double>(d[0]) * d[0] + static_cast<double>(d[1]) * d[1] + static_cast<double>(d[2]) * d[2];
    double k = span2 - (d2 - inner2) * (d2 - inner2);
    // A zero radius makes span2 zero, and this test keeps it from being divided by.
    k = k < 0.0 || span2 <= 0.0 ? 0.0 : k / span2;
    k *= 4.0;
    if (k <= 0.0) {
        return 0.0;
    }
    // Inside the fog zone the density lies between 0.95 and 0.99.
    return std::clamp(k, 0.95, 0.99);
}

// Draws the nebula and settles the frame's fog, so it has to run before the vertex queries that
// rely on the density.
int nebulaRenderFog()
{
    const Vec3 c = cameraPosition();
    g_nebula.density = 0.0;
    if (Object3D* model = g_nebula.model; model != nullptr) {
        const bool device = d3d_IsFrameOpen() != 0;
        if (device) {
            // Depth writes are off while the nebula is drawn, so that it cannot hide what is drawn
            // after it.
            d3d_SetRenderState(kZWriteState, 0);
        }
        const int mip = polyGetMipmap();
        polySetMipmap(0);
        const float d[3] = {c.x - model->position.x, c.y - model->position.y, c.z - model->position.z};
        g_nebula.density = nebulaDensityAt(d, model->maxPointDistance);
        int polygon = -1;
        Object3D* node = nullptr;
        const Vec3 direction{d[0], d[1], d[2]};
        // The ray runs from the camera away from the nebula's centre, and the polygon it meets
        // gives the fog its colour. On a miss the colour found earlier stays.
        if (objRayIntersect(c, direction, model, &polygon, &node, 0) >= 0.0f && node != nullptr && polygon >= 0 &&
            polygon < node->polygonCount) {
            decodeColour(node->polygons[polygon].colour, g_nebula.rgb);
            d3d_SetFogColor(g_nebula.rgb[0], g_nebula.rgb[1], g_nebula.rgb[2]);
        }
        polyRenderObject(model, 0);
        if (device) {
            d3d_SetRenderState(kZWriteState, 1);
        }
        polySetMipmap(mip);
        if (g_nebula.density != 0.0) {
            starsSetColour(g_nebula.rgb[0] / 255.0f, g_nebula.rgb[1] / 255.0f, g_nebula.rgb[2] / 255.0f,
                           static_cast<float>(g_nebula.density));
            spriteSetTint(g_nebula.rgb[0], g_nebula.rgb[1], g_nebula.rgb[2]);
            g_nebula.publishedFog = static_cast<int>(g_nebula.density * 255.0);
            return g_nebula.publishedFog;
        }
    }
    // No nebula fog here, so the atmospheres decide; flag 1 makes them set the fog colour and tint
    // as well. The call reads the vector's three floats through the address of the first.
    g_nebula.publishedFog = atmosphereFogAt(&c.x, 1);
    g_nebula.density = g_nebula.publishedFog / 255.0;
    if (g_nebula.publishedFog == 0) {
        // Clears the star colour and tint that an earlier foggy frame may have left behind.
        starsSetColour(1.0f, 1.0f, 1.0f, 0.0f);
        spriteSetTint(1, 1, 1);
    }
    return g_nebula.publishedFog;
}

// Stores the point's fog for fogVertexIntensity. The nebula is tried first, and the atmospheres
// are asked when it gives 0.
void nebulaVertexFog(const float point[3])
{
    if (g_nebula.model != nullptr && g_nebula.density > 0.0) {
        const Vec3 camera = cameraPosition();
        const Vec3 d{point[0] - camera.x, point[1] - camera.y, point[2] - camera.z};
        const double c = vecLength(d);
        double w = 0.0;
        if (c < 2000.0) {
            // Up to 500 units the two terms cancel and w stays 1, so there is no nebula fog; from
            // there w falls evenly to 0 at 2000. At 1000 it is 2/3, which with a density of 0.95
            // gives a fog of 81.
            const double a = c > 500.0 ? 1.0 - (c - 500.0) / 1500.0 : c * 0.002;
            w = std::clamp(1.0 - 0.0005 * c + 0.25 * a, 0.0, 1.0);
        }
        const int fog = std::clamp(static_cast<int>((1.0 - w) * g_nebula.density * 255.9), 0, 255);
        if (fog > 0) {
            g_nebula.vertexFog = fog;
            return;
        }
    }
    g_nebula.vertexFog = atmosphereFogAt(point, 0);
}

void nebulaVertexFogAt(const Vec3& point)
{
    nebulaVertexFog(&point.x);
}

// The inverse of fog: 255 is clear, and a vertex fog of 81 gives 174. Without vertex fog the
// frame's fog at the camera counts.
int fogVertexIntensity()
{
    return g_nebula.vertexFog != 0 ? 255 - g_nebula.vertexFog : 255 - g_nebula.publishedFog;
}

Object3D* nebulaGetModel()
{
    return g_nebula.model;
}

// Tests the same hollow half shell as nebulaDensityAt through the stored squares, with its edges
// counted as inside.
int nebulaCameraInside()
{
    const Object3D* model = g_nebula.model;
    if (model == nullptr) {
        return 0;
    }
    const Vec3 c = cameraPosition();
    const Vec3 d{c.x - model->position.x, c.y - model->position.y, c.z - model->position.z};
    const double k = vecLengthSquared(d) - g_nebula.inner2;
    return d.z >= 0.0f && g_nebula.span2 - k * k >= 0.0 ? 1 : 0;
}

// The inner edge of the fog zone, about 354 for a model of radius 1000.
double nebulaCoreRadius()
{
    if (g_nebula.model == nullptr) {
        return 0.0;
    }
    return std::sqrt(std::max(g_nebula.inner2 - std::sqrt(g_nebula.span2), 0.0));
}

// The radius as defined, not as measured on the model; with no nebula selected the newest
// definition answers.
double nebulaGetExtent()
{
    if (g_nebula.current >= 0) {
        return g_nebulae[static_cast<size_t>(g_nebula.current)].radius;
    }
    return g_nebulae.empty() ? 0.0 : g_nebulae.front().radius;
}

double nebulaDensity()
{
    return g_nebula.density;
}

// Brightness from 0 to 63 by distance: puffs fade in from 50 to 500 units and out from 3500 to
// 5000. Both 275 and 4250 give 31.
int puffIntensityAt(double x)
{
    double v = 0.0;
    if (x < 50.0) {
        v = 0.0;
    } else if (x < 500.0) {
        v = (x - 50.0) / 450.0;
    } else if (x < 3500.0) {
        v = 1.0;
    } else {
        v = std::max((5000.0 - x) / 1500.0, 0.0);
    }
    return static_cast<int>(v * 63.0);
}

void nebulaPuffsInit()
{
    if (g_puffs.ready) {
        return;
    }
    g_puffs.ready = true;
    g_puffs.sequence = loadPuffs("PUFF%02d.col", g_puffs.clones);
    g_puffs.frames = g_puffs.sequence != nullptr ? spriteGetFrameCount(g_puffs.sequence) : 0;
    if (g_puffs.sequence == nullptr) {
        debugPrintf("Unable to initialize nebula puffs.\n");
    }
    for (int j = 0; j < 1024; ++j) {
        // Spreads the 1024 entries over 0 to 5000 units, so the last one is exactly 5000 and holds
        // 0.
        g_puffs.intensity[j] = puffIntensityAt(j * 5000.0 / 1023.0);
    }
}

void nebulaPuffsFree()
{
    freeSet(g_puffs.clones);
    if (g_puffs.sequence != nullptr) {
        spriteFree(g_puffs.sequence);
    }
    // The running count of drawn puffs survives the reset, while the cleared ready flag lets the
    // next draw load the puffs again.
    const int drawn = g_puffs.drawn;
    g_puffs = PuffState{};
    g_puffs.drawn = drawn;
}

void puffsSelectSet(SpriteAnim** set)
{
    g_puffs.current = set;
}

// Draws up to five puffs scattered around the point, each slot owning five neighbouring sprites of
// the set.
void nebulaPuffsDraw(const float point[3], int slot)
{
    if (puffsEnabled() == 0) {
        return;
    }
    nebulaPuffsInit();
    const Vec3 camera = cameraPosition();
    const Vec3 d{point[0] - camera.x, point[1] - camera.y, point[2] - camera.z};
    const double x = vecLength(d);
    // Slot 50 is the last one accepted and uses sprites 250 to 254, within the 256 of a set; slot
    // 51 would start at 255 and run past the end.
    if (slot < 0 || 5 * slot >= 251 || x >= 5000.0 || x <= 50.0) {
        return;
    }
    // Scales the distance to a table index, 2500 units giving 512; the minimum guards the far end
    // against rounding.
    const int v = g_puffs.intensity[std::min(static_cast<int>(x * 1024.0 * 0.0002), 1023)];
    if (v == 0) {
        return;
    }
    SpriteAnim** set = g_puffs.current != nullptr ? g_puffs.current : g_puffs.clones.data();
    // The seeds are odd and fixed per slot: a slot's puffs keep their places frame after frame.
    randomPushSeed(static_cast<uint32_t>(2 * (5 * slot) + 1));
    for (int k = 0; k < 5; ++k) {
        float at[3];
        for (int axis = 0; axis < 3; ++axis) {
            // Drawn before the null test below, so a missing sprite does not shift the places of
            // the puffs after it.
            at[axis] = point[axis] + (randomFloat(855.0f) - 427.0f);
        }
        SpriteAnim* sprite = set[5 * slot + k];
        if (sprite == nullptr) {
            continue;
        }
        spriteSetPosition(sprite, at);
        if (g_puffs.frames > 0) {
            spriteSetFrame(sprite, (5 * slot + k) % g_puffs.frames);
        }
        spriteSetIntensity(sprite, v);
        spriteDraw(sprite, 0.0f, 1.0f);
        ++g_puffs.drawn;
    }
    // Has to match the push above, which is why the loop skips a missing sprite and does not
    // return.
    randomPopSeed();
}

int puffsDrawnCount()
{
    return g_puffs.drawn;
}
