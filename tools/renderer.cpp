/*
 * Ray traces one stereo frame of a ball-and-stick scene. renderFrame turns every atom and bond
 * about the upright axis by the pose's turn, places a centre eye at the pose's elevation, fixes
 * the lights relative to that eye, and then renders a left and a right eye into the two halves of
 * one zeroed image. For each eye, renderView projects every primitive to a pixel rectangle and
 * sorts it into 16-pixel tiles. Only primitives whose rectangle holds a pixel are tested for that
 * pixel. The nearest hit of each sub-sample is shaded, averaged and gamma encoded.
 */
#include "renderer.h"

#include <algorithm>
#include <limits>
#include <numbers>
#include <utility>

namespace render {
namespace {

constexpr int kTileSize = 16; // pixels; primitives are binned per tile to skip most ray tests
// Rounds up, so a partial tile at the right or bottom edge still gets its own list; a view 100
// pixels wide would need 7 tiles across.
constexpr int kTilesAcross = (kViewWidth + kTileSize - 1) / kTileSize;
constexpr int kTilesDown = (kFrameHeight + kTileSize - 1) / kTileSize;

// Lights, as seen from the middle between the eyes: x right, y up, z towards the viewer.
constexpr Vec3 kKeyLight = {-0.45, 0.60, 0.66};
constexpr Vec3 kFillLight = {0.70, -0.25, 0.45};
constexpr double kKeyIntensity = 0.95;
constexpr double kFillIntensity = 0.25;
constexpr double kAmbient = 0.07;
constexpr double kHighlight = 0.55; // strength of the white highlights
constexpr double kShininess = 60.0; // Blinn-Phong exponent
// Brightness falls from 1 to kFarBrightness across kDepthRange, in scene units around the centre.
constexpr double kDepthRange = 1.4;
constexpr double kFarBrightness = 0.55;
constexpr double kGamma = 2.2;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

struct Eye {
    Vec3 position;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
};

struct Ray {
    Vec3 origin;
    // intersect(Sphere) treats the quadratic's leading coefficient as 1, so a direction that is
    // not unit length would give wrong distances.
    Vec3 direction; // unit length
};

struct Hit {
    // Infinity marks "nothing hit yet": the first accepted hit always beats it, and renderView
    // uses it to tell background sub-samples apart.
    double distance = std::numeric_limits<double>::infinity();
    Vec3 normal;
    Rgb colour;
};

// A rod with its axis precomputed.
struct PreparedRod {
    Vec3 from;
    Vec3 axis; // unit length
    double length = 0.0;
    double radius = 0.0;
    Rgb colour;
};

// Inclusive pixel range of one view that may show a primitive.
struct PixelBounds {
    int left = 0;
    int top = 0;
    // With right below left the default is empty: contains() is false everywhere and binIntoTiles
    // puts it in no tile.
    int right = -1;
    int bottom = -1;

    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Rotation about the y axis that keeps y and lengths; at a quarter turn, (1,0,0) goes to (0,0,-1).
Vec3 turned(Vec3 p, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}

Vec3 cameraToWorld(const Eye &centre, Vec3 v)
{
    // Camera z points at the viewer, so it maps to minus forward.
    return centre.right * v.x + centre.up * v.y - centre.forward * v.z;
}

// The eye midway between the two, looking at the origin from the given elevation.
Eye centreEye(double elevation)
{
    Eye eye;
    // Elevation 0 puts the eye on +z at kCameraDistance; forward is then derived so the eye looks
    // at the origin.
    eye.position = Vec3{0.0, std::sin(elevation), std::cos(elevation)} * kCameraDistance;
    eye.forward = normalized(Vec3{} - eye.position);
    // Needs forward not parallel to world y, or the cross product is zero and right has no
    // direction.
    eye.right = normalized(cross(eye.forward, Vec3{0.0, 1.0, 0.0}));
    eye.up = cross(eye.right, eye.forward);
    return eye;
}

// One eye, swung about the centre eye's up axis through the origin; side is -1 left, +1 right.
Eye sideEye(const Eye &centre, int side)
{
    const double angle = side * radians(0.5 * kEyeSeparationDegrees);
    Eye eye;
    // The centre eye sits at -forward times the distance; swinging that point about up by half the
    // separation keeps both eyes at the same distance, looking at the origin.
    eye.position = (centre.right * std::sin(angle) - centre.forward * std::cos(angle)) * kCameraDistance;
    eye.forward = normalized(Vec3{} - eye.position);
    eye.up = centre.up;
    // Both eyes share the centre's up, so their image rows line up for stereo viewing.
    eye.right = cross(eye.forward, eye.up);
    return eye;
}

PixelBounds projectBox(const Eye &eye, Vec3 low, Vec3 high)
{
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p = {corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                        corner & 4 ? high.z : low.z};
        const Vec3 v = p - eye.position;
        const double depth = dot(v, eye.forward);
        // Same pinhole as the rays in renderView: focal length in pixels, origin at the view
        // centre, y flipped because rows run downward.
        const double x = 0.5 * kViewWidth + kFocalLength * dot(v, eye.right) / depth;
        const double y = 0.5 * kFrameHeight - kFocalLength * dot(v, eye.up) / depth;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // One pixel of slack on each side covers rounding and sub-samples near a pixel edge. A box
    // wholly off one side clamps to right < left or bottom < top, which binIntoTiles skips.
    return {std::max(0, int(std::floor(minX)) - 1), std::max(0, int(std::floor(minY)) - 1),
            std::min(kViewWidth - 1, int(std::ceil(maxX)) + 1),
            std::min(kFrameHeight - 1, int(std::ceil(maxY)) + 1)};
}

PixelBounds boundsOf(const Eye &eye, const Sphere &s)
{
    // The cube around the sphere encloses it, so the projected corners bound its image.
    const Vec3 r = {s.radius, s.radius, s.radius};
    return projectBox(eye, s.centre - r, s.centre + r);
}

PixelBounds boundsOf(const Eye &eye, const PreparedRod &rod)
{
    const Vec3 to = rod.from + rod.axis * rod.length;
    const Vec3 r = {rod.radius, rod.radius, rod.radius};
    const Vec3 low = {std::min(rod.from.x, to.x), std::min(rod.from.y, to.y), std::min(rod.from.z, to.z)};
    // Box around both end points, widened by the radius on every axis, which holds the whole rod.
    const Vec3 high = {std::max(rod.from.x, to.x), std::max(rod.from.y, to.y), std::max(rod.from.z, to.z)};
    return projectBox(eye, low - r, high + r);
}

void intersect(const Ray &ray, const Sphere &s, Hit &nearest)
{
    const Vec3 offset = ray.origin - s.centre;
    const double b = dot(offset, ray.direction);
    const double discriminant = b * b - (dot(offset, offset) - s.radius * s.radius);
    if (discriminant < 0.0)
        return;
    // Nearer root only, for a unit direction. Example: origin (0,0,5), direction (0,0,-1), unit
    // sphere at the origin: b = -5, discriminant 25 - 24 = 1, t = 4. A sphere around or behind the
    // origin is skipped.
    const double t = -b - std::sqrt(discriminant);
    if (t <= 0.0 || t >= nearest.distance)
        return;
    nearest.distance = t;
    // Dividing by the radius makes the normal unit length without a square root.
    nearest.normal = (ray.origin + ray.direction * t - s.centre) * (1.0 / s.radius);
    nearest.colour = s.colour;
}

// Only the outer wall counts: the open ends are hidden inside atoms.
void intersect(const Ray &ray, const PreparedRod &rod, Hit &nearest)
{
    const Vec3 offset = ray.origin - rod.from;
    // Removing the axis component from both the direction and the offset reduces the rod to a
    // circle in the plane across the axis.
    const Vec3 d = ray.direction - rod.axis * dot(ray.direction, rod.axis);
    const Vec3 w = offset - rod.axis * dot(offset, rod.axis);
    const double a = dot(d, d);
    // A ray parallel to the axis never meets the wall.
    if (a <= 0.0)
        return;
    const double b = dot(w, d);
    const double discriminant = b * b - a * (dot(w, w) - rod.radius * rod.radius);
    if (discriminant < 0.0)
        return;
    const double t = (-b - std::sqrt(discriminant)) / a;
    if (t <= 0.0 || t >= nearest.distance)
        return;
    const Vec3 p = ray.origin + ray.direction * t;
    const double along = dot(p - rod.from, rod.axis);
    // The wall is infinite until here; hits past either end are dropped. Only the nearer root is
    // tried, so the inside of the far wall never shows.
    if (along < 0.0 || along > rod.length)
        return;
    nearest.distance = t;
    nearest.normal = (p - (rod.from + rod.axis * along)) * (1.0 / rod.radius);
    nearest.colour = rod.colour;
}

struct Lighting {
    Vec3 key;  // unit, towards the light, world space
    Vec3 fill; // unit, towards the light, world space
};

Rgb shade(const Hit &hit, const Ray &ray, const Lighting &lights)
{
    const Vec3 toViewer = ray.direction * -1.0;
    double diffuse = kAmbient;
    double highlight = 0.0;
    const std::pair<Vec3, double> sources[] = {{lights.key, kKeyIntensity}, {lights.fill, kFillIntensity}};
    for (const auto &[direction, intensity] : sources) {
        const double facing = dot(hit.normal, direction);
        if (facing <= 0.0)
            continue;
        diffuse += intensity * facing;
        const Vec3 halfway = normalized(direction + toViewer);
        // Blinn-Phong highlight, added as white regardless of the surface colour.
        highlight += intensity * kHighlight * std::pow(std::max(0.0, dot(hit.normal, halfway)), kShininess);
    }
    // Depth is 0 at kDepthRange in front of the centre distance and 1 at kDepthRange behind it. A
    // hit at exactly kCameraDistance gives 0.5, so brightness is 1 - 0.45 * 0.5 = 0.775.
    const double depth = std::clamp((hit.distance - (kCameraDistance - kDepthRange)) / (2.0 * kDepthRange),
                                    0.0, 1.0);
    const double brightness = 1.0 - (1.0 - kFarBrightness) * depth;
    const Rgb lit = hit.colour * diffuse + Rgb{highlight, highlight, highlight};
    // Highlights are dimmed by depth too. Sums above 1 are left for encodeChannel to clamp.
    return lit * brightness;
}

std::uint8_t encodeChannel(double linear)
{
    // Example: linear 0.5 becomes 0.5^(1/2.2) ≈ 0.730, and 255 * 0.730 rounds to 186.
    return std::uint8_t(std::lround(255.0 * std::pow(std::clamp(linear, 0.0, 1.0), 1.0 / kGamma)));
}

template <typename Primitive>
void binIntoTiles(const Eye &eye, const std::vector<Primitive> &primitives, std::vector<PixelBounds> &bounds,
                  std::vector<std::vector<int>> &tiles)
{
    bounds.clear();
    tiles.assign(kTilesAcross * kTilesDown, {});
    for (int i = 0; i < int(primitives.size()); ++i) {
        const PixelBounds b = boundsOf(eye, primitives[i]);
        // Pushed even when empty, so bounds[i] always belongs to primitives[i].
        bounds.push_back(b);
        if (b.right < b.left || b.bottom < b.top)
            continue;
        // Integer division maps the inclusive pixel range to every tile it touches.
        for (int ty = b.top / kTileSize; ty <= b.bottom / kTileSize; ++ty)
            for (int tx = b.left / kTileSize; tx <= b.right / kTileSize; ++tx)
                tiles[ty * kTilesAcross + tx].push_back(i);
    }
}

// Ray traces one eye's view into the columns of image starting at firstColumn.
void renderView(const std::vector<Sphere> &atoms, const std::vector<PreparedRod> &bonds, const Eye &eye,
                const Lighting &lights, Image &image, int firstColumn)
{
    std::vector<PixelBounds> atomBounds;
    std::vector<PixelBounds> bondBounds;
    std::vector<std::vector<int>> atomTiles;
    std::vector<std::vector<int>> bondTiles;
    binIntoTiles(eye, atoms, atomBounds, atomTiles);
    binIntoTiles(eye, bonds, bondBounds, bondTiles);

    std::vector<int> atomCandidates;
    std::vector<int> bondCandidates;
    // Background sub-samples add nothing, so silhouette pixels blend toward black.
    constexpr double kSampleWeight = 1.0 / (kSupersampling * kSupersampling);
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kViewWidth; ++x) {
            const int tile = (y / kTileSize) * kTilesAcross + x / kTileSize;
            atomCandidates.clear();
            bondCandidates.clear();
            for (int i : atomTiles[tile])
                if (atomBounds[i].contains(x, y))
                    atomCandidates.push_back(i);
            for (int i : bondTiles[tile])
                if (bondBounds[i].contains(x, y))
                    bondCandidates.push_back(i);
            // The pixel keeps the image's initial black.
            if (atomCandidates.empty() && bondCandidates.empty())
                continue;

            Rgb sum;
            for (int sy = 0; sy < kSupersampling; ++sy) {
                for (int sx = 0; sx < kSupersampling; ++sx) {
                    // Sample offsets within the pixel are (sx + 0.5) / kSupersampling, measured
                    // from the view centre in pixels.
                    const double px = x + (sx + 0.5) / kSupersampling - 0.5 * kViewWidth;
                    const double py = 0.5 * kFrameHeight - (y + (sy + 0.5) / kSupersampling);
                    const Ray ray = {eye.position,
                                     normalized(eye.forward * kFocalLength + eye.right * px + eye.up * py)};
                    Hit hit;
                    for (int i : atomCandidates)
                        intersect(ray, atoms[i], hit);
                    for (int i : bondCandidates)
                        intersect(ray, bonds[i], hit);
                    if (hit.distance < std::numeric_limits<double>::infinity())
                        sum = sum + shade(hit, ray, lights);
                }
            }
            const Rgb average = sum * kSampleWeight;
            // The row stride is the whole frame's width; firstColumn selects the half for this
            // eye.
            std::uint8_t *pixel = &image.pixels[(std::size_t(y) * image.width + firstColumn + x) * kChannels];
            pixel[0] = encodeChannel(average.r);
            pixel[1] = encodeChannel(average.g);
            pixel[2] = encodeChannel(average.b);
        }
    }
}

} // namespace

