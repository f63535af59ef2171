/*
 * Keeps track of the current star system, moves between systems and builds their bodies.
 * spaceLoadSystem runs the leave call of the old place, stores the new location, has the bodies
 * built if they are not yet, runs the enter call and resets the frame clock. spaceLoadBodies hands
 * each body to a builder by its type, and the order of the bodies matters, since layers, belts and
 * orbiting ships use the ship of a parent that must already be built. The shared
 * spaceCurrentLocation holds quadrant 0, sectors 0 to 3 and systems 0 to 31, or -1 throughout when
 * no place is current.
 */
#include "game/space/location.h"

#include "engine/lwo.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/viewport.h"
#include "game/ai/core/rorders_orbit.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_orbit.h"
#include "game/script/interpret.h"
#include "game/base/clock.h"
#include "game/base/frame.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"
#include "game/ship/ship_module.h"
#include "game/ship/team.h"
#include "game/sound/sound.h"
#include "game/space/atmosphere.h"
#include "game/space/belt.h"
#include "game/space/galaxy.h"
#include "game/space/gascloud/gascloud.h"
#include "game/space/sky.h"
#include "zwk/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The row whose bodies were built last, unless spaceSetCurrentQVRow has put another there; -1
// before either happens.
int g_currentRow = -1;

void storeLocation(const int quadrant[3], const int sector[3], const int system[3])
{
    (void)quadrant;
    // The masks wrap values into range: sector 5 becomes 1, system 33 becomes 1, and -1 becomes 3
    // or 31. The quadrant is ignored and stored as 0.
    for (int i = 0; i < 3; ++i) {
        spaceCurrentLocation.quadrant[i] = 0;
        spaceCurrentLocation.sector[i] = sector[i] & 3;
        spaceCurrentLocation.system[i] = system[i] & 31;
    }
}

// -1 lies outside the ranges storeLocation can produce, so it marks that no place is current.
void forgetAll()
{
    for (int i = 0; i < 3; ++i) {
        spaceCurrentLocation.quadrant[i] = -1;
        spaceCurrentLocation.sector[i] = -1;
        spaceCurrentLocation.system[i] = -1;
    }
}

// Runs a procedure through the interpreter's immediate call; a copy, since the procedure may
// change the records.
void runCallback(SystemCallback callback)
{
    if (callback.program != nullptr) {
        interpretInterruptCallNow(callback.program, callback.procedure);
    }
}

// Program and procedure are taken together from one side, never mixed. A callback without a
// program counts as not set.
SystemCallback orDefault(SystemCallback own, SystemCallback fallback)
{
    return own.program != nullptr ? own : fallback;
}

void printLoading(const int quadrant[3], const int sector[3], const int system[3], const QVSystem* qv)
{
    debugPrintf("Now loading QV system <%d,%d,%d> <%d,%d,%d> <%d,%d,%d> %s\n", quadrant[0], quadrant[1], quadrant[2],
                sector[0], sector[1], sector[2], system[0], system[1], system[2], qv->name);
}

// Returns the first body with exactly this name, upper and lower case being different. The second
// limit keeps the loop inside the body array if the count is larger.
QVBody* findByName(const QVSystem& system, const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < system.bodyCount && i < kQVMaxBodies; ++i) {
        if (system.bodies[i] != nullptr && std::strcmp(system.bodies[i]->name, name) == 0) {
            return system.bodies[i];
        }
    }
    return nullptr;
}

Object3D* shipModelOf(const QVBody* body)
{
    return body != nullptr && body->orbit.ship != nullptr ? body->orbit.ship->model : nullptr;
}

