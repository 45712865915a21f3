// The mark in the program's own XMP property: written into the output's
// packet in every format that carries one (made where the photo has none),
// the description left as it was, as exiftool reads them; found by the next
// run; and the description mark of earlier versions still found, as it is
// written where the photo's packet cannot be read.
#include "tests/support/BatchRun.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/encode.h>

namespace {

// The sides differ, so a swapped width and height would show. At 3 bytes per pixel a row is 96 * 3
// = 288 bytes.
constexpr int kWidth = 96, kHeight = 64;

// The one raster behind the PNG, WebP, TIFF and HEIF photos. Red runs from 40 to 135 and green
// from 90 to 153, so no channel overflows 8 bits.
QImage Picture() {
  QImage picture(kWidth, kHeight, QImage::Format_RGB888);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) picture.setPixel(x, y, qRgb(40 + x, 90 + y, 160));
  return picture;
}

QByteArray PNGPhoto() {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  Picture().save(&buffer, "PNG");
  return buffer.data();
}

QByteArray WebPPhoto() {
  const QImage picture = Picture();
  uint8_t* out = nullptr;
  // QImage pads its rows to 4 bytes, so the encoder is given the real row length and not kWidth *
  // 3. It allocates the output itself; the bytes are copied into the QByteArray before WebPFree
  // gives that memory back.
  const size_t size = WebPEncodeRGB(picture.constBits(), kWidth, kHeight, int(picture.bytesPerLine()), 80, &out);
  const QByteArray file(reinterpret_cast<const char*>(out), qsizetype(size));
  WebPFree(out);
  return file;
}

// Unlike the makers above, this one writes straight to a path, as TIFFOpen works on a file. The 64
// rows go out in four strips of 16.
bool WriteTIFFPhoto(const QString& path) {
  TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
  if (!tiff) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  const QImage picture = Picture();
  bool ok = true;
  // Once a row fails, ok stays false and the short circuit skips the remaining writes. The
  // const_cast is there because TIFFWriteScanline takes a non-const pointer.
  for (int y = 0; y < kHeight; ++y)
    ok = ok && TIFFWriteScanline(tiff, const_cast<uchar*>(picture.constScanLine(y)), uint32_t(y)) >= 0;
  // Closing writes out what libtiff still holds, the directory included, so it comes before the
  // caller hands the file to exiftool.
  TIFFClose(tiff);
  return ok;
}

