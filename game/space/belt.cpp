#include "game/space/belt.h"

#include "engine/d3d_frame.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/ai/motion/rmath_contact.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/avoidance.h"
#include "game/ai/targeting/spots.h"
#include "game/scene/fire.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/qvnet/session.h"
#include "game/ship/phaser.h"
#include "game/ship/pointmgr.h"
#include "game/ship/pointmgr_zbuf.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_collision.h"
#include "game/ship/ship_draw_levels.h"
#include "game/ship/ship_services.h"
#include "game/ship/shot.h"
#include "game/ship/special.h"
#include "game/space/location.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kSectors = 8;
constexpr int32_t kSectorAngle = 32768;  // 45 degrees in table angle units
constexpr int kAxes = 4;
constexpr int kTurnSteps = 2048;
constexpr int kOrientations = kAxes * kTurnSteps;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kUnitsPerDegree = 65536.0 / 90.0;
constexpr int kFullTestLevels = 2;  // detail levels 0..2 can touch ships and be shot
constexpr float kShelledRockDamage = 0.7f;
constexpr int kHullRockDamage = 0;
constexpr int kNearbyRockGrowth = 16;
constexpr int32_t kPrefetchRocks = 4;

struct RockDetail {
    Object3D* model;
    float distance;  // the model serves while the camera is nearer than this
};

// The detail models of one rock shape, nearest first.
struct RockModel {
    std::vector<RockDetail> details;
};

struct BeltParticle {
    float position[3];
    const PuffImageSet* images;
    int32_t screenX, screenY;
    bool visible;
};

BeltParticle beltParticles[kBeltMaxParticles];
int g_particleCount = 0;
// Collision chances draw from their own stream so that they never shift the rocks' placement.
uint32_t beltCollisionSeed = 1;

Vec3 toVec(const float v[3])
{
    return Vec3{v[0], v[1], v[2]};
}

void addParticle(const Vec3& p, const PuffImageSet* images)
{
    BeltParticle& slot = beltParticles[g_particleCount];
    slot.position[0] = p.x;
    slot.position[1] = p.y;
    slot.position[2] = p.z;
    slot.images = images;
    slot.visible = false;
    if (++g_particleCount >= kBeltMaxParticles) {
        g_particleCount = kBeltMaxParticles - 1;
        debugPrintf("Belts::too many particles.\n");
    }
}

// The belt's own part of the frame clock: a table angle (truncated toward zero, kept within one
// turn so that long games never overflow it).
int32_t turnAngle(double seconds, double unitsPerSecond)
{
    return static_cast<int32_t>(std::fmod(seconds * unitsPerSecond, static_cast<double>(kTableAngleTurn)));
}

class BeltTrack {
public:
    explicit BeltTrack(uint32_t seed) : seed_(seed) {}
    ~BeltTrack()
    {
        for (RockModel& rock : models_) {
            for (RockDetail& d : rock.details) {
                objFreeTree(d.model);
            }
        }
        pointmgrFreePuff(dust_);
    }
    BeltTrack(const BeltTrack&) = delete;
    BeltTrack& operator=(const BeltTrack&) = delete;

    bool Load(int32_t rocksPerSector, const char* folder);
    void Update(int32_t baseAngle, const Vec3& centre, double inner, double width, double height,
                const Mat3& orientation, double speed, int32_t flags, const int32_t explosionLocation[3][3]);
    int FindDetailLevel(int model, const Vec3& p) const;
    int RocksAlive() const { return static_cast<int>(std::count(alive_.begin(), alive_.end(), 1)); }

private:
    bool LoadShape(const char* folder, const char* shape);
    void MakeDust();

    // A rock's six draws from its sector's stream.
    struct RockDraws {
        float r;
        int32_t angle;
        int m;
        int axis;
        int64_t spin;
        float h;
    };

    std::vector<Mat3> orientations_;
    std::vector<RockModel> models_;
    std::vector<RockDraws> draws_;  // one sector's, refilled for each
    int32_t rocksPerSector_ = 0;
    uint32_t seed_;
    std::vector<uint8_t> alive_;
    PuffImageSet* dust_ = nullptr;
};

bool BeltTrack::LoadShape(const char* folder, const char* shape)
{
    char pattern[512];
    std::snprintf(pattern, sizeof pattern, "%s\\%s\\*.lwo", folder, shape);
    int count = 0;
    char** files = fileListFiles(pattern, &count);
    if (files == nullptr) {
        debugPrintf("No files found:  \n%s\n", pattern);
        return false;
    }
    RockModel rock;
    for (int i = 0; i < count; ++i) {
        char path[512];
        std::snprintf(path, sizeof path, "%s\\%s\\%s", folder, shape, files[i]);
        Object3D* model = objLoadModel(path, 0.0f, 0.0f, 0.0f);
        if (model == nullptr) {
            debugPrintf("BeltTrack::Load: cannot load %s, skipped\n", path);
            continue;
        }
        // The range is the number from the name's third character on: ab1500.lwo serves to 1500.
        const char* digits = std::strlen(files[i]) > 2 ? files[i] + 2 : "";
        rock.details.push_back({model, static_cast<float>(std::atoi(digits))});
    }
    fileFreeFileList(files);
    std::stable_sort(rock.details.begin(), rock.details.end(),
                     [](const RockDetail& a, const RockDetail& b) { return a.distance < b.distance; });
    models_.push_back(std::move(rock));
    return true;
}

