// Polygon regions: named integer polygons used as mouse hot spots, with the event fields that
// the window layer's region test fills and reads. Owned by whoever made them (the windows'
// region lists, the bridge hot-spot panel).
#pragma once

#include <cstdint>

struct ScriptProgram;
struct Region;

struct RegionPoint {
    int32_t x, y;
};

// Native region callback: (region, caller value, event code).
using RegionCallback = void (*)(Region* region, int value, int event);

struct Region {
    char name[32];
    RegionPoint* points;             // count points, then a copy of point 0
    int32_t minX, minY, maxX, maxY;  // inclusive box
    int32_t meanX, meanY;
    int32_t count;
    int32_t capacity;
    ScriptProgram* program;
    int32_t pressProc, releaseProc, enterProc, leaveProc;
    int32_t rightPressProc, rightReleaseProc;
    uint32_t holdDue;  // tick count in milliseconds
    int32_t inside;
    int32_t mouseState;
    int32_t enterPending;
    int32_t ignoreButtons;
    int32_t flags;
    RegionCallback callback;
    RegionCallback rightCallback;
    int32_t value, rightValue;
    void* userData;
};

// Room for points + 1 points (none when 0); the box covers every point until bounds are computed.
Region* regionNew(int points);
void regionDelete(Region* region);
void regionAddPoint(Region* region, int x, int y);
void regionComputeBounds(Region* region);
// Quadrant-winding test: a point on the left or top edge of a rectangle is inside, on its right
// or bottom edge outside. 0 for a null region.
int regionContainsPoint(const Region* region, int x, int y);
void regionAddName(Region* region, const char* name);
// "<null>" for a null region.
const char* regionGetName(const Region* region);
void* regionGetUserData(const Region* region);
void regionSetUserData(Region* region, void* data);
void regionAddFlags(Region* region, int bits);
int regionGetFlags(const Region* region);
