// The DirectDraw object that off-screen surfaces (movie frames) are made of: the render device's
// in the 16-bit mode, else one of the screen's own, made at the first call and kept until exit.
#pragma once

struct HostDirectDraw;

HostDirectDraw* screen_get_direct_draw();
