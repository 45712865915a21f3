// Loads arbitrary bytes as a WebP photo (RIFF chunks, VP8X flags, EXIF, XMP,
// ICCP), estimates its quality from the VP8 frame header, decodes a small
// picture, and writes the photo again around its own picture: what was
// accepted must come out as a file that loads again with the same size,
// metadata and chunks.
#include "formats/WebPCodec.h"
#include "formats/WebPContainer.h"
#include "metadata/Exif.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "FuzzCheck.h"

namespace {

// Pictures decoded here stay small, whatever their headers claim.
constexpr qint64 kMaxPixels = qint64(1) << 20;

void Load(TWebPContainer& container, const QByteArray& bytes) {
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  container.LoadFromOpenFile(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  TWebPCodec codec;
  const int quality = codec.EstimateQuality(input);
  Check(quality >= 0 && quality <= 100);

  TWebPContainer source;
  try {
    Load(source, input);
  } catch (const std::exception&) {
    return 0;
  }
  const QSize picture = source.PictureSize();
  Check(!picture.isEmpty());
  if (qint64(picture.width()) * picture.height() <= kMaxPixels) {
    try {
      (codec.Check)(source.Bytes());  // the method, not the macro
      QImage small;
      codec.DecodeScaled(source.Bytes(), 8, small);
      Check(small.width() == (picture.width() + 7) / 8 && small.height() == (picture.height() + 7) / 8);
    } catch (const std::exception&) {
    }
  }

  const QString description = source.ExifData().ImageDescription();
  QByteArray written;
  try {
    TWebPContainer output;
    output.SetExifData(source.ExifData());
    output.SetXMPPacket(source.XMPPacket());
    output.SetICCProfile(source.ICCProfile());
    output.CarryFrom(source, true);
    written = output.FileWithPicture(source.Bytes());
  } catch (const std::exception&) {
    return 0;  // metadata that cannot be written again (an unreadable XMP packet, ...)
  }
  TWebPContainer back;
  try {
    Load(back, written);
  } catch (const std::exception&) {
    std::abort();  // we wrote something we cannot read back
  }
  Check(back.PictureSize() == picture);
  Check(back.ICCProfile() == source.ICCProfile());
  Check(back.ExifData().ImageDescription() == description);
  Check(back.ChunksBefore().size() == source.ChunksBefore().size());
  Check(back.ChunksAfter().size() == source.ChunksAfter().size());
  return 0;
}
