#include "decode.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE without declaring it
#include <thread>

#include <jpeglib.h>

namespace player {

namespace {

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

// Holds nothing with a destructor between setjmp and longjmp.
bool decodeInto(QByteArrayView data, QImage &image)
{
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
    // BGRX in memory is what QImage::Format_RGB32 holds on little-endian machines.
    info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   QImage::Format_RGB32);
    if (image.isNull()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    // A truncated file decodes to grey rows with only a warning; refuse it.
    const bool complete = errors.base.num_warnings == 0;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return complete;
}

} // namespace

QImage decodeJpeg(QByteArrayView data)
{
    QImage image;
    if (data.isEmpty() || !decodeInto(data, image))
        return {};
    return image;
}

std::vector<QImage> decodeAll(std::span<const QByteArrayView> files, unsigned threads)
{
    std::vector<QImage> images(files.size());
    if (files.empty())
        return images;
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++)
            images[i] = decodeJpeg(files[i]);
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
