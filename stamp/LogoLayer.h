// LogoLayer: a picture (PNG with its alpha, or SVG) stamped with the text or
// alone. The logo is read and checked once, before a run starts; each worker
// then draws it at the size a photo asks for and keeps that drawing while the
// photos keep the size.
//
// Beside the text the logo and the lines are one block, put where the text
// would go (logo left of the lines or above them); alone, the logo has its
// own place and offsets. Either way it is turned for the photo's orientation
// as the text is, and the layer's plan is one raster and one rectangle, so
// that the run, its dry run, the edit in place and the preview treat it as
// they treat the text.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

#include "settings/SettingsBase.h"
#include "stamp/StampLayer.h"

class QSvgRenderer;

// The biggest logo file and picture taken: a logo is small, and a hostile
// file never takes unbounded memory.
constexpr qint64 kMaxLogoFileBytes = 64 * 1024 * 1024;
constexpr int kMaxLogoSide = 16384;
// A logo that would not fit comes down to the largest size that does, as an
// automatic text size does, but not below this longer side in pixels.
constexpr int kMinLogoSide = 8;

// A logo file as read: its bytes and the size it is drawn from.
struct TLogoSource {
  QString Path;
  QByteArray Bytes;
  bool Svg = false;
  QSize Natural;   // the picture's size, or the SVG's own size
  QImage Picture;  // a PNG decoded once, premultiplied; workers only read it
};

// Reads and checks the logo of the settings. Null when none is set (error
// left empty) or when the file is missing or damaged (error says why).
std::shared_ptr<const TLogoSource> LoadLogo(const TLogo& logo, QString* error);

enum TLogoLayout { llLeftOfText, llAboveText, llAlone };
TLogoLayout LogoLayoutOf(const TLogo& logo);

// The logo's size asked for on a photo seen as viewer: its longer side the
// share of the chosen side of the photo, its shape kept; never below one
// pixel. (Where the logo would not fit, it is drawn smaller: kMinLogoSide.)
QSize LogoSizeFor(const TLogo& logo, QSize natural, QSize viewer);

// A stored rectangle of a photo of that stored size, as a viewer sees it: the
// inverse of StoredRectOfViewerRect.
QRect ViewerRectOfStoredRect(int orientation, const QRect& storedRect, QSize stored);
// A picture as a viewer sees it turned back into the stored orientation: the
// inverse of ViewerOriented.
QImage StoredOriented(const QImage& seen, int orientation);

// Draws a logo source at a size, premultiplied, at the logo's opacity; the
// last drawing is kept for the next photo of the same size.
class TLogoDrawer {
 public:
  TLogoDrawer(std::shared_ptr<const TLogoSource> source, int opacity);
  ~TLogoDrawer();
  // Format_ARGB32_Premultiplied, upright (as the viewer sees it).
  const QImage& At(QSize size);
  QSize Natural() const { return FSource->Natural; }

 private:
  std::shared_ptr<const TLogoSource> FSource;
  std::unique_ptr<QSvgRenderer> FSvg;
  QImage FPicture;  // the source's, shared: each worker reads its own copy
  int FOpacity = 100;
  QImage FDrawn;
};

// The logo with the text (the text layer inside it) or alone.
class TLogoStampLayer : public IStampLayer {
 public:
  // text: the text layer, null for the logo alone; corner: the text's place.
  TLogoStampLayer(std::unique_ptr<IStampLayer> text, int corner, const TLogo& logo,
                  std::shared_ptr<const TLogoSource> source);
  TStampCarry Fresh() const override;
  TLayerPlan Plan(const TPictureFacts& photo, const TStampCarry& carryIn, bool draw) override;
  bool Stands(const TCarryRecord& made, const TStampCarry& carried) override;
  QStringList Words() const override;

 private:
  TLayerPlan PlanAlone(const TPictureFacts& photo, const TStampCarry& carryIn, bool draw);
  void AddLogo(TLayerPlan& result, const TPictureFacts& photo, bool draw);

  std::unique_ptr<IStampLayer> FText;
  int FCorner = 0;
  TLogo FLogo;
  TLogoDrawer FDrawer;
};
