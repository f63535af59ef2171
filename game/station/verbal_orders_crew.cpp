#include "game/station/verbal_orders.h"

void verbalHailTarget(int32_t) {}

void verbalHailFleetCommander(int32_t) {}

void verbalEscortBreakAndAttack(int32_t) {}

void verbalEscortAttackTarget(int32_t) {}

void verbalEscortCaptureTarget(int32_t) {}

void verbalEscortFormUp(int32_t) {}

void verbalEscortDefendTarget(int32_t) {}

void verbalEscortCeaseFire(int32_t) {}

void verbalFighterBreakAndAttack(int32_t) {}

void verbalFighterAttackTarget(int32_t) {}

void verbalFighterCaptureTarget(int32_t) {}

void verbalFighterFormUp(int32_t) {}

void verbalFighterDefendTarget(int32_t) {}

void verbalFighterCeaseFire(int32_t) {}

void verbalFighterReturnToBase(int32_t) {}

int shipCountLiveFighters(Ship*)
{
    return 0;
}

int shipCountLaunchedFighters(Ship*)
{
    return 0;
}

void verbalBoardingObjective(int32_t) {}

void verbalRetrieveMarines(int32_t) {}

void verbalCrewToMarines(int32_t) {}

void verbalRememberMarineCount(int32_t) {}

int32_t verbalMarineCount()
{
    return 0;
}

void verbalSensorRange(int32_t) {}

void verbalSensorMode(int32_t) {}

void verbalScanTarget(int32_t) {}

void verbalLaunchProbe(int32_t) {}

void verbalVisualZoom(int32_t) {}

void verbalZoomReset() {}

void verbalZoomIn() {}

void verbalZoomOut() {}

int32_t verbalZoomLevel()
{
    return 0;
}

void verbalHudOptionToggle(int32_t) {}

int hudOptionIsOn(int)
{
    return 0;
}

void hudSetOption(int, int) {}

void verbalHudColor(int32_t) {}

void verbalToggleSensorInfo(int32_t) {}

void verbalToggleSensorPrecision(int32_t) {}

void verbalToggleFrameRate(int32_t) {}

void verbalToggleCheatMenu(int32_t) {}

void verbalHudStatic(int32_t) {}

void verbalRadarStatic(int32_t) {}

float verbalRadarStaticLevel()
{
    return 0;
}

void verbalNextDetailLevel(int32_t) {}

void verbalGoToStation(int32_t) {}

void verbalOrdersReset()
{
    verbalRememberMountClass(0);
    verbalRememberMountGroup(5);
}
