/*
 * Plays sampled sounds through DirectSound-style buffers. A memory sound keeps its whole data in
 * its buffer, while a stream keeps a ring of blockCount * blockSize bytes that is refilled from an
 * open file behind the play cursor. The usual order is soundInit, soundAllocate, any per-sound
 * settings, soundLoad or soundSetData, then soundPlay. After that soundContinueAll has to run
 * regularly, because it refills the streams, notices ends and frees finished sounds. The sounds
 * hang on one linked list under one recursive lock, and status codes pass through result(), which
 * remembers the latest.
 */
#include "game/sound/sound.h"

#include "game/sound/sound_fade.h"
#include "host/host_audio.h"
#include "zwk/debug.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Stated as the size in each buffer description built here; it is a fixed number, not sizeof
// HostBufferDesc.
constexpr uint32_t kDescSize = 20;
// One entry per 32 volume steps: the largest volume gives 32767 / 32 = 1023, the last index.
constexpr int kTableSize = 1024;
constexpr int32_t kMaxVolume = 32767;

// soundErrorText indexes this directly by code, so the order must match the SOUND_ codes and there
// must be an entry for each value from 0 up to SOUND_ERROR.
constexpr const char* kErrorTexts[] = {
    "sound: No error",
    "sound: SOS driver not loaded",
    "sound: SOS invalid pointer",
    "sound: SOS detect initialized",
    "sound: SOS fail on file open",
    "sound: SOS memory fail",
    "sound: SOS invalid driver ID",
    "sound: SOS no driver found",
    "sound: SOS detection failure",
    "sound: SOS driver loaded",
    "sound: SOS invalid handle",
    "sound: SOS no handles",
    "sound: SOS paused",
    "sound: SOS not paused",
    "sound: SOS invalid data",
    "sound: SOS drv file fail",
    "sound: SOS invalid port",
    "sound: SOS invalid IRQ",
    "sound: SOS invalid DMA",
    "sound: SOS invalid DMA IRQ",
    "sound: no device",
    "sound: not initialized",
    "sound: no sound",
    "sound: function not supported",
    "sound: no buffers available",
    "sound: file not found",
    "sound: already playing",
    "sound: not playing",
    "sound: already paused",
    "sound: not paused",
    "sound: invalid handle",
    "sound: no memory available",
    "sound: unknown error",
};

struct ErrorName {
    int code;
    const char* name;
};

