// JPEGCodec: JPEG pictures transcoded strip by strip, or stamped in place
// keeping every block the stamp does not touch (the lossless mode).
#pragma once

#include "formats/PictureCodec.h"
#include "platform/JPEGBlocks.h"
#include "platform/JPEGStrips.h"

class TJPEGCodec final : public IPictureCodec {
 public:
  qint64 MemoryBeyondStrips(QByteArrayView picture, bool drawn, bool inPlace, bool optimize) const override;
  int EstimateQuality(QByteArrayView picture) const override;
  void Check(const QByteArray& picture) override;
  void Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) override;
  void Decode(const QByteArray& picture, QImage& raster) override;
  void Encode(const QImage& raster, int quality, bool optimize) override;
  bool EditInPlace(const QByteArray& picture, const QRect& region, bool optimize, const TDrawRegion& draw,
                   QString& reencoded, QString& refitted) override;
  QByteArrayView Output() const override;
  bool OutputGrayscale() const override;
  bool DecodedThroughProfile() const override;
  bool DecodeOutputCovering(QSize wanted, QImage& small) const override;
  void WantOutputCovering(QSize wanted) override { FBlockEditor.WantPreview(wanted); }
  int ScaleFor(QSize size, QSize wanted) const override;
  void DecodeScaled(const QByteArray& picture, int scale, QImage& raster) const override;
  void DecodeCovering(const QByteArray& picture, QSize wanted, QImage& raster) override;

 private:
  TJPEGTranscoder FTranscoder;    // decodes, stamps and encodes a photo strip by strip
  TJPEGBlockEditor FBlockEditor;  // encodes only the stamp's blocks
  // Whose the last picture is.
  enum TLast { lTranscoder, lBlockEditor, lEncoded } FLast = lTranscoder;
  QByteArray FEncoded;  // a raster of another format's photo, encoded
  bool FEncodedGray = false;
};
