// WebP photos: lossy and lossless files with EXIF, XMP and ICC made here
// (libwebp's encoder, the chunks put together by the test itself) read,
// stamped and written again as a run does, and checked with libwebp's own
// tools and exiftool; the quality estimate; damaged and hostile files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <QtEndian>

#include <webp/decode.h>
#include <webp/encode.h>

#include <stdexcept>

#include "formats/PictureFormats.h"
#include "formats/WebPCodec.h"
#include "formats/WebPContainer.h"
#include "metadata/Exif.h"
#include "metadata/XMPUtils.h"
#include "platform/ColorProfile.h"
#include "platform/JPEGImage.h"
#include "platform/SafeFile.h"
#include "tests/support/TiffBuilder.h"

namespace {

const QRgb kStamp = qRgb(255, 0, 0);
const QRect kStampRect(0, 0, 40, 20);  // in the stored picture

QByteArray LE32(quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  return QByteArray(b, 4);
}

QByteArray Chunk(const QByteArray& fourCC, const QByteArray& payload) {
  return fourCC + LE32(quint32(payload.size())) + payload + (payload.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

QByteArray Riff(const QByteArray& body) { return "RIFF" + LE32(quint32(body.size() + 4)) + "WEBP" + body; }

// A photo to stamp: a camera sample, scaled up, with (lossless) a band of
// transparency that must come through exactly.
QImage SourcePicture(bool alpha) {
  TJPEGImage jpeg;
  jpeg.LoadFromFile(QStringLiteral(CORVALEN_SAMPLES_DIR "/orientation/landscape_1.jpg"));
  QImage picture = jpeg.ToImage().scaled(240, 180).convertToFormat(QImage::Format_ARGB32);
  if (alpha)
    for (int y = 120; y < 180; ++y)
      for (int x = 0; x < 240; ++x) {
        const QRgb p = picture.pixel(x, y);
        picture.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), x % 256));
      }
  return picture;
}

// libwebp's encoder output, an ALPH and VP8 or a VP8L chunk, as chunks.
QByteArray PictureChunks(const QImage& picture, bool lossless, int quality) {
  uint8_t* out = nullptr;
  const size_t size = lossless ? WebPEncodeLosslessBGRA(picture.constBits(), picture.width(), picture.height(),
                                                        int(picture.bytesPerLine()), &out)
                               : WebPEncodeBGRA(picture.constBits(), picture.width(), picture.height(),
                                                int(picture.bytesPerLine()), float(quality), &out);
  const QByteArray file(reinterpret_cast<const char*>(out), qsizetype(size));
  WebPFree(out);
  QByteArray chunks;
  for (const TWebPChunk& c : ReadWebPChunks(file))
    if (c.FourCC != "VP8X") chunks += Chunk(c.FourCC, c.Payload);
  return chunks;
}

QByteArray ExifBlock(int orientation) {
  TTiffLayout t;
  t.Ascii(0, ttModel, "WebP Camera");
  t.Add(0, ttOrientation, dtWord, 1, t.U16({unsigned(orientation)}));
  const int exif = t.AddDir(), gps = t.AddDir();
  t.Pointer(0, ttExifOffset, exif);
  t.Pointer(0, ttGPSOffset, gps);
  t.Ascii(exif, ttDateTimeOriginal, "2024:05:06 07:08:09");
  t.Ascii(gps, ttGPSLatitudeRef, "N");
  t.Add(gps, ttGPSLatitude, dtLongWordFraction, 3, t.Rat({{48, 1}, {51, 1}, {2964, 100}}));
  return t.Build();
}

const QByteArray kXMP =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">"
    "Harbour at dawn</rdf:li></rdf:Alt></dc:description><dc:creator><rdf:Seq><rdf:li>Ana Lens</rdf:li></rdf:Seq>"
    "</dc:creator></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

struct TFixture {
  bool Lossless = false;
  bool Alpha = false;
  int Quality = 80;
  int Orientation = 1;
  bool ExifPrefix = false;  // the EXIF chunk as some writers make it, after "Exif" 00 00
};

// An extended WebP file: VP8X, ICCP, an unknown chunk, the picture, EXIF,
// XMP and another unknown chunk.
QByteArray FixtureFile(const TFixture& f, const QImage& picture) {
  const QByteArray exif = (f.ExifPrefix ? QByteArray("Exif\0\0", 6) : QByteArray()) + ExifBlock(f.Orientation);
  const char flags = char(0x20 | 0x08 | 0x04 | (f.Alpha ? 0x10 : 0));
  QByteArray vp8x = QByteArray(1, flags) + QByteArray(3, '\0');
  vp8x += LE32(quint32(picture.width() - 1)).left(3) + LE32(quint32(picture.height() - 1)).left(3);
  return Riff(Chunk("VP8X", vp8x) + Chunk("ICCP", SRGBProfile()) + Chunk("ABCD", "before the picture") +
              PictureChunks(picture, f.Lossless, f.Quality) + Chunk("EXIF", exif) + Chunk("XMP ", kXMP) +
              Chunk("WXYZ", "after"));
}

