#pragma once

#include "scene.h"

namespace render {

// Frame f shows turn step f % kFramesPerLift from the camera of lift f / kFramesPerLift.
FramePose poseOfFrame(int frame);

// The scene turned and seen as in pose: a kFrameWidth x kFrameHeight side-by-side stereo pair,
// left eye in the left half, for parallel viewing.
Image renderFrame(const Scene &scene, const FramePose &pose);

} // namespace render
