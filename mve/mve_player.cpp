/*
 * Plays a movie delivered by a read callback. The data is a run of chunks, and each chunk is a run
 * of segments whose opcodes set up timing, sound, frames and palette or decode into them.
 * StepMovie takes segments from nextSegment and hands them to runSegment until one shows a frame;
 * PlayMovieToEnd repeats that between PrepMovie and StopMovie. The global movie lives in g_player,
 * while a MovieStream carries its own Source and hands the decoded surface to its caller without
 * timing or showing it. Both use g_set, so the setters come first, and a DirectDraw object is
 * required. Segment payloads and maps point into the chunk buffer and die with the next readChunk.
 */
#include "mve/mve_player.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "host/host_audio.h"
#include "host/host_d3d.h"
#include "host/host_time.h"
#include "mve/mve_decode.h"
#include "zwk/bytes.h"

namespace {

// Step sizes for compressed audio: exact up to 43, then growing roughly geometrically, so one byte
// covers small and large jumps. They are unsigned because the top values do not fit in 16 signed
// bits.
constexpr std::array<uint16_t, 128> kDeltaLow = {
    0,     1,     2,     3,     4,     5,     6,     7,     8,     9,     10,    11,    12,    13,    14,    15,
    16,    17,    18,    19,    20,    21,    22,    23,    24,    25,    26,    27,    28,    29,    30,    31,
    32,    33,    34,    35,    36,    37,    38,    39,    40,    41,    42,    43,    47,    51,    56,    61,
    66,    72,    79,    86,    94,    102,   112,   122,   133,   145,   158,   173,   189,   206,   225,   245,
    267,   292,   318,   348,   379,   414,   452,   493,   538,   587,   640,   699,   763,   832,   908,   991,
    1081,  1180,  1288,  1405,  1534,  1673,  1826,  1993,  2175,  2373,  2590,  2826,  3084,  3365,  3672,  4008,
    4373,  4772,  5208,  5683,  6202,  6767,  7385,  8059,  8794,  9597,  10472, 11428, 12471, 13609, 14851, 16206,
    17685, 19298, 21060, 22981, 25078, 27367, 29864, 32589, 35563, 38808, 42350, 46214, 50431, 55033, 60055, 65535};

// Builds the signed table: indices 0 to 127 are the steps upward and 129 to 255 their negatives,
// mirrored so that index 255 is -1 and index 254 is -2.
constexpr std::array<int16_t, 256> makeDeltas()
{
    std::array<int16_t, 256> t{};
    for (int i = 0; i < 128; ++i) {
        // Steps above 32767 wrap to negative numbers, which is harmless as samples are added
        // modulo 65536: 35563 is stored as -29973 and moves a sample to the same place.
        t[i] = static_cast<int16_t>(kDeltaLow[i]);
    }
    // The mirror loop starts at 1, since 256 - 0 would lie outside the table, so this entry has to
    // be set by hand.
    t[128] = 1;
    for (int i = 1; i < 128; ++i) {
        t[256 - i] = static_cast<int16_t>(static_cast<uint16_t>(65536 - kDeltaLow[i]));
    }
    return t;
}

constexpr std::array<int16_t, 256> kDeltas = makeDeltas();

// One slot stays empty to tell a full ring from an empty one, so at most 59 starts are queued.
constexpr int kRing = 60;
// Upper bound in bytes, 4 MiB, on the sound buffer a movie can ask for.
constexpr uint32_t kMaxAudioBuffer = 1u << 22;

void* defaultAlloc(uint32_t size)
{
    return std::malloc(size);
}

void defaultFree(void* block)
{
    std::free(block);
}

// Stands in when no show callback is installed, so showFrame can call through the pointer without
// a test.
int noShow(HostSurface*, int, int, int, int, int, int, int, int)
{
    return 0;
}

// The callbacks and objects the game installs.
struct Settings {
    MovieAllocFn allocate = defaultAlloc;
    MovieFreeFn release = defaultFree;
    MovieReadFn read = nullptr;
    HostDirectSound* sound = nullptr;
    int32_t volume = 0;
    int screenWidth = 640;
    int screenHeight = 480;
    // When 0, true-colour movies are refused and some palette changes go through black first; see
    // showFrame.
    int directPalette = 1;
    MovieShowFrameFn show = noShow;
    MoviePaletteFn palette = nullptr;
    HostDirectDraw* dd = nullptr;
    MovieAbortFn abort = nullptr;
    // Divisor in rowBytes * 4 / scale: 4 keeps the width, 3 widens it by a third.
    int scale = 4;
};
Settings g_set;

// What one movie reads and decodes into: the read buffer and position, the frames and the maps.
struct Source {
    MovieReadFn read = nullptr;
    void* context = nullptr;
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    // Set only when reserve allocated the buffer, and checked before the buffer is released.
    bool owned = false;
    uint32_t chunkLength = 0;
    uint32_t nextLength = 0;  // of the chunk after this one
    // Offset in the buffer of the next segment header; never moved past chunkLength by
    // nextSegment.
    uint32_t pos = 0;
    HostSurface* current = nullptr;
    HostSurface* previous = nullptr;
    int widthBlocks = 0;
    int heightBlocks = 0;
    // Multiplies the height of both surfaces and of the decoder's frame.
    int count = 1;
    bool trueColour = false;
    // Bytes of pixels in a row, which may be less than the pitch of the locked surface.
    int rowBytes = 0;
    int rows = 0;
    // Both maps point into the chunk buffer and are not copies; readChunk clears them because it
    // overwrites or reallocates that buffer.
    const uint8_t* updateMap = nullptr;
    size_t updateSize = 0;
    const uint8_t* decodeMap = nullptr;
    size_t decodeSize = 0;
    // The area of the last decoded frame as the show callback receives it: horizontal values in
    // bytes, vertical ones in rows.
    int updatedX = 0;
    int updatedY = 0;
    int updatedWidth = 0;
    int updatedHeight = 0;
};

struct MovieStreamRecord;

struct Player {
    bool prepared = false;
    Source src;
    int x = 0;
    int y = 0;
    // One bit for the chosen audio track; queueAudio skips segments whose mask lacks it.
    uint16_t trackMask = 1;
    // The frame timer, in microseconds.
    bool timerRunning = false;
    int64_t period = 0;
    int64_t deadline = 0;
    // The sound buffer and the ring of audio start offsets.
    HostSoundBuffer* buffer = nullptr;
    uint32_t bufferSize = 0;
    bool stereo = false;
    bool sixteen = false;
    bool compressed = false;
    uint32_t writeOffset = 0;
    // Byte length of the audio block queued last; frameSync takes it as the length of the blocks
    // around the one now due.
    uint32_t lastLength = 0;
    // Buffer offsets where queued audio blocks start. queueAudio adds at ringWrite, frameSync
    // takes from ringRead, and equal indices mean empty.
    uint32_t ring[kRing] = {};
    int ringWrite = 0;
    int ringRead = 0;
    // Set by frameSync and read by showFrame, which may then skip showing the frame.
    bool late = false;
    bool justDropped = false;
    // True while PlayMovieToEnd is paused by the abort callback, so the sound is stopped once per
    // pause.
    bool held = false;
    int shown = 0;
    int dropped = 0;
    uint8_t palette[768] = {};
};
Player g_player;

int64_t nowMicros()
{
    return static_cast<int64_t>(host_time_ms()) * 1000;
}

// Waits until the clock reaches `until`: under the stepped clock the clock is moved there.
void waitUntil(int64_t until)
{
    for (;;) {
        const int64_t now = nowMicros();
        if (now >= until) {
            return;
        }
        // Rounds up to whole milliseconds: 2500 microseconds left give 3. Rounding down could step
        // the clock by 0 and loop forever.
        const auto ms = static_cast<uint32_t>((until - now + 999) / 1000);
        if (host_clock_is_stepped()) {
            host_clock_step(ms);
        } else if (ms > 2) {
            // Sleeps short of the target and spins through the last 2 ms, as a sleep may overrun.
            host_sleep_ms(ms - 2);
        }
    }
}

// Waits out the current frame. The next deadline counts from the old one and not from now, so
// small delays do not add up; without a running timer it returns at once.
void waitFrame()
{
    if (g_player.timerRunning) {
        waitUntil(g_player.deadline);
        g_player.deadline += g_player.period;
    }
}

void startTimer(int64_t period)
{
    g_player.timerRunning = true;
    g_player.period = period;
    g_player.deadline = nowMicros() + period;
}

// Grows the read buffer to hold `need` bytes; false when no memory.
bool reserve(Source& s, uint32_t need)
{
    // A buffer that is large enough is kept. Otherwise the old one is released before the new one
    // is allocated and its contents are not carried over, so no pointer into it may be used
    // afterwards.
    if (s.buffer != nullptr && s.capacity >= need) {
        return true;
    }
    if (s.buffer != nullptr && s.owned) {
        g_set.release(s.buffer);
    }
    s.buffer = static_cast<uint8_t*>(g_set.allocate(need + 100));
    s.capacity = s.buffer != nullptr ? need + 100 : 0;
    s.owned = s.buffer != nullptr;
    return s.buffer != nullptr;
}

// Reads the next chunk's body and the header of the one after it.
int readChunk(Source& s)
{
    // A chunk header is 4 bytes, read along with the body before it, so each chunk costs one read.
    // The length is a 16-bit word, which keeps this sum far from overflow.
    const uint32_t need = s.nextLength + 4;
    if (!reserve(s, need) || s.read == nullptr || s.read(s.context, s.buffer, need) == 0) {
        return kMovieErrIo;
    }
    s.chunkLength = s.nextLength;
    s.nextLength = bytes_le16(s.buffer + s.chunkLength);
    s.pos = 0;
    s.updateMap = nullptr;
    s.decodeMap = nullptr;
    s.updateSize = 0;
    s.decodeSize = 0;
    return kMovieOk;
}

// Reads and checks the file header and the first chunk.
int openSource(Source& s)
{
    // 30 bytes are the 20-byte signature, three check words and, from offset 26, the 4-byte header
    // of the first chunk, which leaves the source in the state readChunk expects.
    if (!reserve(s, 30) || s.read == nullptr || s.read(s.context, s.buffer, 30) == 0) {
        return kMovieErrIo;
    }
    if (std::memcmp(s.buffer, kMovieSignature, 20) != 0 || bytes_le16(s.buffer + 20) != kMovieHeaderSize ||
        bytes_le16(s.buffer + 22) != kMovieVersion || bytes_le16(s.buffer + 24) != kMovieCheck) {
        return kMovieErrBadFile;
    }
    s.nextLength = bytes_le16(s.buffer + 26);
    return readChunk(s);
}

struct Segment {
    int opcode;
    int version;
    const uint8_t* payload;
    uint32_t length;
};

// The next segment of the chunk; -8 when it runs past the chunk.
int nextSegment(Source& s, Segment& seg)
{
    // A chunk has to finish with a segment that loads the next chunk or ends the movie; running
    // off its end lands here as an error.
    if (s.pos + 4 > s.chunkLength) {
        return kMovieErrBadFile;
    }
    const uint8_t* h = s.buffer + s.pos;
    seg.length = bytes_le16(h);
    seg.opcode = h[2];
    seg.version = h[3];
    // The length excludes the 4 header bytes. Checking it here lets the handlers test only against
    // seg.length, and pos stays put on failure.
    if (s.pos + 4 + seg.length > s.chunkLength) {
        return kMovieErrBadFile;
    }
    seg.payload = h + 4;
    s.pos += 4 + seg.length;
    return kMovieOk;
}

// Clearing the pointers matters: decodeVideo and showFrame test `current` for null to learn
// whether there are buffers.
void releaseSurfaces(Source& s)
{
    host_surface_release(s.current);
    host_surface_release(s.previous);
    s.current = nullptr;
    s.previous = nullptr;
}

// Makes one system-memory surface from the geometry in `s`: 5-5-5 RGB for true colour, otherwise
// 8-bit palettized. `rows` already includes the buffer count.
bool makeSurface(const Source& s, HostSurface** out)
{
    HostSurfaceDesc d{};
    d.flags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
    d.caps = kCapsOffscreen | kCapsSystemMemory;
    d.width = s.widthBlocks * 8;
    d.height = s.rows;
    d.format = s.trueColour ? HostPixelFormat{kPfRgb, 16, 0x7C00, 0x03E0, 0x001F, 0}
                            : HostPixelFormat{kPfRgb | kPfPalette8, 8, 0, 0, 0, 0};
    return host_ddraw_create_surface(g_set.dd, &d, out) == kHostOk;
}

// Leaves either both surfaces or neither, since decoding needs the pair.
int createSurfaces(Source& s)
{
    if (!makeSurface(s, &s.current) || !makeSurface(s, &s.previous)) {
        releaseSurfaces(s);
        return kMovieErrVideo;
    }
    return kMovieOk;
}

// The geometry of a video-buffers segment, checked; the surfaces are made by the caller.
int readGeometry(Source& s, const Segment& seg)
{
    // Each version adds a word: version 1 the buffer count, version 2 the true-colour flag. A
    // missing word is read as 1 and false.
    if (seg.length < 4 || (seg.version >= 1 && seg.length < 6) || (seg.version >= 2 && seg.length < 8)) {
        return kMovieErrBadFile;
    }
    const int w = bytes_le16(seg.payload);
    const int h = bytes_le16(seg.payload + 2);
    const int count = seg.version >= 1 ? bytes_le16(seg.payload + 4) : 1;
    const bool trueColour = seg.version >= 2 && bytes_le16(seg.payload + 6) != 0;
    // Limits each side to 256 blocks, or 2048 pixels. The product is taken in 64 bits because two
    // 16-bit values can overflow an int.
    if (w == 0 || h == 0 || count == 0 || w > 256 || static_cast<int64_t>(h) * count > 256) {
        return kMovieErrBadFile;
    }
    // Released only once the segment has passed its checks, so a bad one leaves the old surfaces
    // and geometry in place.
    releaseSurfaces(s);
    s.widthBlocks = w;
    s.heightBlocks = h;
    s.count = count;
    s.trueColour = trueColour;
    // For example, 80 by 60 blocks, count 1, in true colour give 1280 bytes a row and 480 rows.
    s.rowBytes = w * 8 * (trueColour ? 2 : 1);
    s.rows = h * count * 8;
    return kMovieOk;
}

// Decodes one video segment into `current`, with `previous` as the reference frame. The payload
// opens with 14 bytes holding the area in blocks and a flag word; the rest is the format's data.
// The maps must have arrived earlier in the same chunk.
int decodeVideo(Source& s, const Segment& seg)
{
    if (s.current == nullptr || seg.length < 14) {
        return kMovieErrBadFile;
    }
    const uint8_t* p = seg.payload;
    const MveArea area{bytes_le16(p + 4), bytes_le16(p + 6), bytes_le16(p + 8), bytes_le16(p + 10)};
    // Swapping before the locks turns the last decoded frame into the reference and the older one
    // into the target. With the bit clear, decoding goes on over the current frame.
    if ((bytes_le16(p + 12) & 1) != 0) {
        std::swap(s.current, s.previous);
    }
    HostSurfaceDesc cur{};
    HostSurfaceDesc prev{};
    if (host_surface_lock(s.current, &cur) != kHostOk) {
        return kMovieErrSurfaceLost;
    }
    if (host_surface_lock(s.previous, &prev) != kHostOk) {
        host_surface_unlock(s.current);
        return kMovieErrSurfaceLost;
    }
    const MveFrames frames{static_cast<uint8_t*>(cur.pixels), static_cast<uint8_t*>(prev.pixels), cur.pitch,
                           s.widthBlocks, s.heightBlocks * s.count, s.trueColour ? 2 : 1};
    int r = kMveDecodeBad;
    // MveFrames carries a single pitch for both frames, so surfaces with different pitches cannot
    // be decoded.
    if (cur.pitch == prev.pitch) {
        const uint8_t* data = p + 14;
        const size_t size = seg.length - 14;
        if (seg.opcode == 6) {
            r = mveDecodeFormat0(frames, area, data, size);
        } else if (seg.opcode == 16) {
            r = s.updateMap == nullptr || s.decodeMap == nullptr
                    ? kMveDecodeBad
                    : mveDecodeFormat1(frames, area, s.updateMap, s.updateSize, s.decodeMap, s.decodeSize, data, size);
        } else {
            r = s.decodeMap == nullptr ? kMveDecodeBad
                                       : mveDecodeFormat2(frames, area, s.decodeMap, s.decodeSize, data, size);
        }
    }
    host_surface_unlock(s.previous);
    host_surface_unlock(s.current);
    // The updated area is recorded only after a successful decode, so a failed segment leaves the
    // earlier one.
    if (r != kMveDecodeOk) {
        return kMovieErrBadFile;
    }
    const int px = s.trueColour ? 2 : 1;
    s.updatedX = area.x * 8 * px;
    s.updatedY = area.y * 8;
    s.updatedWidth = area.width * 8 * px;
    s.updatedHeight = area.height * 8;
    return kMovieOk;
}

// ---- Audio ----------------------------------------------------------------------------------

void releaseSound()
{
    if (g_player.buffer != nullptr) {
        host_dsb_stop(g_player.buffer);
        host_dsb_release(g_player.buffer);
        g_player.buffer = nullptr;
    }
}

int createSound(const Segment& seg)
{
    // Without a sound object the movie plays silently: the buffer stays null and queueAudio
    // ignores its segments.
    if (g_set.sound == nullptr) {
        return kMovieOk;
    }
    if (seg.length < (seg.version >= 1 ? 10u : 8u)) {
        return kMovieErrBadFile;
    }
    const uint16_t flags = bytes_le16(seg.payload + 2);
    const uint32_t rate = bytes_le16(seg.payload + 4);
    const uint32_t length = seg.version >= 1 ? bytes_le32(seg.payload + 6) : bytes_le16(seg.payload + 6);
    // Half as much again as asked for, rounded down to a multiple of 4 so that it holds whole
    // 16-bit stereo frames: 22050 gives 33075, then 33072.
    const uint32_t size = (length + length / 2) & ~3u;
    if (rate == 0 || size == 0 || size > kMaxAudioBuffer) {
        return kMovieErrBadFile;
    }
    // Lets the current frame run to its deadline before the old buffer is cut off.
    waitFrame();
    releaseSound();
    g_player.stereo = (flags & 1) != 0;
    g_player.sixteen = (flags & 2) != 0;
    g_player.compressed = seg.version >= 1 && (flags & 4) != 0;
    if (g_player.compressed) {
        // Compressed audio decodes to 16-bit samples whatever the flag for sample size says.
        g_player.sixteen = true;
    }
    const uint16_t channels = g_player.stereo ? 2 : 1;
    const uint16_t bytes = g_player.sixteen ? 2 : 1;
    HostWaveFormat format{1, channels, rate, rate * channels * bytes, static_cast<uint16_t>(channels * bytes),
                          static_cast<uint16_t>(bytes * 8), 0};
    HostBufferDesc desc{20, HOST_DSBCAPS_CTRLVOLUME | HOST_DSBCAPS_CTRLPAN | HOST_DSBCAPS_CTRLFREQUENCY, size, 0,
                        &format};
    if (host_ds_create_buffer(g_set.sound, &desc, &g_player.buffer) != HOST_DS_OK) {
        g_player.buffer = nullptr;
        return kMovieErrSound;
    }
    host_dsb_set_volume(g_player.buffer, g_set.volume);
    host_dsb_set_pan(g_player.buffer, 0);
    g_player.bufferSize = size;
    // The offsets and the ring refer to positions in the old buffer, so they start over with the
    // new one.
    g_player.writeOffset = 0;
    g_player.lastLength = 0;
    g_player.ringWrite = 0;
    g_player.ringRead = 0;
    return kMovieOk;
}

// Writes `length` bytes of a segment's audio into the two pieces of a lock.
struct AudioFill {
    // A lock on a circular buffer may come back in two pieces. `in`, `out` and `sample` carry over
    // from one fill call to the next, so the second piece continues where the first stopped.
    const uint8_t* data;
    int opcode;
    int channels;
    int16_t sample[2];
    size_t in = 0;
    uint32_t out = 0;  // samples written so far (compressed)

