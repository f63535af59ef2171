// The showcase's fire control: the player's ship fires its primary at the demo escort through the
// fire key every few seconds, and the escort, as an AI ship, shoots back with its power managed
// for the fight. Called from the showcase's tick with the run's seconds.
#pragma once

struct Ship;

void showcase_fire_control(Ship* player, double t);
// Frees the escort's processes; before the AI shuts down.
void showcase_fire_control_stop();
