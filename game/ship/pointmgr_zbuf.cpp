#include "game/ship/pointmgr_zbuf.h"

#include "engine/clip.h"
#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/poly_deferred.h"
#include "zwk/debug.h"

#include <cstring>

namespace {

constexpr int kRetries = 20;
constexpr float kNearDepth = 0.0f;
constexpr float kFarDepth = 1.0f;  // HUD depth 0x7fff0000
// The triangles, in view pixels, and where each is read back.
constexpr int kNearTriangle[3][2] = {{320, 240}, {330, 240}, {320, 250}};
constexpr int kFarTriangle[3][2] = {{330, 240}, {330, 250}, {320, 250}};
constexpr int kNearProbe[2] = {322, 242};
constexpr int kFarProbe[2] = {328, 248};

struct ZCalibration {
    uint16_t table[kZTableEntries];
    bool recorded;
    int retries;
};

ZCalibration g_zcal{{}, false, kRetries};

void draw_triangle(const int corners[3][2], float depth, int32_t offset_x, int32_t offset_y)
{
    D3DTLVERTEX v[3]{};
    for (int i = 0; i < 3; ++i) {
        v[i].sx = static_cast<float>(offset_x + corners[i][0]);
        v[i].sy = static_cast<float>(offset_y + corners[i][1]);
        v[i].sz = depth;
        v[i].rhw = 1.0f;
        v[i].color = 0xFFFFFFFF;
    }
    d3d_DrawPolygonFlat(v, 3);
}

uint16_t depth_at(const int probe[2], int32_t offset_x, int32_t offset_y)
{
    const int x = offset_x + probe[0];
    const int y = offset_y + probe[1];
    uint16_t z = 0;
    std::memcpy(&z, g_lockedBuffer.depth + y * g_lockedBuffer.depth_pitch + x * 2, sizeof z);
    return z;
}

void build_table(uint16_t z0, uint16_t z1)
{
    const int64_t span = static_cast<int64_t>(z1) - z0;
    for (int i = 0; i < kZTableEntries; ++i) {
        g_zcal.table[i] = static_cast<uint16_t>(z0 + span * i / kZTableEntries);
    }
}

}  // namespace

int zbufCalibrationDraw()
{
    if (g_zcal.recorded) {
        return 0;
    }
    // Only a device frame has a Z buffer to measure; without one the frame still counts as a test
    // frame and the read-back finds nothing to lock.
    if (d3d_IsFrameOpen() != 0) {
        const PolyView& view = polyGetView();
        draw_triangle(kNearTriangle, kNearDepth, view.offsetX, view.offsetY);
        draw_triangle(kFarTriangle, kFarDepth, view.offsetX, view.offsetY);
    }
    return 1;
}

void zbufCalibrationRecord()
{
    if (g_zcal.recorded) {
        return;
    }
    if (d3d_LockBuffer(4) == 0) {
        debug_print("Unable to lock z-buffer.\n");
        g_zcal.recorded = true;
        return;
    }
    if (g_lockedBuffer.depth == nullptr) {
        // Locked, but inside a caller's colour-only lock: give the lock back all the same.
        d3d_UnlockBuffer();
        debug_print("Unable to lock z-buffer.\n");
        g_zcal.recorded = true;
        return;
    }
    const PolyView& view = polyGetView();
    const int right = view.offsetX + kFarProbe[0];
    const int bottom = view.offsetY + kFarProbe[1];
    if (view.offsetX < 0 || view.offsetY < 0 || right >= g_lockedBuffer.depth_desc.width ||
        bottom >= g_lockedBuffer.depth_desc.height) {
        // A Z buffer too small for the test triangles is treated as one that cannot be read.
        d3d_UnlockBuffer();
        debug_print("zbufCalibrationRecord: the Z buffer is too small to measure.\n");
        g_zcal.recorded = true;
        return;
    }
    const uint16_t z0 = depth_at(kNearProbe, view.offsetX, view.offsetY);
    const uint16_t z1 = depth_at(kFarProbe, view.offsetX, view.offsetY);
    d3d_UnlockBuffer();
    if (z0 == z1 && g_zcal.retries-- != 0) {
        debug_print("RecordZBufferLUT failure; trying again.\n");
        return;
    }
    build_table(z0, z1);
    hudSetDepth(0);
    g_zcal.recorded = true;
}

int zbufCalibrationRecorded()
{
    return g_zcal.recorded ? 1 : 0;
}

const uint16_t* pointmgrZTable()
{
    return g_zcal.table;
}

void zbufCalibrationReset()
{
    std::memset(g_zcal.table, 0, sizeof g_zcal.table);
    g_zcal.recorded = false;
    g_zcal.retries = kRetries;
}