    void fill(uint8_t* dst, uint32_t bytes)
    {
        if (opcode == 9) {
            // Silence is 0 for signed 16-bit samples but the midpoint 0x80 for unsigned 8-bit
            // ones.
            std::memset(dst, g_player.sixteen ? 0 : 0x80, bytes);
            return;
        }
        if (!g_player.compressed) {
            std::memcpy(dst, data + in, bytes);
            in += bytes;
            return;
        }
        for (uint32_t i = 0; i + 2 <= bytes; i += 2, ++out) {
            const int ch = static_cast<int>(out % channels);
            // The first sample of each channel is written as given; each later one adds a table
            // step to the last sample of its own channel. In mono, a start of 100 and the bytes 44
            // and 255 give 100, 147 and 146.
            if (out >= static_cast<uint32_t>(channels)) {
                sample[ch] = static_cast<int16_t>(static_cast<uint16_t>(sample[ch]) +
                                                  static_cast<uint16_t>(kDeltas[data[in++]]));
            }
            bytes_put_le16(dst + i, static_cast<uint16_t>(sample[ch]));
        }
    }
};

// Appends one audio block at writeOffset and records its start for frameSync. Opcode 8 carries
// data, opcode 9 only a length of silence; segments for other tracks are passed over.
int queueAudio(const Segment& seg)
{
    if (g_player.buffer == nullptr) {
        return kMovieOk;
    }
    if (seg.length < 6) {
        return kMovieErrBadFile;
    }
    const uint16_t mask = bytes_le16(seg.payload + 2);
    const uint32_t length = bytes_le16(seg.payload + 4);
    if ((mask & g_player.trackMask) == 0) {
        return kMovieOk;
    }
    const int channels = g_player.stereo ? 2 : 1;
    AudioFill fill{seg.payload + 6, seg.opcode, channels, {0, 0}};
    // A block as long as the buffer would bring writeOffset back to where it was, which inRange
    // reads as nothing queued.
    if (length >= g_player.bufferSize) {
        return kMovieErrBadFile;
    }
    if (seg.opcode == 8) {
        const uint32_t data = seg.length - 6;
        if (g_player.compressed) {
            // The data holds a 16-bit start value per channel and one byte for each further
            // sample. In stereo, a length of 16 means 8 samples and needs 4 + 6 = 10 bytes. The
            // test for too few samples comes first, so the unsigned subtraction cannot wrap.
            const uint32_t samples = length / 2;
            if ((length & 1) != 0 || samples < static_cast<uint32_t>(channels) ||
                data < static_cast<uint32_t>(channels) * 2 + (samples - channels)) {
                return kMovieErrBadFile;
            }
            for (int c = 0; c < channels; ++c) {
                fill.sample[c] = static_cast<int16_t>(bytes_le16(fill.data + c * 2));
            }
            // Steps over the start values, so that fill reads the deltas from here.
            fill.in = static_cast<size_t>(channels) * 2;
        } else if (data < length) {
            return kMovieErrBadFile;
        }
    }
    if ((g_player.ringWrite + 1) % kRing == g_player.ringRead) {
        return kMovieOk;  // ring full: dropped
    }
    void* a = nullptr;
    void* b = nullptr;
    uint32_t an = 0;
    uint32_t bn = 0;
    if (length > 0 && host_dsb_lock(g_player.buffer, g_player.writeOffset, length, &a, &an, &b, &bn, 0) == HOST_DS_OK) {
        fill.fill(static_cast<uint8_t*>(a), an);
        if (b != nullptr) {
            fill.fill(static_cast<uint8_t*>(b), bn);
        }
        host_dsb_unlock(g_player.buffer, a, an, b, bn);
    }
    // The start is recorded even for an empty block, which keeps one ring entry per accepted
    // segment.
    g_player.ring[g_player.ringWrite] = g_player.writeOffset;
    g_player.ringWrite = (g_player.ringWrite + 1) % kRing;
    // With a buffer of 1200 bytes, 300 bytes written at offset 1000 fill 200 at the end and 100 at
    // the front, and the next block starts at 100.
    g_player.writeOffset = (g_player.writeOffset + length) % g_player.bufferSize;
    g_player.lastLength = length;
    return kMovieOk;
}

// True when `v` lies in the circular range [from, to) of the buffer.
bool inRange(uint32_t v, uint32_t from, uint32_t to)
{
    // A range that wraps, such as 900 to 200, holds 950 and 100 but not 200. Equal ends make an
    // empty range.
    return from <= to ? (v >= from && v < to) : (v >= from || v < to);
}

// Paces the movie and ties it to the sound. It waits for the frame's time, judges whether the
// frame is late, then starts, waits for or stops playback by comparing the play position with the
// queued blocks, and finally moves to the next ring entry.
void frameSync()
{
    const int64_t p = g_player.period;
    if (g_player.timerRunning) {
        // Waits a quarter period past the deadline, so a frame on time already shows that much
        // lateness. With a 100 ms period the wait ends at 25 ms, and the frame counts as late
        // beyond 75 ms.
        waitUntil(g_player.deadline + p / 4);
        const int64_t lateness = nowMicros() - g_player.deadline;
        g_player.deadline += p;
        // The frame after a dropped one is not marked late, so a slow machine still shows some
        // frames.
        g_player.late = lateness > p / 4 + p / 2 && !g_player.justDropped;
    }
    g_player.justDropped = false;
    HostSoundBuffer* buf = g_player.buffer;
    if (buf == nullptr || g_player.bufferSize == 0) {
        return;
    }
    const uint32_t size = g_player.bufferSize;
    const uint32_t start = g_player.ring[g_player.ringRead];
    uint32_t status = 0;
    uint32_t play = 0;
    uint32_t write = 0;
    host_dsb_get_status(buf, &status);
    host_dsb_get_current_position(buf, &play, &write);
    bool playing = (status & HOST_DSBSTATUS_PLAYING) != 0;
    if (playing && !host_clock_is_stepped()) {
        // The audio of the frame now due has not started yet: wait for it, a frame at most.
        const int64_t limit = nowMicros() + 2 * p + 2000;
        bool waited = false;
        // True while the play position has yet to pass the point one block before `start`. Adding
        // `size` first keeps the unsigned subtraction from going below 0.
        while (inRange((start + size - g_player.lastLength % size) % size, play, g_player.writeOffset) &&
               nowMicros() < limit) {
            waited = true;
            host_sleep_ms(1);
            host_dsb_get_current_position(buf, &play, &write);
        }
        if (waited) {
            // The picture follows the sound: after a wait, the next deadline is set from the
            // present moment.
            g_player.deadline = nowMicros() + 5 * p / 4;
        }
    }
    // Starts playback at the due block if it is still ahead of the play position and queued.
    // Looping is needed because the buffer is reused in a circle.
    if (!playing && inRange(start, play, g_player.writeOffset)) {
        host_dsb_set_current_position(buf, start);
        host_dsb_play(buf, HOST_DSBPLAY_LOOPING);
        playing = true;
        if (g_player.timerRunning) {
            // Counts the period from the moment the sound starts, so both run from the same point.
            startTimer(p);
        }
    } else if (playing && !inRange((start + g_player.lastLength) % size, (play + size - size / 2) % size,
                                   g_player.writeOffset)) {
        host_dsb_stop(buf);
    }
    // An empty ring leaves the index where it is, so it cannot overtake ringWrite.
    if (g_player.ringRead != g_player.ringWrite) {
        g_player.ringRead = (g_player.ringRead + 1) % kRing;
    }
}

// ---- Palettes -------------------------------------------------------------------------------

void applyPalette(int first, int count)
{
    if (count > 0 && g_set.palette != nullptr && !g_player.src.trueColour) {
        g_set.palette(g_player.palette, first, count);
    }
}

int paletteSegment(const Segment& seg)
{
    if (seg.length < 4) {
        return kMovieErrBadFile;
    }
    const uint32_t first = bytes_le16(seg.payload);
    const uint32_t count = bytes_le16(seg.payload + 2);
    // Both values come from 16-bit words, so the 32-bit sums cannot wrap before they are compared.
    if (first + count > 256 || seg.length < 4 + count * 3) {
        return kMovieErrBadFile;
    }
    std::memcpy(g_player.palette + first * 3, seg.payload + 4, count * 3);
    return kMovieOk;
}

// Reads 32 mask bytes, one for each 8 entries, lowest bit first, each followed by 3 bytes per set
// bit. In group 2, a mask of 0x05 sets entries 16 and 18 and takes 7 bytes in all. Entries stored
// before the data runs short stay changed.
int packedPalette(const Segment& seg)
{
    uint32_t at = 0;
    for (int g = 0; g < 32; ++g) {
        if (at >= seg.length) {
            return kMovieErrBadFile;
        }
        const uint8_t mask = seg.payload[at++];
        for (int b = 0; b < 8; ++b) {
            if (((mask >> b) & 1) != 0) {
                if (at + 3 > seg.length) {
                    return kMovieErrBadFile;
                }
                std::memcpy(g_player.palette + (g * 8 + b) * 3, seg.payload + at, 3);
                at += 3;
            }
        }
    }
    return kMovieOk;
}

// A ramp of one row or column has no step: its values are 0.
int rampValue(int i, int n)
{
    // Spreads i over 0 to 63 with both ends included: step 3 of 8 gives 3 * 63 / 7 = 27.
    return n > 1 ? i * 63 / (n - 1) : 0;
}

// Computes up to two colour blocks from three bytes each: first entry, rows and columns. Rows
// raise the first component in the first block and the second component in the other; columns
// raise the third in both.
int rampSegment(const Segment& seg)
{
    if (seg.length < 6) {
        return kMovieErrBadFile;
    }
    for (int ramp = 0; ramp < 2; ++ramp) {
        const int first = seg.payload[ramp * 3];
        const int rows = seg.payload[ramp * 3 + 1];
        const int cols = seg.payload[ramp * 3 + 2];
        // A block with no rows or columns is left out, not an error.
        if (rows == 0 || cols == 0) {
            continue;
        }
        if (first + rows * cols > 256) {
            return kMovieErrBadFile;
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                uint8_t* e = g_player.palette + (first + r * cols + c) * 3;
                const auto row = static_cast<uint8_t>(rampValue(r, rows));
                e[0] = ramp == 0 ? row : 0;
                e[1] = ramp == 0 ? 0 : row;
                // Scaled to five eighths, so the third component peaks at 63 * 5 / 8 = 39.
                e[2] = static_cast<uint8_t>(rampValue(c, cols) * 5 / 8);
            }
        }
    }
    return kMovieOk;
}

