// StampRender: font set-up, measuring, drawing, turning and placing the stamp.

#include "stamp/StampRender.h"

#include "platform/ColorConvert.h"
#include "platform/Raster.h"
#include "stamp/StampLook.h"

#include <algorithm>
#include <cmath>

namespace {

// The canvas font's size before anything sets it, as the first photo of a
// run under "Auto" measures its lines with.
constexpr int kDefaultFontSize = 8;

void MirrorLeftRight(QImage& raster) {
  const int w = raster.width(), h = raster.height();
  CopyRect(raster, TRect{w, 0, 0, h}, raster, TRect{0, 0, w, h});
}

void MirrorTopBottom(QImage& raster) {
  const int w = raster.width(), h = raster.height();
  CopyRect(raster, TRect{0, h, w, 0}, raster, TRect{0, 0, w, h});
}

void Turn180(QImage& raster) {
  const int w = raster.width(), h = raster.height();
  CopyRect(raster, TRect{w, h, 0, 0}, raster, TRect{0, 0, w, h});
}

void ApplyTransform(QImage& raster, TStampTransform transform) {
  switch (transform) {
    case stNone:
      break;
    case stMirrorLeftRight:
      MirrorLeftRight(raster);
      break;
    case stTurn180:
      Turn180(raster);
      break;
    case stMirrorTopBottom:
      MirrorTopBottom(raster);
      break;
    case stMirrorThenCounterClockwise:
      MirrorLeftRight(raster);
      RotateCounterClockwise(raster);
      break;
    case stCounterClockwise:
      RotateCounterClockwise(raster);
      break;
    case stMirrorThenClockwise:
      MirrorLeftRight(raster);
      RotateClockwise(raster);
      break;
    case stClockwise:
      RotateClockwise(raster);
      break;
  }
}

// Drawing leaves alpha 0 in every pixel it produces.
void ClearAlpha(QImage& raster) {
  const int w = raster.width(), h = raster.height();
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(raster.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] &= 0x00FFFFFFu;
  }
}

}  // namespace

int NormalizeOrientation(int orientation) { return orientation >= 1 && orientation <= 8 ? orientation : 1; }

TStampTransform StampTransformFor(int orientation) {
  static constexpr TStampTransform kTransforms[9] = {stNone,
                                                     stNone,
                                                     stMirrorLeftRight,
                                                     stTurn180,
                                                     stMirrorTopBottom,
                                                     stMirrorThenCounterClockwise,
                                                     stCounterClockwise,
                                                     stMirrorThenClockwise,
                                                     stClockwise};
  return kTransforms[NormalizeOrientation(orientation)];
}

const QList<int>& StampPlacementsInReadingOrder() {
  static const QList<int> order{scTopLeft,     scTopCenter,  scTopRight,     scCenterLeft, scCenter,
                                scCenterRight, scBottomLeft, scBottomCenter, scBottomRight};
  return order;
}

QStringList PlacementNamesInReadingOrder() {
  QStringList names;
  for (int p : StampPlacementsInReadingOrder()) names << StampCornerNames()[p];
  return names;
}

TStampAlign HorizontalAlign(int corner) {
  switch (corner) {
    case scTopRight:
    case scBottomRight:
    case scCenterRight:
      return saEnd;
    case scTopCenter:
    case scCenter:
    case scBottomCenter:
      return saCenter;
    default:
      return saStart;
  }
}

TStampAlign VerticalAlign(int corner) {
  switch (corner) {
    case scBottomLeft:
    case scBottomRight:
    case scBottomCenter:
      return saEnd;
    case scCenterLeft:
    case scCenter:
    case scCenterRight:
      return saCenter;
    default:
      return saStart;
  }
}

namespace {

// Where a block of `length` starts along an axis of `room`.
int AlignedStart(TStampAlign align, int room, int offset, int length) {
  switch (align) {
    case saStart:
      return offset;
    case saEnd:
      return room - offset - length;
    case saCenter:
      break;
  }
  // Halved toward minus infinity, so a block larger than the room still
  // overhangs both edges alike (and is then refused as not fitting).
  const int spare = room - length;
  return spare >= 0 ? spare / 2 : -((-spare + 1) / 2);
}

}  // namespace

