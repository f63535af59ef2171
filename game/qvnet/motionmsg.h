// The bodies of the ship motion message (18) and the shake message (27) as they come off the
// wire, checked before anything reaches a ship: they come from another machine.
#pragma once

#include <cstdint>

class NetPacket;

constexpr uint8_t kNetMsgShipMotion = 18;
constexpr uint8_t kNetMsgShipShaking = 27;
// Ship, position, velocity, orientation, spin, time.
constexpr int32_t kNetShipMotionBodySize = 96;

struct ShipMotionBody {
    uint32_t id = 0;
    float position[3] = {};
    float velocity[3] = {};
    // w, x, y, z; of unit length once read.
    double orientation[4] = {1, 0, 0, 0};
    double spin[4] = {1, 0, 0, 0};
    uint32_t time = 0;
};

// False, with a debug line, for a body that is not 96 bytes or holds a value that is not a
// finite number. The quaternions are made unit length, a zero one the identity.
bool netReadShipMotionBody(NetPacket& message, ShipMotionBody& body);
// The state of a shake message (0 or 1) and its ship's id; -1 for any other state.
int netReadShipShakingBody(NetPacket& message, uint32_t& id);