bool BeltTrack::Load(int32_t rocksPerSector, const char* folder)
{
    rocksPerSector_ = rocksPerSector > 0 ? rocksPerSector : 0;
    alive_.assign(static_cast<size_t>(kSectors) * static_cast<size_t>(rocksPerSector_), 1);
    draws_.resize(static_cast<size_t>(rocksPerSector_));
    int count = 0;
    char** shapes = folder != nullptr ? fileListDirs(folder, &count) : nullptr;
    if (shapes == nullptr) {
        return false;
    }
    bool loaded = true;
    for (int i = count - 1; i >= 0 && loaded; --i) {
        loaded = LoadShape(folder, shapes[i]);
    }
    fileFreeDirList(shapes);
    if (!loaded) {
        return false;
    }
    orientations_.resize(kOrientations);
    for (int a = 0; a < kAxes; ++a) {
        Vec3 axis{randomFloat(20.0f) - 10.0f, randomFloat(20.0f) - 10.0f, randomFloat(20.0f) - 10.0f};
        const float length = vecLength(axis);
        axis = length > 0.0f ? Vec3{axis.x / length, axis.y / length, axis.z / length} : Vec3{0.0f, 1.0f, 0.0f};
        for (int i = 0; i < kTurnSteps; ++i) {
            matAxisAngle(orientations_[static_cast<size_t>(a * kTurnSteps + i)], axis,
                         static_cast<float>(i * kTwoPi / kTurnSteps));
        }
    }
    return true;
}

