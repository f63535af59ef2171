/*
 * Keeps one shared table of file callbacks, g_io, which starts out with functions built on stdio.
 * soundSetDefaultFileIO swaps entries, soundDefaultFileIO hands out a reference to the live table,
 * and soundFileIOReset puts the stdio set back. What a handle means is up to the set that opened
 * it, so it must go back to functions of that same set.
 */
#include "game/base/soundio.h"

#include <cstdio>

namespace {

// The plain file functions: the handle is the stdio stream. Mode 0x8000 (binary) is the only
// mode the layer uses; files are opened for reading.
SoundHandle plainOpen(const char* name, int modeFlags)
{
    (void)modeFlags;
    std::FILE* file = name != nullptr ? std::fopen(name, "rb") : nullptr;
    // The stream's address travels as the integer handle. A failed open becomes -1, which
    // plainFile turns back into null for the other functions.
    return file != nullptr ? reinterpret_cast<SoundHandle>(file) : -1;
}

std::FILE* plainFile(SoundHandle handle)
{
    return handle != -1 ? reinterpret_cast<std::FILE*>(handle) : nullptr;
}

int plainClose(SoundHandle handle)
{
    std::FILE* file = plainFile(handle);
    return file != nullptr ? std::fclose(file) : -1;
}

int32_t plainRead(SoundHandle handle, void* buffer, int32_t count)
{
    std::FILE* file = plainFile(handle);
    if (file == nullptr || buffer == nullptr || count <= 0) {
        return 0;
    }
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), file));
}

int32_t plainWrite(SoundHandle handle, const void* buffer, int32_t count)
{
    std::FILE* file = plainFile(handle);
    if (file == nullptr || buffer == nullptr || count <= 0) {
        return 0;
    }
    return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), file));
}

int32_t plainTell(SoundHandle handle)
{
    std::FILE* file = plainFile(handle);
    return file != nullptr ? static_cast<int32_t>(std::ftell(file)) : -1;
}

int32_t plainSeek(SoundHandle handle, int32_t offset, int origin)
{
    std::FILE* file = plainFile(handle);
    // Any origin other than 1 or 2 counts from the start. In a 1000-byte file, offset -100 with
    // origin 2 gives position 900.
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    if (file == nullptr || std::fseek(file, offset, whence) != 0) {
        return -1;
    }
    return plainTell(handle);
}

int32_t plainLength(SoundHandle handle)
{
    std::FILE* file = plainFile(handle);
    if (file == nullptr) {
        return -1;
    }
    const long here = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    // Measuring moved the stream to its end, so the old position is restored for the caller's next
    // read.
    std::fseek(file, here, SEEK_SET);
    return static_cast<int32_t>(size);
}

// The order must follow the fields of SoundFileIO. tell and length have the same type, so the
// compiler would not notice those two swapped.
constexpr SoundFileIO kPlainIO = {plainOpen, plainClose, plainRead, plainWrite, plainSeek, plainTell, plainLength};

SoundFileIO g_io = kPlainIO;
SoundHandle g_openMarker = -1;

template <typename Fn>
void replace(Fn& slot, Fn fn)
{
    // Null keeps whatever the slot holds now, which may be an earlier replacement and not the
    // plain function.
    if (fn != nullptr) {
        slot = fn;
    }
}

}  // namespace

int soundSetDefaultFileIO(SoundOpenFn open, SoundCloseFn close, SoundReadFn read, SoundWriteFn write, SoundSeekFn seek,
                          SoundTellFn tell, SoundLengthFn length)
{
    replace(g_io.open, open);
    replace(g_io.close, close);
    replace(g_io.read, read);
    replace(g_io.write, write);
    replace(g_io.seek, seek);
    replace(g_io.tell, tell);
    replace(g_io.length, length);
    g_openMarker = -1;
    return 0;
}

const SoundFileIO& soundDefaultFileIO()
{
    return g_io;
}

SoundHandle soundOpenFileMarker()
{
    return g_openMarker;
}

void soundFileIOReset()
{
    g_io = kPlainIO;
    g_openMarker = -1;
}