// Used for debug output only; callers get SOUND_ codes, not these.
constexpr ErrorName kDeviceErrors[] = {
    {HOST_DSERR_ALLOCATED, "DSERR_ALLOCATED"},       {HOST_DSERR_BADFORMAT, "DSERR_BADFORMAT"},
    {HOST_DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM"}, {HOST_DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY"},
    {HOST_DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},   {HOST_DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED"},
};

// Recursive because public functions call one another with the lock held: soundResume calls
// soundPlay, which may call soundRewind, which reaches soundSetData. Callbacks also run under it
// and may call back in on the same thread.
std::recursive_mutex g_mutex;

bool g_initialised = false;
int g_rate = 0;
int g_blockCount = 0;
int g_blockSize = 0;
// Written only by result(), and read back by soundGetLastError and by soundErrorText(-1).
int g_lastError = 0;
// Head of the doubly linked list, newest sound first; the head's prev is null.
Sound* g_sounds = nullptr;
HostDirectSound* g_ds = nullptr;
HostSoundBuffer* g_primary = nullptr;
// Optional: while it is null, soundLoad opens names as given.
SoundNameMapper g_mapper = nullptr;
// Attenuation by volume / 32, rising to 0 at the top. Before soundFillVolumeTable runs it holds
// zeros, which mean no attenuation at any volume.
int32_t g_volumeTable[kTableSize] = {};

// Holds the lock for a scope, so the many early returns release it. Copying is forbidden because a
// copy would unlock a second time.
class Guard {
public:
    Guard() { g_mutex.lock(); }
    ~Guard() { g_mutex.unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// Success is recorded too, so a later call that returns 0 wipes out an earlier error code.
int result(int code)
{
    g_lastError = code;
    return code;
}

const char* deviceErrorName(int code)
{
    for (const ErrorName& e : kDeviceErrors) {
        if (e.code == code) {
            return e.name;
        }
    }
    return "";
}

// Volume control is always requested. Pan and frequency control must be asked for in the mode when
// the sound is allocated, since the flags are fixed into the buffer when it is created.
uint32_t capsOf(uint32_t mode)
{
    return HOST_DSBCAPS_GETCURRENTPOSITION2 | HOST_DSBCAPS_CTRLVOLUME |
           ((mode & SOUND_MODE_PAN) != 0 ? HOST_DSBCAPS_CTRLPAN : 0u) |
           ((mode & SOUND_MODE_FREQUENCY) != 0 ? HOST_DSBCAPS_CTRLFREQUENCY : 0u);
}

// 8-bit samples are unsigned: their silence is the middle value.
uint8_t silenceByte(const Sound* sound)
{
    return sound->format->bitsPerSample == 8 ? 0x80 : 0x00;
}

// For a sound that stays streamed after soundLoad, this is also the size of its device buffer,
// because readStart passes exactly this many bytes to soundSetData.
int32_t ringBytes(const Sound* sound)
{
    return sound->blockCount * sound->blockSize;
}

// A sound with no prev that is not the head is not on the list, so the head is left alone.
// Clearing both links makes a second call harmless.
void unlink(Sound* sound)
{
    if (sound->prev != nullptr) {
        sound->prev->next = sound->next;
    } else if (g_sounds == sound) {
        g_sounds = sound->next;
    }
    if (sound->next != nullptr) {
        sound->next->prev = sound->prev;
    }
    sound->next = nullptr;
    sound->prev = nullptr;
}

// A handle of -1 means no open file, so repeated calls close it only once. The handle is dropped
// even when there is no close function.
void closeFile(Sound* sound)
{
    if (sound->handle != -1 && sound->io.close != nullptr) {
        sound->io.close(sound->handle);
    }
    sound->handle = -1;
}

// The result is always within 0 to count: a negative return from the reader counts as no data, and
// an excessive one is cut. Callers can therefore treat an error and the end of the file alike.
int32_t readFile(Sound* sound, void* buffer, int32_t count)
{
    if (count <= 0 || sound->handle == -1 || sound->io.read == nullptr) {
        return 0;
    }
    const int32_t got = sound->io.read(sound->handle, buffer, count);
    return got > 0 ? (got < count ? got : count) : 0;
}

void seekFile(Sound* sound, int32_t offset)
{
    if (sound->handle != -1 && sound->io.seek != nullptr) {
        sound->io.seek(sound->handle, offset, 0);
    }
}

// Locks the region, restoring a lost buffer and trying once more.
int lockRegion(Sound* sound, uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2,
               uint32_t flags)
{
    int rc = host_dsb_lock(sound->buffer, offset, bytes, p1, n1, p2, n2, flags);
    // Any failure gets the one retry, not just a lost buffer; the second result is final.
    if (rc != HOST_DS_OK) {
        host_dsb_restore(sound->buffer);
        rc = host_dsb_lock(sound->buffer, offset, bytes, p1, n1, p2, n2, flags);
    }
    return rc;
}

// Loading steps after the open: the size, the first read (whole data, or the whole ring of a
// stream larger than its ring), the buffer, then the file closed for memory sounds.
int readStart(Sound* sound)
{
    // Without a length function the size is -1, so loading fails here: the size decides between
    // memory and streaming.
    const int32_t size = sound->io.length != nullptr ? sound->io.length(sound->handle) : -1;
    if (size < 0) {
        debug_print("soundLoad: bad data size %d\n", size);
        return SOUND_ERROR;
    }
    sound->dataBytes = size;
    int32_t first = size;
    // With a ring of 4 blocks of 1000 bytes, a 10000-byte stream starts with the first 4000 bytes
    // and stays streamed. A 3000-byte one fits whole, so it becomes a memory sound with a
    // 3000-byte buffer.
    if ((sound->type & SOUND_TYPE_STREAMED) != 0 && size > ringBytes(sound)) {
        first = ringBytes(sound);
        // The device must loop over the ring even when the sound plays once. FINITE records that
        // the looping belongs to the ring and not to the data, so fillBlock does not go back to
        // the start and fillRing watches for the end.
        if ((sound->mode & SOUND_MODE_LOOPING) == 0) {
            sound->mode |= SOUND_MODE_FINITE | SOUND_MODE_LOOPING;
        }
    } else {
        sound->type = (sound->type & ~SOUND_TYPE_STREAMED) | SOUND_TYPE_MEMORY;
    }
    if (first <= 0) {
        debug_print("soundLoad: no sound data\n");
        return SOUND_ERROR;
    }
    auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(first)));
    if (data == nullptr) {
        return SOUND_NO_MEMORY;
    }
    const int32_t got = readFile(sound, data, first);
    // Short data is repeated when the sound really loops. With 10 bytes wanted and 4 read, 4 bytes
    // are copied to offset 4 and the last 2 to offset 8; the source is always the first got bytes,
    // so the copies never overlap.
    if (got < first) {
        const bool repeats = (sound->mode & SOUND_MODE_LOOPING) != 0 && (sound->mode & SOUND_MODE_FINITE) == 0;
        if (repeats && got > 0) {
            for (int32_t at = got; at < first; at += got) {
                std::memcpy(data + at, data, static_cast<size_t>(first - at < got ? first - at : got));
            }
        } else {
            // A file that gives nothing has nothing to repeat: silence.
            std::memset(data + got, silenceByte(sound), static_cast<size_t>(first - got));
        }
    }
    // The first call creates the device buffer and a rewind writes into the existing one. The data
    // is copied into it, so the temporary block can be freed whatever the result.
    const int rc = soundSetData(sound, data, first);
    std::free(data);
    if (rc != 0) {
        return rc;
    }
    // A memory sound needs its file no longer, while a stream keeps it open for fillBlock. The
    // read block is allocated once and kept across rewinds, until destroy frees it.
    if ((sound->type & SOUND_TYPE_MEMORY) != 0) {
        closeFile(sound);
    } else if (sound->readBlock == nullptr) {
        sound->readBlock = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(sound->blockSize)));
        if (sound->readBlock == nullptr) {
            return SOUND_NO_MEMORY;
        }
    }
    return 0;
}

// One block of a stream into the read block: file bytes up to the loop end, wrapping to the loop
// start while the stream loops, silence once the data is exhausted.
void fillBlock(Sound* sound)
{
    uint8_t* block = sound->readBlock;
    const int32_t size = sound->blockSize;
    if ((sound->mode & SOUND_MODE_EXHAUSTED) != 0) {
        std::memset(block, silenceByte(sound), static_cast<size_t>(size));
        return;
    }
    int32_t got = 0;
    bool afterSeek = false;
    while (got < size) {
        int32_t want = size - got;
        // Keeps a read from crossing the loop end. With loopEnd 1000, the file at 900 and a
        // 256-byte block, this pass reads 100 bytes and the next takes the other 156 from
        // loopStart. At or past the end it reads nothing and goes straight to the loop handling.
        if (sound->loopEnd >= 0 && sound->io.tell != nullptr) {
            const int32_t left = sound->loopEnd - sound->io.tell(sound->handle);
            want = left < want ? (left > 0 ? left : 0) : want;
        }
        const int32_t n = readFile(sound, block + got, want);
        got += n;
        if (got >= size) {
            break;
        }
        const bool loops = (sound->mode & SOUND_MODE_LOOPING) != 0 && (sound->mode & SOUND_MODE_FINITE) == 0;
        // A loop that gives nothing after its seek would spin for ever.
        if (!loops || (afterSeek && n == 0)) {
            std::memset(block + got, silenceByte(sound), static_cast<size_t>(size - got));
            // From here on, later blocks are filled with silence without touching the file, until
            // soundRewind clears the flag.
            sound->mode |= SOUND_MODE_EXHAUSTED;
            return;
        }
        // No repeats are left, so the loop limits go and reading carries on past the old loop end,
        // which lets the data after it be heard. With LOOPING cleared, the next short read ends in
        // the silence branch above.
        if (sound->loopCount == 0) {
            sound->loopEnd = -1;
            sound->mode &= ~SOUND_MODE_LOOPING;
            sound->loopStart = 0;
            afterSeek = false;
            continue;
        }
        // A negative count is never lowered and so loops without end. A count of 2 jumps back
        // twice, so the looped part is heard three times.
        if (sound->loopCount > 0) {
            --sound->loopCount;
        }
        seekFile(sound, sound->loopStart);
        afterSeek = true;
        // Reported when the data is read into the ring, which is before the listener hears the
        // loop point. The lock is held during the call.
        if (sound->endCallback != nullptr) {
            sound->endCallback(sound->endValue, SOUND_END_LOOPED);
        }
    }
}

