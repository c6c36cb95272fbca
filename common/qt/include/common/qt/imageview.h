// A QImage that shows an Image32's pixels in place, without a copy.
#pragma once

#include "common/bmp.h"

#include <QImage>

namespace common {

// The picture's 0xAARRGGBB words are the layout of QImage::Format_RGB32.
// The view lasts while the picture's pixels are neither freed nor moved; an
// empty picture gives a null image.
inline QImage imageView(const Image32& img) {
    if (img.empty()) return {};
    return QImage(reinterpret_cast<const uchar*>(img.pixels.data()), img.width, img.height, img.width * 4,
                  QImage::Format_RGB32);
}

} // namespace common
