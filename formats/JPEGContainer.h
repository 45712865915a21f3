// JPEGContainer: the container of a JPEG file, its header segments around
// the compressed picture (TJPEGImageEx does the segment work).
#pragma once

#include "formats/PictureContainer.h"
#include "metadata/ExifJPEGImageEx.h"

// Presents a JPEG file through the general container interface by keeping all its state in one
// FImage. Metadata getters and setters, compression settings and loading act on that same object,
// so what is set there is what WriteWithPicture has to work with. The compressed picture itself
// comes from a codec.
class TJPEGContainer final : public IPictureContainer {
 public:
  TJPEGContainer();

  void LoadFromFile(const QString& fileName) override;
  void LoadFromOpenFile(QIODevice& file) override;
  const QByteArray& Bytes() const override { return FImage.Data(); }
  QSize PictureSize() const override { return QSize(FImage.Width(), FImage.Height()); }
  void Clear() override { FImage.Assign(QImage()); }

  TExifData& ExifData() override { return FImage.ExifData(); }
  TIPTCData& IPTCData() override { return FImage.IPTCData(); }
  TXMPPacket& XMPPacket() override { return FImage.XMPPacket(); }
  QByteArray ICCProfile() const override { return FImage.ICCProfile(); }
  void SetExifData(const TExifData& source) override { FImage.SetExifData(source); }
  void SetIPTCData(const TIPTCData& source) override { FImage.SetIPTCData(source); }
  void SetXMPPacket(const TXMPPacket& source) override { FImage.SetXMPPacket(source); }
  void SetICCProfile(const QByteArray& profile) override { FImage.SetICCProfile(profile); }

  void CarryFrom(const IPictureContainer& source, bool everything) override;
  QSize PreviewsWanted(bool withExif) const override;
  // Call this before SetPreviewPicture, which takes the flag's value at that moment.
  void SetGrayscale(bool grayscale) override { FImage.CompressGrayscale = grayscale; }
  bool Grayscale() const override { return FImage.CompressGrayscale; }
  void SetQuality(int quality) override { FImage.CompressionQuality = quality; }
  void SetPreviewPicture(std::function<QImage()> picture) override;
  // The codec must already hold its output, since this only reads it. The caller owns the returned
  // file.
  std::unique_ptr<TSafeFile> WriteWithPicture(const QString& fileName, const IPictureCodec& codec,
                                              const TSafeFileOptions& options) override;

 private:
  // Sole member: whatever one method changes, the others see.
  TJPEGImageEx FImage;
};