void fillRing(Sound* sound)
{
    // The size tests also protect the divisions and the modulo below from zero.
    if ((sound->mode & SOUND_MODE_DRAINED) != 0 || sound->blockSize <= 0 || sound->blockCount <= 0) {
        return;
    }
    uint32_t cursor = 0;
    if (host_dsb_get_current_position(sound->buffer, &cursor, nullptr) != HOST_DS_OK) {
        return;
    }
    const int32_t ring = ringBytes(sound);
    // Summed in 64 bits so that the addition cannot overflow before it is capped.
    int64_t played = sound->bytesPlayed;
    // A cursor lower than last time has wrapped: with a 4000-byte ring, going from 3800 to 200
    // counts 4000 - 3800 + 200 = 400 bytes. A full lap between two calls cannot be seen, so calls
    // must come more often than the ring takes to play.
    if (cursor >= sound->lastCursor) {
        played += cursor - sound->lastCursor;
    } else {
        played += static_cast<int64_t>(ring) - sound->lastCursor + cursor;
    }
    // A stream of no known length is never brought back modulo its length below: its count
    // stops at the largest it holds instead of wrapping.
    sound->bytesPlayed = static_cast<int32_t>(std::min<int64_t>(played, INT32_MAX));
    if ((sound->mode & SOUND_MODE_FINITE) != 0) {
        if ((sound->type & SOUND_TYPE_ENDS_AT_SHORT_READ) != 0) {
            // The flag was set by fillBlock in an earlier call; dataBytes plays no part in ending
            // this kind of stream.
            if ((sound->mode & SOUND_MODE_EXHAUSTED) != 0) {
                sound->mode |= SOUND_MODE_DRAINED;
            }
        } else if (sound->bytesPlayed >= sound->dataBytes) {
            // The ring loops on the device and would report playing for ever, so DRAINED is what
            // tells soundContinue that the stream has ended.
            sound->mode |= SOUND_MODE_DRAINED | SOUND_MODE_EXHAUSTED;
        }
    }
    sound->lastCursor = cursor;
    // Brings the count back into 1 to dataBytes for looping streams. With 1000 bytes of data, 2500
    // becomes 500, while 2000 becomes 1000 and not 0, because of the - 1. It must come after the
    // end test above, which needs the unreduced count.
    if (sound->dataBytes > 0 && sound->bytesPlayed > sound->dataBytes) {
        sound->bytesPlayed -= (sound->bytesPlayed - 1) / sound->dataBytes * sound->dataBytes;
    }
    // The block being played is never written; only the blocks already passed, from nextBlock up
    // to this one, are refilled.
    const int32_t current = static_cast<int32_t>(cursor) / sound->blockSize;
    if (current == sound->nextBlock) {
        return;
    }
    // Blocks passed since the last refill, across the ring's end if needed: with 8 blocks,
    // nextBlock 6 and current 1 give (1 - 6 + 8) % 8 = 3, namely blocks 6, 7 and 0.
    int32_t count = (current - sound->nextBlock + sound->blockCount) % sound->blockCount;
    // refillCap is in bytes and is rounded up to whole blocks.
    const int32_t cap = (sound->refillCap + sound->blockSize - 1) / sound->blockSize;
    count = count < cap ? count : cap;
    // Too few blocks to be worth a lock. nextBlock stays put, so they are counted again on the
    // next call.
    if (count < sound->minRefill) {
        return;
    }
    // The region may run past the end of the ring; the lock then returns two pieces, the second
    // starting at the beginning of the buffer.
    const uint32_t wanted = static_cast<uint32_t>(count * sound->blockSize);
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    if (lockRegion(sound, static_cast<uint32_t>(sound->nextBlock * sound->blockSize), wanted, &p1, &n1, &p2, &n2, 0) !=
        HOST_DS_OK) {
        return;
    }
    if (n1 + n2 != wanted) {
        debug_print("locked memory region not big enough, wanted %d (%d * %d), got %d (%d + %d)\n",
                    static_cast<int>(wanted), count, sound->blockSize, static_cast<int>(n1 + n2), static_cast<int>(n1),
                    static_cast<int>(n2));
        // Only whole blocks are written, so a partial block at the end of a short lock is not
        // used.
        const int32_t whole = static_cast<int32_t>((n1 + n2) / static_cast<uint32_t>(sound->blockSize));
        debug_print("Resetting readBuffers from %d to %d\n", count, whole);
        count = whole;
        if (count < sound->minRefill) {
            debug_print("No longer above read buffer size, returning\n");
            host_dsb_unlock(sound->buffer, p1, n1, p2, n2);
            return;
        }
    }
    // Counts bytes written over both pieces together. A block may straddle them: with 1000-byte
    // blocks and n1 at 1500, the second block puts 500 bytes at the end of p1 and 500 at the start
    // of p2.
    uint32_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        fillBlock(sound);
        uint32_t left = static_cast<uint32_t>(sound->blockSize);
        const uint8_t* from = sound->readBlock;
        if (at < n1) {
            const uint32_t n = n1 - at < left ? n1 - at : left;
            std::memcpy(static_cast<uint8_t*>(p1) + at, from, n);
            at += n;
            from += n;
            left -= n;
        }
        if (left > 0) {
            if (p2 == nullptr) {
                debug_print("Hm, no second write pointer, but buffer not big enough, this shouldn't happen\n");
                break;
            }
            // Once at has reached n1, at - n1 is the offset within the second piece.
            std::memcpy(static_cast<uint8_t*>(p2) + (at - n1), from, left);
            at += left;
        }
    }
    host_dsb_unlock(sound->buffer, p1, n1, p2, n2);
    sound->nextBlock = current;
}

