// The Scanners system's behaviour hooks: a scan is a one-shot use that ends at the next power
// pass, and a Scanners system that cannot run when switched on is switched off at once.
#pragma once

struct Ship;

// Fills the hook slots of the ship's Scanners system (nothing when it has none); the ship loader
// runs it once per ship after the named systems are known.
void scannerInstallDefaultHooks(Ship* ship);
