/*
 * Checks the integer helpers for both byte orders and the bounds-checked reader over a byte
 * buffer. The tests pin down the reader's failure rule: a read that does not fit consumes nothing,
 * and the calls tried after it fail too, even where enough bytes are left.
 */
#include "zwk/bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(Bytes, FieldsInBothOrdersRoundTrip)
{
    const uint8_t raw[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    EXPECT_EQ(bytes_be16(raw), 0x1234);
    EXPECT_EQ(bytes_le16(raw), 0x3412);
    // The offset of 2 makes both 32-bit reads take 56 78 9A BC, first as written and then
    // reversed.
    EXPECT_EQ(bytes_be32(raw + 2), 0x56789ABCu);
    EXPECT_EQ(bytes_le32(raw + 2), 0xBC9A7856u);
    uint8_t out[4] = {};
    bytes_put_be32(out, 0xDEADBEEFu);
    EXPECT_EQ(bytes_be32(out), 0xDEADBEEFu);
    bytes_put_le32(out, 0xDEADBEEFu);
    EXPECT_EQ(bytes_le32(out), 0xDEADBEEFu);
    bytes_put_be16(out, 0xCAFE);
    EXPECT_EQ(bytes_be16(out), 0xCAFE);
    bytes_put_le16(out, 0xCAFE);
    EXPECT_EQ(bytes_le16(out), 0xCAFE);
}

TEST(ByteReader, ReadsInOrderAndAShortReadStaysFailed)
{
    const uint8_t raw[] = {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0xFF};
    ByteReader in(raw, sizeof raw);
    EXPECT_EQ(in.u8(), 1);
    EXPECT_EQ(in.be16(), 2);
    EXPECT_EQ(in.be32(), 3u);
    EXPECT_EQ(in.s8(), -1);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.remaining(), 0u);
    // Past the end: nothing is read, 0 comes back and the reader stays failed even for reads
    // that would fit once rewound.
    EXPECT_EQ(in.be16(), 0);
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.pos(), sizeof raw);
    EXPECT_FALSE(in.seek(0));
    EXPECT_EQ(in.u8(), 0);
    EXPECT_FALSE(in.has(0));
}

TEST(ByteReader, AFieldCutByTheEndReadsNothing)
{
    const uint8_t raw[] = {0xAA, 0xBB, 0xCC};
    ByteReader in(raw, sizeof raw, 1);
    // Starting at position 1 leaves two bytes, short of the four that le32 needs, so the position
    // stays at 1.
    EXPECT_EQ(in.le32(), 0u);
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.pos(), 1u);

    uint8_t out[4] = {9, 9, 9, 9};
    ByteReader again(raw, sizeof raw);
    EXPECT_FALSE(again.read(out, 4));
    EXPECT_EQ(out[0], 9);
    // One byte would fit, but the failed read before it has already put the reader in its failed
    // state.
    EXPECT_EQ(again.bytes(1), nullptr);
}

TEST(ByteReader, AWindowEndsBeforeItsBufferDoes)
{
    const uint8_t raw[] = {0, 0, 0x10, 0x20, 0x30, 0x40};
    // A chunk from offset 2 to 4 of a bigger buffer: positions count from the buffer's start.
    ByteReader chunk(raw, 4, 2);
    EXPECT_EQ(chunk.remaining(), 2u);
    EXPECT_EQ(chunk.le16(), 0x2010);
    EXPECT_EQ(chunk.pos(), 4u);
    EXPECT_FALSE(chunk.skip(1));
    // A start of 5 lies beyond the end of 4, so this reader is failed from construction.
    EXPECT_FALSE(ByteReader(raw, 4, 5).ok());

    ByteReader in(raw, sizeof raw);
    EXPECT_TRUE(in.seek(4));
    EXPECT_EQ(in.be16(), 0x3040);
    EXPECT_TRUE(in.seek(2));
    const uint8_t* p = in.bytes(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[1], 0x20);
    EXPECT_FALSE(in.seek(7));
}

}  // namespace
