// StampRender: font set-up, measuring, drawing, turning and placing the stamp.

#include "app/StampRender.h"

#include "platform/Raster.h"

#include <algorithm>
#include <cmath>

namespace {

// The canvas font's size before anything sets it, as the first photo of a
// run under "Auto" measures its lines with.
constexpr int kDefaultFontSize = 8;

// The destination rectangle has its left and right edges swapped, which makes CopyRect flip the
// columns. Source and destination are the same raster, and its size does not change.
void MirrorLeftRight(QImage& raster) {
  const int w = raster.width(), h = raster.height();
  CopyRect(raster, TRect{w, 0, 0, h}, raster, TRect{0, 0, w, h});
}

void MirrorTopBottom(QImage& raster) {
  const int w = raster.width(), h = raster.height();
  CopyRect(raster, TRect{0, h, w, 0}, raster, TRect{0, 0, w, h});
}

// Swapping both pairs of edges mirrors both ways, which equals a half turn: the pixel at (0, 0)
// ends at (w - 1, h - 1).
void Turn180(QImage& raster) {
  const int w = raster.width(), h = raster.height();
  CopyRect(raster, TRect{w, h, 0, 0}, raster, TRect{0, 0, w, h});
}

// In the two combined cases the mirroring has to come first; turning first would give the result
// of the other combined case. The four cases with a quarter turn swap the raster's width and
// height.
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
  // The rows are read as 32-bit pixels, so the raster must have a 32-bit format.
  const int w = raster.width(), h = raster.height();
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(raster.scanLine(y));
    for (int x = 0; x < w; ++x)
      row[x] &= 0x00FFFFFFu;
  }
}

}  // namespace

