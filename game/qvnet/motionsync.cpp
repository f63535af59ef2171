#include "game/qvnet/motionsync.h"

// The synchronisation itself is not built yet: records hold nothing and remote ships stay put.
MotionSyncRecord::MotionSyncRecord(Ship* ship)
{
    Snapshot(ship);
}

void MotionSyncRecord::Snapshot(Ship*) {}

void MotionSyncRecord::Refresh(Ship*) {}

void MotionSyncRecord::ApplyReceived(Ship*, const float*, const float*, const float*, const float*, uint32_t) {}

void MotionSyncRecord::DeadReckon(Ship*) {}

int MotionSyncShouldSend(MotionSyncRecord*, Ship*)
{
    return 0;
}
