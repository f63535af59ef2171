/*
 * Serves sound files to the sound layer as numbered handles over database files, hiding whether
 * the data is raw or compressed. AudioInit hands the callbacks over; AudioOpen resolves the name,
 * opens the file and takes a slot in g_records, which the other calls find again by handle. A
 * compressed file is read through the decoder, with an optional lead-in block laid over its first
 * bytes. The decoder interface has no seek, so seeking reads and drops data, and going back starts
 * again from the beginning of the file.
 */
#include "game/base/audio.h"

#include "game/base/misc.h"
#include "game/base/tracked.h"
#include "game/base/acm.h"
#include "game/base/soundio.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/memory.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kInUse = 0x1;
constexpr uint32_t kCompressed = 0x2;
constexpr int32_t kMark = 0x4F584244;  // "OXBD"
constexpr int kNameSize = 256;

struct AudioRecord {
    uint32_t flags;
    DbFile* file;
    AcmStream* decoder;
    int32_t prefixPos;
    int32_t prefixLength;
    uint8_t* prefix;
    int32_t length;
    int channels;
    int rate;
    int32_t bytesRead;
};

std::vector<AudioRecord> g_records;
AudioResolver g_resolver = audioDefaultResolver;

// Handles are slot numbers plus one, so handle 1 is g_records[0]. Out-of-range and closed handles
// give null. The pointer lasts only until the table grows, which a later AudioOpen may cause.
AudioRecord* record(SoundHandle handle)
{
    if (handle < 1 || handle > static_cast<SoundHandle>(g_records.size())) {
        return nullptr;
    }
    AudioRecord* r = &g_records[handle - 1];
    return (r->flags & kInUse) != 0 ? r : nullptr;
}

int32_t decoderSource(void* source, void* buffer, int32_t count)
{
    return static_cast<int32_t>(db_fread(buffer, 1, count, static_cast<DbFile*>(source)));
}

void freePrefix(AudioRecord& r)
{
    mem_free(r.prefix);
    r.prefix = nullptr;
    r.prefixLength = 0;
    r.prefixPos = 0;
}

// Reads the optional marked block ahead of the compressed data; without the mark the file goes
// back to 0. The block's length is checked against what the file holds before anything is allocated.
bool readPrefix(AudioRecord& r, const char* name)
{
    // A restart after a backward seek comes through here too, so the block must be laid over the
    // output from its first byte again.
    r.prefixPos = 0;
    if (fileReadInt(r.file) != kMark) {
        freePrefix(r);
        db_fseek(r.file, 0, kDbSeekSet);
        return true;
    }
    const int32_t n = fileReadInt(r.file);
    const int32_t left = db_file_size(r.file) - db_ftell(r.file);
    if (n < 0 || n > left) {
        debug_print("AudioOpen: bad lead-in length %d in %s\n", n, name);
        return false;
    }
    if (r.prefix == nullptr || r.prefixLength != n) {
        freePrefix(r);
        // A block of length 0 still gets one byte, so a null pointer here can only mean that the
        // allocation failed.
        r.prefix = static_cast<uint8_t*>(mem_malloc(n > 0 ? static_cast<uint32_t>(n) : 1u));
        if (r.prefix == nullptr) {
            return false;
        }
    }
    r.prefixLength = n;
    if (db_read_bytes(r.file, r.prefix, n) != 0) {
        debug_print("AudioOpen: short lead-in in %s\n", name);
        return false;
    }
    return true;
}

bool openDecoder(AudioRecord& r)
{
    int32_t samples = 0;
    // The decoder is given the DbFile, not the record, as its source: records move when g_records
    // grows, the file object does not.
    r.decoder = acmOpen(decoderSource, r.file, &r.channels, &r.rate, &samples);
    if (r.decoder == nullptr) {
        return false;
    }
    // The decoder counts 16-bit samples while this module counts bytes: 22050 samples are 44100
    // bytes.
    r.length = samples * 2;
    return true;
}

// The decoder goes before the file, because the file is its data source. Resetting the record also
// clears kInUse, which frees the slot for the next AudioOpen.
void clearRecord(AudioRecord& r)
{
    if (r.decoder != nullptr) {
        acmClose(r.decoder);
    }
    if (r.file != nullptr) {
        trackedDbClose(r.file);
    }
    freePrefix(r);
    r = AudioRecord{};
}

// Moves forward by reading through AudioRead, so that bytesRead and the lead-in position advance
// as in normal play. The piece must not exceed the 4096-byte scratch buffer. With full reads,
// skipping 2500 bytes in pieces of 1024 takes 1024, 1024 and 452. It stops early at the end of the
// data.
void discard(AudioRecord& r, SoundHandle handle, int32_t count, int32_t piece)
{
    uint8_t scratch[4096];
    while (count > 0) {
        const int32_t want = count < piece ? count : piece;
        const int32_t got = AudioRead(handle, scratch, want);
        if (got <= 0) {
            break;
        }
        count -= got;
    }
    (void)r;
}

}  // namespace

int audioDefaultResolver(char* name)
{
    // The last dot counts, so "a.b.wav" becomes "a.b.raw"; a name without a dot stays as it is.
    // The buffer needs room for three letters and the terminator after the dot.
    char* dot = std::strrchr(name, '.');
    if (dot != nullptr) {
        std::strcpy(dot + 1, "raw");
    }
    return 0;
}

int AudioInit(AudioResolver resolver)
{
    // Handles still open from an earlier start are closed by the shutdown that follows, so they
    // must not be used after this call.
    g_resolver = resolver != nullptr ? resolver : audioDefaultResolver;
    AudioShutdown();
    return soundSetDefaultFileIO(AudioOpen, AudioClose, AudioRead, AudioWrite, AudioSeek, AudioTell, AudioLength);
}

