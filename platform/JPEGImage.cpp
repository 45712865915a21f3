// JPEGImage: the compressed picture and its decoding and encoding, done by
// the strip decoder and encoder of JPEGStrips (whole pictures are one long
// strip to them), so that a picture decoded or encoded whole comes out
// exactly as one streamed through the batch run.

#include "platform/JPEGImage.h"
#include "platform/FileSystem.h"
#include "platform/JPEGStrips.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QIODevice>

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
  if (raster.isNull()) throw EJPEGError(QStringLiteral("JPEG image is empty"));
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
// allocation is reused when it is large enough and not shared. False when the
// stream cannot tell its size; std::bad_alloc when the bytes find no memory
// (a cause of its own, not a read error).
bool ReadRest(QIODevice& stream, QByteArray& bytes) {
  if (stream.isSequential()) {
    bytes = stream.readAll();
    return true;
  }
  const qint64 size = stream.size() - stream.pos();
  if (size < 0) return false;
  if (size > std::numeric_limits<qsizetype>::max() / 2) throw std::bad_alloc();
  if (bytes.capacity() >= size && bytes.isDetached())
    bytes.resize(qsizetype(size));
  else
    bytes = QByteArray(qsizetype(size), Qt::Uninitialized);  // no copy of the old content
  qint64 got = 0;
  while (got < size) {
    const qint64 n = stream.read(bytes.data() + got, size - got);
    if (n <= 0) break;
    got += n;
  }
  bytes.truncate(qsizetype(got));  // a file that shrank while read
  return true;
}

}  // namespace

void TJPEGImage::LoadFromStream(QIODevice& stream) {
  if (!stream.isReadable()) throw EJPEGError(QStringLiteral("Stream read error"));
  // The last picture's buffer takes the next one when nothing else holds it,
  // so a run reads every photo into the same memory.
  QByteArray bytes = std::move(FData);
  FData = QByteArray();
  bool read = false;
  try {
    read = ReadRest(stream, bytes);
  } catch (const std::bad_alloc&) {
    Clear();
    throw;
  }
  if (!read) {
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

namespace {

// Bytes a file may hold beyond its compressed picture: metadata segments,
// thumbnails, profiles.
constexpr qint64 kMetadataAllowance = qint64(64) << 20;

quint16 BigEndian16(const char* p) { return quint16((quint8(p[0]) << 8) | quint8(p[1])); }

// The frame header's picture size, read segment by segment without reading
// the file whole. False when no frame header is found before the scan.
bool PeekFrame(QIODevice& file, qint64& width, qint64& height, int& components) {
  qint64 pos = 2;
  for (int segments = 0; segments < 100000; ++segments) {
    char head[4];
    if (!file.seek(pos) || file.read(head, 2) != 2 || quint8(head[0]) != 0xFF) return false;
    int marker = quint8(head[1]);
    while (marker == 0xFF) {  // fill bytes
      if (file.read(head + 1, 1) != 1) return false;
      marker = quint8(head[1]);
      ++pos;
    }
    pos += 2;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || marker == 0x00) return false;
    if (file.read(head + 2, 2) != 2) return false;
    const quint16 length = BigEndian16(head + 2);
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      char sof[6];
      if (length < 8 || file.read(sof, 6) != 6) return false;
      height = BigEndian16(sof + 1);
      width = BigEndian16(sof + 3);
      components = quint8(sof[5]);
      return width > 0 && height > 0 && components > 0;
    }
    pos += length;
  }
  return false;
}

// Refuses, before the file is read whole, what is no JPEG picture or holds far
// more bytes than its picture could need (a video named .jpg, say).
void CheckBeforeReading(QIODevice& file) {
  const qint64 size = file.size();
  char soi[2];
  if (size < 2 || file.read(soi, 2) != 2) return;  // too short to matter: the decoder says why
  if (quint8(soi[0]) != 0xFF || quint8(soi[1]) != 0xD8)
    throw EJPEGError(QString::asprintf("Not a JPEG file: starts with 0x%02x 0x%02x", quint8(soi[0]), quint8(soi[1])));
  qint64 width = 0, height = 0;
  int components = 0;
  if (PeekFrame(file, width, height, components)) {
    // No coding spends more than 8 bytes on a sample.
    const qint64 limit = width * height * components * 8 + kMetadataAllowance;
    if (size > limit)
      throw EJPEGError(QStringLiteral("file too large for its picture (%1 bytes for %2 x %3 pixels)")
                           .arg(size)
                           .arg(width)
                           .arg(height));
  } else if (size > kMetadataAllowance) {
    throw EJPEGError(QStringLiteral("JPEG header is not valid"));
  }
  if (!file.seek(0)) throw EJPEGError(QStringLiteral("Stream read error"));
}

}  // namespace

void OpenJPEGFile(QFile& file, const QString& fileName) {
  QString error;
  if (!OpenForReading(file, fileName, &error))
    throw EJPEGError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, error));
  CheckBeforeReading(file);
}

void CheckJPEGFile(QIODevice& file) { CheckBeforeReading(file); }

void TJPEGImage::LoadFromFile(const QString& fileName) {
  QFile file;
  OpenJPEGFile(file, fileName);
  LoadFromStream(file);
}