// Frees a sound the way soundDelete does; the lock is held.
void destroy(Sound* sound)
{
    closeFile(sound);
    // Must come before the memory is freed, so that the fade code is not left holding this sound.
    if ((sound->status & SOUND_STATUS_FADING) != 0) {
        soundFadeRemoveSound(sound);
    }
    if (sound->buffer != nullptr) {
        host_dsb_stop(sound->buffer);
    }
    // Only a sound that is still playing reports an end here; one that was stopped or has finished
    // has already lost PLAYING.
    if ((sound->status & SOUND_STATUS_PLAYING) != 0 && sound->endCallback != nullptr) {
        sound->endCallback(sound->endValue, SOUND_END_FINISHED);
    }
    host_dsb_release(sound->buffer);
    sound->buffer = nullptr;
    // Runs with the lock held, after the buffer is gone but while the sound is still on the list.
    // It gets only deleteValue, not the sound.
    if (sound->deleteCallback != nullptr) {
        sound->deleteCallback(sound->deleteValue);
    }
    std::free(sound->readBlock);
    std::free(sound->format);
    unlink(sound);
    std::free(sound);
}

// Clears PLAYING even when the device refuses to stop, so the status does not stay stuck. It runs
// no callback and leaves DONE and PAUSED to the caller.
int stopNow(Sound* sound)
{
    if ((sound->status & SOUND_STATUS_PLAYING) == 0) {
        return SOUND_NOT_PLAYING;
    }
    const int rc = host_dsb_stop(sound->buffer);
    sound->status &= ~SOUND_STATUS_PLAYING;
    return rc == HOST_DS_OK ? 0 : SOUND_ERROR;
}

void makePrimary()
{
    const HostBufferDesc desc{kDescSize, HOST_DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    if (host_ds_create_buffer(g_ds, &desc, &g_primary) != HOST_DS_OK) {
        debug_print("soundInit: Couldn't create a 3D primary buffer, trying a 2D primary buffer...\n");
        const int rc = host_ds_create_buffer(g_ds, &desc, &g_primary);
        // A second refusal ends the whole program; soundInit does not get to return an error for
        // it.
        if (rc != HOST_DS_OK) {
            debug_print("%s:%s\n", "CreateSoundBuffer", deviceErrorName(rc));
            std::exit(1);
        }
    }
    uint32_t caps = 0;
    // Without the capabilities the primary buffer keeps its default format, and soundInit still
    // succeeds.
    if (host_ds_get_caps(g_ds, &caps) != HOST_DS_OK) {
        debug_print("soundInit: Error getting primary buffer parameters\n");
        return;
    }
    const int bits = (caps & HOST_DSCAPS_PRIMARY16BIT) != 0 ? 16 : 8;
    const int channels = (caps & HOST_DSCAPS_PRIMARYSTEREO) != 0 ? 2 : 1;
    debug_print("soundInit: Setting primary buffer to: %d bit, %d channels, %d rate\n", bits, channels, g_rate);
    HostWaveFormat f{};
    // Format tag 1 is plain PCM. The derived fields must agree with the rest: 16 bits and 2
    // channels give a blockAlign of 4, so a rate of 22050 gives 88200 bytes per second.
    f.formatTag = 1;
    f.channels = static_cast<uint16_t>(channels);
    f.samplesPerSec = static_cast<uint32_t>(g_rate);
    f.bitsPerSample = static_cast<uint16_t>(bits);
    f.blockAlign = static_cast<uint16_t>(bits / 8 * channels);
    f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
    const int rc = host_dsb_set_format(g_primary, &f);
    if (rc != HOST_DS_OK) {
        debug_print("soundInit: Couldn't change rate to %d\n", g_rate);
        debug_print("%s:%s\n", "SetFormat", deviceErrorName(rc));
    } else {
        // The device may settle on something other than what was asked; the answer is only logged.
        HostWaveFormat now{};
        if (host_dsb_get_format(g_primary, &now) == HOST_DS_OK) {
            debug_print("soundInit: Primary buffer settings set to: %d bit, %d channels, %d rate\n", now.bitsPerSample,
                        now.channels, static_cast<int>(now.samplesPerSec));
        } else {
            debug_print("soundInit: Couldn't read new settings\n");
        }
    }
    // The primary buffer is kept running so that the mixer does not stop and start again between
    // sounds.
    host_dsb_play(g_primary, HOST_DSBPLAY_LOOPING);
}

}  // namespace

// Lets a caller hold the sound lock over several calls. Each call needs a matching soundUnlock on
// the same thread.
void soundLock()
{
    g_mutex.lock();
}

void soundUnlock()
{
    g_mutex.unlock();
}

int soundInit(int blockCount, int blockSize, int rate)
{
    const Guard guard;
    // A second call succeeds but ignores its arguments; changing the rate or ring size needs a
    // soundClose first.
    if (g_initialised) {
        return result(0);
    }
    if (DirectSoundCreate(nullptr, &g_ds, nullptr) != HOST_DS_OK) {
        debug_print("soundInit: no sound device\n");
        g_ds = nullptr;
        return result(SOUND_DETECTION_FAILURE);
    }
    // On failure the device is released and g_ds cleared, so a later soundInit starts afresh.
    if (host_ds_set_cooperative_level(g_ds, nullptr, HOST_DSSCL_EXCLUSIVE) != HOST_DS_OK) {
        host_ds_release(g_ds);
        g_ds = nullptr;
        return result(SOUND_ERROR);
    }
    g_blockCount = blockCount;
    g_blockSize = blockSize;
    g_rate = rate;
    // Has to be set before the volumes are applied below, because soundSetVolume refuses to work
    // while it is false.
    g_initialised = true;
    soundFadeEnable(1);
    makePrimary();
    for (Sound* s = g_sounds; s != nullptr; s = s->next) {
        soundSetVolume(s, s->volume);
    }
    return result(0);
}

// Destroys all remaining sounds with their callbacks, so any Sound pointer a caller still holds is
// invalid afterwards.
int soundClose()
{
    uint32_t timer = 0;
    {
        const Guard guard;
        // destroy unlinks the head each time, which is what moves this loop on.
        while (g_sounds != nullptr) {
            destroy(g_sounds);
        }
        timer = soundFadeShutdown();
        host_dsb_release(g_primary);
        g_primary = nullptr;
        host_ds_release(g_ds);
        g_ds = nullptr;
        g_initialised = false;
        g_rate = 0;
        result(0);
    }
    // Outside the lock: the last tick may be waiting for it.
    soundFadeKillTimer(timer);
    return 0;
}

int soundIsOpen()
{
    return g_initialised ? 1 : 0;
}

int soundGetRate()
{
    return g_rate;
}

