// render_frames draws the 72 pictures of the viewer: a ball-and-stick double helix, lit and
// shaded, as side-by-side stereo pairs for parallel viewing (left eye in the left half).
// Frames 0-23 turn it once about its upright axis in 15 degree steps; frames 24-47 and 48-71
// repeat the turn from two higher camera elevations. ImageN.jpg holds frame N - 1.
// Output is the same bytes on every run, so regenerating the pictures only changes files
// when the scene or the settings in scene.h change; after such a change, run tst_pictureformat,
// which holds the pictures to the file format and size range the viewer expects.
// To regenerate the committed pictures:
//
//     cmake --build build --target render_frames && build/tools/render_frames pictures

#include "jpeg_writer.h"
#include "molecule.h"
#include "renderer.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

namespace {

bool writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out.flush());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: render_frames OUTPUT_DIR\n";
        return 2;
    }
    const std::filesystem::path outputDir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(outputDir, error);
    if (error) {
        std::cerr << "render_frames: cannot create " << outputDir << ": " << error.message() << '\n';
        return 1;
    }

    const render::Scene scene = render::buildMolecule();
    std::vector<std::size_t> sizes(render::kFrameCount, 0);
    std::vector<char> written(render::kFrameCount, 0);
    std::atomic<int> nextFrame = 0;
    auto work = [&] {
        for (int frame = nextFrame++; frame < render::kFrameCount; frame = nextFrame++) {
            const render::Image image = render::renderFrame(scene, render::poseOfFrame(frame));
            const std::vector<std::uint8_t> jpeg = render::encodeJpeg(image, render::kJpegQuality);
            const auto path = outputDir / ("Image" + std::to_string(frame + 1) + ".jpg");
            sizes[frame] = jpeg.size();
            written[frame] = writeFile(path, jpeg);
        }
    };
    std::vector<std::jthread> workers;
    const unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threadCount; ++i)
        workers.emplace_back(work);
    workers.clear();

    for (int frame = 0; frame < render::kFrameCount; ++frame) {
        if (!written[frame]) {
            std::cerr << "render_frames: cannot write Image" << frame + 1 << ".jpg in " << outputDir << '\n';
            return 1;
        }
    }
    const auto [smallest, largest] = std::minmax_element(sizes.begin(), sizes.end());
    std::cout << "wrote " << render::kFrameCount << " pictures to " << outputDir.string() << ", " << *smallest
              << " to " << *largest << " bytes\n";
    return 0;
}
