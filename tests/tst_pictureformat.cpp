// The committed pictures: their JPEG markers, file sizes, black borders and that no two are alike.
#include <QFile>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

// Every per-picture test runs for pictures 1 through this count, and noTwoAlike compares all of
// them with one another.
constexpr int kPictureCount = 72;
constexpr int kWidth = 512;             // pixels
constexpr int kHeight = 384;            // pixels
// Inclusive bounds on each picture's size in bytes, checked before any parsing so that a wrong
// file is reported by its byte count.
constexpr qint64 kSmallestFile = 18911; // bytes
constexpr qint64 kLargestFile = 21487;  // bytes
constexpr int kDotsPerInch = 96;
// Any channel above this at a border pixel fails blackBorders; the margin allows for lossy
// decoding moving pure black slightly.
constexpr int kBlackLimit = 12;         // highest channel value still taken as black after decoding

// Marker codes, the byte after 0xFF.
constexpr quint8 kSoi = 0xD8;
constexpr quint8 kEoi = 0xD9;
constexpr quint8 kSof0 = 0xC0;
constexpr quint8 kDht = 0xC4;
constexpr quint8 kSos = 0xDA;
constexpr quint8 kDqt = 0xDB;
constexpr quint8 kDri = 0xDD;
constexpr quint8 kApp0 = 0xE0;
// APP0 through APP15 are the application segments; markers() allows only the JFIF APP0 at index 1.
constexpr quint8 kApp15 = 0xEF;
constexpr quint8 kCom = 0xFE;

// One Huffman table as stored in DHT: code counts per length 1..16, then the symbols.
struct HuffmanTable {
    int tableClass = 0; // 0 DC, 1 AC
    int id = 0;
    QByteArray counts;
    QByteArray symbols;
};

// Builds a QByteArray from small integers, each cut to one char, so bytes above 127 can be written
// as plain numbers in the tables below.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The four tables given as typical in the JPEG standard (Annex K.3), which baseline encoders use
// unless they optimise.
const HuffmanTable kStandardTables[] = {
    {0, 0, bytes({0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}),
     bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
    {0, 1, bytes({0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}),
     bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})},
    {1, 0, bytes({0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}),
     bytes({0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
            0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
            0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
            0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
            0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
            0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
            0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
            0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
            0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
            0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
            0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa})},
    {1, 1, bytes({0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}),
     bytes({0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
            0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
            0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
            0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
            0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
            0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
            0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
            0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
            0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
            0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
            0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa})},
};

// The marker is stored without its leading 0xFF.
struct Segment {
    quint8 marker = 0;
    QByteArray payload; // after the length field; for SOS the scan header only
};

// The file's marker segments in order, SOI and EOI included (with empty payloads).
struct MarkerList {
    QList<Segment> segments;
    int restartMarkers = 0;  // RSTn found inside the entropy-coded data
    qsizetype endOfEoi = -1; // offset just past EOI
    // Empty on success. readMarkers sets it and returns at the first problem, so segments then
    // hold only what was read before that point.
    QString error;
};

// Reads as unsigned so bytes from 0x80 up compare correctly with marker codes; there is no bounds
// check, so callers keep i in range.
quint8 byteAt(const QByteArray &data, qsizetype i) { return quint8(data[i]); }
// Big-endian 16-bit value at i and i + 1, the byte order JPEG uses for lengths and sizes.
int word(const QByteArray &data, qsizetype i) { return byteAt(data, i) << 8 | byteAt(data, i + 1); }

