/*
 * Builds and reads one message in a fixed buffer. A sender calls Begin, the Write methods and then
 * Finish; writers go through Room and Append, which grow bodyLength_ and leave the cursor alone. A
 * receiver fills the packet with LoadFromWire or ReadMessage, and the readers go through Available
 * and move cursor_. Integers travel big-endian, floats and doubles with the lowest byte first. A
 * field that does not fit or is not there sets a mark that stays until the packet is begun or
 * loaded again.
 */
#include "game/qvnet/netpacket.h"

#include <cstring>

#include "zwk/bytes.h"
#include "zwk/debug.h"

namespace {

// Index of the type byte, one below the first body byte; as a cursor value it says that no type
// has been set.
constexpr int32_t kCursorUntyped = 3;

}  // namespace

NetPacket::NetPacket() : cursor_(kCursorUntyped), bodyLength_(0), overflowed_(false), malformed_(false)
{
    // Only the header is cleared; body bytes hold nothing defined until written, and bodyLength_
    // keeps readers away from them.
    std::memset(bytes_, 0, kNetHeaderSize);
}

NetPacket& NetPacket::Begin(uint8_t type)
{
    cursor_ = kNetHeaderSize;
    bodyLength_ = 0;
    overflowed_ = false;
    malformed_ = false;
    bytes_[0] = 0;
    bytes_[1] = 0;
    bytes_[2] = 0;
    bytes_[3] = type;
    return *this;
}

// The length is a snapshot: a field written afterwards is missing from the header until Finish is
// called again.
NetPacket& NetPacket::Finish()
{
    bytes_put_be16(bytes_, static_cast<uint16_t>(bodyLength_));
    return *this;
}

// wire must hold length + kNetHeaderSize bytes. The length stored in the wire's own header is
// copied but not compared here; the argument decides.
bool NetPacket::LoadFromWire(const uint8_t* wire, int32_t length)
{
    overflowed_ = false;
    cursor_ = kNetHeaderSize;
    if (length < 0 || length > kNetBodyMax) {
        debug_print("NetPacket::LoadFromWire: body length %d exceeds %d\n", length, kNetBodyMax);
        bodyLength_ = 0;
        std::memset(bytes_, 0, kNetHeaderSize);
        malformed_ = true;
        return false;
    }
    std::memcpy(bytes_, wire, static_cast<size_t>(length + kNetHeaderSize));
    bodyLength_ = length;
    malformed_ = false;
    return true;
}

bool NetPacket::Room(int32_t width)
{
    // With 16378 body bytes a 2-byte field ends exactly at 16384 and fits; a 4-byte field would
    // end at 16386 and is refused.
    if (kNetHeaderSize + bodyLength_ + width <= kNetPacketMax) {
        return true;
    }
    if (!overflowed_) {
        debug_print("NetPacket: message type %u full, %d-byte field dropped\n", Type(), width);
    }
    overflowed_ = true;
    return false;
}

// Checks nothing itself: the caller must have asked Room for the full width first.
void NetPacket::Append(const uint8_t* data, int32_t width)
{
    std::memcpy(bytes_ + kNetHeaderSize + bodyLength_, data, static_cast<size_t>(width));
    bodyLength_ += width;
}

void NetPacket::AppendU16(uint16_t v)
{
    uint8_t b[2];
    bytes_put_be16(b, v);
    Append(b, 2);
}

void NetPacket::AppendU32(uint32_t v)
{
    uint8_t b[4];
    bytes_put_be32(b, v);
    Append(b, 4);
}

// An untyped packet takes the byte as its type and the cursor moves on, so the next call writes a
// body byte.
NetPacket& NetPacket::WriteByteOrType(uint8_t v)
{
    if (cursor_ == kCursorUntyped) {
        cursor_ = kNetHeaderSize;
        bytes_[3] = v;
        return *this;
    }
    return WriteByte(v);
}

NetPacket& NetPacket::WriteByte(uint8_t v)
{
    if (Room(1)) {
        Append(&v, 1);
    }
    return *this;
}

NetPacket& NetPacket::WriteBool(bool v)
{
    return WriteByte(v ? 1 : 0);
}

NetPacket& NetPacket::WriteShort(uint16_t v)
{
    if (Room(2)) {
        AppendU16(v);
    }
    return *this;
}