int BeltTrack::FindDetailLevel(int model, const Vec3& p) const
{
    const Vec3& camera = *polyGetCameraPosition();
    const Vec3 d{p.x - camera.x, p.y - camera.y, p.z - camera.z};
    const float d2 = vecLengthSquared(d);
    const std::vector<RockDetail>& details = models_[static_cast<size_t>(model)].details;
    for (size_t i = 0; i < details.size(); ++i) {
        if (details[i].distance * details[i].distance > d2) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The dust dots take the colour of the first rock's first surface, dimmed by the point manager.
void BeltTrack::MakeDust()
{
    const Object3D* model = models_.empty() || models_[0].details.empty() ? nullptr : models_[0].details[0].model;
    if (model == nullptr || model->surfaceCount <= 0 || polyIsRenderingOn() == 0) {
        return;
    }
    const Surface& s = model->surfaces[0];
    dust_ = pointmgrBuildPuff(1, s.red / 255.0f, s.green / 255.0f, s.blue / 255.0f);
}

void BeltTrack::Update(int32_t baseAngle, const Vec3& centre, double inner, double width, double height,
                       const Mat3& orientation, double speed, int32_t flags, const int32_t explosionLocation[3][3])
{
    if (dust_ == nullptr) {
        MakeDust();
    }
    const double t = mainGetFrameTime();
    const float w = static_cast<float>(speed * kTwoPi / kTableAngleTurn);
    const auto lastModel = static_cast<float>(models_.size()) - 1.0f;
    size_t n = 0;
    for (int k = 0; k < kSectors; ++k) {
        // Six draws for every rock, dead or alive, so each keeps its place in the stream. The
        // sector's stream is read by nothing else, so it is drawn whole first: the turn table
        // entries the rocks will use are then known a few rocks ahead and fetched early.
        randomPushSeed(seed_ + 2u * static_cast<uint32_t>(k) + 1u);
        for (RockDraws& draw : draws_) {
            draw.r = static_cast<float>(inner) + randomFloat(static_cast<float>(width));
            draw.angle = baseAngle + k * kSectorAngle + (randomNext() & 0x7fff);
            draw.m = static_cast<int>(std::lround(randomFloat(lastModel)));
            draw.axis = randomNext() & 3;
            draw.spin = std::llround(static_cast<double>(randomFloat(255.0f)) * t);
            draw.h = randomFloat(static_cast<float>(height)) - static_cast<float>(height) / 2.0f;
        }
        randomPopSeed();
        const auto turn = [this](const RockDraws& draw) -> const Mat3& {
            return orientations_[static_cast<size_t>((draw.axis << 11) + (draw.spin & (kTurnSteps - 1)))];
        };
        // Inlined by force: GCC takes a function that only prefetches for one without effects and
        // drops its calls whole.
        const auto fetch = [&](int32_t i) __attribute__((always_inline)) {
            if (i < rocksPerSector_) {
                const Mat3& m = turn(draws_[static_cast<size_t>(i)]);
                __builtin_prefetch(&m);
                __builtin_prefetch(&m.m[2][2]);
            }
        };
        for (int32_t i = 0; i < kPrefetchRocks; ++i) {
            fetch(i);
        }
        for (int32_t i = 0; i < rocksPerSector_; ++i, ++n) {
            fetch(i + kPrefetchRocks);
            const RockDraws& draw = draws_[static_cast<size_t>(i)];
            const float r = draw.r;
            const int32_t angle = draw.angle;
            const int m = draw.m;
            const float h = draw.h;
            if (alive_[n] == 0) {
                continue;
            }
            const float c = tableCosine(angle);
            const float s = tableSine(angle);
            Vec3 p;
            matTransform(p, orientation, Vec3{r * c, h, r * s});
            vecAddTo(p, centre);
            const int d = FindDetailLevel(m, p);
            randomPushSeed(beltCollisionSeed);
            if (d >= 0) {
                Vec3 v;
                matTransform(v, orientation, Vec3{-r * s * w, 0.0f, r * c * w});
                Object3D* model = models_[static_cast<size_t>(m)].details[static_cast<size_t>(d)].model;
                model->orientation = turn(draw);
                model->position = p;
                const float pf[3] = {p.x, p.y, p.z};
                const float vf[3] = {v.x, v.y, v.z};
                if (beltsRockCollide(model, pf, vf, model->radius, d <= kFullTestLevels ? 1 : 0) != 0) {
                    alive_[n] = 0;
                    fireAddExplosion(nullptr, nullptr, 0, pf, explosionLocation[0], explosionLocation[1],
                                     explosionLocation[2], 8.0f * std::sqrt(model->maxPointDistance), 1, 0, -1,
                                     nullptr);
                } else {
                    polyRenderObject(model, 0);
                }
            } else if ((flags & kBeltNoParticles) == 0) {
                addParticle(p, dust_);
            }
            beltCollisionSeed = randomPopSeed();
        }
    }
}

class Belt {
public:
    Belt() = default;
    Belt(const Belt&) = delete;
    Belt& operator=(const Belt&) = delete;

    bool Init(Object3D* centre, int32_t trackCount, double inner, double outer, double height, char* const* folders,
              const int32_t* rocksPerSector, const double* velocities, int32_t flags, const int32_t quadrant[3],
              const int32_t sector[3], const int32_t system[3], double disappear);
    void Update();
    int TrackCount() const { return static_cast<int>(tracks_.size()); }
    void ForgetCentre(const Object3D* centre)
    {
        if (centre_ == centre) {
            centre_ = nullptr;
        }
    }
    const BeltTrack* Track(int t) const { return tracks_[static_cast<size_t>(t)].get(); }

private:
    Object3D* centre_ = nullptr;
    int32_t flags_ = 0;
    double inner_ = 0.0;
    double width_ = 0.0;
    double height_ = 0.0;
    double disappear_ = 0.0;
    int32_t location_[3][3] = {};
    std::vector<std::unique_ptr<BeltTrack>> tracks_;
    std::vector<double> speeds_;  // table angle units a second
};

std::vector<std::unique_ptr<Belt>> beltList;

bool Belt::Init(Object3D* centre, int32_t trackCount, double inner, double outer, double height, char* const* folders,
                const int32_t* rocksPerSector, const double* velocities, int32_t flags, const int32_t quadrant[3],
                const int32_t sector[3], const int32_t system[3], double disappear)
{
    for (int32_t i = 0; i < trackCount; ++i) {
        auto track = std::make_unique<BeltTrack>(static_cast<uint32_t>(randomNext()) | 1u);
        if (!track->Load(rocksPerSector[i], folders[i])) {
            debugPrintf("Unable to make track %s.\n", folders[i] != nullptr ? folders[i] : "");
            return false;
        }
        tracks_.push_back(std::move(track));
        speeds_.push_back(velocities[i] * kUnitsPerDegree);
    }
    centre_ = centre;
    inner_ = inner;
    height_ = height;
    flags_ = flags;
    disappear_ = disappear;
    width_ = trackCount > 0 ? (outer - inner) / trackCount : 0.0;
    for (int i = 0; i < 3; ++i) {
        location_[0][i] = quadrant[i];
        location_[1][i] = sector[i];
        location_[2][i] = system[i];
    }
    return true;
}

void Belt::Update()
{
    const double t = mainGetFrameTime();
    if (centre_ == nullptr || spaceIsCurrentSystem(location_[0], location_[1], location_[2]) == 0) {
        return;
    }
    const Vec3& centre = centre_->position;
    if (disappear_ != 0.0) {
        const Vec3& camera = *polyGetCameraPosition();
        const Vec3 d{camera.x - centre.x, camera.y - centre.y, camera.z - centre.z};
        const double reach = disappear_ * shipGetLODRange();
        if (!(static_cast<double>(vecLengthSquared(d)) < reach * reach)) {
            return;
        }
    }
    // Explosions of destroyed rocks stand in the belt's sector and system as the fire module
    // counts them.
    int32_t at[3][3] = {};
    for (int i = 0; i < 3; ++i) {
        at[1][i] = location_[1][i] & 3;
        at[2][i] = location_[2][i] & 31;
    }
    for (size_t i = 0; i < tracks_.size(); ++i) {
        const double inner = inner_ + static_cast<double>(i) * width_;
        tracks_[i]->Update(turnAngle(t, speeds_[i]), centre, inner, width_, height_, centre_->orientation,
                           speeds_[i], flags_, at);
    }
}

// Appends to the ship's list for this frame, growing it 16 entries at a time.
void addNearbyRock(Ship* ship, const float position[3], const float velocity[3], float radius)
{
    if (ship->rockCount >= ship->rockCapacity) {
        const int32_t capacity = ship->rockCapacity + kNearbyRockGrowth;
        void* grown = std::realloc(ship->rocks, sizeof(NearbyRock) * static_cast<size_t>(capacity));
        if (grown == nullptr) {
            return;
        }
        ship->rocks = grown;
        ship->rockCapacity = capacity;
    }
    NearbyRock& rock = static_cast<NearbyRock*>(ship->rocks)[ship->rockCount++];
    std::memcpy(rock.position, position, sizeof rock.position);
    std::memcpy(rock.velocity, velocity, sizeof rock.velocity);
    rock.radius = radius;
}

// A ship that touches the rock: pushed off, sounded, let go of its tractor links and damaged.
// 1 when the blow breaks the rock.
int shipHitsRock(Ship* ship, Object3D* rock, const float position[3], const float velocity[3], float radius)
{
    if (ship == shipGetPlayer()) {
        const ScopedDetailModel detail(ship);
        if (objObjectsTouch(ship->model, rock) == 0) {
            return 0;
        }
    }
    double impulse = 0.0;
    ShipBodyCollisionResponse(ship, position, velocity, radius, impulse);
    const Vec3& lv = ship->model->localVelocity;
    const Vec3 rel{lv.x - velocity[0], lv.y - velocity[1], lv.z - velocity[2]};
    const auto speedSq = static_cast<int64_t>(vecLengthSquared(rel));
    shipImpactSound(ship, speedSq > kHardImpactSpeedSq ? kHardImpactEffect : kSoftImpactEffect);
    // A ship owned by another machine of a network game meets its rocks there: its copy here only
    // sounds the blow, and its hull comes from its owner.
    if (netIsMultiplayer() != 0 && netIsRemoteShip(ship) != 0) {
        return 0;
    }
    shipReleaseTractorLinks(ship);
    float damage = static_cast<float>(impulse) * ship->collisionDamageScale;
    if (ship->gdds != nullptr) {
        damage *= kShelledRockDamage;
    }
    debugPrintf("%s damage from rock collision:  %g.\n", ship->name, static_cast<double>(damage));
    damage = gddsAbsorb(ship, damage);
    Resource* hull = ship->hull;
    if (damage > 0.0f && hull != nullptr && hull->damageCallback != nullptr) {
        hull->damageCallback(hull, kHullRockDamage, damage);
    }
    return randomFloat(1.0f) < 5.0f * damage / radius ? 1 : 0;
}

float distanceSquared(const float a[3], const float b[3])
{
    const float x = a[0] - b[0];
    const float y = a[1] - b[1];
    const float z = a[2] - b[2];
    return x * x + y * y + z * z;
}

enum Touch { kUntouched, kTouched, kBroken };

// A ship's nearby-rock list is started afresh by the first rock that reaches the ship in a frame.
void startRockList(Ship* ship, int frame)
{
    if (ship->rockFrame != frame) {
        ship->rockCount = 0;
        ship->rockFrame = frame;
    }
}

// The ship's centre, awareness radius and radius, as a rock reads them, and the half-width of the
// box round the centre that holds every rock its next steering step can look at.
struct ShipReach {
    Ship* ship;
    float at[3];
    float aware;
    float radius;
    float watch;
};

ShipReach reachOf(Ship* ship)
{
    const Vec3& at = ship->model->position;
    const float aware = ship->rockProximityRadius;
    const float watch = aware > 0.0f ? static_cast<float>(RockWatchHalfWidth(ship)) : 0.0f;
    return ShipReach{ship, {at.x, at.y, at.z}, aware, ship->radius, watch};
}

bool withinBox(const float a[3], const float b[3], float half)
{
    return std::fabs(a[0] - b[0]) <= half && std::fabs(a[1] - b[1]) <= half && std::fabs(a[2] - b[2]) <= half;
}

// One ship against one rock: the rock joins the ship's nearby list when within its awareness,
// and with a full test a ship in reach hits it. A ship is aware of many more rocks than its
// steering can reach before the next list; only those the steering can look at are listed (the
// others it would pass over), in the same order, so it steers as with the whole list.
Touch rockAgainstShip(const ShipReach& s, Object3D* rock, const float position[3], const float velocity[3],
                      float radius, int fullTest)
{
    const float d2 = distanceSquared(s.at, position);
    if (s.aware > 0.0f && d2 <= (s.aware + radius) * (s.aware + radius) &&
        withinBox(s.at, position, s.watch + radius)) {
        addNearbyRock(s.ship, position, velocity, radius);
    }
    const float reach = s.radius + radius;
    if (fullTest != 0 && d2 <= reach * reach) {
        return shipHitsRock(s.ship, rock, position, velocity, radius) != 0 ? kBroken : kTouched;
    }
    return kUntouched;
}

// A shot or beam that touches the rock is used up, and may break it.
Touch rockAgainstShot(Shot* shot, const float position[3], float radius)
{
    if (!(distanceSquared(shot->position, position) <= radius * radius)) {
        return kUntouched;
    }
    const float chance = shot->strength * 5.0f / radius;
    shotFree(shot);
    return randomFloat(1.0f) < chance ? kBroken : kTouched;
}

Touch rockAgainstBeam(PhaserBeam* beam, const float position[3], float radius)
{
    const RVector start(beam->start[0], beam->start[1], beam->start[2]);
    const RVector end(beam->end[0], beam->end[1], beam->end[2]);
    if (!(DistancePointToSegment(start, end, RVector(position[0], position[1], position[2])) < radius)) {
        return kUntouched;
    }
    const float chance = beam->strength * 5.0f / radius;
    phaserFree(beam);
    return randomFloat(1.0f) < chance ? kBroken : kTouched;
}

// The lists walked from a given item on, as they stand.
int shipsFrom(Ship* ship, Object3D* rock, const float position[3], const float velocity[3], float radius, int fullTest,
              int frame)
{
    for (; ship != nullptr; ship = shipNext(ship)) {
        startRockList(ship, frame);
        if (ship->modelLevelCount > 0 && ship->model != nullptr &&
            rockAgainstShip(reachOf(ship), rock, position, velocity, radius, fullTest) == kBroken) {
            return 1;
        }
    }
    return 0;
}

int shotsAndBeamsFrom(Shot* shot, PhaserBeam* beam, const float position[3], float radius)
{
    while (shot != nullptr) {
        Shot* next = shotNext(shot);
        if (rockAgainstShot(shot, position, radius) == kBroken) {
            return 1;
        }
        shot = next;
    }
    while (beam != nullptr) {
        PhaserBeam* next = phaserNext(beam);
        if (rockAgainstBeam(beam, position, radius) == kBroken) {
            return 1;
        }
        beam = next;
    }
    return 0;
}

// The belts' scene pass tests hundreds of rocks against the same ships, shots and beams, which
// nothing moves while the rocks are placed. What the tests read of them is copied once into flat
// arrays: the ships are tested from their copies, in list order, and a rock skips the shots and
// beams plainly out of its reach (with a margin for rounding), testing the rest as above, so the
// outcome is the same as walking the lists. A ship hit by a rock may move, die or drop links, so
// that drops the copy and the rest of the rock's test walks the lists; a used-up shot or beam
// only leaves its entry empty.
constexpr float kSlack = 1.0f;
constexpr float kSlackFactor = 1.001f;

struct ShipEntry {
    ShipReach reach;
    bool solid;  // has a model to test
};
struct ShotEntry {
    Shot* shot;
    float at[3];
};
struct BeamEntry {
    PhaserBeam* beam;
    float low[3];
    float high[3];
};

// The copied ships that can meet anything are also sorted along x, so that a rock looks only at
// the ships within reach of it: the box of awareness a ship watches (the smaller of its
// awareness radius and steering box) or its radius, whichever is larger, plus the rock's radius
// and a margin for rounding, along every axis. The sorted ships within the largest of their
// reaches along x are read in a row, each then measured against its own reach; a ship that
// reaches much farther than most (one without steering watches its whole awareness radius) is
// kept aside and looked at by every rock. A rock takes its ships in list order, as the whole list
// would give them.
struct SortedShip {
    float x;
    uint32_t index;  // into the copy
};
struct ShipBox {
    float at[3];
    float extent;    // shipExtent
    uint32_t index;  // into the copy
};

// Shots and beams are sorted along x too: a shot by its x, a beam by the low end of its box along
// x, searched back by the longest box; those whose x is not finite are kept aside. A rock reads
// the sorted ones within its window in a row, keeps those its own test does not pass over, and
// takes them in list order.
struct KeyedList {
    std::vector<SortedShip> sorted;  // by key, then list position
    std::vector<uint32_t> aside;     // in list order
    void Clear()
    {
        sorted.clear();
        aside.clear();
    }
    void Add(uint32_t index, float key)
    {
        if (std::isfinite(key)) {
            sorted.push_back(SortedShip{key, index});
        } else {
            aside.push_back(index);
        }
    }
    void Sort()
    {
        std::sort(sorted.begin(), sorted.end(), [](const SortedShip& a, const SortedShip& b) {
            return a.x < b.x || (a.x == b.x && a.index < b.index);
        });
    }
};

struct PassCopy {
    bool active = false;  // inside the scene pass
    bool valid = false;
    bool listsStarted = false;  // every copied ship's nearby-rock list is this frame's
    std::vector<ShipEntry> ships;
    std::vector<ShotEntry> shots;
    std::vector<BeamEntry> beams;
    std::vector<ShipBox> shipBoxes;      // by x, then list order
    std::vector<uint32_t> shipsAside;    // reaching much farther than most, in list order
    float widest = 0.0f;                 // the largest reach of a sorted ship
    float boxesLow[3] = {};              // the box holding every sorted ship's reach, widened
    float boxesHigh[3] = {};
    std::vector<float> extents;  // scratch
    std::vector<uint32_t> near;  // the ships one rock looks at, in list order
    KeyedList shotsAlongX;
    KeyedList beamsAlongX;
    float longestBeam = 0.0f;          // the longest sorted beam box along x
    std::vector<uint32_t> nearShots;   // the shots one rock looks at, in list order
    std::vector<uint32_t> nearBeams;   // the same for beams
};
PassCopy g_pass;

// Adds to out the entries of a run sorted by key (x) whose key lies within [low, high] and that
// pass the test, then puts out in list order.
template <typename Entry, typename Key, typename Test>
void addWithinInListOrder(const std::vector<Entry>& sorted, float low, float high, Key key, Test test,
                          std::vector<uint32_t>& out)
{
    auto it = std::lower_bound(sorted.begin(), sorted.end(), low,
                               [&key](const Entry& e, float k) { return key(e) < k; });
    for (; it != sorted.end() && key(*it) <= high; ++it) {
        if (test(*it)) {
            out.push_back(it->index);
        }
    }
    if (out.size() > 1) {
        std::sort(out.begin(), out.end());
    }
}

// The entries kept aside and the sorted ones whose key lies within [low, high] that pass the
// test, in list order; every one of the count that passes when the window is not a number.
template <typename Test>
const std::vector<uint32_t>& nearAlongX(const KeyedList& list, size_t count, float low, float high, Test test,
                                        std::vector<uint32_t>& out)
{
    out.clear();
    if (std::isnan(low) || std::isnan(high)) {
        for (size_t i = 0; i < count; ++i) {
            if (test(static_cast<uint32_t>(i))) {
                out.push_back(static_cast<uint32_t>(i));
            }
        }
        return out;
    }
    for (const uint32_t i : list.aside) {
        if (test(i)) {
            out.push_back(i);
        }
    }
    addWithinInListOrder(
        list.sorted, low, high, [](const SortedShip& e) { return e.x; },
        [&test](const SortedShip& e) { return test(e.index); }, out);
    return out;
}

// How far along one axis a ship can be from a rock it lists or touches, less the rock's radius.
float shipExtent(const ShipReach& r)
{
    const float listed = r.aware > 0.0f ? std::min(r.aware, r.watch) : 0.0f;
    const float extent = std::max(listed, std::fabs(r.radius));
    return std::isnan(extent) || std::isnan(r.watch) ? std::numeric_limits<float>::infinity() : extent;
}

void sortShipsAlongX()
{
    g_pass.shipBoxes.clear();
    g_pass.shipsAside.clear();
    g_pass.extents.clear();
    g_pass.widest = 0.0f;
    for (const ShipEntry& e : g_pass.ships) {
        if (e.solid) {
            g_pass.extents.push_back(shipExtent(e.reach));
        }
    }
    if (g_pass.extents.empty()) {
        return;
    }
    const auto middle = g_pass.extents.begin() + static_cast<std::ptrdiff_t>(g_pass.extents.size() / 2);
    std::nth_element(g_pass.extents.begin(), middle, g_pass.extents.end());
    const float aside = 2.0f * *middle;
    for (size_t i = 0; i < g_pass.ships.size(); ++i) {
        const ShipEntry& e = g_pass.ships[i];
        const auto index = static_cast<uint32_t>(i);
        if (!e.solid) {
            continue;
        }
        const float extent = shipExtent(e.reach);
        if (!(extent <= aside) || !std::isfinite(e.reach.at[0])) {
            g_pass.shipsAside.push_back(index);
            continue;
        }
        g_pass.shipBoxes.push_back(ShipBox{{e.reach.at[0], e.reach.at[1], e.reach.at[2]}, extent, index});
        g_pass.widest = std::max(g_pass.widest, extent);
    }
    for (int a = 0; a < 3; ++a) {
        g_pass.boxesLow[a] = std::numeric_limits<float>::infinity();
        g_pass.boxesHigh[a] = -std::numeric_limits<float>::infinity();
    }
    for (const ShipBox& b : g_pass.shipBoxes) {
        const float reach = b.extent * kSlackFactor + kSlack;
        for (int a = 0; a < 3; ++a) {
            g_pass.boxesLow[a] = std::min(g_pass.boxesLow[a], b.at[a] - reach);
            g_pass.boxesHigh[a] = std::max(g_pass.boxesHigh[a], b.at[a] + reach);
        }
    }
    std::sort(g_pass.shipBoxes.begin(), g_pass.shipBoxes.end(), [](const ShipBox& a, const ShipBox& b) {
        return a.at[0] < b.at[0] || (a.at[0] == b.at[0] && a.index < b.index);
    });
}

// The shots by x and the beams by the low end of their boxes along x.
void sortShotsAndBeamsAlongX()
{
    g_pass.shotsAlongX.Clear();
    g_pass.beamsAlongX.Clear();
    for (size_t i = 0; i < g_pass.shots.size(); ++i) {
        g_pass.shotsAlongX.Add(static_cast<uint32_t>(i), g_pass.shots[i].at[0]);
    }
    g_pass.longestBeam = 0.0f;
    for (size_t i = 0; i < g_pass.beams.size(); ++i) {
        const BeamEntry& e = g_pass.beams[i];
        const float span = e.high[0] - e.low[0];
        g_pass.beamsAlongX.Add(static_cast<uint32_t>(i), std::isfinite(span) ? e.low[0] : span);
        if (std::isfinite(span)) {
            g_pass.longestBeam = std::max(g_pass.longestBeam, span);
        }
    }
    g_pass.shotsAlongX.Sort();
    g_pass.beamsAlongX.Sort();
}

// The copied ships that may list or touch the rock, in list order. A ship lists the rock only
// within both its awareness sphere and its steering box, and touches it only within both radii:
// along each axis, the difference of the two places (as those tests take it) is then within the
// ship's reach plus the rock's radius, which the margin for rounding widens.
const std::vector<uint32_t>& shipsNear(const float position[3], float radius)
{
    std::vector<uint32_t>& near = g_pass.near;
    near.assign(g_pass.shipsAside.begin(), g_pass.shipsAside.end());
    const float x = position[0];
    const float rockReach = std::fabs(radius);
    const float half = (g_pass.widest + rockReach) * kSlackFactor + kSlack + 1e-5f * std::fabs(x);
    if (!std::isfinite(x) || std::isnan(half)) {
        return near;
    }
    // A rock outside the box of every sorted ship's reach, widened as a ship's own is, reaches none.
    for (int a = 0; a < 3; ++a) {
        const float margin = rockReach * kSlackFactor + kSlack + 1e-5f * std::fabs(position[a]);
        if (position[a] + margin < g_pass.boxesLow[a] || position[a] - margin > g_pass.boxesHigh[a]) {
            return near;
        }
    }
    const float low = x - half;
    const float high = x + half;
    const auto within = [&](const ShipBox& b) {
        const float reach = (b.extent + rockReach) * kSlackFactor + kSlack;
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            inside = inside && std::fabs(b.at[a] - position[a]) <= reach + 1e-5f * std::fabs(position[a]);
        }
        return inside;
    };
    addWithinInListOrder(
        g_pass.shipBoxes, low, high, [](const ShipBox& b) { return b.at[0]; }, within, near);
    return near;
}

void copyLists()
{
    g_pass.ships.clear();
    g_pass.shots.clear();
    g_pass.beams.clear();
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        const bool solid = ship->modelLevelCount > 0 && ship->model != nullptr;
        g_pass.ships.push_back(ShipEntry{solid ? reachOf(ship) : ShipReach{ship, {}, 0.0f, 0.0f, 0.0f}, solid});
    }
    for (Shot* shot = shotNext(nullptr); shot != nullptr; shot = shotNext(shot)) {
        g_pass.shots.push_back({shot, {shot->position[0], shot->position[1], shot->position[2]}});
    }
    for (PhaserBeam* beam = phaserNext(nullptr); beam != nullptr; beam = phaserNext(beam)) {
        BeamEntry e{beam, {}, {}};
        for (int i = 0; i < 3; ++i) {
            e.low[i] = std::min(beam->start[i], beam->end[i]);
            e.high[i] = std::max(beam->start[i], beam->end[i]);
        }
        g_pass.beams.push_back(e);
    }
    sortShipsAlongX();
    sortShotsAndBeamsAlongX();
    g_pass.valid = true;
    g_pass.listsStarted = false;
}

