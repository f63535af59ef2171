// Activation, use and the per-frame state of ship systems: requests to turn a system on or off
// and to use it (each may be vetoed by its script procedures and callbacks and may wait out an
// activation delay), settled once a frame by resourceStatePass inside the power pass.
#pragma once

struct Resource;

// Requests on; nothing for none or an online resource. A delayed activation is queued once.
void resourceActivate(Resource* resource);
// The same as a callback; always 0.
int resourceActivateCb(Resource* resource, int a, int b);
// Power-lost callback of a system that comes back on by itself: it goes off, then at once on
// again when it has no activation delay, else after the delay (a crew report tells of it while
// there is a player's ship). Always 0.
int resourceRearm(Resource* resource, int a, int b);
// Runs the deactivate callback with (resource, argument), sets the desired output to 0 and
// clears the on and in-use bits. Nothing for null.
void resourceDeactivate(Resource* resource, int argument);
int resourceDeactivateCb(Resource* resource, int argument, int b);
// Requests use: 0 when refused or when the system must first come on for it; otherwise 1 when
// use has started (the state pass starts it), else 0.
int resourceUse(Resource* resource);
// Runs the stop-use callback with (resource, argument) and clears in use.
void resourceStopUse(Resource* resource, int argument);
// The check behind the use callbacks: 0 when the use may go ahead, 1 when refused (with a crew
// report of why where one applies). handle is the script handle given to the use procedure;
// consume empties the charge of a system that does not recharge.
int resourceTryUse(Resource* resource, unsigned handle, int consume);
// On at once, without procedures or callbacks.
void resourceForceOn(Resource* resource);
// Off at once; returns 1 when the resource held its output level.
int resourceForceOff(Resource* resource);
// One frame of state for the resource and then, in order, its subresources.
void resourceStatePass(Resource* resource);
// The script procedures: 1 when they allow (a missing procedure allows). Values: 1 may it, 2 it
// started (online / use started), 0 it stopped.
int resourceRunActivateProgram(Resource* resource, int value);
int resourceRunUseProgram(Resource* resource, int value);

// The system's output capped at 1 while it is on and not charging, else 0; negative for a system
// whose output is.
float resourceGetReadiness(const Resource* resource);