bool WriteFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The photo stamped as a run stamps it: read through its row, drawn on (an
// opaque box in the stored picture's top left), written with its metadata.
void StampFile(const QString& from, const QString& to, int quality, bool everything = true,
               std::function<QImage()> preview = nullptr) {
  const TPictureFormat& row = PictureFormatOf(from);
  ASSERT_EQ(row.Name, "WebP");
  auto source = row.MakeContainer(), output = row.MakeContainer();
  auto codec = row.MakeCodec();
  source->LoadFromFile(from);
  codec->Transcode(source->Bytes(), quality, false, [](QImage& raster, int) {
    for (int y = kStampRect.top(); y <= kStampRect.bottom(); ++y)
      for (int x = kStampRect.left(); x <= kStampRect.right(); ++x) raster.setPixel(x, y, kStamp);
  });
  output->SetExifData(source->ExifData());
  if (source->ExifData().HasThumbnail()) output->ExifData().SetThumbnail(&source->ExifData().Thumbnail());
  output->SetXMPPacket(source->XMPPacket());
  output->CarryFrom(*source, everything);
  output->SetICCProfile(source->ICCProfile());
  output->SetPreviewPicture(std::move(preview));
  auto file = output->WriteWithPicture(to, *codec, TSafeFileOptions());
  ASSERT_TRUE(file->Commit()) << file->ErrorText().toStdString();
}

QStringList FourCCs(const QByteArray& file) {
  QStringList out;
  for (const TWebPChunk& c : ReadWebPChunks(file)) out << QString::fromLatin1(c.FourCC);
  return out;
}

QJsonObject ExifTool(const QString& file) {
  QProcess p;
  p.start("exiftool", {"-j", "-G1", "-n", file});
  p.waitForFinished(60000);
  return QJsonDocument::fromJson(p.readAllStandardOutput()).array().at(0).toObject();
}

bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

struct TCoding {
  bool Lossless, Alpha;
};

class WebPFormat : public testing::TestWithParam<TCoding> {
 protected:
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
  QString Path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }
  QTemporaryDir FDir;
};

// Lossy stays lossy and lossless lossless; the metadata reads the same in
// exiftool; the chunks of no known kind stay where they were; libwebp's own
// decoder takes the result.
TEST_P(WebPFormat, StampedFileKeepsItsCodingMetadataAndChunks) {
  const auto [lossless, alpha] = GetParam();
  const QImage picture = SourcePicture(alpha);
  ASSERT_TRUE(WriteFile(Path("a.webp"), FixtureFile({lossless, alpha, 80, 1, true}, picture)));
  ASSERT_NO_FATAL_FAILURE(StampFile(Path("a.webp"), Path("out.webp"), 80));
  const QByteArray out = ReadFile(Path("out.webp"));
  const QStringList coded = lossless ? QStringList{"VP8L"} : alpha ? QStringList{"ALPH", "VP8 "} : QStringList{"VP8 "};
  EXPECT_EQ(FourCCs(out), QStringList({"VP8X", "ICCP", "ABCD"}) + coded + QStringList({"EXIF", "XMP ", "WXYZ"}));
  // The EXIF chunk goes out as a bare TIFF block; the flags say what is there.
  const TWebPChunk exif = ReadWebPChunks(out)[FourCCs(out).indexOf("EXIF")];
  EXPECT_TRUE(exif.Payload.startsWith("II*\0") || exif.Payload.startsWith("MM\0*"))
      << exif.Payload.left(8).toHex().toStdString();
  EXPECT_EQ(uchar(ReadWebPChunks(out)[0].Payload[0]), 0x2C | (alpha ? 0x10 : 0));

  if (HaveTool("dwebp")) {
    QProcess dwebp;
    dwebp.start("dwebp", {Path("out.webp"), "-o", Path("out.png")});
    ASSERT_TRUE(dwebp.waitForFinished(60000));
    EXPECT_EQ(dwebp.exitCode(), 0) << dwebp.readAllStandardError().toStdString();
  }
  if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  const QJsonObject before = ExifTool(Path("a.webp")), after = ExifTool(Path("out.webp"));
  for (const char* tag : {"IFD0:Model", "ExifIFD:DateTimeOriginal", "GPS:GPSLatitude", "XMP-dc:Creator",
                          "ICC-header:ProfileCMMType", "ICC_Profile:ProfileDescription"}) {
    EXPECT_FALSE(before.value(tag).isUndefined()) << tag;
    EXPECT_EQ(before.value(tag), after.value(tag)) << tag;
  }
  EXPECT_EQ(after.value("RIFF:ImageWidth").toInt(), 240);
}

