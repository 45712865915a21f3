// Loads arbitrary bytes as a TIFF photo and decodes its first page under a
// small pixel limit; a page that decodes is drawn on and written back with
// the photo's metadata and other pages, and what is written must load again
// with the new mark and decode.
#include "formats/TIFFCodec.h"
#include "formats/TIFFContainer.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

constexpr qint64 kPixelLimit = 1 << 16;

void Load(TTIFFContainer& container, const QByteArray& bytes) {
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  IsWholeTIFF(in);
  container.LoadFromOpenFile(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  TTIFFContainer source;
  TTIFFCodec codec;
  codec.SetPixelLimit(kPixelLimit);
  QString description;
  try {
    Load(source, input);
    codec.Transcode(source.Bytes(), 90, false, [](QImage& raster, int) { raster.fill(Qt::red); });
    source.ExifData().SetEnforceASCII(false);
    description = source.ExifData().ImageDescription() + QStringLiteral(" (stamped)");
    source.ExifData().SetImageDescription(description);
  } catch (const std::exception&) {
    return 0;  // refused with a reason
  }
  TTIFFContainer output;
  output.SetExifData(source.ExifData());
  output.SetXMPPacket(source.XMPPacket());
  output.CarryFrom(source, true);
  output.SetICCProfile(source.ICCProfile());
  QByteArray written;
  try {
    output.SetIPTCData(source.IPTCData());
    written = output.FileWithPage(codec.Output());
  } catch (const std::exception&) {
    return 0;  // a page or a metadata block that cannot be written again
  }
  TTIFFContainer back;
  try {
    Load(back, written);
    TTIFFCodec again;
    again.SetPixelLimit(kPixelLimit);
    again.Check(back.Bytes());
  } catch (const std::exception&) {
    std::abort();  // we wrote something we cannot read back
  }
  if (back.ExifData().ImageDescription() != description) std::abort();
  return 0;
}