FramePose poseOfFrame(int frame)
{
    // frame / kFramesPerLift picks the elevation, the remainder the turn step. If kFramesPerLift
    // were 24 and the step 15, frame 30 would be the second elevation at a 90 degree turn.
    return {(frame % kFramesPerLift) * kTurnStepDegrees, kLiftElevationDegrees[frame / kFramesPerLift]};
}

Image renderFrame(const Scene &scene, const FramePose &pose)
{
    const double turn = radians(pose.turnDegrees);
    // The molecule turns while the eyes and lights stay put, so the lighting stays fixed relative
    // to the viewer across the turn.
    std::vector<Sphere> atoms = scene.atoms;
    for (Sphere &atom : atoms)
        atom.centre = turned(atom.centre, turn);
    std::vector<PreparedRod> bonds;
    for (const Rod &rod : scene.bonds) {
        const Vec3 from = turned(rod.from, turn);
        const Vec3 span = turned(rod.to, turn) - from;
        bonds.push_back({from, normalized(span), length(span), rod.radius, rod.colour});
    }

    const Eye centre = centreEye(radians(pose.elevationDegrees));
    // Both lights are converted with the centre eye, so the two eyes see the same world lighting.
    const Lighting lights = {normalized(cameraToWorld(centre, kKeyLight)),
                             normalized(cameraToWorld(centre, kFillLight))};

    Image image{kFrameWidth, kFrameHeight,
                std::vector<std::uint8_t>(std::size_t(kFrameWidth) * kFrameHeight * kChannels, 0)};
    // Left eye into the columns from 0, right eye into the columns from kViewWidth.
    renderView(atoms, bonds, sideEye(centre, -1), lights, image, 0);
    renderView(atoms, bonds, sideEye(centre, +1), lights, image, kViewWidth);
    return image;
}

} // namespace render
