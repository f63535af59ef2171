// Debug dumps of a ship's resource tree for the AI console: charges, power use, damage and the
// resource parameters, one line per resource indented by its depth. Output only; no state.
#pragma once

struct Ship;

void DumpChargeInfo(Ship* ship);
void DumpPowerUsage(Ship* ship);
void DumpDamageInfo(Ship* ship);
void DumpResourceParams(Ship* ship);
