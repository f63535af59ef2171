// The engine-rumble pass over 50, 200 and 1000 moving ships in reach (frame_fraction as above).
// The effect layer's per-frame pass over tracked instances: one engine rumble on each of 64, 256 and
// 1024 moving ships, volume and pan renewed from the listener each frame (frame_fraction is the
// share of a 60 Hz frame one pass takes).
// Our mixer beside SDL's: mono 16-bit sources at 11025, 22050 and 44100 Hz into 44.1 kHz stereo,
// ours resampling with volume and pan, SDL's adding the same sources with volume only. And the
// compressed-audio decoder at L = 0 and 7 (items are samples; a 22 kHz stereo stream needs 44,100
// a second).
#include "acm/acm_decoder.h"
#include "engine/object.h"
#include "engine/viewport.h"
#include "game/base/datafile.h"
#include "game/ship/ship.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "game/base/soundio.h"
#include "game/space/location.h"
#include "host/host_audio.h"
#include "tools/acmwrite.h"
#include "zwk/db.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Times three separate parts of the sound code. BM_Mix and BM_SdlMixAudio mix identical noise from
// sources(); BM_AcmDecode reads a stream that encoded() prepared in memory; the two effect
// benchmarks run on an EffectBench, which sets up database, sound device, viewport and location
// and removes them when it goes out of scope. Effect data comes through the effectOpen family of
// callbacks, so the disk holds only the small catalogue files.
constexpr int kOutputRate = 44100;
// Output frames per mixing call: 1024 at 44.1 kHz are about 23 ms of sound.
constexpr int kFrames = 1024;
// Voices take these in turn by index modulo 3, so 8 voices are three at 11025, three at 22050 and
// two at 44100 Hz.
constexpr int kSourceRates[] = {11025, 22050, 44100};

// The fixed seed gives both mixing benchmarks the same samples in each run. Values stay within
// 8000 of zero, about a quarter of the 16-bit range.
std::vector<int16_t> noise(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-8000, 8000);
    std::vector<int16_t> v(count);
    for (int16_t& s : v) {
        s = static_cast<int16_t>(value(random));
    }
    return v;
}

// One second of each source.
std::vector<std::vector<int16_t>> sources(int voices)
{
    std::vector<std::vector<int16_t>> out;
    for (int i = 0; i < voices; ++i) {
        out.push_back(noise(static_cast<size_t>(kSourceRates[i % 3]), static_cast<unsigned>(i + 1)));
    }
    return out;
}