// Walks the file marker by marker. SOI and EOI carry no length; every other segment has a two-byte
// length that counts itself but not the marker; after SOS the entropy-coded data is skipped by
// scanning. It stops at EOI and never reads the bytes after it, and markers() catches those
// through endOfEoi.
MarkerList readMarkers(const QByteArray &file)
{
    MarkerList list;
    qsizetype pos = 0;
    // Two bytes are needed to read a marker; a file that ends without EOI falls out of this loop
    // into the no-EOI error.
    while (pos + 1 < file.size()) {
        // Segments must follow one another with no gap, so any other byte where a marker is due
        // ends the walk with an error.
        if (byteAt(file, pos) != 0xFF) {
            list.error = QStringLiteral("no marker at offset %1").arg(pos);
            return list;
        }
        const quint8 marker = byteAt(file, pos + 1);
        pos += 2;
        if (marker == kSoi || marker == kEoi) {
            list.segments.append(Segment{marker, {}});
            if (marker == kEoi) {
                list.endOfEoi = pos;
                return list;
            }
            continue;
        }
        // The first test guards the two reads of the length word. A length below 2 would give mid
        // a negative size, and a length of 0 would leave pos where it is and loop forever.
        if (pos + 2 > file.size() || pos + word(file, pos) > file.size() || word(file, pos) < 2) {
            list.error = QStringLiteral("segment at offset %1 runs past the end").arg(pos);
            return list;
        }
        // Example: length 17 at pos 4 needs at least 21 bytes in the file, gives a 15-byte payload
        // starting at 6, and moves pos on to 21.
        const int length = word(file, pos);
        list.segments.append(Segment{marker, file.mid(pos + 2, length - 2)});
        pos += length;
        // Only SOS is followed by entropy-coded data; every other segment leads straight to the
        // next marker.
        if (marker != kSos)
            continue;
        // Entropy-coded data runs to the next 0xFF that is neither stuffing (FF 00) nor a restart.
        for (; pos + 1 < file.size(); ++pos) {
            if (byteAt(file, pos) != 0xFF)
                continue;
            const quint8 next = byteAt(file, pos + 1);
            // RST0–RST7 are counted and skipped together with their second byte, and FF 00
            // stuffing is skipped the same way. Any other marker breaks out with pos on its 0xFF,
            // so the outer loop reads it next.
            if (next >= 0xD0 && next <= 0xD7)
                ++list.restartMarkers;
            else if (next != 0x00)
                break;
            // Skips the second byte of a stuffed or restart pair so that byte is never examined as
            // a new 0xFF.
            ++pos;
        }
    }
    list.error = QStringLiteral("no EOI");
    return list;
}

// Copies every segment with that marker, in file order; an empty list means none was found.
QList<Segment> segmentsOf(const MarkerList &list, quint8 marker)
{
    QList<Segment> found;
    for (const Segment &s : list.segments)
        if (s.marker == marker)
            found.append(s);
    return found;
}

// Splits each DHT payload into its tables, since one segment may hold several back to back. Each
// table takes 17 bytes (the class/id byte and 16 counts) plus as many symbols as the counts add up
// to. A table cut short anywhere makes the whole result nullopt. Example: counts summing to 12
// make a 29-byte table.
std::optional<QList<HuffmanTable>> huffmanTables(const QList<Segment> &dhtSegments)
{
    QList<HuffmanTable> tables;
    for (const Segment &s : dhtSegments) {
        for (qsizetype pos = 0; pos < s.payload.size();) {
            if (pos + 17 > s.payload.size())
                return std::nullopt;
            HuffmanTable t;
            // The upper nibble is the class and the lower nibble the table id.
            t.tableClass = byteAt(s.payload, pos) >> 4;
            t.id = byteAt(s.payload, pos) & 0x0F;
            t.counts = s.payload.mid(pos + 1, 16);
            int symbolCount = 0;
            // Summed as unsigned bytes; sixteen counts of at most 255 each stay far below int
            // overflow.
            for (char c : t.counts)
                symbolCount += quint8(c);
            if (pos + 17 + symbolCount > s.payload.size())
                return std::nullopt;
            t.symbols = s.payload.mid(pos + 17, symbolCount);
            tables.append(t);
            pos += 17 + symbolCount;
        }
    }
    return tables;
}

// Loads ImageN.jpg, with no zero padding, from the directory named by the PICTURES_DIR macro. An
// unreadable file gives an empty array, which the tests report as missing.
QByteArray readPicture(int number)
{
    QFile file(QStringLiteral(PICTURES_DIR "/Image%1.jpg").arg(number));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds one data row per picture, named after its file and carrying its number, for the tests that
// check pictures one at a time.
void addPictureRows()
{
    QTest::addColumn<int>("number");
    for (int n = 1; n <= kPictureCount; ++n)
        QTest::addRow("Image%d", n) << n;
}

} // namespace

// The slots with a _data companion run once per picture; noTwoAlike runs once and loads every
// picture itself.
class TestPictureFormat : public QObject {
    Q_OBJECT
private slots:
    void markers_data() { addPictureRows(); }
    void markers();
    void blackBorders_data() { addPictureRows(); }
    void blackBorders();
    void noTwoAlike();
};