// A shot or beam the rock touched is gone from the copy; true when it broke the rock, which
// drops the copy.
template <typename T>
bool usedUp(T*& entry, Touch touch)
{
    if (touch != kUntouched) {
        entry = nullptr;
    }
    if (touch == kBroken) {
        g_pass.valid = false;
        return true;
    }
    return false;
}

int collideFromCopy(Object3D* rock, const float position[3], const float velocity[3], float radius, int fullTest)
{
    const int frame = mainGetFrameCount();
    if (!g_pass.valid) {
        copyLists();
    }
    if (!g_pass.listsStarted) {
        for (const ShipEntry& e : g_pass.ships) {
            startRockList(e.reach.ship, frame);
        }
        g_pass.listsStarted = true;
    }
    for (const uint32_t i : shipsNear(position, radius)) {
        const ShipEntry& e = g_pass.ships[i];
        const Touch touch = rockAgainstShip(e.reach, rock, position, velocity, radius, fullTest);
        if (touch == kBroken) {
            g_pass.valid = false;
            return 1;
        }
        if (touch == kTouched) {
            g_pass.valid = false;
            if (shipsFrom(shipNext(e.reach.ship), rock, position, velocity, radius, fullTest, frame) != 0) {
                return 1;
            }
            return fullTest != 0 ? shotsAndBeamsFrom(shotNext(nullptr), phaserNext(nullptr), position, radius) : 0;
        }
    }
    if (fullTest == 0) {
        return 0;
    }
    const float reach2 = radius * radius * kSlackFactor + kSlack;
    // Only shots within the rock's reach along x can be within it at all (the window is wider by
    // a margin for rounding); a rock whose x is not a number looks at every one.
    const float x = position[0];
    const float shotHalf = std::sqrt(std::fabs(reach2)) * kSlackFactor + kSlack + 1e-5f * std::fabs(x);
    const auto shotNear = [&](uint32_t i) {
        const ShotEntry& e = g_pass.shots[i];
        return e.shot != nullptr && !(distanceSquared(e.at, position) > reach2);
    };
    for (const uint32_t i : nearAlongX(g_pass.shotsAlongX, g_pass.shots.size(), x - shotHalf, x + shotHalf, shotNear,
                                       g_pass.nearShots)) {
        ShotEntry& e = g_pass.shots[i];
        if (e.shot == nullptr) {
            continue;
        }
        if (usedUp(e.shot, rockAgainstShot(e.shot, position, radius))) {
            return 1;
        }
    }
    // In double, so that the margin holds however far from the origin the belt lies.
    const double reach = static_cast<double>(radius) + kSlack;
    const float beamHalf = static_cast<float>(reach) * kSlackFactor + kSlack + 1e-5f * std::fabs(x);
    const auto beamNear = [&](uint32_t i) {
        const BeamEntry& e = g_pass.beams[i];
        bool far = false;
        for (int a = 0; a < 3; ++a) {
            const double p = position[a];
            far = far || p + reach < e.low[a] || p - reach > e.high[a];
        }
        return e.beam != nullptr && !far;
    };
    for (const uint32_t i : nearAlongX(g_pass.beamsAlongX, g_pass.beams.size(),
                                       x - beamHalf - g_pass.longestBeam * kSlackFactor, x + beamHalf, beamNear,
                                       g_pass.nearBeams)) {
        BeamEntry& e = g_pass.beams[i];
        if (e.beam == nullptr) {
            continue;
        }
        if (usedUp(e.beam, rockAgainstBeam(e.beam, position, radius))) {
            return 1;
        }
    }
    return 0;
}

}  // namespace

