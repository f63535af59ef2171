// libFuzzer target: arbitrary bytes as a compressed-audio stream for the decoder.
// Fuzz layers: acm
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "acm/acm_decoder.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int32_t readInput(void* context, void* buffer, int32_t count)
{
    auto* in = static_cast<Input*>(context);
    const size_t left = in->size - in->pos;
    const size_t n = static_cast<size_t>(count) < left ? static_cast<size_t>(count) : left;
    std::memcpy(buffer, in->data + in->pos, n);
    in->pos += n;
    return static_cast<int32_t>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in{data, size, 0};
    int channels = 0;
    int rate = 0;
    int32_t samples = 0;
    AcmStream* s = acmDecoderOpen(readInput, &in, &channels, &rate, &samples);
    if (s == nullptr) {
        return 0;
    }
    // Past the input every bit reads as zero, so a huge count only costs time: stop after a while.
    static int16_t out[4096];
    for (int i = 0; i < 256; ++i) {
        if (acmDecoderRead(s, out, static_cast<int32_t>(sizeof out)) < static_cast<int32_t>(sizeof out)) {
            break;
        }
    }
    acmDecoderClose(s);
    return 0;
}
