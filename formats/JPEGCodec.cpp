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
  // In place, the output is written whole beside them: about the photo's size.
  if (drawn && inPlace) return coefficients + picture.size();
  return (frame.Progressive ? coefficients : 0) + (drawn && optimize ? coefficients : 0);
}

int TJPEGCodec::EstimateQuality(QByteArrayView picture) const { return EstimateJPEGQuality(picture); }

void TJPEGCodec::Check(const QByteArray& picture) {
  FLast = lTranscoder;
  FTranscoder.Check(picture, jpBestQuality);
}

void TJPEGCodec::Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) {
  FLast = lTranscoder;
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
  FLast = lTranscoder;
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
    if (FBlockEditor.Run(picture, region, jpBestQuality, optimize, draw)) FLast = lBlockEditor;
  } catch (const EJPEGEncodeError& e) {
    throw EPictureEncodeError(e.what());
  }
  if (FLast == lBlockEditor) {
    refitted = FBlockEditor.Refitted();
    return true;
  }
  reencoded = FBlockEditor.Refused() == brLargeRegion ? QStringLiteral("the stamp covers most of the picture")
                                                      : FBlockEditor.Refusal();
  return false;
}

void TJPEGCodec::Decode(const QByteArray& picture, QImage& raster) {
  TJPEGImage image;
  image.SetData(picture);
  image.DecodeTo(raster);
}

void TJPEGCodec::Encode(const QImage& raster, int quality, bool optimize) {
  Q_UNUSED(optimize);
  FLast = lEncoded;
  FEncoded.clear();
  FEncodedGray = raster.isGrayscale();
  try {
    FEncoded = EncodeJPEG(raster, quality > 0 ? quality : 90, FEncodedGray);
  } catch (const EJPEGError& e) {
    throw EPictureEncodeError(e.what());
  }
}

QByteArrayView TJPEGCodec::Output() const {
  switch (FLast) {
    case lBlockEditor:
      return FBlockEditor.Output();
    case lEncoded:
      return FEncoded;
    default:
      return FTranscoder.Output();
  }
}

bool TJPEGCodec::OutputGrayscale() const {
  switch (FLast) {
    case lBlockEditor:
      return FBlockEditor.SourceFrame().Color == ccGray;
    case lEncoded:
      return FEncodedGray;
    default:
      return FTranscoder.Options().Grayscale;
  }
}

bool TJPEGCodec::DecodedThroughProfile() const { return FLast == lTranscoder && FTranscoder.DecodedThroughProfile(); }

bool TJPEGCodec::DecodeOutputCovering(QSize wanted, QImage& small) const {
  if (FBlockEditor.TakePreview(wanted, small)) return true;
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

void TJPEGCodec::DecodeCovering(const QByteArray& picture, QSize wanted, QImage& raster) {
  TJPEGImage image;
  image.SetData(picture);
  image.DecodeEighthsTo(raster, TJPEGImage::EighthsCovering(image.Width(), image.Height(), wanted));
}
