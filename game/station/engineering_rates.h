// The repair-rate model of the engineering allocation screens: each listed system of the player's
// ship has a base repair rate B and a current rate R within [500, 3 B], and the rates always add
// up to their base total; a locked system keeps its rate. The ship code's hooks restore or stop
// saving the rates when the player's ship changes.
#pragma once

struct Resource;
struct Ship;

constexpr int kEngRateSaved = 20;

// Lists the ship's systems that take part (top systems not hidden that are named "shields", have a
// repair routine or hold such a system) and frees the list; the count listed.
int engRatesList(Ship* ship);
void engRatesFree();
int engRatesCount();
Resource* engRatesSystem(int index);
// The allocation fraction a = 1 - (R - 500) / (3 B - 500) (0 when negative or destroyed).
float engRateFraction(const Resource* resource);
// Changes listed system index to rate target, spreading the difference over the other unlocked
// systems, then rebalances. Nothing while it is locked or the rate is already that.
void engRateChange(int index, float target);
// The same with the rate of fraction a (clamped to 0..1).
void engRateSetFraction(int index, float fraction);
// Adds the missing or extra rate to the smallest or largest unlocked system and saves the rates
// (unless restoring). Nothing changes without an unlocked system.
void engRatesRebalance();
// Unlocks every system, gives each its base rate and rebalances.
void engRatesReset();
// The reset again in each of the next frames (engRatesFrame).
void engRatesResetFor(int frames);
// The listed systems as the 3D view's items (null when none are listed).
Resource** engRatesItems();
void engRateSetLocked(int index, bool locked);
bool engRateLocked(int index);
// One frame of the screens' countdowns: a pending restore sets the saved rates again.
void engRatesFrame();

// Forgets every lock and saved rate (the player's ship is set up).
void engForgetSavedRates();
