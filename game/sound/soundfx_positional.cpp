// Preloaded effect pools, effects bound to ships and points with volume and pan from the
// listener, the per-frame pass over tracked instances, and sequences of effects on one object.
#include "game/sound/soundfx.h"
#include "game/sound/soundfx_internal.h"

#include "engine/object.h"
#include "game/base/eventq.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "game/sound/sound.h"
#include "game/space/location.h"
#include "host/host_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A sequence still to play, carried by its timed event (plain data: the queue frees it).
struct SoundSequence {
    // The pointer the caller gave, used as the key for cancels and for dropping a deleted ship's
    // steps. For a point it is only compared, since the caller's floats may be gone by then;
    // sequenceObject hands out the copy instead.
    const void* object;
    int kindFlags;
    int positional;
    float point[3];   // a point's own copy: the caller's floats need not outlive the call
    uint32_t serial;  // alive while listed in the module's live sequences
    int count;
    // Index of the id the pending step will play; sfxPlaySequence plays index 0 itself, so the
    // first scheduled step finds 1 here.
    int next;
    // The block is allocated longer than the struct, so a copy must span sequenceBytes(count);
    // sizeof alone would lose every id after the first.
    int ids[1];  // count of them
};

struct LiveSequence {
    uint32_t serial;
    // Lets sfxShipDeleted find the steps of a ship without reaching into the event queue.
    const void* object;
};

// A request to end a sequence when it comes to play this id on this object. It is used up by the
// step that matches it.
struct CancelEntry {
    const void* object;
    int id;
};

struct PositionalState {
    std::vector<CancelEntry> cancels;
    // Sequences with a step pending. A step whose sequence is no longer listed (its ship was
    // freed, the catalogue unloaded) does nothing when its event comes.
    std::vector<LiveSequence> live;
    // Not reset when the lists are cleared, so an event left over from an old sequence cannot
    // match the serial of a newer one.
    uint32_t nextSerial = 1;
};

PositionalState& pstate()
{
    static PositionalState s;
    return s;
}

// The struct already holds one id, so a count of 3 adds room for two more ints.
size_t sequenceBytes(int count)
{
    return sizeof(SoundSequence) + sizeof(int) * static_cast<size_t>(std::max(count - 1, 0));
}

// Drops the binding only. The sound stays loaded in its slot, ready for the next play.
void releaseInstance(EffectInstance* instance)
{
    instance->flags = 0;
    instance->object = nullptr;
}

// The pool of an id as the quality resolves it; null when it was never preloaded.
SfxEntry* poolOf(int id)
{
    // Resolving first makes an id above the quality lead to its alternate's pool, the same one
    // sfxPreloadId filled for it.
    const int resolved = sfxResolveDetail(sfxCheckedId(id));
    if (resolved < 0) {
        return nullptr;
    }
    SfxEntry& e = sfxEntry(resolved);
    return e.pool != nullptr ? &e : nullptr;
}

// Finds the first tracked instance in pool order that is bound to the object. If the same effect
// runs twice on one ship, a stop or pause through here reaches one of them.
EffectInstance* trackedOn(const void* object, int id)
{
    SfxEntry* e = poolOf(id);
    if (e == nullptr || object == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < e->poolCount; ++i) {
        EffectInstance& inst = e->pool[i];
        if ((inst.flags & kSfxOnTracked) != 0 && inst.object == object) {
            return &inst;
        }
    }
    return nullptr;
}

Vec3 shipPosition(const Ship* ship)
{
    return ship->model != nullptr ? ship->model->position : Vec3{0.0f, 0.0f, 0.0f};
}

// The ship an instance bound to a ship or a weapon mount sounds from, with the bound object's
// world position; null for a point or a mount of no ship.
const Ship* boundPlace(const void* object, uint32_t kindFlags, float position[3])
{
    // The ship bit is tested first, so flags with both bits are read as a ship. The casts trust
    // the flags, so a caller must pass the bit that fits the pointer's real type.
    if ((kindFlags & kSfxOnShip) != 0) {
        const Ship* ship = static_cast<const Ship*>(object);
        const Vec3 p = shipPosition(ship);
        position[0] = p.x;
        position[1] = p.y;
        position[2] = p.z;
        return ship;
    }
    if ((kindFlags & kSfxOnMount) != 0) {
        const WeaponMount* mount = static_cast<const WeaponMount*>(object);
        // The position is left unwritten on this path, so callers may read it only after a
        // non-null result.
        if (mount->bank == nullptr || mount->bank->ship == nullptr || mount->bank->ship->model == nullptr) {
            return nullptr;
        }
        weaponMountWorldPosition(mount, position);
        return mount->bank->ship;
    }
    return nullptr;
}