void BM_Mix(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    // The final 0 leaves a driver already chosen in the environment in place; the dummy driver is
    // only the default.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Set before the device is created, so that mixing happens in the timed host_ds_mix calls.
    host_ds_set_manual_mix(1);
    HostDirectSound* ds = nullptr;
    if (DirectSoundCreate(nullptr, &ds, nullptr) != HOST_DS_OK) {
        state.SkipWithError("no audio device");
        return;
    }
    HostSoundBuffer* primary = nullptr;
    const HostBufferDesc primaryDesc{20, HOST_DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    host_ds_create_buffer(ds, &primaryDesc, &primary);
    // PCM, stereo, 16 bits: 4 bytes per frame, hence four times the rate in bytes per second.
    const HostWaveFormat out{1, 2, kOutputRate, kOutputRate * 4, 4, 16, 0};
    host_dsb_set_format(primary, &out);
    std::vector<HostSoundBuffer*> buffers;
    const auto data = sources(voices);
    for (int i = 0; i < voices; ++i) {
        const uint32_t rate = static_cast<uint32_t>(kSourceRates[i % 3]);
        const HostWaveFormat f{1, 1, rate, rate * 2, 2, 16, 0};
        const HostBufferDesc desc{20, HOST_DSBCAPS_CTRLVOLUME | HOST_DSBCAPS_CTRLPAN,
                                  static_cast<uint32_t>(data[static_cast<size_t>(i)].size() * 2), 0, &f};
        HostSoundBuffer* b = nullptr;
        host_ds_create_buffer(ds, &desc, &b);
        void* p = nullptr;
        uint32_t n = 0;
        host_dsb_lock(b, 0, 0, &p, &n, nullptr, nullptr, HOST_DSBLOCK_ENTIREBUFFER);
        std::memcpy(p, data[static_cast<size_t>(i)].data(), n);
        host_dsb_unlock(b, p, n, nullptr, 0);
        // Volumes are in hundredths of a decibel, as in DirectSound: voice 0 is at -6 dB and voice
        // 63 at -18.6 dB, so the voices have different gains.
        host_dsb_set_volume(b, -600 - 20 * i);
        // Cycles through -2000, -1000, 0, 1000 and 2000, so one voice in five is centred and the
        // others need unequal left and right gains.
        host_dsb_set_pan(b, (i % 5 - 2) * 1000);
        // Each buffer holds one second, far less than a run may mix; looping keeps the voice count
        // constant.
        host_dsb_play(b, HOST_DSBPLAY_LOOPING);
        buffers.push_back(b);
    }
    std::vector<int16_t> mix(kFrames * 2);
    for (auto _ : state) {
        host_ds_mix(ds, mix.data(), kFrames);
        benchmark::DoNotOptimize(mix.data());
    }
    // Items are output frames, whatever the number of voices, so compare this rate with
    // BM_SdlMixAudio only at the same argument.
    state.SetItemsProcessed(state.iterations() * kFrames);
    for (HostSoundBuffer* b : buffers) {
        host_dsb_release(b);
    }
    host_dsb_release(primary);
    host_ds_release(ds);
    host_ds_set_manual_mix(0);
}
BENCHMARK(BM_Mix)->Arg(8)->Arg(32)->Arg(64);

// The same sources added with SDL's mixer, which neither resamples nor pans: each adds as many
// samples as the stereo output holds.
void BM_SdlMixAudio(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    const auto data = sources(voices);
    std::vector<int16_t> mix(kFrames * 2);
    size_t offset = 0;
    for (auto _ : state) {
        // SDL_MixAudioFormat adds to what the destination holds, so without clearing, earlier
        // passes would pile up and saturate.
        std::memset(mix.data(), 0, mix.size() * 2);
        for (const auto& source : data) {
            // Keeps a full block inside the source, which must therefore be longer than the mix.
            // For 11025 samples the modulus is 11025 - 2048 = 8977, so an offset of 10240 starts
            // at 1263 and ends well before the last sample.
            const size_t at = offset % (source.size() - mix.size());
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(mix.data()), reinterpret_cast<const Uint8*>(source.data() + at),
                               AUDIO_S16SYS, static_cast<Uint32>(mix.size() * 2), SDL_MIX_MAXVOLUME / 2);
        }
        offset += mix.size();
        benchmark::DoNotOptimize(mix.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_SdlMixAudio)->Arg(8)->Arg(32)->Arg(64);

// Ten seconds of a 22 kHz stereo sweep, encoded once per level.
const std::vector<uint8_t>& encoded(int levels)
{
    // Kept for the life of the program, so repeated calls for a level skip the encoding and the
    // returned reference stays valid. The level is the index and must lie between 0 and 15.
    static std::vector<uint8_t> streams[16];
    std::vector<uint8_t>& s = streams[levels];
    if (s.empty()) {
        std::vector<int16_t> samples;
        for (int i = 0; i < 22050 * 10; ++i) {
            const double t = i / 22050.0;
            // Fades in and out over 300 frames, about 14 ms, so the stream starts and ends at zero
            // without a click.
            const double gain = std::fmin(1.0, std::fmin(i, 22050 * 10 - 1 - i) / 300.0);
            // The phase 200t + 40t² has the frequency 200 + 80t, so the tone climbs from 200 Hz to
            // 1000 Hz over the ten seconds.
            const double v = 6000.0 * gain * std::sin(2.0 * M_PI * (200.0 * t + 40.0 * t * t));
            samples.push_back(static_cast<int16_t>(std::lround(v)));
            samples.push_back(static_cast<int16_t>(std::lround(v * 0.5)));
        }
        s = acmw::encode(samples, 2, 22050, levels, acmw::defaultRows(levels)).bytes;
    }
    return s;
}

// Read cursor over bytes owned elsewhere; pos never passes the end, because readMemory advances it
// by what it copied.
struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t pos;
};

int32_t readMemory(void* context, void* buffer, int32_t count)
{
    auto* m = static_cast<Memory*>(context);
    // A request larger than the rest is cut short: with 10 bytes left, a request for 4096 returns
    // 10 and the next returns 0, which marks the end.
    const size_t n = std::min(static_cast<size_t>(count), m->bytes->size() - m->pos);
    std::memcpy(buffer, m->bytes->data() + m->pos, n);
    m->pos += n;
    return static_cast<int32_t>(n);
}

void BM_AcmDecode(benchmark::State& state)
{
    // Fetched before the loop so that encoding stays out of the measured time.
    const std::vector<uint8_t>& bytes = encoded(static_cast<int>(state.range(0)));
    std::vector<int16_t> out(16384);
    int64_t samples = 0;
    for (auto _ : state) {
        // A fresh cursor and decoder for each iteration, so each one decodes the whole stream and
        // the cost of opening and closing counts too.
        Memory m{&bytes, 0};
        AcmStream* s = acmDecoderOpen(readMemory, &m, nullptr, nullptr, nullptr);
        int32_t got = 0;
        while ((got = acmDecoderRead(s, out.data(), static_cast<int32_t>(out.size() * 2))) > 0) {
            // The decoder is asked for, and returns, bytes; two make one sample.
            samples += got / 2;
            benchmark::DoNotOptimize(out.data());
        }
        acmDecoderClose(s);
    }
    state.SetItemsProcessed(samples);
    // Samples divided by 44100 are seconds of stereo sound at 22050 Hz, and the rate flag divides
    // that by the time taken. Decoding the ten seconds in 5 ms would show 2000.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(samples) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AcmDecode)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

// Every effect file of the tracked benchmark: 4096 bytes of quiet 8-bit samples in memory.
std::vector<uint8_t> g_effectBytes(4096, 140);
// One read position per opened effect, indexed by handle minus 1.
std::vector<int32_t> g_effectPositions;

// Ignores the name, since the effects share one block of bytes. The new size serves as the handle,
// so handles start at 1 and none is 0.
SoundHandle effectOpen(const char*, int)
{
    g_effectPositions.push_back(0);
    return static_cast<SoundHandle>(g_effectPositions.size());
}
// Leaves the position in the list; removing it would shift the entries that other handles index.
int effectClose(SoundHandle)
{
    return 0;
}
int32_t effectRead(SoundHandle h, void* buffer, int32_t count)
{
    int32_t& at = g_effectPositions[static_cast<size_t>(h - 1)];
    // The outer max covers a position moved beyond the end: at 5000 of 4096 bytes the difference
    // is -904 and the read returns 0.
    const int32_t n = std::max(0, std::min(count, static_cast<int32_t>(g_effectBytes.size()) - at));
    std::memcpy(buffer, g_effectBytes.data() + at, static_cast<size_t>(n));
    at += n;
    return n;
}
int32_t effectSeek(SoundHandle h, int32_t offset, int origin)
{
    int32_t& at = g_effectPositions[static_cast<size_t>(h - 1)];
    // Origins follow fseek: 0 from the start, 1 from the current position, otherwise from the end.
    at = origin == 0 ? offset : origin == 1 ? at + offset : static_cast<int32_t>(g_effectBytes.size()) + offset;
    return at;
}
int32_t effectTell(SoundHandle h)
{
    return g_effectPositions[static_cast<size_t>(h - 1)];
}
int32_t effectLength(SoundHandle)
{
    return static_cast<int32_t>(g_effectBytes.size());
}

// The effect layer over the in-memory effect files: a scratch catalogue of one line, the sound
// device mixed by hand, and a listener at the origin looking along z.
class EffectBench {
public:
    // Leaves m_ready false if the database or the sound device fails, so callers must test ready()
    // first. The catalogue files are written before the database opens on their folder, and the
    // callbacks are installed before any effect is loaded.
    EffectBench(const char* folder, const std::string& catalogue, int limit)
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        host_ds_set_manual_mix(1);
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / folder;
        std::filesystem::create_directories(dir);
        if (FILE* f = std::fopen((dir / "sounds.dat").c_str(), "w")) {
            std::fputs(catalogue.c_str(), f);
            std::fclose(f);
        }
        if (FILE* f = std::fopen((dir / "rsrcstat.dat").c_str(), "w")) {
            std::fclose(f);
        }
        if (db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0) == nullptr ||
            soundInit(8, 4096, 22050) != 0) {
            return;
        }
        m_ready = true;
        soundSetDefaultFileIO(effectOpen, effectClose, effectRead, nullptr, effectSeek, effectTell, effectLength);
        sfxSetSetting(kSfxEffectLimit, limit);
        sfxSetSetting(kSfxEffectVolume, 30000);
        sfxLoadDefinitions();
        m_view = viewportCreateDefault();
        // The rest of the camera is zero, so the diagonal alone makes its orientation the
        // identity.
        for (int i = 0; i < 3; ++i) {
            m_camera.orientation.m[i][i] = 1.0f;
        }
        viewportSetCamera(m_view, &m_camera);
        viewportSetCurrent(m_view);
        const int zero[3] = {0, 0, 0};
        spaceSetCurrentLocation(zero, zero);
    }
    ~EffectBench()
    {
        // Only a completed setup has a viewport and sound state to undo; the calls after this
        // block also run for a failed one. The viewport stops being current before it is freed.
        if (m_ready) {
            sfxUnload();
            spaceForgetLocation();
            viewportSetCurrent(nullptr);
            viewportFree(m_view);
            soundClose();
            soundFileIOReset();
            soundClearVolumeTable();
        }
        db_close_all();
        mainResolvePathReset();
        host_ds_set_manual_mix(0);
    }
    // The destructor tears down global state, so a copy would do it a second time.
    EffectBench(const EffectBench&) = delete;
    EffectBench& operator=(const EffectBench&) = delete;
    bool ready() const { return m_ready; }

private:
    bool m_ready = false;
    Viewport* m_view = nullptr;
    Object3D m_camera{};
};