// Parses the picture's marker structure and holds it to one fixed baseline layout. It requires a
// JFIF APP0 right after SOI and no other application, comment or restart segments. It also
// requires two 8-bit quantisation tables, one SOF0 frame with the expected size and sampling, the
// four standard Huffman tables, and one full scan, with EOI as the file's last bytes.
void TestPictureFormat::markers()
{
    QFETCH(int, number);
    const QByteArray file = readPicture(number);
    QVERIFY2(!file.isEmpty(), "picture missing");
    QVERIFY2(file.size() >= kSmallestFile && file.size() <= kLargestFile,
             qPrintable(QStringLiteral("%1 bytes").arg(file.size())));

    const MarkerList list = readMarkers(file);
    QVERIFY2(list.error.isEmpty(), qPrintable(list.error));
    // An empty error means readMarkers returned at EOI, so segments is not empty here.
    QCOMPARE(list.segments.first().marker, kSoi);
    QCOMPARE(list.segments.last().marker, kEoi);
    // Fails when anything follows EOI, since readMarkers stops reading there.
    QCOMPARE(list.endOfEoi, file.size());
    // Restart markers belong with a DRI segment, which is also rejected below.
    QCOMPARE(list.restartMarkers, 0);

    // JFIF 1.01, dots per inch, no thumbnail; nothing else among the application segments.
    QCOMPARE(list.segments.at(1).marker, kApp0);
    // The 14 bytes are the identifier with its terminating zero, version 1.01, unit 1, the
    // horizontal and vertical densities as big-endian words, and a zero-by-zero thumbnail.
    QCOMPARE(list.segments.at(1).payload, bytes({'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, kDotsPerInch, 0,
                                                 kDotsPerInch, 0, 0}));
    // Starts after SOI and APP0, so every later segment is checked.
    for (const Segment &s : list.segments.mid(2)) {
        QVERIFY2(s.marker < kApp0 || s.marker > kApp15, qPrintable(QString::number(s.marker, 16)));
        QVERIFY(s.marker != kCom);
        QVERIFY(s.marker != kDri);
    }

    // Two 8-bit quantisation tables, 0 and 1.
    QList<int> quantTables;
    for (const Segment &s : segmentsOf(list, kDqt)) {
        // Each table is one precision/id byte plus 64 one-byte entries, and a high nibble of 0
        // means 8-bit precision; one DQT may hold both tables.
        for (qsizetype pos = 0; pos < s.payload.size(); pos += 65) {
            QCOMPARE(byteAt(s.payload, pos) >> 4, 0);
            quantTables.append(byteAt(s.payload, pos) & 0x0F);
        }
        // Checked after the loop, so a payload ending in a partial table still fails even though
        // the loop read that table's first byte.
        QCOMPARE(s.payload.size() % 65, 0);
    }
    // Sorted so that table order across segments does not matter; a duplicate or a third table
    // makes the list differ from {0, 1}.
    std::sort(quantTables.begin(), quantTables.end());
    QCOMPARE(quantTables, QList<int>({0, 1}));

    // Baseline frame: no other frame type anywhere.
    for (const Segment &s : list.segments) {
        // In the JPEG standard, C0–CF are frame headers except C4 (DHT), C8 (reserved) and CC
        // (arithmetic conditioning), so any of the rest other than SOF0 means a non-baseline
        // frame.
        const bool frameHeader = s.marker >= 0xC0 && s.marker <= 0xCF && s.marker != kDht
            && s.marker != 0xC8 && s.marker != 0xCC;
        QVERIFY2(!frameHeader || s.marker == kSof0, qPrintable(QString::number(s.marker, 16)));
    }
    const QList<Segment> frames = segmentsOf(list, kSof0);
    QCOMPARE(frames.size(), 1);
    const QByteArray &sof = frames.first().payload;
    // Precision, height, width and component count take 6 bytes, followed by 3 bytes per
    // component: id, sampling and quantisation table.
    QCOMPARE(sof.size(), 6 + 3 * 3);
    QCOMPARE(byteAt(sof, 0), 8);
    QCOMPARE(word(sof, 1), kHeight);
    QCOMPARE(word(sof, 3), kWidth);
    QCOMPARE(byteAt(sof, 5), 3);
    // The first component is sampled 2 by 2 and the other two 1 by 1; the high nibble is
    // horizontal and the low nibble vertical.
    const int sampling[] = {0x22, 0x11, 0x11};
    for (int c = 0; c < 3; ++c)
        QCOMPARE(byteAt(sof, 6 + 3 * c + 1), sampling[c]);

    // Exactly the four standard Huffman tables.
    const auto tables = huffmanTables(segmentsOf(list, kDht));
    QVERIFY2(tables.has_value(), "malformed DHT");
    // With exactly four tables present, finding four distinct class/id pairs leaves no room for a
    // duplicate or an extra table.
    QCOMPARE(tables->size(), 4);
    for (const HuffmanTable &expected : kStandardTables) {
        // Matches on class and id only, then compares counts and symbols separately, so a failure
        // names which table differs.
        const auto match = std::find_if(tables->begin(), tables->end(), [&](const HuffmanTable &t) {
            return t.tableClass == expected.tableClass && t.id == expected.id;
        });
        const QString name = QStringLiteral("class %1 id %2").arg(expected.tableClass).arg(expected.id);
        QVERIFY2(match != tables->end(), qPrintable(name));
        QCOMPARE(match->counts, expected.counts);
        QCOMPARE(match->symbols, expected.symbols);
    }

    // One interleaved scan over the frame's three components, full spectrum, no approximation.
    const QList<Segment> scans = segmentsOf(list, kSos);
    QCOMPARE(scans.size(), 1);
    const QByteArray &sos = scans.first().payload;
    // Component count, then an id byte and a table-selector byte per component, then spectral
    // start, spectral end and the approximation byte.
    QCOMPARE(sos.size(), 1 + 3 * 2 + 3);
    QCOMPARE(byteAt(sos, 0), 3);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(byteAt(sos, 1 + 2 * c), byteAt(sof, 6 + 3 * c));
    // Spectral selection 0 to 63 with approximation 0 means a single sequential scan, as baseline
    // requires.
    QCOMPARE(byteAt(sos, 7), 0);
    QCOMPARE(byteAt(sos, 8), 63);
    QCOMPARE(byteAt(sos, 9), 0);
}

