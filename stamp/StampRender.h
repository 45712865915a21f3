// StampRender: draws the expanded stamp lines onto a decoded photo.
//
// The text is drawn on a separate 32-bit stamp raster, turned so that it
// reads upright once a viewer applies the photo's EXIF orientation, placed in
// one of nine places with the chosen offsets, and blended into the photo.
// One TStampRenderer serves a whole run: it keeps the stamp raster, its font
// and the anchor point of the last placement from photo to photo. What
// repeats from photo to photo is done once per renderer (so once per worker):
// each line's width at each size is measured once, and the raster is drawn
// again only when the lines, their size or the turn differ from the last.
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <algorithm>

#include "platform/Canvas.h"
#include "platform/Color.h"
#include "settings/SettingsBase.h"

// Placements (TStampCorner, settings/SettingsBase.h) are numbered as
// StampCornerNames() lists their names: the four corners keep the numbers
// they always had; the centred placements follow.

// The placements as a person reads them: row by row, top to bottom.
const QList<int>& StampPlacementsInReadingOrder();
// Their names in that order.
QStringList PlacementNamesInReadingOrder();

// How a placement sits along one axis of the photo as it is seen.
enum TStampAlign { saStart, saCenter, saEnd };
TStampAlign HorizontalAlign(int corner);
TStampAlign VerticalAlign(int corner);

// The stamp's rectangle in the photo as a viewer sees it (viewer: the photo
// turned by its orientation, block bw x bh unturned). Offsets hold the stamp
// away from the edges it is aligned to; along a centred axis they are ignored.
QRect ViewerStampRect(int corner, QSize viewer, QPoint offset, QSize block);
// The stored pixels of a rectangle of the photo as seen: the same pixels in
// the stored picture (W x H the stored size).
QRect StoredRectOfViewerRect(int orientation, const QRect& viewerRect, QSize stored);

// An offset in pixels: as it is for unit "px", else the per cent of the side
// (its length in pixels) rounded to the nearest pixel.
QPoint PixelOffset(QPoint offset, TOffsetUnit unit, int side);

// The pixels of a photo's decode at 1/scale that a rectangle of the stored
// photo touches.
QRect ScaledRect(const QRect& full, int scale);

// What is done to the stamp raster before it is placed, per orientation.
enum TStampTransform {
  stNone,
  stMirrorLeftRight,
  stTurn180,
  stMirrorTopBottom,
  stMirrorThenCounterClockwise,
  stCounterClockwise,
  stMirrorThenClockwise,
  stClockwise
};

// Orientation 0 and values above 8 (or below 0) count as 1.
int NormalizeOrientation(int orientation);
TStampTransform StampTransformFor(int orientation);

// The anchor point of a placement: the top-left of the destination rectangle
// turned into the point that the rectangle is computed from. A placement
// outside 0..8 answers previousAnchor.
QPoint StampAnchor(int orientation, int corner, QSize photo, QPoint offset, QSize block, QPoint previousAnchor);
// The destination rectangle in the stored photo for an anchor point: block
// sized for orientations 1..4, the block turned (bh x bw) for 5..8.
QRect StampRectFromAnchor(int orientation, QPoint anchor, QSize block);

// Turns a raster by 90 degrees in place; width and height swap.
// Clockwise: source pixel (x, y) lands at (H - 1 - y, x).
void RotateClockwise(QImage& raster);
// Counter-clockwise: source pixel (x, y) lands at (y, W - 1 - x).
void RotateCounterClockwise(QImage& raster);
// Sets the alpha byte of every pixel whose red, green and blue equal the
// colour's; other pixels keep theirs. Rasters without alpha are left alone.
void SetAlphaForColor(QImage& raster, TColor color, int alpha);

// The measurements of the last rendering (for logs and tests).
struct TStampLayout {
  int LongestLine = -1;  // index into the lines
  int FontSize = 0;      // points the lines were drawn at (or measured at, when not drawn)
  int LineHeight = 0;    // h
  QSize Block;           // bw x bh, the effects' margin on every side included
  int Margin = 0;        // room for outline and shadow around the text (0 without them)
  QSize StampSize;       // the stamp raster before it is turned: the whole block
  QRect Dest;            // destination rectangle in the stored photo
  QPoint Anchor;
  bool Drawn = false;  // the block lay whole inside the photo and was drawn
};

// What the stamp does to one photo, known before the photo is decoded: the
// stamp raster (turned for the orientation, alpha set for the blend) and the
// rectangle of the stored photo it is blended onto, one pixel for one. A plan
// is a value; its raster is shared with the renderer's until the renderer
// draws again.
struct TStampPlan {
  QImage Stamp;               // Format_ARGB32; null when nothing is drawn
  QRect Dest;                 // in the stored photo
  bool PerPixelAlpha = true;  // false: copied opaque, background box included
  TStampLayout Layout;
  // Above 1 (a preview's): Stamp is drawn for a picture decoded at 1/Scale
  // of its size, covering ScaledRect(Dest, Scale) there.
  int Scale = 1;

  // Nothing to draw: the block does not lie whole inside the photo.
  bool Empty() const { return Stamp.isNull() || Dest.isEmpty(); }
  // Blends what falls inside target: a part of the stored photo whose
  // top-left pixel is origin (a strip of rows, a region, or the whole photo).
  // Blending the parts of a photo one by one gives the same pixels as
  // blending the whole photo at once.
  void BlendInto(QImage& target, QPoint origin = QPoint(0, 0)) const;
  // The same plan with its colours (chosen in sRGB) in the RGB space of the
  // photo's colour profile, so that the stamp shows the chosen colour; the
  // plan itself where the profile needs no conversion.
  TStampPlan InProfile(const QByteArray& profile) const;
};