// ---- Show frame -----------------------------------------------------------------------------

int showFrame(const Segment& seg)
{
    if (seg.length < 4 || (seg.version >= 1 && seg.length < 6)) {
        return kMovieErrBadFile;
    }
    Source& s = g_player.src;
    const int first = bytes_le16(seg.payload);
    const int count = bytes_le16(seg.payload + 2);
    const int flags = seg.version >= 1 ? bytes_le16(seg.payload + 4) : 0;
    if (first + count > 256) {
        return kMovieErrBadFile;
    }
    // Counts dropped frames and those with a nonzero flags word too.
    ++g_player.shown;
    // The range goes black before the picture is shown and gets its colours afterwards, so the old
    // picture is not seen in the new palette. A chunk with an update map skips this.
    const bool blackFirst = count > 0 && s.updateMap == nullptr && g_set.directPalette == 0;
    if (blackFirst) {
        uint8_t black[768] = {};
        if (g_set.palette != nullptr && !s.trueColour) {
            g_set.palette(black, first, count);
        }
    } else {
        applyPalette(first, count);
    }
    // A late frame that brings palette entries is still shown; only frames without them are
    // dropped.
    if (g_player.late && count == 0) {
        ++g_player.dropped;
        g_player.justDropped = true;
    } else if (s.current != nullptr) {
        // Width in bytes after scaling, cut to 12 more than a multiple of 16: 320 gives 308, 304,
        // then 316.
        const int shownWidth = (((s.rowBytes * 4 / g_set.scale) - 12) & ~15) + 12;
        int x = g_player.x;
        int y = g_player.y;
        if (x < 0) {
            // A negative x centres the movie. With a width of 316 on a 640 screen, x is 162 and is
            // then rounded down to 160. In true colour this x is a byte offset, hence the factor
            // of 2.
            x = s.trueColour ? (g_set.screenWidth - shownWidth / 2) / 2 * 2 : (g_set.screenWidth - shownWidth) / 2;
        }
        if (y < 0) {
            y = (g_set.screenHeight - s.rows) / 2;
        }
        x &= ~3;
        if (flags == 0) {
            const bool stretch = g_set.scale == 3;
            // When widened, source columns no longer match screen columns, so the full width is
            // passed and only the rows are limited to the updated area.
            const int r = g_set.show(s.current, s.rowBytes, s.rows, stretch ? 0 : s.updatedX, s.updatedY,
                                     stretch ? shownWidth : s.updatedWidth, s.updatedHeight, x, y);
            (void)r;
        }
    }
    if (blackFirst) {
        applyPalette(first, count);
    }
    return kMovieOk;
}

