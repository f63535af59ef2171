// Damage-control readouts shared with other stations and the HUD: the split of a duration into
// weeks, days, hours, minutes and seconds, and the one text every mission-clock display shows.
#pragma once

#include <cstddef>

// Splits a non-negative duration in seconds into whole weeks (604800 s), days (86400 s), hours,
// minutes and seconds, each truncated after the larger units are taken away. A negative or
// non-finite duration gives zeros. Null outputs are skipped.
void damgstatSplitDuration(double seconds, int* weeks, int* days, int* hours, int* minutes, int* secs);
// The mission clock's text, alike on the HUD, the helm and damage control: the duration's whole
// days (weeks counted in), then hours, minutes and seconds in two digits each, "1d 06:16:44";
// a negative duration reads as its magnitude. Cut to fit `size`.
void damgstatClockText(double seconds, char* out, size_t size);
// The colour of a condition, as fractions: 1 and above dark green, from 0.75 green, from 0.35
// yellow, from 0.15 a red that fades from full to a tenth once a second, above 0 red, else grey.
void damgstatEfficiencyColour(float efficiency, float* r, float* g, float* b);
