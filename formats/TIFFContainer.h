// TIFFContainer: a TIFF file as its first page's metadata (IFD0's texts,
// the EXIF and GPS directories, XMP, IPTC, the colour profile) around the
// first page's picture, and the pages after it kept as they are.
#pragma once

#include <QIODevice>

#include "formats/PictureContainer.h"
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
  // The file's other pages are kept as they are: none is made again.
  QSize PreviewsWanted(bool) const override { return QSize(); }
  void SetGrayscale(bool grayscale) override { FGrayscale = grayscale; }
  bool Grayscale() const override { return FGrayscale; }
  void SetQuality(int) override {}
  void SetPreviewPicture(std::function<QImage()>) override {}
  std::unique_ptr<TSafeFile> WriteWithPicture(const QString& fileName, const IPictureCodec& codec,
                                              const TSafeFileOptions& options) override;

  // The pages the file holds (the first one included).
  int PageCount() const { return FPageCount; }
  // The file the codec's single page goes into, with this metadata and the
  // pages after the first carried from the source.
  QByteArray FileWithPage(QByteArrayView page);

 private:
  void LoadBytes(const QByteArray& bytes);
  QByteArray MetadataBlock(bool bigEndian);

  QByteArray FBytes;
  QSize FSize;
  TExifData FExif;
  TIPTCData FIPTC;
  QByteArray FICCProfile;
  bool FGrayscale = false;
  int FPageCount = 0;
  QByteArray FPages;  // the file whose pages after the first go along
};

// The first bytes of a TIFF file (BigTIFF too).
bool SniffTIFF(QByteArrayView head);
// Whether the file's first page lies whole inside it.
bool IsWholeTIFF(QIODevice& file);
