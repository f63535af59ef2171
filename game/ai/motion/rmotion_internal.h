// What the motion model's files share (the warp flight takes the vector shorthands too): the frame
// step, the ship's state read as doubles, vector shorthands and the bridge sound slots of the motion
// module.
#pragma once

#include "game/ai/motion/rvector.h"

struct Ship;
struct Sound;

namespace rmotion {

// The frame step in seconds; 1e-6 when it is not positive.
double FrameStep();
// A mass that is not positive counts as 1e-30 wherever it divides.
double ShipMass(const Ship* ship);

RVector ModelPosition(const Ship* ship);
RVector ModelLocalVelocity(const Ship* ship);
RMatrix ModelOrientation(const Ship* ship);
RVector CurrentSpin(const Ship* ship);
RVector DesiredSpin(const Ship* ship);
double AccelerationLimit(const Ship* ship);

// Per axis: moves the rate w toward the wish within one step of R·dt and never beyond ±L, or
// toward ±L at full acceleration while a limit lies beyond one step's reach.
RVector ClampRatesToward(const RVector& wish, const RVector& w, const RVector& L, const RVector& R, double dt);

// The bridge sound slots; only the player's ship plays them.
enum SoundSlot : int {
    kTumble,
    kEngineStress,
    kStopStart,
    kStopLoop,
    kStopEnd,
    kReverseStart,
    kReverseLoop,
    kReverseEnd,
    kSlotCount,
};
Sound*& Slot(SoundSlot slot);
void PlayEffect(SoundSlot slot, int effect);
int IsSlotPlaying(SoundSlot slot);
// Stops a playing sound of the slot unless it already fades out.
void FadeOutSlot(SoundSlot slot, int fade);

inline RVector operator+(const RVector& a, const RVector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline RVector operator-(const RVector& a, const RVector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline RVector operator-(const RVector& a)
{
    return {-a.x, -a.y, -a.z};
}
inline RVector operator*(const RVector& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline RVector& operator+=(RVector& a, const RVector& b)
{
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
    return a;
}
inline double Dot(const RVector& a, const RVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double Component(const RVector& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
inline void SetComponent(RVector& v, int i, double value)
{
    (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value;
}
// M·v: local components into world ones; Mᵀ·v the reverse.
inline RVector ToWorld(const RMatrix& m, const RVector& v)
{
    return RMatrix::Transform(m, v);
}
inline RVector ToLocal(const RMatrix& m, const RVector& v)
{
    return m.RowTimes(v);
}

}  // namespace rmotion