// The parent pointer doubles as the mark that the layer is built. It is set last and stays null
// when no parent was found. The parent has to come earlier in the system's list, because
// shipModelOf gives null until its ship is loaded.
void buildLayer(const QVSystem& system, QVBody& body)
{
    if (body.layer.parent != nullptr) {
        return;
    }
    debugPrintf("Loading atmosphere for %s. . .\n", body.name);
    QVBody* parent = findByName(system, body.layer.parentName);
    if (parent == nullptr) {
        debugPrintf("Unable to find parent %s.\n", body.layer.parentName != nullptr ? body.layer.parentName : "");
        return;
    }
    const QVLayerFields& l = body.layer;
    atmosphereCreate(shipModelOf(parent), l.objectName, l.fogColour, l.thickness, l.radius, l.maxFog, l.maxTransparency,
                     l.flags, l.debrisCount, l.puffGraphic, l.disappear, system.location);
    body.layer.parent = parent;
}

void buildBelt(const QVSystem& system, QVBody& body)
{
    QVBeltFields& b = body.belt;
    if (b.parent != nullptr) {
        return;
    }
    debugPrintf("Loading asteroid belt for %s. . .\n", body.name);
    QVBody* parent = findByName(system, b.parentName);
    if (parent == nullptr) {
        debugPrintf("Unable to find parent %s.\n", b.parentName != nullptr ? b.parentName : "");
        return;
    }
    // Tracks only while every track array matches the count.
    const bool tracks = b.trackCount > 0 && b.trackNameCount == b.trackCount && b.rockCountCount == b.trackCount &&
                        b.velocityCount == b.trackCount;
    const GalaxyLocation& at = system.location;
    // With three tracks but only two rock counts, the count goes in as 0 and the three arrays as
    // null, so beltsCreate does not get a count without matching arrays. The belt's size, flags
    // and location are passed either way.
    beltsCreate(shipModelOf(parent), tracks ? b.trackCount : 0, b.innerRadius, b.outerRadius, b.height,
                tracks ? b.trackNames : nullptr, tracks ? b.rockCounts : nullptr, tracks ? b.trackVelocities : nullptr,
                b.flags, at.quadrant, at.sector, at.system, b.disappear);
    b.parent = parent;
}

// Fills a 3 by 3 matrix, row by row, that turns by an angle in radians in the plane of the two
// other axes. For axis 2, a is 0 and b is 1, so entries 0 and 4 get the cosine, 1 and 3 the sines,
// and entry 8 stays 1.
void rotation(int axis, float angle, float out[9])
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int i = 0; i < 9; ++i) {
        out[i] = i % 4 == 0 ? 1.0f : 0.0f;
    }
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    out[a * 3 + a] = c;
    out[a * 3 + b] = -s;
    out[b * 3 + a] = s;
    out[b * 3 + b] = c;
}

void multiply(const float l[9], const float r[9], float out[9])
{
    // The product is collected in m first, so out may be one of the inputs; buildNebula relies on
    // this when it multiplies m into itself.
    float m[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m[i * 3 + j] = l[i * 3] * r[j] + l[i * 3 + 1] * r[3 + j] + l[i * 3 + 2] * r[6 + j];
        }
    }
    std::copy(m, m + 9, out);
}

void buildNebula(const QVSystem& system, QVBody& body)
{
    QVNebulaFields& n = body.nebula;
    if (n.created != 0) {
        return;
    }
    debugPrintf("Loading nebula for %s.\n", body.name);
    float rx[9];
    float ry[9];
    float rz[9];
    // The order of the angles is not that of the axes: orientation[1] turns about x,
    // orientation[0] about y and orientation[2] about z. The product is x times y times z, and
    // swapping factors would give another attitude.
    rotation(0, n.orientation[1], rx);
    rotation(1, n.orientation[0], ry);
    rotation(2, n.orientation[2], rz);
    float m[9];
    multiply(rx, ry, m);
    multiply(m, rz, m);
    nebulaAdd(n.objectName, n.position, n.radius, m, system.location);
    // Marks the nebula as done, so another pass neither adds it again nor appends another cloud
    // through the load below.
    n.created = 1;
    // The gas clouds of "nebula.gc2" lie in the system of the nebula, and come with it.
    gascloudLoadIn(system.location.quadrant, system.location.sector, system.location.system);
}

