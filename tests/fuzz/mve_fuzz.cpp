// libFuzzer target: arbitrary bytes after a valid movie header, played through the movie player
// and through the stream interface (no sound, the stepped clock); every read and decode must stay
// inside its buffers and frames.
// Fuzz layers: host zwk mve
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/host_d3d.h"
#include "host/host_time.h"
#include "mve/mve_player.h"

namespace {

struct Input {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};

int readInput(void* context, void* buffer, uint32_t count)
{
    auto* in = static_cast<Input*>(context);
    if (in->bytes.size() - in->pos < count) {
        return 0;
    }
    std::memcpy(buffer, in->bytes.data() + in->pos, count);
    in->pos += count;
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static HostDirectDraw* dd = [] {
        HostDirectDraw* d = nullptr;
        host_ddraw_create(nullptr, &d);
        host_set_stepped_clock(true, 0);
        return d;
    }();
    SetMovieDirectDraw(dd);
    Input in;
    in.bytes.assign(kMovieSignature, kMovieSignature + 20);
    const uint8_t rest[6] = {26, 0, 0, 1, 0x33, 0x11};
    in.bytes.insert(in.bytes.end(), rest, rest + 6);
    in.bytes.insert(in.bytes.end(), data, data + size);
    SetMovieReadFunction(readInput);
    if (PrepMovie(&in, -1, -1, 0) == kMovieOk) {
        for (int i = 0; i < 64 && StepMovie() == kMovieOk; ++i) {
        }
    }
    FreeMovieMemory();
    Input again = in;
    again.pos = 0;
    if (MovieStream* s = OpenMovieStream(readInput, &again, nullptr)) {
        HostSurface* surface = nullptr;
        int rowBytes = 0;
        int rows = 0;
        for (int i = 0; i < 64 && StepMovieStream(s, &surface, &rowBytes, &rows) == kMovieOk; ++i) {
        }
        CloseMovieStream(s);
    }
    return 0;
}
