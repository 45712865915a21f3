// The registry of picture formats: the extensions the search looks for, a
// file matched to its row by its first bytes, else by its extension, the
// stamped file's name, and whether a file is a whole picture; and what the
// worker asks of a row's container and codec, through their interfaces alone.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "formats/PictureFormats.h"
#include "metadata/Exif.h"
#include "platform/JPEGImage.h"
#include "platform/SafeFile.h"

namespace {

QByteArray SmallJPEG() {
  QImage raster(16, 8, QImage::Format_RGB32);
  raster.fill(Qt::darkCyan);
  return EncodeJPEG(raster, 90);
}

TEST(PictureFormats, SearchLooksForEveryRowsExtensionsInRowOrder) {
  EXPECT_EQ(PhotoExtensions(), QStringList({"jpg", "jpeg", "heic", "heif", "hif", "avif", "png", "tif", "tiff", "webp"}));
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

// A photo read, stamped by the codec (strip by strip, or in place) and
// written by a second container carrying the first one's metadata.
TEST(PictureFormats, ContainerAndCodecStampAPhotoKeepingItsMetadata) {
  const QString photo = QStringLiteral(CORVALEN_SAMPLES_DIR "/cameras/Canon_40D.jpg");
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const TPictureFormat& format = PictureFormatOf(photo);
  ASSERT_TRUE(format.Writes & pwPicture);
  const std::unique_ptr<IPictureContainer> source = format.MakeContainer();
  source->LoadFromFile(photo);
  ASSERT_FALSE(source->ExifData().CameraModel().isEmpty());
  const QRect mark(0, 0, 32, 32);
  const auto paint = [&](QImage& part, QPoint origin) {
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x)
        if (mark.contains(origin + QPoint(x, y))) part.setPixel(x, y, qRgb(255, 0, 0));
  };
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "strip by strip");
    const std::unique_ptr<IPictureCodec> codec = format.MakeCodec();
    QString reencoded, refitted;
    if (inPlace)
      ASSERT_TRUE(codec->EditInPlace(source->Bytes(), mark, false, paint, reencoded, refitted))
          << reencoded.toStdString();
    else
      codec->Transcode(source->Bytes(), 90, false, [&](QImage& strip, int row) { paint(strip, QPoint(0, row)); });
    const std::unique_ptr<IPictureContainer> output = format.MakeContainer();
    output->SetExifData(source->ExifData());
    output->CarryFrom(*source, true);
    output->SetGrayscale(codec->OutputGrayscale());
    const QString path = tmp.filePath(inPlace ? "in-place.jpg" : "strips.jpg");
    const std::unique_ptr<TSafeFile> file = output->WriteWithPicture(path, *codec, TSafeFileOptions());
    ASSERT_TRUE(file->Commit());

    const std::unique_ptr<IPictureContainer> back = format.MakeContainer();
    back->LoadFromFile(path);
    EXPECT_EQ(back->PictureSize(), source->PictureSize());
    EXPECT_EQ(back->ExifData().CameraModel(), source->ExifData().CameraModel());
    QImage picture;
    codec->DecodeScaled(back->Bytes(), 1, picture);
    const QRgb stamped = picture.pixel(8, 8);
    EXPECT_GT(qRed(stamped), 200);
    EXPECT_LT(qGreen(stamped), 60);
  }
}

}  // namespace
