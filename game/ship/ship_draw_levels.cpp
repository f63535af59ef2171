/*
 * Chooses a ship's model by camera distance and collects the radar blips of a pass.
 * shipSelectDetailLevel returns an index that shipUseDetailLevel takes, and its -1 is refused
 * there, so the current model stays. The blips sit in one fixed table shared by the functions
 * below: clear it, add to it, then read it by count and pointer.
 */
#include "game/ship/ship_draw_levels.h"

#include "game/scene/lw.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"

namespace {

float g_lodRange = 1.0f;
int g_subtargetBrackets = 1;
ShipBlip g_blips[kShipMaxBlips];
int g_blipCount = 0;

}  // namespace

void shipSetLODRange(float factor)
{
    g_lodRange = factor;
}

int shipGetSubtargetBrackets()
{
    return g_subtargetBrackets;
}

void shipSetSubtargetBrackets(int on)
{
    g_subtargetBrackets = on;
}

float shipGetLODRange()
{
    return g_lodRange;
}

int shipSelectDetailLevel(const Ship* ship, float distance)
{
    if (ship == nullptr || ship->modelLevelDistances == nullptr) {
        return -1;
    }
    // Scans from the last level down, so with rising ranges the first hit is the farthest one
    // reached. With ranges 0, 100, 300 and factor 2, distance 250 fails 600, passes 200 and gives
    // level 1.
    for (int32_t i = ship->modelLevelCount - 1; i >= 0; --i) {
        if (distance >= g_lodRange * ship->modelLevelDistances[i]) {
            return i;
        }
    }
    return -1;
}

int shipUseDetailLevel(Ship* ship, int level)
{
    if (ship == nullptr || level < 0 || level >= ship->modelLevelCount || ship->modelLevels == nullptr) {
        return 0;
    }
    SceneAnimation* next = ship->modelLevels[level];
    SceneAnimation* current = ship->animatedModel;
    if (next == nullptr || next == current) {
        return 0;
    }
    // The frame is read from the old model and written after sceneSetAnimation, so animEvaluate
    // poses the new model at the same frame.
    int frame = 0;
    if (current != nullptr && current->motions != nullptr && current->current >= 0) {
        frame = current->motions[current->current].frame;
    }
    const int state = ship->animState >= 0 ? ship->animState : 0;
    if (state < next->motionCount) {
        sceneSetAnimation(next, state,
                          ship->animPlayMode != nullptr ? static_cast<int8_t>(ship->animPlayMode[state]) : 1);
        if (next->motions != nullptr && next->current >= 0) {
            next->motions[next->current].frame = static_cast<int16_t>(frame);
        }
    }
    ship->animatedModel = next;
    animEvaluate(next);
    return 1;
}

int shipBlipColour(int relationship, int isTarget, int alwaysDetectable, float sensorLevel, int cloaked, int blinkOn)
{
    int colour;
    if (alwaysDetectable != 0) {
        colour = isTarget != 0 ? 79 : 78;
    } else if (sensorLevel < 0.1f) {
        colour = isTarget != 0 ? 81 : 80;
    } else if (relationship == 0) {
        colour = isTarget != 0 ? 15 : 59;
    } else if (relationship == 2) {
        colour = isTarget != 0 ? 77 : 76;
    } else {
        // Neutral, and any relationship outside the three.
        colour = isTarget != 0 ? 20 : 51;
    }
    // The off-phase overrides every colour chosen above, even that of an always detectable ship.
    if (cloaked != 0 && blinkOn == 0) {
        return 0;
    }
    return colour;
}

void shipBlipsClear()
{
    g_blipCount = 0;
}

int shipBlipAdd(const float position[3], int colour, float size)
{
    if (g_blipCount >= kShipMaxBlips) {
        debugPrintf("Too many blips, max %d!!\r", kShipMaxBlips);
        return 0;
    }
    ShipBlip& b = g_blips[g_blipCount++];
    b.position[0] = position[0];
    b.position[1] = position[1];
    b.position[2] = position[2];
    b.colour = colour;
    b.size = size;
    return 1;
}

int shipBlipCount()
{
    return g_blipCount;
}

const ShipBlip* shipBlips()
{
    // Only the first shipBlipCount entries are current, since clearing resets just the count.
    return g_blips;
}
