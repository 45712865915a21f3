// The registry of picture formats: the extensions the search looks for, a
// file matched to its row by its first bytes, else by its extension, the
// stamped file's name, and whether a file is a whole picture.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "formats/PictureFormats.h"
#include "platform/JPEGImage.h"

namespace {

QByteArray SmallJPEG() {
  QImage raster(16, 8, QImage::Format_RGB32);
  raster.fill(Qt::darkCyan);
  return EncodeJPEG(raster, 90);
}

TEST(PictureFormats, SearchLooksForEveryRowsExtensionsInRowOrder) {
  EXPECT_EQ(PhotoExtensions(), QStringList({"jpg", "jpeg"}));
  EXPECT_EQ(PictureFormats().front().Name, "JPEG");
}

TEST(PictureFormats, SniffTellsAPictureByItsFirstBytes) {
  const TPictureFormat& jpeg = PictureFormats().front();
  const QByteArray photo = SmallJPEG();
  EXPECT_TRUE(jpeg.Sniff(photo.left(kSniffBytes)));
  EXPECT_FALSE(jpeg.Sniff(QByteArray("\x89PNG\r\n\x1a\n", 8)));
  EXPECT_FALSE(jpeg.Sniff(QByteArray("\xFF\xD8", 2)));
  EXPECT_FALSE(jpeg.Sniff(QByteArray()));
}

// Whatever a file holds, it gets a row: its content's, else its extension's,
// else the first (so that it fails for that format's reasons).
TEST(PictureFormats, EveryFileGetsARow) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const struct {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"photo.jpg", SmallJPEG()},   {"photo-named.png", SmallJPEG()}, {"damaged.JPG", QByteArray("\xFF\xD8\x00", 3)},
      {"text.jpeg", "not a photo"}, {"text.txt", "not a photo"},      {"empty", QByteArray()},
  };
  for (const auto& c : cases) {
    const QString path = tmp.filePath(c.Name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.Bytes);
    file.close();
    EXPECT_EQ(&PictureFormatOf(path), &PictureFormats().front()) << c.Name;
  }
  EXPECT_EQ(&PictureFormatOf(tmp.filePath("missing.jpg")), &PictureFormats().front());
}

TEST(PictureFormats, StampedFileKeepsThePhotosName) {
  for (const char* name : {"a/b.jpg", "IMG_1.JPG", "x.jpeg", "no-extension", "dir.d/file", "x.tif"})
    EXPECT_EQ(OutputFileName(name), name);
}

TEST(PictureFormats, WholeOrCutShort) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QByteArray photo = SmallJPEG();
  const QString whole = tmp.filePath("whole.jpg"), cut = tmp.filePath("cut.jpg");
  for (const auto& [path, bytes] : {std::pair{whole, photo}, std::pair{cut, photo.left(photo.size() - 2)}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  EXPECT_TRUE(IsWholePictureFile(whole));
  EXPECT_FALSE(IsWholePictureFile(cut));
  EXPECT_FALSE(IsWholePictureFile(tmp.filePath("missing.jpg")));
}

}  // namespace
