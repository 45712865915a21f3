// LogoLayer: reading the logo, drawing it at a size, and laying it out with
// the text or alone.
#include "stamp/LogoLayer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/FileSystem.h"
#include "platform/VisibleText.h"
#include "settings/SettingsBase.h"
#include "stamp/PreviewRender.h"

namespace {

// The context the logo's reasons are translated in.
struct TLogoWording {
  Q_DECLARE_TR_FUNCTIONS(TLogoWording)
};

// The orientation that undoes another: the turns by a quarter swap, the
// mirrors and the half turn undo themselves.
int InverseOrientation(int orientation) {
  const int o = NormalizeOrientation(orientation);
  return o == 6 ? 8 : o == 8 ? 6 : o;
}

// Halved toward minus infinity, as the text's centred places are.
int Half(int n) { return n >= 0 ? n / 2 : -((-n + 1) / 2); }

// Where a length starts within room for an alignment.
int StartWithin(TStampAlign align, int room, int length) {
  return align == saStart ? 0 : align == saEnd ? room - length : Half(room - length);
}

bool IsPNG(const QByteArray& bytes) { return bytes.startsWith("\x89PNG\r\n\x1a\n"); }

// The picture of a PNG file, or a null picture with the reason.
QImage DecodePNG(const QByteArray& bytes, QString* why) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  const QSize size = reader.size();
  if (size.width() > kMaxLogoSide || size.height() > kMaxLogoSide) {
    *why = TLogoWording::tr("its picture is larger than %1 pixels a side").arg(kMaxLogoSide);
    return QImage();
  }
  QImage picture = reader.read();
  if (picture.isNull()) *why = TLogoWording::tr("it is a damaged PNG picture (%1)").arg(reader.errorString());
  return picture;
}

// The size an SVG file is drawn from: its own, or its view box's.
QSize SvgNatural(const QSvgRenderer& svg) {
  QSize size = svg.defaultSize();
  if (size.isEmpty()) size = svg.viewBoxF().size().toSize();
  return size;
}

}  // namespace

std::shared_ptr<const TLogoSource> LoadLogo(const TLogo& logo, QString* error) {
  if (error) error->clear();
  if (logo.File.isEmpty()) return nullptr;
  auto fail = [&](const QString& why) -> std::shared_ptr<const TLogoSource> {
    if (error) *error = TLogoWording::tr("The logo '%1' cannot be used: %2.").arg(VisibleText(logo.File), why);
    return nullptr;
  };
  QFile file;
  QString why;
  if (!OpenForReading(file, logo.File, &why)) return fail(why);
  if (file.size() > kMaxLogoFileBytes)
    return fail(TLogoWording::tr("the file is larger than %1 MB").arg(kMaxLogoFileBytes >> 20));
  auto source = std::make_shared<TLogoSource>();
  source->Path = logo.File;
  source->Bytes = file.read(kMaxLogoFileBytes + 1);
  if (file.error() != QFileDevice::NoError) return fail(file.errorString());
  if (source->Bytes.isEmpty()) return fail(TLogoWording::tr("the file is empty"));
  if (IsPNG(source->Bytes)) {
    const QImage picture = DecodePNG(source->Bytes, &why);
    if (picture.isNull()) return fail(why);
    source->Natural = picture.size();
    source->Picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return source;
  }
  const QSvgRenderer svg(source->Bytes);
  source->Natural = SvgNatural(svg);
  if (!svg.isValid() || source->Natural.isEmpty()) {
    const bool looksSvg = source->Bytes.startsWith("\x1f\x8b") || source->Bytes.left(4096).contains("<svg");
    return fail(looksSvg ? TLogoWording::tr("it is a damaged SVG picture")
                         : TLogoWording::tr("it is neither a PNG nor an SVG picture"));
  }
  source->Svg = true;
  return source;
}