// Outside the stamp a lossless picture is exactly the source, and the alpha
// of any picture is; the stamp is opaque where it is drawn.
TEST_P(WebPFormat, StampLiesWhereDrawnAndLosslessKeepsEveryOtherPixel) {
  const auto [lossless, alpha] = GetParam();
  const QImage picture = SourcePicture(alpha);
  ASSERT_TRUE(WriteFile(Path("a.webp"), FixtureFile({lossless, alpha, 90}, picture)));
  ASSERT_NO_FATAL_FAILURE(StampFile(Path("a.webp"), Path("out.webp"), 90));
  QImage decoded, source;
  TWebPCodec codec;
  codec.Decode(ReadFile(Path("out.webp")), decoded);
  codec.Decode(ReadFile(Path("a.webp")), source);
  ASSERT_EQ(decoded.size(), picture.size());
  EXPECT_EQ(decoded.hasAlphaChannel(), alpha);
  const QColor inStamp = decoded.pixelColor(kStampRect.center());
  EXPECT_GT(inStamp.red(), 200);
  EXPECT_LT(inStamp.green(), 60);
  EXPECT_EQ(inStamp.alpha(), 255);
  const QRgb mask = lossless ? 0xFFFFFFFF : 0xFF000000;
  int differing = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (!kStampRect.contains(x, y) && (decoded.pixel(x, y) & mask) != (source.pixel(x, y) & mask)) ++differing;
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Coding, WebPFormat,
                         testing::Values(TCoding{false, false}, TCoding{false, true}, TCoding{true, true}),
                         [](const testing::TestParamInfo<TCoding>& i) {
                           return std::string(i.param.Lossless ? "Lossless" : "Lossy") + (i.param.Alpha ? "Alpha" : "");
                         });

// The estimate reads the quantisers back onto libwebp's quality scale; at
// the estimate the stamped photo comes out near the source's size.
TEST(WebPQuality, EstimateFindsTheEncodersQualityAndKeepsTheSize) {
  const QImage picture = SourcePicture(false);
  for (int quality : {20, 50, 75, 90, 97}) {
    SCOPED_TRACE(quality);
    const QByteArray file = Riff(PictureChunks(picture, false, quality));
    const int estimate = EstimateWebPQuality(file);
    EXPECT_NEAR(estimate, quality, 3);
    TWebPCodec codec;
    codec.Transcode(file, estimate, false, [](QImage&, int) {});
    const double ratio = double(codec.Output().size()) / double(file.size());
    EXPECT_GT(ratio, 0.85);
    EXPECT_LT(ratio, 1.15);
  }
  EXPECT_EQ(EstimateWebPQuality(Riff(PictureChunks(picture, true, 0))), 0);  // lossless has none
  EXPECT_EQ(EstimateWebPQuality("RIFF"), 0);
}

// A file read by webpmux's writer: its VP8X flags, its EXIF chunk.
TEST(WebPContainer, ReadsWhatTheReferenceMuxerWrites) {
  if (!HaveTool("webpmux")) GTEST_SKIP() << "webpmux is not installed";
  QTemporaryDir dir;
  const QImage picture = SourcePicture(false);
  ASSERT_TRUE(WriteFile(dir.filePath("plain.webp"), Riff(PictureChunks(picture, false, 70))));
  ASSERT_TRUE(WriteFile(dir.filePath("exif.bin"), QByteArray("Exif\0\0", 6) + ExifBlock(6)));
  ASSERT_TRUE(WriteFile(dir.filePath("xmp.bin"), kXMP));
  QProcess mux;
  mux.start("webpmux",
            {"-set", "exif", dir.filePath("exif.bin"), dir.filePath("plain.webp"), "-o", dir.filePath("exif.webp")});
  ASSERT_TRUE(mux.waitForFinished(60000));
  mux.start("webpmux",
            {"-set", "xmp", dir.filePath("xmp.bin"), dir.filePath("exif.webp"), "-o", dir.filePath("both.webp")});
  ASSERT_TRUE(mux.waitForFinished(60000));
  ASSERT_EQ(mux.exitCode(), 0);
  TWebPContainer c;
  c.LoadFromFile(dir.filePath("both.webp"));
  EXPECT_EQ(c.PictureSize(), picture.size());
  EXPECT_EQ(c.ExifData().CameraModel(), "WebP Camera");
  EXPECT_EQ(c.ExifData().Orientation(), toRightTop);
  EXPECT_TRUE(c.XMPPacket().SaveToBytes().contains("Ana Lens"));
  EXPECT_TRUE(c.ChunksBefore().isEmpty());
  EXPECT_TRUE(c.ChunksAfter().isEmpty());
}

