// The committed desktop icon: the .ico's three images byte by byte, the same images as Qt's own
// reader sees them, the hicolor PNGs against them, and that draw_icon still draws exactly these.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kIconDirBytes = 6;
constexpr int kEntryBytes = 16;
constexpr int kInfoHeaderBytes = 40;
constexpr int kPaletteEntryBytes = 4; // blue, green, red, reserved
constexpr int kImageCount = 3;
constexpr int kDrawTimeout = 30000; // ms

struct Expected {
    int size;         // pixels, square
    int bitsPerPixel;
};
// In file order.
constexpr Expected kImages[kImageCount] = {{32, 1}, {32, 4}, {16, 4}};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

quint32 le(const QByteArray &data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | quint8(data[at + i]);
    return value;
}

int rowBytes(int pixels, int bitsPerPixel) { return (pixels * bitsPerPixel + 31) / 32 * 4; }

// One image of the .ico as stored: where its parts start and how to read its pixels.
struct StoredImage {
    const QByteArray *file = nullptr;
    int size = 0;
    int bitsPerPixel = 0;
    qsizetype colourBits = 0; // offset of the bottom row's colour bits
    qsizetype maskBits = 0;   // offset of the bottom row's mask bits

    int index(int x, int y) const
    {
        const qsizetype row = colourBits + qsizetype(size - 1 - y) * rowBytes(size, bitsPerPixel);
        const int perByte = 8 / bitsPerPixel;
        const int shift = 8 - bitsPerPixel * (x % perByte + 1);
        return quint8((*file)[row + x / perByte]) >> shift & ((1 << bitsPerPixel) - 1);
    }
    bool withinFile() const { return maskBits + qsizetype(size) * rowBytes(size, 1) <= file->size(); }
    bool transparent(int x, int y) const
    {
        const qsizetype row = maskBits + qsizetype(size - 1 - y) * rowBytes(size, 1);
        return quint8((*file)[row + x / 8]) & 0x80 >> (x % 8);
    }
};

StoredImage storedImage(const QByteArray &file, int number)
{
    const qsizetype entry = kIconDirBytes + number * kEntryBytes;
    const qsizetype offset = le(file, entry + 12, 4);
    const int size = quint8(file[entry]);
    const int bits = int(le(file, entry + 6, 2));
    const qsizetype colourBits = offset + kInfoHeaderBytes + (qsizetype(1) << bits) * kPaletteEntryBytes;
    return {&file, size, bits, colourBits, colourBits + qsizetype(size) * rowBytes(size, bits)};
}

// Fully transparent pixels compare equal whatever colour they carry.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            if (p != q && (qAlpha(p) != 0 || qAlpha(q) != 0))
                return QStringLiteral("pixel (%1, %2): %3 and %4").arg(x).arg(y).arg(p, 8, 16).arg(q, 8, 16);
        }
    }
    return {};
}

// The .ico's images as Qt's ICO reader decodes them, in file order.
QList<QImage> decodeIcon(const QString &path)
{
    QImageReader reader(path, "ico");
    QList<QImage> images;
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
        images.append(reader.read());
    return images;
}

} // namespace

class TestIcon : public QObject {
    Q_OBJECT
    QByteArray ico;
    const QString icoPath = QStringLiteral(DESKTOP_DIR "/quimbrelax.ico");

private slots:
    void initTestCase()
    {
        ico = readFile(icoPath);
        QVERIFY2(!ico.isEmpty(), qPrintable(icoPath + " is missing or empty"));
    }

    void directory()
    {
        QVERIFY(ico.size() >= kIconDirBytes + kImageCount * kEntryBytes);
        QCOMPARE(le(ico, 0, 2), 0u); // reserved
        QCOMPARE(le(ico, 2, 2), 1u); // an icon, not a cursor
        QCOMPARE(le(ico, 4, 2), quint32(kImageCount));
    }

    // Each entry and the bitmap it points to agree with each other and with the image it should
    // be, and the bitmaps fill the rest of the file one after the other.
    void images_data()
    {
        QTest::addColumn<int>("number");
        for (int i = 0; i < kImageCount; ++i)
            QTest::addRow("%dx%d %d bpp", kImages[i].size, kImages[i].size, kImages[i].bitsPerPixel) << i;
    }
    void images()
    {
        QFETCH(int, number);
        const Expected expected = kImages[number];
        const qsizetype entry = kIconDirBytes + number * kEntryBytes;
        const int paletteSize = 1 << expected.bitsPerPixel;
        const qsizetype resourceBytes = kInfoHeaderBytes + paletteSize * kPaletteEntryBytes
            + qsizetype(expected.size) * (rowBytes(expected.size, expected.bitsPerPixel) + rowBytes(expected.size, 1));

        QCOMPARE(int(quint8(ico[entry])), expected.size);     // width
        QCOMPARE(int(quint8(ico[entry + 1])), expected.size); // height
        QCOMPARE(int(quint8(ico[entry + 2])), paletteSize);   // colour count
        QCOMPARE(int(quint8(ico[entry + 3])), 0);             // reserved
        QCOMPARE(le(ico, entry + 4, 2), 1u);                   // planes
        QCOMPARE(int(le(ico, entry + 6, 2)), expected.bitsPerPixel);
        QCOMPARE(qsizetype(le(ico, entry + 8, 4)), resourceBytes);

        const qsizetype offset = le(ico, entry + 12, 4);
        const qsizetype start = number == 0 ? kIconDirBytes + kImageCount * kEntryBytes
                                            : le(ico, entry - kEntryBytes + 12, 4) + le(ico, entry - kEntryBytes + 8, 4);
        QCOMPARE(offset, start);
        if (number == kImageCount - 1)
            QCOMPARE(offset + resourceBytes, ico.size());
        QVERIFY(offset + resourceBytes <= ico.size());

        QCOMPARE(le(ico, offset, 4), quint32(kInfoHeaderBytes));
        QCOMPARE(int(le(ico, offset + 4, 4)), expected.size);
        QCOMPARE(int(le(ico, offset + 8, 4)), 2 * expected.size); // colour bits and mask together
        QCOMPARE(le(ico, offset + 12, 2), 1u);                    // planes
        QCOMPARE(int(le(ico, offset + 14, 2)), expected.bitsPerPixel);
        QCOMPARE(le(ico, offset + 16, 4), 0u); // uncompressed
        const quint32 coloursUsed = le(ico, offset + 32, 4);
        QVERIFY2(coloursUsed == 0 || coloursUsed == quint32(paletteSize),
                 qPrintable(QStringLiteral("palette of %1 entries declared").arg(coloursUsed)));
        for (int i = 0; i < paletteSize; ++i)
            QCOMPARE(int(quint8(ico[offset + kInfoHeaderBytes + i * kPaletteEntryBytes + 3])), 0);
    }