HostDirectSound* soundGetDirectSound()
{
    return g_ds;
}

void soundSetNameMapper(SoundNameMapper mapper)
{
    const Guard guard;
    g_mapper = mapper;
}

SoundNameMapper soundGetNameMapper()
{
    return g_mapper;
}

// Makes an empty sound with no file and no buffer, so it cannot play until soundLoad or
// soundSetData succeeds. It lives until soundDelete or soundClose, or until its end if it has
// FREE_WHEN_DONE.
Sound* soundAllocate(uint32_t typeFlags, uint32_t modeFlags)
{
    const Guard guard;
    if (!g_initialised) {
        result(SOUND_NOT_INITIALIZED);
        return nullptr;
    }
    // Zero-filled, so callbacks, links, buffer and read block start as null and the status as not
    // playing.
    auto* sound = static_cast<Sound*>(std::calloc(1, sizeof(Sound)));
    auto* format = static_cast<HostWaveFormat*>(std::calloc(1, sizeof(HostWaveFormat)));
    if (sound == nullptr || format == nullptr) {
        std::free(sound);
        std::free(format);
        debug_print("soundAllocate: out of memory\n");
        result(SOUND_NO_MEMORY);
        return nullptr;
    }
    const uint32_t mode = modeFlags | SOUND_MODE_VOLUME;
    format->formatTag = 1;
    format->channels = 1;
    format->samplesPerSec = static_cast<uint32_t>(g_rate);
    format->bitsPerSample = (mode & SOUND_MODE_16BIT) != 0 ? 16 : 8;
    format->blockAlign = static_cast<uint16_t>(format->bitsPerSample / 8);
    format->avgBytesPerSec = format->blockAlign * format->samplesPerSec;
    sound->format = format;
    sound->io = soundDefaultFileIO();
    sound->handle = -1;
    // The 3D bit is dropped, so a sound made here never carries it, even when asked for.
    sound->type = typeFlags & ~SOUND_TYPE_3D;
    sound->mode = mode;
    sound->descFlags = capsOf(mode);
    sound->volume = kMaxVolume;
    sound->effectVolumeScale = 1.0f;
    sound->effectValue = 1;
    sound->loopCount = 0;
    // The looping type means endless repetition, which a count of -1 stands for.
    if ((sound->type & SOUND_TYPE_LOOPING) != 0) {
        sound->loopCount = -1;
        sound->mode |= SOUND_MODE_LOOPING;
    }
    // -1 means no loop end: reads run to the end of the file.
    sound->loopEnd = -1;
    sound->minDistance = 5000.0f;
    sound->maxDistance = 20000.0f;
    // The square of maxDistance, 20000 * 20000; the two must be changed together.
    sound->maxDistanceSquared = 400000000.0f;
    sound->minRefill = 1;
    // Each sound gets its own copy of the ring layout, which soundSetReadBuffers may change before
    // loading. A refillCap of the whole default ring puts no limit on a refill.
    sound->blockCount = g_blockCount;
    sound->blockSize = g_blockSize;
    sound->refillCap = g_blockCount * g_blockSize;
    sound->effectReal1 = 1.0f;
    sound->next = g_sounds;
    if (g_sounds != nullptr) {
        g_sounds->prev = sound;
    }
    g_sounds = sound;
    result(0);
    return sound;
}