void TJPEGImage::SaveToStream(QIODevice& stream) {
  const QByteArray& bytes = Data();
  if (bytes.isEmpty()) throw EJPEGError(QStringLiteral("JPEG image is empty"));
  if (stream.write(bytes) != bytes.size()) throw EJPEGError(QStringLiteral("Stream write error"));
}

void TJPEGImage::SaveToFile(const QString& fileName) { SaveToFile(fileName, TSafeFileOptions()); }

QString TJPEGImage::SaveToFile(const QString& fileName, const TSafeFileOptions& options) {
  return SaveJPEGFile(fileName, options, [this](QIODevice& file) { SaveToStream(file); });
}

QString SaveJPEGFile(const QString& fileName, const TSafeFileOptions& options,
                     const std::function<void(QIODevice&)>& write) {
  TSafeFile file(fileName, options);
  if (!file.open(QIODevice::WriteOnly)) throw EJPEGError(file.ErrorText());
  try {
    write(file);
  } catch (const std::exception&) {
    // The system's reason for a failed write says more than the stream's.
    if (!file.ErrorText().isEmpty()) throw EJPEGError(file.ErrorText());
    throw;  // the temporary file goes with `file`
  }
  if (!file.Commit()) {
    if (file.NameTaken()) return QString();
    throw EJPEGError(file.ErrorText());
  }
  return file.FileName();
}

void TJPEGImage::Assign(const TJPEGImage& source) {
  if (&source == this) return;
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

bool TJPEGImage::Empty() const { return FData.isEmpty() && FRaster.isNull(); }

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
  if (FHeaderRead) return;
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
  if (!FRaster.isNull()) return CompressGrayscale ? jcGrayscale : jcRGB;
  ReadHeader();
  return FColorSpace;
}

bool TJPEGImage::HeaderValid() const {
  if (!FRaster.isNull()) return true;
  ReadHeader();
  return FHeaderValid;
}

int TJPEGImage::Width() const {
  if (!FRaster.isNull()) return FRaster.width();
  ReadHeader();
  return FWidth;
}

int TJPEGImage::Height() const {
  if (!FRaster.isNull()) return FRaster.height();
  ReadHeader();
  return FHeight;
}

bool TJPEGImage::ReadSize(const QByteArray& bytes, int& width, int& height) {
  width = height = 0;
  if (bytes.isEmpty()) return false;
  TJPEGFrameInfo frame;
  if (!TryReadFrame(bytes, frame)) return false;
  width = frame.Width;
  height = frame.Height;
  return true;
}

void TJPEGImage::DecodeTo(QImage& raster, bool* throughProfile) const { DecodeScaledTo(raster, 1, throughProfile); }

int TJPEGImage::ScaledSize(int size, int denominator) {
  return denominator > 1 ? (size + denominator - 1) / denominator : size;
}

int TJPEGImage::ScaleDenominatorFor(int width, int height, QSize wanted) {
  if (width <= 0 || height <= 0 || wanted.isEmpty()) return 1;
  // The scale at which the picture fits `wanted`; a decode no smaller than that serves.
  const double fit = std::min(double(wanted.width()) / width, double(wanted.height()) / height);
  for (int d : {8, 4, 2})
    if (ScaledSize(width, d) >= fit * width && ScaledSize(height, d) >= fit * height) return d;
  return 1;
}

void TJPEGImage::DecodeScaledTo(QImage& raster, int denominator, bool* throughProfile) const {
  const int d = denominator >= 8 ? 8 : denominator >= 4 ? 4 : denominator >= 2 ? 2 : 1;
  DecodeAt(raster, 1, d, throughProfile);
}

void TJPEGImage::DecodeEighthsTo(QImage& raster, int eighths, bool* throughProfile) const {
  DecodeAt(raster, std::clamp(eighths, 1, 8), 8, throughProfile);
}

int TJPEGImage::EighthsCovering(int width, int height, QSize wanted) {
  const auto side = [](qint64 size, int eighths) { return (size * eighths + 7) / 8; };
  for (int eighths = 1; eighths < 8; ++eighths)
    if (side(width, eighths) >= wanted.width() && side(height, eighths) >= wanted.height()) return eighths;
  return 8;
}

void TJPEGImage::DecodeAt(QImage& raster, int scaleNum, int scaleDenom, bool* throughProfile) const {
  if (throughProfile) *throughProfile = false;
  if (!FRaster.isNull()) {
    raster = FRaster.convertToFormat(QImage::Format_RGB32);
    if (scaleNum != scaleDenom) {
      const auto side = [&](int size) { return int((qint64(size) * scaleNum + scaleDenom - 1) / scaleDenom); };
      raster =
          raster.scaled(side(FRaster.width()), side(FRaster.height()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return;
  }
  if (FData.isEmpty()) throw EJPEGError(QStringLiteral("JPEG image is empty"));
  TJPEGStripDecoder decoder;
  if (scaleNum == 1)
    decoder.Start(FData, Performance, scaleDenom);
  else
    decoder.StartEighths(FData, Performance, scaleNum);
  const int width = decoder.OutputSize().width(), height = decoder.OutputSize().height();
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
  if (throughProfile) *throughProfile = decoder.ThroughProfile();
}

QImage TJPEGImage::ToImage() const {
  QImage raster;
  DecodeTo(raster);
  return raster;
}
