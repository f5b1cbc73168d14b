#include "decode.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstdio> // jpeglib.h uses FILE without declaring it
#include <thread>

#include <jpeglib.h>
#include <sys/mman.h>
#include <unistd.h>

namespace player {

namespace {

constexpr int kBytesPerPixel = 4; // QImage::Format_RGB32

// libjpeg reports fatal errors through a callback that must not return.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

void onFatalError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->escape, 1);
}

// Counts warnings (level -1) without printing them.
void countWarning(j_common_ptr info, int level)
{
    if (level < 0)
        ++info->err->num_warnings;
}

// Reads the header, then hands the decompressor to `body`, which may call any
// libjpeg function; false when libjpeg fails on the way.  `body` must hold
// nothing with a destructor, since a failure jumps straight back here.
template<typename Body>
bool withDecompressor(QByteArrayView data, Body body)
{
    if (data.isEmpty())
        return false;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onFatalError;
    errors.base.emit_message = countWarning;
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    const bool done = body(info);
    jpeg_destroy_decompress(&info);
    return done;
}

QSize jpegSize(QByteArrayView data)
{
    QSize size;
    withDecompressor(data, [&size](jpeg_decompress_struct &info) {
        size = QSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
        return true;
    });
    return size;
}

// A fresh page costs a fault on its first write, and on a virtual machine the
// faults of 72 frames take several times as long as decoding them.  The
// kernel fills the picture's pages in one call instead; a kernel before 5.14
// refuses, and the pages fault in as they are written.
void prefault(QImage &image)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(image.bits());
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + static_cast<std::uintptr_t>(image.sizeInBytes())) & ~(page - 1);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
}

// Decodes into `image`, which is either null, to be allocated here, or
// already of the picture's size.
bool decodeInto(QByteArrayView data, QImage &image)
{
    return withDecompressor(data, [&image](jpeg_decompress_struct &info) {
        // BGRX in memory is what QImage::Format_RGB32 holds on little-endian machines.
        info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        jpeg_start_decompress(&info);
        const QSize size(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
        if (image.isNull())
            image = QImage(size, QImage::Format_RGB32);
        if (image.isNull() || image.size() != size || image.format() != QImage::Format_RGB32)
            return false;
        prefault(image);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
            jpeg_read_scanlines(&info, &row, 1);
        }
        // A truncated file decodes to grey rows with only a warning; refuse it.
        const bool complete = info.err->num_warnings == 0;
        jpeg_finish_decompress(&info);
        return complete;
    });
}

// One mapping that holds every picture decodeAll decodes; it is unmapped
// when the last of them is gone.  It asks for huge pages, which take a
// fraction of the time that filling the same memory page by page takes; where
// they are switched off it is filled page by page.
class Arena {
public:
    static Arena *create(std::size_t bytes)
    {
        constexpr std::size_t kHugePage = std::size_t{2} << 20;
        const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        // Mapped one huge page longer, so that the part used can start on a
        // huge page boundary.
        void *base = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            return nullptr;
        const auto aligned = (reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) & ~(kHugePage - 1);
        auto *start = reinterpret_cast<uchar *>(aligned);
        madvise(start, length, MADV_HUGEPAGE);
        return new Arena(base, length + kHugePage, start);
    }

    // A picture on the arena's bytes from `offset` on; it keeps the arena mapped.
    QImage picture(std::size_t offset, QSize size)
    {
        ++m_users;
        return QImage(m_start + offset, size.width(), size.height(), size.width() * kBytesPerPixel, QImage::Format_RGB32,
                      &Arena::release, this);
    }

    // Gives up one hold, a picture's or the creator's; the arena goes with the last.
    static void release(void *arena)
    {
        auto *self = static_cast<Arena *>(arena);
        if (--self->m_users == 0) {
            munmap(self->m_base, self->m_length);
            delete self;
        }
    }

private:
    Arena(void *base, std::size_t length, uchar *start) : m_base(base), m_length(length), m_start(start) {}

    void *m_base;
    std::size_t m_length;
    uchar *m_start;
    std::atomic<int> m_users{1}; // the creator, until it releases
};

std::size_t pictureBytes(QSize size)
{
    return size.isValid() ? static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height())
                                * kBytesPerPixel
                          : 0;
}

} // namespace

QImage decodeJpeg(QByteArrayView data)
{
    QImage image;
    if (!decodeInto(data, image))
        return {};
    return image;
}

std::vector<QImage> decodeAll(std::span<const QByteArrayView> files, unsigned threads)
{
    std::vector<QImage> images(files.size());
    if (files.empty())
        return images;

    // Every picture gets its place in the arena before decoding starts.
    std::vector<QSize> sizes(files.size());
    std::vector<std::size_t> offsets(files.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        sizes[i] = jpegSize(files[i]);
        offsets[i] = total;
        total += pictureBytes(sizes[i]);
    }
    Arena *arena = total ? Arena::create(total) : nullptr;
    if (arena) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (pictureBytes(sizes[i]))
                images[i] = arena->picture(offsets[i], sizes[i]);
        }
        Arena::release(arena);
    }

    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            if (!decodeInto(files[i], images[i]))
                images[i] = QImage();
        }
    };
    const auto workers = std::clamp<std::size_t>(threads, 1, files.size());
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < workers; ++t)
        pool.emplace_back(worker);
    worker();
    pool.clear();
    return images;
}

} // namespace player
