// WholePictureCodec: what the codecs that hold their whole picture share:
// no edit in place (that is JPEG's), the preview's scales, and the reduction
// of a decoded picture for the preview.
#pragma once

#include "formats/PictureCodec.h"

class TWholePictureCodec : public IPictureCodec {
 public:
  bool EditInPlace(const QByteArray& picture, const QRect& region, bool optimize, const TDrawRegion& draw,
                   QString& reencoded, QString& refitted) final;
  bool DecodeOutputCovering(QSize, QImage&) const final { return false; }
  int ScaleFor(QSize size, QSize wanted) const final;

 protected:
  // The picture at 1/scale of its size, Format_RGB32: each pixel the average
  // of the scale x scale pixels it stands for, over white where they are
  // transparent. A picture of scale 1 is only converted.
  static QImage ReducedForPreview(const QImage& whole, int scale);
};

// The raster in one of the four layouts the whole-picture encoders write:
// 8 or 16 bits a channel (deeper rasters stay 16-bit), alpha where it has it.
QImage InWritableLayout(const QImage& raster);
