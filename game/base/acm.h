// The compressed-audio (.acm) decoder's entry points as the audio-file module calls them. The
// decoder lives in acm/ and the sound code installs it (acmInstall, game/sound/acm.h); until then
// compressed files cannot be opened, and the audio-file module says so. Tests install stand-ins.
#pragma once

#include <cstdint>

using AcmReadCallback = int32_t (*)(void* source, void* buffer, int32_t count);
struct AcmStream;

struct AcmDecoder {
    // Returns the stream, or null; fills channels, rate and the sample count.
    AcmStream* (*open)(AcmReadCallback read, void* source, int* channels, int* rate, int32_t* samples);
    // Decodes up to bytes bytes of 16-bit samples; returns the bytes produced.
    int32_t (*read)(AcmStream* stream, void* buffer, int32_t bytes);
    void (*close)(AcmStream* stream);
};

// Installs the decoder (null entries: none installed).
void acmSetDecoder(const AcmDecoder& decoder);
const AcmDecoder& acmGetDecoder();

AcmStream* acmOpen(AcmReadCallback read, void* source, int* channels, int* rate, int32_t* samples);
int32_t acmRead(AcmStream* stream, void* buffer, int32_t bytes);
void acmClose(AcmStream* stream);
