// PreviewRender: the stamp on a real photo as the preview window shows it.
//
// The photo is decoded at a fraction of its size (libjpeg's scaled decoding),
// but the stamp is planned and drawn by the run's own renderer for the photo's
// full size, with the values of that photo's EXIF data: its size, its place
// and its pixels are the run's. Only the part of the photo under the stamp is
// blown up to full size, stamped there and brought down again, so the
// picture is the run's output seen at the decode's scale, turned as a viewer
// turns it. Outline and shadow (without a logo beside the text) are drawn at
// the decode's scale instead, onto the pixels they cover: a blur at full size
// cost ten times the rest of an update.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class IPictureCodec;
class IPictureContainer;
struct TSettingsValue;
class TStampRenderer;

// One photo of the source folder, loaded for previews.
struct TPreviewPhoto {
  QString Path;
  std::shared_ptr<IPictureContainer> Image;  // its bytes and metadata
  std::shared_ptr<IPictureCodec> Codec;      // of its format
  QImage Decoded;                            // stored orientation, at 1/Scale of its size
  int Scale = 1;                             // 1, 2, 4 or 8
  QSize FullSize;                            // the stored picture's size
  int Orientation = 1;                       // EXIF orientation, 1..8
  bool AlreadyStamped = false;               // carries the mark of an earlier run
};

// Loads the photo and decodes it at the smallest scale whose picture, turned
// for viewing, still covers `fit`. False (with the reason) when it cannot be
// read.
bool LoadPreviewPhoto(const QString& path, QSize fit, TPreviewPhoto& photo, QString* error = nullptr);
// The scale the photo is to be decoded at for its picture, turned for
// viewing, to cover fit.
int PreviewScaleFor(const TPreviewPhoto& photo, QSize fit);

enum TPreviewOutcome {
  poStamped,      // the stamp is on the picture
  poMissingData,  // the photo lacks what the text needs: a run skips it
  poDoesNotFit,   // the stamp would not lie whole inside the photo: a run skips it
};

struct TPreviewResult {
  QImage Picture;  // as a viewer sees the stamped photo, at the decode's scale
  TPreviewOutcome Outcome = poStamped;
  QStringList Lines;  // the expanded lines, as the run draws them
};

// The photo with the stamp: the text's lines (as typed), the photo's number
// in the run (for "%counter%"), placement and offsets, the settings' font,
// colours, effects and formats. The renderer is reused between calls so its
// glyphs stay cached; each call starts it as a run starts.
TPreviewResult RenderPreview(const TPreviewPhoto& photo, const QStringList& stampText, int counter, int corner,
                             QPoint offset, const TSettingsValue& settings, TStampRenderer& renderer);

// The stored picture as a viewer shows it for an EXIF orientation.
QImage ViewerOriented(const QImage& stored, int orientation);
