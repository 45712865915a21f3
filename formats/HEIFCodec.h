// HEIFCodec: HEIF pictures (HEIC, and AVIF where the library codes it)
// decoded whole as a viewer shows them, their rotation and mirroring
// applied, drawn on, and held for the container, which encodes them with
// the metadata in one go (the library writes both together).
#pragma once

#include <libheif/heif.h>

#include <memory>

#include "formats/WholePictureCodec.h"

// The library's objects, freed by their own calls.
struct THEIFFree {
  void operator()(heif_context* context) const { heif_context_free(context); }
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
  void operator()(heif_image* image) const { heif_image_release(image); }
  void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
  void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
template <class T>
using THEIFPtr = std::unique_ptr<T, THEIFFree>;

// Registers the library's coders once for the whole program (workers start
// coding at the same time); every use of the library comes after it.
void UseHEIFLibrary();

// Throws the library's reason when it answers an error.
void CheckHEIF(const heif_error& error);

// A HEIF file parsed from bytes that outlive it (they are not copied), its
// primary picture refused when larger than maxPixels.
class THEIFFile {
 public:
  explicit THEIFFile(QByteArrayView bytes, qint64 maxPixels);
  heif_context* Context() const { return FContext.get(); }
  heif_image_handle* Primary() const { return FPrimary.get(); }
  // As shown: the picture's rotation applied.
  QSize Size() const;
  int BitDepth() const;
  bool HasAlpha() const;
  // Coded with AV1 (an AVIF file) rather than HEVC.
  bool AV1() const { return FAV1; }

 private:
  THEIFPtr<heif_context> FContext;
  THEIFPtr<heif_image_handle> FPrimary;
  bool FAV1 = false;
};

// The context written out as a file.
QByteArray HEIFFileBytes(heif_context* context);

// The raster as the library's picture: 8 bits per channel from 32-bit
// rasters, bitDepth (10 or 12) from 64-bit ones; alpha where the raster has it.
THEIFPtr<heif_image> HEIFImageOf(const QImage& raster, int bitDepth);

class THEIFCodec final : public TWholePictureCodec {
 public:
  qint64 MemoryBeyondStrips(QByteArrayView picture, bool drawn, bool inPlace, bool optimize) const override;
  int EstimateQuality(QByteArrayView picture) const override;
  void Check(const QByteArray& picture) override;
  void Transcode(const QByteArray& picture, int quality, bool optimize, const TDrawStrip& draw) override;
  void Decode(const QByteArray& picture, QImage& raster) override;
  void Encode(const QImage& raster, int quality, bool optimize) override;
  QByteArrayView Output() const override { return {}; }  // the container encodes
  bool OutputGrayscale() const override { return false; }
  bool DecodedThroughProfile() const override { return false; }
  void DecodeScaled(const QByteArray& picture, int scale, QImage& raster) const override;

  // The picture to write (stamped, or given to Encode), and how.
  const QImage& Picture() const { return FPicture; }
  int Quality() const { return FQuality; }
  int BitDepth() const { return FBitDepth; }
  bool AV1() const { return FAV1; }

  // The largest picture decoded (the run's limit unless set).
  void SetPixelLimit(qint64 pixels) { FPixelLimit = pixels; }

 private:
  QImage DecodeWhole(QByteArrayView picture, bool* av1 = nullptr, int* bitDepth = nullptr) const;
  // The picture decoded for the estimate, kept for the transcode that follows.
  struct TDecoded {
    QImage Raster;
    bool AV1 = false;
    int BitDepth = 8;
    int Quality = 0;  // the estimate
    size_t Key = 0;
  };
  static size_t KeyOf(QByteArrayView picture);
  QImage TakeDecoded(QByteArrayView picture, bool* av1, int* bitDepth);

  QImage FPicture;
  int FQuality = 0;
  int FBitDepth = 8;
  bool FAV1 = false;
  qint64 FPixelLimit = 0;
  mutable TDecoded FDecoded;
};

// The quality (1..100) whose encoding gives about the bits per pixel a
// picture of common detail has; 0 for none. And the other way round.
int HEIFQualityForBitsPerPixel(double bitsPerPixel);
double HEIFBitsPerPixelAt(int quality);
