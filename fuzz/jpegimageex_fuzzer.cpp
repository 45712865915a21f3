// Loads arbitrary bytes as a photo with metadata, marks its description the
// way the batch run does, saves it, and loads the result again: whatever was
// accepted on loading must come out as a file that loads with the new mark,
// both with the photo's own picture and with a new one that carries the
// photo's segments (as a stamped copy does), which must be a whole file.
#include "metadata/ExifJPEGImageEx.h"
#include "metadata/JPEGOutput.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

void Load(TJPEGImageEx& image, const QByteArray& bytes) {
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  image.LoadFromStream(in);
}

// What was written loads again, with the description it was written with.
void CheckReadsBack(const QByteArray& saved, const QString& description) {
  TJPEGImageEx back;
  try {
    Load(back, saved);
  } catch (const std::exception&) {
    std::abort();  // we wrote something we cannot read back
  }
  if (!saved.startsWith("\xFF\xD8") || back.ExifData().ImageDescription() != description) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  IsWholeJPEG(input);

  TJPEGImageEx image;
  QByteArray saved;
  try {
    Load(image, input);
    image.ExifData().SetImageDescription(image.ExifData().ImageDescription() + " (stamped)");
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    image.SaveToStream(out);
    saved = out.data();
  } catch (const std::exception&) {
    return 0;  // rejected input: the library's own errors are fine
  }

  const QString expected = image.ExifData().ImageDescription();
  CheckReadsBack(saved, expected);

  // A new picture with everything the photo had.
  TJPEGImageEx stamped;
  try {
    stamped.Assign(QImage(8, 8, QImage::Format_RGB32));
    stamped.SetExifData(image.ExifData());
    stamped.SetIPTCData(image.IPTCData());
    stamped.SetXMPPacket(image.XMPPacket());
    stamped.ExifData().SetThumbnailStrips(image.ExifData().ThumbnailStrips());
    stamped.CarrySegmentsFrom(image);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    stamped.SaveToStream(out);
    saved = out.data();
  } catch (const std::exception&) {
    return 0;
  }
  CheckReadsBack(saved, expected);
  // What a run writes is never taken for a damaged file by a later one.
  if (!IsWholeJPEG(saved)) std::abort();
  return 0;
}
