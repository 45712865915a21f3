// PNGCodec: PNG pictures decoded whole with libpng, drawn on and encoded
// again, losslessly: 8-bit pictures as 32-bit rasters, 16-bit ones as 64-bit
// rasters, alpha kept; gray stays gray while the stamp leaves it gray.
#pragma once

#include "formats/WholePictureCodec.h"

class TPNGCodec final : public TWholePictureCodec {
 public:
  qint64 MemoryBeyondStrips(QByteArrayView picture, bool drawn, bool inPlace, bool optimize) const override;
  int EstimateQuality(QByteArrayView) const override { return 0; }  // lossless
  void Check(const QByteArray& picture) override;
  void Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) override;
  void Decode(const QByteArray& picture, QImage& raster) override;
  void Encode(const QImage& raster, int quality, bool optimize) override;
  QByteArrayView Output() const override { return FOutput; }
  bool OutputGrayscale() const override { return FGrayscale; }
  bool DecodedThroughProfile() const override { return false; }  // the samples are kept as they are
  void DecodeScaled(const QByteArray& picture, int scale, QImage& raster) const override;

  // The most pixels a picture may have to be decoded; 0: the run's limit.
  void SetPixelLimit(qint64 pixels) { FPixelLimit = pixels; }

 private:
  QImage DecodeRaster(const QByteArray& picture, bool eightBit, bool* gray) const;
  void EncodeRaster(const QImage& raster, bool gray, bool optimize);

  QByteArray FOutput;
  bool FGrayscale = false;
  qint64 FPixelLimit = 0;
};
