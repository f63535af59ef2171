// Start and stop of the ship AI: the agents live with their ships; this holds the run's state.
#pragma once

void InitShipAIs();
void ShutdownShipAIs();
int shipAIsStarted();