int effectVolume()
{
    return sfxGetSetting(kSfxEffectVolume);
}

// Volume and pan of a sound at a position: false when it cannot be heard.
bool listen(const float position[3], Sound* sound, bool volumeFixed, int* volume, int* pan)
{
    const Object3D* listener = sceneGetLastObject();
    if (listener == nullptr) {
        return false;
    }
    const float d[3] = {position[0] - listener->position.x, position[1] - listener->position.y,
                        position[2] - listener->position.z};
    *volume = effectVolume();
    if (!volumeFixed) {
        // Falloff works on squared distances, which needs no root: at half the maximum distance d2
        // / max2 is 0.25, so a setting of 80 gives 60.
        const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const float max2 = sound->maxDistanceSquared;
        // Written as a negation so that a zero, negative or NaN range counts as unheard and is not
        // divided by.
        if (!(max2 > 0.0f) || d2 > max2) {
            return false;
        }
        *volume = std::min(static_cast<int>((1.0f - d2 / max2) * static_cast<float>(*volume)), *volume);
        // A volume cut down to zero is unheard as well, so sfxUpdateObjectSound stops such a sound
        // and does not leave it running silently.
        if (*volume <= 0) {
            return false;
        }
    }
    *pan = -1;
    // Without the pan mode the result stays -1, which tells callers to leave the sound's pan
    // alone.
    if (soundGetModeFlags(sound, SOUND_MODE_PAN) != 0) {
        // Column i of the orientation is the listener's axis i; x is across it.
        const Mat3& m = listener->orientation;
        float local[3];
        // Projects the world offset onto each listener axis by a dot product with that column.
        // With x from -1 to 1 the pan runs from 0 through 0x8000 at the centre, and the 65536 of a
        // full 1 is clipped to 0xFFFF.
        for (int i = 0; i < 3; ++i) {
            local[i] = m.m[0][i] * d[0] + m.m[1][i] * d[1] + m.m[2][i] * d[2];
        }
        const float length = std::sqrt(local[0] * local[0] + local[1] * local[1] + local[2] * local[2]);
        // A sound at the listener itself has no direction: it pans centre.
        const float x = length > 0.0f ? local[0] / length : 0.0f;
        *pan = std::min(0x8000 + static_cast<int>(32768.0f * x), 0xFFFF);
    }
    return true;
}

// Milliseconds until 0.1 s before the sound ends.
uint32_t sequenceDelay(const Sound* sound)
{
    const HostWaveFormat* f = sound->format;
    if (f == nullptr) {
        return 0;
    }
    // For 16-bit mono at 22050 samples per second this is 44100 bytes per second, so a buffer of
    // 88200 bytes lasts 2 s and the delay is 1900 ms. A sound shorter than 0.1 s gives 0.
    const double byteRate = f->bitsPerSample / 8.0 * f->channels * f->samplesPerSec;
    if (byteRate <= 0.0) {
        return 0;
    }
    const double ms = (sound->bufferBytes / byteRate - 0.1) * 1000.0;
    return ms > 0.0 ? static_cast<uint32_t>(ms) : 0u;
}

// For a point the result points into the record itself, so it is good only while that record
// lives.
const void* sequenceObject(SoundSequence* s)
{
    return (s->kindFlags & kSfxOnPoint) != 0 ? static_cast<const void*>(s->point) : s->object;
}

void scheduleStep(const SoundSequence* s, uint32_t delay);

// Plays one id and passes the rest on in a fresh copy of the record, so each pending event has
// data of its own and no step depends on the memory of the one before.
void runStep(void* data)
{
    auto* s = static_cast<SoundSequence*>(data);
    auto& live = pstate().live;
    const auto it =
        std::find_if(live.begin(), live.end(), [s](const LiveSequence& l) { return l.serial == s->serial; });
    if (it == live.end()) {
        return;
    }
    // Taken off before playing; scheduleStep lists the same serial again with the next event, so a
    // sequence has one entry for its one pending step.
    live.erase(it);
    const int id = s->ids[s->next];
    auto& cancels = pstate().cancels;
    const size_t before = cancels.size();
    // The comparison uses the caller's original pointer, also for a point. All matching requests
    // go at once, so cancelling the same step twice does not carry over to a later sequence.
    cancels.erase(std::remove_if(cancels.begin(), cancels.end(),
                                 [s, id](const CancelEntry& c) { return c.object == s->object && c.id == id; }),
                  cancels.end());
    // A cancelled step ends the whole rest of the sequence: nothing is scheduled after it, so the
    // ids behind it are not played either.
    if (cancels.size() != before) {
        return;
    }
    EffectInstance* played = sfxPlayOnObject(sequenceObject(s), s->kindFlags, id, s->positional);
    ++s->next;
    // The next delay is worked out from the sound just started. When nothing could be started
    // there is no length to wait for, and the sequence ends here.
    if (played != nullptr && s->next < s->count) {
        scheduleStep(s, sequenceDelay(played->sound));
    }
}

