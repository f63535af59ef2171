// The point manager's Z look-up table: which device Z-buffer value a projected depth becomes. It is
// measured once per run: the first rendered frames draw two test triangles at the nearest and the
// farthest HUD depth, and the depths are read back after the frame. The render frame calls both.
#pragma once

#include <cstdint>

constexpr int kZTableEntries = 32768;

// While the table is not recorded: draws the two test triangles at the view's centre and returns
// 1 (the frame then shows nothing else); once recorded: 0.
int zbufCalibrationDraw();
// After a test frame: reads the two depths back and builds the table; when they read the same,
// tries again on the next frame (20 times, then builds it from what was read).
void zbufCalibrationRecord();
int zbufCalibrationRecorded();
// The Z-buffer value of projected depth index (16.16 depth >> 16); all zero when nothing could be
// read, which hides every point tested against it.
const uint16_t* pointmgrZTable();
// Not recorded, table zero, retries back to 20; for tests.
void zbufCalibrationReset();
