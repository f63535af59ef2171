// LZSS decoder for packed data entries: a 4096-byte ring that starts with 4078 spaces, the write
// position at 4078, groups of one flag byte (least significant bit first, 1 = literal) and
// matches of 12-bit ring offset and 3..18 bytes. Every call starts from a fresh ring, and no call
// writes past the output capacity it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int kLzssRingSize = 4096;
constexpr int kLzssRingStart = 4078;
constexpr int kLzssMinMatch = 3;
constexpr int kLzssMaxMatch = 18;

// Decodes packed_length bytes read from the stream at its current position into out. Returns the
// number of bytes produced, or -1 when the data would produce more than capacity bytes (a damaged
// entry; nothing is written past the buffer) or the stream ends early.
int32_t lzss_unpack(std::FILE* in, uint8_t* out, int32_t capacity, int32_t packed_length);

// Decodes packed_length bytes from the input stream and puts every produced byte to the output
// stream. Returns the number of bytes produced, or -1 when the input ends early or a put fails.
int32_t lzss_unpack_variant(std::FILE* in, std::FILE* out, int32_t packed_length);

// The same decoding from memory to memory; -1 when the output would exceed capacity.
int64_t lzss_unpack_memory(const uint8_t* in, size_t packed_length, uint8_t* out, size_t capacity);
