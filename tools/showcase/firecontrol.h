// The showcase's fire control: the player's ship fires its primary at the demo escort through the
// fire key every few seconds. Called from the showcase's tick with the run's seconds.
#pragma once

struct Ship;

void showcase_fire_control(Ship* player, double t);
