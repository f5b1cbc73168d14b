#pragma once

#include <QByteArrayView>

namespace pictures {

// The JPEG file of holder ImageN (frame N - 1), as built into the executable.
// Empty when there is no such picture.
QByteArrayView builtIn(int number);

} // namespace pictures
