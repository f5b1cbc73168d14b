#include "molecule.h"

#include <numbers>
#include <string_view>

namespace render {
namespace {

constexpr int kStrands = 2;
constexpr std::string_view kSequence = "GATTACAGCTAG"; // bases of the first strand, bottom up
constexpr double kHelixRadius = 1.0;          // scene units, axis to sugar atoms
constexpr double kPhosphateRadius = 1.22;     // scene units, axis to phosphate atoms
constexpr double kRisePerPair = 0.36;         // scene units along the axis
// Twelve rungs spread evenly round the circle, so no turn angle shows more of them broadside
// than another and the pictures stay much the same size.
constexpr double kTwistPerPairDegrees = 30.0;
// Angle around the axis from a sugar to its pair on the other strand; under 180 opens the grooves.
constexpr double kStrandOffsetDegrees = 150.0;
constexpr double kBaseFraction = 0.42;        // base atom position along its half rung

constexpr double kSugarAtomRadius = 0.16;     // scene units
constexpr double kPhosphateAtomRadius = 0.13; // scene units
constexpr double kBaseAtomRadius = 0.14;      // scene units
constexpr double kBackboneBondRadius = 0.06;  // scene units
constexpr double kRungRadius = 0.075;         // scene units

constexpr Rgb kSugarColour[kStrands] = {{0.80, 0.42, 0.12}, {0.45, 0.30, 0.80}};
constexpr Rgb kPhosphateColour = {0.78, 0.78, 0.74};

Rgb baseColour(char base)
{
    switch (base) {
    case 'A': return {0.85, 0.10, 0.08};
    case 'T': return {0.10, 0.32, 0.90};
    case 'G': return {0.12, 0.65, 0.18};
    default: return {0.90, 0.72, 0.08};
    }
}

char complementOf(char base)
{
    switch (base) {
    case 'A': return 'T';
    case 'T': return 'A';
    case 'G': return 'C';
    default: return 'G';
    }
}

Vec3 onHelix(double radius, double angleDegrees, double height)
{
    const double angle = angleDegrees * std::numbers::pi / 180.0;
    return {radius * std::cos(angle), height, radius * std::sin(angle)};
}

} // namespace

Scene buildMolecule()
{
    Scene scene;
    const int pairs = int(kSequence.size());
    const double bottom = -0.5 * kRisePerPair * (pairs - 1);

    for (int strand = 0; strand < kStrands; ++strand) {
        const double offset = strand * kStrandOffsetDegrees;
        for (int i = 0; i < pairs; ++i) {
            const double height = bottom + i * kRisePerPair;
            const Vec3 sugar = onHelix(kHelixRadius, offset + i * kTwistPerPairDegrees, height);
            scene.atoms.push_back({sugar, kSugarAtomRadius, kSugarColour[strand]});
            if (i + 1 == pairs)
                continue;
            // Each phosphate sits outside the helix halfway to the next sugar.
            const double midAngle = offset + (i + 0.5) * kTwistPerPairDegrees;
            const Vec3 phosphate = onHelix(kPhosphateRadius, midAngle, height + 0.5 * kRisePerPair);
            const Vec3 nextSugar =
                onHelix(kHelixRadius, offset + (i + 1) * kTwistPerPairDegrees, height + kRisePerPair);
            scene.atoms.push_back({phosphate, kPhosphateAtomRadius, kPhosphateColour});
            scene.bonds.push_back({sugar, phosphate, kBackboneBondRadius, kPhosphateColour});
            scene.bonds.push_back({phosphate, nextSugar, kBackboneBondRadius, kPhosphateColour});
        }
    }

    // Each rung runs from a sugar to the facing one on the other strand, in two halves coloured by base.
    for (int i = 0; i < pairs; ++i) {
        const double height = bottom + i * kRisePerPair;
        const double angle = i * kTwistPerPairDegrees;
        const Vec3 first = onHelix(kHelixRadius, angle, height);
        const Vec3 second = onHelix(kHelixRadius, angle + kStrandOffsetDegrees, height);
        const Vec3 middle = 0.5 * (first + second);
        const Rgb firstColour = baseColour(kSequence[i]);
        const Rgb secondColour = baseColour(complementOf(kSequence[i]));
        scene.bonds.push_back({first, middle, kRungRadius, firstColour});
        scene.bonds.push_back({middle, second, kRungRadius, secondColour});
        scene.atoms.push_back({first + kBaseFraction * (middle - first), kBaseAtomRadius, firstColour});
        scene.atoms.push_back({second + kBaseFraction * (middle - second), kBaseAtomRadius, secondColour});
    }
    return scene;
}

} // namespace render
