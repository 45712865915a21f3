// HEIFContainer: the container of a HEIF file (HEIC, AVIF): the EXIF and XMP
// items and the colour profile of its primary picture. The picture is shown
// turned by its own rotation and mirroring, so the EXIF orientation it
// presents and writes is always "as stored" (never turned twice).
#pragma once

#include <optional>

#include "formats/PictureContainer.h"
#include "metadata/Exif.h"
#include "metadata/IPTC.h"

class THEIFCodec;

// The colour space a picture names by its coding numbers instead of a profile.
struct THEIFColorCode {
  int Primaries = 2, Transfer = 2, Matrix = 2;
  bool FullRange = true;
  bool operator==(const THEIFColorCode&) const = default;
};

class THEIFContainer final : public IPictureContainer {
 public:
  void LoadFromFile(const QString& fileName) override;
  void LoadFromOpenFile(QIODevice& file) override;
  const QByteArray& Bytes() const override { return FBytes; }
  QSize PictureSize() const override { return FSize; }
  void Clear() override;

  TExifData& ExifData() override { return FExif; }
  TIPTCData& IPTCData() override { return FIPTC; }
  TXMPPacket& XMPPacket() override { return FExif.XMPPacket(); }
  // The ICC profile, or the one made from the coding numbers (nclx) of a
  // picture that names its space so.
  QByteArray ICCProfile() const override { return FICC.isEmpty() ? FCodeProfile : FICC; }
  void SetExifData(const TExifData& source) override;
  void SetIPTCData(const TIPTCData& source) override { FIPTC.Assign(&source); }
  void SetXMPPacket(const TXMPPacket& source) override { XMPPacket().Assign(&source); }
  void SetICCProfile(const QByteArray& profile) override { FICC = profile; }

  void CarryFrom(const IPictureContainer& source, bool everything) override;
  // The library writes no depth maps, auxiliary pictures (gain maps, mattes)
  // or pictures beside the primary one.
  QString NotCarried() const override;
  // The thumbnail is made by the library from the whole stamped picture.
  QSize PreviewsWanted(bool) const override { return QSize(); }
  void SetGrayscale(bool grayscale) override { FGrayscale = grayscale; }
  bool Grayscale() const override { return FGrayscale; }
  void SetQuality(int quality) override { FQuality = quality; }
  void SetPreviewPicture(std::function<QImage()>) override {}
  // Encodes the codec's picture with the metadata; an encoder failure
  // throws EPictureEncodeError.
  std::unique_ptr<TSafeFile> WriteWithPicture(const QString& fileName, const IPictureCodec& codec,
                                              const TSafeFileOptions& options) override;

  // The coding numbers of the colour space, where the file gives them.
  const std::optional<THEIFColorCode>& ColorCode() const { return FCode; }
  // The side of the box the largest thumbnail fills; 0: none.
  int ThumbnailSide() const { return FThumbnailSide; }
  // The file encoded with the codec's picture and this metadata.
  QByteArray Encoded(const THEIFCodec& codec);

 private:
  void ReadMetadata();
  void RemakeExifThumbnail(const QImage& picture);

  QByteArray FBytes;
  QSize FSize;
  TExifData FExif;
  TIPTCData FIPTC;  // HEIF has no place for IPTC: held, not written
  QByteArray FICC;
  std::optional<THEIFColorCode> FCode;
  QByteArray FCodeProfile;  // made from FCode
  int FThumbnailSide = 0;
  int FDepthMaps = 0, FAuxiliaries = 0, FOtherPictures = 0;  // what the file holds beside the primary picture
  bool FGrayscale = false;
  int FQuality = 0;
};