TLogoLayout LogoLayoutOf(const TLogo& logo) {
  if (logo.Layout == QLatin1String("Alone")) return llAlone;
  if (logo.Layout == QLatin1String("Above")) return llAboveText;
  return llLeftOfText;
}

namespace {

// The logo's longer side the layer asks for on a photo seen as viewer.
int WantedLongerSide(const TLogo& logo, QSize viewer) {
  const int w = viewer.width(), h = viewer.height();
  int side = std::min(w, h);
  if (logo.Side == QLatin1String("Longer")) side = std::max(w, h);
  if (logo.Side == QLatin1String("Width")) side = w;
  if (logo.Side == QLatin1String("Height")) side = h;
  return std::max(1, int(std::lround(double(std::clamp(logo.Size, 1, 100)) * side / 100.0)));
}

QSize ScaledTo(QSize natural, int longer) {
  const double scale = double(longer) / std::max(1, std::max(natural.width(), natural.height()));
  return QSize(std::max(1, int(std::lround(natural.width() * scale))),
               std::max(1, int(std::lround(natural.height() * scale))));
}

// The longer side the logo is drawn at: the one asked for, or where that
// would not fit the largest below it that does (fits grows false with the
// size), not below kMinLogoSide; 0 when none fits.
int FittingLongerSide(int wanted, const std::function<bool(int)>& fits) {
  if (fits(wanted)) return wanted;
  const int smallest = std::min(wanted, kMinLogoSide);
  if (smallest >= wanted || !fits(smallest)) return 0;
  int fitting = smallest, failing = wanted;
  while (failing - fitting > 1) {
    const int mid = fitting + (failing - fitting) / 2;
    (fits(mid) ? fitting : failing) = mid;
  }
  return fitting;
}

}  // namespace

QSize LogoSizeFor(const TLogo& logo, QSize natural, QSize viewer) {
  return ScaledTo(natural, WantedLongerSide(logo, viewer));
}

QRect ViewerRectOfStoredRect(int orientation, const QRect& storedRect, QSize stored) {
  const int o = NormalizeOrientation(orientation);
  return StoredRectOfViewerRect(InverseOrientation(o), storedRect, o >= 5 ? stored.transposed() : stored);
}

QImage StoredOriented(const QImage& seen, int orientation) {
  return ViewerOriented(seen, InverseOrientation(orientation));
}

TLogoDrawer::TLogoDrawer(std::shared_ptr<const TLogoSource> source, int opacity)
    : FSource(std::move(source)), FPicture(FSource->Picture), FOpacity(std::clamp(opacity, 0, 100)) {
  if (FSource->Svg) FSvg = std::make_unique<QSvgRenderer>(FSource->Bytes);
}

TLogoDrawer::~TLogoDrawer() = default;