int beltsCreate(Object3D* centre, int32_t trackCount, double innerRadius, double outerRadius, double height,
                char* const* trackFolders, const int32_t* rocksPerSector, const double* trackVelocities,
                int32_t flags, const int32_t quadrant[3], const int32_t sector[3], const int32_t system[3],
                double disappear)
{
    if (centre == nullptr || trackCount < 0 ||
        (trackCount > 0 && (trackFolders == nullptr || rocksPerSector == nullptr || trackVelocities == nullptr))) {
        return 0;
    }
    auto belt = std::make_unique<Belt>();
    if (!belt->Init(centre, trackCount, innerRadius, outerRadius, height, trackFolders, rocksPerSector, trackVelocities,
                    flags, quadrant, sector, system, disappear)) {
        return 0;
    }
    beltList.push_back(std::move(belt));
    return 1;
}

void beltsUpdateAll()
{
    g_particleCount = 0;
    g_pass.active = true;
    g_pass.valid = false;
    for (const std::unique_ptr<Belt>& belt : beltList) {
        belt->Update();
    }
    g_pass.active = false;
    g_pass.valid = false;
}

void beltsDrawParticles()
{
    if (g_particleCount == 0 || zbufCalibrationRecorded() == 0 || d3d_LockBuffer(4) == 0) {
        return;
    }
    for (int i = 0; i < g_particleCount; ++i) {
        BeltParticle& p = beltParticles[i];
        p.visible = pointmgrDepthTest(toVec(p.position), &p.screenX, &p.screenY) != 0;
    }
    d3d_UnlockBuffer();
    if (d3d_LockBuffer(0) == 0) {
        return;
    }
    for (int i = 0; i < g_particleCount; ++i) {
        const BeltParticle& p = beltParticles[i];
        if (p.visible) {
            pointmgrDrawImage(p.images, 0, p.screenX, p.screenY, 1);
        }
    }
    d3d_UnlockBuffer();
    g_particleCount = 0;
}

