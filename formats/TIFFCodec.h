// TIFFCodec: the first page of a TIFF file decoded whole, drawn on, and
// encoded again as it was stored (its compression, bit depth, samples,
// planes, strips or tiles).
#pragma once

#include "formats/TIFFLib.h"
#include "formats/WholePictureCodec.h"

// A single-page TIFF file of the raster, stored as like says as far as the
// raster allows (its compression where it can be written, else LZW); gray
// tells whether it was written gray.
QByteArray EncodeTIFFPicture(const QImage& raster, const TTIFFLayout& like, int quality, bool* gray = nullptr);
// Whether a page of this layout is decoded to a 64-bit raster.
bool DecodesToSixteenBits(const TTIFFLayout& layout);

class TTIFFCodec final : public TWholePictureCodec {
 public:
  qint64 MemoryBeyondStrips(QByteArrayView picture, bool drawn, bool inPlace, bool optimize) const override;
  // A JPEG-compressed page's quality, from its tables; 0 for the lossless compressions.
  int EstimateQuality(QByteArrayView picture) const override;
  void Check(const QByteArray& picture) override;
  void Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) override;
  void Decode(const QByteArray& picture, QImage& raster) override;
  void Encode(const QImage& raster, int quality, bool optimize) override;
  // A single-page TIFF file of the picture encoded last.
  QByteArrayView Output() const override { return FOutput; }
  bool OutputGrayscale() const override { return FOutputGray; }
  bool DecodedThroughProfile() const override { return false; }
  void DecodeScaled(const QByteArray& picture, int scale, QImage& raster) const override;

  // The most pixels a picture may have to be decoded (0: the run's limit).
  void SetPixelLimit(qint64 pixels) { FPixelLimit = pixels; }
  // The first page decoded whole: 32-bit RGB, or 64-bit where it has more than
  // 8 bits a sample; layout tells how it was stored.
  void DecodeFirstPage(QByteArrayView picture, QImage& raster, TTIFFLayout& layout) const;

 private:
  TTIFFLayout FLayout;  // of the picture decoded last; the next encode keeps it
  bool FHaveLayout = false;
  QByteArray FOutput;
  bool FOutputGray = false;
  qint64 FPixelLimit = 0;
};