int videoBuffers(const Segment& seg)
{
    Source& s = g_player.src;
    int r = readGeometry(s, seg);
    if (r != kMovieOk) {
        return r;
    }
    // These tests follow readGeometry, which has released the old surfaces, so a refused movie is
    // left with none.
    if (s.trueColour && g_set.directPalette == 0) {
        return kMovieErrScreen;
    }
    const int shownWidth = ((s.rowBytes * 4 / g_set.scale) & ~15) / (s.trueColour ? 2 : 1);
    // A negative position means centred and counts as 0 here, so only the size has to fit.
    if (shownWidth + std::max(g_player.x, 0) > g_set.screenWidth ||
        s.rows + std::max(g_player.y, 0) > g_set.screenHeight) {
        return kMovieErrScreen;
    }
    return createSurfaces(s);
}

int timerSegment(const Segment& seg)
{
    if (seg.length < 6) {
        return kMovieErrBadFile;
    }
    const int64_t rate = bytes_le32(seg.payload);
    const int64_t ticks = bytes_le16(seg.payload + 4);
    // Frame period in microseconds, with half a microsecond added per tick: a rate of 8341 and 8
    // ticks give 66728 + 4 = 66732. The 64-bit product cannot overflow, and periods over 10
    // seconds are refused.
    const int64_t period = rate * ticks + ticks / 2;
    if (period <= 0 || period > 10'000'000) {
        return kMovieErrBadFile;
    }
    // Repeating the same period keeps the running deadline; a restart would shift the rhythm.
    if (g_player.timerRunning && g_player.period == period) {
        return kMovieOk;
    }
    waitFrame();
    startTimer(period);
    return kMovieOk;
}

