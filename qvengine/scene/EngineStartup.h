// Engine start-up and shutdown: the texture manager and the scene's managers
// (material, light, camera, shadow) are made once the device exists, with the
// shared transforms and lens values at their start.
#pragma once

namespace qvengine {

// Called once after QVInitCore; 0, or E_FAIL when a manager cannot be created
// (the managers made so far stay until QVShutdownEngine).
int QVInitEngine();
// Destroys the managers that exist; 0.
int QVShutdownEngine();

}  // namespace qvengine
