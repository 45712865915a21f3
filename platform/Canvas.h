// Canvas: text and fills on a raster with a font described as the settings
// describe it (family name, size in points, colour, bold, italic).
//
// Sizes are points at 96 dots per inch, as on a Windows screen, rounded to
// whole pixels the way the system there does, so a size gives the same pixel
// height on every machine whatever its display. A family that is not
// installed is resolved through Qt's font matching (e.g. a metric-compatible
// substitute).
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTransform>

#include "platform/Color.h"
#include "platform/Raster.h"

struct TCanvasFont {
  QString Name;
  int Size = 8;  // points
  TColor Color = clBlack;
  bool Bold = false;
  bool Italic = false;
  bool operator==(const TCanvasFont&) const = default;
};

// What is drawn around and under text so that it reads on any background,
// in pixels, and how opaque the whole is.
struct TTextEffects {
  int OutlineWidth = 0;  // 0: no outline
  TColor OutlineColor = clBlack;
  int ShadowOffset = 0;  // right and down; 0 and no blur: no shadow
  int ShadowBlur = 0;    // radius of the softening
  TColor ShadowColor = clBlack;
  int Opacity = 100;  // percent, of text, outline and shadow together
  bool HasShadow() const { return ShadowOffset > 0 || ShadowBlur > 0; }
  // How far the effects reach beyond the glyphs, on every side.
  int Margin() const;
};

// Pixel height of the em square for a size in points at 96 dpi.
int FontPixelSize(int points);
QFont ToQFont(const TCanvasFont& font);

// A drawing surface over one raster. The raster must outlive the canvas;
// each call paints and finishes, so the raster can be read in between.
class TCanvas {
 public:
  explicit TCanvas(QImage* raster = nullptr) : FRaster(raster) {}

  void SetRaster(QImage* raster) { FRaster = raster; }
  QImage* Raster() const { return FRaster; }

  const TCanvasFont& Font() const { return FFont; }
  void SetFont(const TCanvasFont& font);
  void SetFontSize(int points);

  // Pixel width (advance) and height (ascent + descent) of a text in the
  // current font, as drawn on this canvas's raster.
  int TextWidth(const QString& text) const;
  int TextHeight(const QString& text) const;

  // Fills the rectangle (clipped to the raster) with a solid colour.
  void FillRect(const TRect& rect, TColor color);
  // Draws the text with its top-left at (x, y), glyphs only (clear brush).
  void TextOut(int x, int y, const QString& text);
  // Draws lines (line j with its top-left at (x, y + j * lineHeight)) with
  // their shadow, outline and fill as one layer at the effects' opacity,
  // over what the raster holds (source over). The outline is the stroke of
  // the glyphs' outlines; the shadow is their shape blurred. The raster must
  // be Format_ARGB32_Premultiplied; others are left alone. Through a
  // transform (a preview's turn and scale) the whole is drawn mapped by it,
  // the shadow's offset turned and the blur scaled with it.
  void TextOutWithEffects(int x, int y, const QStringList& lines, int lineHeight, const TTextEffects& effects,
                          const QTransform& to = QTransform());

  // Fonts above this pixel size are drawn from glyphs the canvas keeps:
  // the painter renders such glyphs as outlines every time, which at stamp
  // sizes costs more than the rest of the stamp together (Format_RGB32
  // rasters; others are painted as usual).
  static constexpr int kLargeGlyphPixels = 64;

 private:
  struct TGlyphMask {
    QImage Coverage;  // Format_Alpha8
    QPoint Offset;    // of its top-left from the pen position on the baseline
  };
  void DrawLargeText(int x, int y, const QString& text);

  // The raster as a paint device for measuring, when it has pixels.
  const QPaintDevice* Device() const { return FRaster && !FRaster->isNull() ? FRaster : nullptr; }

  QImage* FRaster;
  TCanvasFont FFont;
  QFont FQFont = ToQFont(TCanvasFont{});
  QHash<QString, TGlyphMask> FGlyphs;  // by font and glyph index
};