// One segment of the global movie; 1 when the step ends here (show frame).
int runSegment(const Segment& seg)
{
    Source& s = g_player.src;
    switch (seg.opcode) {
    case 0:
        return kMovieEnd;
    case 1:
        // Overwrites the buffer that seg.payload points into, so the segment must not be used
        // after this.
        return readChunk(s);
    case 2:
        return timerSegment(seg);
    case 3:
        return createSound(seg);
    case 4:
        frameSync();
        return kMovieOk;
    case 5:
        return videoBuffers(seg);
    case 6:
    case 16:
        return decodeVideo(s, seg);
    case 17:
        return seg.version < 3 ? kMovieErrBadFile : decodeVideo(s, seg);
    case 7: {
        const int r = showFrame(seg);
        return r == kMovieOk ? 1 : r;
    }
    case 8:
    case 9:
        return queueAudio(seg);
    case 11:
        return s.trueColour ? kMovieOk : rampSegment(seg);
    case 12:
        return s.trueColour ? kMovieOk : paletteSegment(seg);
    case 13:
        return s.trueColour ? kMovieOk : packedPalette(seg);
    case 14:
        // Kept by pointer for the video segments that follow in this chunk.
        s.updateMap = seg.payload;
        s.updateSize = seg.length;
        return kMovieOk;
    case 15:
        s.decodeMap = seg.payload;
        s.decodeSize = seg.length;
        return kMovieOk;
    default:  // 10 and anything newer
        return kMovieOk;
    }
}

}  // namespace

