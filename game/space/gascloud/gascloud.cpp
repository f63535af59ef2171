/*
 * Keeps the list of gas clouds and a cache of their shapes, lets the clouds act on ships and on
 * themselves, and draws the current one. Text goes from readFile into gascloudParseText, which
 * calls back into the geometry cache for each shape name; parseIn then stamps the result with nine
 * location values and appends it to g_clouds. Each cloud owns its effect list, but the cache owns
 * the geometries, because clouds naming the same file share one. gascloudsUpdate changes the
 * shapes that gascloudApplyToShip tests positions against. After gascloudFreeAll no cloud or
 * geometry pointer handed out earlier may be used.
 */
#include "game/space/gascloud/gascloud.h"

#include "engine/d3d_frame.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/poly_deferred.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/breakdwn.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/team.h"
#include "game/space/gascloud/gascloud_parse.h"
#include "game/space/location.h"
#include "zwk/db.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr int kMaxClouds = 64;
constexpr int kMaxGeometries = 1024;
constexpr uint32_t kShip2CloudMark = kShip2CloudEffect;

struct CachedGeometry {
    std::string name;
    Geometry* geometry;
};

std::vector<CachedGeometry> g_cache;
std::vector<GasCloud*> g_clouds;
GasCloud* g_current = nullptr;
int g_shipPasses = 0;

// A whole file through the tracked open, or false.
bool readFile(const char* name, std::string& out)
{
    DbFile* file = trackedDbOpen(name, "r", __FILE__, __LINE__);
    if (file == nullptr) {
        return false;
    }
    char buffer[1024];
    // A line longer than the buffer arrives in several pieces, which the appending joins again, so
    // line length has no limit here.
    while (db_fgets(buffer, sizeof buffer, file) != nullptr) {
        out += buffer;
    }
    trackedDbClose(file);
    return true;
}

// Fits the geometry cache to the parser's loader type, which deals in void pointers; parseIn casts
// the results back to Geometry.
void* loadForParse(const char* name)
{
    return gascloudLoadGeometry(name);
}

void currentLocation(int32_t location[9])
{
    spaceGetCurrentLocation(location, location + 3, location + 6);
}

GasCloud* parseIn(const char* text, const int32_t location[9])
{
    // Tested before parsing, so a refused cloud allocates no effects and loads no geometry.
    if (g_clouds.size() >= static_cast<size_t>(kMaxClouds)) {
        debugPrintf("gascloudParse: more than %d clouds, the rest are not read\n", kMaxClouds);
        return nullptr;
    }
    GasLineReader lines(text != nullptr ? text : "");
    GasCloudText parsed{};
    // On 0 the parser has already freed its effects. Geometries loaded before the failure stay in
    // the cache and are freed with it.
    if (gascloudParseText(lines, loadForParse, &parsed) == 0) {
        return nullptr;
    }
    auto* cloud = new GasCloud{static_cast<Geometry*>(parsed.collide), static_cast<Geometry*>(parsed.render),
                               parsed.effects, parsed.flags, {}};
    std::memcpy(cloud->location, location, sizeof cloud->location);
    g_clouds.push_back(cloud);
    return cloud;
}

GasCloud* loadIn(const int32_t location[9])
{
    std::string text;
    // A failed load clears g_current, so nothing is drawn, while clouds loaded earlier stay in the
    // list and go on acting. Clouds added through gascloudParse do not become current.
    g_current = readFile("nebula.gc2", text) ? parseIn(text.c_str(), location) : nullptr;
    return g_current;
}

void applyEffects(const GasCloud& cloud, Ship* ship, double dt)
{
    ship->flags2 &= ~kShip2CloudMark;
    for (const GasCloudEffect* e = cloud.effects; e != nullptr; e = e->next) {
        const double v = e->values[0];
        switch (e->kind) {
        case kGasRadiation:
            // The value is a rate: multiplied by dt, the total does not depend on the frame rate.
            // A value of 5 with dt 0.1 adds 0.5.
            shipApplyRadiation(ship, static_cast<float>(dt * v));
            break;
        case kGasDamage:
            if (ship->hull != nullptr && ship->hull->damageCallback != nullptr) {
                ship->hull->damageCallback(ship->hull, 2, static_cast<float>(dt * v));
            }
            break;
        case kGasBreakDown:
            shipAddBreakdownRisk(ship, dt * v);
            break;
        case kGasInterference:
            if (Resource* r = shipFindResource(ship, e->name); r != nullptr) {
                // Spreads the strength a by the fraction b: with a 10 and b 0.4 the fixed part is
                // 10 * 0.8 = 8, and randomFloat is given 4. Unlike the rates above, this is not
                // multiplied by dt.
                const float a = e->values[0];
                const float b = e->values[1];
                resourceAddInterference(r, a * (1.0f - b / 2.0f) + randomFloat(a * b));
            }
            break;
        case kGasFeedBack:
        case kGasFailure:
            ship->flags2 |= kShip2CloudMark;
            break;
        case kGasCauses:
            // The flag is set by the parser when the line gave a word instead of a number; with a
            // number the ship is left unmarked here.
            if (e->flag != 0) {
                ship->flags2 |= kShip2CloudMark;
            }
            break;
        case kGasTemperature:
            // A set flag makes the heat grow with speed: value 2, dt 0.1 and speed 50 give 10,
            // where the plain case gives 0.2. A ship at rest then gets none.
            shipHullHeat(ship, static_cast<float>(e->flag != 0 ? dt * v * ship->speed : dt * v));
            break;
        default:
            break;
        }
    }
}

}  // namespace

