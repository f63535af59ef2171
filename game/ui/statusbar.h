// The loading status bar as loaders move it. The loading screens that show the bar are not built
// yet, so it is never active and moving it changes nothing.
#pragma once

// Position becomes low + (high - low) x fraction while the bar is active; the source file, line
// and word are the caller's and ignored.
void win_status_bar_set(float fraction, const char* file, int line, int word);
// Position and range, read back and put back around a nested loader.
void win_status_bar_get(int* position, int* low, int* high);
void win_status_bar_set_range(int low, int high);
void win_status_bar_restore(int position, int low, int high);
int win_status_bar_active();
