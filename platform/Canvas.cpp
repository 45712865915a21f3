// Canvas: QPainter and QFontMetrics behind the few canvas calls the stamp
// drawing makes.

#include "platform/Canvas.h"

#include <QColor>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The three-argument QColor is fully opaque, so translucency in this file comes only from coverage
// masks and the painter's opacity.
QColor ToQColor(TColor color) {
  const TRGB c = ColorToRGB(color);
  return QColor(c.R, c.G, c.B);
}

// Three passes of a box blur over the alpha of a premultiplied raster, each
// pass horizontal then vertical: close to a Gaussian of about the radius.
void BlurAlpha(QImage& mask, int radius) {
  const int w = mask.width(), h = mask.height();
  if (radius <= 0 || w == 0 || h == 0) return;
  // The half-width of the box, rounded up: a radius of 10 gives (10 + 2) / 3 = 4, so three passes
  // spread a pixel by 12.
  const int box = std::max(1, (radius + 2) / 3);  // three passes reach about the radius
  std::vector<int> a(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < w; ++x) a[size_t(y) * w + x] = qAlpha(row[x]);
  }
  // Holds an untouched copy of the row or column being blurred, because the results overwrite the
  // source values while the running sum still needs them. Rows and columns share it, hence the
  // longer side.
  std::vector<int> line(size_t(std::max(w, h)));
  // Blurs count values lying stride apart, for each of the lines starting lineStride apart: (w, 1,
  // h, w) walks rows and (h, w, w, 1) walks columns.
  auto pass = [&](int count, int stride, int lines, int lineStride) {
    for (int l = 0; l < lines; ++l) {
      int* base = a.data() + size_t(l) * lineStride;
      for (int i = 0; i < count; ++i) line[size_t(i)] = base[size_t(i) * stride];
      // Running sum over [i - box, i + box], zero outside.
      int sum = 0;
      for (int i = 0; i <= std::min(box, count - 1); ++i) sum += line[size_t(i)];
      const int span = 2 * box + 1;
      for (int i = 0; i < count; ++i) {
        // The divisor stays the full span at the borders too, so coverage fades towards the edges.
        // With box 1, a lone 255 becomes (255 + 1) / 3 = 85 on itself and both neighbours.
        base[size_t(i) * stride] = (sum + span / 2) / span;
        // Moves the window from i to i + 1: the value at i + 1 + box enters and the one at i - box
        // leaves, each only if it lies inside the line.
        const int in = i + box + 1, out = i - box;
        if (in < count) sum += line[size_t(in)];
        if (out >= 0) sum -= line[size_t(out)];
      }
    }
  };
  for (int k = 0; k < 3; ++k) {
    pass(w, 1, h, w);
    pass(h, w, w, 1);
  }
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int v = a[size_t(y) * w + x];
      row[x] = qRgba(v, v, v, v);  // premultiplied white at that coverage
    }
  }
}

// A premultiplied colour layer shaped by a coverage mask.
QImage Tinted(const QImage& mask, TColor color) {
  QImage layer = mask;
  QPainter painter(&layer);
  if (!painter.isActive()) throw std::bad_alloc();  // its copy of the mask found no memory
  // SourceIn replaces the white with the fill colour scaled by the alpha already there, so a pixel
  // of coverage 128 ends as the colour at alpha 128.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(layer.rect(), ToQColor(color));
  return layer;
}

}  // namespace

// The room needed around the text for its effects, with negative settings counted as 0. Outline 2,
// shadow offset 3 and blur 4 give 2 + 3 + 4 + 1 = 10; without the shadow it is 2.
int TTextEffects::Margin() const {
  const int outline = std::max(0, OutlineWidth);
  if (!HasShadow()) return outline;
  // The blur reaches about its radius beyond the shifted shape.
  return outline + std::max(0, ShadowOffset) + std::max(0, ShadowBlur) + 1;
}

int FontPixelSize(int points) {
  // points * 96 / 72, rounded half away from zero.
  const int pixels = (std::abs(points) * 96 + 36) / 72;
  // A size of 0 points comes out as 0 pixels above, and QFont accepts only pixel sizes greater
  // than 0.
  return std::max(1, pixels);
}

// An empty name keeps Qt's default family. The size is set in pixels, so the device's resolution
// does not scale it again.
QFont ToQFont(const TCanvasFont& font) {
  QFont f;
  if (!font.Name.isEmpty()) f.setFamily(font.Name);
  f.setPixelSize(FontPixelSize(font.Size));
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  return f;
}

// Rebuilds the QFont only when name, size, bold or italic differ; the colour is read from FFont at
// drawing time, so changing it alone leaves FQFont as it is.
void TCanvas::SetFont(const TCanvasFont& font) {
  if (font == FFont) return;
  const bool sameLook =
      font.Name == FFont.Name && font.Size == FFont.Size && font.Bold == FFont.Bold && font.Italic == FFont.Italic;
  FFont = font;
  if (!sameLook) FQFont = ToQFont(FFont);
}

