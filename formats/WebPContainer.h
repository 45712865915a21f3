// WebPContainer: a WebP file's RIFF chunks, its metadata (EXIF, XMP, ICCP)
// read into the metadata objects and written again around a new picture.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>

#include "formats/PictureContainer.h"

// One chunk of a WebP file: its four-character code and its payload.
struct TWebPChunk {
  QByteArray FourCC;
  QByteArray Payload;
};

// The chunks of a WebP file in their order (a VP8X header's flags left to the
// caller); std::runtime_error with the reason when it is not a whole one.
QList<TWebPChunk> ReadWebPChunks(const QByteArray& file);
// The chunks that hold a still picture (ALPH and VP8, or VP8L), in file
// order; an animated file, or one without a picture, throws with the reason.
QList<TWebPChunk> WebPPictureChunks(const QList<TWebPChunk>& chunks);

class TWebPContainer final : public IPictureContainer {
 public:
  TWebPContainer();
  ~TWebPContainer() override;

  void LoadFromFile(const QString& fileName) override;
  void LoadFromOpenFile(QIODevice& file) override;
  const QByteArray& Bytes() const override { return FBytes; }
  QSize PictureSize() const override { return FSize; }
  void Clear() override;

  TExifData& ExifData() override { return *FExif; }
  TIPTCData& IPTCData() override { return *FIPTC; }
  TXMPPacket& XMPPacket() override;
  QByteArray ICCProfile() const override { return FICCProfile; }
  void SetExifData(const TExifData& source) override;
  void SetIPTCData(const TIPTCData& source) override;
  void SetXMPPacket(const TXMPPacket& source) override;
  void SetICCProfile(const QByteArray& profile) override { FICCProfile = profile; }

  void CarryFrom(const IPictureContainer& source, bool everything) override;
  QSize PreviewsWanted(bool withExif) const override;
  void SetGrayscale(bool grayscale) override { FGrayscale = grayscale; }
  bool Grayscale() const override { return FGrayscale; }
  void SetQuality(int quality) override { FQuality = quality; }
  void SetPreviewPicture(std::function<QImage()> picture) override { FPreview = std::move(picture); }
  std::unique_ptr<TSafeFile> WriteWithPicture(const QString& fileName, const IPictureCodec& codec,
                                              const TSafeFileOptions& options) override;

  // The file a new picture would be written as (what WriteWithPicture writes).
  QByteArray FileWithPicture(QByteArrayView encoded);

  // Chunks of no kind this container knows, kept as they were: those before
  // the picture and those after it.
  const QList<TWebPChunk>& ChunksBefore() const { return FBefore; }
  const QList<TWebPChunk>& ChunksAfter() const { return FAfter; }

 private:
  void Load(const QByteArray& bytes);
  void RemakeThumbnail();

  QByteArray FBytes;
  QSize FSize;
  std::unique_ptr<TExifData> FExif;
  std::unique_ptr<TIPTCData> FIPTC;
  QByteArray FICCProfile;
  QList<TWebPChunk> FBefore, FAfter;
  bool FGrayscale = false;
  int FQuality = 90;
  std::function<QImage()> FPreview;
};
