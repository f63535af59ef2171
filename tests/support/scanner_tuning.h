// The scanner falloff of the resource-parameter defaults for tests: near distance d0, half-level
// distance d1, far distance d2 and the far level, with the derived constants computed as the
// defaults reader computes them.
#pragma once

#include <cmath>

#include "game/ai/targeting/resparams.h"

namespace testtuning {

inline void SetScanner(RResourceTuning& t, double d0, double d1, double d2, double floor)
{
    t.ScannerDist0 = d0;
    t.ScannerDist1 = d1;
    t.ScannerDist2 = d2;
    t.ScannerFloor = floor;
    const double o = (d1 - d0) / (d2 - d0);
    t.ScannerV = ((1.0 - o) / o) * ((1.0 - o) / o);
    t.ScannerK = (t.ScannerV - 1.0) / (d2 - d0);
    t.ScannerLnV = std::log(t.ScannerV);
    t.ScannerInvLnV = 1.0 / t.ScannerLnV;
}

}  // namespace testtuning