// A ship of a benchmark's grid: 32 a row, 300 apart, ahead of the listener.
Vec3 gridPlace(int i)
{
    // Ship 33 stands at x = 300 - 4800 = -4500 and z = 300 + 100 = 400. Rows run from -4800 to
    // 4500 across, so ships lie on both sides of the listener.
    return Vec3{static_cast<float>(i % 32) * 300.0f - 4800.0f, 0.0f, static_cast<float>(i / 32) * 300.0f + 100.0f};
}

void BM_SfxUpdateTracked(benchmark::State& state)
{
    const int ships = static_cast<int>(state.range(0));
    // The ship count goes into the catalogue line, and the effect limit leaves 16 to spare, so
    // that each ship can have its own instance.
    const EffectBench bench("vh_bench_sfx",
                            "WEAPONS_ENGINE_RUMBLE_ORISANT:" + std::to_string(ships) + ":" + std::to_string(ships) +
                                ":" + std::to_string(ships) + ":DETAIL_LOW:NO_ALTERNATE:NOMEMSTREAM:10:50000:1:0:1:rumble:100\n",
                            ships + 16);
    if (!bench.ready()) {
        state.SkipWithError("no database or sound device");
        return;
    }
    constexpr int kRumble = 76;
    sfxPreloadId(kRumble, SOUND_TYPE_MEMORY | SOUND_TYPE_LOOPING, SOUND_MODE_VOLUME | SOUND_MODE_PAN);

    // Both vectors get their full size at once, because the ships keep pointers into models and
    // tracked effects refer to the ships; growing either would move them.
    std::vector<Ship> fleet(static_cast<size_t>(ships));
    std::vector<Object3D> models(static_cast<size_t>(ships));
    int playing = 0;
    for (int i = 0; i < ships; ++i) {
        Ship& ship = fleet[static_cast<size_t>(i)];
        ship.model = &models[static_cast<size_t>(i)];
        ship.model->position = gridPlace(i);
        playing += sfxPlayOnObject(&ship, kSfxOnShip | kSfxOnTracked, kRumble, 1) != nullptr ? 1 : 0;
    }
    if (playing != ships) {
        // Fewer instances would make the pass look cheaper than it is. After SkipWithError the
        // loop below runs no iterations, but the cleanup at the end is still reached.
        state.SkipWithError("not every rumble started");
    }
    float step = 1.0f;
    double passSeconds = 0.0;
    for (auto _ : state) {
        for (Object3D& m : models) {
            m.position.x += step;
        }
        // Ships step to and fro by one unit, so positions differ in each pass without drifting
        // away from the grid.
        step = -step;
        // Timed separately because the benchmark's own time also includes moving the models; only
        // the counter shows the pass alone.
        const auto start = std::chrono::steady_clock::now();
        sfxUpdateTracked();
        passSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // At least 1, so a skipped run does not divide by zero.
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    // Mean seconds per pass over the length of a 60 Hz frame: 1 ms gives 0.06.
    state.counters["frame_fraction"] = benchmark::Counter(passSeconds / iterations / (1.0 / 60.0));

    // Done while the ships still exist; the vectors go next and the EffectBench last, in reverse
    // order of declaration.
    sfxReleaseId(kRumble);
}
BENCHMARK(BM_SfxUpdateTracked)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The engine-rumble pass: every listed ship a moving Vask ship within reach of the player, the
// rumble preloaded with 4 instances, so each pass sorts the ships by distance, keeps the 4 nearest
// heard and silences the rest.
void BM_EngineRumble(benchmark::State& state)
{
    const int ships = static_cast<int>(state.range(0));
    const EffectBench bench(
        "vh_bench_rumble",
        "WEAPONS_ENGINE_RUMBLE_VASK:4:4:4:DETAIL_LOW:NO_ALTERNATE:NOMEMSTREAM:10:50000:1:0:1:rumble:100\n", 64);
    if (!bench.ready()) {
        state.SkipWithError("no database or sound device");
        return;
    }
    constexpr int kVask = 81;
    sfxPreloadId(kVask, SOUND_TYPE_MEMORY | SOUND_TYPE_LOOPING, SOUND_MODE_VOLUME | SOUND_MODE_PAN);

    // One model more than the listed ships: the last stays at the origin as the player's.
    std::vector<Object3D> models(static_cast<size_t>(ships) + 1);
    Ship* player = shipNew();
    player->model = &models.back();
    shipSetPlayer(player);
    for (int i = 0; i < ships; ++i) {
        Ship* ship = shipNew();
        ship->model = &models[static_cast<size_t>(i)];
        ship->model->position = gridPlace(i);
        ship->effectIds[0] = kVask;
        ship->maxVelocity = 100.0f;
    }
    float step = 1.0f;
    double passSeconds = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < ships; ++i) {
            // Even and odd ships move opposite ways by 400, more than the grid spacing of 300, so
            // the order by distance changes between passes. On the plain grid ships 15, 16, 17 and
            // 48 are nearest the player; after the first move they are 14, 16, 17 and 49, so some
            // rumbles must stop and others start.
            models[static_cast<size_t>(i)].position.x += (i % 2 == 0 ? step : -step) * 400.0f;
        }
        step = -step;
        const auto start = std::chrono::steady_clock::now();
        sfxEngineRumble();
        passSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["frame_fraction"] = benchmark::Counter(passSeconds / iterations / (1.0 / 60.0));

    // The player is one of the ships about to be freed, so the global pointer is cleared first.
    shipSetPlayer(nullptr);
    // The walk includes the player. Each ship's sounds are dropped while it still has its model,
    // and the model pointer is cleared because the vector owns the models and shipFreeAll must not
    // see them.
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        sfxShipDeleted(s);
        s->model = nullptr;
    }
    shipFreeAll();
    sfxReleaseId(kVask);
}
BENCHMARK(BM_EngineRumble)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
