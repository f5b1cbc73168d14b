// draw_icon draws the desktop icon: a double helix on a black tile, the viewer's molecule in a
// few pixels. It writes quimbrelax.ico (32 x 32 in 2 colours, 32 x 32 and 16 x 16 in 16 colours)
// and the hicolor theme's quimbrelax-16.png and quimbrelax-32.png, the 16-colour images with
// the same transparency. Output is the same on every run. To regenerate the committed icons:
//
//     cmake --build build --target draw_icon && build/tools/draw_icon desktop

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <numbers>
#include <span>
#include <vector>

namespace {

// The usual 16-colour icon palette.
constexpr std::array<QRgb, 16> kPalette16{
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xff808080,
    0xffc0c0c0, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff,
};
constexpr std::array<QRgb, 2> kPalette2{0xff000000, 0xffffffff};

// Palette indexes each part of the picture is drawn in.
struct Inks {
    std::uint8_t tile;
    std::uint8_t backStrand;
    std::uint8_t frontStrand;
    std::array<std::array<std::uint8_t, 2>, 2> rungs; // alternating base pairs, left and right half
    bool outlineFront; // a tile-coloured rim keeps the front strand apart where both strands are one colour
};
constexpr Inks kColourInks{0, 7, 15, {{{9, 12}, {11, 10}}}, false};
constexpr Inks kMonochromeInks{0, 1, 1, {{{1, 1}, {1, 1}}}, true};

// Geometry, as fractions of the icon's side.
constexpr double kCornerCut = 0.09;    // corners of the tile left transparent
constexpr double kHelixMargin = 0.06;  // above and below the helix
constexpr int kHalfTurns = 2;          // crossings at the top, the middle and the bottom
constexpr double kTurnLength = (1.0 - 2 * kHelixMargin) * 2 / kHalfTurns; // height of one full turn
constexpr double kAmplitude = 0.30;    // strand's distance from the axis
constexpr double kStrandWidth = 0.0625;
constexpr double kOutlineWidth = 0.04; // the front strand's rim, where drawn
constexpr double kRungThickness = 1.0 / 16.0;
constexpr int kRungsPerHalfTurn = 2;

struct IndexedImage {
    int size = 0;         // pixels, square
    int bitsPerPixel = 0; // 1 or 4
    std::span<const QRgb> palette;
    std::vector<std::uint8_t> index;  // row by row from the top
    std::vector<std::uint8_t> opaque; // 1 where the tile covers the pixel

