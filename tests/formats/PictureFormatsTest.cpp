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

// Encodes a 16 x 8 raster of one colour in memory, so the tests have a complete JPEG without a
// sample file. Callers cut its bytes or save them under misleading names.
QByteArray SmallJPEG() {
  QImage raster(16, 8, QImage::Format_RGB32);
  raster.fill(Qt::darkCyan);
  return EncodeJPEG(raster, 90);
}

// The order is part of the contract: PhotoExtensionIndex answers with a position in this list, so
// moving "jpeg" from second place would change the 1 expected for "a/b.JPEG" further down.
TEST(PictureFormats, SearchLooksForEveryRowsExtensionsInRowOrder) {
  EXPECT_EQ(PhotoExtensions(),
            QStringList({"jpg", "jpeg", "heic", "heif", "hif", "avif", "png", "tif", "tiff", "webp"}));
  // The tests below take front() both as the JPEG row and as the fallback row, so JPEG has to stay
  // first.
  EXPECT_EQ(PictureFormats().front().Name, "JPEG");
}

TEST(PictureFormats, SniffTellsAPictureByItsFirstBytes) {
  const TPictureFormat& jpeg = PictureFormats().front();
  const QByteArray photo = SmallJPEG();
  EXPECT_TRUE(jpeg.Sniff(photo.left(kSniffBytes)));
  EXPECT_FALSE(jpeg.Sniff(QByteArray("\x89PNG\r\n\x1a\n", 8)));
  // The two bytes of the start marker are not enough for a match, and an empty head must give
  // false as well.
  EXPECT_FALSE(jpeg.Sniff(QByteArray("\xFF\xD8", 2)));
  EXPECT_FALSE(jpeg.Sniff(QByteArray()));
}

// Whatever a file holds, it gets a row: its content's, else its extension's,
// else the first (so that it fails for that format's reasons).
TEST(PictureFormats, EveryFileGetsARow) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  // "photo-named.png" holds JPEG bytes, so its content wins over its extension. "text.txt" and
  // "empty" match by neither and land on the first row.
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
    // Addresses are compared, not names: the answer has to be a reference into the one list that
    // PictureFormats() returns, not a copy of a row.
    EXPECT_EQ(&PictureFormatOf(path), &PictureFormats().front()) << c.Name;
  }
  EXPECT_EQ(&PictureFormatOf(tmp.filePath("missing.jpg")), &PictureFormats().front());
}