void buildWallpaper(QVBody& body)
{
    QVWallpaperFields& w = body.wallpaper;
    // There is no built mark here: each call releases the model held so far and loads anew. The
    // pointer is replaced at once, with null if loading fails, so it does not keep pointing at the
    // freed tree.
    objFreeTree(w.model);
    w.model = w.modelName != nullptr ? objLoadModel(w.modelName, 0.0f, 0.0f, 0.0f) : nullptr;
    if (w.model == nullptr) {
        debugPrintf("Unable to load %s.\n", w.modelName != nullptr ? w.modelName : "");
        return;
    }
    float m[9];
    for (int i = 0; i < 9; ++i) {
        // Copied out to nine flat values and back for PointFloatMatrixZAlong; flat index 5 is row
        // 1, column 2.
        m[i] = w.model->orientation.m[i / 3][i % 3];
    }
    PointFloatMatrixZAlong(m, w.direction, m);
    for (int i = 0; i < 9; ++i) {
        w.model->orientation.m[i / 3][i % 3] = m[i];
    }
}

// The nearest body of the wanted type before index, or null.
QVBody* orbitParent(const QVSystem& system, int index, int type)
{
    // A moon looks for a planet and a planet for a sun; other types have no parent. In the list
    // sun, planet, moon, planet, moon, the last moon finds the planet at index 3, the nearest
    // before it. Searching backwards also means that the parent's ship had its turn in
    // spaceLoadBodies first.
    const int wanted = type == kQVBodyMoon ? kQVBodyPlanet : type == kQVBodyPlanet ? kQVBodySun : 0;
    if (wanted == 0) {
        return nullptr;
    }
    for (int i = index - 1; i >= 0; --i) {
        if (system.bodies[i] != nullptr && system.bodies[i]->type == wanted) {
            return system.bodies[i];
        }
    }
    return nullptr;
}

void buildShip(const QVSystem& system, int index)
{
    QVBody& body = *system.bodies[index];
    QVOrbitFields& o = body.orbit;
    // A living ship is kept as it is; one that is gone is loaded again.
    if (o.ship != nullptr && shipIsAlive(o.ship) != 0) {
        return;
    }
    debugPrintf("Loading ship for body %s...\n", body.name);
    Ship* ship = loadShipSystems(body.fileName, o.coords[0], o.coords[1], o.coords[2]);
    o.ship = ship;
    if (ship == nullptr) {
        return;
    }
    // Uses the same zero and masks as storeLocation, so the ship's place compares equal to the
    // current location when its system is entered.
    for (int i = 0; i < 3; ++i) {
        ship->quadrant[i] = 0;
        ship->sector[i] = system.location.sector[i] & 3;
        ship->system[i] = system.location.system[i] & 31;
    }
    ship->flags2 |= kShip2Celestial;
    shipBodiesChanged();
    shipSetTeam(ship, teamGetNeutral());
    shipSetName(ship, body.name);
    shipSetScale(ship, o.scale);
    // Without a parent, as for a sun, the body stays at the coordinates it was loaded with and
    // gets no orbit order.
    QVBody* parent = orbitParent(system, index, body.type);
    if (parent == nullptr) {
        return;
    }
    Ship* centre = parent->orbit.ship;
    if (centre == nullptr || centre->model == nullptr) {
        debugPrintf("Parent body does not exist for orbit!\n");
        return;
    }
    const float at[3] = {centre->model->position.x, centre->model->position.y, centre->model->position.z};
    float position[3];
    // Puts the body where its orbit has it at the present tick, instead of leaving it at its
    // loading coordinates. The order below is given the same angles, axes and period, so both
    // describe one orbit and must be changed together.
    OrbitPositionAtTime(at, position, o.majorAngle, o.minorAngle, o.major, o.minor, 0.0, o.period, timeGetTick20());
    if (ship->model != nullptr) {
        ship->model->position = Vec3{position[0], position[1], position[2]};
    }
    OrderShipOrbitShip(ship, centre, o.majorAngle, o.minorAngle, o.major, o.minor, 0.0, o.period, o.rotationAngle,
                       o.rotationPeriod);
}

