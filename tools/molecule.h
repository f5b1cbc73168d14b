#pragma once

#include "scene.h"

namespace render {

// A short ball-and-stick double helix, upright along y and centred on the origin.
Scene buildMolecule();

} // namespace render
