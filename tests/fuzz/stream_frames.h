// Received stream bytes for the fuzz targets of the network readers: the input arrives in pieces
// of varying size, as reads deliver them, and is split into messages the way a message stream
// splits its receive buffer; each whole message goes to onMessage. A header announcing a body
// over the limit ends the stream, as it breaks a connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/qvnet/netpacket.h"
#include "game/qvnet/packetsock.h"

template <typename OnMessage>
void fuzzStreamFrames(const uint8_t* data, size_t size, OnMessage onMessage)
{
    static uint8_t buffer[kNetPacketMax];
    static NetPacket message;
    int32_t held = 0;
    size_t fed = 0;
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
                return;
            }
            if (found != PacketFrame::kComplete) {
                break;
            }
            message.LoadFromWire(buffer + offset, frame - kNetHeaderSize);
            offset += frame;
            onMessage(message);
        }
        std::memmove(buffer, buffer + offset, static_cast<size_t>(held - offset));
        held -= offset;
        if (held == kNetPacketMax) {
            return;
        }
    }
}