// ---- Setters ----------------------------------------------------------------------------------

void SetMovieMemoryFunctions(MovieAllocFn allocate, MovieFreeFn release)
{
    g_set.allocate = allocate != nullptr ? allocate : defaultAlloc;
    g_set.release = release != nullptr ? release : defaultFree;
}

// Copied into the source by PrepMovie, so a change takes effect with the next movie.
void SetMovieReadFunction(MovieReadFn read)
{
    g_set.read = read;
}

void SetMovieSoundObject(HostDirectSound* sound)
{
    g_set.sound = sound;
}

// Applies at once to a playing movie and is kept for sound buffers created later.
void SetMovieVolume(int32_t volume)
{
    g_set.volume = volume;
    if (g_player.buffer != nullptr) {
        host_dsb_set_volume(g_player.buffer, volume);
    }
}

void SetMovieScreen(int width, int height, int pitch, int bankA, int bankB, int bankC, int bankD, int bankE,
                    int directPalette)
{
    (void)pitch;
    (void)bankA;
    (void)bankB;
    (void)bankC;
    (void)bankD;
    (void)bankE;
    g_set.screenWidth = width;
    g_set.screenHeight = height;
    g_set.directPalette = directPalette;
}

void SetMovieShowFrameFunction(MovieShowFrameFn show)
{
    g_set.show = show != nullptr ? show : noShow;
}