void scheduleStep(const SoundSequence* s, uint32_t delay)
{
    const size_t bytes = sequenceBytes(s->count);
    auto* copy = static_cast<SoundSequence*>(std::malloc(bytes));
    if (copy == nullptr) {
        return;
    }
    std::memcpy(copy, s, bytes);
    // Listed only when the queue took the event; an entry without an event would have no step to
    // remove it.
    if (eventQueueAdd(runStep, copy, delay, __FILE__, __LINE__) != nullptr) {
        pstate().live.push_back(LiveSequence{s->serial, s->object});
    }
}

}  // namespace

// Returns 1 when the id's own pool is ready, 7 when its alternate's pool stands in and 6 when
// there is none. A 1 or 7 takes a reference that one sfxReleaseId gives back.
int sfxPreloadId(int id, uint32_t typeFlags, uint32_t modeFlags)
{
    id = sfxCheckedId(id);
    if (id < 0 || !sfxIsLoaded()) {
        return 6;
    }
    SfxEntry& e = sfxEntry(id);
    // Tested before the quality is resolved, so an id that already has a pool gains a reference to
    // it even if the quality setting has changed since.
    if (e.pool != nullptr) {
        ++e.references;
        return 1;
    }
    const int resolved = sfxResolveDetail(id);
    if (resolved != id) {
        // Above the quality: its alternate's pool stands in (a chain that loops has none).
        return resolved < 0 ? 6 : sfxPreloadId(resolved, typeFlags, modeFlags) == 6 ? 6 : 7;
    }
    const int count = std::max(e.instances[std::clamp(sfxGetSetting(kSfxQuality), 0, 2)], 0);
    // At least one element is allocated even for a count of 0, because a non-null pool is what
    // marks an id as preloaded; poolCount keeps the true number.
    e.pool = std::make_unique<EffectInstance[]>(static_cast<size_t>(std::max(count, 1)));
    e.poolCount = count;
    e.references = 1;
    for (int i = 0; i < count; ++i) {
        e.pool[i] = EffectInstance{0, nullptr, nullptr};
        // The slot's address is passed, so the pool must not move while its sounds live. The
        // result is not looked at here: a slot without a sound is passed over by sfxPlayOnObject.
        sfxLoadVariant(&e.pool[i].sound, id, typeFlags, modeFlags, kSfxFileMono, 0);
    }
    return 1;
}

void sfxReleaseId(int id)
{
    id = sfxCheckedId(id);
    if (id < 0) {
        return;
    }
    // An id preloaded through its alternate releases the alternate.
    if (sfxEntry(id).pool == nullptr) {
        id = sfxResolveDetail(id);
        if (id < 0 || sfxEntry(id).pool == nullptr) {
            return;
        }
    }
    SfxEntry& e = sfxEntry(id);
    // After two preloads the first release brings the count to 1 and returns; the second reaches 0
    // and frees the pool.
    if (--e.references > 0) {
        return;
    }
    for (int i = 0; i < e.poolCount; ++i) {
        // The delete callback clears the slot.
        if (e.pool[i].sound != nullptr) {
            soundDelete(e.pool[i].sound);
        }
    }
    // Must follow the deletes above, whose callback still writes to the slots of this array.
    e.pool.reset();
    e.poolCount = 0;
    e.references = 0;
}

int sfxPreloadedCount(int id)
{
    const SfxEntry* e = poolOf(id);
    return e != nullptr ? e->poolCount : 0;
}

void sfxFreePools()
{
    for (int id = 0; id < kSfxIdCount; ++id) {
        SfxEntry& e = sfxEntry(id);
        if (e.pool != nullptr) {
            // Forcing the count to 1 makes a single release enough, however many preloads are
            // outstanding.
            e.references = 1;
            sfxReleaseId(id);
        }
    }
}

