/*
 * Forwards open, read and close calls to a decoder held as one table of function pointers, so that
 * callers need not know which decoder is installed. Until one is installed, opening gives null,
 * reading gives 0 bytes and closing does nothing.
 */
#include "game/base/acm.h"

#include "zwk/debug.h"

namespace {

AcmDecoder g_decoder = {};

}  // namespace

void acmSetDecoder(const AcmDecoder& decoder)
{
    g_decoder = decoder;
}

const AcmDecoder& acmGetDecoder()
{
    return g_decoder;
}

AcmStream* acmOpen(AcmReadCallback read, void* source, int* channels, int* rate, int32_t* samples)
{
    if (g_decoder.open == nullptr) {
        debug_print("acmOpen: no decoder installed\n");
        return nullptr;
    }
    return g_decoder.open(read, source, channels, rate, samples);
}

int32_t acmRead(AcmStream* stream, void* buffer, int32_t bytes)
{
    if (g_decoder.read == nullptr || stream == nullptr) {
        return 0;
    }
    return g_decoder.read(stream, buffer, bytes);
}

void acmClose(AcmStream* stream)
{
    if (g_decoder.close != nullptr && stream != nullptr) {
        g_decoder.close(stream);
    }
}