// Decodes each picture and requires every pixel in three strips to be near black, judged by its
// brightest channel.
void TestPictureFormat::blackBorders()
{
    QFETCH(int, number);
    QImage image;
    QVERIFY(image.loadFromData(readPicture(number), "JPEG"));
    QCOMPARE(image.size(), QSize(kWidth, kHeight));

    // The right-hand columns and bottom rows, and a band either side of the middle so that
    // neither eye's view spills into the other's half.
    const QRect regions[] = {{kWidth - 4, 0, 4, kHeight}, {0, kHeight - 2, kWidth, 2},
                             {kWidth / 2 - 4, 0, 8, kHeight}};
    // At 512 by 384 the strips are columns 508–511, rows 382–383, and the middle band of columns
    // 252–259; QRect::right() and bottom() are inclusive, hence <=.
    for (const QRect &region : regions) {
        for (int y = region.top(); y <= region.bottom(); ++y) {
            for (int x = region.left(); x <= region.right(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Taking the largest channel makes a pixel fail if any one channel is bright, not
                // only its average.
                const int brightest = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
                QVERIFY2(brightest <= kBlackLimit, qPrintable(QStringLiteral("(%1, %2) is %3")
                                                                  .arg(x)
                                                                  .arg(y)
                                                                  .arg(brightest)));
            }
        }
    }
}

// Keys a hash on each file's full bytes, so any two byte-identical files collide.
void TestPictureFormat::noTwoAlike()
{
    QHash<QByteArray, int> seen;
    for (int n = 1; n <= kPictureCount; ++n) {
        const QByteArray file = readPicture(n);
        QVERIFY2(!file.isEmpty(), qPrintable(QStringLiteral("Image%1 missing").arg(n)));
        // QHash::value returns 0 for an unseen file; this works because picture numbers start at
        // 1.
        const int earlier = seen.value(file, 0);
        if (earlier != 0)
            QFAIL(qPrintable(QStringLiteral("Image%1 equals Image%2").arg(n).arg(earlier)));
        // Inserted after the check, so each file is compared only with lower-numbered ones.
        seen.insert(file, n);
    }
}

// A QCoreApplication runs the tests, which read files and decode with QImage but open no windows.
QTEST_GUILESS_MAIN(TestPictureFormat)
#include "tst_pictureformat.moc"
