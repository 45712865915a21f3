// Loads arbitrary bytes as a PNG photo, stamps its picture under a small
// pixel limit and writes it again with everything it carries, as the batch
// run does: whatever was accepted must come out as a whole PNG file that
// loads again with the mark and the picture's size, and whose picture decodes.
#include "formats/PNGCodec.h"
#include "formats/PNGContainer.h"
#include "metadata/XMPUtils.h"
#include "platform/SafeFile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

constexpr qint64 kPixelLimit = qint64(1) << 20;

void Load(TPNGContainer& container, const QByteArray& bytes) {
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  container.XMPPacket().OnLoadError = [](TXMPPacket&, QIODevice&) {};  // carried as it is
  container.LoadFromOpenFile(in);
}

// The stamped photo written with what the source carries; empty when the
// source's picture is refused.
QByteArray StampAndWrite(TPNGContainer& source, TPNGCodec& codec, const QString& path) {
  try {
    codec.Transcode(source.Bytes(), 90, false, [](QImage& raster, int) { raster.fill(Qt::red); });
  } catch (const std::exception&) {
    return {};  // a damaged picture: the decoder's own error is fine
  }
  TPNGContainer output;
  output.SetGrayscale(codec.OutputGrayscale());
  output.SetExifData(source.ExifData());
  output.SetXMPPacket(source.XMPPacket());
  output.CarryFrom(source, true);
  output.SetICCProfile(source.ICCProfile());
  TSafeFileOptions options;
  options.SyncFolder = false;
  std::unique_ptr<TSafeFile> file = output.WriteWithPicture(path, codec, options);
  if (!file->Commit()) std::abort();
  QFile written(path);
  if (!written.open(QIODevice::ReadOnly)) std::abort();
  return written.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static QTemporaryDir dir;
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  TPNGContainer source;
  try {
    Load(source, input);
    source.ExifData().SetImageDescription(QStringLiteral("Fuzzed (stamped)"));
  } catch (const std::exception&) {
    return 0;  // rejected input
  }
  source.PreviewsWanted(true);
  TPNGCodec codec;
  codec.SetPixelLimit(kPixelLimit);
  const QByteArray written = StampAndWrite(source, codec, dir.filePath(QStringLiteral("out.png")));
  if (written.isEmpty()) return 0;

  // What was written loads and decodes again, mark and size kept.
  TPNGContainer back;
  try {
    Load(back, written);
    TPNGCodec again;
    again.SetPixelLimit(kPixelLimit);
    again.Check(back.Bytes());
  } catch (const std::exception&) {
    std::abort();  // we wrote something we cannot read back
  }
  if (back.PictureSize() != source.PictureSize()) std::abort();
  if (back.ExifData().ImageDescription() != QStringLiteral("Fuzzed (stamped)")) std::abort();
  QBuffer whole;
  whole.setData(written);
  whole.open(QIODevice::ReadOnly);
  if (!EndsWithPNGEnd(whole)) std::abort();  // never taken for a cut file
  return 0;
}