    std::uint8_t &at(int x, int y) { return index[std::size_t(y * size + x)]; }
};

// One strand's angle about the axis at height y (pixels from the top); the other strand is
// half a turn on.  At angle 0 the strand crosses the axis in front.
double strandAngle(double y, int size, int strand)
{
    return 2.0 * std::numbers::pi * (y / size - kHelixMargin) / kTurnLength + strand * std::numbers::pi;
}

// Horizontal position of the strand's centre line at height y, pixels.
double strandX(double y, int size, int strand)
{
    return size / 2.0 + kAmplitude * size * std::sin(strandAngle(y, size, strand));
}

bool strandInFront(double y, int size, int strand) { return std::cos(strandAngle(y, size, strand)) > 0.0; }

IndexedImage draw(int size, int bitsPerPixel, std::span<const QRgb> palette, const Inks &inks)
{
    IndexedImage image{size, bitsPerPixel, palette,
                       std::vector<std::uint8_t>(std::size_t(size * size), inks.tile),
                       std::vector<std::uint8_t>(std::size_t(size * size), 1)};

    const int cut = int(std::lround(kCornerCut * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int dx = std::max(cut - x, x - (size - 1 - cut));
            const int dy = std::max(cut - y, y - (size - 1 - cut));
            if (dx > 0 && dy > 0 && dx + dy > cut) {
                image.opaque[std::size_t(y * size + x)] = 0;
                image.at(x, y) = 0; // black under a transparent mask leaves the desktop unchanged
            }
        }
    }

    const double top = kHelixMargin * size;
    const double bottom = size - top;
    // Each row of a strand covers its centre line's sweep across the row, widened by the
    // strand's width, so steep and flat parts both come out as unbroken strokes.
    auto paintStrands = [&](bool front, double width, std::uint8_t ink) {
        for (int y = 0; y < size; ++y) {
            const double py = y + 0.5;
            if (py < top || py > bottom)
                continue;
            for (int strand = 0; strand < 2; ++strand) {
                if (strandInFront(py, size, strand) != front)
                    continue;
                const double upper = strandX(std::max(double(y), top), size, strand);
                const double lower = strandX(std::min(y + 1.0, bottom), size, strand);
                const double left = std::min(upper, lower) - width / 2.0;
                const double right = std::max(upper, lower) + width / 2.0;
                for (int x = 0; x < size; ++x) {
                    if (std::min(right, x + 1.0) - std::max(left, double(x)) >= 0.5)
                        image.at(x, y) = ink;
                }
            }
        }
    };

    const double strandWidth = kStrandWidth * size;
    paintStrands(false, strandWidth, inks.backStrand);
    // Base pairs: level bars from strand to strand, each half in its base's colour.
    const int thickness = std::max(1, int(std::lround(kRungThickness * size)));
    for (int rung = 0; rung < kHalfTurns * kRungsPerHalfTurn; ++rung) {
        // Evenly spaced in angle between two crossings.
        const int halfTurn = rung / kRungsPerHalfTurn;
        const double angle = std::numbers::pi * (halfTurn + (rung % kRungsPerHalfTurn + 1.0) / (kRungsPerHalfTurn + 1));
        const double centre = size * (kHelixMargin + kTurnLength * angle / (2.0 * std::numbers::pi));
        const double a = strandX(centre, size, 0);
        const double b = strandX(centre, size, 1);
        const double left = std::min(a, b);
        const double right = std::max(a, b);
        const auto &colours = inks.rungs[std::size_t(rung % 2)];
        const int firstRow = int(std::lround(centre - thickness / 2.0));
        for (int y = firstRow; y < firstRow + thickness; ++y) {
            for (int x = int(std::ceil(left)); x < int(std::floor(right)); ++x)
                image.at(x, y) = colours[x + 0.5 < (left + right) / 2.0 ? 0 : 1];
        }
    }
    if (inks.outlineFront)
        paintStrands(true, strandWidth + 2 * kOutlineWidth * size, inks.tile);
    paintStrands(true, strandWidth, inks.frontStrand);
    return image;
}

void put16(QByteArray &out, unsigned value)
{
    out.append(char(value & 0xff));
    out.append(char(value >> 8 & 0xff));
}

void put32(QByteArray &out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

int rowBytes(int pixels, int bitsPerPixel) { return (pixels * bitsPerPixel + 31) / 32 * 4; }

// One icon image as the ICO file stores it: a BMP information header with doubled height,
// the palette, the colour bits and then the transparency mask, both bottom row first.
QByteArray iconResource(const IndexedImage &image)
{
    const int size = image.size;
    const int colourStride = rowBytes(size, image.bitsPerPixel);
    const int maskStride = rowBytes(size, 1);

    QByteArray out;
    put32(out, 40); // header size
    put32(out, std::uint32_t(size));
    put32(out, std::uint32_t(2 * size)); // colour bits and mask together
    put16(out, 1);  // planes
    put16(out, unsigned(image.bitsPerPixel));
    put32(out, 0);  // uncompressed
    put32(out, std::uint32_t((colourStride + maskStride) * size));
    put32(out, 0);  // horizontal resolution, unused
    put32(out, 0);  // vertical resolution, unused
    put32(out, 0);  // every palette entry used
    put32(out, 0);  // all colours important
    for (QRgb colour : image.palette) {
        out.append(char(qBlue(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qRed(colour)));
        out.append('\0');
    }

    const int perByte = 8 / image.bitsPerPixel;
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(colourStride, '\0');
        for (int x = 0; x < size; ++x) {
            const int shift = 8 - image.bitsPerPixel * (x % perByte + 1);
            row[x / perByte] = char(row[x / perByte] | image.index[std::size_t(y * size + x)] << shift);
        }
        out.append(row);
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < size; ++x) {
            if (!image.opaque[std::size_t(y * size + x)])
                row[x / 8] = char(row[x / 8] | 0x80 >> (x % 8));
        }
        out.append(row);
    }
    return out;
}

QByteArray iconFile(std::span<const IndexedImage> images)
{
    constexpr int kHeaderBytes = 6;
    constexpr int kEntryBytes = 16;
    QByteArray out;
    put16(out, 0);
    put16(out, 1); // icon, not cursor
    put16(out, unsigned(images.size()));

    std::vector<QByteArray> resources;
    std::uint32_t offset = kHeaderBytes + kEntryBytes * std::uint32_t(images.size());
    for (const IndexedImage &image : images) {
        resources.push_back(iconResource(image));
        out.append(char(image.size));
        out.append(char(image.size));
        out.append(char(1 << image.bitsPerPixel)); // colour count
        out.append('\0');
        put16(out, 1); // planes
        put16(out, unsigned(image.bitsPerPixel));
        put32(out, std::uint32_t(resources.back().size()));
        put32(out, offset);
        offset += std::uint32_t(resources.back().size());
    }
    for (const QByteArray &resource : resources)
        out.append(resource);
    return out;
}

QImage toArgb(const IndexedImage &image)
{
    QImage out(image.size, image.size, QImage::Format_ARGB32);
    for (int y = 0; y < image.size; ++y) {
        for (int x = 0; x < image.size; ++x) {
            const std::size_t i = std::size_t(y * image.size + x);
            out.setPixel(x, y, image.opaque[i] ? image.palette[image.index[i]] : qRgba(0, 0, 0, 0));
        }
    }
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: draw_icon OUTPUT_DIR\n";
        return 2;
    }
    const QString outputDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outputDir)) {
        std::cerr << "draw_icon: cannot create " << argv[1] << '\n';
        return 1;
    }

    const std::array<IndexedImage, 3> images{
        draw(32, 1, kPalette2, kMonochromeInks),
        draw(32, 4, kPalette16, kColourInks),
        draw(16, 4, kPalette16, kColourInks),
    };

    bool ok = true;
    auto report = [&](const QString &path, bool written) {
        if (!written) {
            std::cerr << "draw_icon: cannot write " << path.toStdString() << '\n';
            ok = false;
        }
    };
    const QString icoPath = outputDir + QStringLiteral("/quimbrelax.ico");
    report(icoPath, writeFile(icoPath, iconFile(images)));
    for (const IndexedImage *image : {&images[2], &images[1]}) {
        const QString pngPath = outputDir + QStringLiteral("/quimbrelax-%1.png").arg(image->size);
        report(pngPath, toArgb(*image).save(pngPath, "PNG"));
    }
    return ok ? 0 : 1;
}
