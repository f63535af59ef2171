/*
 * Keeps one shared table of file callbacks for the sound layer, which callers fill in, read by
 * reference and reset; a reference already held shows later registrations too.
 */
#include "game/sound/soundio.h"

namespace {

SoundFileIO g_io = {};
int g_openMarker = -1;

template <typename Fn>
void replace(Fn& slot, Fn fn)
{
    // A null argument leaves the earlier callback in place, so one entry can be swapped alone.
    if (fn != nullptr) {
        slot = fn;
    }
}

} // namespace

int soundSetDefaultFileIO(SoundOpenFn open, SoundCloseFn close, SoundReadFn read, SoundWriteFn write,
                          SoundSeekFn seek, SoundTellFn tell, SoundLengthFn length)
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

int soundOpenFileMarker()
{
    return g_openMarker;
}

void soundFileIOReset()
{
    g_io = {};
    g_openMarker = -1;
}
