// The processes that keep a steering process's flag word: plans put one beside the steering in
// their disabling set, and it writes the word on every step. Never end.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

struct Ship;

// The word for the agent's ship against the target: 1 (ships only, fire not dodged) while it presses
// a close attack on a hostile target in weapon range, else 3. Without a live target: 3.
int32_t CollisionAvoidanceFlagsFor(Ship* ship, Ship* target);
// The starting word of a plan whose ship may be the external camera ship, which avoids nothing: 0
// for the camera, else 3.
int32_t AvoidFlagsUnlessCamera(const Ship* own);

// Input 0: the target ship; output 0: the flag word.
class AdjustCollisionAvoidanceFlags : public RProcess {
public:
    AdjustCollisionAvoidanceFlags(RRSVar* target, RRSVar* flags);
    int16_t Execute() override;
};

// Output 0: the flag word, always 3.
class SetFullCollisionAvoidanceFlags : public RProcess {
public:
    explicit SetFullCollisionAvoidanceFlags(RRSVar* flags);
    int16_t Execute() override;
};

// Input 0: the ship followed; output 0: the flag word. Writes 1 (ships and obstacles only) while
// that ship, as the agent perceives it, is within both radii + 3000 and the own ship is slower
// than 400; else 3. Never ends.
class TurnOffCollisionAvoidanceIfCloseAndSlow : public RProcess {
public:
    TurnOffCollisionAvoidanceIfCloseAndSlow(RRSVar* followed, RRSVar* flags);
    int16_t Execute() override;
};
