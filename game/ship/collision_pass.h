// The weapon collision passes: once a frame, after the projectiles and beams have moved, every
// shot and every beam is tested against the ships its segment can reach, nearest first, and the
// strike goes to the weapon's own hit routine. The expanding fields strike last. While a pass runs the
// frame routine is suspended, so an input request made by a damage callback runs no frame.
#pragma once

struct Ship;
struct Vec3;

// The three passes: shots, beams, then the expanding fields.
void collisionPassRun();
void collisionPassShots();
void collisionPassBeams();
// 1 when ship a's model is strictly nearer to the point than ship b's.
int collisionCloser(const Vec3& point, const Ship* a, const Ship* b);