QRect ViewerStampRect(int corner, QSize viewer, QPoint offset, QSize block) {
  return QRect(AlignedStart(HorizontalAlign(corner), viewer.width(), offset.x(), block.width()),
               AlignedStart(VerticalAlign(corner), viewer.height(), offset.y(), block.height()), block.width(),
               block.height());
}

QRect StoredRectOfViewerRect(int orientation, const QRect& v, QSize stored) {
  const int W = stored.width(), H = stored.height();
  const int x0 = v.x(), x1 = v.x() + v.width(), y0 = v.y(), y1 = v.y() + v.height();
  // Each case turns the viewer's [x0, x1) x [y0, y1) into stored pixels:
  // the orientation's pixel map applied to the rectangle's edges.
  switch (NormalizeOrientation(orientation)) {
    case 2:
      return QRect(QPoint(W - x1, y0), QPoint(W - x0 - 1, y1 - 1));
    case 3:
      return QRect(QPoint(W - x1, H - y1), QPoint(W - x0 - 1, H - y0 - 1));
    case 4:
      return QRect(QPoint(x0, H - y1), QPoint(x1 - 1, H - y0 - 1));
    case 5:
      return QRect(QPoint(y0, x0), QPoint(y1 - 1, x1 - 1));
    case 6:
      return QRect(QPoint(y0, H - x1), QPoint(y1 - 1, H - x0 - 1));
    case 7:
      return QRect(QPoint(W - y1, H - x1), QPoint(W - y0 - 1, H - x0 - 1));
    case 8:
      return QRect(QPoint(W - y1, x0), QPoint(W - y0 - 1, x1 - 1));
    default:
      return v;
  }
}

QPoint StampAnchor(int orientation, int corner, QSize photo, QPoint offset, QSize block, QPoint previousAnchor) {
  if (corner < 0 || corner >= scPlacementCount) return previousAnchor;
  const int o = NormalizeOrientation(orientation);
  const QSize viewer = o >= 5 ? photo.transposed() : photo;
  const QPoint cell = StoredRectOfViewerRect(o, ViewerStampRect(corner, viewer, offset, block), photo).topLeft();
  const int bw = block.width(), bh = block.height();
  switch (o) {
    case 3:
      return cell + QPoint(bw, bh);
    case 5:
      return cell + QPoint(bh, bw);
    case 6:
    case 7:
      return cell + QPoint(0, bw);
    case 8:
      return cell + QPoint(bh, 0);
    default:  // 1, 2, 4
      return cell;
  }
}

QRect StampRectFromAnchor(int orientation, QPoint anchor, QSize block) {
  const int bw = block.width(), bh = block.height();
  const int ax = anchor.x(), ay = anchor.y();
  switch (NormalizeOrientation(orientation)) {
    case 3:
      return QRect(ax - bw, ay - bh, bw, bh);
    case 5:
      return QRect(ax - bh, ay - bw, bh, bw);
    case 6:
    case 7:
      return QRect(ax, ay - bw, bh, bw);
    case 8:
      return QRect(ax - bh, ay, bh, bw);
    default:  // 1, 2, 4
      return QRect(ax, ay, bw, bh);
  }
}

QRect ScaledRect(const QRect& full, int scale) {
  const int s = std::max(1, scale);
  auto down = [s](int v) { return v >= 0 ? v / s : -((s - 1 - v) / s); };
  return QRect(QPoint(down(full.left()), down(full.top())),
               QPoint(down(full.left() + full.width() + s - 1) - 1, down(full.top() + full.height() + s - 1) - 1));
}