// The row is handed back through the pointer even when there is no system. The quadrant takes no
// part in the search.
QVSystem* systemAt(const int sector[3], const int system[3], int* row)
{
    *row = spaceFindSystemRow(sector, system);
    return spaceQVSystem(*row);
}

}  // namespace

void spaceGetCurrentLocation(int quadrant[3], int sector[3], int system[3])
{
    // Gives values in range even when no place is current: -1 & 3 is 3 and -1 & 31 is 31. Code
    // that must notice that state has to look at spaceCurrentLocation itself.
    for (int i = 0; i < 3; ++i) {
        quadrant[i] = 0;
        sector[i] = spaceCurrentLocation.sector[i] & 3;
        system[i] = spaceCurrentLocation.system[i] & 31;
    }
}

void spaceSetCurrentLocation(const int sector[3], const int system[3])
{
    const int zero[3] = {};
    storeLocation(zero, sector, system);
}

void spaceResetLocation()
{
    // Forgetting comes first, or a caller already at the zero location would take the short path
    // in spaceLoadSystem and get no enter call.
    forgetAll();
    const int zero[3] = {};
    spaceLoadSystem(zero, zero, zero);
}

void spaceForgetLocation()
{
    forgetAll();
}

// Besides forgetting the place, sets the background colour to 0 and turns the ambient light off.
// There may be no current viewport, and then only the light is changed.
void spaceClearLocation()
{
    forgetAll();
    if (Viewport* view = viewportGetCurrent()) {
        view->clear_colour = 0;
    }
    lightSetAmbientColor(0.0f, 0.0f, 0.0f);
}

int spaceIsCurrentQuadrant(const int quadrant[3])
{
    // Compared without masks. A stored quadrant is 0, so a quadrant such as (1, 0, 0) is not
    // current.
    for (int i = 0; i < 3; ++i) {
        if (quadrant[i] != spaceCurrentLocation.quadrant[i]) {
            return 0;
        }
    }
    return 1;
}

int spaceIsCurrentSector(const int quadrant[3], const int sector[3])
{
    if (spaceIsCurrentQuadrant(quadrant) == 0) {
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        // The given sector must already be in range: 5 does not match a stored 1, although
        // storeLocation would have turned it into 1.
        if (sector[i] != spaceCurrentLocation.sector[i]) {
            return 0;
        }
    }
    return 1;
}

int spaceIsCurrentSystem(const int quadrant[3], const int sector[3], const int system[3])
{
    return spaceIsSamePlace(quadrant, sector, system, spaceCurrentLocation.quadrant, spaceCurrentLocation.sector,
                            spaceCurrentLocation.system);
}

int spaceCurrentQVRow()
{
    return g_currentRow;
}

void spaceSetCurrentQVRow(int row)
{
    g_currentRow = row;
}