class TStampRenderer {
 public:
  TStampRenderer();
  TStampRenderer(const TStampRenderer&) = delete;  // the canvas points at our raster
  TStampRenderer& operator=(const TStampRenderer&) = delete;

  // Once per run: font name, colour, style and (unless "Auto") size.
  void PrepareStampFont(const TSettingsValue& settings);
  // For a preview decoded at 1/scale: outline and shadow are then drawn at
  // that scale (the plan's Scale says so), where drawing them at full size
  // would cost far more than the preview is worth. 1 (a run's) by default.
  void SetDrawScale(int scale) { FDrawScale = std::max(1, scale); }

  // Draws the lines onto the photo raster (Format_RGB32 or any 32-bit
  // format), turned for the orientation (EXIF value, 0..8), at the
  // placement (0..8; another value keeps the previous anchor) and offset (in
  // the unit Stamp.OffsetUnit says, per cent of SFont.AutoSide's length).
  // The block is drawn whole, one pixel for one, or not at all: when it would not lie
  // inside the photo the answer is false and the photo is left as it was.
  // "Auto" takes its share of SFont.AutoSide as the viewer sees the photo, and
  // comes down to the largest size that fits (not below kMinAutoSize) when
  // the block would not fit at that size.
  bool RenderStamp(QImage& stampPicture, const QStringList& lines, int corner, QPoint offset, int orientation,
                   const TSettingsValue& settings);
  // The stamp RenderStamp would draw on a photo of that stored size, drawn
  // but not yet blended, for a photo that is not decoded yet: RenderStamp is
  // PlanStamp followed by the plan's BlendInto. An empty plan when the block
  // does not fit (LastLayout() then says why).
  TStampPlan PlanStamp(QSize photo, const QStringList& lines, int corner, QPoint offset, int orientation,
                       const TSettingsValue& settings);
  // Everything RenderStamp decides for a photo of that stored size (the size,
  // the block, where it goes, whether it fits), without drawing.
  bool PlaceStamp(QSize photo, const QStringList& lines, int corner, QPoint offset, int orientation,
                  const TSettingsValue& settings);

  // What one rendering carries over to the next (the anchor point and, under
  // "Auto", the font size), so that a photo that fails after its plan was
  // made can leave the run as if it had never been planned. Everything a
  // rendering leaves for the next one belongs in here: a run with several
  // workers checks it to give each photo the stamp a one-worker run would.
  struct TCarryOver {
    QPoint Anchor;
    int FontSize = 0;
    bool operator==(const TCarryOver&) const = default;
  };
  TCarryOver CarryOver() const;
  void Restore(const TCarryOver& state);
  // The line a rendering would measure the block by, at the current font
  // size: the first of the widest.
  int LongestLine(const QStringList& lines) const;
  // Whether the plan made for these lines and place after a rendering that
  // left `made` (and measured the block by line `longest`) is the plan made
  // after one that left `carried`: what is carried decides only the line the
  // block is measured by and, for a place outside the nine, the anchor.
  // Leaves the renderer in the state `carried`.
  bool PlanStandsAfter(const TCarryOver& made, int longest, const TCarryOver& carried, const QStringList& lines,
                       int corner);

  const QImage& StampImage() const { return FStampImage; }
  const TCanvas& Canvas() const { return FCanvas; }
  QPoint Anchor() const { return FAnchor; }
  const TStampLayout& LastLayout() const { return FLayout; }

  // Largest automatic size in points; growth stops there.
  static constexpr int kMaxAutoSize = 2000;
  static constexpr int kMinAutoSize = 6;

 private:
  int ChooseAutoSize(const QString& longest, int sideLength, int percent);
  // Measures the block at the canvas's size and places it; true when it lies
  // whole inside the photo.
  bool PlaceBlock(const QStringList& lines, int longest, int corner, QPoint offset, int orientation, QSize photo,
                  TStampLayout& layout);
  // Under "Auto": the largest size from kMinAutoSize below the chosen one at
  // which the block fits; false (the chosen size measured) when none does.
  bool ShrinkToFit(const QStringList& lines, int longest, int corner, QPoint offset, int orientation, QSize photo,
                   TStampLayout& layout);
  // The canvas's measurements at its font, remembered.
  int TextWidth(const QString& line) const;
  int TextHeight() const;
  int MeasureKey() const;
  void Forget();

  // What the stamp raster was last drawn from: drawn again only when this changes.
  struct TDrawn {
    QStringList Lines;
    int Orientation = 0;
    TStampLayout Layout;
    TSFont Font;
    int Scale = 1;
    bool Valid = false;
    bool Same(const QStringList& lines, int orientation, const TStampLayout& layout, const TSFont& font,
              int scale) const;
  };
  void Remember(const QStringList& lines, int orientation, const TSettingsValue& settings);

  QImage FStampImage;
  TCanvas FCanvas;
  bool FAutoSize = false;
  bool FEffects = false;  // outline, shadow or opacity asked for: the stamp is drawn with coverage alpha
  TSFont FFontSettings;   // the record the run started with
  QPoint FAnchor;
  TStampLayout FLayout;
  TDrawn FDrawn;
  int FDrawScale = 1;
  mutable QHash<QPair<int, QString>, int> FWidths;  // by MeasureKey (the font size) and line
  mutable QHash<int, int> FHeights;                 // by MeasureKey
};
