#pragma once

// Value types and settings shared by the frame renderer.

#include <cmath>
#include <cstdint>
#include <vector>

namespace render {

// Frame layout.
inline constexpr int kFrameCount = 72;            // pictures, Image1 .. Image72
inline constexpr int kFramesPerLift = 24;         // frames in one full turn
inline constexpr int kLiftCount = kFrameCount / kFramesPerLift;
inline constexpr int kFrameWidth = 512;           // pixels, both eyes side by side
inline constexpr int kFrameHeight = 384;          // pixels
inline constexpr int kViewWidth = kFrameWidth / 2; // pixels, one eye
inline constexpr int kChannels = 3;               // bytes per pixel, R G B

// Motion.
inline constexpr double kTurnStepDegrees = 360.0 / kFramesPerLift; // turn between frames
// Camera elevation above the molecule's equator for lifts 0, 1, 2, degrees. Further from 0 the
// pictures compress smaller, so a wider spread would push the file sizes apart.
inline constexpr double kLiftElevationDegrees[kLiftCount] = {-12.0, 0.0, 12.0};
// Angle between the two eyes as seen from the molecule centre, degrees.
inline constexpr double kEyeSeparationDegrees = 4.0;

// Camera.
inline constexpr double kCameraDistance = 9.0;    // scene units, eye to molecule centre
inline constexpr double kFocalLength = 550.0;     // pixels
inline constexpr int kSupersampling = 4;          // samples per pixel along each axis

// Output.
// libjpeg quality, 1 .. 100. Chosen together with kFocalLength and the elevations so every file
// comes out between 18,911 and 21,487 bytes, the range the viewer's pictures are held to.
inline constexpr int kJpegQuality = 70;
inline constexpr int kDotsPerInch = 96;           // JFIF density, both axes

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator*(double s, Vec3 a) { return a * s; }
constexpr double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalized(Vec3 a) { return a * (1.0 / length(a)); }

// Linear-light colour; 1.0 is full intensity.
struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

constexpr Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
constexpr Rgb operator*(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }

struct Sphere {
    Vec3 centre;
    double radius = 0.0; // scene units
    Rgb colour;
};

// A cylinder open at both ends; its ends always sit inside atoms.
struct Rod {
    Vec3 from;
    Vec3 to;
    double radius = 0.0; // scene units
    Rgb colour;
};

// Everything in the scene, centred on the origin with the turn axis along y.
struct Scene {
    std::vector<Sphere> atoms;
    std::vector<Rod> bonds;
};

// Where a frame is seen from.
struct FramePose {
    double turnDegrees = 0.0;      // molecule turn about the vertical axis
    double elevationDegrees = 0.0; // camera height above the equator
};

// 8-bit RGB pixels, row by row, no padding.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

} // namespace render
