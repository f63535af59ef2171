/*
 * Decodes the bodies of two messages from other machines and reports malformed ones to the caller.
 * A motion body goes through a length check, the field reads and a finiteness check, in that
 * order, and only then are its quaternions made rotations. Both readers write into the caller's
 * output as they go, so it may be filled even when they report failure.
 */
#include "game/qvnet/motionmsg.h"

#include <cmath>

#include "game/qvnet/netpacket.h"
#include "zwk/debug.h"

namespace {

template <typename T>
bool AllFinite(const T* v, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) {
            return false;
        }
    }
    return true;
}

void ReadQuaternion(NetPacket& message, double* q)
{
    message.ReadRaw8(q[0]).ReadRaw8(q[1]).ReadRaw8(q[2]).ReadRaw8(q[3]);
}

// Another machine's quaternion as a rotation: of unit length, a zero one the identity. Scaled by
// its largest component first, so neither huge nor tiny components lose the direction.
void AsRotation(double* q)
{
    double largest = 0.0;
    for (int i = 0; i < 4; ++i) {
        largest = std::fmax(largest, std::fabs(q[i]));
    }
    if (largest == 0.0) {
        q[0] = 1.0;
        q[1] = q[2] = q[3] = 0.0;
        return;
    }
    // Scaling first keeps the squares in range: (3e200, 0, 4e200, 0) becomes (0.75, 0, 1, 0), of
    // length 1.25, and ends as (0.6, 0, 0.8, 0).
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        q[i] /= largest;
        sum += q[i] * q[i];
    }
    const double length = std::sqrt(sum);
    for (int i = 0; i < 4; ++i) {
        q[i] /= length;
    }
}

}  // namespace

bool netReadShipMotionBody(NetPacket& message, ShipMotionBody& body)
{
    // The 96 bytes are 4 for the id, 12 each for position and velocity, 32 for each quaternion and
    // 4 for the time.
    if (message.Remaining() != kNetShipMotionBodySize) {
        debug_print("Motion message of %d bytes dropped.\n", message.Remaining());
        return false;
    }
    message.ReadInt(body.id);
    message.ReadFloat(body.position[0]).ReadFloat(body.position[1]).ReadFloat(body.position[2]);
    message.ReadFloat(body.velocity[0]).ReadFloat(body.velocity[1]).ReadFloat(body.velocity[2]);
    ReadQuaternion(message, body.orientation);
    ReadQuaternion(message, body.spin);
    message.ReadInt(body.time);
    // Has to precede AsRotation, where an infinite component divided by itself would turn into a
    // NaN.
    if (!AllFinite(body.position, 3) || !AllFinite(body.velocity, 3) || !AllFinite(body.orientation, 4) ||
        !AllFinite(body.spin, 4)) {
        debug_print("Motion message for ship %08x with a value that is not a number dropped.\n", body.id);
        return false;
    }
    AsRotation(body.orientation);
    AsRotation(body.spin);
    return true;
}

int netReadShipShakingBody(NetPacket& message, uint32_t& id)
{
    uint8_t state = 0;
    message.ReadInt(id).ReadByte(state);
    if (!message.Whole() || state > 1) {
        debug_print("netReceiveShipShaking: message 27 dropped: bad %s\n", state > 1 ? "state" : "length");
        return -1;
    }
    return state;
}
