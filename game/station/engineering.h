// Figures of the engineering station that other stations and the HUD reports show the same way.
#pragma once

struct Resource;

// The power percentage the engineering screen shows for a system: 0 unless it is on (a system
// with subsystems: unless one of its unmarked subsystems is on), else trunc(100 x output / the
// output at power-low); the ship's ECM shows trunc(100 x output). Never negative; 0 for a null
// system or one whose output at power-low is 0.
int resourceChargePercent(const Resource* resource);

// The scale of the weapons station's tractor slider (position = scale x desired output x 101 over
// the ship's total generation): 8 unless set.
int engTractorSliderScale();
void engSetTractorSliderScale(int scale);