void spaceLoadSystem(const int quadrant[3], const int sector[3], const int system[3])
{
    // Staying in the same system runs no callback and builds nothing; the location is just written
    // again in its masked form.
    if (spaceIsCurrentSystem(quadrant, sector, system) != 0) {
        storeLocation(quadrant, sector, system);
        return;
    }
    // The old location and the catalog's leave callback are copied before anything changes,
    // because storeLocation overwrites the shared record further down.
    const GalaxyLocation old = spaceCurrentLocation;
    const SystemCatalogEntry* oldEntry = spaceFindCatalogKey(spaceLocationKey(old));
    const SystemCallback oldEntryLeave = oldEntry != nullptr ? oldEntry->leave : SystemCallback{};
    spaceSetAtmosphereView(0);
    int oldRow = -1;
    // The leave call is chosen from the system's own, then the catalog's, then the default. It
    // runs while spaceCurrentLocation still names the old place, so it has to stay above
    // storeLocation.
    if (const QVSystem* oldSystem = systemAt(old.sector, old.system, &oldRow)) {
        runCallback(orDefault(oldSystem->leave, spaceGetDefaultExitCall()));
    } else if (old.sector[0] >= 0) {
        runCallback(orDefault(oldEntryLeave, spaceGetDefaultExitCall()));
    }
    storeLocation(quadrant, sector, system);
    int row = -1;
    // The enter call comes after the new location is stored and the bodies are built, so its
    // procedure finds both in place. A location known to neither table still gets the default
    // call.
    if (QVSystem* qv = systemAt(sector, system, &row)) {
        if ((qv->flags & kQVBodiesBuilt) == 0) {
            printLoading(quadrant, sector, system, qv);
            spaceLoadBodies(row);
        }
        runCallback(orDefault(qv->enter, spaceGetDefaultEnterCall()));
    } else if (const SystemCatalogEntry* entry = spaceFindCatalogEntry(quadrant, sector, system)) {
        runCallback(orDefault(entry->enter, spaceGetDefaultEnterCall()));
    } else {
        runCallback(spaceGetDefaultEnterCall());
    }
    // Stands last, so that the building and the callbacks are over when the clock is reset.
    mainResetFrameClock();
}

void spaceLoadBodies(int row)
{
    QVSystem* system = spaceQVSystem(row);
    // This return lies before the sound is paused, so each pause below is matched by the resume at
    // the end.
    if (system == nullptr || (system->flags & kQVBodiesBuilt) != 0) {
        return;
    }
    soundPauseAll();
    // Set before the loop: a call for the same row while the bodies are being built returns at
    // once. It also means that a body whose builder fails gets no second try while the flag stays
    // set.
    system->flags |= kQVBodiesBuilt;
    for (int i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        QVBody* body = system->bodies[i];
        if (body == nullptr) {
            continue;
        }
        switch (body->type) {
        case kQVBodyLayer:
            buildLayer(*system, *body);
            break;
        case kQVBodyBelt:
            buildBelt(*system, *body);
            break;
        case kQVBodyNebula:
            buildNebula(*system, *body);
            break;
        case kQVBodyWallpaper:
            buildWallpaper(*body);
            break;
        // Types without a case of their own, suns, planets and moons among them, are loaded as
        // ships.
        default:
            buildShip(*system, i);
            break;
        }
    }
    g_currentRow = row;
    soundResumeAll();
}

// Builds the bodies without entering the system: the current location stays and no leave or enter
// call runs. A place without a system, or one already built, is passed over.
void spaceLoadBodiesAt(const int quadrant[3], const int sector[3], const int system[3])
{
    int row = -1;
    QVSystem* qv = systemAt(sector, system, &row);
    if (qv != nullptr && (qv->flags & kQVBodiesBuilt) == 0) {
        printLoading(quadrant, sector, system, qv);
        spaceLoadBodies(row);
    }
}

