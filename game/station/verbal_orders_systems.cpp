#include "game/station/verbal_orders.h"

void verbalDamageControlOnOff(int32_t) {}

void verbalSecurityOnOff(int32_t) {}

void verbalTransporterOnOff(int32_t) {}

void verbalSensorArrayOnOff(int32_t) {}

void verbalEcmOnOff(int32_t) {}

void verbalShieldsRaiseLower(int32_t) {}

void verbalWeaponsArm(int32_t) {}

void verbalSetPowerLevel(Resource*, int32_t, float) {}

void verbalPowerDamageControl(int32_t) {}

void verbalPowerSecurity(int32_t) {}

void verbalPowerTransporter(int32_t) {}

void verbalPowerSensors(int32_t) {}

void verbalPowerEcm(int32_t) {}

void verbalPowerTractor(int32_t) {}

void verbalPowerComm(int32_t) {}

void verbalPowerJamming(int32_t) {}

void verbalWarpPowerShare(int32_t) {}

void verbalImpulsePowerShare(int32_t) {}

void verbalShieldLevel(int32_t) {}

void verbalMountLevel(int32_t) {}

void verbalWeaponGroupLevel(int32_t) {}

void verbalSickBay(int32_t) {}

void verbalPowerMacro(int32_t) {}

void verbalRepairMacro(int32_t) {}

void verbalRememberMountClass(int32_t) {}

void verbalRememberMountGroup(int32_t) {}

int32_t verbalMountClass()
{
    return 0;
}

int32_t verbalMountGroup()
{
    return 0;
}
