// JPEGImage: the compressed picture and its decoding and encoding, done by
// the strip decoder and encoder of JPEGStrips (whole pictures are one long
// strip to them), so that a picture decoded or encoded whole comes out
// exactly as one streamed through the batch run.

#include "platform/JPEGImage.h"
#include "platform/JPEGStrips.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <new>

EJPEGError::EJPEGError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

TJPEGColorSpace ColorSpaceOf(TJPEGColorModel model) {
  switch (model) {
    case ccGray:
      return jcGrayscale;
    case ccYCbCr:
    case ccRGB:
      return jcRGB;
    case ccCMYK:
    case ccYCCK:
      return jcCMYK;
    case ccOther:
      return jcUnknown;
  }
  return jcUnknown;
}

// Reads the frame header; false with libjpeg's message when there is none.
bool TryReadFrame(const QByteArray& bytes, TJPEGFrameInfo& frame, QString* message = nullptr) {
  try {
    frame = ReadJPEGFrame(bytes);
    return true;
  } catch (const EJPEGError& e) {
    if (message) *message = e.Message();
    return false;
  }
}

}  // namespace

QByteArray EncodeJPEG(const QImage& raster, int quality, bool grayscale) {
  if (raster.isNull())
    throw EJPEGError(QStringLiteral("JPEG image is empty"));
  // The encoder reads 32-bit words of blue, green and red (and a byte it
  // skips); other layouts are converted first.
  const bool words = raster.format() == QImage::Format_RGB32 || raster.format() == QImage::Format_ARGB32;
  const QImage rows = words ? raster : raster.convertToFormat(QImage::Format_RGB32);
  TJPEGEncodeOptions options;
  options.Quality = std::clamp(quality, 1, 100);
  options.Grayscale = grayscale;
  TJPEGStripEncoder encoder;
  encoder.Start(rows.width(), rows.height(), options);
  encoder.WriteStrip(rows);
  encoder.Finish();
  return encoder.TakeOutput();
}

// --- TJPEGImage -------------------------------------------------------------

namespace {

// Reads the stream from its position to its end into bytes, whose
// allocation is reused when it is large enough and not shared.
bool ReadRest(QIODevice& stream, QByteArray& bytes) {
  if (stream.isSequential()) {
    bytes = stream.readAll();
    return true;
  }
  const qint64 size = stream.size() - stream.pos();
  if (size < 0 || size > std::numeric_limits<qsizetype>::max() / 2)
    return false;
  try {
    if (bytes.capacity() >= size && bytes.isDetached())
      bytes.resize(qsizetype(size));
    else
      bytes = QByteArray(qsizetype(size), Qt::Uninitialized);  // no copy of the old content
  } catch (const std::bad_alloc&) {
    return false;
  }
  qint64 got = 0;
  while (got < size) {
    const qint64 n = stream.read(bytes.data() + got, size - got);
    if (n <= 0)
      break;
    got += n;
  }
  bytes.truncate(qsizetype(got));  // a file that shrank while read
  return true;
}

}  // namespace

void TJPEGImage::LoadFromStream(QIODevice& stream) {
  if (!stream.isReadable())
    throw EJPEGError(QStringLiteral("Stream read error"));
  // The last picture's buffer takes the next one when nothing else holds it,
  // so a run reads every photo into the same memory.
  QByteArray bytes = std::move(FData);
  FData = QByteArray();
  if (!ReadRest(stream, bytes)) {
    Clear();
    throw EJPEGError(QStringLiteral("Stream read error"));
  }
  // Only the frame header is read: enough to refuse what is no JPEG picture
  // at all, while damage further in shows when the picture is decoded.
  TJPEGFrameInfo frame;
  QString message;
  if (!TryReadFrame(bytes, frame, &message)) {
    Clear();
    throw EJPEGError(message);
  }
  SetData(bytes);
  FHeaderRead = FHeaderValid = true;
  FWidth = frame.Width;
  FHeight = frame.Height;
  FColorSpace = ColorSpaceOf(frame.Color);
}

void TJPEGImage::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EJPEGError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
  LoadFromStream(file);
}

void TJPEGImage::SaveToStream(QIODevice& stream) {
  const QByteArray& bytes = Data();
  if (bytes.isEmpty())
    throw EJPEGError(QStringLiteral("JPEG image is empty"));
  if (stream.write(bytes) != bytes.size())
    throw EJPEGError(QStringLiteral("Stream write error"));
}

void TJPEGImage::SaveToFile(const QString& fileName) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw EJPEGError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
  SaveToStream(file);  // on an exception the temporary file is discarded
  QString error;
  if (!CommitWholeFile(file, &error))
    throw EJPEGError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, error));
}

