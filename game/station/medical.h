// The medical station (station 4): the crew complement, the officers, the ship's class and
// picture, the condition of the crew and the marines, and the sick bay (the ship's Medical
// system) switched on and off, made the focus system and stepped through its power levels.
#pragma once

struct Ship;

void medicalScreen(Ship* ship);
// Parts of the screen: the fixed texts, the three sick-bay buttons and their callback (Critical 0,
// OnOff 5, Priority 6; event 0 press, 1 release), the state button, the per-frame update and a
// crew bar with its figure.
void medicalDrawStatic(Ship* ship);
void medicalAddButtons(Ship* ship);
void medicalDrawStateButton();
void medicalScreenUpdate(Ship* ship);
int medicalButton(int number, int event);
void medicalBar(int x, int y, int width, int height, int value, int total, float r, float g, float b);
// The sick bay's power state 0 OFFLINE, 1 STANDBY, 2 MEDICAL ALERT, 3 EMERGENCY.
int medicalPowerState(const Ship* ship);
// The staffing level of a column in percent: the healthy against the people aboard (healthy,
// wounded, critical and dead), or against the complement the ship is manned for when fewer are
// aboard; -1 ("---") for a column with nobody.
int medicalStaffingPercent(int healthy, int aboard, int complement);