NetPacket& NetPacket::WriteInt(uint32_t v)
{
    if (Room(4)) {
        AppendU32(v);
    }
    return *this;
}

NetPacket& NetPacket::WriteInt64(uint64_t v)
{
    // Two halves, each with its own room check: near the limit only the high half may go.
    WriteInt(static_cast<uint32_t>(v >> 32));
    return WriteInt(static_cast<uint32_t>(v));
}

NetPacket& NetPacket::WriteFloat(float v)
{
    // Little-endian IEEE bits, the byte order every peer stores floats in.
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    if (Room(4)) {
        uint8_t b[4];
        bytes_put_le32(b, bits);
        Append(b, 4);
    }
    return *this;
}

NetPacket& NetPacket::WriteRaw8(double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    if (Room(8)) {
        uint8_t b[8];
        for (int i = 0; i < 8; ++i) {
            b[i] = static_cast<uint8_t>(bits >> (8 * i));
        }
        Append(b, 8);
    }
    return *this;
}

NetPacket& NetPacket::WriteString(const char* text)
{
    if (text == nullptr) {
        text = "";
    }
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(kNetStringMax)) {
        debug_print("NetPacket::WriteString: text of %zu characters is too long\n", n);
        overflowed_ = true;
        return *this;
    }
    // Length byte, characters and closing zero: a text of 3 characters takes 3 + 2 = 5 bytes,
    // written whole or not at all.
    const int32_t width = static_cast<int32_t>(n) + 2;
    if (Room(width)) {
        const uint8_t length = static_cast<uint8_t>(n);
        Append(&length, 1);
        Append(reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(n) + 1);
    }
    return *this;
}

// other must be finished, since ReadMessage compares the size field with the length in the
// embedded header.
NetPacket& NetPacket::WriteMessage(const NetPacket& other)
{
    const int32_t size = other.WireSize();
    if (Room(4 + size)) {
        AppendU32(static_cast<uint32_t>(size));
        Append(other.bytes_, size);
    }
    return *this;
}

NetPacket& NetPacket::WriteAddress(const NetAddress& address)
{
    // Seven parts, each with its own room check, as every peer writes them: near the limit the
    // first parts go and a later, smaller part may still fit.
    WriteByteOrType(static_cast<uint8_t>(address.kind));
    WriteInt(address.ipAddress);
    WriteShort(address.ipPort);
    if (Room(4)) {
        Append(address.ipxNetwork, 4);
    }
    if (Room(6)) {
        Append(address.ipxNode, 6);
    }
    return WriteShort(address.ipxSocket);
}

// A refused read leaves the cursor in place, so a narrower read after it may still succeed.
bool NetPacket::Available(int32_t width)
{
    if (cursor_ + width <= bodyLength_ + kNetHeaderSize) {
        return true;
    }
    malformed_ = true;
    return false;
}

uint16_t NetPacket::TakeU16()
{
    if (!Available(2)) {
        return 0;
    }
    const uint16_t v = bytes_be16(bytes_ + cursor_);
    cursor_ += 2;
    return v;
}

uint32_t NetPacket::TakeU32()
{
    if (!Available(4)) {
        return 0;
    }
    const uint32_t v = bytes_be32(bytes_ + cursor_);
    cursor_ += 4;
    return v;
}

void NetPacket::TakeBytes(uint8_t* out, int32_t width)
{
    if (Available(width)) {
        std::memcpy(out, bytes_ + cursor_, static_cast<size_t>(width));
        cursor_ += width;
    } else {
        std::memset(out, 0, static_cast<size_t>(width));
    }
}

NetPacket& NetPacket::ReadByte(uint8_t& v)
{
    v = 0;
    if (Available(1)) {
        v = bytes_[cursor_];
        cursor_ += 1;
    }
    return *this;
}

NetPacket& NetPacket::ReadBool(bool& v)
{
    uint8_t b = 0;
    ReadByte(b);
    v = b != 0;
    return *this;
}

NetPacket& NetPacket::ReadShort(int16_t& v)
{
    v = static_cast<int16_t>(TakeU16());
    return *this;
}

NetPacket& NetPacket::ReadShort(uint16_t& v)
{
    v = TakeU16();
    return *this;
}

