/*
 * Returns a view straight onto a built-in JPEG resource's bytes, or an empty view when it is
 * missing or stored compressed.
 */
#include "pictures.h"

#include <QResource>
#include <QString>

namespace pictures {

QByteArrayView builtIn(int number)
{
    const QResource resource(QStringLiteral(":/pictures/Image%1.jpg").arg(number));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return {};
    return QByteArrayView(resource.data(), resource.size());
}

} // namespace pictures
