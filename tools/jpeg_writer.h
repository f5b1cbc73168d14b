#pragma once

#include "scene.h"

#include <cstdint>
#include <vector>

namespace render {

// Baseline JFIF 1.01 with 4:2:0 sampling, the standard Huffman tables and a fixed density of
// kDotsPerInch, so every picture carries exactly the same kinds of markers.
std::vector<std::uint8_t> encodeJpeg(const Image &image, int quality);

} // namespace render