void beltsResetCollisionSeed()
{
    beltCollisionSeed = 1;
}

void beltsFreeAll()
{
    beltList.clear();
    g_particleCount = 0;
}

int beltsRockCollide(Object3D* rock, const float position[3], const float velocity[3], float radius, int fullTest)
{
    if (g_pass.active) {
        return collideFromCopy(rock, position, velocity, radius, fullTest);
    }
    if (shipsFrom(shipNext(nullptr), rock, position, velocity, radius, fullTest, mainGetFrameCount()) != 0) {
        return 1;
    }
    return fullTest != 0 ? shotsAndBeamsFrom(shotNext(nullptr), phaserNext(nullptr), position, radius) : 0;
}

void beltsForgetCentre(const Object3D* centre)
{
    for (const std::unique_ptr<Belt>& belt : beltList) {
        belt->ForgetCentre(centre);
    }
}

int beltsCount()
{
    return static_cast<int>(beltList.size());
}

int beltsTrackCount(int n)
{
    return n >= 0 && n < beltsCount() ? beltList[static_cast<size_t>(n)]->TrackCount() : -1;
}

int beltsRocksAlive(int n, int t)
{
    if (n < 0 || n >= beltsCount() || t < 0 || t >= beltsTrackCount(n)) {
        return -1;
    }
    return beltList[static_cast<size_t>(n)]->Track(t)->RocksAlive();
}

int beltsParticleCount()
{
    return g_particleCount;
}
