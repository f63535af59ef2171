#include "game/station/hud_reports.h"

#include "game/station/verbal_menu.h"

namespace {

Menu gPages[kHudPageCount];
int32_t gRememberedDestination = -1;

}  // namespace

Menu* hudReportPage(int which) {
    if (which < 0 || which >= kHudPageCount) {
        return nullptr;
    }
    return &gPages[which];
}

void hudReportDamage(int32_t) {}
void hudReportPower(int32_t) {}
void hudReportCasualties(int32_t) {}
void hudReportSecurity(int32_t) {}
void hudReportObjectives(int32_t) {}

void hudListOutSystem(int32_t) {
    gRememberedDestination = -1;
}

void hudRememberDestination(int32_t index) {
    gRememberedDestination = index;
}

int32_t hudRememberedDestination() {
    return gRememberedDestination;
}

void hudListInSystem(int32_t) {}
void hudWarpInSystem(int32_t) {}