namespace {

// Where a point of the unturned block (bw x bh) lands in the stored photo,
// relative to the destination's corner: the turn ApplyTransform gives the raster.
QTransform BlockToStored(TStampTransform transform, int bw, int bh) {
  switch (transform) {
    case stNone:
      break;
    case stMirrorLeftRight:
      return QTransform(-1, 0, 0, 1, bw, 0);
    case stTurn180:
      return QTransform(-1, 0, 0, -1, bw, bh);
    case stMirrorTopBottom:
      return QTransform(1, 0, 0, -1, 0, bh);
    case stMirrorThenCounterClockwise:
      return QTransform(0, 1, 1, 0, 0, 0);
    case stCounterClockwise:
      return QTransform(0, -1, 1, 0, 0, bw);
    case stMirrorThenClockwise:
      return QTransform(0, -1, -1, 0, bh, bw);
    case stClockwise:
      return QTransform(0, 1, -1, 0, bh, 0);
  }
  return QTransform();
}

}  // namespace

void RotateClockwise(QImage& raster) {
  if (raster.isNull()) return;
  const int W = raster.width(), H = raster.height();
  QImage turned = NewRaster(H, W, raster.format());
  turned.fill(0);
  const QPoint corners[3] = {QPoint(H, 0), QPoint(H, W), QPoint(0, 0)};
  PlgBlt(turned, corners, raster, raster.rect());
  raster = turned;
}

void RotateCounterClockwise(QImage& raster) {
  if (raster.isNull()) return;
  const int W = raster.width(), H = raster.height();
  QImage turned = NewRaster(H, W, raster.format());
  turned.fill(0);
  const QPoint corners[3] = {QPoint(0, W), QPoint(0, 0), QPoint(H, W)};
  PlgBlt(turned, corners, raster, raster.rect());
  raster = turned;
}

void SetAlphaForColor(QImage& raster, TColor color, int alpha) {
  if (raster.format() != QImage::Format_ARGB32 && raster.format() != QImage::Format_ARGB32_Premultiplied) return;
  const TRGB c = ColorToRGB(color);
  const QRgb key = qRgb(c.R, c.G, c.B) & 0x00FFFFFFu;
  const QRgb alphaBits = QRgb(std::clamp(alpha, 0, 255)) << 24;
  const int w = raster.width(), h = raster.height();
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(raster.scanLine(y));
    for (int x = 0; x < w; ++x)
      if ((row[x] & 0x00FFFFFFu) == key) row[x] = alphaBits | key;
  }
}

TStampRenderer::TStampRenderer() : FCanvas(&FStampImage) {
  TCanvasFont font;
  font.Size = kDefaultFontSize;
  FCanvas.SetFont(font);
}

void TStampRenderer::PrepareStampFont(const TSettingsValue& settings) {
  TCanvasFont font = FCanvas.Font();
  font.Name = settings.SFont.Name;
  font.Color = settings.SFont.ColorText;
  const QString& style = settings.SFont.Style;
  // Each run starts from a plain font ("Regular"), as a new stamp raster's canvas would.
  font.Bold = false;
  font.Italic = false;
  if (style.contains(QLatin1String("Bold"))) font.Bold = true;
  if (style.contains(QLatin1String("Italic"))) font.Italic = true;

  FAutoSize = settings.SFont.Size.IsAutomatic();
  font.Size = settings.SFont.Size.Points().value_or(kDefaultFontSize);
  FCanvas.SetFont(font);
  FAnchor = QPoint(0, 0);
  FFontSettings = settings.SFont;
  FEffects = HasStampEffects(settings.SFont);
  Forget();
}

// At most this many widths are kept: a run's lines are few, but a counter or
// a file name in the text makes every photo's line new.
constexpr qsizetype kMaxWidths = 256;

// Measured on the raster, or without one before the first is drawn: the two
// are kept apart.
int TStampRenderer::MeasureKey() const { return 2 * FCanvas.Font().Size + (FStampImage.isNull() ? 1 : 0); }

int TStampRenderer::TextWidth(const QString& line) const {
  const QPair<int, QString> key(MeasureKey(), line);
  if (const auto it = FWidths.constFind(key); it != FWidths.cend()) return it.value();
  if (FWidths.size() >= kMaxWidths) FWidths.clear();
  const int width = FCanvas.TextWidth(line);
  FWidths.insert(key, width);
  return width;
}

