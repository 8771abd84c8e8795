// What the scene commands share among themselves.
#pragma once

#include "engine/scene/scene.h"

void PlaceLight(Light& light, float x, float y, float z);
// Adds the angles (degrees) and aims the light along the accumulated ones.
void TurnLight(Light& light, float yawDelta, float pitchDelta);
// Makes the most recently added camera the active one and puts its
// transforms on the device; with no camera, the identity transforms.
void ActivateNewestCamera();
