// libFuzzer target: the effect layer's outside data. The first byte picks the reader: a line of
// the effect catalogue ("sounds.dat"), the crew-report file ("rsrcstat.dat"), or a memory stream
// with its "ZUVI" lead-in read, sought and read again. Every effect id a line gives must lie in
// the catalogue, every clip fit its record, and a stream never read past its file.
// The decoder is a stand-in that hands on the compressed bytes as samples, so that only the
// stream's own bookkeeping is searched.
// Fuzz layers: zwk game/base game/sound mve acm
#include "game/sound/acm.h"
#include "game/sound/memstream.h"
#include "game/sound/soundfx.h"
#include "game/sound/soundfx_parse.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Stub {
    AcmReadCallback read;
    void* source;
    int32_t left;  // bytes of samples still to hand on: a decoder stops at its sample count
};

AcmStream* stubOpen(AcmReadCallback read, void* source, int* channels, int* rate, int32_t* samples)
{
    uint8_t count[2];
    if (read(source, count, 2) != 2) {
        return nullptr;
    }
    *channels = 1;
    *rate = 22050;
    *samples = count[0] | count[1] << 8;
    return reinterpret_cast<AcmStream*>(new Stub{read, source, *samples * 2});
}

int32_t stubRead(AcmStream* stream, void* buffer, int32_t bytes)
{
    auto* s = reinterpret_cast<Stub*>(stream);
    const int32_t got = s->read(s->source, buffer, bytes < s->left ? bytes : s->left);
    s->left -= got > 0 ? got : 0;
    return got;
}

void stubClose(AcmStream* stream)
{
    delete reinterpret_cast<Stub*>(stream);
}

void catalogueLine(const uint8_t* data, size_t size)
{
    std::vector<char> line(data, data + std::min<size_t>(size, 2047));
    line.push_back('\0');
    SfxCatalogueLine parsed;
    if (sfxParseCatalogueLine(line.data(), &parsed) == 0) {
        return;
    }
    if (parsed.id < 0 || parsed.id >= kSfxIdCount || parsed.alternate < -1 || parsed.alternate >= kSfxIdCount ||
        parsed.pairCount < 1 || parsed.pairCount > kSfxMaxPairs) {
        __builtin_trap();
    }
    for (int i = 0; i < parsed.pairCount; ++i) {
        if (std::strlen(parsed.files[i]) >= line.size()) {
            __builtin_trap();
        }
    }
}

void reports(const uint8_t* data, size_t size)
{
    const std::vector<ResourceReport> records = sfxParseReports(reinterpret_cast<const char*>(data), size);
    for (const ResourceReport& r : records) {
        if (r.events.size() > size_t(kReportMaxEvents)) {
            __builtin_trap();
        }
        for (const ResourceEvent& e : r.events) {
            if (std::strlen(e.clip) > size_t(kSfxClipChars) || std::strlen(e.secondClip) > size_t(kSfxClipChars) ||
                e.kind < kReportDestroyed || e.kind > kReportRepaired) {
                __builtin_trap();
            }
        }
    }
}

void stream(const uint8_t* data, size_t size)
{
    acmSetDecoder(AcmDecoder{stubOpen, stubRead, stubClose});
    auto* image = static_cast<uint8_t*>(std::malloc(size + 4));
    std::memcpy(image, "ZUVI", 4);
    std::memcpy(image + 4, data, size);
    const SoundHandle h = memStreamOpen(image, static_cast<int32_t>(size + 4), true, "ZUVI", "sfxcat_fuzz", "fuzz");
    if (h == -1) {
        return;
    }
    uint8_t buffer[700];
    const int32_t length = memStreamLength(h);
    for (int pass = 0; pass < 2; ++pass) {
        int32_t total = 0;
        int32_t n = 0;
        while ((n = memStreamRead(h, buffer, sizeof buffer)) > 0) {
            total += n;
            if (total > length + int32_t(sizeof buffer)) {
                __builtin_trap();
            }
        }
        memStreamSeek(h, pass == 0 ? length / 3 : 0, 0);
    }
    memStreamClose(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    switch (data[0] % 3) {
    case 0:
        catalogueLine(data + 1, size - 1);
        break;
    case 1:
        reports(data + 1, size - 1);
        break;
    default:
        stream(data + 1, size - 1);
        break;
    }
    return 0;
}
