/*
 * Plays a DirectSound-like set of sound buffers through SDL by mixing them in software. Each
 * device keeps a linked list of buffers; the mixer resamples the playing ones into 32-bit stereo
 * sums, then clamps those to 16 bits. With a free-running clock the SDL callback mixes on demand;
 * under the stepped clock each clock step mixes into a ring, which the callback or a capturing
 * caller empties. Positions move only when something mixes, so nothing advances on a device until
 * its primary buffer is played, except through a direct mix call. The SDL device lock guards
 * buffers and ring, a mutex the device list.
 */
#include "host/host_audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/host_time.h"

// The sample data of a buffer, shared by its duplicates; freed with the last of them.
struct HostSampleData {
    // One for the buffer that created the data and one for each duplicate still alive.
    int refs;
    uint8_t* bytes;
    // In bytes as requested at creation, so it may include a trailing partial frame that is never
    // played.
    uint32_t size;
};

// One voice, or the primary buffer, which has no sample data and stands for the device's output as
// a whole.
struct HostSoundBuffer {
    // Null once the device has been released; the buffer itself stays valid until its own release.
    HostDirectSound* ds;
    HostSoundBuffer* next;  // in the device's list
    bool primary;
    uint32_t flags;
    // Null for the primary buffer, which is why the mixer and the cursor functions must turn a
    // primary away before touching it.
    HostSampleData* data;
    int channels;
    int bits;
    uint32_t blockAlign;
    uint32_t frames;
    // The rate of the creation format, kept so that setting frequency 0 can return to it.
    uint32_t originalRate;
    uint32_t rate;
    // Hundredths of a decibel, 0 for full level and negative for quieter.
    int32_t volume;
    // Hundredths of a decibel too: positive quietens the left channel, negative the right.
    int32_t pan;
    // Q15 channel gains from volume and pan, read by the mixer.
    int32_t gainLeft;
    int32_t gainRight;
    // Play position in frames, 32.32 fixed point.
    uint64_t position;
    // Cleared by the mixer itself when a sound that does not loop reaches its end.
    bool playing;
    bool looping;
};

// An output device with its voices and mixing memory. It owns the sum buffer and the ring, but not
// the sound buffers, which their holders release.
struct HostDirectSound {
    // 0 for a silent device, which is also SDL's value for a failed open.
    SDL_AudioDeviceID device;
    int rate;
    int32_t* accum;  // stereo sums of one chunk
    int accumFrames;
    HostSoundBuffer* buffers;
    // Set by playing the primary buffer, cleared by stopping or releasing it. While it is off the
    // callback gives silence and the voices stand still.
    bool outputPlaying;
    HostDirectSound* nextDevice;  // in the list of open devices
    // Under the stepped clock: what the clock's steps mixed, stereo frames in a ring the device
    // plays from, and the step time not yet mixed (frames x 1000).
    int16_t* stepped;
    // Frame index of the oldest unplayed frame; the write place is derived from it and the count,
    // so no separate write index can drift.
    int steppedRead;
    int steppedCount;
    uint64_t steppedDue;
    // Made under the stepped clock where no audio device opens: no output, the sounds still
    // play on the clock's steps, so they start, run and end at the same steps as with a device.
    bool silent;
};

