// Fuzzes the stream frame parser: arbitrary received bytes are split into messages the way a
// message stream splits its receive buffer, and every message found is read field by field.
// Fuzz layers: host zwk game/qvnet
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/qvnet/netpacket.h"
#include "game/qvnet/packetsock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t buffer[kNetPacketMax];
    static NetPacket message;
    int32_t held = 0;
    size_t fed = 0;
    // Bytes arrive in pieces of varying size, as reads deliver them.
    while (fed < size) {
        const size_t piece = 1 + (data[fed] % 97);
        const size_t room = static_cast<size_t>(kNetPacketMax - held);
        size_t take = piece < size - fed ? piece : size - fed;
        take = take < room ? take : room;
        std::memcpy(buffer + held, data + fed, take);
        held += static_cast<int32_t>(take);
        fed += take;
        int32_t offset = 0;
        for (;;) {
            int32_t frame = 0;
            const PacketFrame found = packetFrameAt(buffer + offset, held - offset, &frame);
            if (found == PacketFrame::kTooLong) {
                return 0;
            }
            if (found != PacketFrame::kComplete) {
                break;
            }
            message.LoadFromWire(buffer + offset, frame - kNetHeaderSize);
            offset += frame;
            char text[256];
            NetPacket embedded;
            NetAddress address;
            uint32_t v;
            message.ReadInt(v).ReadString(text).ReadMessage(embedded).ReadAddress(address);
            embedded.ReadString(text).ReadInt(v);
        }
        std::memmove(buffer, buffer + offset, static_cast<size_t>(held - offset));
        held -= offset;
        if (held == kNetPacketMax) {
            return 0;
        }
    }
    return 0;
}
