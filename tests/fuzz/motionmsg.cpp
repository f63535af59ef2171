// Fuzzes the readers of the ship motion and shake messages: any received body either gives a
// state of finite numbers and unit quaternions, or is refused; no read leaves the body.
// Fuzz layers: zwk game/qvnet
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "game/qvnet/motionmsg.h"
#include "game/qvnet/netpacket.h"

namespace {

void CheckUnit(const double* q)
{
    const double length = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (!(std::fabs(length - 1.0) < 1e-9)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(kNetBodyMax)) {
        return 0;
    }
    static uint8_t wire[kNetPacketMax];
    wire[0] = static_cast<uint8_t>(size >> 8);
    wire[1] = static_cast<uint8_t>(size);
    wire[2] = 0;
    wire[3] = kNetMsgShipMotion;
    for (size_t i = 0; i < size; ++i) {
        wire[kNetHeaderSize + i] = data[i];
    }
    static NetPacket message;
    message.LoadFromWire(wire, static_cast<int32_t>(size));
    ShipMotionBody body;
    if (netReadShipMotionBody(message, body)) {
        for (float v : body.position) {
            if (!std::isfinite(v)) {
                std::abort();
            }
        }
        CheckUnit(body.orientation);
        CheckUnit(body.spin);
    }
    message.LoadFromWire(wire, static_cast<int32_t>(size));
    uint32_t id = 0;
    const int state = netReadShipShakingBody(message, id);
    if (state < -1 || state > 1) {
        std::abort();
    }
    return 0;
}