namespace {

// Set when the caller does all mixing through host_ds_mix. Atomic because the audio thread reads
// it without a lock shared with the setter.
std::atomic<int> g_manual{0};
// Set when the ring is emptied by host_ds_take_stepped, so the callback must leave it alone.
std::atomic<int> g_capture{0};
constexpr int kDefaultRate = 22050;
constexpr int kChunkFrames = 1024;
// How far the reported write cursor runs ahead of the play cursor.
constexpr uint32_t kWriteLeadMs = 10;
// The description's size as callers state it: five 32-bit words.
constexpr uint32_t kDescSize = 20;
// The ring of the stepped clock's mix: about a third of a second at the default rate.
constexpr int kSteppedFrames = 8192;

// The open devices, for the stepped clock's hook.
std::mutex g_devices_mutex;
HostDirectSound* g_devices = nullptr;

// Holds the SDL lock of a device for a scope, which keeps the callback out. A null or silent
// device has id 0 and locks nothing, so callers need not tell these cases apart.
class DeviceLock {
public:
    explicit DeviceLock(const HostDirectSound* ds) : m_device(ds != nullptr ? ds->device : 0)
    {
        if (m_device != 0) {
            SDL_LockAudioDevice(m_device);
        }
    }
    ~DeviceLock()
    {
        if (m_device != 0) {
            SDL_UnlockAudioDevice(m_device);
        }
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID m_device;
};

// Hundredths of a decibel to a Q15 amplitude factor.
int32_t attenuation_gain(int32_t hundredths)
{
    // The bottom of the range is true silence, where the formula would leave a small remainder.
    if (hundredths <= HOST_DSBVOLUME_MIN) {
        return 0;
    }
    if (hundredths >= 0) {
        return 32768;
    }
    // 2000 hundredths are 20 dB, a factor of ten in amplitude: -2000 gives 32768 x 0.1, rounded to
    // 3277, and -600 gives 16423.
    return static_cast<int32_t>(std::lround(32768.0 * std::pow(10.0, hundredths / 2000.0)));
}

// Folds volume and pan into the two gains so the mixer needs no powers per sample. Must follow
// every change of either value, under the device lock. Volume -2000 with pan 2000 gives left 3277
// x 3277 >> 15 = 327 and right 3277.
void update_gains(HostSoundBuffer* b)
{
    const int32_t gain = attenuation_gain(b->volume);
    const int32_t left = b->pan > 0 ? attenuation_gain(-b->pan) : 32768;
    const int32_t right = b->pan < 0 ? attenuation_gain(b->pan) : 32768;
    b->gainLeft = static_cast<int32_t>((int64_t{gain} * left) >> 15);
    b->gainRight = static_cast<int32_t>((int64_t{gain} * right) >> 15);
}

// Reads one channel of a frame on the 16-bit scale. 8-bit samples are unsigned around 128, so 128
// becomes 0, 0 becomes -32768 and 255 becomes 32512.
template <int Bits>
inline int32_t sample_at(const uint8_t* frame, int channel)
{
    if constexpr (Bits == 8) {
        return (static_cast<int32_t>(frame[channel]) - 128) << 8;
    } else {
        int16_t s;
        // Copied rather than read through a cast pointer, so alignment does not matter.
        std::memcpy(&s, frame + channel * 2, 2);
        return s;
    }
}

// Adds one voice into the stereo sums, resampling linearly from its rate to the output rate.
template <int Bits, int Channels>
void mix_voice(HostSoundBuffer& b, int32_t* acc, int frames, int outputRate)
{
    constexpr uint32_t kAlign = static_cast<uint32_t>(Bits / 8 * Channels);
    const uint8_t* base = b.data->bytes;
    const uint32_t n = b.frames;
    // A buffer shorter than one frame has nothing to play, and n - 1 below would wrap around.
    if (n == 0) {
        b.playing = false;
        return;
    }
    // Source frames per output frame in 32.32: 11025 Hz into 22050 Hz gives 0x80000000, half a
    // frame.
    const uint64_t step = (uint64_t{b.rate} << 32) / static_cast<uint64_t>(outputRate);
    const uint64_t end = uint64_t{n} << 32;
    const uint64_t safe = uint64_t{n - 1} << 32;  // below it the next frame exists
    const int32_t gl = b.gainLeft;
    const int32_t gr = b.gainRight;
    uint64_t pos = b.position;
    int i = 0;
    while (i < frames) {
        if (pos >= end) {
            if (!b.looping) {
                b.playing = false;
                pos = 0;
                break;
            }
            // The remainder keeps the part of a step that ran past the end, so a loop does not
            // drift in pitch or length.
            pos %= end;
        }
        if (pos < safe && step != 0) {
            // Rounded up: the number of output frames starting before the last source frame. With
            // 4 frames, position 0 and a step of one half, that is 3 / 0.5 = 6, at 0 to 2.5; 3.0
            // and 3.5 are left to the slow path below. Inside the run no end test is needed.
            const uint64_t run = (safe - pos + step - 1) / step;
            // The minimum is taken in 64 bits, before narrowing, since a long sound with a small
            // step can give a run beyond int.
            const int count = static_cast<int>(std::min<uint64_t>(run, static_cast<uint64_t>(frames - i)));
            int32_t* out = acc + 2 * i;
            // Equal rates and a position on a whole frame need no interpolation, so samples are
            // copied with gain alone.
            if (step == (uint64_t{1} << 32) && (pos & 0xFFFFFFFFu) == 0) {
                const uint8_t* p = base + (pos >> 32) * kAlign;
                for (int k = 0; k < count; ++k, p += kAlign, out += 2) {
                    const int32_t l = sample_at<Bits>(p, 0);
                    const int32_t r = Channels == 2 ? sample_at<Bits>(p, 1) : l;
                    out[0] += (l * gl) >> 15;
                    out[1] += (r * gr) >> 15;
                }
                pos += uint64_t(count) << 32;
            } else {
                for (int k = 0; k < count; ++k, out += 2) {
                    const uint8_t* p = base + (pos >> 32) * kAlign;
                    // The top 15 bits of the fraction, so half a frame is 16384. The largest
                    // sample difference, 65535, times 32767 still fits in 32 signed bits; a 16th
                    // bit would overflow.
                    const int32_t f = static_cast<int32_t>((pos >> 17) & 0x7FFF);
                    const int32_t l0 = sample_at<Bits>(p, 0);
                    const int32_t l = l0 + (((sample_at<Bits>(p + kAlign, 0) - l0) * f) >> 15);
                    int32_t r = l;
                    if constexpr (Channels == 2) {
                        const int32_t r0 = sample_at<Bits>(p, 1);
                        r = r0 + (((sample_at<Bits>(p + kAlign, 1) - r0) * f) >> 15);
                    }
                    out[0] += (l * gl) >> 15;
                    out[1] += (r * gr) >> 15;
                    pos += step;
                }
            }
            i += count;
            continue;
        }
        // The last frame leans toward the first when looping, else holds.
        const uint8_t* p = base + (pos >> 32) * kAlign;
        const uint8_t* q = b.looping ? base : p;
        const int32_t f = static_cast<int32_t>((pos >> 17) & 0x7FFF);
        const int32_t l0 = sample_at<Bits>(p, 0);
        const int32_t l = l0 + (((sample_at<Bits>(q, 0) - l0) * f) >> 15);
        int32_t r = l;
        if constexpr (Channels == 2) {
            const int32_t r0 = sample_at<Bits>(p, 1);
            r = r0 + (((sample_at<Bits>(q, 1) - r0) * f) >> 15);
        }
        acc[2 * i] += (l * gl) >> 15;
        acc[2 * i + 1] += (r * gr) >> 15;
        ++i;
        // A step of 0 would repeat this frame for ever; jumping a whole length makes the voice end
        // or wrap instead.
        pos += step != 0 ? step : end;
    }
    // A sound whose last frame fell exactly at the end of this block is finished now rather than
    // at the next mix, so its status and cursor are right straight away. It also keeps the stored
    // position below the end.
    if (b.playing && pos >= end) {
        if (b.looping) {
            pos %= end;
        } else {
            b.playing = false;
            pos = 0;
        }
    }
    b.position = pos;
}

// Called with the device lock held (the device thread holds it around its callback).
void mix_locked(HostDirectSound* ds, int16_t* out, int frames)
{
    // Works in chunks no longer than the sum buffer; voices carry their position from one chunk to
    // the next, so the split is not heard.
    while (frames > 0) {
        const int chunk = std::min(frames, ds->accumFrames);
        std::memset(ds->accum, 0, sizeof(int32_t) * 2 * static_cast<size_t>(chunk));
        for (HostSoundBuffer* b = ds->buffers; b != nullptr; b = b->next) {
            // The primary has no samples to mix: its data pointer is null.
            if (!b->playing || b->primary) {
                continue;
            }
            if (b->bits == 8) {
                b->channels == 2 ? mix_voice<8, 2>(*b, ds->accum, chunk, ds->rate)
                                 : mix_voice<8, 1>(*b, ds->accum, chunk, ds->rate);
            } else {
                b->channels == 2 ? mix_voice<16, 2>(*b, ds->accum, chunk, ds->rate)
                                 : mix_voice<16, 1>(*b, ds->accum, chunk, ds->rate);
            }
        }
        // Clamped only after all voices are added, so loud voices that cancel each other out are
        // not distorted on the way.
        for (int i = 0; i < 2 * chunk; ++i) {
            out[i] = static_cast<int16_t>(std::clamp(ds->accum[i], -32768, 32767));
        }
        out += 2 * chunk;
        frames -= chunk;
    }
}

// The stepped clock moved ms: every playing device mixes that much time into its ring, the
// oldest frames giving way when the device has not played them. The sound's progress (play
// cursors, ends) then follows the game's clock rather than the device's pace.
void stepped_mix(uint32_t ms)
{
    // With manual mixing the voices are advanced by host_ds_mix; mixing here as well would move
    // them twice. The time of this step is dropped, not owed.
    if (g_manual.load(std::memory_order_relaxed) != 0) {
        return;
    }
    // The list mutex is taken before the device lock and held throughout, so a device cannot be
    // released while its ring is being filled.
    const std::lock_guard<std::mutex> devices(g_devices_mutex);
    for (HostDirectSound* ds = g_devices; ds != nullptr; ds = ds->nextDevice) {
        const DeviceLock lock(ds);
        if (!ds->outputPlaying || ds->stepped == nullptr) {
            continue;
        }
        // Counted in thousandths of a frame so that no time is lost to rounding: 16 ms at 22050 Hz
        // is 352800, which mixes 352 frames and carries 800 to the next step.
        ds->steppedDue += uint64_t{ms} * static_cast<uint64_t>(ds->rate);
        int frames = static_cast<int>(std::min<uint64_t>(ds->steppedDue / 1000, 1u << 30));
        ds->steppedDue -= static_cast<uint64_t>(frames) * 1000;
        while (frames > 0) {
            // The first free frame, or the oldest one when the ring is full. The chunk stops at
            // the ring's edge because the mixer writes one contiguous run.
            const int at = (ds->steppedRead + ds->steppedCount) % kSteppedFrames;
            const int chunk = std::min(frames, kSteppedFrames - at);
            mix_locked(ds, ds->stepped + 2 * at, chunk);
            ds->steppedCount += chunk;
            // Overwritten frames are skipped by moving the read place. From read 0 and count 8000,
            // 500 more frames go in as 192 and 308; the count reaches 8500, so reading moves on to
            // 308 and the count returns to 8192.
            if (ds->steppedCount > kSteppedFrames) {
                ds->steppedRead = (ds->steppedRead + ds->steppedCount - kSteppedFrames) % kSteppedFrames;
                ds->steppedCount = kSteppedFrames;
            }
            frames -= chunk;
        }
    }
}

// Takes up to frames of the stepped clock's ring, oldest first; the frames taken. The device lock
// is held.
int take_ring(HostDirectSound* ds, int16_t* out, int frames)
{
    int taken = 0;
    while (taken < frames && ds->steppedCount > 0) {
        // Bounded by what is wanted, what is stored and the ring's edge; a stretch that wraps
        // takes a second round.
        const int chunk = std::min({frames - taken, ds->steppedCount, kSteppedFrames - ds->steppedRead});
        std::memcpy(out + 2 * taken, ds->stepped + 2 * ds->steppedRead, static_cast<size_t>(chunk) * 4);
        ds->steppedRead = (ds->steppedRead + chunk) % kSteppedFrames;
        ds->steppedCount -= chunk;
        taken += chunk;
    }
    return taken;
}

// SDL's request for sound, on its audio thread with the device lock already held. The stream must
// be filled in every case, as SDL plays whatever it contains.
void SDLCALL device_callback(void* user, Uint8* stream, int len)
{
    auto* ds = static_cast<HostDirectSound*>(user);
    const bool stepped = host_clock_is_stepped();
    // In these cases someone else moves the voices or empties the ring, or the output is stopped,
    // so the callback touches neither.
    if (g_manual.load(std::memory_order_relaxed) != 0 || !ds->outputPlaying ||
        (stepped && g_capture.load(std::memory_order_relaxed) != 0)) {
        std::memset(stream, 0, static_cast<size_t>(len));
        return;
    }
    if (stepped) {
        // What the clock's steps mixed; silence where they have not mixed enough.
        auto* out = reinterpret_cast<int16_t*>(stream);
        // A stereo frame of 16-bit samples is 4 bytes.
        const int frames = len / 4;
        const int taken = take_ring(ds, out, frames);
        std::memset(out + 2 * taken, 0, static_cast<size_t>(frames - taken) * 4);
        return;
    }
    mix_locked(ds, reinterpret_cast<int16_t*>(stream), len / 4);
}

// Returns 0 on failure. SDL opens a device paused, so no callback arrives until it is unpaused,
// and the caller may still finish setting up.
SDL_AudioDeviceID open_device(HostDirectSound* ds, int rate)
{
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // Frames per callback, about 46 ms at 22050 Hz.
    want.samples = 1024;
    want.callback = device_callback;
    want.userdata = ds;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

// Accepts uncompressed PCM (tag 1), mono or stereo, 8 or 16 bits; null fails. The rate limits hold
// for voices and output alike, so the mixer's step stays above zero even at 100 Hz into 200000 Hz.
// The block size is not looked at here.
bool valid_format(const HostWaveFormat* f)
{
    return f != nullptr && f->formatTag == 1 && (f->channels == 1 || f->channels == 2) &&
           (f->bitsPerSample == 8 || f->bitsPerSample == 16) && f->samplesPerSec >= 100 && f->samplesPerSec <= 200000;
}

// Zeroed memory means full volume, centred and stopped; the gains are set to match. The buffer is
// not in the device's list yet, so the mixer cannot see it while it is being filled in.
HostSoundBuffer* new_buffer(HostDirectSound* ds)
{
    auto* b = static_cast<HostSoundBuffer*>(std::calloc(1, sizeof(HostSoundBuffer)));
    if (b == nullptr) {
        return nullptr;
    }
    b->ds = ds;
    b->gainLeft = 32768;
    b->gainRight = 32768;
    return b;
}

// From here on the mixer may read the buffer, so it must be complete. Takes the device lock
// itself.
void link_buffer(HostDirectSound* ds, HostSoundBuffer* b)
{
    const DeviceLock lock(ds);
    b->next = ds->buffers;
    ds->buffers = b;
}

// Gives up one share of the sample data. Null, as a primary has, is ignored.
void drop_data(HostSampleData* data)
{
    if (data != nullptr && --data->refs == 0) {
        std::free(data->bytes);
        std::free(data);
    }
}

}  // namespace

// Opens the default output; naming a device or an outer object is refused. Without a driver or
// device it fails under a free-running clock and gives a silent device under the stepped one.
// Every failure undoes the SDL audio start made here.
int DirectSoundCreate(const void* device, HostDirectSound** out, void* outer)
{
    if (out == nullptr || device != nullptr || outer != nullptr) {
        return HOST_DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    // What the game does waits on its sounds (a crew line shows while it is spoken), so under
    // the stepped clock a machine without sound still plays them, silently, on the clock's steps:
    // the same input then plays the same game with or without an audio device.
    const bool stepped = host_clock_is_stepped();
    const bool driver = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!driver && !stepped) {
        return HOST_DSERR_NODRIVER;
    }
    auto* ds = static_cast<HostDirectSound*>(std::calloc(1, sizeof(HostDirectSound)));
    if (ds != nullptr) {
        ds->accum = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * 2 * kChunkFrames));
        ds->stepped = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * 2 * kSteppedFrames));
    }
    // Either allocation may have failed alone; freeing a null pointer does nothing, so one path
    // serves all cases.
    if (ds == nullptr || ds->accum == nullptr || ds->stepped == nullptr) {
        if (ds != nullptr) {
            std::free(ds->accum);
            std::free(ds->stepped);
            std::free(ds);
        }
        if (driver) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        return HOST_DSERR_OUTOFMEMORY;
    }
    ds->accumFrames = kChunkFrames;
    ds->rate = kDefaultRate;
    ds->device = driver ? open_device(ds, ds->rate) : 0;
    if (ds->device == 0 && !stepped) {
        std::free(ds->accum);
        std::free(ds->stepped);
        std::free(ds);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return HOST_DSERR_NODRIVER;
    }
    if (ds->device == 0) {
        ds->silent = true;
        // A silent device gives its hold on SDL audio back at once, which is why its release must
        // not do so again.
        if (driver) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    {
        const std::lock_guard<std::mutex> devices(g_devices_mutex);
        ds->nextDevice = g_devices;
        g_devices = ds;
    }
    // Installed once the device is complete and listed. It is one function for all devices, so
    // setting it again for a second one changes nothing.
    host_set_clock_step_hook(stepped_mix);
    *out = ds;
    return HOST_DS_OK;
}

