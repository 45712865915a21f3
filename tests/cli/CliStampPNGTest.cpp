// `corvalen stamp` on a PNG photo end to end: found by its content, stamped
// where a viewer that turns it by its EXIF orientation sees the corner, its
// alpha kept beside the stamp, written as PNG again with its metadata.
#include <QImageReader>

#include <zlib.h>

#include "cli/CliStamp.h"
#include "formats/PNGContainer.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TiffBuilder.h"

namespace {

// A 320 x 240 RGBA photo, alpha 200 throughout, whose EXIF says that a
// viewer turns it a quarter clockwise.
QByteArray TurnedTranslucentPhoto() {
  constexpr int w = 320, h = 240;
  QByteArray rows;
  for (int y = 0; y < h; ++y) {
    rows += '\0';
    for (int x = 0; x < w; ++x) {
      const char pixel[4] = {char(40 + x % 50), char(90), char(160 + y % 40), char(200)};
      rows.append(pixel, 4);
    }
  }
  uLongf size = compressBound(uLong(rows.size()));
  QByteArray idat(qsizetype(size), '\0');
  compress(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
           uLong(rows.size()));
  idat.resize(qsizetype(size));
  TTiffLayout exif;
  exif.Add(0, ttOrientation, dtWord, 1, exif.U16({6}));
  const int sub = exif.AddDir();
  exif.Pointer(0, ttExifOffset, sub);
  exif.Ascii(sub, ttDateTimeOriginal, "2024:05:06 07:08:09");
  const QByteArray header = QByteArray::fromHex("00000140000000f00806000000");
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + PNGChunk("IHDR", header) + PNGChunk("eXIf", exif.Build()) +
         PNGChunk("IDAT", idat) + PNGChunk("IEND", {});
}

TEST(CliStampPNG, StampedInTheCornerTheViewerShowsWithItsAlphaKept) {
  QTemporaryDir dir;
  const QString src = dir.filePath("src/"), dst = dir.filePath("dst/"), settings = dir.filePath("corvalen.conf");
  ASSERT_TRUE(WriteFile(settings, "[Log]\nAutoSave = 0\n"));
  ASSERT_TRUE(WriteFile(src + "shot.jpg", TurnedTranslucentPhoto()));  // a PNG, whatever its name says
  QStringList out;
  TStampCommandIO io;
  io.Out = [&](const QString& s) { out << s; };
  io.Err = [&](const QString& s) { out << s; };
  io.Progress = [](const QString&) {};
  io.PowerOff = [] {};
  ASSERT_EQ(
      RunStampCommand({"--settings", settings, src, dst, "--text", "MM", "--size", "20", "--color", "FF0000"}, io), 0)
      << out.join('\n').toStdString();

  QImageReader reader(dst + "Stamped/shot.jpg");
  reader.setAutoTransform(false);
  EXPECT_EQ(reader.format(), "png");
  const QImage stored = reader.read().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(stored.size(), QSize(320, 240));
  const QImage shown = stored.transformed(QTransform().rotate(90));  // as the orientation tells a viewer
  QRect red;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb p = shown.pixel(x, y);
      if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80) red |= QRect(x, y, 1, 1);
      if (!red.contains(x, y) && x < 100 && y < 100) {
        ASSERT_EQ(qAlpha(p), 200) << x << "," << y;
      }
    }
  ASSERT_FALSE(red.isEmpty());
  EXPECT_GT(red.left(), shown.width() / 2);
  EXPECT_GT(red.top(), shown.height() / 2);

  TPNGContainer stamped;
  stamped.LoadFromFile(dst + "Stamped/shot.jpg");
  EXPECT_EQ(int(stamped.ExifData().Orientation()), 6);
  EXPECT_TRUE(stamped.ExifData().ImageDescription().endsWith("(stamped)"));
}

}  // namespace
