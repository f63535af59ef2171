// The loading status bar: a full and an empty picture, the full one shown over the empty one up
// to the fill. Loaders move it; keyboard input is off while it is active. Every call does nothing
// while no bar is active.
#pragma once

// Reads both pictures; when their sizes match the bar becomes active at (x, y) with fill and
// range 0. 1 when active.
int win_status_bar_create(int window, const char* fullFile, const char* emptyFile, int x, int y);
void win_status_bar_free();
// Range in pixels (held to the bar's width), fill = low, redrawn.
void win_status_bar_range(int low, int high);
// Range as fractions of the width.
void win_status_bar_range_fraction(float low, float high);
// Fill = low + (high - low) x fraction, redrawn. The source file, line and word are the
// caller's and ignored.
void win_status_bar_set(float fraction, const char* file, int line, int word);
// Fill, low and high; each -1 when no bar is active.
void win_status_bar_get(int* position, int* low, int* high);
// Stores the three values without redrawing.
void win_status_bar_put(int position, int low, int high);
// The range and the put under the names the loaders use around a nested loader.
void win_status_bar_set_range(int low, int high);
void win_status_bar_restore(int position, int low, int high);
int win_status_bar_active();
// Forgets the bar (pictures released, keyboard on); for start-up and tests.
void win_status_bar_reset();