// Takes the device out of the list first, so that a clock step can no longer find it, then closes
// the output, detaches the buffers and frees the memory. Null is ignored.
void host_ds_release(HostDirectSound* ds)
{
    if (ds == nullptr) {
        return;
    }
    {
        const std::lock_guard<std::mutex> devices(g_devices_mutex);
        for (HostDirectSound** link = &g_devices; *link != nullptr; link = &(*link)->nextDevice) {
            if (*link == ds) {
                *link = ds->nextDevice;
                break;
            }
        }
    }
    // Closing waits for a running callback; buffers still held by the caller are cut loose.
    if (!ds->silent) {
        SDL_CloseAudioDevice(ds->device);
    }
    for (HostSoundBuffer* b = ds->buffers; b != nullptr;) {
        HostSoundBuffer* next = b->next;
        b->ds = nullptr;
        b->next = nullptr;
        b = next;
    }
    std::free(ds->accum);
    // Read before the device is freed, as it is needed afterwards.
    const bool silent = ds->silent;
    std::free(ds->stepped);
    std::free(ds);
    if (!silent) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// Checks that the level is 1 to 4 and otherwise has no effect.
int host_ds_set_cooperative_level(HostDirectSound* ds, void* window, int level)
{
    (void)window;
    return ds != nullptr && level >= 1 && level <= 4 ? HOST_DS_OK : HOST_DSERR_INVALIDPARAM;
}

// The same answer for every device, since the mix is always 16-bit stereo.
int host_ds_get_caps(HostDirectSound* ds, uint32_t* flags)
{
    if (ds == nullptr || flags == nullptr) {
        return HOST_DSERR_INVALIDPARAM;
    }
    *flags = HOST_DSCAPS_PRIMARYSTEREO | HOST_DSCAPS_PRIMARY16BIT;
    return HOST_DS_OK;
}

// Makes either the device's single primary buffer, whose format is not read, or a silent, stopped
// buffer with its own sample memory. The description must state its size as 20 bytes.
int host_ds_create_buffer(HostDirectSound* ds, const HostBufferDesc* desc, HostSoundBuffer** out)
{
    if (ds == nullptr || desc == nullptr || out == nullptr || desc->size != kDescSize) {
        return HOST_DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    const bool primary = (desc->flags & HOST_DSBCAPS_PRIMARYBUFFER) != 0;
    if (!primary) {
        // The block size must agree with the other fields, 4 for 16-bit stereo, because the mixer
        // works out its own stride from channels and bits.
        if (!valid_format(desc->format) || desc->bufferBytes == 0 ||
            desc->format->blockAlign != desc->format->channels * desc->format->bitsPerSample / 8) {
            return HOST_DSERR_BADFORMAT;
        }
    } else {
        for (const HostSoundBuffer* b = ds->buffers; b != nullptr; b = b->next) {
            if (b->primary) {
                return HOST_DSERR_ALLOCATED;
            }
        }
    }
    HostSoundBuffer* b = new_buffer(ds);
    if (b == nullptr) {
        return HOST_DSERR_OUTOFMEMORY;
    }
    b->primary = primary;
    b->flags = desc->flags;
    if (!primary) {
        auto* data = static_cast<HostSampleData*>(std::calloc(1, sizeof(HostSampleData)));
        uint8_t* bytes = static_cast<uint8_t*>(std::malloc(desc->bufferBytes));
        if (data == nullptr || bytes == nullptr) {
            std::free(data);
            std::free(bytes);
            std::free(b);
            return HOST_DSERR_OUTOFMEMORY;
        }
        const HostWaveFormat& f = *desc->format;
        // 8-bit silence is the middle value.
        std::memset(bytes, f.bitsPerSample == 8 ? 0x80 : 0, desc->bufferBytes);
        data->refs = 1;
        data->bytes = bytes;
        data->size = desc->bufferBytes;
        b->data = data;
        b->channels = f.channels;
        b->bits = f.bitsPerSample;
        b->blockAlign = f.blockAlign;
        // Rounded down: 10 bytes of 4-byte frames make 2 playable frames.
        b->frames = desc->bufferBytes / f.blockAlign;
        b->originalRate = f.samplesPerSec;
        b->rate = f.samplesPerSec;
    }
    link_buffer(ds, b);
    *out = b;
    return HOST_DS_OK;
}

// Makes a second voice over the same samples, with the source's volume, pan, rate and control
// flags, but stopped and at the start. Writing the samples through either buffer changes both.
int host_ds_duplicate_buffer(HostDirectSound* ds, HostSoundBuffer* source, HostSoundBuffer** out)
{
    if (ds == nullptr || source == nullptr || out == nullptr || source->primary) {
        return HOST_DSERR_INVALIDPARAM;
    }
    HostSoundBuffer* b = new_buffer(ds);
    if (b == nullptr) {
        return HOST_DSERR_OUTOFMEMORY;
    }
    {
        // The lock keeps the mixer from changing the source during the copy. It ends before
        // link_buffer, which locks for itself.
        const DeviceLock lock(ds);
        *b = *source;
        ++b->data->refs;
    }
    // The copy brought along the source's list link and play state, which must not carry over to
    // the new voice.
    b->ds = ds;
    b->next = nullptr;
    b->position = 0;
    b->playing = false;
    b->looping = false;
    link_buffer(ds, b);
    *out = b;
    return HOST_DS_OK;
}

// Unlinks the buffer under the lock, so the mixer cannot be reading it when it is freed. Also
// works after the device has gone. Releasing the primary stops the output of the whole device.
void host_dsb_release(HostSoundBuffer* buffer)
{
    if (buffer == nullptr) {
        return;
    }
    HostDirectSound* ds = buffer->ds;
    if (ds != nullptr) {
        const DeviceLock lock(ds);
        for (HostSoundBuffer** link = &ds->buffers; *link != nullptr; link = &(*link)->next) {
            if (*link == buffer) {
                *link = buffer->next;
                break;
            }
        }
        if (buffer->primary) {
            ds->outputPlaying = false;
        }
    }
    drop_data(buffer->data);
    std::free(buffer);
}

// The primary starts the output; any other buffer is marked as playing and goes on from its
// present position. Playing a voice that already plays does not restart it, but does set the loop
// choice anew.
int host_dsb_play(HostSoundBuffer* buffer, uint32_t flags)
{
    if (buffer == nullptr) {
        return HOST_DSERR_INVALIDPARAM;
    }
    HostDirectSound* ds = buffer->ds;
    if (buffer->primary) {
        if (ds == nullptr) {
            return HOST_DSERR_INVALIDCALL;
        }
        {
            const DeviceLock lock(ds);
            ds->outputPlaying = true;
        }
        // SDL needs this the first time, as a device opens paused. Stopping never pauses it again:
        // the callback then just gives silence.
        if (!ds->silent) {
            SDL_PauseAudioDevice(ds->device, 0);
        }
        return HOST_DS_OK;
    }
    const DeviceLock lock(ds);
    buffer->playing = true;
    buffer->looping = (flags & HOST_DSBPLAY_LOOPING) != 0;
    return HOST_DS_OK;
}

// Keeps the position, so a later play resumes there. Stopping the primary freezes the other voices
// without clearing their playing marks.
int host_dsb_stop(HostSoundBuffer* buffer)
{
    if (buffer == nullptr) {
        return HOST_DSERR_INVALIDPARAM;
    }
    const DeviceLock lock(buffer->ds);
    if (buffer->primary) {
        if (buffer->ds != nullptr) {
            buffer->ds->outputPlaying = false;
        }
    } else {
        buffer->playing = false;
    }
    return HOST_DS_OK;
}

// A sound that ran out reports as stopped without any call to stop, because the mixer clears the
// mark.
int host_dsb_get_status(HostSoundBuffer* buffer, uint32_t* status)
{
    if (buffer == nullptr || status == nullptr) {
        return HOST_DSERR_INVALIDPARAM;
    }
    const DeviceLock lock(buffer->ds);
    const bool playing = buffer->primary ? buffer->ds != nullptr && buffer->ds->outputPlaying : buffer->playing;
    *status = (playing ? HOST_DSBSTATUS_PLAYING : 0u) | (playing && buffer->looping ? HOST_DSBSTATUS_LOOPING : 0u);
    return HOST_DS_OK;
}

// Gives byte offsets, always at the start of a frame. Either result pointer may be null.
int host_dsb_get_current_position(HostSoundBuffer* buffer, uint32_t* play, uint32_t* write)
{
    if (buffer == nullptr || buffer->primary) {
        return HOST_DSERR_INVALIDPARAM;
    }
    uint64_t position;
    {
        const DeviceLock lock(buffer->ds);
        position = buffer->position;
    }
    const uint32_t size = buffer->data->size;
    const uint32_t cursor = static_cast<uint32_t>(position >> 32) * buffer->blockAlign;
    if (play != nullptr) {
        *play = cursor;
    }
    if (write != nullptr) {
        // At 22050 Hz in 16-bit stereo this is 220 frames, or 880 bytes; the sum wraps at the
        // buffer's size.
        const uint32_t lead = buffer->rate * kWriteLeadMs / 1000 * buffer->blockAlign;
        *write = static_cast<uint32_t>((uint64_t{cursor} + lead) % size);
    }
    return HOST_DS_OK;
}

// Rounds down to a whole frame, so byte 10 with 4-byte frames goes to frame 2. Whether the buffer
// plays is left as it was.
int host_dsb_set_current_position(HostSoundBuffer* buffer, uint32_t position)
{
    if (buffer == nullptr || buffer->primary || position >= buffer->data->size) {
        return HOST_DSERR_INVALIDPARAM;
    }
    const DeviceLock lock(buffer->ds);
    buffer->position = uint64_t{position / buffer->blockAlign} << 32;
    return HOST_DS_OK;
}

// Hands out pointers straight into the sample memory, in two parts when the region wraps: for size
// 1000, offset 900 and 300 bytes, the first is 100 bytes at 900 and the second 200 at the start.
// The device lock is not held when it returns, so mixing goes on.
int host_dsb_lock(HostSoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                  void** second, uint32_t* secondBytes, uint32_t flags)
{
    if (buffer == nullptr || buffer->primary || first == nullptr || firstBytes == nullptr) {
        return HOST_DSERR_INVALIDPARAM;
    }
    const uint32_t size = buffer->data->size;
    if ((flags & HOST_DSBLOCK_ENTIREBUFFER) != 0) {
        offset = 0;
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size) {
        return HOST_DSERR_INVALIDPARAM;
    }
    // The caller writes regions the play cursor has passed; the mixer reads only behind it.
    const uint32_t head = std::min(bytes, size - offset);
    *first = buffer->data->bytes + offset;
    *firstBytes = head;
    if (second != nullptr && secondBytes != nullptr) {
        *second = head < bytes ? buffer->data->bytes : nullptr;
        *secondBytes = bytes - head;
    } else if (head < bytes) {
        // A wrapping region needs both second pointers, otherwise the caller would never learn of
        // the remainder.
        return HOST_DSERR_INVALIDPARAM;
    }
    return HOST_DS_OK;
}

// Nothing to copy back, since the caller wrote into the sample memory itself; the arguments are
// merely checked.
int host_dsb_unlock(HostSoundBuffer* buffer, void* first, uint32_t firstBytes, void* second, uint32_t secondBytes)
{
    (void)firstBytes;
    (void)second;
    (void)secondBytes;
    if (buffer == nullptr || buffer->primary || first == nullptr) {
        return HOST_DSERR_INVALIDPARAM;
    }
    return HOST_DS_OK;
}

// The samples are in ordinary memory and are not lost, so there is nothing to bring back.
int host_dsb_restore(HostSoundBuffer* buffer)
{
    return buffer != nullptr ? HOST_DS_OK : HOST_DSERR_INVALIDPARAM;
}

// Attenuates only, so values above 0 are refused. The buffer must have been created with volume
// control.
int host_dsb_set_volume(HostSoundBuffer* buffer, int32_t volume)
{
    if (buffer == nullptr || volume > 0 || volume < HOST_DSBVOLUME_MIN) {
        return HOST_DSERR_INVALIDPARAM;
    }
    if ((buffer->flags & HOST_DSBCAPS_CTRLVOLUME) == 0) {
        return HOST_DSERR_INVALIDCALL;
    }
    const DeviceLock lock(buffer->ds);
    buffer->volume = volume;
    update_gains(buffer);
    return HOST_DS_OK;
}

int host_dsb_get_volume(HostSoundBuffer* buffer, int32_t* volume)
{
    if (buffer == nullptr || volume == nullptr) {
        return HOST_DSERR_INVALIDPARAM;
    }
    *volume = buffer->volume;
    return HOST_DS_OK;
}

// Needs pan control from creation. Pan only lowers the far channel and never raises the near one.
int host_dsb_set_pan(HostSoundBuffer* buffer, int32_t pan)
{
    if (buffer == nullptr || pan < HOST_DSBPAN_LEFT || pan > HOST_DSBPAN_RIGHT) {
        return HOST_DSERR_INVALIDPARAM;
    }
    if ((buffer->flags & HOST_DSBCAPS_CTRLPAN) == 0) {
        return HOST_DSERR_INVALIDCALL;
    }
    const DeviceLock lock(buffer->ds);
    buffer->pan = pan;
    update_gains(buffer);
    return HOST_DS_OK;
}

// Changes pitch and speed from the next mix on: 44100 into a 22050 output steps two frames at a
// time. The position counts source frames, so it stays valid.
int host_dsb_set_frequency(HostSoundBuffer* buffer, uint32_t rate)
{
    if (buffer == nullptr || buffer->primary || (rate != 0 && (rate < 100 || rate > 200000))) {
        return HOST_DSERR_INVALIDPARAM;
    }
    if ((buffer->flags & HOST_DSBCAPS_CTRLFREQUENCY) == 0) {
        return HOST_DSERR_INVALIDCALL;
    }
    const DeviceLock lock(buffer->ds);
    // 0 goes back to the rate of the buffer's format.
    buffer->rate = rate != 0 ? rate : buffer->originalRate;
    return HOST_DS_OK;
}

int host_dsb_get_frequency(HostSoundBuffer* buffer, uint32_t* rate)
{
    if (buffer == nullptr || rate == nullptr || buffer->primary) {
        return HOST_DSERR_INVALIDPARAM;
    }
    const DeviceLock lock(buffer->ds);
    *rate = buffer->rate;
    return HOST_DS_OK;
}

// Sets the device's output rate through the primary buffer. The format must be valid, but its
// channels and bits have no further effect. Voices keep their positions, as each mix works out its
// step from the current output rate.
int host_dsb_set_format(HostSoundBuffer* buffer, const HostWaveFormat* format)
{
    if (buffer == nullptr || !buffer->primary || buffer->ds == nullptr) {
        return HOST_DSERR_INVALIDCALL;
    }
    if (!valid_format(format)) {
        return HOST_DSERR_BADFORMAT;
    }
    HostDirectSound* ds = buffer->ds;
    const int rate = static_cast<int>(format->samplesPerSec);
    if (rate == ds->rate) {
        return HOST_DS_OK;
    }
    // The output always mixes 16-bit stereo; only its rate follows the format.
    if (ds->silent) {
        const DeviceLock lock(ds);
        ds->rate = rate;
        return HOST_DS_OK;
    }
    // Closed before the rate changes, so no callback can mix with a rate its device was not opened
    // for.
    SDL_CloseAudioDevice(ds->device);
    const int old = ds->rate;
    ds->rate = rate;
    ds->device = open_device(ds, rate);
    // The new rate was refused, so the old rate is put back and the device opened with it again.
    if (ds->device == 0) {
        ds->rate = old;
        ds->device = open_device(ds, old);
        return HOST_DSERR_UNSUPPORTED;
    }
    // A newly opened device is paused, so an output that was running has to be started again.
    if (ds->outputPlaying) {
        SDL_PauseAudioDevice(ds->device, 0);
    }
    return HOST_DS_OK;
}

// The primary reports what the device really mixes, not the format last passed in; other buffers
// report their current rate, including a changed frequency.
int host_dsb_get_format(HostSoundBuffer* buffer, HostWaveFormat* format)
{
    if (buffer == nullptr || format == nullptr) {
        return HOST_DSERR_INVALIDPARAM;
    }
    HostWaveFormat f{};
    f.formatTag = 1;
    if (buffer->primary) {
        if (buffer->ds == nullptr) {
            return HOST_DSERR_INVALIDCALL;
        }
        f.channels = 2;
        f.bitsPerSample = 16;
        f.samplesPerSec = static_cast<uint32_t>(buffer->ds->rate);
    } else {
        f.channels = static_cast<uint16_t>(buffer->channels);
        f.bitsPerSample = static_cast<uint16_t>(buffer->bits);
        f.samplesPerSec = buffer->rate;
    }
    f.blockAlign = static_cast<uint16_t>(f.channels * f.bitsPerSample / 8);
    // For 16-bit stereo at 22050 Hz: 4 x 22050 = 88200.
    f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
    *format = f;
    return HOST_DS_OK;
}

// Mixes straight into the caller's memory and moves the voices on, whether or not the output is
// playing. Meant to go with manual mixing, since otherwise the callback or the clock steps move
// the same voices too.
void host_ds_mix(HostDirectSound* ds, int16_t* out, int frames)
{
    if (ds == nullptr || out == nullptr || frames <= 0) {
        return;
    }
    const DeviceLock lock(ds);
    mix_locked(ds, out, frames);
}

void host_ds_set_manual_mix(int manual)
{
    g_manual.store(manual != 0 ? 1 : 0);
}

// Matters only under the stepped clock: the ring is still filled, but the device plays silence and
// leaves the frames to host_ds_take_stepped.
void host_ds_capture_stepped(int capture)
{
    g_capture.store(capture != 0 ? 1 : 0);
}

// Returns how many frames were there, possibly fewer than asked; the rest of the caller's memory
// is not cleared, unlike in the callback.
int host_ds_take_stepped(HostDirectSound* ds, int16_t* out, int frames)
{
    if (ds == nullptr || out == nullptr || frames <= 0) {
        return 0;
    }
    const DeviceLock lock(ds);
    return take_ring(ds, out, frames);
}

int host_ds_output_rate(HostDirectSound* ds)
{
    return ds != nullptr ? ds->rate : 0;
}
