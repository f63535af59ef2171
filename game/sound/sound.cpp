#include "game/sound/sound.h"

#include "game/sound/soundio.h"
#include "zwk/debug.h"
#include "zwk/memory.h"

#include <cstring>

namespace {

bool g_open = false;
int g_rate = 0;
SoundNameMapper g_mapper = nullptr;

} // namespace

int soundInit(int driver, int voices, int bufferBytes, int dmaBytes, int rate)
{
    (void)driver;
    (void)voices;
    (void)bufferBytes;
    (void)dmaBytes;
    if (!g_open) {
        g_open = true;
        g_rate = rate;
    }
    return 0;
}

void soundClose()
{
    g_open = false;
    g_rate = 0;
}

int soundIsOpen()
{
    return g_open ? 1 : 0;
}

int soundGetRate()
{
    return g_rate;
}

void soundSetNameMapper(SoundNameMapper mapper)
{
    g_mapper = mapper;
}

SoundNameMapper soundGetNameMapper()
{
    return g_mapper;
}

Sound* soundAllocate(uint32_t flags, int rate)
{
    auto* sound = static_cast<Sound*>(mem_malloc(sizeof(Sound)));
    if (sound == nullptr) {
        debug_print("soundAllocate: out of memory\n");
        return nullptr;
    }
    std::memset(sound, 0, sizeof(Sound));
    sound->flags = flags;
    sound->rate = rate;
    sound->channels = 1;
    sound->handle = -1;
    return sound;
}

void soundDelete(Sound* sound)
{
    if (sound == nullptr) {
        return;
    }
    if (sound->stream != nullptr && sound->io.close != nullptr) {
        sound->io.close(sound->stream);
    }
    const SoundFileIO& files = soundDefaultFileIO();
    if (sound->handle != -1 && files.close != nullptr) {
        files.close(sound->handle);
    }
    mem_free(sound);
}

void soundSetFileIO(Sound* sound, SoundStreamOpenFn open, SoundStreamCloseFn close, SoundStreamReadFn read,
                    SoundStreamWriteFn write, SoundStreamSeekFn seek, SoundStreamTellFn tell,
                    SoundStreamLengthFn length)
{
    if (sound != nullptr) {
        sound->io = SoundStreamIO{open, close, read, write, seek, tell, length};
    }
}

void soundSetReadBuffers(Sound* sound, int count, int bytes)
{
    if (sound != nullptr) {
        sound->bufferCount = count;
        sound->bufferBytes = bytes;
    }
}

void soundSetChannels(Sound* sound, int channels)
{
    if (sound != nullptr) {
        sound->channels = channels;
    }
}

int soundLoad(Sound* sound, const char* name)
{
    if (sound == nullptr || name == nullptr || sound->stream != nullptr || sound->handle != -1) {
        return 1;
    }
    if (sound->io.open != nullptr) {
        sound->stream = sound->io.open(name);
        if (sound->stream == nullptr) {
            debug_print("soundLoad: couldn't open %s\n", name);
            return 1;
        }
        sound->length = sound->io.length != nullptr ? sound->io.length(sound->stream) : 0;
        return 0;
    }
    const SoundFileIO& files = soundDefaultFileIO();
    if (files.open == nullptr) {
        debug_print("soundLoad: no file functions for %s\n", name);
        return 1;
    }
    const char* mapped = g_mapper != nullptr ? g_mapper(name) : name;
    sound->handle = files.open(mapped, 0x8000);
    if (sound->handle == -1) {
        debug_print("soundLoad: couldn't open %s\n", mapped);
        return 1;
    }
    sound->length = files.length != nullptr ? files.length(sound->handle) : 0;
    return 0;
}

int32_t soundRead(Sound* sound, void* buffer, int32_t count)
{
    if (sound == nullptr || buffer == nullptr || count <= 0) {
        return 0;
    }
    if (sound->stream != nullptr && sound->io.read != nullptr) {
        return sound->io.read(sound->stream, buffer, count);
    }
    const SoundFileIO& files = soundDefaultFileIO();
    if (sound->handle != -1 && files.read != nullptr) {
        return files.read(sound->handle, buffer, count);
    }
    return 0;
}
