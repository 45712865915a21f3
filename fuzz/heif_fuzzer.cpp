// Loads arbitrary bytes as a HEIF photo: the box sniff and the whole-file
// check, the container's metadata items (EXIF behind its offset header, XMP,
// ICC and nclx, thumbnails), the memory need, and the primary picture decoded
// under a small pixel limit, which a forged header must not get past. (The
// quality estimate encodes samples: too slow here, and x265 keeps some
// memory of its own.)
#include "formats/HEIFCodec.h"
#include "formats/HEIFContainer.h"
#include "formats/PictureFormats.h"
#include "metadata/Exif.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

constexpr qint64 kPixelLimit = qint64(1) << 20;

}  // namespace

// The AV1 decoder keeps a few bytes on some of its error paths, and GLib
// (below Qt) allocations made once for the process: theirs, not this
// program's, which stays checked (no event loop runs here, so no code of
// ours is reached from GLib).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\nleak:libglib-2.0.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  const TPictureFormat& row = PictureFormatNamed(QStringLiteral("fuzz.heic"));
  row.Sniff(QByteArrayView(input).first(std::min<qsizetype>(input.size(), kSniffBytes)));
  QBuffer in;
  in.setData(input);
  in.open(QIODevice::ReadOnly);
  row.IsWhole(in);

  THEIFContainer container;
  try {
    container.LoadFromOpenFile(in);
  } catch (const std::exception&) {
    return 0;
  }
  // A picture that loads is turned as shown, so its orientation is as stored.
  const int orientation = int(container.ExifData().Orientation());
  if (orientation != toUndefined && orientation != toTopLeft) std::abort();
  container.ICCProfile();

  THEIFCodec codec;
  codec.SetPixelLimit(kPixelLimit);
  codec.MemoryBeyondStrips(container.Bytes(), true, false, false);
  try {
    QImage raster;
    codec.Decode(container.Bytes(), raster);
    if (qint64(raster.width()) * raster.height() > kPixelLimit) std::abort();
  } catch (const std::exception&) {
  }
  return 0;
}