    // The tile's corners show the desktop through the mask, its middle is covered, and a
    // transparent pixel's colour bits are black, as anything else would invert the desktop there.
    void masks_data() { images_data(); }
    void masks()
    {
        QFETCH(int, number);
        const StoredImage image = storedImage(ico, number);
        QVERIFY(image.withinFile());
        const int last = image.size - 1;
        for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            QVERIFY2(image.transparent(x, y), qPrintable(QStringLiteral("corner (%1, %2) is opaque").arg(x).arg(y)));
        int opaque = 0;
        for (int y = 0; y < image.size; ++y) {
            for (int x = 0; x < image.size; ++x) {
                if (image.transparent(x, y))
                    QVERIFY2(image.index(x, y) == 0,
                             qPrintable(QStringLiteral("transparent pixel (%1, %2) is not black").arg(x).arg(y)));
                else
                    ++opaque;
            }
        }
        QVERIFY2(opaque > image.size * image.size * 9 / 10, "the mask leaves too little of the tile");
    }

    // Qt's reader decodes each image at its size, with the transparency the mask gives.
    void qtReadsIcon()
    {
        const QList<QImage> decoded = decodeIcon(icoPath);
        QCOMPARE(decoded.size(), kImageCount);
        for (int i = 0; i < kImageCount; ++i) {
            const QImage &image = decoded[i];
            QCOMPARE(image.size(), QSize(kImages[i].size, kImages[i].size));
            QVERIFY(image.hasAlphaChannel());
            const StoredImage stored = storedImage(ico, i);
            QVERIFY(stored.withinFile());
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    QCOMPARE(qAlpha(image.pixel(x, y)) == 0, stored.transparent(x, y));
            }
        }
        // The two-colour image is black and white, with the outline of the coloured one of its size.
        const QImage mono = decoded[0].convertToFormat(QImage::Format_ARGB32);
        const QImage colour = decoded[1].convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < mono.height(); ++y) {
            for (int x = 0; x < mono.width(); ++x) {
                const QRgb p = mono.pixel(x, y);
                QVERIFY(qAlpha(p) == 0 || p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
                QCOMPARE(qAlpha(p), qAlpha(colour.pixel(x, y)));
            }
        }
    }

    // The hicolor theme's PNGs are the 16-colour images of the .ico.
    void pngsMatchIcon_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("number");
        QTest::newRow("16") << 16 << 2;
        QTest::newRow("32") << 32 << 1;
    }
    void pngsMatchIcon()
    {
        QFETCH(int, size);
        QFETCH(int, number);
        const QString path = QStringLiteral(DESKTOP_DIR "/quimbrelax-%1.png").arg(size);
        const QImage png(path, "PNG");
        QVERIFY2(!png.isNull(), qPrintable(path + " does not load"));
        QCOMPARE(png.size(), QSize(size, size));
        QVERIFY(png.hasAlphaChannel());
        const QList<QImage> decoded = decodeIcon(icoPath);
        QCOMPARE(decoded.size(), kImageCount);
        const QString difference = firstDifference(png, decoded[number]);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The committed files are what draw_icon draws now: the .ico byte for byte, the PNGs pixel
    // for pixel (a different zlib may pack the same pixels differently).
    void drawIconMakesTheCommittedFiles()
    {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        QProcess draw;
        draw.start(QStringLiteral(DRAW_ICON), {out.path()});
        QVERIFY2(draw.waitForFinished(kDrawTimeout), "draw_icon did not finish");
        QCOMPARE(draw.exitStatus(), QProcess::NormalExit);
        QVERIFY2(draw.exitCode() == 0, draw.readAllStandardError().constData());

        QVERIFY2(readFile(out.filePath("quimbrelax.ico")) == ico,
                 "quimbrelax.ico differs from draw_icon's; regenerate it with tools/draw_icon");
        for (int size : {16, 32}) {
            const QString name = QStringLiteral("quimbrelax-%1.png").arg(size);
            const QString difference = firstDifference(QImage(out.filePath(name)), QImage(QStringLiteral(DESKTOP_DIR "/") + name));
            QVERIFY2(difference.isEmpty(), qPrintable(name + " differs from draw_icon's at " + difference));
        }
    }
};

QTEST_GUILESS_MAIN(TestIcon)
#include "tst_icon.moc"
