// WebPCodec: WebP pictures decoded whole, drawn on and encoded again as they
// were coded: a lossy picture lossy (at the quality asked, which "same as the
// source" estimates from its quantisers), a lossless one lossless.
#pragma once

#include "formats/WholePictureCodec.h"

// The quality (1..100, libwebp's scale) a lossy WebP file was encoded at, as
// its VP8 frame header's quantisers tell; 0 for a lossless or unreadable one.
int EstimateWebPQuality(QByteArrayView file);

class TWebPCodec final : public TWholePictureCodec {
 public:
  qint64 MemoryBeyondStrips(QByteArrayView picture, bool drawn, bool inPlace, bool optimize) const override;
  int EstimateQuality(QByteArrayView picture) const override { return EstimateWebPQuality(picture); }
  void Check(const QByteArray& picture) override;
  void Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) override;
  void Decode(const QByteArray& picture, QImage& raster) override;
  void Encode(const QImage& raster, int quality, bool optimize) override;
  QByteArrayView Output() const override { return FOutput; }
  bool OutputGrayscale() const override { return false; }
  bool DecodedThroughProfile() const override { return false; }
  void DecodeScaled(const QByteArray& picture, int scale, QImage& raster) const override;

 private:
  QByteArray FOutput;
};