// Changes FFont and FQFont together, since SetFont compares against FFont to decide whether FQFont
// is still current.
void TCanvas::SetFontSize(int points) {
  if (points == FFont.Size) return;
  FFont.Size = points;
  FQFont.setPixelSize(FontPixelSize(points));
}

int TCanvas::TextWidth(const QString& text) const { return QFontMetrics(FQFont, Device()).horizontalAdvance(text); }

int TCanvas::TextHeight(const QString&) const {
  // The cell height of the font, whatever the text.
  return QFontMetrics(FQFont, Device()).height();
}

void TCanvas::FillRect(const TRect& rect, TColor color) {
  if (!FRaster || FRaster->isNull()) return;
  // Accepts corners given in either order by taking the smaller coordinates and the absolute
  // extents; the intersection then clips the result to the raster.
  const int left = std::min(rect.Left, rect.Right), top = std::min(rect.Top, rect.Bottom);
  const QRect r = QRect(left, top, std::abs(rect.Width()), std::abs(rect.Height())).intersected(FRaster->rect());
  if (r.isEmpty()) return;
  QPainter painter(FRaster);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(r, ToQColor(color));
}

void TCanvas::TextOut(int x, int y, const QString& text) {
  if (!FRaster || FRaster->isNull() || text.isEmpty()) return;
  // DrawLargeText writes 32-bit pixels straight into the scan lines without premultiplying, so
  // only RGB32 rasters go there; other formats use the painter at any size.
  if (FQFont.pixelSize() > kLargeGlyphPixels && FRaster->format() == QImage::Format_RGB32) {
    DrawLargeText(x, y, text);
    return;
  }
  QPainter painter(FRaster);
  painter.setFont(FQFont);
  painter.setPen(ToQColor(FFont.Color));
  // drawText expects the baseline, while y is the top of the text cell, hence the added ascent.
  painter.drawText(x, y + QFontMetrics(FQFont, Device()).ascent(), text);
}

