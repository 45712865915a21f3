// PreviewRender: the run's stamp on a scaled decode of a photo.
#include "stamp/PreviewRender.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "formats/PictureFormats.h"
#include "metadata/Exif.h"
#include "platform/PictureResize.h"
#include "settings/LogSink.h"
#include "settings/SettingsBase.h"
#include "stamp/FrameLayout.h"
#include "stamp/StampLayer.h"
#include "stamp/StampMark.h"
#include "stamp/StampRender.h"
#include "stamp/StampTemplate.h"

namespace {

TPreviewOutcome PreviewOutcome(TLayerAnswer answer) {
  switch (answer) {
    case laNothing:
      return poMissingData;
    case laDoesNotFit:
      return poDoesNotFit;
    case laPlanned:
      break;
  }
  return poStamped;
}

// The stamp blended at full size over the decoded pixels under it, then
// averaged back down: each decoded pixel stands for a scale x scale square
// of the photo, as libjpeg's scaled decoding makes it.
void BlendAtFullSize(QImage& decoded, int scale, const TStampPlan& plan) {
  const QRect dest = plan.Dest;
  const int x0 = std::max(0, dest.left() / scale), y0 = std::max(0, dest.top() / scale);
  const int x1 = std::min(decoded.width(), (dest.right() + scale) / scale);
  const int y1 = std::min(decoded.height(), (dest.bottom() + scale) / scale);
  if (x0 >= x1 || y0 >= y1) return;
  QImage full((x1 - x0) * scale, (y1 - y0) * scale, QImage::Format_RGB32);
  for (int y = 0; y < full.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(decoded.constScanLine(y0 + y / scale));
    QRgb* row = reinterpret_cast<QRgb*>(full.scanLine(y));
    for (int x = 0; x < full.width(); ++x) row[x] = src[x0 + x / scale];
  }
  plan.BlendInto(full, QPoint(x0 * scale, y0 * scale));
  const int area = scale * scale;
  for (int y = y0; y < y1; ++y) {
    QRgb* out = reinterpret_cast<QRgb*>(decoded.scanLine(y));
    for (int x = x0; x < x1; ++x) {
      int r = 0, g = 0, b = 0;
      for (int j = 0; j < scale; ++j) {
        const QRgb* row = reinterpret_cast<const QRgb*>(full.constScanLine((y - y0) * scale + j));
        for (int i = 0; i < scale; ++i) {
          const QRgb p = row[(x - x0) * scale + i];
          r += qRed(p);
          g += qGreen(p);
          b += qBlue(p);
        }
      }
      out[x] = qRgb((r + area / 2) / area, (g + area / 2) / area, (b + area / 2) / area);
    }
  }
}

// A plan drawn at the preview's scale goes straight onto the decoded
// pixels; one drawn at full size is blended there first.
void BlendPlan(QImage& decoded, int scale, const TStampPlan& plan) {
  if (plan.Scale <= 1) {
    BlendAtFullSize(decoded, scale, plan);
    return;
  }
  TStampPlan small = plan;
  small.Dest = QRect(ScaledRect(plan.Dest, plan.Scale).topLeft(), plan.Stamp.size());
  small.Scale = 1;
  small.BlendInto(decoded);
}

}  // namespace

bool LoadPreviewPhoto(const QString& path, QSize fit, TPreviewPhoto& photo, QString* error) {
  try {
    const TPictureFormat& format = PhotoFormatOf(path);
    std::shared_ptr<IPictureContainer> image = format.MakeContainer();
    image->LoadFromFile(path);
    TPreviewPhoto loaded;
    loaded.Path = path;
    loaded.Codec = format.MakeCodec();
    loaded.FullSize = image->PictureSize();
    loaded.Orientation = NormalizeOrientation(int(image->ExifData().Orientation()));
    loaded.Scale = PreviewScaleFor(loaded, fit);
    loaded.Codec->DecodeScaled(image->Bytes(), loaded.Scale, loaded.Decoded);
    loaded.AlreadyStamped = CarriesMark(*image);
    loaded.Image = std::move(image);
    photo = std::move(loaded);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return false;
  }
}

int PreviewScaleFor(const TPreviewPhoto& photo, QSize fit) {
  const QSize seen = photo.Orientation >= 5 ? photo.FullSize.transposed() : photo.FullSize;
  return photo.Codec ? photo.Codec->ScaleFor(seen, fit) : 1;
}