const QImage& TLogoDrawer::At(QSize size) {
  if (!FDrawn.isNull() && FDrawn.size() == size) return FDrawn;
  QImage drawn;
  if (FSvg) {
    drawn = QImage(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(0);
    QPainter painter(&drawn);
    FSvg->render(&painter, QRectF(0, 0, size.width(), size.height()));
  } else {
    drawn = FPicture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  // Premultiplied: every channel takes the opacity alike.
  if (FOpacity < 100)
    for (int y = 0; y < drawn.height(); ++y) {
      uchar* row = drawn.scanLine(y);
      for (int i = 0; i < drawn.width() * 4; ++i) row[i] = uchar((row[i] * FOpacity + 50) / 100);
    }
  FDrawn = drawn;
  return FDrawn;
}

namespace {

// Lays src (premultiplied) over dst at a point: what src leaves of dst shows.
void LayOver(QImage& dst, const QImage& src, QPoint at) {
  for (int y = 0; y < src.height(); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y + at.y())) + at.x();
    for (int x = 0; x < src.width(); ++x) {
      const int rest = 255 - qAlpha(s[x]);
      d[x] = qRgba(std::min(255, qRed(s[x]) + qRed(d[x]) * rest / 255),
                   std::min(255, qGreen(s[x]) + qGreen(d[x]) * rest / 255),
                   std::min(255, qBlue(s[x]) + qBlue(d[x]) * rest / 255),
                   std::min(255, qAlpha(s[x]) + qAlpha(d[x]) * rest / 255));
    }
  }
}

// The text's raster as it is blended: a plan copied opaque (its box
// included) is opaque throughout.
QImage BlendedForm(const TStampPlan& plan) {
  QImage stamp = plan.Stamp.convertToFormat(QImage::Format_ARGB32);
  if (!plan.PerPixelAlpha)
    for (int y = 0; y < stamp.height(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(stamp.scanLine(y));
      for (int x = 0; x < stamp.width(); ++x) row[x] |= 0xFF000000u;
    }
  return stamp;
}

}  // namespace

TLogoStampLayer::TLogoStampLayer(std::unique_ptr<IStampLayer> text, int corner, const TLogo& logo,
                                 std::shared_ptr<const TLogoSource> source)
    : FText(std::move(text)), FCorner(corner), FLogo(logo), FDrawer(std::move(source), logo.Opacity) {}

TStampCarry TLogoStampLayer::Fresh() const { return FText ? FText->Fresh() : TStampCarry(); }

bool TLogoStampLayer::Stands(const TCarryRecord& made, const TStampCarry& carried) {
  return FText && FText->Stands(made, carried);
}

QStringList TLogoStampLayer::Words() const { return FText ? FText->Words() : QStringList(); }

TLayerPlan TLogoStampLayer::Plan(const TPictureFacts& photo, const TStampCarry& carryIn, bool draw) {
  if (!FText) return PlanAlone(photo, carryIn, draw);
  TLayerPlan result = FText->Plan(photo, carryIn, draw);
  if (result.Answer == laPlanned) AddLogo(result, photo, draw);
  return result;
}

TLayerPlan TLogoStampLayer::PlanAlone(const TPictureFacts& photo, const TStampCarry& carryIn, bool draw) {
  TLayerPlan result;
  result.Carry.In = result.Carry.Out = carryIn;
  const int o = NormalizeOrientation(photo.Orientation);
  const QSize viewer = o >= 5 ? photo.Size.transposed() : photo.Size;
  const int place = FLogo.Position.Corner() == scKeep ? scTopLeft : FLogo.Position.Corner();
  const QPoint offset(std::clamp(FLogo.Offset.x(), -kMaxStampOffset, kMaxStampOffset),
                      std::clamp(FLogo.Offset.y(), -kMaxStampOffset, kMaxStampOffset));
  const QRect bounds(QPoint(0, 0), viewer);
  auto seenAt = [&](int longer) { return ViewerStampRect(place, viewer, offset, ScaledTo(FDrawer.Natural(), longer)); };
  const int wanted = WantedLongerSide(FLogo, viewer);
  const int longer = FittingLongerSide(wanted, [&](int side) { return bounds.contains(seenAt(side)); });
  const int drawnAt = longer > 0 ? longer : wanted;  // what did not fit is measured as asked
  const QSize size = ScaledTo(FDrawer.Natural(), drawnAt);
  const QRect seen = seenAt(drawnAt);
  TStampPlan& plan = result.Plan;
  plan.Layout.Block = size;
  plan.Layout.StampSize = size;
  plan.Layout.Dest = StoredRectOfViewerRect(o, seen, photo.Size);
  plan.Layout.Drawn = longer > 0;
  result.Answer = plan.Layout.Drawn ? laPlanned : laDoesNotFit;
  if (!plan.Layout.Drawn || !draw) return result;
  plan.Stamp = StoredOriented(FDrawer.At(size), o);
  plan.Stamp.reinterpretAsFormat(kStampRasterFormat);  // the values stay premultiplied
  plan.Dest = plan.Layout.Dest;
  plan.PerPixelAlpha = true;
  return result;
}

namespace {

// The logo and the text as one block, seen: where each goes.
struct TBesideLayout {
  QRect Block, Logo, Text;
};

// The block keeps to the edges the text keeps to; the text is centred beside
// the logo, or under it aligned as the place aligns.
TBesideLayout LayBeside(const QRect& text, QSize logo, int gap, bool left, TStampAlign across, TStampAlign down) {
  const QSize block = left ? QSize(logo.width() + gap + text.width(), std::max(logo.height(), text.height()))
                           : QSize(std::max(logo.width(), text.width()), logo.height() + gap + text.height());
  TBesideLayout l;
  l.Block = QRect(text.x() + StartWithin(across, text.width(), block.width()),
                  text.y() + StartWithin(down, text.height(), block.height()), block.width(), block.height());
  if (left) {
    l.Logo = QRect(QPoint(0, StartWithin(saCenter, block.height(), logo.height())), logo);
    l.Text = QRect(QPoint(logo.width() + gap, StartWithin(saCenter, block.height(), text.height())), text.size());
  } else {
    l.Logo = QRect(QPoint(StartWithin(across, block.width(), logo.width()), 0), logo);
    l.Text = QRect(QPoint(StartWithin(across, block.width(), text.width()), logo.height() + gap), text.size());
  }
  l.Logo.translate(l.Block.topLeft());
  l.Text.translate(l.Block.topLeft());
  return l;
}

}  // namespace

// The logo and the text's block as one block where the text was put.
void TLogoStampLayer::AddLogo(TLayerPlan& result, const TPictureFacts& photo, bool draw) {
  const int o = NormalizeOrientation(photo.Orientation);
  const QSize viewer = o >= 5 ? photo.Size.transposed() : photo.Size;
  TStampPlan& plan = result.Plan;
  const QRect text = ViewerRectOfStoredRect(o, plan.Layout.Dest, photo.Size);
  const int gap = std::max(1, plan.Layout.LineHeight / 3);
  const bool left = LogoLayoutOf(FLogo) == llLeftOfText;
  const bool placed = FCorner >= 0 && FCorner < scPlacementCount;
  const TStampAlign across = placed ? HorizontalAlign(FCorner) : saStart;
  const TStampAlign down = placed ? VerticalAlign(FCorner) : saStart;
  auto layAt = [&](int longer) {
    return LayBeside(text, ScaledTo(FDrawer.Natural(), longer), gap, left, across, down);
  };
  const QRect bounds(QPoint(0, 0), viewer);
  const int wanted = WantedLongerSide(FLogo, viewer);
  const int longer = FittingLongerSide(wanted, [&](int side) { return bounds.contains(layAt(side).Block); });
  const TBesideLayout l = layAt(longer > 0 ? longer : wanted);
  const QRect dest = StoredRectOfViewerRect(o, l.Block, photo.Size);
  plan.Layout.Block = l.Block.size();
  plan.Layout.StampSize = l.Block.size();
  plan.Layout.Dest = dest;
  plan.Layout.Drawn = longer > 0;
  if (!plan.Layout.Drawn) {
    result.Answer = laDoesNotFit;
    plan.Stamp = QImage();
    plan.Dest = QRect();
    return;
  }
  if (!draw) return;
  QImage whole(dest.size(), QImage::Format_ARGB32);
  whole.fill(0);
  LayOver(whole, BlendedForm(plan), StoredRectOfViewerRect(o, l.Text, photo.Size).topLeft() - dest.topLeft());
  LayOver(whole, StoredOriented(FDrawer.At(l.Logo.size()), o),
          StoredRectOfViewerRect(o, l.Logo, photo.Size).topLeft() - dest.topLeft());
  plan.Stamp = whole;  // premultiplied values, as the blend takes them
  plan.Dest = dest;
  plan.PerPixelAlpha = true;
}