// The write callback for libheif. The last argument is the pointer given to heif_context_write,
// here the QByteArray being filled; appending lets the library deliver the file in several pieces.
heif_error Append(heif_context*, const void* data, size_t size, void* out) {
  static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
  return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

QByteArray HEIFPhoto() {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
  heif_image* image = nullptr;
  heif_image_create(kWidth, kHeight, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
  heif_image_add_plane(image, heif_channel_interleaved, kWidth, kHeight, 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  const QImage picture = Picture();
  // The plane's stride is chosen by libheif and may be wider than a row, so rows are copied one at
  // a time, 288 bytes each, rather than in one block.
  for (int y = 0; y < kHeight; ++y) memcpy(plane + y * stride, picture.constScanLine(y), size_t(kWidth) * 3);
  heif_context_encode_image(context, image, encoder, nullptr, nullptr);
  QByteArray out;
  heif_writer writer{1, Append};
  heif_context_write(context, &writer, &out);
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(context);
  return out;
}

// False when exiftool does not start, runs longer than a minute or exits with an error, so callers
// can assert on it.
bool Tool(const QStringList& args) {
  QProcess p;
  p.start("exiftool", args);
  return p.waitForFinished(60000) && p.exitCode() == 0;
}

// exiftool's reading of every file below the folder, by file name.
QMap<QString, QJsonObject> ExifTool(const QString& folder) {
  QProcess p;
  // With -G1 the keys carry their group, as in IFD0:ImageDescription, which is how the test looks
  // them up. If the tool prints no JSON the map comes back empty, and the lookups then yield empty
  // values.
  p.start("exiftool",
          {"-j", "-G1", "-a", "-IFD0:ImageDescription", "-XMP-dc:Description", "-XMP-corvalen:All", folder});
  p.waitForFinished(60000);
  QMap<QString, QJsonObject> out;
  for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
    out.insert(QFileInfo(v.toObject().value("SourceFile").toString()).fileName(), v.toObject());
  return out;
}

// The space after the path keeps a longer path with the same beginning from matching. A line
// "<photo> already stamped" gives "already stamped"; with several lines for a photo the last one
// counts, with none the answer is empty.
QString Outcome(const TRecordingLog& log, const QString& photo) {
  QString outcome;
  for (const TLogCall& c : log.Calls)
    if (c.Text.startsWith(photo + " ")) outcome = c.Text.mid(photo.size() + 1);
  return outcome;
}

class XMPMark : public TBatchRunTest {
 protected:
  // The base fixture is set up first, then its job and settings are changed. A skip here also
  // keeps the test body from running.
  void SetUp() override {
    TBatchRunTest::SetUp();
    if (QStandardPaths::findExecutable("exiftool").isEmpty()) GTEST_SKIP() << "exiftool is not installed";
    Job.StampText = QStringList{"Corvalen"};
    Settings.Common.MarkIn = mlXMP;
    Settings.Common.OpenFolder = false;
  }
  // One photo of each format with a description in EXIF only, one with it in XMP too.
  void PutPhotos() {
    for (const char* kind : {"plain", "xmp"}) {
      const QString name = Src() + kind;
      ASSERT_TRUE(WriteFile(name + ".jpg", SmallPhoto(QColor(40, 90, 160), kWidth, kHeight)));
      ASSERT_TRUE(WriteFile(name + ".png", PNGPhoto()));
      ASSERT_TRUE(WriteFile(name + ".webp", WebPPhoto()));
      ASSERT_TRUE(WriteFile(name + ".heic", HEIFPhoto()));
      ASSERT_TRUE(WriteTIFFPhoto(name + ".tif"));
      for (const char* ext : {".jpg", ".png", ".webp", ".heic", ".tif"}) {
        // Without -overwrite_original exiftool would leave a backup beside each photo, in the very
        // folder the batch reads.
        QStringList args{"-q", "-overwrite_original", "-IFD0:ImageDescription=Harbour"};
        if (QLatin1String(kind) == "xmp") args << "-XMP-dc:Description=Harbour";
        ASSERT_TRUE(Tool(args << name + ext)) << (name + ext).toStdString();
      }
    }
    // A packet that cannot be read is carried byte for byte: the mark goes
    // into the description, where the next run finds it.
    const QByteArray jpeg = SmallPhoto();
    // The explicit 29 counts the 28 characters of the signature and the zero byte that ends it,
    // which a plain string constructor would drop.
    const QByteArray xmp =
        QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + "<?xpacket begin=\"\"?><x:xmpmeta><rdf:RDF>cut short";
    // A JPEG segment's length is big-endian and counts its own two bytes but not the marker. The
    // payload is 29 + 49 = 78 bytes, so the length is 80, written as 00 50.
    const QByteArray app1 = QByteArray("\xFF\xE1", 2) + char((xmp.size() + 2) >> 8) + char((xmp.size() + 2) & 0xFF);
    // The segment goes in right behind the two bytes of the start marker, ahead of the photo's
    // other segments.
    ASSERT_TRUE(WriteFile(Src() + "unreadable.jpg", jpeg.left(2) + app1 + xmp + jpeg.mid(2)));
    // Stamped by an earlier version, which marked the description.
    ASSERT_TRUE(WriteFile(Src() + "earlier.jpg", WithDescription("cameras/Canon_40D.jpg", "Party (stamped)")));
  }
};

// Ten photos, two kinds in five formats, take the mark in XMP; the unreadable one takes it in its
// description; the earlier one is passed over. The first run's output is then the second run's
// source.
TEST_F(XMPMark, TheMarkGoesIntoXMPInEveryFormatAndTheNextRunFindsIt) {
  PutPhotos();
  RunBatch(Job, Settings, Log, Window.Callbacks());
  const QStringList formats{".jpg", ".png", ".webp", ".heic", ".tif"};
  EXPECT_EQ(Outcome(Log, Src() + "earlier.jpg"), "already stamped");
  EXPECT_EQ(Outcome(Log, Src() + "unreadable.jpg"), "successfully stamped");
  EXPECT_EQ(DescriptionOf(Dst() + "Stamped/unreadable.jpg"), "(stamped)");
  const QMap<QString, QJsonObject> read = ExifTool(Dst() + "Stamped");
  for (const char* kind : {"plain", "xmp"})
    for (const QString& ext : formats) {
      const QString name = kind + ext;
      SCOPED_TRACE(name.toStdString());
      EXPECT_EQ(Outcome(Log, Src() + name), "successfully stamped");
      const QJsonObject tags = read.value(name);
      // exiftool may give the value as a JSON boolean or as text in another case; going through
      // QVariant and lower case makes both read "true".
      EXPECT_EQ(tags.value("XMP-corvalen:Stamped").toVariant().toString().toLower(), "true")
          << QJsonDocument(tags).toJson().toStdString();
      EXPECT_EQ(tags.value("IFD0:ImageDescription").toString(), "Harbour");
      // A missing key reads as an empty string, so for the plain photos this also checks that no
      // XMP description was added.
      EXPECT_EQ(tags.value("XMP-dc:Description").toString(), QLatin1String(kind) == "xmp" ? "Harbour" : "");
    }

  // The stamped photos stamped again: every one is already stamped.
  TRecordingLog again(Settings);
  TBatchJob next = Job;
  next.Source = Dst() + "Stamped/";
  next.Destination = FDir.path() + "/again/";
  const TBatchResult r = RunBatch(next, Settings, again, Window.Callbacks());
  // Ten photos and unreadable.jpg; earlier.jpg was already stamped in the first run and so is not
  // in its output.
  EXPECT_EQ(r.PhotoCount, 11);
  EXPECT_EQ(r.StampedCount, 0);
  for (const char* kind : {"plain", "xmp"})
    for (const QString& ext : formats)
      EXPECT_EQ(Outcome(again, next.Source + kind + ext), "already stamped") << kind << ext.toStdString();
  EXPECT_EQ(Outcome(again, next.Source + "unreadable.jpg"), "already stamped");
  EXPECT_TRUE(FilesBelow(next.Destination + "Stamped").isEmpty());
}

}  // namespace
