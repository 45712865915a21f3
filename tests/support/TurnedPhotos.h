// Photos given an EXIF orientation, and colours compared channel by channel,
// for the suites that look where the stamp lands on turned photos.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QRgb>

#include <algorithm>
#include <cstdlib>

#include "metadata/ExifJPEGImageEx.h"

// The photo with an EXIF block that gives its orientation (the picture's
// bytes stay as they are).
inline QByteArray WithOrientation(const QByteArray& jpeg, int orientation) {
  TJPEGImageEx image;
  image.SetData(jpeg);
  image.ExifData().SetOrientation(TTiffOrientation(orientation));
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  image.SaveToStream(out);
  return out.data();
}

// The largest difference of the two colours in any channel.
inline int ColourDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}
