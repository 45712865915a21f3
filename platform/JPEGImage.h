// JPEGImage: a JPEG picture held as its compressed bytes, coded by libjpeg.
//
// A TJPEGImage is what a photo file is before it is drawn on: loading only
// keeps the bytes, and the picture is decoded when a raster asks for it.
// Assigning a raster makes the image hold that raster instead; it is
// compressed when the bytes are first needed (saving, Data()). Decoding
// writes straight into the raster's rows and encoding reads straight from
// them, so a photo is never copied whole on the way.
//
// Errors (damaged data, unreadable files, libjpeg failures) are thrown as
// EJPEGError carrying libjpeg's own message where libjpeg found the fault.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <stdexcept>

class QFile;
class QIODevice;
struct TSafeFileOptions;

class EJPEGError : public std::runtime_error {
 public:
  explicit EJPEGError(const QString& message);
  QString Message() const { return QString::fromUtf8(what()); }
};

// jpBestQuality decodes with the accurate integer DCT and smooth chroma
// upsampling; jpBestSpeed trades both for speed.
enum TJPEGPerformance { jpBestQuality, jpBestSpeed };

// The colour space of a compressed picture: one gray component, colour
// (YCbCr or RGB), or inks (CMYK or YCCK).
enum TJPEGColorSpace { jcUnknown, jcGrayscale, jcRGB, jcCMYK };

class TJPEGImage {
 public:
  TJPEGImage() = default;
  TJPEGImage(const TJPEGImage&) = default;
  TJPEGImage& operator=(const TJPEGImage&) = default;
  virtual ~TJPEGImage() = default;

  // Replaces the content by the bytes from the stream's position to its end.
  // Nothing is decoded: only the frame header is read, and bytes without a
  // readable one throw EJPEGError (libjpeg's message) and leave the image
  // empty. Damage further in shows when the picture is decoded.
  virtual void LoadFromStream(QIODevice& stream);
  // Opens the file and hands it to LoadFromStream. Before the file is read
  // whole, its first bytes must be a JPEG's and its size one that the frame
  // header's picture could need (else EJPEGError); a pipe or device is refused.
  void LoadFromFile(const QString& fileName);
  // Writes the compressed picture (compressing an assigned raster first).
  virtual void SaveToStream(QIODevice& stream);
  // Writes through SaveToStream into a safe file (platform/SafeFile.h) that
  // replaces a regular file of that name only once complete: a failed save
  // leaves no half-written file, and a link at the name is refused.
  void SaveToFile(const QString& fileName);
  // The same under the given naming rules. Answers the name the file was
  // saved under, or an empty text when the name was taken and not replaced.
  // EJPEGError carries the system's reason for a failure.
  QString SaveToFile(const QString& fileName, const TSafeFileOptions& options);

  // The same picture as the other image (bytes, pending raster, settings).
  virtual void Assign(const TJPEGImage& source);
  // Takes the raster as the picture; it is compressed at CompressionQuality
  // when the bytes are next needed (again if the quality has changed since).
  // The image keeps a shallow copy of the raster until its content changes
  // (Clear() releases it). Any QImage format is accepted; 32-bit RGB rows
  // are compressed without conversion.
  virtual void Assign(const QImage& raster);

