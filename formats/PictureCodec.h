// PictureCodec: a format's picture decoded, drawn on and encoded again.
//
// The codec streams a picture through in strips (decode, draw, encode), or,
// where the format allows, edits one region in place and keeps the rest of
// the coded picture as it was. The metadata around the picture is the
// container's (formats/PictureContainer.h).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <stdexcept>

// The encoder failed: the picture decoded, but cannot be written.
class EPictureEncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IPictureCodec {
 public:
  // Draws on a strip of the picture whose first row is firstRow.
  using TDrawStrip = std::function<void(QImage& strip, int firstRow)>;
  // Draws on a region of the picture whose top left is origin.
  using TDrawRegion = std::function<void(QImage& region, QPoint origin)>;

  virtual ~IPictureCodec() = default;

  // Memory that coding the picture takes beyond its strips: checked only,
  // or drawn on (in place when inPlace), its tables fitted when optimize.
  virtual qint64 MemoryBeyondStrips(QByteArrayView picture, bool drawn, bool inPlace, bool optimize) const = 0;
  // The quality the picture was encoded at, as its own tables tell; 0
  // when they do not.
  virtual int EstimateQuality(QByteArrayView picture) const = 0;
  // Decodes the picture through, keeping nothing: it throws where it is damaged.
  virtual void Check(const QByteArray& picture) = 0;
  // Decodes, draws and encodes the picture strip by strip at the quality.
  // Output() then holds the result. An encoder failure throws EPictureEncodeError.
  virtual void Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) = 0;
  // Decodes the whole picture as it is stored, for writing it in another
  // format: 32-bit RGB (alpha kept where the picture has it). Throws where it
  // is damaged.
  virtual void Decode(const QByteArray& picture, QImage& raster) = 0;
  // Encodes a raster (drawn on already) in this format at the quality (0:
  // the format's own default); Output() then holds it.
  virtual void Encode(const QImage& raster, int quality, bool optimize) = 0;
  // Draws on the region in place, the rest of the coded picture kept. False
  // with why (reencoded) when it has to be transcoded whole instead; true
  // with what could not be kept as it was (refitted), if anything.
  virtual bool EditInPlace(const QByteArray& picture, const QRect& region, bool optimize, const TDrawRegion& draw,
                           QString& reencoded, QString& refitted) = 0;
  // The last Transcode's or EditInPlace's picture, and what it is.
  virtual QByteArrayView Output() const = 0;
  virtual bool OutputGrayscale() const = 0;
  // Inks were turned into colour through the picture's own profile.
  virtual bool DecodedThroughProfile() const = 0;
  // The last EditInPlace's picture decoded at the smallest scale that still
  // covers wanted; false when it cannot be decoded.
  virtual bool DecodeOutputCovering(QSize wanted, QImage& small) const = 0;
  // What the next EditInPlaces' DecodeOutputCovering will be asked for, so
  // that a codec may make it on the way (empty: nothing).
  virtual void WantOutputCovering(QSize /*wanted*/) {}

  // The scale (1, 2, 4 or 8) of the smallest decode of a picture of size
  // that still covers wanted, and the decode at it.
  virtual int ScaleFor(QSize size, QSize wanted) const = 0;
  virtual void DecodeScaled(const QByteArray& picture, int scale, QImage& raster) const = 0;
  // Decodes the whole picture as Decode does, at the smallest of the
  // format's reduced sizes whose sides are still at least wanted's (a JPEG
  // at any eighth of its size); a format without reduced decoding decodes it whole.
  virtual void DecodeCovering(const QByteArray& picture, QSize wanted, QImage& raster) {
    Q_UNUSED(wanted);
    Decode(picture, raster);
  }
};