TPreviewResult RenderPreview(const TPreviewPhoto& photo, const QStringList& stampText, int counter, int corner,
                             QPoint offset, const TSettingsValue& settings, TStampRenderer& renderer) {
  TPreviewResult result;
  QImage picture = photo.Decoded;
  // A run that resizes stamps the resized picture: the stamp is planned and
  // drawn at that size, as the run draws it, and shown at the decoded scale.
  const QSize stored = settings.Output.Resize.StoredSizeFor(photo.FullSize, photo.Orientation);
  const bool resized = stored != photo.FullSize && !picture.isNull();
  int scale = std::max(1, photo.Scale);
  if (resized) {
    const bool covers = picture.width() >= stored.width() && picture.height() >= stored.height();
    picture = covers ? ResizedPicture(picture, stored)
                     : picture.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scale = 1;
  }
  // With a frame, the stamp is planned in the strip as the run plans it.
  const TFrameLayout frame = FrameLayoutFor(settings.Frame, stored, photo.Orientation);
  const TSettingsValue& stampSettings = frame.Empty() ? settings : FrameStampSettings(settings);
  // The run's layer, planned from a fresh carry as a run's first photo is.
  const std::unique_ptr<IStampLayer> layer =
      MakeStampLayer(renderer, stampSettings,
                     {stampText, frame.Empty() ? corner : FrameStampCorner(corner), frame.Empty() ? offset : QPoint(),
                      StampValueOptionsFor(settings)});
  TPictureFacts facts;
  facts.Path = photo.Path;
  facts.Counter = counter;
  facts.Size = stored;
  facts.Orientation = photo.Orientation;
  facts.Exif = photo.Image ? &photo.Image->ExifData() : nullptr;
  if (!frame.Empty()) {
    facts.ValuesSize = facts.Size;
    facts.ValuesOrientation = facts.Orientation;
    facts.Size = frame.TextBox.size();
  }
  // Outline and shadow at the preview's scale, but for a logo beside the
  // text: the two are put together at full size.
  renderer.SetDrawScale(settings.Logo.File.isEmpty() ? scale : 1);
  TLayerPlan plan = layer->Plan(facts, layer->Fresh(), true);
  renderer.SetDrawScale(1);
  result.Lines = layer->Words();
  result.Outcome = PreviewOutcome(plan.Answer);
  const QByteArray profile = photo.Image ? photo.Image->ICCProfile() : QByteArray();
  if (!frame.Empty()) {
    picture =
        FramedPicture(picture, ScaledFrameLayout(frame, scale, picture.size()), FrameColorIn(settings.Frame, profile));
    plan.Plan.Dest.translate(frame.TextBox.topLeft());
  }
  // Drawn in the photo's own colour space, as the run draws it.
  if (plan.Answer == laPlanned) BlendPlan(picture, scale, plan.Plan.InProfile(profile));
  // Larger than decoded, the resized picture comes back to the decoded scale.
  if (resized && stored.width() > photo.Decoded.width()) {
    const double f = double(photo.Decoded.width()) / stored.width();
    picture = ResizedPicture(picture, QSize(std::max(1, int(std::lround(picture.width() * f))),
                                            std::max(1, int(std::lround(picture.height() * f)))));
  }
  result.Picture = ViewerOriented(picture, photo.Orientation);
  return result;
}

QImage ViewerOriented(const QImage& stored, int orientation) {
  const int o = NormalizeOrientation(orientation);
  if (o == 1 || stored.isNull()) return stored;
  const int W = stored.width(), H = stored.height();
  const bool turned = o >= 5;
  QImage shown(turned ? H : W, turned ? W : H, stored.format());
  // For each pixel the viewer shows, the stored pixel it comes from.
  for (int Y = 0; Y < shown.height(); ++Y) {
    QRgb* row = reinterpret_cast<QRgb*>(shown.scanLine(Y));
    for (int X = 0; X < shown.width(); ++X) {
      int x = X, y = Y;
      switch (o) {
        case 2:
          x = W - 1 - X;
          break;
        case 3:
          x = W - 1 - X;
          y = H - 1 - Y;
          break;
        case 4:
          y = H - 1 - Y;
          break;
        case 5:
          x = Y;
          y = X;
          break;
        case 6:
          x = Y;
          y = H - 1 - X;
          break;
        case 7:
          x = W - 1 - Y;
          y = H - 1 - X;
          break;
        case 8:
          x = W - 1 - Y;
          y = X;
          break;
      }
      row[X] = reinterpret_cast<const QRgb*>(stored.constScanLine(y))[x];
    }
  }
  return shown;
}
