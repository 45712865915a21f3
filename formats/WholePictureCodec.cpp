// WholePictureCodec: the parts every whole-picture codec shares.
#include "formats/WholePictureCodec.h"

#include <algorithm>

#include "platform/Raster.h"

bool TWholePictureCodec::EditInPlace(const QByteArray&, const QRect&, bool, const TDrawRegion&, QString& reencoded,
                                     QString&) {
  // The refusal reason goes out through reencoded along with false; the last string is left
  // untouched.
  reencoded = QStringLiteral("lossless mode is for JPEG photos");
  return false;
}

// Tries the strongest reduction first, with sides rounded up as ReducedForPreview rounds them. For
// 4000x3000 and 600x400 wanted, 8 gives 500x375, too small, and 4 gives 1000x750, so 4 is taken.
int TWholePictureCodec::ScaleFor(QSize size, QSize wanted) const {
  for (int scale : {8, 4, 2})
    if ((size.width() + scale - 1) / scale >= wanted.width() && (size.height() + scale - 1) / scale >= wanted.height())
      return scale;
  return 1;
}

QImage TWholePictureCodec::ReducedForPreview(const QImage& whole, int scale) {
  scale = std::clamp(scale, 1, 8);
  // Unpremultiplied, because the sums below multiply by alpha themselves.
  const QImage picture = whole.convertToFormat(QImage::Format_ARGB32);
  if (scale == 1) return picture.convertToFormat(QImage::Format_RGB32);
  const int w = (picture.width() + scale - 1) / scale, h = (picture.height() + scale - 1) / scale;
  QImage small = NewRaster(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* out = reinterpret_cast<QRgb*>(small.scanLine(y));
    const int y1 = std::min(picture.height(), (y + 1) * scale);
    for (int x = 0; x < w; ++x) {
      // Blocks at the right and bottom edges may be partial: width 10 at scale 4 gives 3 columns,
      // the last averaging only pixels 8 and 9. Rounding up leaves each block at least one pixel,
      // so n is never 0.
      const int x1 = std::min(picture.width(), (x + 1) * scale);
      int sums[3] = {}, n = 0;
      for (int sy = y * scale; sy < y1; ++sy) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(sy));
        for (int sx = x * scale; sx < x1; ++sx, ++n) {
          const QRgb p = row[sx];
          const int a = qAlpha(p);
          // Blended over white before summing: red 100 at alpha 128 adds 177, and a fully
          // transparent pixel adds 255.
          sums[0] += (qRed(p) * a + 255 * (255 - a)) / 255;
          sums[1] += (qGreen(p) * a + 255 * (255 - a)) / 255;
          sums[2] += (qBlue(p) * a + 255 * (255 - a)) / 255;
        }
      }
      out[x] = qRgb(sums[0] / n, sums[1] / n, sums[2] / n);
    }
  }
  return small;
}

QImage InWritableLayout(const QImage& raster) {
  switch (raster.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
      return raster;
    default:
      break;
  }
  const bool alpha = raster.hasAlphaChannel();
  // Grayscale16 is named because its depth is only 16, so the depth test alone would cut it to 8
  // bits.
  if (raster.depth() > 32 || raster.format() == QImage::Format_Grayscale16)
    return raster.convertToFormat(alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
  return raster.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}
