// The ship camera: each frame the scene camera hangs from the view ship's model, at its eye
// point, along the gunnery view, or on an orbit around it (the external view). Owns the camera
// object and the look mode; the frame loop, the warp and bridge views call it.
#pragma once

struct Object3D;
struct Ship;
struct Viewport;

// Rebuilds the view's camera on the ship; null leaves the view without one. The camera object.
Object3D* cameraUpdateForShip(Viewport* view, Ship* ship);
// Detaches and frees the camera and clears the look mode (leaving space, exit).
void cameraFree();
// The camera object of the last update, or null.
Object3D* cameraGetObject();
// 1 when the object is the camera or one of its ancestors.
int cameraIsAttachedTo(const Object3D* object);
// out = v x s.
void dvecScale(double out[3], const double v[3], double s);
