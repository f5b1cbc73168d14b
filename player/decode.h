#pragma once

#include <QByteArrayView>
#include <QImage>

#include <span>
#include <vector>

namespace player {

// Decodes one JPEG file into an RGB32 image; a null image when the data is
// not a JPEG that can be decoded.
QImage decodeJpeg(QByteArrayView data);

// Decodes every file on `threads` threads, the caller's among them.  Entry i
// of the result is file i, null where that file failed.
std::vector<QImage> decodeAll(std::span<const QByteArrayView> files, unsigned threads);

} // namespace player
