/*
 * Pins the byte layout of network messages and the behaviour of writer and reader at their limits.
 * A message is built with Begin, chained writes and Finish, then compared byte by byte or loaded
 * back with LoadFromWire and read in the order it was written. The four header bytes are the body
 * length, high byte first, a reserved byte and the type. Errors do not break a chain: a write that
 * does not fit is skipped and sets Overflowed, while a bad read yields zero or empty and sets
 * Malformed.
 */
#include "game/qvnet/netpacket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace netpacket_test {

namespace {

std::vector<uint8_t> wire(const NetPacket& p)
{
    return std::vector<uint8_t>(p.Data(), p.Data() + p.WireSize());
}

std::vector<uint8_t> body(const NetPacket& p)
{
    return std::vector<uint8_t>(p.Data() + kNetHeaderSize, p.Data() + p.WireSize());
}

// A received message with the given body bytes.
NetPacket received(uint8_t type, const std::vector<uint8_t>& bodyBytes)
{
    // The header is built by hand, so bodies that the writer would not produce can be tested too.
    // The reserved byte is deliberately nonzero, since the reader must not depend on it.
    std::vector<uint8_t> w = {static_cast<uint8_t>(bodyBytes.size() >> 8), static_cast<uint8_t>(bodyBytes.size()), 0x5A,
                              type};
    w.insert(w.end(), bodyBytes.begin(), bodyBytes.end());
    NetPacket p;
    EXPECT_TRUE(p.LoadFromWire(w.data(), static_cast<int32_t>(bodyBytes.size())));
    return p;
}

TEST(NetPacket, GoldenEncodings)
{
    NetPacket keepalive;
    keepalive.Begin(kNetMsgKeepalive).Finish();
    EXPECT_EQ(wire(keepalive), (std::vector<uint8_t>{0, 0, 0, 1}));

    NetPacket p;
    p.Begin(63).WriteString("abc").WriteString("").Finish();
    // A string is a length byte, its characters and a zero, so "abc" takes 5 bytes and the empty
    // string 2, which gives the body length of 7.
    EXPECT_EQ(wire(p), (std::vector<uint8_t>{0, 7, 0, 63, 3, 'a', 'b', 'c', 0, 0, 0}));

    struct Case {
        const char* name;
        void (*write)(NetPacket&);
        std::vector<uint8_t> bytes;
    };
    // Integers go out high byte first, but floating-point values low byte first: 1.0f is
    // 0x3F800000 and appears as 00 00 80 3F. Changing either order breaks compatibility with peers
    // that use this layout.
    const Case cases[] = {
        {"byte", [](NetPacket& m) { m.WriteByte(0xAB); }, {0xAB}},
        {"bool", [](NetPacket& m) { m.WriteBool(true).WriteBool(false); }, {1, 0}},
        {"i16", [](NetPacket& m) { m.WriteShort(static_cast<uint16_t>(-2)); }, {0xFF, 0xFE}},
        {"i32", [](NetPacket& m) { m.WriteInt(0x01020304); }, {1, 2, 3, 4}},
        {"i64", [](NetPacket& m) { m.WriteInt64((uint64_t{1} << 32) + 2); }, {0, 0, 0, 1, 0, 0, 0, 2}},
        {"f32 little-endian", [](NetPacket& m) { m.WriteFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"raw8 little-endian", [](NetPacket& m) { m.WriteRaw8(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"address",
         [](NetPacket& m) {
             // An address has a fixed 19 bytes whatever its kind: kind 1, IPv4 address 4, port 2,
             // then IPX network 4, node 6 and socket 2, which stay zero here. Port 6003 is 0x1773.
             NetAddress a;
             a.SetIPv4(0xC0A80001, 6003);
             m.WriteAddress(a);
         },
         {1, 0xC0, 0xA8, 0, 1, 0x17, 0x73, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        NetPacket m;
        m.Begin(17);
        c.write(m);
        m.Finish();
        EXPECT_EQ(body(m), c.bytes) << c.name;
        EXPECT_FALSE(m.Overflowed()) << c.name;
    }
}

TEST(NetPacket, RoundTripsEveryKind)
{
    NetPacket inner;
    // The embedded message is finished first because it travels with its own header, from which
    // the reader recovers type 13.
    inner.Begin(13).WriteString("hello").Finish();
    NetAddress addr;
    const uint8_t net[4] = {1, 2, 3, 4};
    const uint8_t node[6] = {5, 6, 7, 8, 9, 10};
    addr.SetIPX(net, node, 0x8765);

    NetPacket out;
    out.Begin(61)
        .WriteByte(200)
        .WriteBool(true)
        .WriteShort(static_cast<uint16_t>(-5))
        .WriteInt(0xDEADBEEF)
        .WriteInt64(static_cast<uint64_t>(-7))
        .WriteFloat(-3.25f)
        .WriteRaw8(6.5e100)
        .WriteString("name")
        .WriteMessage(inner)
        .WriteAddress(addr)
        .Finish();
    ASSERT_FALSE(out.Overflowed());

    NetPacket in;
    ASSERT_TRUE(in.LoadFromWire(out.Data(), out.BodyLength()));
    uint8_t b = 0;
    bool flag = false;
    int16_t s = 0;
    uint32_t i = 0;
    int64_t l = 0;
    float f = 0;
    double d = 0;
    char text[256];
    NetPacket got;
    NetAddress gotAddr;
    // The fields carry no tags on the wire, so the reads must follow the order of the writes
    // exactly.
    in.ReadByte(b).ReadBool(flag).ReadShort(s).ReadInt(i).ReadInt64(l).ReadFloat(f).ReadRaw8(d).ReadString(text);
    in.ReadMessage(got).ReadAddress(gotAddr);
    EXPECT_EQ(b, 200);
    EXPECT_TRUE(flag);
    EXPECT_EQ(s, -5);
    EXPECT_EQ(i, 0xDEADBEEF);
    EXPECT_EQ(l, -7);
    EXPECT_EQ(f, -3.25f);
    EXPECT_EQ(d, 6.5e100);
    EXPECT_STREQ(text, "name");
    EXPECT_EQ(got.Type(), 13);
    char innerText[8];
    got.ReadString(innerText);
    EXPECT_STREQ(innerText, "hello");
    EXPECT_TRUE(gotAddr.Equals(addr));
    // Nothing left over and no error mark together show that each read consumed just as many bytes
    // as its write produced.
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_FALSE(in.Malformed());
}

TEST(NetPacket, UntypedMessageTakesFirstByteAsType)
{
    // There is no Begin here, so the first byte becomes the type and only the second enters the
    // body, which makes the length 1.
    NetPacket p;
    p.WriteByteOrType(9).WriteByteOrType(4).Finish();
    EXPECT_EQ(wire(p), (std::vector<uint8_t>{0, 1, 0, 9, 4}));
}

TEST(NetPacket, WriterNearTheLimitSkipsWhatDoesNotFitAndMarksTheMessage)
{
    // A body already holding `filled` bytes, then one wide field written part by part.
    auto filledTo = [](int32_t filled) {
        NetPacket p;
        p.Begin(17);
        for (int32_t i = 0; i < filled; ++i) {
            p.WriteByte(0xEE);
        }
        return p;
    };
    // Seven bytes are left and the value is written as two 4-byte halves. The high half fits and
    // leaves 3, too few for the low half, so the body ends 3 short of the limit.
    NetPacket half = filledTo(kNetBodyMax - 7);
    half.WriteInt64((uint64_t{0x01020304} << 32) | 0x05060708);
    EXPECT_EQ(half.BodyLength(), kNetBodyMax - 3);
    EXPECT_EQ(body(half).back(), 4);  // the high half went, the low half did not fit

    // 10 bytes left: kind, IPv4 address and port go (7), the IPX network (4) and node (6) do not,
    // and the IPX socket (2) still fits.
    NetAddress a;
    a.SetIPv4(0xC0A80001, 6003);
    // The socket is set although the address is IPv4, so that its bytes can be told apart in the
    // tail.
    a.ipxSocket = 0xABCD;
    NetPacket address = filledTo(kNetBodyMax - 10);
    address.WriteAddress(a);
    const std::vector<uint8_t> written = body(address);
    const std::vector<uint8_t> tail(written.end() - 9, written.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{1, 0xC0, 0xA8, 0, 1, 0x17, 0x73, 0xAB, 0xCD}));
    EXPECT_EQ(address.BodyLength(), kNetBodyMax - 1);
    EXPECT_TRUE(address.Overflowed());

    NetPacket p;
    p.Begin(17);
    for (int i = 0; i < 16377; ++i) {
        p.WriteByte(static_cast<uint8_t>(i));
    }
    EXPECT_FALSE(p.Overflowed());
    // The int would need 16381 bytes in all, which is over the limit, so none of it is written. A
    // single byte still fits afterwards, and of the three that follow at least the last is
    // dropped.
    p.WriteInt(0x11223344);
    EXPECT_EQ(p.BodyLength(), 16377);
    EXPECT_TRUE(p.Overflowed());
    p.WriteByte(1);
    EXPECT_EQ(p.BodyLength(), 16378);
    p.WriteByte(2).WriteByte(3).WriteByte(4);
    EXPECT_EQ(p.BodyLength(), kNetBodyMax);

    NetPacket longText;
    longText.Begin(17);
    // The length byte can express at most 255. A string of 256 is left out whole rather than cut,
    // while 255 characters take 257 bytes with length and terminator.
    const std::string text(256, 'x');
    longText.WriteString(text.c_str());
    EXPECT_EQ(longText.BodyLength(), 0);
    EXPECT_TRUE(longText.Overflowed());
    const std::string fits(255, 'y');
    NetPacket ok;
    ok.Begin(17).WriteString(fits.c_str());
    EXPECT_EQ(ok.BodyLength(), 257);
    EXPECT_FALSE(ok.Overflowed());
}

TEST(NetPacket, ReadersPastTheEndYieldZerosAndMarkTheMessage)
{
    NetPacket p = received(17, {0x12, 0x34});
    int32_t i = 99;
    // Only 2 of the 4 bytes exist, so the old 99 is overwritten with 0 and the cursor stays at 4,
    // the first body byte. The short read next therefore still finds both bytes.
    p.ReadInt(i);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(p.Cursor(), 4);
    EXPECT_TRUE(p.Malformed());
    int16_t s = 0;
    p.ReadShort(s);
    EXPECT_EQ(s, 0x1234);

    // The targets start with other values to show that a failed read overwrites them instead of
    // leaving stale data.
    bool flag = true;
    char text[8] = "junk";
    double d = 1.0;
    NetAddress a;
    a.SetIPv4(1, 2);
    p.ReadBool(flag).ReadString(text).ReadRaw8(d).ReadAddress(a);
    EXPECT_FALSE(flag);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(a.kind, 0);
    EXPECT_EQ(a.ipAddress, 0u);

    // Reading exactly up to the end is not an error.
    NetPacket whole = received(17, {1, 2});
    uint16_t u = 0;
    whole.ReadShort(u);
    EXPECT_FALSE(whole.Malformed());
}

TEST(NetPacket, BadStringsReadEmptyWithTheCursorOnTheLengthByte)
{
    const std::vector<std::vector<uint8_t>> bodies = {
        {3, 'a', 'b', 'c', 'd'},  // terminator not zero
        {3, 'a', 'b'},            // characters missing
        {3, 'a', 'b', 'c'},       // zero missing
    };
    for (const auto& b : bodies) {
        NetPacket p = received(17, b);
        char text[16] = "junk";
        p.ReadString(text);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(p.Cursor(), 4);
        EXPECT_TRUE(p.Malformed());
    }

    // A destination that is too small is not a malformed message: the text is cut to 3 characters
    // plus the zero, but the cursor passes the whole string, so the next byte read is 7.
    NetPacket cut = received(17, {5, 'h', 'e', 'l', 'l', 'o', 0, 7});
    char small[4];
    cut.ReadString(small);
    EXPECT_STREQ(small, "hel");
    uint8_t next = 0;
    cut.ReadByte(next);
    EXPECT_EQ(next, 7);
    EXPECT_FALSE(cut.Malformed());
}

TEST(NetPacket, EmbeddedMessageSizesAreChecked)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bodyBytes;
        bool ok;
    };
    // The 4-byte size counts the embedded header and body, so it must be at least 4, fit in what
    // remains and agree with the inner header. In the first case 5 is 4 header bytes plus 1 body
    // byte, and the 9 belongs to the outer message.
    const Case cases[] = {
        {"whole", {0, 0, 0, 5, 0, 1, 0, 20, 7, 9}, true},
        {"size below header", {0, 0, 0, 3, 0, 0, 0}, false},
        {"size beyond body", {0, 0, 0, 9, 0, 5, 0, 20, 7}, false},
        {"header disagrees", {0, 0, 0, 5, 0, 3, 0, 20, 7}, false},
        {"negative size", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 20}, false},
        {"no size", {0, 0}, false},
    };
    for (const Case& c : cases) {
        NetPacket p = received(16, c.bodyBytes);
        NetPacket e;
        // Filled beforehand to show that a failed read empties the target, type included, rather
        // than leaving the earlier message in it.
        e.Begin(33).WriteByte(1);
        p.ReadMessage(e);
        if (c.ok) {
            EXPECT_FALSE(p.Malformed()) << c.name;
            EXPECT_EQ(e.Type(), 20) << c.name;
            EXPECT_EQ(e.BodyLength(), 1) << c.name;
            uint8_t v = 0;
            p.ReadByte(v);
            EXPECT_EQ(v, 9) << c.name;
        } else {
            EXPECT_TRUE(p.Malformed()) << c.name;
            EXPECT_EQ(e.BodyLength(), 0) << c.name;
            EXPECT_EQ(e.Type(), 0) << c.name;
            EXPECT_EQ(p.Cursor(), 4) << c.name;
        }
    }
}

TEST(NetPacket, LoadFromWireRefusesOversizedBodiesAndIgnoresTheReservedByte)
{
    std::vector<uint8_t> w(kNetPacketMax + 8, 0);
    NetPacket p;
    // One byte over the limit is refused, and the packet is left empty and marked malformed.
    EXPECT_FALSE(p.LoadFromWire(w.data(), kNetBodyMax + 1));
    EXPECT_EQ(p.BodyLength(), 0);
    EXPECT_TRUE(p.Malformed());

    const uint8_t reserved[] = {0, 1, 0xEE, 5, 42};
    // The same packet object loads normally after the refusal. The length argument counts the body
    // only, so it is 1 for these five bytes.
    ASSERT_TRUE(p.LoadFromWire(reserved, 1));
    EXPECT_EQ(p.Type(), 5);
    uint8_t v = 0;
    p.ReadByte(v);
    EXPECT_EQ(v, 42);
}

}  // namespace

}  // namespace netpacket_test
