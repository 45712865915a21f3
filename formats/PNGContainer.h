// PNGContainer: the container of a PNG file, its chunks around the picture's
// IDAT chunks: EXIF in eXIf, XMP in an iTXt chunk, the colour profile in
// iCCP, and the other chunks that stay true after the picture is drawn on.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

#include "formats/PictureContainer.h"
#include "metadata/Exif.h"
#include "metadata/IPTC.h"

// What a PNG picture's IHDR chunk says.
struct TPNGHeader {
  int Width = 0, Height = 0;
  int BitDepth = 0;
  int ColorType = 0;  // 0 gray, 2 RGB, 3 palette, 4 gray and alpha, 6 RGBA
  bool Interlaced = false;
};

// The header of a PNG file (its signature and IHDR chunk); false when the
// bytes do not begin as a PNG file.
bool ReadPNGHeader(QByteArrayView file, TPNGHeader& header);

// The type of the first critical chunk whose CRC is wrong; empty when none is.
QByteArray DamagedCriticalChunk(QByteArrayView file);

// A chunk as it is written: its length, type, data and CRC.
QByteArray PNGChunk(QByteArrayView type, QByteArrayView data);

// Whether the file ends with its IEND chunk (is not cut short).
bool EndsWithPNGEnd(QIODevice& file);

class TPNGContainer final : public IPictureContainer {
 public:
  void LoadFromFile(const QString& fileName) override;
  void LoadFromOpenFile(QIODevice& file) override;
  const QByteArray& Bytes() const override { return FBytes; }
  QSize PictureSize() const override { return QSize(FHeader.Width, FHeader.Height); }
  void Clear() override;

  TExifData& ExifData() override { return FExif; }
  TIPTCData& IPTCData() override { return FIPTC; }
  // The packet the EXIF setters mirror their values into.
  TXMPPacket& XMPPacket() override { return FExif.XMPPacket(); }
  QByteArray ICCProfile() const override { return FICCProfile; }
  void SetExifData(const TExifData& source) override;
  void SetIPTCData(const TIPTCData& source) override { FIPTC.Assign(&source); }
  void SetXMPPacket(const TXMPPacket& source) override { XMPPacket().Assign(&source); }
  void SetICCProfile(const QByteArray& profile) override { FICCProfile = profile; }

  void CarryFrom(const IPictureContainer& source, bool everything) override;
  QSize PreviewsWanted(bool withExif) const override;
  void SetGrayscale(bool grayscale) override { FGrayscale = grayscale; }
  bool Grayscale() const override { return FGrayscale; }
  void SetQuality(int) override {}
  void SetPreviewPicture(std::function<QImage()> picture) override { FPreview = std::move(picture); }
  std::unique_ptr<TSafeFile> WriteWithPicture(const QString& fileName, const IPictureCodec& codec,
                                              const TSafeFileOptions& options) override;

  // The chunks of the file beyond the picture and the metadata objects, as
  // read (an unreadable eXIf chunk among them, kept as it was).
  struct TChunk {
    QByteArray Type;
    QByteArray Data;
    bool AfterPicture = false;  // after the IDAT chunks
  };

 private:
  void Load(QByteArray bytes);
  void ReadChunks();
  void ReadMetadata(const TChunk& chunk, bool& exifRead);
  bool ReadText(const TChunk& chunk, bool& xmpRead, std::vector<TChunk>& legacy);
  void ReadLegacyProfile(const TChunk& chunk, bool& exifRead, bool& xmpRead);
  QByteArray CarriedChunk(const TChunk& chunk, const TPNGHeader& written) const;
  QByteArray ExifChunk();
  void RemakeThumbnail();

  QByteArray FBytes;
  TPNGHeader FHeader;
  TExifData FExif;
  TIPTCData FIPTC;
  QByteArray FICCProfile;
  std::vector<TChunk> FChunks;  // this file's own
  QByteArray FPalette;
  // What the next write carries from the photo the metadata came from.
  std::vector<TChunk> FCarried;
  TPNGHeader FCarriedHeader;
  QByteArray FCarriedPalette;
  bool FCarryAll = false;
  bool FGrayscale = false;
  std::function<QImage()> FPreview;
};