void TJPEGImage::Assign(const TJPEGImage& source) {
  if (&source == this)
    return;
  FData = source.FData;
  FRaster = source.FRaster;
  FDataQuality = source.FDataQuality;
  FHeaderRead = source.FHeaderRead;
  FHeaderValid = source.FHeaderValid;
  FWidth = source.FWidth;
  FHeight = source.FHeight;
  FColorSpace = source.FColorSpace;
  FDataGrayscale = source.FDataGrayscale;
  CompressionQuality = source.CompressionQuality;
  CompressGrayscale = source.CompressGrayscale;
  Performance = source.Performance;
  Changed();
}

void TJPEGImage::Assign(const QImage& raster) {
  FData.clear();
  FRaster = raster;
  FDataQuality = -1;
  FHeaderRead = false;
  Changed();
}

void TJPEGImage::SetData(const QByteArray& bytes) {
  FData = bytes;
  FRaster = QImage();
  FDataQuality = -1;
  FHeaderRead = false;
  Changed();
}

void TJPEGImage::Clear() {
  FData.clear();
  FRaster = QImage();
  FDataQuality = -1;
  FHeaderRead = false;
  Changed();
}

bool TJPEGImage::Empty() const {
  return FData.isEmpty() && FRaster.isNull();
}

const QByteArray& TJPEGImage::Data() const {
  if (!FRaster.isNull() && (FData.isEmpty() || FDataQuality != std::clamp(CompressionQuality, 1, 100) ||
                            FDataGrayscale != CompressGrayscale))
    Compress();
  return FData;
}

void TJPEGImage::Compress() const {
  const int quality = std::clamp(CompressionQuality, 1, 100);
  FData = EncodeJPEG(FRaster, quality, CompressGrayscale);
  FDataQuality = quality;
  FDataGrayscale = CompressGrayscale;
}

void TJPEGImage::ReadHeader() const {
  if (FHeaderRead)
    return;
  FHeaderRead = true;
  FWidth = FHeight = 0;
  FColorSpace = jcUnknown;
  TJPEGFrameInfo frame;
  FHeaderValid = !FData.isEmpty() && TryReadFrame(FData, frame);
  if (FHeaderValid) {
    FWidth = frame.Width;
    FHeight = frame.Height;
    FColorSpace = ColorSpaceOf(frame.Color);
  }
}

TJPEGColorSpace TJPEGImage::ColorSpace() const {
  if (!FRaster.isNull())
    return CompressGrayscale ? jcGrayscale : jcRGB;
  ReadHeader();
  return FColorSpace;
}

bool TJPEGImage::HeaderValid() const {
  if (!FRaster.isNull())
    return true;
  ReadHeader();
  return FHeaderValid;
}

int TJPEGImage::Width() const {
  if (!FRaster.isNull())
    return FRaster.width();
  ReadHeader();
  return FWidth;
}

int TJPEGImage::Height() const {
  if (!FRaster.isNull())
    return FRaster.height();
  ReadHeader();
  return FHeight;
}

bool TJPEGImage::ReadSize(const QByteArray& bytes, int& width, int& height) {
  width = height = 0;
  if (bytes.isEmpty())
    return false;
  TJPEGFrameInfo frame;
  if (!TryReadFrame(bytes, frame))
    return false;
  width = frame.Width;
  height = frame.Height;
  return true;
}

void TJPEGImage::DecodeTo(QImage& raster, bool* throughProfile) const {
  if (throughProfile)
    *throughProfile = false;
  if (!FRaster.isNull()) {
    raster = FRaster.convertToFormat(QImage::Format_RGB32);
    return;
  }
  if (FData.isEmpty())
    throw EJPEGError(QStringLiteral("JPEG image is empty"));
  TJPEGStripDecoder decoder;
  decoder.Start(FData, Performance);
  const int width = decoder.Frame().Width, height = decoder.Frame().Height;
  // Rows go straight into the raster, reused when it fits and is not shared.
  if (raster.width() != width || raster.height() != height || raster.format() != QImage::Format_RGB32 ||
      !raster.isDetached()) {
    raster = QImage();
    raster = QImage(width, height, QImage::Format_RGB32);
  }
  if (raster.isNull())
    throw EJPEGError(QStringLiteral("Not enough memory to decode a %1 x %2 image").arg(width).arg(height));
  decoder.ReadRows(raster.bits(), raster.bytesPerLine(), height);
  decoder.Finish();
  if (throughProfile)
    *throughProfile = decoder.ThroughProfile();
}

QImage TJPEGImage::ToImage() const {
  QImage raster;
  DecodeTo(raster);
  return raster;
}
