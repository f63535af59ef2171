// Fuzzes the stream frame parser: arbitrary received bytes are split into messages the way a
// message stream splits its receive buffer, and every message found is read field by field.
// Fuzz layers: host zwk game/qvnet
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/qvnet/netpacket.h"
#include "game/qvnet/packetsock.h"
#include "tests/fuzz/stream_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzStreamFrames(data, size, [](NetPacket& message) {
        char text[256];
        NetPacket embedded;
        NetAddress address;
        uint32_t v;
        message.ReadInt(v).ReadString(text).ReadMessage(embedded).ReadAddress(address);
        embedded.ReadString(text).ReadInt(v);
    });
    return 0;
}