int TStampRenderer::TextHeight() const {
  const int key = MeasureKey();
  if (const auto it = FHeights.constFind(key); it != FHeights.cend()) return it.value();
  if (FHeights.size() >= kMaxWidths) FHeights.clear();
  return *FHeights.insert(key, FCanvas.TextHeight(QString()));
}

// The font's face may have changed: nothing measured or drawn before holds.
void TStampRenderer::Forget() {
  FWidths.clear();
  FHeights.clear();
  FDrawn = TDrawn();
}

bool TStampRenderer::TDrawn::Same(const QStringList& lines, int orientation, const TStampLayout& layout,
                                  const TSFont& font, int scale) const {
  return Valid && Scale == scale && Orientation == orientation && Layout.FontSize == layout.FontSize &&
         Layout.LineHeight == layout.LineHeight && Layout.Block == layout.Block && Layout.Margin == layout.Margin &&
         Lines == lines && Font == font;
}

void TStampRenderer::Remember(const QStringList& lines, int orientation, const TSettingsValue& settings) {
  FDrawn.Lines = lines;
  FDrawn.Orientation = orientation;
  FDrawn.Layout = FLayout;
  FDrawn.Font = settings.SFont;
  FDrawn.Scale = FEffects ? FDrawScale : 1;
  FDrawn.Valid = true;
}

QPoint PixelOffset(QPoint offset, TOffsetUnit unit, int side) {
  if (!unit.IsPercent()) return offset;
  auto pixels = [side](int percent) { return int(std::lround(double(percent) * double(side) / 100.0)); };
  return QPoint(pixels(offset.x()), pixels(offset.y()));
}

int TStampRenderer::ChooseAutoSize(const QString& longest, int sideLength, int percent) {
  const int target = int(std::trunc(double(percent) * (double(sideLength) / 100.0)));
  auto widthAt = [&](int size) {
    FCanvas.SetFontSize(size);
    return TextWidth(longest);
  };
  // The answer is the smallest size from the minimum up whose width reaches the
  // target. Widths grow with the size, so instead of walking up one point at a
  // time (a new font for every step, tens of milliseconds on a large photo) a
  // guess scaled from one measurement is corrected by single steps.
  const int minWidth = widthAt(kMinAutoSize);
  // No growth for a line with no width (an empty line would never reach the target).
  if (minWidth >= target || minWidth <= 0) {
    FCanvas.SetFontSize(kMinAutoSize);
    return kMinAutoSize;
  }
  const double scaled = double(kMinAutoSize) * double(target) / double(minWidth);
  int size = std::clamp(int(scaled), kMinAutoSize + 1, int(kMaxAutoSize));
  while (size < kMaxAutoSize && widthAt(size) < target) ++size;
  while (size > kMinAutoSize + 1 && widthAt(size - 1) >= target) --size;
  FCanvas.SetFontSize(size);
  return size;
}

bool TStampRenderer::PlaceBlock(const QStringList& lines, int longest, int corner, QPoint offset, int orientation,
                                QSize photo, TStampLayout& layout) {
  layout.FontSize = FCanvas.Font().Size;
  const int h = TextHeight();
  // Outline and shadow reach beyond the glyphs; the block makes room for them.
  const int m = FEffects ? StampTextEffects(FFontSettings, FontPixelSize(layout.FontSize)).Margin() : 0;
  const int bw = TextWidth(lines[longest]) + 2 + 2 * m;
  const int bh = int(lines.size()) * h + 2 * m;
  layout.Margin = m;
  layout.LineHeight = h;
  layout.Block = QSize(bw, bh);
  layout.StampSize = layout.Block;
  layout.Anchor = StampAnchor(orientation, corner, photo, offset, layout.Block, FAnchor);
  layout.Dest = StampRectFromAnchor(orientation, layout.Anchor, layout.Block);
  return bw > 0 && bh > 0 && QRect(QPoint(0, 0), photo).contains(layout.Dest);
}

