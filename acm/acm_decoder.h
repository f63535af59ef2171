// The compressed-audio (".acm") decoder: turns a stream read through a callback into 16-bit
// samples on demand. Each decoder owns its buffers, all allocated at open; the sound layer's
// audio files reach it through the entry points installed at start-up.
#pragma once

#include <cstdint>

using AcmReadCallback = int32_t (*)(void* source, void* buffer, int32_t count);
struct AcmStream;

// Reads the header; null (with the outputs 0) on a bad identifier or version, a block of no rows
// or of more than 2^20 values, a sample count past 2^30, or no memory.
AcmStream* acmDecoderOpen(AcmReadCallback read, void* source, int* channels, int* rate, int32_t* samples);
// Writes up to bytes / 2 samples; the bytes written, short at the end of the samples or when a
// block cannot be decoded. Input that ends early decodes as zeros.
int32_t acmDecoderRead(AcmStream* stream, void* buffer, int32_t bytes);
void acmDecoderClose(AcmStream* stream);

// Stream layout shared with the encoder.
constexpr uint32_t kAcmIdentifier = 0x032897;
constexpr uint32_t kAcmVersion = 1;
constexpr int kAcmMaxBlockValues = 1 << 20;