// Takes over the model, which the destructor frees. A null model is allowed: the sphere then still
// holds points but draws nothing.
Sphere::Sphere(Object3D* model, const float centre[3], float radius) : model_(model), radius_(radius)
{
    std::memcpy(centre_, centre, sizeof centre_);
}

Sphere::~Sphere()
{
    if (model_ != nullptr) {
        objFreeTree(model_);
    }
}

void Sphere::Draw()
{
    if (model_ != nullptr) {
        polyRenderObject(model_, 0);
    }
}

int Sphere::Contains(const float point[3]) const
{
    // Compares squares, which needs no root. With the centre at zero and radius 5, the point (3,
    // 4, 0) gives 25 <= 25 and is inside.
    const float dx = point[0] - centre_[0];
    const float dy = point[1] - centre_[1];
    const float dz = point[2] - centre_[2];
    return dx * dx + dy * dy + dz * dz <= radius_ * radius_ ? 1 : 0;
}

// The centre stays where it is, so the spheres of a geometry grow in place and do not spread
// apart. The model and radius_ must change together, or the drawn shape and the tested one would
// differ.
void Sphere::Scale(float factor)
{
    if (model_ != nullptr) {
        objScale(model_, factor, factor, factor);
    }
    radius_ *= factor;
}

// Contains reads centre_ and not the model's position, so both have to be moved by the same delta.
void Sphere::Move(const float delta[3])
{
    if (model_ != nullptr) {
        objMoveLocal(model_, delta[0], delta[1], delta[2]);
    }
    for (int i = 0; i < 3; ++i) {
        centre_[i] += delta[i];
    }
}

Geometry::~Geometry()
{
    for (int i = 0; i < count_; ++i) {
        delete pieces_[i];
    }
    // The array comes from realloc and therefore goes back through free, while the pieces
    // themselves were made with new.
    std::free(pieces_);
}

void Geometry::Draw()
{
    for (int i = 0; i < count_; ++i) {
        pieces_[i]->Draw();
    }
}

int Geometry::Contains(const float point[3]) const
{
    // A geometry without pieces holds no point, so its cloud acts on no ship.
    for (int i = 0; i < count_; ++i) {
        if (pieces_[i]->Contains(point) != 0) {
            return 1;
        }
    }
    return 0;
}

void Geometry::Scale(float factor)
{
    for (int i = 0; i < count_; ++i) {
        pieces_[i]->Scale(factor);
    }
}

void Geometry::Move(const float delta[3])
{
    for (int i = 0; i < count_; ++i) {
        pieces_[i]->Move(delta);
    }
}

// Takes ownership of the piece in either outcome: it is stored, or deleted when the array cannot
// grow. The separate pointer keeps the old array reachable when realloc fails.
void Geometry::Add(ConvexSurface* piece)
{
    auto* grown = static_cast<ConvexSurface**>(std::realloc(pieces_, sizeof(ConvexSurface*) * static_cast<size_t>(count_ + 1)));
    if (grown == nullptr) {
        delete piece;
        return;
    }
    pieces_ = grown;
    pieces_[count_++] = piece;
}

int Geometry::PieceCount() const
{
    return count_;
}

ConvexSurface* Geometry::Piece(int i) const
{
    return i >= 0 && i < count_ ? pieces_[i] : nullptr;
}

Geometry* gascloudLoadGeometry(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    // The cache is searched before the limit is tested, so names already loaded still work when it
    // is full. A name that could not be read is not stored, and the next request tries the file
    // again.
    for (const CachedGeometry& c : g_cache) {
        if (strcasecmp(c.name.c_str(), name) == 0) {
            return c.geometry;
        }
    }
    if (g_cache.size() >= static_cast<size_t>(kMaxGeometries)) {
        debugPrintf("gascloudLoadGeometry: more than %d geometry files, %s not read\n", kMaxGeometries, name);
        return nullptr;
    }
    std::string text;
    if (!readFile(name, text)) {
        debugPrintf("Unable to open %s.\n", name);
        return nullptr;
    }
    GasLineReader lines(std::move(text));
    auto* geometry = new Geometry();
    for (const GasSphereText& s : gascloudParseGeometryText(lines)) {
        float centre[3] = {s.centre[0], s.centre[1], s.centre[2]};
        float radius = s.radius;
        Object3D* model = lwoRead(s.model);
        if (model != nullptr) {
            // The model is scaled by the radius from the text and its bounds are measured
            // afterwards. The measured radius then replaces the one in the text, so collision
            // follows the visible shape; without a model the text's radius stays.
            objScale(model, radius, radius, radius);
            objSetPosition(model, centre[0], centre[1], centre[2]);
            objComputeBounds(model);
            radius = model->radius;
        }
        geometry->Add(new Sphere(model, centre, radius));
    }
    // Stored even when the text gave no spheres; later requests then share the same empty
    // geometry.
    g_cache.push_back(CachedGeometry{name, geometry});
    return geometry;
}

