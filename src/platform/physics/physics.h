#pragma once
// The physics layer on Bullet, as plain data and handles with no tie to scene objects:
//   - PhysicsWorld: fixed-step world, bodies (box, sphere, capsule, convex hull, static triangle
//     mesh, compounds of these), triggers, contact events, raycasts, collision layers;
//   - the raycast car: VehicleDesc, SmallCarChassis, and the vehicle calls on PhysicsWorld.
// Axes: +X right, +Y up, +Z forward (left-handed); metres, kilograms, seconds.
#include "platform/physics/physics_types.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/vehicle_desc.h"
