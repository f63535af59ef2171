#include "game/ship/collision_pass.h"

#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/base/frame.h"
#include "game/ship/damage_stats.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/ship_listed.h"
#include "game/ship/shot.h"
#include "game/ship/special.h"
#include "game/space/location.h"

#include <strings.h>

namespace {

// Ships hidden, waiting to be deleted, or carrying the third skip bit are never struck.
constexpr uint32_t kNeverStruck = kShipHidden | kShipDeletePending | 0x4000000u;
// The candidates of one weapon, nearest first. A frame never holds more ships than this in reach
// of one segment; farther ones beyond it are dropped.
constexpr int kMaxCandidates = 256;

// Holds the frame routine for the life of a pass: a damage callback that asks for input (a message
// box, a script's modal wait) must not run a second frame, and with it this pass again, from inside
// the strike. A frame already held by the caller stays held.
class FrameHold {
public:
    FrameHold() : held_(mainFrameSuspended() != 0) { mainSuspendFrame(); }
    ~FrameHold()
    {
        if (!held_) {
            mainResumeFrame();
        }
    }
    FrameHold(const FrameHold&) = delete;
    FrameHold& operator=(const FrameHold&) = delete;

private:
    bool held_;
};

Vec3 vec(const float v[3])
{
    return Vec3{v[0], v[1], v[2]};
}

// What the pass needs of a weapon kind.
struct ShotAdaptor {
    using Weapon = Shot;
    static Shot* next(Shot* w) { return shotNext(w); }
    static Vec3 start(const Shot* w) { return vec(w->previous); }
    static Vec3 end(const Shot* w) { return vec(w->position); }
    static Vec3 direction(const Shot* w) { return vec(w->direction); }
    static Ship* owner(const Shot* w) { return w->owner; }
    static const int32_t* sector(const Shot* w) { return w->sector; }
    static const int32_t* system(const Shot* w) { return w->system; }
    static int strike(Ship* ship, Shot* w, const Vec3&, float, Object3D* hitObject)
    {
        return shotImpact(ship, w, hitObject);
    }
};

struct BeamAdaptor {
    using Weapon = PhaserBeam;
    static PhaserBeam* next(PhaserBeam* w) { return phaserNext(w); }
    static Vec3 start(const PhaserBeam* w)
    {
        return (w->flags & kBeamContinuous) != 0 ? vec(w->start) : vec(w->previousEnd);
    }
    static Vec3 end(const PhaserBeam* w) { return vec(w->end); }
    static Vec3 direction(const PhaserBeam* w) { return vec(w->direction); }
    static Ship* owner(const PhaserBeam* w) { return w->ship; }
    static const int32_t* sector(const PhaserBeam* w) { return w->sector; }
    static const int32_t* system(const PhaserBeam* w) { return w->system; }
    static int strike(Ship* ship, PhaserBeam* w, const Vec3& start, float length, Object3D* hitObject)
    {
        return phaserHitTest(ship, w, &start.x, length, hitObject);
    }
};

// Shots and beams keep a sector and system only: theirs is always the first quadrant.
constexpr int32_t kWeaponQuadrant[3] = {0, 0, 0};

// The shield mesh a strike tries first, when the ship has shields to meet it with.
Object3D* strikeMesh(const Ship* ship)
{
    return ship->shields != nullptr ? shieldGetMesh(ship) : nullptr;
}

float reach(const Ship* ship)
{
    const Object3D* mesh = strikeMesh(ship);
    return mesh != nullptr && mesh->radius > ship->radius ? mesh->radius : ship->radius;
}

template <class A>
void runPass()
{
    Ship* candidates[kMaxCandidates];
    const FrameHold hold;
    for (typename A::Weapon* w = A::next(nullptr); w != nullptr;) {
        // The strike may free w: its successor is taken first.
        typename A::Weapon* following = A::next(w);
        Ship* owner = A::owner(w);
        statsSetAttacker(owner, 1);
        const Vec3 p = A::start(w);
        Vec3 span = A::end(w);
        vecSubtract(span, p);
        const float length = vecLength(span);
        const Vec3 direction = A::direction(w);
        const int32_t* sector = A::sector(w);
        const int32_t* system = A::system(w);
        int count = 0;
        // The list as an array, in the same order: nothing here makes or frees a ship.
        int listed = 0;
        Ship* const* ships = shipListed(&listed);
        for (int k = 0; k < listed; ++k) {
            Ship* s = ships[k];
            if ((s->flags & kNeverStruck) != 0 || s == owner || s->model == nullptr ||
                spaceIsSamePlace(s->quadrant, s->sector, s->system, kWeaponQuadrant, sector, system) == 0) {
                continue;
            }
            // The name is compared last: few ships are within reach of a segment.
            if (segmentHitsSphere(p, direction, length, s->model->position, reach(s)) == 0 ||
                strcasecmp(s->name, "external camera") == 0) {
                continue;
            }
            int at = count;
            while (at > 0 && collisionCloser(p, s, candidates[at - 1]) != 0) {
                --at;
            }
            if (count == kMaxCandidates) {
                if (at == kMaxCandidates) {
                    continue;
                }
                --count;
            }
            for (int i = count; i > at; --i) {
                candidates[i] = candidates[i - 1];
            }
            candidates[at] = s;
            ++count;
        }
        for (int i = 0; i < count; ++i) {
            Ship* s = candidates[i];
            // The hull the ship is drawn with hangs below its model only while it is drawn.
            const bool attached = shipAttachParts(s);
            Object3D* mesh = strikeMesh(s);
            const bool struck = (mesh != nullptr && A::strike(s, w, p, length, mesh) >= 0) ||
                                A::strike(s, w, p, length, s->model) != -1;
            if (attached) {
                shipDetachParts(s);
            }
            if (struck) {
                break;
            }
        }
        w = following;
    }
}

}  // namespace

int collisionCloser(const Vec3& point, const Ship* a, const Ship* b)
{
    Vec3 da = a->model->position;
    vecSubtract(da, point);
    Vec3 db = b->model->position;
    vecSubtract(db, point);
    return vecLengthSquared(da) < vecLengthSquared(db) ? 1 : 0;
}

void collisionPassShots()
{
    runPass<ShotAdaptor>();
}

void collisionPassBeams()
{
    runPass<BeamAdaptor>();
}

void collisionPassRun()
{
    const FrameHold hold;
    collisionPassShots();
    collisionPassBeams();
    amfpHitPass();
}