GasCloud* gascloudParse(const char* text)
{
    int32_t here[9];
    currentLocation(here);
    return parseIn(text, here);
}

GasCloud* gascloudLoad()
{
    int32_t here[9];
    currentLocation(here);
    return loadIn(here);
}

GasCloud* gascloudLoadIn(const int32_t quadrant[3], const int32_t sector[3], const int32_t system[3])
{
    int32_t location[9];
    std::memcpy(location, quadrant, sizeof(int32_t) * 3);
    std::memcpy(location + 3, sector, sizeof(int32_t) * 3);
    std::memcpy(location + 6, system, sizeof(int32_t) * 3);
    return loadIn(location);
}

// Goes through the whole list, whatever system a cloud lies in. Jamming is added in full on each
// call, without dt.
void gascloudsUpdate(double dt)
{
    for (GasCloud* cloud : g_clouds) {
        for (const GasCloudEffect* e = cloud->effects; e != nullptr; e = e->next) {
            if (e->kind == kGasJamming) {
                teamAddEnvironmentJamming(e->values[0]);
                continue;
            }
            if (e->kind != kGasMovement || (e->letter != 'S' && e->letter != 'T')) {
                continue;
            }
            // Jitter around dt: with j 0.2 and dt 0.05 the fixed part is 0.05 * 0.9 = 0.045, and
            // up to j's share is drawn on top. It is drawn once per effect, so both shapes below
            // get the same factor and stay in step.
            const float j = e->values[3];
            const float f = static_cast<float>(dt) * (1.0f - j / 2.0f + randomFloat(j));
            // When one geometry serves for both uses, the second entry is null; otherwise the
            // shape would be changed twice in one pass.
            Geometry* shapes[2] = {cloud->collide, cloud->render != cloud->collide ? cloud->render : nullptr};
            for (Geometry* g : shapes) {
                if (g == nullptr) {
                    continue;
                }
                if (e->letter == 'S') {
                    g->Scale(f * e->values[0]);
                } else {
                    const float delta[3] = {e->values[0] * f, e->values[1] * f, e->values[2] * f};
                    g->Move(delta);
                }
            }
        }
    }
}

void gascloudApplyToShip(Ship* ship, double dt)
{
    if (ship == nullptr || ship->model == nullptr) {
        return;
    }
    const float at[3] = {ship->model->position.x, ship->model->position.y, ship->model->position.z};
    for (const GasCloud* cloud : g_clouds) {
        // The place is compared before the spheres, since coordinates of different systems can
        // coincide. Clouds are tested one by one: a ship inside two of them gets the effects of
        // both and counts as two passes.
        if (cloud->collide != nullptr &&
            spaceIsSamePlace(ship->quadrant, ship->sector, ship->system, cloud->location, cloud->location + 3,
                             cloud->location + 6) != 0 &&
            cloud->collide->Contains(at) != 0) {
            ++g_shipPasses;
            applyEffects(*cloud, ship, dt);
        }
    }
}

void gascloudDraw()
{
    // Requested before the tests, so the fog is also on when there is no cloud to draw.
    d3d_ForceFog(1);
    if (g_current != nullptr && g_current->render != nullptr &&
        spaceIsCurrentSystem(g_current->location, g_current->location + 3, g_current->location + 6) != 0) {
        g_current->render->Draw();
        // The cloud is drawn after the scene's translucent queue was drained: its see-through
        // faces, queued now, are drawn here, or the next camera set-up would drop them unseen.
        if (polyDeferredCount(0) > 0) {
            polyDrawDeferredQueue(0);
            polyResetTranslucentQueue();
        }
    }
}

int gascloudCount()
{
    return static_cast<int>(g_clouds.size());
}

GasCloud* gascloudAt(int index)
{
    return index >= 0 && index < gascloudCount() ? g_clouds[static_cast<size_t>(index)] : nullptr;
}

GasCloud* gascloudCurrent()
{
    return g_current;
}

int gascloudShipPasses()
{
    return g_shipPasses;
}

void gascloudFreeAll()
{
    // The effects go before their cloud, which holds the only list head. The geometries are
    // deleted through the cache and not through the clouds, or a shared one would be freed twice.
    for (GasCloud* cloud : g_clouds) {
        gascloudFreeEffects(cloud->effects);
        delete cloud;
    }
    g_clouds.clear();
    for (CachedGeometry& c : g_cache) {
        delete c.geometry;
    }
    g_cache.clear();
    g_current = nullptr;
    // The clouds' view asked every frame for fog; without clouds the next space starts unfogged,
    // as the program's first did.
    d3d_ForceFog(0);
}
