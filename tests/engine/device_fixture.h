// Test helpers: a 16-bit render device over the host stand-in, opened and closed the same way by
// every test that draws through it.
#pragma once

#include <cstdint>

#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "host/host_d3d.h"

namespace testdevice {

// A device on a width x height 16-bit screen with its surfaces made; false where a step fails.
// config null is the host's default device; video 0 its default video memory.
inline bool open(HostDirectDraw** dd, int32_t width, int32_t height, const HostDeviceConfig* config = nullptr,
                 uint32_t video = 0)
{
    host_d3d_configure(config);
    host_ddraw_set_video_memory(video);
    d3d_FrameReset();
    if (d3d_CreateDirectDraw(dd) == 0) {
        return false;
    }
    host_ddraw_set_display_mode(*dd, width, height, 16);
    return d3d_Init(*dd) != 0 && d3d_CreateSurface(0, 0) != 0;
}

// Closes what open made and puts the host's default device back.
inline void close(HostDirectDraw*& dd)
{
    d3d_FrameReset();
    d3d_Shutdown();
    host_ddraw_release(dd);
    dd = nullptr;
    host_d3d_configure(nullptr);
}

}  // namespace testdevice
