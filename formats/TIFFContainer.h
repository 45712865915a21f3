// TIFFContainer: a TIFF file as its first page's metadata (IFD0's texts,
// the EXIF and GPS directories, XMP, IPTC, the colour profile) around the
// first page's picture, and the pages after it kept as they are.
#pragma once

#include <QIODevice>

#include <map>

#include "formats/PictureContainer.h"
#include "formats/TIFFLib.h"
#include "metadata/Exif.h"
#include "metadata/IPTC.h"

class TTIFFContainer final : public IPictureContainer {
 public:
  void LoadFromFile(const QString& fileName) override;
  void LoadFromOpenFile(QIODevice& file) override;
  const QByteArray& Bytes() const override { return FBytes; }
  QSize PictureSize() const override { return FSize; }
  void Clear() override;

  TExifData& ExifData() override { return FExif; }
  TIPTCData& IPTCData() override { return FIPTC; }
  TXMPPacket& XMPPacket() override { return FExif.XMPPacket(); }
  QByteArray ICCProfile() const override { return FICCProfile; }
  void SetExifData(const TExifData& source) override;
  void SetIPTCData(const TIPTCData& source) override { FIPTC.Assign(&source); }
  void SetXMPPacket(const TXMPPacket& source) override { FExif.XMPPacket().Assign(&source); }
  void SetICCProfile(const QByteArray& profile) override { FICCProfile = profile; }

  void CarryFrom(const IPictureContainer& source, bool everything) override;
  // The largest of the pages that are reduced copies of the first (made
  // again from the stamped picture); empty when there are none, or when the
  // first page is decoded at 16 bits.
  QSize PreviewsWanted(bool) const override { return FReducedSize; }
  void SetGrayscale(bool grayscale) override { FGrayscale = grayscale; }
  bool Grayscale() const override { return FGrayscale; }
  void SetQuality(int quality) override { FQuality = quality; }
  void SetPreviewPicture(std::function<QImage()> picture) override { FPreviewPicture = std::move(picture); }
  std::unique_ptr<TSafeFile> WriteWithPicture(const QString& fileName, const IPictureCodec& codec,
                                              const TSafeFileOptions& options) override;

  // The pages the file holds (the first one included).
  int PageCount() const { return FPageCount; }
  // The file the codec's single page goes into, with this metadata and the
  // pages after the first carried from the source.
  QByteArray FileWithPage(QByteArrayView page);

 private:
  void LoadBytes(const QByteArray& bytes);
  void CarryPage(TIFF* page, const TTIFFFile& out, QImage& preview);
  QByteArray MetadataBlock(bool bigEndian);

  QByteArray FBytes;
  QSize FSize;
  TExifData FExif;
  TIPTCData FIPTC;
  QByteArray FICCProfile;
  bool FGrayscale = false;
  int FPageCount = 0;
  QByteArray FSource;                      // the file whose other pages and sub-images go along
  std::map<quint16, QByteArray> FCarried;  // the source's other first-directory entries, with their values
  bool FCarriedBigEndian = false;
  QSize FReducedSize;
  std::function<QImage()> FPreviewPicture;
  int FQuality = 90;
};

// The first bytes of a TIFF file (BigTIFF too).
bool SniffTIFF(QByteArrayView head);
// Whether the file's first page lies whole inside it.
bool IsWholeTIFF(QIODevice& file);