// With null, palette changes are still stored and can be read through GetMoviePalette.
void SetMoviePaletteFunction(MoviePaletteFn palette)
{
    g_set.palette = palette;
}

void SetMovieDirectDraw(HostDirectDraw* dd)
{
    g_set.dd = dd;
}

// Called by PlayMovieToEnd after each step: 0 goes on, -1 pauses, and other values end the movie
// and become its result. StepMovie does not call it.
void SetMovieAbortFunction(MovieAbortFn abort)
{
    g_set.abort = abort;
}

void SetMovieScaleMode(int mode)
{
    g_set.scale = mode == 3 ? 3 : 4;
}

// ---- The movie ----------------------------------------------------------------------------------

int PrepMovie(void* context, int x, int y, int track)
{
    if (g_set.dd == nullptr) {
        return kMovieErrNoDirectDraw;
    }
    // Ends a movie still running but keeps its read buffer, which reserve uses again if it is
    // large enough.
    StopMovie();
    Source& s = g_player.src;
    // A movie is palette-based until its own buffer set-up says otherwise, whatever the last was.
    s.trueColour = false;
    s.read = g_set.read;
    s.context = context;
    const int r = openSource(s);
    if (r != kMovieOk) {
        return r;
    }
    g_player.x = x;
    g_player.y = y;
    // The track number wraps at 16; track 2 gives the mask 4.
    g_player.trackMask = static_cast<uint16_t>(1u << (track & 15));
    g_player.timerRunning = false;
    g_player.late = false;
    g_player.justDropped = false;
    g_player.held = false;
    g_player.shown = 0;
    g_player.dropped = 0;
    g_player.prepared = true;
    return kMovieOk;
}

int StepMovie()
{
    if (!g_player.prepared) {
        return kMovieErrNotPrepared;
    }
    g_player.held = false;
    for (;;) {
        Segment seg{};
        int r = nextSegment(g_player.src, seg);
        if (r == kMovieOk) {
            r = runSegment(seg);
        }
        if (r == 1) {
            return kMovieOk;
        }
        // The end of the movie comes through here as well, so a further call reports that no movie
        // is prepared.
        if (r != kMovieOk) {
            StopMovie();
            return r;
        }
    }
}

int PlayMovieToEnd(void* context, int x, int y, int track)
{
    int r = PrepMovie(context, x, y, track);
    if (r != kMovieOk) {
        return r;
    }
    for (;;) {
        r = StepMovie();
        if (r != kMovieOk) {
            break;
        }
        int a = g_set.abort != nullptr ? g_set.abort() : 0;
        while (a == -1) {
            // Stops the sound only on the first pass of a pause; frameSync can start it again once
            // steps resume.
            if (!g_player.held && g_player.buffer != nullptr) {
                host_dsb_stop(g_player.buffer);
            }
            g_player.held = true;
            // With the timer running, this polls once per frame and moves the deadline along, so
            // the pause does not count as lateness.
            waitFrame();
            a = g_set.abort();
        }
        if (a != 0) {
            r = a;
            break;
        }
    }
    StopMovie();
    // A normal end is reported as success, while errors and the abort value pass through
    // unchanged.
    return r == kMovieEnd ? kMovieOk : r;
}

