// The pointer manager: gives the platform mouse its pictures, static pointers (".mou" pictures or
// ".mdf" definitions naming a picture and a hot spot) and animated ones (".mdf" "anim"
// definitions whose frames run the short way round toward a chosen frame). Up to 32 pointers stay
// cached with the palette they were loaded under, and are remapped when the game palette changes.
// The window system starts and stops it; the UI tick animates; scripts and stations choose.
#pragma once

#include <cstdint>

using MouseNameMapFn = const char* (*)(const char* name);
using MouseClockFn = uint32_t (*)();

void mouseShow();
void mouseHide();

void mouseInit();
void mouseShutdown();
void mouseSetNameMapper(MouseNameMapFn mapper);
// The animation's clock and its units a second (default: the system tick count, 1000).
void mouseSetClock(MouseClockFn clock, int unitsPerSecond);

// Makes a pointer current, loading it when not cached: 1, or 0 when a file is missing or bad.
int mouseLoadPointer(const char* name);
// Makes an animated pointer current with `frame` as its target: 1, or 0 when its file is
// missing or bad.
int mouseSetFrame(const char* name, int frame);
// A picture as the current static pointer with its hot spot: 1, or 0 when it does not load.
int mouseSetStaticPointer(const char* picture, int hotX, int hotY);
// The per-frame animation step.
void mouseAnimatePointer();
// Remaps the current pointer to the game palette again and re-applies it.
void mouseUpdatePointer();

// The last target frame chosen, and the animation's current frame (0 without one).
int mouseGetFrame();
int mouseGetCurrentFrame();