// Anything outside the eight Exif orientations counts as 1, upright, so the switches and the table
// below need no error case.
int NormalizeOrientation(int orientation) {
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// Gives the turn that makes the stamp look upright once the viewer has applied the photo's
// orientation. A photo with orientation 6 is shown turned clockwise, so its stamp is drawn
// counterclockwise.
TStampTransform StampTransformFor(int orientation) {
  // Indexed by the orientation itself; entry 0 only fills the gap, as NormalizeOrientation does
  // not return 0.
  static constexpr TStampTransform kTransforms[9] = {
      stNone,           stNone,        stMirrorLeftRight, stTurn180, stMirrorTopBottom, stMirrorThenCounterClockwise,
      stCounterClockwise, stMirrorThenClockwise, stClockwise};
  return kTransforms[NormalizeOrientation(orientation)];
}

// Corner and offset are meant as the viewer sees them, while the photo size and the result are in
// stored pixels. For orientations 5 to 8 the horizontal offset therefore runs along the stored
// height, and the block covers bh by bw pixels.
QPoint StampAnchor(int orientation, int corner, QSize photo, QPoint offset, QSize block, QPoint previousAnchor) {
  // A corner outside the four keeps the stamp where the previous photo had it.
  if (corner < scTopLeft || corner > scBottomRight)
    return previousAnchor;
  const int W = photo.width(), H = photo.height();
  const int ox = offset.x(), oy = offset.y();
  const int bw = block.width(), bh = block.height();
  const int o = NormalizeOrientation(orientation);

  // Top-left of the destination rectangle, by orientation and corner.
  QPoint cell;
  // Each table lists the corners as seen, in the order top left, top right, bottom left, bottom
  // right. For orientation 6, a stored photo of 4000 by 3000, offset (10, 20) and a block of 200
  // by 50, the bottom right corner gives the cell (4000 - 20 - 50, 10) = (3930, 10).
  switch (o) {
    case 1: {
      const QPoint t[4] = {{ox, oy}, {W - ox - bw, oy}, {ox, H - oy - bh}, {W - ox - bw, H - oy - bh}};
      cell = t[corner];
      break;
    }
    case 2: {
      const QPoint t[4] = {{W - ox - bw, oy}, {ox, oy}, {W - ox - bw, H - oy - bh}, {ox, H - oy - bh}};
      cell = t[corner];
      break;
    }
    case 3: {
      const QPoint t[4] = {{W - ox - bw, H - oy - bh}, {ox, H - oy - bh}, {W - ox - bw, oy}, {ox, oy}};
      cell = t[corner];
      break;
    }
    case 4: {
      const QPoint t[4] = {{ox, H - oy - bh}, {W - ox - bw, H - oy - bh}, {ox, oy}, {W - ox - bw, oy}};
      cell = t[corner];
      break;
    }
    case 5: {
      const QPoint t[4] = {{oy, ox}, {oy, H - ox - bw}, {W - oy - bh, ox}, {W - oy - bh, H - ox - bw}};
      cell = t[corner];
      break;
    }
    case 6: {
      const QPoint t[4] = {{oy, H - ox - bw}, {oy, ox}, {W - oy - bh, H - ox - bw}, {W - oy - bh, ox}};
      cell = t[corner];
      break;
    }
    case 7: {
      const QPoint t[4] = {{W - oy - bh, H - ox - bw}, {W - oy - bh, ox}, {oy, H - ox - bw}, {oy, ox}};
      cell = t[corner];
      break;
    }
    default: {  // 8
      const QPoint t[4] = {{W - oy - bh, ox}, {W - oy - bh, H - ox - bw}, {oy, ox}, {oy, H - ox - bw}};
      cell = t[corner];
      break;
    }
  }

  // The anchor is the cell's top left corner only for orientations 1, 2 and 4; elsewhere it is
  // another corner of the cell. The example above, with orientation 6, gives (3930, 210).
  // StampRectFromAnchor takes the same shift off again, so the two must change together.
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

// Undoes the shift at the end of StampAnchor: for orientation 6 the anchor (3930, 210) and a block
// of 200 by 50 give a rectangle at (3930, 10), 50 wide and 200 high. It works from the anchor
// alone, so an anchor kept from an earlier photo can be used too.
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

void RotateClockwise(QImage& raster) {
  if (raster.isNull())
    return;
  const int W = raster.width(), H = raster.height();
  // A quarter turn swaps the sides, so it needs a raster of its own. A new QImage has undefined
  // pixels, hence the fill.
  QImage turned(H, W, raster.format());
  turned.fill(0);
  // Where the source's top left, top right and bottom left corners land, in that order. A raster 3
  // wide and 2 high becomes 2 by 3, with its top left corner moved to the top right.
  const QPoint corners[3] = {QPoint(H, 0), QPoint(H, W), QPoint(0, 0)};
  PlgBlt(turned, corners, raster, raster.rect());
  raster = turned;
}

void RotateCounterClockwise(QImage& raster) {
  if (raster.isNull())
    return;
  const int W = raster.width(), H = raster.height();
  QImage turned(H, W, raster.format());
  turned.fill(0);
  // The same three source corners for the opposite turn: the top left goes to the bottom left, the
  // top right to the top left.
  const QPoint corners[3] = {QPoint(0, W), QPoint(0, 0), QPoint(H, W)};
  PlgBlt(turned, corners, raster, raster.rect());
  raster = turned;
}

// Only pixels of exactly this colour change; a slightly different shade keeps its alpha. A raster
// in another format is left as it is.
void SetAlphaForColor(QImage& raster, TColor color, int alpha) {
  if (raster.format() != QImage::Format_ARGB32 && raster.format() != QImage::Format_ARGB32_Premultiplied)
    return;
  const TRGB c = ColorToRGB(color);
  // qRgb sets the alpha bits, so they are masked off to compare colour alone.
  const QRgb key = qRgb(c.R, c.G, c.B) & 0x00FFFFFFu;
  const QRgb alphaBits = QRgb(std::clamp(alpha, 0, 255)) << 24;
  const int w = raster.width(), h = raster.height();
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(raster.scanLine(y));
    for (int x = 0; x < w; ++x)
      if ((row[x] & 0x00FFFFFFu) == key)
        row[x] = alphaBits | key;
  }
}

TStampRenderer::TStampRenderer() : FCanvas(&FStampImage) {
  TCanvasFont font;
  font.Size = kDefaultFontSize;
  FCanvas.SetFont(font);
}

// Starts a run: besides the font it resets the size and the anchor that photos hand on to one
// another, so nothing from an earlier run affects placement.
void TStampRenderer::PrepareStampFont(const TSettings& settings) {
  TCanvasFont font = FCanvas.Font();
  font.Name = settings.SFont.Name;
  font.Color = settings.SFont.ColorText;
  const QString& style = settings.SFont.Style;
  // Each run starts from a plain font ("Regular"), as a new stamp raster's canvas would.
  font.Bold = false;
  font.Italic = false;
  if (style.contains(QLatin1String("Bold")))
    font.Bold = true;
  if (style.contains(QLatin1String("Italic")))
    font.Italic = true;

  // Only the exact text "Auto" selects automatic sizing. Otherwise " 12 " gives 12, and text that
  // is no number, or a number below 1, gives the default size.
  FAutoSize = settings.SFont.Size == QLatin1String("Auto");
  if (FAutoSize) {
    font.Size = kDefaultFontSize;
  } else {
    bool ok = false;
    const int points = settings.SFont.Size.trimmed().toInt(&ok);
    font.Size = ok && points > 0 ? points : kDefaultFontSize;
  }
  FCanvas.SetFont(font);
  FAnchor = QPoint(0, 0);
}

// Leaves the canvas font at the size it returns, which PlaceBlock then measures with. If even the
// largest size stays short of the target, the largest size is the answer.
int TStampRenderer::ChooseAutoSize(const QString& longest, int photoWidth, int percent) {
  // With 30 percent of a photo 4000 pixels wide, the target is 1200 pixels.
  const int target = int(std::trunc(double(percent) * (double(photoWidth) / 100.0)));
  auto widthAt = [&](int size) {
    FCanvas.SetFontSize(size);
    return FCanvas.TextWidth(longest);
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
  // The minimum is already known to be too narrow, so the guess starts at least one above it. The
  // two loops then step up to a size that reaches the target and down while the next smaller one
  // reaches it too.
  int size = std::clamp(int(scaled), kMinAutoSize + 1, int(kMaxAutoSize));
  while (size < kMaxAutoSize && widthAt(size) < target) ++size;
  while (size > kMinAutoSize + 1 && widthAt(size - 1) >= target) --size;
  // The last probe may have left the canvas at a neighbouring size.
  FCanvas.SetFontSize(size);
  return size;
}

// Measures at the canvas font's current size and fills the layout even when the block does not
// fit. The list must not be empty, and longest must be a valid index into it.
bool TStampRenderer::PlaceBlock(const QStringList& lines, int longest, int corner, QPoint offset, int orientation,
                                QSize photo, TStampLayout& layout) {
  layout.FontSize = FCanvas.Font().Size;
  const int h = FCanvas.TextHeight(lines[0]);
  // Three lines of height 20 whose longest is 150 wide give a block of 152 by 60.
  const int bw = FCanvas.TextWidth(lines[longest]) + 2;
  const int bh = int(lines.size()) * h;
  layout.LineHeight = h;
  layout.Block = QSize(bw, bh);
  layout.StampSize = layout.Block;
  // FAnchor is read here but not updated, so that repeated tries at different sizes start from the
  // same previous anchor.
  layout.Anchor = StampAnchor(orientation, corner, photo, offset, layout.Block, FAnchor);
  layout.Dest = StampRectFromAnchor(orientation, layout.Anchor, layout.Block);
  // A block that touches the photo's edge still fits; one pixel beyond it does not.
  return bw > 0 && bh > 0 && QRect(QPoint(0, 0), photo).contains(layout.Dest);
}

// Called after the block failed to fit at the current size. Each try overwrites both the canvas
// font size and the layout, so the last call to fitsAt decides what the caller sees.
bool TStampRenderer::ShrinkToFit(const QStringList& lines, int longest, int corner, QPoint offset, int orientation,
                                 QSize photo, TStampLayout& layout) {
  auto fitsAt = [&](int size) {
    FCanvas.SetFontSize(size);
    return PlaceBlock(lines, longest, corner, offset, orientation, photo, layout);
  };
  const int chosen = FCanvas.Font().Size;
  // Gives up when there is no smaller size to try or when even the smallest does not fit.
  if (chosen <= kMinAutoSize || !fitsAt(kMinAutoSize)) {
    fitsAt(chosen);  // the measurements of what did not fit
    return false;
  }
  // The block grows with the size: the largest size below the chosen one that
  // still fits, by halving the range.
  int fits = kMinAutoSize, fails = chosen;
  // The block fits at "fits" and not at "fails" throughout, and the loop ends when they are
  // neighbours. From 8 and 40 the first try is 24.
  while (fails - fits > 1) {
    const int mid = fits + (fails - fits) / 2;
    if (fitsAt(mid))
      fits = mid;
    else
      fails = mid;
  }
  // The last try may have been one that failed, so the font and the layout are set once more for
  // the size that fits.
  return fitsAt(fits);
}

// Decides the font size and the place without drawing anything. The result stays in FLayout, and
// the anchor and font size carry over to the next photo.
bool TStampRenderer::PlaceStamp(QSize photo, const QStringList& lines, int corner, QPoint offset, int orientation,
                                const TSettings& settings) {
  // Cleared first, so that a return without lines or photo does not leave the previous photo's
  // layout behind.
  FLayout = TStampLayout();
  if (lines.isEmpty() || photo.isEmpty())
    return false;
  TStampLayout layout;

  // Measured at the font size the canvas still has, which under "Auto" is the previous photo's.
  // The index is kept while the size changes below, so the earlier size can affect which line sets
  // the width.
  const int longest = LongestLine(lines);
  layout.LongestLine = longest;

  // The share of the width as the viewer sees it: a turned photo's seen width
  // is its stored height.
  const bool turned = NormalizeOrientation(orientation) >= 5;
  if (FAutoSize)
    ChooseAutoSize(lines[longest], turned ? photo.height() : photo.width(), settings.SFont.AutoSize);

  // The whole block lies inside the photo or nothing is drawn; under "Auto"
  // the size comes down as far as needed (never below the smallest size).
  bool fits = PlaceBlock(lines, longest, corner, offset, orientation, photo, layout);
  if (!fits && FAutoSize)
    fits = ShrinkToFit(lines, longest, corner, offset, orientation, photo, layout);
  layout.Drawn = fits;
  // Stored even when the stamp does not fit, so the next photo may continue from an anchor at
  // which nothing was drawn.
  FAnchor = layout.Anchor;
  FLayout = layout;
  return fits;
}

// When the stamp does not fit, only the plan's layout is filled in, which still tells the caller
// what was measured.
TStampPlan TStampRenderer::PlanStamp(QSize photo, const QStringList& lines, int corner, QPoint offset,
                                     int orientation, const TSettings& settings) {
  TStampPlan plan;
  const bool fits = PlaceStamp(photo, lines, corner, offset, orientation, settings);
  plan.Layout = FLayout;
  if (!fits)
    return plan;
  const TStampLayout& layout = FLayout;

  // Drawn on an opaque raster of the block's size, then given the alpha the
  // blend expects; it lands on the photo one pixel for one.
  const int bw = layout.Block.width(), bh = layout.Block.height(), h = layout.LineHeight;
  // The previous stamp may have been turned: a block of 200 by 50 then left a raster of 50 by 200,
  // and a new one is made.
  if (FStampImage.size() == layout.Block && FStampImage.depth() == 32)
    FStampImage.reinterpretAsFormat(QImage::Format_RGB32);  // reused; the fill covers it all
  else
    FStampImage = QImage(bw, bh, QImage::Format_RGB32);
  // The image may just have been replaced, so the canvas is pointed at it again before drawing.
  FCanvas.SetRaster(&FStampImage);
  FCanvas.FillRect(Bounds(0, 0, bw, bh), settings.SFont.ColorBackground);
  for (int j = 0; j < lines.size(); ++j)
    FCanvas.TextOut(0, j * h, lines[j]);
  // Changes how the pixels are read, not their bits. Clearing the alpha afterwards gives each
  // pixel the same start, so that only the text colour is made opaque further down.
  FStampImage.reinterpretAsFormat(kStampRasterFormat);
  ClearAlpha(FStampImage);

  ApplyTransform(FStampImage, StampTransformFor(orientation));
  SetAlphaForColor(FStampImage, settings.SFont.ColorText, 255);

  // QImage shares its pixels until one side writes, so reusing FStampImage for the next photo does
  // not alter this plan.
  plan.Stamp = FStampImage;
  plan.Dest = layout.Dest;
  // With a background the whole block is to show; without one, the alpha set above lets only the
  // text colour through.
  plan.PerPixelAlpha = !settings.SFont.Background;
  return plan;
}

// Plans and blends in one step, taking the photo size from the picture itself. The picture is
// unchanged when the result is false.
bool TStampRenderer::RenderStamp(QImage& stampPicture, const QStringList& lines, int corner, QPoint offset,
                                 int orientation, const TSettings& settings) {
  const TStampPlan plan = PlanStamp(stampPicture.size(), lines, corner, offset, orientation, settings);
  if (plan.Empty())
    return false;
  plan.BlendInto(stampPicture);
  return true;
}

// The target may be just a part of the photo, with origin as the position of its top left pixel. A
// stamp at row 2900 lands on row 20 of a strip that begins at row 2880.
void TStampPlan::BlendInto(QImage& target, QPoint origin) const {
  if (Empty() || target.isNull())
    return;
  AlphaBlend(target, Bounds(Dest.x() - origin.x(), Dest.y() - origin.y(), Dest.width(), Dest.height()), Stamp,
             PerPixelAlpha);
}

// Widths are taken at the current font size, so the answer can differ from one size to another. An
// empty list gives 0, which is not a valid index.
int TStampRenderer::LongestLine(const QStringList& lines) const {
  // Ties keep the first.
  int longest = 0;
  int longestWidth = lines.isEmpty() ? 0 : FCanvas.TextWidth(lines[0]);
  for (int j = 1; j < lines.size(); ++j) {
    const int w = FCanvas.TextWidth(lines[j]);
    if (w > longestWidth) {
      longest = j;
      longestWidth = w;
    }
  }
  return longest;
}

// Tells whether a plan made from one carried state would come out the same from another. It leaves
// the renderer in the carried state, which LongestLine needs for measuring at the right size.
bool TStampRenderer::PlanStandsAfter(const TCarryOver& made, int longest, const TCarryOver& carried,
                                     const QStringList& lines, int corner) {
  Restore(carried);
  // With one of the four corners the previous anchor has no influence, so a difference matters
  // only when the anchor is kept.
  const bool keepsAnchor = corner < scTopLeft || corner > scBottomRight;
  if (keepsAnchor && made.Anchor != carried.Anchor) return false;
  // Under "Auto" the earlier font size matters only through the choice of the longest line. With a
  // single line there is no choice; with several, they are measured again at the carried size.
  return made.FontSize == carried.FontSize || lines.size() <= 1 || LongestLine(lines) == longest;
}

// The anchor and the font size are what PlaceStamp takes over from the photo before. Anything else
// that came to depend on the previous photo would have to be added here, in Restore and in
// PlanStandsAfter.
TStampRenderer::TCarryOver TStampRenderer::CarryOver() const { return {FAnchor, FCanvas.Font().Size}; }

void TStampRenderer::Restore(const TCarryOver& state) {
  FAnchor = state.Anchor;
  if (FCanvas.Font().Size != state.FontSize)
    FCanvas.SetFontSize(state.FontSize);
}