// Without "everything" the chunks of no known kind stay behind; a file with
// nothing beside its picture is written in the simple format.
TEST(WebPContainer, ChunksOfNoKnownKindGoOnlyWithEverything) {
  QTemporaryDir dir;
  const QImage picture = SourcePicture(false);
  ASSERT_TRUE(WriteFile(dir.filePath("a.webp"), FixtureFile({}, picture)));
  ASSERT_NO_FATAL_FAILURE(StampFile(dir.filePath("a.webp"), dir.filePath("out.webp"), 80, false));
  EXPECT_EQ(FourCCs(ReadFile(dir.filePath("out.webp"))), (QStringList{"VP8X", "ICCP", "VP8 ", "EXIF", "XMP "}));
  ASSERT_TRUE(WriteFile(dir.filePath("plain.webp"), Riff(PictureChunks(picture, true, 0))));
  ASSERT_NO_FATAL_FAILURE(StampFile(dir.filePath("plain.webp"), dir.filePath("plain-out.webp"), 80));
  EXPECT_EQ(FourCCs(ReadFile(dir.filePath("plain-out.webp"))), QStringList{"VP8L"});
}

// The EXIF thumbnail is made again from the stamped picture, at its size.
TEST(WebPContainer, ExifThumbnailShowsTheStampedPicture) {
  QTemporaryDir dir;
  TWebPContainer source;
  ASSERT_TRUE(WriteFile(dir.filePath("plain.webp"), FixtureFile({}, SourcePicture(false))));
  source.LoadFromFile(dir.filePath("plain.webp"));
  QImage blue(32, 24, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  TExifThumbnail thumbnail;
  thumbnail.SetData(EncodeJPEG(blue, 90));
  source.ExifData().SetThumbnail(&thumbnail);
  TWebPContainer withThumbnail;
  withThumbnail.SetExifData(source.ExifData());
  withThumbnail.ExifData().SetThumbnail(&thumbnail);
  ASSERT_TRUE(WriteFile(dir.filePath("a.webp"), withThumbnail.FileWithPicture(source.Bytes())));
  source.LoadFromFile(dir.filePath("a.webp"));
  EXPECT_EQ(source.PreviewsWanted(true), QSize(32, 24));
  EXPECT_EQ(source.PreviewsWanted(false), QSize());

  QImage red(120, 90, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_NO_FATAL_FAILURE(StampFile(dir.filePath("a.webp"), dir.filePath("out.webp"), 80, true, [red] { return red; }));
  TWebPContainer out;
  out.LoadFromFile(dir.filePath("out.webp"));
  ASSERT_TRUE(out.ExifData().HasThumbnail());
  const QImage made = out.ExifData().Thumbnail().ToImage();
  EXPECT_EQ(made.size(), QSize(32, 24));
  EXPECT_GT(qRed(made.pixel(16, 12)), 200);
  EXPECT_LT(qBlue(made.pixel(16, 12)), 60);
}

// Damaged, cut and hostile files: a reason, never a crash.
TEST(WebPContainer, DamagedFilesGiveTheirReason) {
  const QByteArray good = FixtureFile({}, SourcePicture(false));
  const QByteArray picture = PictureChunks(SourcePicture(false), false, 80);
  QByteArray badStart = good;
  badStart[good.indexOf("VP8 ") + 8 + 3] = 'x';  // the key frame's start code
  QByteArray damagedData = good;
  const qsizetype data = good.indexOf("VP8 ") + 8 + 10;
  for (qsizetype i = data; i < data + 400; ++i) damagedData[i] = char(0xFF);
  const QByteArray cutPicture = Riff(Chunk("VP8 ", ReadWebPChunks(Riff(picture))[0].Payload.left(600)));
  const QByteArray animated = Riff(Chunk("VP8X", QByteArray("\x02\0\0\0\x0f\0\0\x0f\0\0", 10)) +
                                   Chunk("ANIM", QByteArray(6, '\0')) + Chunk("ANMF", QByteArray(16, '\0') + picture));
  QByteArray forgedSize = Riff(picture);  // the fuzzer's: a RIFF size of 2.5 GB, read as it came
  qToLittleEndian(quint32(0x9f00008a), forgedSize.data() + 4);
  const struct {
    const char* Name;
    QByteArray Bytes;
    const char* Reason;
  } cases[] = {
      {"not RIFF", "GIF89a..........", "not a WebP file"},
      {"cut short", good.left(good.size() * 2 / 3), "cut short"},
      {"forged RIFF size", forgedSize, "cut short"},
      {"chunk past its end", Riff(Chunk("VP8 ", "abc").left(10)), "cut short"},
      {"no picture", Riff(Chunk("EXIF", ExifBlock(1))), "holds no picture"},
      {"animated", animated, "animated WebP pictures are not supported"},
      {"start code", badStart, "damaged WebP picture"},
      {"picture cut", cutPicture, "damaged WebP picture"},
      {"damaged data", damagedData, "damaged WebP picture"},
      {"damaged EXIF", Riff(picture + Chunk("EXIF", "II*\0\xff\xff\xff\x7f")), "damaged EXIF chunk"},
      // The fuzzer's: a mutated chunk name where the header belongs.
      {"unknown first chunk", Riff(Chunk("/P8X", QByteArray(10, '\0')) + picture), "does not start with its picture"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = dir.filePath("bad.webp");
    ASSERT_TRUE(WriteFile(path, c.Bytes));
    std::string reason;
    try {
      TWebPContainer container;
      container.LoadFromFile(path);
      TWebPCodec codec;
      codec.Check(container.Bytes());
    } catch (const std::exception& e) {
      reason = e.what();
    }
    EXPECT_NE(reason.find(c.Reason), std::string::npos) << reason;
  }
}

// `corvalen stamp` end to end: the box lies in the corner asked for as a
// viewer shows the photo (turned by its EXIF orientation), the description
// carries the mark, and a second run knows the stamped photo again.
TEST(WebPStamp, RunStampsWhereTheViewerSeesTheCorner) {
  const QString program = QStringLiteral(CORVALEN_BINARY_DIR "/corvalen");
  if (!QFile::exists(program)) GTEST_SKIP() << "corvalen is not built";
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("src"));
  ASSERT_TRUE(WriteFile(dir.filePath("settings.conf"), "[Log]\nAutoSave = 0\n"));
  ASSERT_TRUE(WriteFile(dir.filePath("src/a.webp"), FixtureFile({false, false, 75, 6}, SourcePicture(false))));
  auto run = [&](const QString& from, const QString& to) {
    QProcess p;
    p.start(program, {"stamp", "--settings", dir.filePath("settings.conf"), from, to, "--position", "top-left",
                      "--offset", "0,0", "--size", "9", "--text", "MMMM", "--color", "#00FF00", "--background",
                      "000080", "--quality", "same"});
    EXPECT_TRUE(p.waitForFinished(120000));
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  };
  const QString log = run(dir.filePath("src"), dir.filePath("dst"));
  ASSERT_TRUE(log.contains("1 of 1 photo stamped successfully")) << log.toStdString();
  const QString out = dir.filePath("dst/Stamped/a.webp");
  QImage stored;
  TWebPCodec codec;
  codec.Decode(ReadFile(out), stored);
  // Orientation 6: the viewer turns the stored picture a quarter clockwise.
  const QImage viewed = stored.transformed(QTransform().rotate(90));
  ASSERT_EQ(viewed.size(), QSize(180, 240));
  const QColor corner = viewed.pixelColor(1, 1), far = viewed.pixelColor(178, 238);
  EXPECT_GT(corner.blue(), 90);
  EXPECT_LT(corner.red(), 40);
  EXPECT_FALSE(far.blue() > 90 && far.red() < 40 && far.green() < 40);
  EXPECT_TRUE(FourCCs(ReadFile(out)).contains("VP8 "));
  if (HaveTool("exiftool")) {
    const QJsonObject tags = ExifTool(out);
    EXPECT_TRUE(tags.value("IFD0:ImageDescription").toString().contains("(stamped)"));
    EXPECT_TRUE(tags.value("XMP-dc:Description").toString().contains("(stamped)"));
    EXPECT_EQ(tags.value("IFD0:Orientation").toInt(), 6);
  }
  const QString again = run(dir.filePath("dst/Stamped"), dir.filePath("dst2"));
  EXPECT_TRUE(again.contains("a.webp already stamped")) << again.toStdString();
}

}  // namespace