  // Decodes into the raster as Format_RGB32 (grayscale, CMYK and YCCK
  // pictures converted to RGB). A CMYK or YCCK picture with a usable CMYK
  // colour profile of its own is converted through it to sRGB, and then
  // *throughProfile is set; otherwise the inks are turned into RGB by the
  // plain formula. The raster's buffer is reused when it has the right size
  // and is not shared.
  void DecodeTo(QImage& raster, bool* throughProfile = nullptr) const;
  // The same at 1/denominator of the size (1, 2, 4 or 8; others count as the
  // nearest of them below), decoded at that size by libjpeg's scaled
  // decoding: for a preview, at a fraction of a full decode's time. The
  // raster is ScaledSize() of the width and the height. An assigned raster
  // is scaled smoothly instead.
  void DecodeScaledTo(QImage& raster, int denominator, bool* throughProfile = nullptr) const;
  // The side of a picture decoded at 1/denominator: rounded up, as libjpeg does.
  static int ScaledSize(int size, int denominator);
  // The largest denominator (1, 2, 4 or 8) whose decode of a width x height
  // picture still covers `wanted` (at least one side reaching it when the
  // proportions differ); 1 when nothing smaller does.
  static int ScaleDenominatorFor(int width, int height, QSize wanted);
  // The same at eighths/8 of the size (1 to 8): the raster's sides are the
  // picture's times eighths/8, rounded up as libjpeg does.
  void DecodeEighthsTo(QImage& raster, int eighths, bool* throughProfile = nullptr) const;
  // The fewest eighths (1 to 8) whose decode of a width x height picture has
  // both sides at least wanted's; 8 when no smaller one does.
  static int EighthsCovering(int width, int height, QSize wanted);
  QImage ToImage() const;

  bool Empty() const;
  void Clear();
  // True while the picture is an assigned raster (compressed afresh when
  // its bytes are needed) rather than compressed bytes given or loaded.
  bool HoldsRaster() const { return !FRaster.isNull(); }

  // Size of the picture in pixels, read from the frame header without
  // decoding (or from the assigned raster); 0 when the header is unreadable.
  int Width() const;
  int Height() const;
  // True when the frame header can be read.
  bool HeaderValid() const;
  // The colour space of the compressed picture (an assigned raster is jcRGB,
  // or jcGrayscale when it is to be compressed so); jcUnknown without a header.
  TJPEGColorSpace ColorSpace() const;

  // The compressed picture, SOI to EOI. An assigned raster is compressed
  // first (which can throw EJPEGError).
  const QByteArray& Data() const;
  // Replaces the content by compressed bytes, unchecked (nothing is read;
  // an unreadable picture fails when decoded).
  void SetData(const QByteArray& bytes);

  // Quality for compressing an assigned raster, 1..100 (clamped).
  int CompressionQuality = 90;
  // Compress an assigned raster as one grayscale component (its luminance)
  // instead of three colour components.
  bool CompressGrayscale = false;
  TJPEGPerformance Performance = jpBestQuality;

  // Reads width and height from the frame header of compressed bytes.
  static bool ReadSize(const QByteArray& bytes, int& width, int& height);

 protected:
  // Called after every change of content (SetData, either Assign, Clear, and
  // so every load); not when an assigned raster is compressed, which keeps
  // the picture. Subclasses may drop derived state here.
  virtual void Changed() {}

 private:
  void Compress() const;
  void ReadHeader() const;
  // The decode at scaleNum/scaleDenom of the size.
  void DecodeAt(QImage& raster, int scaleNum, int scaleDenom, bool* throughProfile) const;

  mutable QByteArray FData;
  mutable QImage FRaster;         // assigned raster (the picture itself when set)
  mutable int FDataQuality = -1;  // quality FData was compressed from FRaster at
  mutable bool FHeaderRead = false;
  mutable bool FHeaderValid = false;
  mutable int FWidth = 0;
  mutable int FHeight = 0;
  mutable TJPEGColorSpace FColorSpace = jcUnknown;
  mutable bool FDataGrayscale = false;  // whether FData was compressed as grayscale
};

// What LoadFromFile does before the file is read: opens it, refusing what
// is no JPEG picture or is far too large for its frame header (EJPEGError).
void OpenJPEGFile(QFile& file, const QString& fileName);
// Those checks alone, for a file opened already (at its start).
void CheckJPEGFile(QIODevice& file);
// What SaveToFile does around its write: the bytes go into a safe file
// named only once complete; answers the name, or empty when it was taken.
QString SaveJPEGFile(const QString& fileName, const TSafeFileOptions& options,
                     const std::function<void(QIODevice&)>& write);

// Compresses rows as a baseline JFIF JPEG at the given quality (1..100)
// through jpeg_set_defaults and jpeg_set_quality; grayscale: one component,
// the luminance of the rows.
QByteArray EncodeJPEG(const QImage& raster, int quality, bool grayscale = false);
