// NetPacket: one network message in memory, built field by field by a sender and read field by
// field by a receiver. Wire form: u16 body length (big-endian), a reserved byte, the type byte,
// then the body; header and body together never exceed kNetPacketMax bytes.
// Writers that cannot fit a field skip it and the rest of the message is still sent. Readers never
// fail and never read past the body: past the end they yield zeros and empty strings, so a short
// message reads as its fields followed by zeros (receivers read optional trailing fields that way).
// The Overflowed and Malformed marks only tell that this happened; nothing refuses a message for them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/qvnet/netaddress.h"

constexpr int32_t kNetPacketMax = 0x4000;
constexpr int32_t kNetHeaderSize = 4;
constexpr int32_t kNetBodyMax = kNetPacketMax - kNetHeaderSize;
constexpr int32_t kNetStringMax = 255;
constexpr int32_t kNetAddressWireSize = 19;

// Message types used by the socket layer itself; the others belong to the session.
constexpr uint8_t kNetMsgKeepalive = 1;

class NetPacket {
public:
    // No type yet: the first WriteByteOrType sets it.
    NetPacket();

    NetPacket& Begin(uint8_t type);
    // Stores the body length in the header; every sender calls it after the last field.
    NetPacket& Finish();
    // Takes a received message (header then `length` body bytes). A length above kNetBodyMax is
    // refused: the message is left empty and marked malformed, and false is returned.
    bool LoadFromWire(const uint8_t* wire, int32_t length);

    const uint8_t* Data() const { return bytes_; }
    int32_t BodyLength() const { return bodyLength_; }
    int32_t WireSize() const { return bodyLength_ + kNetHeaderSize; }
    uint8_t Type() const { return bytes_[3]; }
    int32_t Cursor() const { return cursor_; }
    // Unread body bytes of a received message.
    int32_t Remaining() const { return bodyLength_ + kNetHeaderSize - cursor_; }
    // A writer skipped a field that did not fit (the fields that did fit are kept).
    bool Overflowed() const { return overflowed_; }
    // A reader ran past the body or met a bad string or embedded message (and yielded zeros).
    bool Malformed() const { return malformed_; }
    // The body was read whole: nothing malformed and nothing left over.
    bool Whole() const { return !malformed_ && Remaining() == 0; }

    NetPacket& WriteByteOrType(uint8_t v);
    NetPacket& WriteByte(uint8_t v);
    NetPacket& WriteBool(bool v);
    NetPacket& WriteShort(uint16_t v);
    NetPacket& WriteInt(uint32_t v);
    // Two 32-bit halves, high first, each with its own room check.
    NetPacket& WriteInt64(uint64_t v);
    NetPacket& WriteFloat(float v);
    NetPacket& WriteRaw8(double v);
    // Texts longer than kNetStringMax are skipped like a field that does not fit.
    NetPacket& WriteString(const char* text);
    // Embeds another finished message, header and body.
    NetPacket& WriteMessage(const NetPacket& other);
    // Seven parts, each with its own room check like the two halves of WriteInt64.
    NetPacket& WriteAddress(const NetAddress& address);

    NetPacket& ReadByte(uint8_t& v);
    NetPacket& ReadBool(bool& v);
    NetPacket& ReadShort(int16_t& v);
    NetPacket& ReadShort(uint16_t& v);
    NetPacket& ReadInt(int32_t& v);
    NetPacket& ReadInt(uint32_t& v);
    NetPacket& ReadInt64(int64_t& v);
    NetPacket& ReadInt64(uint64_t& v);
    NetPacket& ReadFloat(float& v);
    NetPacket& ReadRaw8(double& v);
    // Copies the text with its zero into out (size bytes, at least 1); a longer text is cut to
    // size - 1 characters but read whole.
    NetPacket& ReadString(char* out, size_t size);
    template <size_t N>
    NetPacket& ReadString(char (&out)[N])
    {
        return ReadString(out, N);
    }
    // A size field below the header size, beyond the body or disagreeing with the embedded
    // header gives an empty untyped message and marks this one malformed.
    NetPacket& ReadMessage(NetPacket& embedded);
    NetPacket& ReadAddress(NetAddress& address);

private:
    bool Room(int32_t width);
    void Append(const uint8_t* data, int32_t width);
    void AppendU16(uint16_t v);
    void AppendU32(uint32_t v);
    bool Available(int32_t width);
    uint16_t TakeU16();
    uint32_t TakeU32();
    void TakeBytes(uint8_t* out, int32_t width);

    int32_t cursor_;
    int32_t bodyLength_;
    bool overflowed_;
    bool malformed_;
    uint8_t bytes_[kNetPacketMax];
};
