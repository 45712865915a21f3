#include "stamp/FrameLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/ColorConvert.h"
#include "stamp/LogoLayer.h"
#include "stamp/StampRender.h"

TFrameLayout FrameLayoutFor(const TFrame& frame, QSize stored, int orientation) {
  TFrameLayout layout;
  if (!frame.Enabled || stored.isEmpty()) return layout;
  const int o = NormalizeOrientation(orientation);
  const QSize shown = o >= 5 ? stored.transposed() : stored;
  const int w = shown.width(), h = shown.height();
  const int t = std::max(1, int(std::lround(std::clamp(frame.Size, 1, 50) * std::min(w, h) / 100.0)));
  const bool around = FrameAround(frame);
  const QSize framedShown = around ? QSize(w + 2 * t, h + 2 * t) : QSize(w, h + t);
  const QPoint photoShown = around ? QPoint(t, t) : QPoint(0, 0);
  // The text keeps a quarter of the strip free above and below it, and half
  // of it from the sides (around, the photo's edges already hold it in).
  const int marginY = t / 4, marginX = around ? 0 : t / 2;
  const QRect boxShown(photoShown.x() + marginX, photoShown.y() + h + marginY, w - 2 * marginX, t - 2 * marginY);
  layout.Framed = o >= 5 ? framedShown.transposed() : framedShown;
  layout.Photo = StoredRectOfViewerRect(o, QRect(photoShown, shown), layout.Framed).topLeft();
  layout.TextBox = StoredRectOfViewerRect(o, boxShown, layout.Framed);
  return layout;
}

TSettingsValue FrameStampSettings(const TSettingsValue& settings) {
  TSettingsValue s = settings;
  s.SFont.Size = TFontSize::Automatic();
  s.SFont.AutoSide = TPhotoSide(psLong);
  s.SFont.AutoSize = 100;
  s.Stamp.Offset = QPoint(0, 0);
  s.Stamp.OffsetUnit = TOffsetUnit();
  s.Logo.Side = QStringLiteral("Shorter");
  s.Logo.Size = 100;
  s.Logo.Offset = QPoint(0, 0);
  s.Logo.Position = TStampPosition(TStampCorner(FrameStampCorner(s.Logo.Position.Corner())));
  // A strip has no height for a logo above the text: it goes left of it.
  if (LogoLayoutOf(s.Logo) == llAboveText) s.Logo.Layout = QStringLiteral("Left");
  return s;
}

int FrameStampCorner(int corner) {
  switch (HorizontalAlign(corner)) {
    case saStart:
      return scCenterLeft;
    case saEnd:
      return scCenterRight;
    default:
      return scCenter;
  }
}

QRgb FrameColorIn(const TFrame& frame, const QByteArray& profile) {
  const TRGB c = ColorToRGB(FrameColor(frame));
  QImage pixel(1, 1, QImage::Format_ARGB32);
  pixel.setPixel(0, 0, qRgb(c.R, c.G, c.B));
  if (ProfileTurnsSRGB(profile)) ConvertSRGBInto(pixel, profile);
  return pixel.pixel(0, 0);
}

TFrameLayout ScaledFrameLayout(const TFrameLayout& layout, int scale, QSize decodedSize) {
  const int s = std::max(1, scale);
  TFrameLayout scaled;
  scaled.Framed = QSize((layout.Framed.width() + s - 1) / s, (layout.Framed.height() + s - 1) / s);
  const QPoint photo(layout.Photo.x() / s, layout.Photo.y() / s);
  // The decode's rounding never takes the picture past the framed edges.
  scaled.Photo = QPoint(std::min(photo.x(), scaled.Framed.width() - decodedSize.width()),
                        std::min(photo.y(), scaled.Framed.height() - decodedSize.height()));
  const QRect box = layout.TextBox;
  scaled.TextBox = QRect(box.x() / s, box.y() / s, box.width() / s, box.height() / s);
  return scaled;
}

QImage FramedPicture(const QImage& picture, const TFrameLayout& layout, QRgb color) {
  const bool alpha = picture.hasAlphaChannel();
  QImage framed(layout.Framed, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (framed.isNull()) throw std::bad_alloc();  // a picture too large for this machine fails alone
  framed.fill(qRgb(qRed(color), qGreen(color), qBlue(color)));
  const QImage same = picture.format() == framed.format() ? picture : picture.convertToFormat(framed.format());
  // Row by row: the photo's pixels go in exactly as they were decoded.
  const qsizetype rowBytes = qsizetype(same.width()) * 4;
  for (int y = 0; y < same.height(); ++y)
    std::memcpy(framed.scanLine(layout.Photo.y() + y) + qsizetype(layout.Photo.x()) * 4, same.constScanLine(y),
                rowBytes);
  return framed;
}