bool TStampRenderer::ShrinkToFit(const QStringList& lines, int longest, int corner, QPoint offset, int orientation,
                                 QSize photo, TStampLayout& layout) {
  auto fitsAt = [&](int size) {
    FCanvas.SetFontSize(size);
    return PlaceBlock(lines, longest, corner, offset, orientation, photo, layout);
  };
  const int chosen = FCanvas.Font().Size;
  if (chosen <= kMinAutoSize || !fitsAt(kMinAutoSize)) {
    fitsAt(chosen);  // the measurements of what did not fit
    return false;
  }
  // The block grows with the size: the largest size below the chosen one that
  // still fits, by halving the range.
  int fits = kMinAutoSize, fails = chosen;
  while (fails - fits > 1) {
    const int mid = fits + (fails - fits) / 2;
    if (fitsAt(mid))
      fits = mid;
    else
      fails = mid;
  }
  return fitsAt(fits);
}

bool TStampRenderer::PlaceStamp(QSize photo, const QStringList& lines, int corner, QPoint offset, int orientation,
                                const TSettingsValue& settings) {
  FLayout = TStampLayout();
  if (lines.isEmpty() || photo.isEmpty()) return false;
  TStampLayout layout;

  const int longest = LongestLine(lines);
  layout.LongestLine = longest;

  // Sides as the viewer sees them: a turned photo's seen width is its stored height.
  const QSize shown = NormalizeOrientation(orientation) >= 5 ? photo.transposed() : photo;
  const int side = settings.SFont.AutoSide.LengthIn(shown);
  if (FAutoSize) ChooseAutoSize(lines[longest], side, settings.SFont.AutoSize);
  offset = PixelOffset(offset, settings.Stamp.OffsetUnit, side);

  // The whole block lies inside the photo or nothing is drawn; under "Auto"
  // the size comes down as far as needed (never below the smallest size).
  bool fits = PlaceBlock(lines, longest, corner, offset, orientation, photo, layout);
  if (!fits && FAutoSize) fits = ShrinkToFit(lines, longest, corner, offset, orientation, photo, layout);
  layout.Drawn = fits;
  FAnchor = layout.Anchor;
  FLayout = layout;
  return fits;
}