// Turns the lines into one path, maps it through the transform into raster coordinates, and builds
// shadow, outline and glyphs on a separate layer before blending that layer in. Nothing is drawn
// unless the raster is premultiplied ARGB.
void TCanvas::TextOutWithEffects(int x, int y, const QStringList& lines, int lineHeight, const TTextEffects& effects,
                                 const QTransform& to) {
  if (!FRaster || FRaster->isNull() || FRaster->format() != QImage::Format_ARGB32_Premultiplied) return;
  const QFontMetrics metrics(FQFont, Device());
  QPainterPath glyphs;
  // An empty line adds no shape but still takes its lineHeight, because the position comes from
  // the index j.
  for (int j = 0; j < lines.size(); ++j)
    if (!lines[j].isEmpty()) glyphs.addText(QPointF(x, y + j * lineHeight + metrics.ascent()), FQFont, lines[j]);
  if (glyphs.isEmpty()) return;
  QPainterPath outline;
  if (effects.OutlineWidth > 0) {
    QPainterPathStroker stroker;
    stroker.setWidth(2.0 * effects.OutlineWidth);  // half of it falls inside the glyphs
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    // Stroked before the mapping below, so the outline's width scales along with the glyphs.
    outline = stroker.createStroke(glyphs);
  }
  QPointF shadowOffset(effects.ShadowOffset, effects.ShadowOffset);
  int shadowBlur = effects.ShadowBlur;
  if (!to.isIdentity()) {
    glyphs = to.map(glyphs);
    outline = to.map(outline);
    // Subtracting the mapped origin removes the translation: with scale 2 and shift (100, 50), an
    // offset of 3 gives (106, 56) - (100, 50) = (6, 6).
    shadowOffset = to.map(shadowOffset) - to.map(QPointF(0, 0));
    // The root of the determinant is the mean scale: doubling both axes gives 4, root 2, so a blur
    // of 4 becomes 8. The minimum of 1 keeps a soft shadow from turning hard when scaled down.
    if (shadowBlur > 0) shadowBlur = std::max(1, int(std::lround(shadowBlur * std::sqrt(std::abs(to.determinant())))));
  }

  const QSize size = FRaster->size();
  // Everything is composed here at full strength so that the opacity applies once to the whole;
  // otherwise the outline and shadow would show through translucent glyphs.
  QImage layer = NewRaster(size, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  if (effects.HasShadow()) {
    QImage mask = NewRaster(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
      // This painter has its own block so that painting has ended before BlurAlpha accesses the
      // pixels directly.
      QPainter painter(&mask);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.translate(shadowOffset);
      painter.fillPath(glyphs, Qt::white);
      if (!outline.isEmpty()) painter.fillPath(outline, Qt::white);
    }
    BlurAlpha(mask, shadowBlur);
    QPainter painter(&layer);
    painter.drawImage(0, 0, Tinted(mask, effects.ShadowColor));
  }
  {
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline goes first, so the glyphs cover the inner half of the stroke and OutlineWidth
    // remains visible outside.
    if (!outline.isEmpty()) painter.fillPath(outline, ToQColor(effects.OutlineColor));
    painter.fillPath(glyphs, ToQColor(FFont.Color));
  }
  QPainter painter(FRaster);
  painter.setOpacity(std::clamp(effects.Opacity, 0, 100) / 100.0);
  painter.drawImage(0, 0, layer);
}

// Lays the text out as the painter would (shaping, kerning, fallback fonts),
// then puts each glyph's coverage, rendered once per font and glyph, at its
// pen position rounded to whole pixels, mixing the font colour into the
// raster by coverage: fully covered pixels get exactly the font colour.
void TCanvas::DrawLargeText(int x, int y, const QString& text) {
  const QFontMetrics metrics(FQFont, Device());
  QTextLayout layout(text, FQFont, const_cast<QPaintDevice*>(Device()));
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return;
  }
  line.setLineWidth(1e9);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();

  const TRGB c = ColorToRGB(FFont.Color);
  const QRgb solid = qRgb(c.R, c.G, c.B);
  // Glyph positions already include the line's own ascent, which a fallback font can enlarge. With
  // y 10, font ascent 80 and line ascent 90 this is 0, and a glyph at 90 lands on 10 + 80.
  const double baseline = y + metrics.ascent() - line.ascent();
  QImage& raster = *FRaster;
  const int rasterW = raster.width(), rasterH = raster.height();
  // Checked once per call, before any lookup, so one long text can still exceed the limit.
  // Clearing costs only rendering the glyphs again.
  if (FGlyphs.size() > 4096) FGlyphs.clear();

  for (const QGlyphRun& run : line.glyphRuns()) {
    const QRawFont raw = run.rawFont();
    // The key uses the run's font rather than FQFont, since glyph indexes are specific to a font
    // and fallback runs have their own. Colour is left out because the tiles hold coverage only.
    const QString fontKey = QStringLiteral("%1|%2|%3|%4|")
                                .arg(raw.familyName(), raw.styleName())
                                .arg(raw.pixelSize())
                                .arg(int(raw.weight()));
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      const QString key = fontKey + QString::number(glyphs[i]);
      auto it = FGlyphs.constFind(key);
      if (it == FGlyphs.constEnd()) {
        // Rendered by the painter once, onto a transparent tile whose
        // origin sits a pixel outside the glyph's bounds.
        const QRectF bounds = raw.boundingRect(glyphs[i]);
        const QPoint offset(qFloor(bounds.left()) - 1, qFloor(bounds.top()) - 1);
        // Bounds from 1.3 to 10.2 give offset 0 and width 11 - 0 + 2 = 13, leaving room for
        // antialiased edges on both sides.
        const QSize size(qCeil(bounds.right()) - offset.x() + 2, qCeil(bounds.bottom()) - offset.y() + 2);
        QImage tile = NewRaster(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        {
          QPainter painter(&tile);
          QGlyphRun one;
          one.setRawFont(raw);
          one.setGlyphIndexes({glyphs[i]});
          // Puts the glyph's origin at -offset inside the tile; adding mask.Offset when drawing
          // cancels this.
          one.setPositions({QPointF(-offset.x(), -offset.y())});
          painter.setPen(Qt::white);
          painter.drawGlyphRun(QPointF(0, 0), one);
        }
        it = FGlyphs.insert(key, TGlyphMask{tile.convertToFormat(QImage::Format_Alpha8), offset});
      }
      const TGlyphMask& mask = it.value();
      // Pen positions are rounded to whole pixels so that one cached tile serves every occurrence
      // of the glyph.
      const int gx = x + qRound(positions[i].x()) + mask.Offset.x();
      const int gy = qRound(baseline + positions[i].y()) + mask.Offset.y();
      const int maskW = mask.Coverage.width(), maskH = mask.Coverage.height();
      for (int my = 0; my < maskH; ++my) {
        const int ry = gy + my;
        if (ry < 0 || ry >= rasterH) continue;
        const uchar* cov = mask.Coverage.constScanLine(my);
        QRgb* row = reinterpret_cast<QRgb*>(raster.scanLine(ry));
        for (int mx = 0; mx < maskW; ++mx) {
          const int a = cov[mx];
          const int rx = gx + mx;
          if (a == 0 || rx < 0 || rx >= rasterW) continue;
          if (a == 255) {
            row[rx] = (row[rx] & 0xFF000000u) | (solid & 0x00FFFFFFu);
            continue;
          }
          const QRgb d = row[rx];
          // Weighted mean rounded to nearest: colour 200 over 100 at coverage 128 gives (25600 +
          // 12700 + 127) / 255 = 150.
          const int r = (c.R * a + qRed(d) * (255 - a) + 127) / 255;
          const int g = (c.G * a + qGreen(d) * (255 - a) + 127) / 255;
          const int b = (c.B * a + qBlue(d) * (255 - a) + 127) / 255;
          row[rx] = (d & 0xFF000000u) | QRgb(r << 16 | g << 8 | b);
        }
      }
    }
  }
}