void spaceLoadAdjacentSystem(const int delta[3], int system[3], int sector[3], int quadrant[3])
{
    // With no step the three arrays stay as they are and nothing is built.
    if (delta[0] == 0 && delta[1] == 0 && delta[2] == 0) {
        return;
    }
    int carry[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (delta[i] == 0) {
            continue;
        }
        // Carries like digits. With system (31, 0, 5), sector (3, 0, 2) and delta (1, -1, 0), the
        // system becomes (0, 31, 5) with carries 1, -1 and 0; the sector becomes (0, 3, 2), and
        // the quadrant changes by 1, -1 and 0. Each axis wraps once, so a delta must lie between
        // -32 and 32. The caller's arrays are changed in place and end up holding the neighbour's
        // address.
        system[i] += delta[i];
        if (system[i] >= 32) {
            system[i] -= 32;
            carry[i] = 1;
        } else if (system[i] < 0) {
            system[i] += 32;
            carry[i] = -1;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (carry[i] == 0) {
            continue;
        }
        sector[i] += carry[i];
        if (sector[i] >= 4) {
            sector[i] -= 4;
            ++quadrant[i];
        } else if (sector[i] < 0) {
            sector[i] += 4;
            --quadrant[i];
        }
    }
    spaceLoadBodiesAt(quadrant, sector, system);
}

int spaceSetPositionByName(const char* name)
{
    if (const QVSystem* qv = spaceFindQVSystemByName(name)) {
        // A copy, since the callbacks run by spaceLoadSystem may change the records this location
        // comes from.
        const GalaxyLocation at = qv->location;
        spaceLoadSystem(at.quadrant, at.sector, at.system);
        return 1;
    }
    // The catalog is searched only after the QV systems, so a name found in both leads to the QV
    // system.
    for (int i = 0; i < spaceCatalogCount(); ++i) {
        const SystemCatalogEntry* entry = spaceCatalogEntry(i);
        if (name != nullptr && textSameNoCase(entry->name, name)) {
            const GalaxyLocation at = entry->location;
            spaceLoadSystem(at.quadrant, at.sector, at.system);
            return 1;
        }
    }
    debugPrintf("spaceSetPositionByName() - I wasn't able to find %s.\n", name != nullptr ? name : "");
    return 0;
}

int spaceGetPositionByName(const char* name, int quadrant[3], int sector[3], int system[3])
{
    if (spaceFindQVSystemLocation(name, quadrant, sector, system) != 0) {
        return 1;
    }
    for (int i = 0; i < spaceCatalogCount(); ++i) {
        const SystemCatalogEntry* entry = spaceCatalogEntry(i);
        if (name != nullptr && textSameNoCase(entry->name, name)) {
            // Brought into the same ranges as the stored location, so the result can be compared
            // with the current one.
            for (int k = 0; k < 3; ++k) {
                quadrant[k] = 0;
                sector[k] = entry->location.sector[k] & 3;
                system[k] = entry->location.system[k] & 31;
            }
            return 1;
        }
    }
    debugPrintf("spaceGetPositionByName() - I wasn't able to find %s.\n", name != nullptr ? name : "");
    return 0;
}

void spaceGetQVBodyPosition(const int quadrant[3], const int sector[3], const int system[3], int body, float out[3])
{
    // Zeroed first, so the caller gets the origin when the body is not found or the system is not
    // current.
    out[0] = out[1] = out[2] = 0.0f;
    if (spaceIsCurrentSystem(quadrant, sector, system) == 0) {
        debugPrintf("spaceGetQVBodyPosition: Requested body is not in this system\n");
        return;
    }
    const QVSystem* qv = spaceFindSystem(sector, system);
    // -1 asks for the last body. In a system without bodies that gives index -1, which the range
    // test below turns into null.
    const int index = body == -1 && qv != nullptr ? qv->bodyCount - 1 : body;
    const QVBody* found =
        qv != nullptr && index >= 0 && index < qv->bodyCount && index < kQVMaxBodies ? qv->bodies[index] : nullptr;
    // The type is checked before the orbit is read, since layers, belts, nebulae and wallpapers
    // are built without a ship.
    const Ship* ship = found != nullptr && found->type != kQVBodyBelt && found->type != kQVBodyNebula &&
                               found->type != kQVBodyWallpaper && found->type != kQVBodyLayer
                           ? found->orbit.ship
                           : nullptr;
    if (ship == nullptr || ship->model == nullptr) {
        debugPrintf("spaceGetQVBodyPosition: Couldn't find body %d\n", body);
        return;
    }
    out[0] = ship->model->position.x;
    out[1] = ship->model->position.y;
    // The point lies ten radii from the centre toward lower z, outside the body: z 1000 with
    // radius 20 gives 800.
    out[2] = ship->model->position.z - 10.0f * ship->radius;
    if (body == -1) {
        debugPrintf("Body position for %s is (%f,%f,%f)\n", found->name, static_cast<double>(out[0]),
                    static_cast<double>(out[1]), static_cast<double>(out[2]));
    }
}