EffectInstance* sfxPlayFromSet(const void* object, int kindFlags, int id, int value)
{
    // The value becomes the positional argument: zero plays the effect flat at the effect volume,
    // nonzero places it in space.
    return sfxPlayOnObject(object, kindFlags, id, value);
}

EffectInstance* sfxPlayOnObject(const void* object, int kindFlags, int id, int positional)
{
    if (!sfxIsLoaded() || object == nullptr) {
        return nullptr;
    }
    SfxEntry* e = poolOf(id);
    if (e == nullptr) {
        return nullptr;
    }
    // Takes the first loaded instance that is not playing. With all of them busy the request is
    // refused and no running sound is cut, so the pool size caps how often an effect overlaps
    // itself.
    EffectInstance* free = nullptr;
    for (int i = 0; i < e->poolCount && free == nullptr; ++i) {
        Sound* s = e->pool[i].sound;
        if (s != nullptr && soundIsPlaying(s) == 0) {
            free = &e->pool[i];
        }
    }
    if (free == nullptr) {
        return nullptr;
    }
    // A flat play records no binding here, so it gains no object for the tracked pass or the stop
    // and pause calls to find.
    if (positional == 0) {
        soundRewind(free->sound);
        sfxStartCounted(free->sound, 0, effectVolume());
        return free;
    }
    float position[3];
    if ((kindFlags & kSfxOnPoint) != 0) {
        std::memcpy(position, object, sizeof position);
    } else if (boundPlace(object, static_cast<uint32_t>(kindFlags), position) == nullptr) {
        return nullptr;
    }
    soundRewind(free->sound);
    // Out of hearing counts as not played, so the caller gets null and a sequence ends at this
    // step.
    if (sfxStartAt(position, free->sound) != 1) {
        return nullptr;
    }
    // Bound only after a successful start. The address is kept for ships and mounts alone, whose
    // positions can be read again each frame.
    if ((kindFlags & kSfxOnTracked) != 0) {
        free->flags = static_cast<uint32_t>(kindFlags);
        free->object = (kindFlags & (kSfxOnShip | kSfxOnMount)) != 0 ? object : nullptr;
    }
    return free;
}

// Returns 1 when started, 0 when the sound cannot be heard or used and 6 when the layer is not
// loaded. It does not rewind; sfxPlayOnObject does that beforehand.
int sfxStartAt(const float position[3], Sound* sound)
{
    if (!sfxIsLoaded()) {
        return 6;
    }
    if (sound == nullptr || soundIsDone(sound) != 0) {
        return 0;
    }
    int volume = 0;
    int pan = -1;
    if (!listen(position, sound, soundGetModeFlags(sound, SOUND_MODE_NO_FALLOFF) != 0, &volume, &pan)) {
        return 0;
    }
    if (pan >= 0) {
        soundSetPan(sound, pan);
    }
    sfxStartCounted(sound, 0, volume);
    return 1;
}

int sfxUpdateObjectSound(const int quadrant[3], const int sector[3], const int system[3], const float position[3],
                         Sound* sound)
{
    if (sound == nullptr || soundIsDone(sound) != 0 || soundIsPlaying(sound) == 0) {
        return 0;
    }
    // The listener offset is taken from plain positions, which mean something only within one
    // system, so a sound left behind in another system is stopped.
    if (spaceIsCurrentSystem(quadrant, sector, system) == 0) {
        sfxStop(sound, 0);
        return 0;
    }
    // Starting looks at the first mode alone, the update at both. A sound with only the second
    // therefore starts at its distance volume and then keeps it, with the pan still following.
    const bool panOnly = soundGetModeFlags(sound, SOUND_MODE_NO_FALLOFF | SOUND_MODE_NO_FALLOFF_UPDATE) != 0;
    int volume = 0;
    int pan = -1;
    if (!listen(position, sound, panOnly, &volume, &pan)) {
        sfxStop(sound, 0);
        return 0;
    }
    if (!panOnly) {
        soundSetVolume(sound, volume);
    }
    if (pan >= 0) {
        soundSetPan(sound, pan);
    }
    return 1;
}