void AudioShutdown()
{
    for (AudioRecord& r : g_records) {
        if ((r.flags & kInUse) != 0) {
            clearRecord(r);
        }
    }
    g_records.clear();
    // clear() alone keeps the vector's storage, so this asks for it to be given back.
    g_records.shrink_to_fit();
}

SoundHandle AudioOpen(const char* name, int modeFlags)
{
    if (name == nullptr) {
        return -1;
    }
    char copy[kNameSize];
    // Stops five bytes short of the buffer, so the default resolver can still append "raw" after a
    // dot at the very end.
    std::strncpy(copy, name, sizeof copy - 5);
    copy[sizeof copy - 5] = '\0';
    const bool compressed = g_resolver(copy) != 0;

    // The longest result, "w+" with "t" or "b", fills the four bytes exactly, terminator included.
    char mode[4] = "r";
    if ((modeFlags & 0x1) != 0) {
        std::strcpy(mode, "w");
    } else if ((modeFlags & 0x2) != 0) {
        std::strcpy(mode, "w+");
    }
    if ((modeFlags & 0x4000) != 0) {
        std::strcat(mode, "t");
    } else if ((modeFlags & 0x8000) != 0) {
        std::strcat(mode, "b");
    }
    DbFile* file = trackedDbOpen(copy, mode, __FILE__, __LINE__);
    if (file == nullptr) {
        debug_print("AudioOpen: Couldn't open %s for read\n", copy);
        return -1;
    }

    // Closed slots are reused before the table grows, so a handle number can come back for another
    // file once it has been closed.
    size_t index = 0;
    while (index < g_records.size() && (g_records[index].flags & kInUse) != 0) {
        ++index;
    }
    if (index == g_records.size()) {
        g_records.push_back(AudioRecord{});
    }
    AudioRecord& r = g_records[index];
    r.file = file;
    r.flags = kInUse;
    if (compressed) {
        r.flags |= kCompressed;
        if (!readPrefix(r, copy) || !openDecoder(r)) {
            // Closes the file and frees the slot together, so a failed open leaves nothing behind.
            clearRecord(r);
            return -1;
        }
    } else {
        r.length = db_file_size(file);
    }
    r.bytesRead = 0;
    return static_cast<SoundHandle>(index) + 1;
}

int AudioClose(SoundHandle handle)
{
    AudioRecord* r = record(handle);
    if (r == nullptr) {
        return -1;
    }
    clearRecord(*r);
    return 0;
}

int32_t AudioRead(SoundHandle handle, void* buffer, int32_t count)
{
    AudioRecord* r = record(handle);
    if (r == nullptr || buffer == nullptr || count <= 0) {
        return 0;
    }
    int32_t got = 0;
    if ((r->flags & kCompressed) != 0) {
        // Decodes the full count even where the lead-in will overwrite it, which keeps the decoder
        // in step with the stream position. With a lead-in of 1000 bytes and reads of 600, the
        // first read is all lead-in and the second has 400 bytes of it followed by 200 decoded
        // ones.
        got = acmRead(r->decoder, buffer, count);
        // The lead-in block stands in for the first decoded bytes.
        const int32_t left = r->prefixLength - r->prefixPos;
        if (left > 0) {
            const int32_t n = left < count ? left : count;
            std::memcpy(buffer, r->prefix + r->prefixPos, static_cast<size_t>(n));
            r->prefixPos += n;
        }
    } else {
        got = static_cast<int32_t>(db_fread(buffer, 1, static_cast<size_t>(count), r->file));
    }
    r->bytesRead += got;
    return got;
}

int32_t AudioWrite(SoundHandle handle, const void* buffer, int32_t count)
{
    (void)handle;
    (void)buffer;
    (void)count;
    debug_print("AudioWrite should never be called\n");
    return 0;
}

int32_t AudioSeek(SoundHandle handle, int32_t offset, int origin)
{
    AudioRecord* r = record(handle);
    if (r == nullptr) {
        return -1;
    }
    int32_t target = offset;
    if (origin == 1) {
        target = offset + r->bytesRead;
    } else if (origin == 2) {
        target = offset + r->length;
    }
    if ((r->flags & kCompressed) == 0) {
        return db_fseek(r->file, offset, origin);
    }
    if (target > r->bytesRead) {
        // Going forward needs no restart: from byte 5000 to 7500 only 2500 bytes are decoded and
        // dropped.
        discard(*r, handle, target - r->bytesRead, 1024);
        return r->bytesRead;
    }
    // A target at or before the current position needs a fresh decoder, with the file back at 0 so
    // that readPrefix finds the mark again. If the restart fails, the handle stays in use without
    // a decoder and still has to be closed.
    acmClose(r->decoder);
    r->decoder = nullptr;
    db_fseek(r->file, 0, kDbSeekSet);
    if (!readPrefix(*r, "sound") || !openDecoder(*r)) {
        debug_print("AudioSeek: couldn't restart handle %d\n", static_cast<int>(handle));
        r->bytesRead = 0;
        return -1;
    }
    r->bytesRead = 0;
    // The restarted stream stands at byte 0, so the whole target is the distance to skip. The
    // position returned falls short of the target if the data ends first.
    discard(*r, handle, target, 4096);
    return r->bytesRead;
}

int32_t AudioTell(SoundHandle handle)
{
    AudioRecord* r = record(handle);
    return r != nullptr ? r->bytesRead : -1;
}

int32_t AudioLength(SoundHandle handle)
{
    AudioRecord* r = record(handle);
    return r != nullptr ? r->length : -1;
}