NetPacket& NetPacket::ReadInt(int32_t& v)
{
    v = static_cast<int32_t>(TakeU32());
    return *this;
}

NetPacket& NetPacket::ReadInt(uint32_t& v)
{
    v = TakeU32();
    return *this;
}

NetPacket& NetPacket::ReadInt64(uint64_t& v)
{
    v = 0;
    // One check covers both halves: with only 4 bytes left the result is 0 and the high half stays
    // unread.
    if (Available(8)) {
        v = static_cast<uint64_t>(bytes_be32(bytes_ + cursor_)) << 32 | bytes_be32(bytes_ + cursor_ + 4);
        cursor_ += 8;
    }
    return *this;
}

NetPacket& NetPacket::ReadInt64(int64_t& v)
{
    uint64_t u = 0;
    ReadInt64(u);
    v = static_cast<int64_t>(u);
    return *this;
}

NetPacket& NetPacket::ReadFloat(float& v)
{
    uint32_t bits = 0;
    if (Available(4)) {
        bits = bytes_le32(bytes_ + cursor_);
        cursor_ += 4;
    }
    std::memcpy(&v, &bits, 4);
    return *this;
}

NetPacket& NetPacket::ReadRaw8(double& v)
{
    uint64_t bits = 0;
    if (Available(8)) {
        for (int i = 0; i < 8; ++i) {
            bits |= static_cast<uint64_t>(bytes_[cursor_ + i]) << (8 * i);
        }
        cursor_ += 8;
    }
    std::memcpy(&v, &bits, 8);
    return *this;
}

NetPacket& NetPacket::ReadString(char* out, size_t size)
{
    if (size > 0) {
        out[0] = 0;
    }
    if (!Available(1)) {
        return *this;
    }
    const int32_t n = bytes_[cursor_];
    // n + 2 counts from the length byte at the cursor. The range check comes first, so the test
    // for the closing zero stays inside the body.
    if (!Available(n + 2) || bytes_[cursor_ + 1 + n] != 0) {
        debug_print("NetPacket::ReadString: bad string in message type %u\n", Type());
        malformed_ = true;
        return *this;
    }
    if (size > 0) {
        // With size 8, 7 characters fit whole and 10 are cut to 7, leaving a byte for the zero.
        const size_t copied = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
        std::memcpy(out, bytes_ + cursor_ + 1, copied);
        out[copied] = 0;
    }
    cursor_ += n + 2;
    return *this;
}

// embedded must be another packet, because it is emptied before this one is read.
NetPacket& NetPacket::ReadMessage(NetPacket& embedded)
{
    embedded.cursor_ = kCursorUntyped;
    embedded.bodyLength_ = 0;
    embedded.overflowed_ = false;
    embedded.malformed_ = false;
    std::memset(embedded.bytes_, 0, kNetHeaderSize);
    if (!Available(4)) {
        return *this;
    }
    // A size of 2^31 or more turns negative here and fails the first test below.
    const int32_t size = static_cast<int32_t>(bytes_be32(bytes_ + cursor_));
    // Body bytes left after the size field. The embedded header is looked at only once size is
    // known to be at least 4 and within them.
    const int32_t left = bodyLength_ + kNetHeaderSize - cursor_ - 4;
    if (size < kNetHeaderSize || size > kNetPacketMax || size > left ||
        bytes_be16(bytes_ + cursor_ + 4) != size - kNetHeaderSize) {
        debug_print("NetPacket::ReadMessage: bad embedded size %d in message type %u\n", size, Type());
        malformed_ = true;
        return *this;
    }
    embedded.LoadFromWire(bytes_ + cursor_ + 4, size - kNetHeaderSize);
    cursor_ += 4 + size;
    return *this;
}

// Reads 1 + 4 + 2 + 4 + 6 + 2 = 19 bytes in the order WriteAddress puts them.
NetPacket& NetPacket::ReadAddress(NetAddress& address)
{
    uint8_t kind = 0;
    ReadByte(kind);
    address.kind = kind;
    address.ipAddress = TakeU32();
    address.ipPort = TakeU16();
    TakeBytes(address.ipxNetwork, 4);
    TakeBytes(address.ipxNode, 6);
    address.ipxSocket = TakeU16();
    return *this;
}