// Gives the last frame its full time, then stops the sound. The read buffer and surfaces stay for
// the next movie until FreeMovieMemory; a repeated call does nothing.
void StopMovie()
{
    if (!g_player.prepared) {
        return;
    }
    waitFrame();
    g_player.timerRunning = false;
    releaseSound();
    g_player.prepared = false;
}

void FreeMovieMemory()
{
    StopMovie();
    Source& s = g_player.src;
    if (s.owned && s.buffer != nullptr) {
        g_set.release(s.buffer);
    }
    s.buffer = nullptr;
    s.capacity = 0;
    s.owned = false;
    releaseSurfaces(s);
}

// Counts since the last successful PrepMovie, still readable after the movie stops; either pointer
// may be null.
void GetMovieFrameCounts(int* shown, int* dropped)
{
    if (shown != nullptr) {
        *shown = g_player.shown;
    }
    if (dropped != nullptr) {
        *dropped = g_player.dropped;
    }
}

const char* MovieErrorText(int code)
{
    // Folds the open ends into one case each: 7 becomes 2, and -40 becomes -13, which falls to the
    // default.
    switch (code > 1 ? 2 : code < -12 ? -13 : code) {
    case 2:
        return "Movie aborted with special code";
    case 1:
        return "Movie aborted";
    case 0:
    case -1:
        return "Movie completed normally";
    case -2:
        return "File I/O error or Unable to allocate I/O buffers";
    case -3:
        return "Unable to create timer";
    case -4:
        return "Unable to allocate sound buffers";
    case -5:
        return "Unable to allocate video buffers";
    case -6:
        return "Insufficient screen resolution for movie";
    case -7:
        return "Unable to setup graphics mode used by movie";
    case -8:
        return "Invalid movie file";
    case -9:
        return "Incorrect screen color mode";
    case -10:
        return "StepMovie() without PrepMovie()";
    case -11:
        return "Unable to initialize DirectDraw";
    case -12:
        return "DirectDraw Surface Lost";
    default:
        return "Unknown movie error code";
    }
}

// Points at the live palette of 256 entries of 3 bytes, which later segments change in place.
const uint8_t* GetMoviePalette()
{
    return g_player.palette;
}

const int16_t* movieAudioDeltas()
{
    return kDeltas.data();
}

// ---- Streams ------------------------------------------------------------------------------------

struct MovieStream {
    Source src;
    MovieSegmentFn other;
};

MovieStream* OpenMovieStream(MovieReadFn read, void* context, MovieSegmentFn other)
{
    if (g_set.dd == nullptr || read == nullptr) {
        return nullptr;
    }
    void* memory = g_set.allocate(sizeof(MovieStream));
    if (memory == nullptr) {
        return nullptr;
    }
    // The memory comes from the installed allocator, so the object is built in place and
    // CloseMovieStream has to call the destructor itself.
    auto* stream = new (memory) MovieStream{};
    stream->src.read = read;
    stream->src.context = context;
    stream->other = other;
    if (openSource(stream->src) != kMovieOk) {
        // Also releases a read buffer allocated before the header check failed.
        CloseMovieStream(stream);
        return nullptr;
    }
    return stream;
}

// Runs segments up to the next show-frame segment and returns the current surface. The stream
// still owns it, and a later step may swap, rewrite or release it, so use it before stepping
// again.
int StepMovieStream(MovieStream* stream, HostSurface** surface, int* rowBytes, int* rows)
{
    if (stream == nullptr) {
        return kMovieErrNotPrepared;
    }
    Source& s = stream->src;
    for (;;) {
        Segment seg{};
        if (nextSegment(s, seg) != kMovieOk) {
            return kMovieErrIo;
        }
        int r = kMovieOk;
        switch (seg.opcode) {
        case 0:
            return kMovieEnd;
        case 1:
            r = readChunk(s);
            break;
        case 5:
            r = readGeometry(s, seg);
            // Streams accept only single-buffer 8-bit video. The old surfaces are already gone
            // when this fails.
            if (r == kMovieOk && (s.count != 1 || s.trueColour)) {
                r = kMovieErrVideo;
            }
            if (r == kMovieOk) {
                r = createSurfaces(s);
            }
            break;
        case 7:
            if (seg.version >= 1 && (seg.length < 6 || bytes_le16(seg.payload + 4) != 0)) {
                return kMovieErrBadFile;
            }
            if (s.current == nullptr) {
                return kMovieErrBadFile;
            }
            *surface = s.current;
            *rowBytes = s.rowBytes;
            *rows = s.rows;
            return kMovieOk;
        case 15:
            s.decodeMap = seg.payload;
            s.decodeSize = seg.length;
            break;
        case 17:
            r = seg.version < 3 || s.trueColour ? kMovieErrBadFile : decodeVideo(s, seg);
            break;
        default:
            // Opcodes not handled above go to the caller's function; a result other than kMovieOk
            // ends the step and is returned. The segment has been consumed by then, so the next
            // step goes on after it.
            if (stream->other != nullptr) {
                r = stream->other(seg.opcode, seg.version, seg.payload, static_cast<int>(seg.length));
            }
            break;
        }
        if (r != kMovieOk) {
            return r;
        }
    }
}

void CloseMovieStream(MovieStream* stream)
{
    if (stream == nullptr) {
        return;
    }
    Source& s = stream->src;
    if (s.owned && s.buffer != nullptr) {
        g_set.release(s.buffer);
    }
    releaseSurfaces(s);
    // The buffer and surfaces are reached through the object, so they go first, then the object,
    // then its memory.
    stream->~MovieStream();
    g_set.release(stream);
}
