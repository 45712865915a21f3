// JPEGCodec: the strip transcoder and the block editor behind one codec.
#include "formats/JPEGCodec.h"

#include "platform/JPEGImage.h"
#include "platform/JPEGQuality.h"

qint64 TJPEGCodec::MemoryBeyondStrips(QByteArrayView picture, bool drawn, bool inPlace, bool optimize) const {
  // The whole picture's coefficients are held when they are read at once (a
  // progressive picture, the edit in place) and when the encoder keeps them
  // for its fitted tables.
  TJPEGFrameInfo frame;
  try {
    frame = ReadJPEGFrame(picture);
  } catch (const std::exception&) {
    return 0;  // it will not decode far
  }
  const qint64 coefficients = JPEGCoefficientBytes(frame);
  if (drawn && inPlace) return coefficients;
  return (frame.Progressive ? coefficients : 0) + (drawn && optimize ? coefficients : 0);
}

int TJPEGCodec::EstimateQuality(QByteArrayView picture) const { return EstimateJPEGQuality(picture); }

void TJPEGCodec::Check(const QByteArray& picture) {
  FInPlace = false;
  FTranscoder.Check(picture, jpBestQuality);
}

void TJPEGCodec::Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) {
  FInPlace = false;
  try {
    FTranscoder.Run(
        picture, jpBestQuality,
        [&](const TJPEGFrameInfo& frame) { return EncodeOptionsKeeping(frame, quality, optimize); }, draw);
  } catch (const EJPEGEncodeError& e) {
    throw EPictureEncodeError(e.what());
  }
}

bool TJPEGCodec::EditInPlace(const QByteArray& picture, const QRect& region, bool optimize, const TDrawRegion& draw,
                             QString& reencoded, QString& refitted) {
  FInPlace = false;
  // The stamped file gets a JFIF header, which says YCbCr (or gray): blocks
  // coded as RGB would be read as YCbCr.
  try {
    if (ReadJPEGFrame(picture).Color == ccRGB) {
      reencoded = QStringLiteral("RGB picture");
      return false;
    }
  } catch (const EJPEGError&) {
    // the editor says what is wrong with it
  }
  try {
    FInPlace = FBlockEditor.Run(picture, region, jpBestQuality, optimize, draw);
  } catch (const EJPEGEncodeError& e) {
    throw EPictureEncodeError(e.what());
  }
  if (FInPlace) {
    refitted = FBlockEditor.Refitted();
    return true;
  }
  reencoded = FBlockEditor.Refused() == brLargeRegion ? QStringLiteral("the stamp covers most of the picture")
                                                      : FBlockEditor.Refusal();
  return false;
}

QByteArrayView TJPEGCodec::Output() const { return FInPlace ? FBlockEditor.Output() : FTranscoder.Output(); }

bool TJPEGCodec::OutputGrayscale() const {
  return FInPlace ? FBlockEditor.SourceFrame().Color == ccGray : FTranscoder.Options().Grayscale;
}

bool TJPEGCodec::DecodedThroughProfile() const { return !FInPlace && FTranscoder.DecodedThroughProfile(); }

bool TJPEGCodec::DecodeOutputCovering(QSize wanted, QImage& small) const {
  const QByteArrayView output = FBlockEditor.Output();
  TJPEGImage picture;
  picture.SetData(QByteArray::fromRawData(output.data(), output.size()));
  try {
    picture.DecodeScaledTo(small, TJPEGImage::ScaleDenominatorFor(picture.Width(), picture.Height(), wanted));
  } catch (const EJPEGError&) {
    return false;
  }
  return true;
}

int TJPEGCodec::ScaleFor(QSize size, QSize wanted) const {
  return TJPEGImage::ScaleDenominatorFor(size.width(), size.height(), wanted);
}

void TJPEGCodec::DecodeScaled(const QByteArray& picture, int scale, QImage& raster) const {
  TJPEGImage image;
  image.SetData(picture);
  image.DecodeScaledTo(raster, scale);
}