// Each kind of file by its first bytes and its name: a photo of a row, a
// picture the program names but cannot stamp, or another file.
TEST(PictureFormats, ClassifiesEveryFile) {
  const QByteArray jpeg = SmallJPEG();
  // The lengths are given because a QByteArray made from a bare literal ends at its first NUL. The
  // same TIFF heads serve twice below: named .NEF or .dng they are RAW, named .tif they are a TIFF
  // photo.
  const QByteArray tiffLE("II*\0\x08\0\0\0", 8), tiffBE("MM\0*\0\0\0\x08", 8);
  QByteArray bmp("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18);
  QByteArray bmpOddHeader = bmp;
  // Byte 14 begins the size of the bitmap's info header, 0x28 or 40 bytes. With 41 there the "BM"
  // in front no longer makes it a BMP, and "odd.bmp" counts as another file.
  bmpOddHeader[14] = 0x29;
  const QString raw = "RAW photos are not supported";
  // Several cases set the name against the content. JPEG bytes named .nef stay RAW, GIF bytes
  // named .jpg are a GIF, and text named .jpg still goes to the JPEG row. The literals are split
  // after \x18 because a hex escape would otherwise take in the "f" of "ftyp".
  const struct {
    const char* Name;
    QByteArray Head;
    const char* Kind;  // "JPEG": that row's photo; "": another file; else why it cannot be stamped
  } cases[] = {
      {"a.jpg", jpeg, "JPEG"},
      {"no-extension", jpeg, "JPEG"},
      {"damaged.JPEG", QByteArray("\xFF\xD8\0\0", 4), "JPEG"},
      {"text.jpg", "not a photo", "JPEG"},
      {"shot.NEF", tiffBE, "RAW photos are not supported"},
      {"shot.dng", tiffLE, "RAW photos are not supported"},
      {"shot.nef", jpeg, "RAW photos are not supported"},
      {"canon.tif", QByteArray("II*\0\x10\0\0\0CR\x02\0", 12), "RAW photos are not supported"},
      {"x", "IIRO\x08\0\0\0", "RAW photos are not supported"},
      {"x", "MMOR\0\0\0\x08", "RAW photos are not supported"},
      {"x", QByteArray("IIU\0\x08\0\0\0", 8), "RAW photos are not supported"},
      {"x.jpg", "FUJIFILMCCD-RAW 0201", "RAW photos are not supported"},
      {"x",
       QByteArray("\0\0\0\x18"
                  "ftypcrx \0\0\0\x01",
                  16),
       "RAW photos are not supported"},
      {"anim.jpg", "GIF89a\x10\0\x10\0", "GIF pictures are not supported"},
      {"old", "GIF87a\x10\0\x10\0", "GIF pictures are not supported"},
      {"pic.bmp", bmp, "BMP pictures are not supported"},
      {"odd.bmp", bmpOddHeader, ""},
      {"layers.psd", QByteArray("8BPS\0\x01\0\0", 8), "PSD pictures are not supported"},
      {"x.jp2", QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12), "JPEG 2000 pictures are not supported"},
      {"x.j2k", "\xFF\x4F\xFF\x51\0\x2F", "JPEG 2000 pictures are not supported"},
      {"x.jxl", "\xFF\x0A\xFA", "JPEG XL pictures are not supported"},
      {"x.jxl", QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12), "JPEG XL pictures are not supported"},
      {"plain.tif", tiffLE, "TIFF"},
      {"photo.xmp", "<x:xmpmeta xmlns:x='adobe:ns:meta/'>", ""},
      {"clip.mp4",
       QByteArray("\0\0\0\x18"
                  "ftypisom\0\0\x02\0",
                  16),
       ""},
      {"notes.txt", "BM is not a bitmap", ""},
      {"empty", QByteArray(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // This overload judges the given head and name alone, so none of the names in the table has to
    // exist on disk.
    const TFileKind kind = ClassifyFile(c.Head, c.Name);
    const QString expected = c.Kind;
    if (expected == "JPEG" || expected == "TIFF") {
      ASSERT_TRUE(kind.IsPhoto());
      EXPECT_EQ(kind.Format->Name, expected);
      EXPECT_TRUE(kind.Unsupported.isEmpty());
    } else {
      // A picture that cannot be stamped is no photo, yet still a picture with a reason. An empty
      // reason goes with IsPicture() being false.
      EXPECT_FALSE(kind.IsPhoto());
      EXPECT_EQ(kind.Unsupported, expected);
      EXPECT_EQ(kind.IsPicture(), !expected.isEmpty());
    }
  }
  // A file is read for its first bytes; one that cannot be opened is known by its name alone.
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  QFile gif(tmp.filePath("anim.jpg"));
  ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
  gif.write("GIF89a\x10\0\x10\0", 10);
  gif.close();
  EXPECT_EQ(ClassifyFile(gif.fileName()).Unsupported, "GIF pictures are not supported");
  EXPECT_EQ(ClassifyFile(tmp.filePath("missing.cr2")).Unsupported, raw);
  EXPECT_EQ(ClassifyFile(tmp.filePath("missing.jpeg")).Format, &PictureFormats().front());
  EXPECT_FALSE(ClassifyFile(tmp.filePath("missing.txt")).IsPicture());
  // PhotoFormatOf refuses a picture that cannot be stamped, where PictureFormatOf falls back to a
  // row.
  EXPECT_THROW(PhotoFormatOf(gif.fileName()), std::runtime_error);
  // The extension is matched whatever its case. A dot in a directory's name does not count, and a
  // RAW extension is not in the list, so both of those give -1.
  EXPECT_EQ(PhotoExtensionIndex("a/b.JPEG"), 1);
  EXPECT_EQ(PhotoExtensionIndex("a.jpeg/b"), -1);
  EXPECT_EQ(PhotoExtensionIndex("b.nef"), -1);
}

TEST(PictureFormats, StampedFileKeepsThePhotosName) {
  // The names cover an upper-case extension, none at all, and a dot that belongs to the directory;
  // each must come back unchanged.
  for (const char* name : {"a/b.jpg", "IMG_1.JPG", "x.jpeg", "no-extension", "dir.d/file", "x.tif"})
    EXPECT_EQ(OutputFileName(name), name);
}

TEST(PictureFormats, WholeOrCutShort) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QByteArray photo = SmallJPEG();
  const QString whole = tmp.filePath("whole.jpg"), cut = tmp.filePath("cut.jpg");
  // Dropping two bytes removes just the end marker that closes a JPEG. The start is still that of
  // a good photo, so a check of the first bytes alone would not tell the two files apart.
  for (const auto& [path, bytes] : {std::pair{whole, photo}, std::pair{cut, photo.left(photo.size() - 2)}}) {
    // The QFile goes out of scope with each turn of the loop, which flushes and closes it before
    // the files are checked.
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
  // Without a camera model in the sample, the comparison after the round trip would pass on two
  // empty strings.
  ASSERT_FALSE(source->ExifData().CameraModel().isEmpty());
  const QRect mark(0, 0, 32, 32);
  // The mark is in coordinates of the whole picture, so each part is shifted by its origin first.
  // In a strip that starts at row 16, pixel (3, 4) is tested as (3, 20) and falls inside the 32 x
  // 32 mark.
  const auto paint = [&](QImage& part, QPoint origin) {
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x)
        if (mark.contains(origin + QPoint(x, y))) part.setPixel(x, y, qRgb(255, 0, 0));
  };
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "strip by strip");
    const std::unique_ptr<IPictureCodec> codec = format.MakeCodec();
    QString reencoded, refitted;
    // The in-place route hands paint an origin of its own, while Transcode gives the strip's first
    // row, which becomes the y of the origin.
    if (inPlace)
      ASSERT_TRUE(codec->EditInPlace(source->Bytes(), mark, false, paint, reencoded, refitted))
          << reencoded.toStdString();
    else
      codec->Transcode(source->Bytes(), 90, false, [&](QImage& strip, int row) { paint(strip, QPoint(0, row)); });
    const std::unique_ptr<IPictureContainer> output = format.MakeContainer();
    output->SetExifData(source->ExifData());
    output->CarryFrom(*source, true);
    // The codec knows whether its result is gray once it has edited the picture, so this follows
    // the edit and comes before the file is written.
    output->SetGrayscale(codec->OutputGrayscale());
    const QString path = tmp.filePath(inPlace ? "in-place.jpg" : "strips.jpg");
    const std::unique_ptr<TSafeFile> file = output->WriteWithPicture(path, *codec, TSafeFileOptions());
    // The path is loaded again below, so the commit has to succeed first.
    ASSERT_TRUE(file->Commit());

    const std::unique_ptr<IPictureContainer> back = format.MakeContainer();
    back->LoadFromFile(path);
    EXPECT_EQ(back->PictureSize(), source->PictureSize());
    EXPECT_EQ(back->ExifData().CameraModel(), source->ExifData().CameraModel());
    QImage picture;
    codec->DecodeScaled(back->Bytes(), 1, picture);
    // Pixel (8, 8) lies well inside the mark, away from its edge. JPEG does not keep pure red
    // exactly, hence limits instead of equality.
    const QRgb stamped = picture.pixel(8, 8);
    EXPECT_GT(qRed(stamped), 200);
    EXPECT_LT(qGreen(stamped), 60);
  }
}

}  // namespace