// Goes over every pool slot, moves the tracked sounds with their objects and unbinds those that
// ended, went out of hearing or lost their ship. Other playing instances are left alone.
void sfxUpdateTracked()
{
    for (int id = 0; id < kSfxIdCount; ++id) {
        SfxEntry& e = sfxEntry(id);
        for (int i = 0; i < e.poolCount; ++i) {
            EffectInstance& inst = e.pool[i];
            if ((inst.flags & kSfxOnTracked) == 0) {
                continue;
            }
            int alive = 0;
            float position[3];
            const Ship* ship = inst.object != nullptr ? boundPlace(inst.object, inst.flags, position) : nullptr;
            if (ship != nullptr) {
                alive = sfxUpdateObjectSound(ship->quadrant, ship->sector, ship->system, position, inst.sound);
            }
            if (alive == 0) {
                // Counted down already when the update stopped it; a sound it left playing is
                // counted down here.
                sfxStop(inst.sound, 0);
                releaseInstance(&inst);
            }
        }
    }
}

// The binding goes at once even with a fade, so later passes no longer change the volume or pan of
// the fading sound. Returns 1 when a bound instance was found.
int sfxStopOnObject(const void* object, int, int id, int fadeMs)
{
    EffectInstance* inst = trackedOn(object, id);
    if (inst == nullptr) {
        return 0;
    }
    sfxStop(inst->sound, fadeMs);
    releaseInstance(inst);
    return 1;
}

int sfxIsPlayingOnObject(const void* object, int, int id)
{
    const EffectInstance* inst = trackedOn(object, id);
    return inst != nullptr && inst->sound != nullptr && soundIsPlaying(inst->sound) != 0 ? 1 : 0;
}

void sfxPauseOnObject(const void* object, int, int id, int pause)
{
    EffectInstance* inst = trackedOn(object, id);
    if (inst != nullptr && inst->sound != nullptr) {
        sfxPause(inst->sound, pause);
    }
}

// Must run while the ship's mounts and banks can still be read, because a mount's owner is found
// through its bank.
void sfxShipDeleted(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    for (int id = 0; id < kSfxIdCount; ++id) {
        SfxEntry& e = sfxEntry(id);
        for (int i = 0; i < e.poolCount; ++i) {
            EffectInstance& inst = e.pool[i];
            const bool onShip = (inst.flags & kSfxOnShip) != 0 && inst.object == ship;
            const bool onMount = (inst.flags & kSfxOnMount) != 0 && inst.object != nullptr &&
                                 static_cast<const WeaponMount*>(inst.object)->bank != nullptr &&
                                 static_cast<const WeaponMount*>(inst.object)->bank->ship == ship;
            if ((inst.flags & kSfxOnTracked) != 0 && (onShip || onMount)) {
                sfxStop(inst.sound, 0);
                releaseInstance(&inst);
            }
        }
    }
    // Steps still to play on the ship would reach a freed record.
    auto& live = pstate().live;
    // The events stay queued; when one comes due, runStep misses its serial here and returns
    // before touching the object.
    live.erase(std::remove_if(live.begin(), live.end(), [ship](const LiveSequence& l) { return l.object == ship; }),
               live.end());
}

// The variable arguments must be exactly count ints. Given three ids, the first plays now, the
// second 0.1 s before the first ends, and runStep then schedules the third the same way.
void sfxPlaySequence(const void* object, int kindFlags, int positional, int count, ...)
{
    if (count <= 0 || object == nullptr) {
        return;
    }
    auto* s = static_cast<SoundSequence*>(std::calloc(1, sequenceBytes(count)));
    if (s == nullptr) {
        return;
    }
    s->object = object;
    s->kindFlags = kindFlags;
    s->positional = positional;
    if ((kindFlags & kSfxOnPoint) != 0) {
        std::memcpy(s->point, object, sizeof s->point);
    }
    s->serial = pstate().nextSerial++;
    s->count = count;
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) {
        s->ids[i] = va_arg(args, int);
    }
    va_end(args);
    EffectInstance* played = sfxPlayOnObject(sequenceObject(s), kindFlags, s->ids[0], positional);
    s->next = 1;
    if (played != nullptr && count > 1) {
        scheduleStep(s, sequenceDelay(played->sound));
    }
    // scheduleStep made its own copy, so this record is not needed past the call.
    std::free(s);
}

// Takes effect when the step comes due, not now, and cannot stop an id that is already sounding.
// The first id of a sequence starts without consulting this list. A request with no match stays
// until one comes or sfxClearSequences runs.
void sfxCancelSequenceStep(const void* object, int id)
{
    pstate().cancels.push_back(CancelEntry{object, id});
}

void sfxClearSequences()
{
    pstate().live.clear();
    pstate().cancels.clear();
}
