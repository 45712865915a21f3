// Raster: the pixel operations the stamp drawing needs, on QImage rows.
//
// The photo raster is Format_RGB32 (blue, green, red, 0xFF in memory on a
// little-endian machine): libjpeg decodes straight into it and encodes
// straight from it, and QPainter draws on it without conversion. The stamp
// raster is Format_ARGB32, not premultiplied, so its alpha byte can be set
// per pixel without touching the colour.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <new>

constexpr QImage::Format kPhotoRasterFormat = QImage::Format_RGB32;
constexpr QImage::Format kStampRasterFormat = QImage::Format_ARGB32;

// A rectangle by its edges; Right and Bottom are exclusive. A rectangle with
// Right < Left (or Bottom < Top) is reversed: copies onto it mirror.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

inline TRect Bounds(int x, int y, int width, int height) { return TRect{x, y, x + width, y + height}; }

// A new raster; std::bad_alloc when its pixels find no memory (QImage would
// be null, and whatever is drawn on it silently lost).
inline QImage NewRaster(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  if (image.isNull() && width > 0 && height > 0) throw std::bad_alloc();
  return image;
}
inline QImage NewRaster(QSize size, QImage::Format format) { return NewRaster(size.width(), size.height(), format); }

// Scaled copy of the source rectangle onto the destination rectangle
// (nearest pixel). Either rectangle may be reversed, which mirrors; parts
// outside either raster are clipped. The two rasters may be the same image.
void CopyRect(QImage& dest, const TRect& destRect, const QImage& source, const TRect& sourceRect);

// Copies the source rectangle onto the parallelogram whose corners receive
// the rectangle's top-left, top-right and bottom-left corners (points[0..2]),
// sampling the nearest source pixel. Destination pixels outside the
// parallelogram, and outside the destination raster, are left alone.
void PlgBlt(QImage& dest, const QPoint points[3], const QImage& source, const QRect& sourceRect);

// Copies the whole source, scaled to destRect (nearest pixel), onto dest with
// constant alpha 255. With perPixelAlpha each colour channel becomes
// source + dest * (255 - source alpha) / 255, saturating at 255 (the source
// colour counts as premultiplied); without it the source colour is copied.
// Parts of destRect outside dest are clipped. An RGB32 or premultiplied
// destination keeps its own alpha byte; a destination with its own alpha
// (ARGB32, RGBA64) gets the stamp laid over it, at least as opaque as the
// stamp; a 64-bit one (RGBX64, RGBA64) is blended in 16 bits a channel.
void AlphaBlend(QImage& dest, const TRect& destRect, const QImage& source, bool perPixelAlpha);
