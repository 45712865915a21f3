// Raster: scaled copies, parallelogram copies and the stamp blend.
//
// All three sample the nearest source pixel: the stamp is either copied one
// to one or stretched by the caller's choice, and nearest sampling keeps the
// text colour exact, which the blend's per-pixel alpha depends on.

#include "platform/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool IsRgbWordFormat(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

// For each of `count` destination steps, the source index it samples
// (nearest pixel centre), reversed when mirrored.
std::vector<int> SampleMap(int count, int sourceCount, bool mirrored) {
  std::vector<int> map(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    int j = int((2 * qint64(i) + 1) * sourceCount / (2 * qint64(count)));
    map[size_t(i)] = mirrored ? sourceCount - 1 - j : j;
  }
  return map;
}

}  // namespace

void CopyRect(QImage& dest, const TRect& destRect, const QImage& source, const TRect& sourceRect) {
  const int dw = std::abs(destRect.Width()), dh = std::abs(destRect.Height());
  const int sw = std::abs(sourceRect.Width()), sh = std::abs(sourceRect.Height());
  if (dest.isNull() || source.isNull() || dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  // A shallow copy: when dest and source are one image, writing to dest
  // detaches it and the copy keeps the original pixels.
  QImage src = source.format() == dest.format() ? source : source.convertToFormat(dest.format());
  const int bpp = dest.depth() / 8;
  if (bpp < 1 || dest.depth() % 8 != 0) return;  // sub-byte formats are never used for drawing

  const int dx0 = std::min(destRect.Left, destRect.Right), dy0 = std::min(destRect.Top, destRect.Bottom);
  const int sx0 = std::min(sourceRect.Left, sourceRect.Right), sy0 = std::min(sourceRect.Top, sourceRect.Bottom);
  const bool mirrorX = (destRect.Width() < 0) != (sourceRect.Width() < 0);
  const bool mirrorY = (destRect.Height() < 0) != (sourceRect.Height() < 0);
  const std::vector<int> xs = SampleMap(dw, sw, mirrorX);
  const std::vector<int> ys = SampleMap(dh, sh, mirrorY);

  // Sizes read once: QImage's accessors are not inline.
  const int destW = dest.width(), destH = dest.height(), srcW = src.width(), srcH = src.height();
  const qsizetype destStride = dest.bytesPerLine(), srcStride = src.bytesPerLine();
  uchar* dbits = dest.bits();
  const uchar* sbits = src.constBits();
  for (int i = 0; i < dh; ++i) {
    const int y = dy0 + i, sy = sy0 + ys[size_t(i)];
    if (y < 0 || y >= destH || sy < 0 || sy >= srcH) continue;
    uchar* drow = dbits + y * destStride;
    const uchar* srow = sbits + sy * srcStride;
    for (int k = 0; k < dw; ++k) {
      const int x = dx0 + k, sx = sx0 + xs[size_t(k)];
      if (x < 0 || x >= destW || sx < 0 || sx >= srcW) continue;
      std::memcpy(drow + x * bpp, srow + sx * bpp, size_t(bpp));
    }
  }
}

void PlgBlt(QImage& dest, const QPoint points[3], const QImage& source, const QRect& sourceRect) {
  const QRect sr = sourceRect.normalized();
  if (dest.isNull() || source.isNull() || sr.isEmpty()) return;
  QImage src = source.format() == dest.format() ? source : source.convertToFormat(dest.format());
  const int bpp = dest.depth() / 8;
  if (bpp < 1 || dest.depth() % 8 != 0) return;

  // Destination point D = P0 + sx*A + sy*B, with (sx, sy) in source pixels
  // from the rectangle's corner; invert it to find the source of each pixel.
  const double ax = double(points[1].x() - points[0].x()) / sr.width();
  const double ay = double(points[1].y() - points[0].y()) / sr.width();
  const double bx = double(points[2].x() - points[0].x()) / sr.height();
  const double by = double(points[2].y() - points[0].y()) / sr.height();
  const double det = ax * by - ay * bx;
  if (det == 0) return;

  const int cornersX[4] = {points[0].x(), points[1].x(), points[2].x(), points[1].x() + points[2].x() - points[0].x()};
  const int cornersY[4] = {points[0].y(), points[1].y(), points[2].y(), points[1].y() + points[2].y() - points[0].y()};
  const int x0 = std::max(0, *std::min_element(cornersX, cornersX + 4));
  const int x1 = std::min(dest.width(), *std::max_element(cornersX, cornersX + 4));
  const int y0 = std::max(0, *std::min_element(cornersY, cornersY + 4));
  const int y1 = std::min(dest.height(), *std::max_element(cornersY, cornersY + 4));

  const qsizetype destStride = dest.bytesPerLine(), srcStride = src.bytesPerLine();
  uchar* dbits = dest.bits();
  const uchar* sbits = src.constBits();
  for (int y = y0; y < y1; ++y) {
    uchar* drow = dbits + y * destStride;
    const double ry = y + 0.5 - points[0].y();
    for (int x = x0; x < x1; ++x) {
      const double rx = x + 0.5 - points[0].x();
      const double u = (rx * by - ry * bx) / det;
      const double v = (ax * ry - ay * rx) / det;
      if (u < 0 || v < 0 || u >= sr.width() || v >= sr.height()) continue;
      const int sx = sr.left() + int(u), sy = sr.top() + int(v);
      std::memcpy(drow + x * bpp, sbits + sy * srcStride + sx * bpp, size_t(bpp));
    }
  }
}

namespace {

// The stamp's rule on one channel, in the destination's own depth (max is
// 255 or 65535): the stamp's colour (premultiplied, scaled to the depth)
// plus what its alpha leaves of the photo, saturating.
inline int BlendChannel(int stamp, int photo, int rest, int max) { return std::min(max, stamp + photo * rest / 255); }

// A photo with its own alpha: the stamp lies over it, so the photo shows
// only where both let it, and the pixel is at least as opaque as the stamp.
// An opaque photo pixel gives the rule above exactly.
template <typename TChannel>
void BlendOverAlpha(TChannel s[3], TChannel d[4], int alpha, int max) {
  if (alpha == 0 && s[0] == 0 && s[1] == 0 && s[2] == 0) return;  // clear: the photo exactly as it was
  const int da = d[3];
  const int rest = 255 - alpha;
  const int outAlpha = std::min(max, alpha * max / 255 + da * rest / 255);
  for (int c = 0; c < 3; ++c) {
    const int premultiplied = std::min(max, int(s[c]) + int(qint64(d[c]) * da / max) * rest / 255);
    d[c] = TChannel(outAlpha > 0 ? std::min<qint64>(max, qint64(premultiplied) * max / outAlpha) : 0);
  }
  d[3] = TChannel(outAlpha);
}

// 16 bits a channel: the 8-bit stamp scaled up, the photo's low bits kept
// wherever the stamp leaves it whole.
void AlphaBlend64(QImage& dest, int x0, int x1, int y0, int y1, const TRect& destRect, const QImage& src,
                  const std::vector<int>& xs, const std::vector<int>& ys, bool useAlpha) {
  const bool ownAlpha = dest.format() == QImage::Format_RGBA64;
  for (int y = y0; y < y1; ++y) {
    quint16* drow = reinterpret_cast<quint16*>(dest.scanLine(y));
    const QRgb* srow = reinterpret_cast<const QRgb*>(src.constScanLine(ys[size_t(y - destRect.Top)]));
    for (int x = x0; x < x1; ++x) {
      const QRgb sp = srow[xs[size_t(x - destRect.Left)]];
      quint16* d = drow + 4 * x;
      quint16 s[3] = {quint16(qRed(sp) * 257), quint16(qGreen(sp) * 257), quint16(qBlue(sp) * 257)};
      const int alpha = useAlpha ? qAlpha(sp) : 255;
      if (alpha == 255) {
        for (int c = 0; c < 3; ++c) d[c] = s[c];
        d[3] = 65535;
      } else if (ownAlpha) {
        BlendOverAlpha<quint16>(s, d, alpha, 65535);
      } else {
        for (int c = 0; c < 3; ++c) d[c] = quint16(BlendChannel(s[c], d[c], 255 - alpha, 65535));
      }
    }
  }
}

// A photo with an alpha channel (ARGB32, not premultiplied).
void AlphaBlendOverAlpha(QImage& dest, int x0, int x1, int y0, int y1, const TRect& destRect, const QImage& src,
                         const std::vector<int>& xs, const std::vector<int>& ys, bool useAlpha) {
  for (int y = y0; y < y1; ++y) {
    QRgb* drow = reinterpret_cast<QRgb*>(dest.scanLine(y));
    const QRgb* srow = reinterpret_cast<const QRgb*>(src.constScanLine(ys[size_t(y - destRect.Top)]));
    for (int x = x0; x < x1; ++x) {
      const QRgb sp = srow[xs[size_t(x - destRect.Left)]];
      const int alpha = useAlpha ? qAlpha(sp) : 255;
      if (alpha == 255) {
        drow[x] = 0xFF000000u | (sp & 0x00FFFFFFu);
        continue;
      }
      int s[3] = {qRed(sp), qGreen(sp), qBlue(sp)};
      int d[4] = {qRed(drow[x]), qGreen(drow[x]), qBlue(drow[x]), qAlpha(drow[x])};
      BlendOverAlpha<int>(s, d, alpha, 255);
      drow[x] = qRgba(d[0], d[1], d[2], d[3]);
    }
  }
}

bool Is64BitRgbFormat(QImage::Format format) {
  return format == QImage::Format_RGBX64 || format == QImage::Format_RGBA64;
}

}  // namespace

void AlphaBlend(QImage& dest, const TRect& destRect, const QImage& source, bool perPixelAlpha) {
  const int dw = destRect.Width(), dh = destRect.Height();
  if (dest.isNull() || source.isNull() || dw <= 0 || dh <= 0) return;
  if (!IsRgbWordFormat(dest.format()) && !Is64BitRgbFormat(dest.format())) {
    QImage converted = dest.convertToFormat(QImage::Format_RGB32);
    AlphaBlend(converted, destRect, source, perPixelAlpha);
    dest = converted.convertToFormat(dest.format());
    return;
  }
  const QImage src = source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32
                         ? source
                         : source.convertToFormat(QImage::Format_ARGB32);
  const bool useAlpha = perPixelAlpha && src.hasAlphaChannel();

  const int x0 = std::max(destRect.Left, 0), x1 = std::min(destRect.Right, dest.width());
  const int y0 = std::max(destRect.Top, 0), y1 = std::min(destRect.Bottom, dest.height());
  if (x0 >= x1 || y0 >= y1) return;
  const std::vector<int> xs = SampleMap(dw, src.width(), false);
  const std::vector<int> ys = SampleMap(dh, src.height(), false);
  if (Is64BitRgbFormat(dest.format())) {
    AlphaBlend64(dest, x0, x1, y0, y1, destRect, src, xs, ys, useAlpha);
    return;
  }
  if (dest.format() == QImage::Format_ARGB32) {
    AlphaBlendOverAlpha(dest, x0, x1, y0, y1, destRect, src, xs, ys, useAlpha);
    return;
  }

  for (int y = y0; y < y1; ++y) {
    QRgb* drow = reinterpret_cast<QRgb*>(dest.scanLine(y));
    const QRgb* srow = reinterpret_cast<const QRgb*>(src.constScanLine(ys[size_t(y - destRect.Top)]));
    for (int x = x0; x < x1; ++x) {
      const QRgb s = srow[xs[size_t(x - destRect.Left)]];
      const QRgb d = drow[x];
      const QRgb keepAlpha = d & 0xFF000000u;
      if (!useAlpha) {
        drow[x] = keepAlpha | (s & 0x00FFFFFFu);
        continue;
      }
      const int alpha = qAlpha(s);
      if (alpha == 255) {
        drow[x] = keepAlpha | (s & 0x00FFFFFFu);
        continue;
      }
      if (alpha == 0) {  // the stamp's usual case: a plain saturating sum
        drow[x] = keepAlpha | QRgb(std::min(255, qRed(s) + qRed(d)) << 16 | std::min(255, qGreen(s) + qGreen(d)) << 8 |
                                   std::min(255, qBlue(s) + qBlue(d)));
        continue;
      }
      const int rest = 255 - alpha;
      const int r = std::min(255, qRed(s) + qRed(d) * rest / 255);
      const int g = std::min(255, qGreen(s) + qGreen(d) * rest / 255);
      const int b = std::min(255, qBlue(s) + qBlue(d) * rest / 255);
      drow[x] = keepAlpha | QRgb(r << 16 | g << 8 | b);
    }
  }
}