int soundDelete(Sound* sound)
{
    const Guard guard;
    if (sound == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    destroy(sound);
    return result(0);
}

// Makes a second sound that plays the same sample data, so the two can sound at once with their
// own position and volume. DirectSound duplicates share the sample memory, so writing new data
// through one changes the other. The original must already have a buffer.
Sound* soundDuplicate(Sound* sound)
{
    const Guard guard;
    if (!g_initialised) {
        result(SOUND_NOT_INITIALIZED);
        return nullptr;
    }
    if (sound == nullptr || sound->buffer == nullptr) {
        result(SOUND_NO_SOUND);
        return nullptr;
    }
    Sound* copy = soundAllocate(sound->type, sound->mode);
    if (copy == nullptr) {
        return nullptr;
    }
    if (host_ds_duplicate_buffer(g_ds, sound->buffer, &copy->buffer) != HOST_DS_OK) {
        debug_print("soundDuplicate: Error duplicating sound buffer!\n");
        // The callbacks have not been copied yet, so the failed copy disappears without running
        // the original's.
        destroy(copy);
        result(SOUND_ERROR);
        return nullptr;
    }
    *copy->format = *sound->format;
    copy->bufferBytes = sound->bufferBytes;
    copy->io = sound->io;
    copy->handle = sound->handle;
    copy->dataBytes = sound->dataBytes;
    // The copy reports to the same callbacks with the same values, so they can run once for the
    // original and again for each copy.
    copy->endCallback = sound->endCallback;
    copy->endValue = sound->endValue;
    copy->deleteCallback = sound->deleteCallback;
    copy->deleteValue = sound->deleteValue;
    return copy;
}

// Call this before soundLoad. Once the read block exists the change is refused, because that block
// was allocated with the old blockSize.
int soundSetReadBuffers(Sound* sound, int blockCount, int blockSize)
{
    const Guard guard;
    if (sound == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    if (blockCount <= 0 || blockSize <= 0 || sound->readBlock != nullptr) {
        return result(SOUND_ERROR);
    }
    sound->blockCount = blockCount;
    sound->blockSize = blockSize;
    return result(0);
}

int soundSetChannels(Sound* sound, int channels)
{
    const Guard guard;
    if (sound == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    // Only 3 on a mono sound changes anything: a 16-bit blockAlign goes from 2 to 4 and the byte
    // rate doubles. Other values still return 0. Call it before the buffer is created, since the
    // format is handed over then.
    if (channels == 3 && sound->format->channels == 1) {
        sound->format->channels = 2;
        sound->format->blockAlign = static_cast<uint16_t>(sound->format->blockAlign * 2);
        sound->format->avgBytesPerSec *= 2;
    }
    return result(0);
}

// Replaces only the functions given; null keeps the present one, so none can be removed this way.
// Call it before soundLoad, so that the handle is opened and used by the same set.
int soundSetFileIO(Sound* sound, SoundOpenFn open, SoundCloseFn close, SoundReadFn read, SoundWriteFn write,
                   SoundSeekFn seek, SoundTellFn tell, SoundLengthFn length)
{
    const Guard guard;
    if (sound == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    SoundFileIO& io = sound->io;
    io.open = open != nullptr ? open : io.open;
    io.close = close != nullptr ? close : io.close;
    io.read = read != nullptr ? read : io.read;
    io.write = write != nullptr ? write : io.write;
    io.seek = seek != nullptr ? seek : io.seek;
    io.tell = tell != nullptr ? tell : io.tell;
    io.length = length != nullptr ? length : io.length;
    return result(0);
}

SoundFileIO soundGetDefaultFileIO()
{
    return soundDefaultFileIO();
}

// The callback gets SOUND_END_LOOPED when a stream jumps back and SOUND_END_FINISHED when the
// sound ends or is destroyed while playing. A plain soundStop does not run it. It is called with
// the lock held.
int soundSetEndCallback(Sound* sound, SoundEndCallback callback, intptr_t value)
{
    const Guard guard;
    if (sound == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    sound->endCallback = callback;
    sound->endValue = value;
    return result(0);
}

int soundSetDeleteCallback(Sound* sound, SoundDeleteCallback callback, intptr_t value)
{
    const Guard guard;
    if (sound == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    sound->deleteCallback = callback;
    sound->deleteValue = value;
    return result(0);
}

int soundLoad(Sound* sound, const char* name)
{
    const Guard guard;
    if (!g_initialised) {
        return result(SOUND_NOT_INITIALIZED);
    }
    if (sound == nullptr || name == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    // A file left from an earlier load is closed first, or its handle would be lost.
    closeFile(sound);
    const char* mapped = g_mapper != nullptr ? g_mapper(name) : name;
    sound->handle = sound->io.open != nullptr ? sound->io.open(mapped, 0x8000) : -1;
    if (sound->handle == -1) {
        debug_print("soundLoad: couldn't open %s\n", mapped != nullptr ? mapped : name);
        return result(SOUND_FILE_NOT_FOUND);
    }
    return result(readStart(sound));
}

int soundSetData(Sound* sound, const void* data, int32_t bytes)
{
    const Guard guard;
    if (!g_initialised) {
        return result(SOUND_NOT_INITIALIZED);
    }
    if (sound == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    if (data == nullptr || bytes <= 0) {
        return result(SOUND_ERROR);
    }
    // The buffer is created once, with the size of the first data. Later data goes into the same
    // buffer: what does not fit is dropped, and shorter data leaves the old tail in place.
    if (sound->buffer == nullptr) {
        sound->bufferBytes = static_cast<uint32_t>(bytes);
        const HostBufferDesc desc{kDescSize, sound->descFlags, sound->bufferBytes, 0, sound->format};
        if (host_ds_create_buffer(g_ds, &desc, &sound->buffer) != HOST_DS_OK) {
            sound->buffer = nullptr;
            return result(SOUND_ERROR);
        }
        // Applies a volume that was set before there was a buffer to carry it.
        host_dsb_set_volume(sound->buffer, soundVolumeToAttenuation(sound->volume));
    }
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0;
    uint32_t n2 = 0;
    // With the entire-buffer flag the offset and length of 0 are not used.
    if (lockRegion(sound, 0, 0, &p1, &n1, &p2, &n2, HOST_DSBLOCK_ENTIREBUFFER) != HOST_DS_OK) {
        return result(SOUND_ERROR);
    }
    const auto* from = static_cast<const uint8_t*>(data);
    uint32_t left = static_cast<uint32_t>(bytes);
    const uint32_t head = left < n1 ? left : n1;
    std::memcpy(p1, from, head);
    left -= head;
    if (left > 0 && p2 != nullptr) {
        std::memcpy(p2, from + head, left < n2 ? left : n2);
    }
    if (host_dsb_unlock(sound->buffer, p1, n1, p2, n2) != HOST_DS_OK) {
        return result(SOUND_ERROR);
    }
    return result(0);
}

// A volume of -1 keeps the present one. With a fade, starting the sound is left to soundFade;
// otherwise it starts here at once.
int soundPlay(Sound* sound, int fadeMs, int volume)
{
    const Guard guard;
    if (!g_initialised) {
        return result(SOUND_NOT_INITIALIZED);
    }
    if (sound == nullptr || sound->buffer == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    if (fadeMs > 0) {
        // Must be read before the next line sets the sound's volume to 0.
        const int target = volume != -1 ? volume : sound->volume;
        soundSetVolume(sound, 0);
        return result(soundFade(sound, fadeMs, target, 0));
    }
    // A finished sound starts again from its beginning. The rewind also clears DONE, without which
    // soundContinue would refuse the sound.
    if ((sound->status & SOUND_STATUS_DONE) != 0) {
        soundRewind(sound);
    }
    if (volume != -1) {
        soundSetVolume(sound, volume);
    }
    const uint32_t flags = (sound->mode & SOUND_MODE_LOOPING) != 0 ? HOST_DSBPLAY_LOOPING : 0u;
    uint32_t cursor = 0;
    if (host_dsb_play(sound->buffer, flags) != HOST_DS_OK ||
        host_dsb_get_current_position(sound->buffer, &cursor, nullptr) != HOST_DS_OK) {
        return result(SOUND_ERROR);
    }
    // The ring is taken as filled from the cursor on, so refilling begins with the block the
    // cursor is in once it has been left: cursor 2500 with 1000-byte blocks gives block 2.
    if (sound->blockSize > 0) {
        sound->nextBlock = static_cast<int32_t>(cursor) / sound->blockSize;
    }
    sound->status |= SOUND_STATUS_PLAYING;
    return result(0);
}

// A plain stop does not mark the sound done, so the next soundPlay goes on from where the buffer
// stopped and does not rewind.
int soundStop(Sound* sound, int fadeMs)
{
    const Guard guard;
    if (!g_initialised) {
        return result(SOUND_NOT_INITIALIZED);
    }
    if (sound == nullptr || sound->buffer == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    if (fadeMs > 0) {
        return result(soundFade(sound, fadeMs, 0, 0));
    }
    return result(stopNow(sound));
}

int soundPause(Sound* sound)
{
    const Guard guard;
    if (!g_initialised) {
        return result(SOUND_NOT_INITIALIZED);
    }
    if (sound == nullptr || sound->buffer == nullptr) {
        return result(SOUND_NOT_PLAYING);
    }
    // A paused sound is stopped, so the paused test comes first.
    if ((sound->status & SOUND_STATUS_PAUSED) != 0) {
        return result(SOUND_ALREADY_PAUSED);
    }
    if ((sound->status & SOUND_STATUS_PLAYING) == 0) {
        return result(SOUND_NOT_PLAYING);
    }
    // The position is taken before the stop so that soundResume can set it again.
    uint32_t cursor = 0;
    host_dsb_get_current_position(sound->buffer, &cursor, nullptr);
    sound->pausePosition = cursor;
    sound->status |= SOUND_STATUS_PAUSED;
    // Also clears PLAYING; soundResume accepts only a sound that is paused and not playing.
    return result(stopNow(sound));
}

int soundResume(Sound* sound)
{
    const Guard guard;
    if (!g_initialised) {
        return result(SOUND_NOT_INITIALIZED);
    }
    if (sound == nullptr || sound->buffer == nullptr || (sound->status & SOUND_STATUS_PLAYING) != 0 ||
        (sound->status & SOUND_STATUS_PAUSED) == 0) {
        return result(SOUND_NOT_PAUSED);
    }
    if (host_dsb_set_current_position(sound->buffer, sound->pausePosition) != HOST_DS_OK) {
        return result(SOUND_ERROR);
    }
    // Cleared before playing, since soundContinue leaves a sound with PAUSED alone and its stream
    // would not be refilled.
    sound->status &= ~SOUND_STATUS_PAUSED;
    sound->pausePosition = 0;
    return soundPlay(sound, 0, -1);
}

int soundRewind(Sound* sound)
{
    const Guard guard;
    if (!g_initialised) {
        return result(SOUND_NOT_INITIALIZED);
    }
    if (sound == nullptr || sound->buffer == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    // The ring no longer holds the start of the data, so a stream has to read it again from the
    // file; a memory sound only needs its cursor moved.
    if ((sound->type & SOUND_TYPE_STREAMED) != 0) {
        seekFile(sound, 0);
        sound->nextBlock = 0;
        sound->lastCursor = 0;
        sound->bytesPlayed = 0;
        // With DRAINED left set fillRing would return at once, and with EXHAUSTED set fillBlock
        // would give only silence.
        sound->mode &= ~(SOUND_MODE_EXHAUSTED | SOUND_MODE_DRAINED);
        if (host_dsb_set_current_position(sound->buffer, 0) != HOST_DS_OK || readStart(sound) != 0) {
            return result(SOUND_ERROR);
        }
    } else if (host_dsb_set_current_position(sound->buffer, 0) != HOST_DS_OK) {
        return result(SOUND_ERROR);
    }
    sound->status &= ~SOUND_STATUS_DONE;
    return result(0);
}

// One tick for one sound: refills a playing stream, or handles the end. The sound may be freed
// here if it has FREE_WHEN_DONE, so the caller must not rely on the pointer afterwards.
int soundContinue(Sound* sound)
{
    const Guard guard;
    if (!g_initialised) {
        return result(SOUND_NOT_INITIALIZED);
    }
    if (sound == nullptr || sound->buffer == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    if ((sound->status & SOUND_STATUS_PLAYING) == 0 || (sound->status & SOUND_STATUS_PAUSED) != 0) {
        return result(SOUND_NOT_PLAYING);
    }
    if ((sound->status & SOUND_STATUS_DONE) != 0) {
        return result(SOUND_ERROR);
    }
    uint32_t status = 0;
    const int rc = host_dsb_get_status(sound->buffer, &status);
    if (rc != HOST_DS_OK) {
        debug_print("Error in soundContinue, %x\n", static_cast<unsigned>(rc));
        return result(SOUND_ERROR);
    }
    // A memory sound ends when the device stops by itself, and a finite stream when fillRing has
    // set DRAINED. That flag is seen on the tick after it is set.
    if ((status & HOST_DSBSTATUS_PLAYING) != 0 && (sound->mode & SOUND_MODE_DRAINED) == 0) {
        if ((sound->type & SOUND_TYPE_STREAMED) != 0) {
            fillRing(sound);
        }
        return result(0);
    }
    if (sound->endCallback != nullptr) {
        sound->endCallback(sound->endValue, SOUND_END_FINISHED);
    }
    if ((sound->type & SOUND_TYPE_FREE_WHEN_DONE) != 0) {
        // stopNow clears PLAYING and the callback is dropped, so destroy cannot report the same
        // end a second time.
        stopNow(sound);
        sound->endCallback = nullptr;
        destroy(sound);
    } else {
        // The sound is kept for replaying; DONE makes the next soundPlay rewind it.
        sound->status |= SOUND_STATUS_DONE;
        stopNow(sound);
    }
    return result(0);
}

int soundContinueAll()
{
    const Guard guard;
    for (Sound* s = g_sounds; s != nullptr;) {
        // Taken first, because soundContinue may free s.
        Sound* next = s->next;
        soundContinue(s);
        s = next;
    }
    return 0;
}

int soundSetVolume(Sound* sound, int volume)
{
    const Guard guard;
    if (!g_initialised) {
        return result(SOUND_NOT_INITIALIZED);
    }
    if (sound == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    volume = volume < 0 ? 0 : (volume > kMaxVolume ? kMaxVolume : volume);
    // Stored even without a buffer; soundSetData applies it when it creates one.
    sound->volume = volume;
    if (sound->buffer != nullptr &&
        host_dsb_set_volume(sound->buffer, soundVolumeToAttenuation(volume)) != HOST_DS_OK) {
        return result(SOUND_ERROR);
    }
    return result(0);
}

int soundSetPan(Sound* sound, int pan)
{
    const Guard guard;
    if (!g_initialised) {
        return result(SOUND_NOT_INITIALIZED);
    }
    if (sound == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    // Without pan control, or before loading, the call does nothing and still returns 0.
    if (sound->buffer != nullptr && (sound->mode & SOUND_MODE_PAN) != 0) {
        // Maps 0 to 65535 onto -1000 to 1000 hundredths of a decibel, with the centre at 32768: 0
        // gives -32768000 / 32767 = -1000, and 65535 gives 1000. The 64-bit product keeps large
        // values from overflowing.
        const int32_t hundredths = static_cast<int32_t>((int64_t{pan} - 32768) * 1000 / 32767);
        if (host_dsb_set_pan(sound->buffer, hundredths) != HOST_DS_OK) {
            return result(SOUND_ERROR);
        }
    }
    return result(0);
}

int soundSetFrequency(Sound* sound, int hz)
{
    const Guard guard;
    if (!g_initialised) {
        return result(SOUND_NOT_INITIALIZED);
    }
    if (sound == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    // Unlike soundSetPan, a sound without this control, or without a buffer, gets an error.
    if (sound->buffer == nullptr || (sound->mode & SOUND_MODE_FREQUENCY) == 0 || hz < 0 ||
        host_dsb_set_frequency(sound->buffer, static_cast<uint32_t>(hz)) != HOST_DS_OK) {
        return result(SOUND_FUNC_NOT_SUPPORTED);
    }
    return result(0);
}

// Returns 0 when the frequency cannot be read, and leaves the last error as it was.
int soundGetFrequency(Sound* sound)
{
    const Guard guard;
    uint32_t hz = 0;
    if (sound == nullptr || sound->buffer == nullptr || host_dsb_get_frequency(sound->buffer, &hz) != HOST_DS_OK) {
        return 0;
    }
    return static_cast<int>(hz);
}

// A negative count repeats for ever. A positive one is counted down only by fillBlock, so it
// limits streams, while a memory sound just loops on the device. Set it before soundLoad: a large
// stream loaded without looping is marked FINITE and will not loop afterwards. The device sees a
// change at the next soundPlay.
int soundSetLooping(Sound* sound, int count)
{
    const Guard guard;
    if (sound == nullptr) {
        return result(SOUND_NO_SOUND);
    }
    if (count != 0) {
        sound->loopCount = count;
        sound->mode |= SOUND_MODE_LOOPING;
    } else {
        sound->loopCount = 0;
        sound->loopEnd = -1;
        sound->loopStart = 0;
        sound->mode &= ~SOUND_MODE_LOOPING;
    }
    return result(0);
}

int soundPauseAll()
{
    const Guard guard;
    for (Sound* s = g_sounds; s != nullptr; s = s->next) {
        // Sounds that are not playing or are already paused return an error here, which is only
        // logged and does not stop the loop.
        const int rc = soundPause(s);
        if (rc != 0) {
            debug_print("soundPauseAll: %s\n", soundErrorText(rc));
        }
    }
    return result(0);
}

// Resumes any paused sound, including those paused one by one before soundPauseAll; the others are
// refused and left alone.
int soundResumeAll()
{
    const Guard guard;
    for (Sound* s = g_sounds; s != nullptr; s = s->next) {
        soundResume(s);
    }
    return result(0);
}

namespace {

// 0 can mean either a clear bit or an unusable sound; only the latter sets the last error, and
// success does not reset it.
int statusBit(Sound* sound, uint32_t bit)
{
    const Guard guard;
    if (!g_initialised) {
        result(SOUND_NOT_INITIALIZED);
        return 0;
    }
    if (sound == nullptr || sound->buffer == nullptr) {
        result(SOUND_NO_SOUND);
        return 0;
    }
    return (sound->status & bit) != 0 ? 1 : 0;
}

}  // namespace

int soundIsPlaying(Sound* sound)
{
    return statusBit(sound, SOUND_STATUS_PLAYING);
}

int soundIsDone(Sound* sound)
{
    return statusBit(sound, SOUND_STATUS_DONE);
}

int soundIsFading(Sound* sound)
{
    return statusBit(sound, SOUND_STATUS_FADING);
}

int soundIsPaused(Sound* sound)
{
    return statusBit(sound, SOUND_STATUS_PAUSED);
}

uint32_t soundGetModeFlags(Sound* sound, uint32_t mask)
{
    return sound != nullptr ? sound->mode & mask : 0u;
}

uint32_t soundGetTypeFlags(Sound* sound, uint32_t mask)
{
    return sound != nullptr ? sound->type & mask : 0u;
}

const char* soundErrorText(int code)
{
    // -1 asks for the text of the last error; other codes outside the table get the unknown-error
    // text.
    if (code == -1) {
        code = g_lastError;
    }
    if (code < 0 || code > SOUND_ERROR) {
        code = SOUND_ERROR;
    }
    return kErrorTexts[code];
}

int soundGetLastError()
{
    return g_lastError;
}

int32_t soundVolumeToAttenuation(int volume)
{
    volume = volume < 0 ? 0 : (volume > kMaxVolume ? kMaxVolume : volume);
    // Volumes within the same group of 32 sound alike: 0 to 31 use entry 0, and 32736 to 32767 use
    // entry 1023.
    return g_volumeTable[volume / 32];
}

void soundFillVolumeTable()
{
    for (int i = 0; i < kTableSize; ++i) {
        // The factor makes this 1000 * log2, so halving the volume costs about 10 dB. Entry 1023
        // is 0; entry 511 is -999 and entry 0 is -9999, because the cast cuts towards zero. The i
        // + 1 avoids the logarithm of 0.
        g_volumeTable[i] = static_cast<int32_t>(3321.92809 * std::log10((i + 1) / 1024.0));
    }
}

void soundClearVolumeTable()
{
    std::memset(g_volumeTable, 0, sizeof g_volumeTable);
}

// Finds the first entry not below the attenuation, which needs the table filled and rising. It
// returns the bottom of that step: -999 gives 32 * 511 = 16352, and 0 gives 32736. A positive
// attenuation matches nothing and gives 32768, one above kMaxVolume.
int soundVolumeOfAttenuation(int32_t hundredths)
{
    for (int i = 0; i < kTableSize; ++i) {
        if (g_volumeTable[i] >= hundredths) {
            return 32 * i;
        }
    }
    return kTableSize * 32;
}

// Follows the same curve as the table but computes it for each single volume, and works without
// the table being filled.
int32_t soundVolumeToDecibels(int volume)
{
    if (volume > kMaxVolume) {
        volume = kMaxVolume;
    }
    if (volume <= 0) {
        return -10000;
    }
    // Volume 16384 is about half and gives -999 after the cast. Volume 1 would give about -15000
    // and is held at -10000, the same as silence.
    double db = -1000.0 * std::log2(static_cast<double>(kMaxVolume) / volume);
    db = db < -10000.0 ? -10000.0 : (db > 0.0 ? 0.0 : db);
    return static_cast<int32_t>(db);
}