TStampPlan TStampRenderer::PlanStamp(QSize photo, const QStringList& lines, int corner, QPoint offset, int orientation,
                                     const TSettingsValue& settings) {
  TStampPlan plan;
  const bool fits = PlaceStamp(photo, lines, corner, offset, orientation, settings);
  plan.Layout = FLayout;
  if (!fits) return plan;
  const TStampLayout& layout = FLayout;
  const int bw = layout.Block.width(), bh = layout.Block.height(), h = layout.LineHeight;
  plan.Dest = layout.Dest;
  plan.PerPixelAlpha = FEffects || !settings.SFont.Background;
  plan.Scale = FEffects ? FDrawScale : 1;
  // The raster of the last photo, when it would be drawn the same.
  if (FDrawn.Same(lines, orientation, layout, settings.SFont, plan.Scale)) {
    plan.Stamp = FStampImage;
    return plan;
  }
  FDrawn.Valid = false;
  if (FEffects) {
    // Coverage alpha throughout: the box at its opacity, then text, outline
    // and shadow as one layer at theirs; blended as premultiplied colour.
    // At a preview's scale the block is drawn turned and brought down onto
    // the decoded pixels it touches, aligned with them.
    const int s = plan.Scale;
    const QRect small = ScaledRect(layout.Dest, s);
    QTransform to;
    if (s > 1)
      to = BlockToStored(StampTransformFor(orientation), bw, bh) *
           QTransform::fromTranslate(layout.Dest.left() - small.left() * s, layout.Dest.top() - small.top() * s) *
           QTransform::fromScale(1.0 / s, 1.0 / s);
    FStampImage = s > 1 ? NewRaster(small.width(), small.height(), QImage::Format_ARGB32_Premultiplied)
                        : NewRaster(bw, bh, QImage::Format_ARGB32_Premultiplied);
    FStampImage.fill(settings.SFont.Background ? StampBoxColor(settings.SFont) : 0u);
    FCanvas.SetRaster(&FStampImage);
    const int m = layout.Margin;
    FCanvas.TextOutWithEffects(m, m, lines, h, StampTextEffects(settings.SFont, FontPixelSize(FCanvas.Font().Size)),
                               to);
    if (s == 1) ApplyTransform(FStampImage, StampTransformFor(orientation));
    FStampImage.reinterpretAsFormat(kStampRasterFormat);  // the values stay premultiplied
    Remember(lines, orientation, settings);
    plan.Stamp = FStampImage;
    return plan;
  }

  // Drawn on an opaque raster of the block's size, then given the alpha the
  // blend expects; it lands on the photo one pixel for one.
  if (FStampImage.size() == layout.Block && FStampImage.depth() == 32)
    FStampImage.reinterpretAsFormat(QImage::Format_RGB32);  // reused; the fill covers it all
  else
    FStampImage = NewRaster(bw, bh, QImage::Format_RGB32);
  FCanvas.SetRaster(&FStampImage);
  FCanvas.FillRect(Bounds(0, 0, bw, bh), settings.SFont.ColorBackground);
  for (int j = 0; j < lines.size(); ++j) FCanvas.TextOut(0, j * h, lines[j]);
  FStampImage.reinterpretAsFormat(kStampRasterFormat);
  ClearAlpha(FStampImage);

  ApplyTransform(FStampImage, StampTransformFor(orientation));
  SetAlphaForColor(FStampImage, settings.SFont.ColorText, 255);
  Remember(lines, orientation, settings);
  plan.Stamp = FStampImage;
  return plan;
}

bool TStampRenderer::RenderStamp(QImage& stampPicture, const QStringList& lines, int corner, QPoint offset,
                                 int orientation, const TSettingsValue& settings) {
  const TStampPlan plan = PlanStamp(stampPicture.size(), lines, corner, offset, orientation, settings);
  if (plan.Empty()) return false;
  plan.BlendInto(stampPicture);
  return true;
}

void TStampPlan::BlendInto(QImage& target, QPoint origin) const {
  if (Empty() || target.isNull()) return;
  AlphaBlend(target, Bounds(Dest.x() - origin.x(), Dest.y() - origin.y(), Dest.width(), Dest.height()), Stamp,
             PerPixelAlpha);
}

TStampPlan TStampPlan::InProfile(const QByteArray& profile) const {
  if (Empty() || !ProfileTurnsSRGB(profile)) return *this;
  TStampPlan converted = *this;
  ConvertSRGBInto(converted.Stamp, profile);
  return converted;
}

int TStampRenderer::LongestLine(const QStringList& lines) const {
  // Ties keep the first.
  int longest = 0;
  int longestWidth = lines.isEmpty() ? 0 : TextWidth(lines[0]);
  for (int j = 1; j < lines.size(); ++j) {
    const int w = TextWidth(lines[j]);
    if (w > longestWidth) {
      longest = j;
      longestWidth = w;
    }
  }
  return longest;
}

bool TStampRenderer::PlanStandsAfter(const TCarryOver& made, int longest, const TCarryOver& carried,
                                     const QStringList& lines, int corner) {
  Restore(carried);
  const bool keepsAnchor = corner < 0 || corner >= scPlacementCount;
  if (keepsAnchor && made.Anchor != carried.Anchor) return false;
  return made.FontSize == carried.FontSize || lines.size() <= 1 || LongestLine(lines) == longest;
}

TStampRenderer::TCarryOver TStampRenderer::CarryOver() const { return {FAnchor, FCanvas.Font().Size}; }

void TStampRenderer::Restore(const TCarryOver& state) {
  FAnchor = state.Anchor;
  if (FCanvas.Font().Size != state.FontSize) FCanvas.SetFontSize(state.FontSize);
}
