// `corvalen stamp` on a TIFF scan end to end: the stamp where the viewer sees
// the chosen corner, the layout, metadata and second page kept, and the
// stamped file known as stamped when it is met again.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <vector>

#include "cli/CliStamp.h"
#include "tests/support/BatchRun.h"

namespace {

// A scan of two pages: an 8-bit RGB LZW page (stored upside down:
// orientation 3) and a gray one.
void WriteScan(const QString& path) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  ASSERT_NE(tiff, nullptr);
  for (int page = 0; page < 2; ++page) {
    const uint16_t samples = page == 0 ? 3 : 1;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 240);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 160);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page == 0 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    if (page == 0) {
      TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_BOTRIGHT);
      TIFFSetField(tiff, TIFFTAG_MODEL, "Flatbed 9");
    }
    std::vector<uchar> row(240 * samples);
    for (uint32_t y = 0; y < 160; ++y) {
      for (size_t i = 0; i < row.size(); ++i) row[i] = uchar(40 + (i + y) % 60);  // dark, no red
      ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    }
    ASSERT_EQ(TIFFWriteDirectory(tiff), 1);
  }
  TIFFClose(tiff);
}

QString Tool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// How many pixels of the stamp's red lie in each quarter of the page as a
// viewer shows it (libtiff turning it by its orientation).
std::vector<int> RedByQuarter(const QString& file) {
  std::vector<int> quarters(4, 0);
  TIFF* tiff = TIFFOpen(QFile::encodeName(file).constData(), "r");
  if (!tiff) return quarters;
  uint32_t w = 0, h = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
  std::vector<uint32_t> pixels(size_t(w) * h);
  if (TIFFReadRGBAImageOriented(tiff, w, h, pixels.data(), ORIENTATION_TOPLEFT, 0))
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t p = pixels[size_t(y) * w + x];
        if (TIFFGetR(p) > 200 && TIFFGetG(p) < 60) ++quarters[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
      }
  TIFFClose(tiff);
  return quarters;
}

TEST(CliStampTIFF, StampsAScanWhereTheViewerSeesTheCornerAndKeepsItsPages) {
  if (QStandardPaths::findExecutable("exiftool").isEmpty() || QStandardPaths::findExecutable("tiffinfo").isEmpty())
    GTEST_SKIP() << "exiftool or tiffinfo is not installed";
  QTemporaryDir dir;
  const QString src = dir.filePath("src"), dst = dir.filePath("dst"), settings = dir.filePath("corvalen.conf");
  ASSERT_TRUE(QDir().mkpath(src));
  ASSERT_TRUE(WriteFile(settings, "[Log]\nAutoSave = 0\n"));
  const QString scan = src + "/scan.tif";
  WriteScan(scan);
  Tool("exiftool", {"-q", "-overwrite_original", "-EXIF:DateTimeOriginal=2023:09:10 11:12:13", "-GPS:GPSLatitude=51.5",
                    "-GPS:GPSLatitudeRef=N", "-XMP-dc:Creator=Ada", scan});

  QStringList out;
  TStampCommandIO io;
  io.Out = [&](const QString& s) { out << s; };
  io.Err = [&](const QString& s) { out << s; };
  const QStringList stamp = {"--settings", settings,        "--verbose", "--text",  "MM",
                             "--position", "Bottom-Right",  "--offset",  "4,4",     "--background",
                             "FF0000",     "--box-opacity", "100",       "--color", "FF0000"};
  ASSERT_EQ(RunStampCommand(stamp + QStringList{src, dst}, io), kStampOk) << out.join('\n').toStdString();
  const QString stamped = dst + "/Stamped/scan.tif";
  ASSERT_TRUE(QFileInfo::exists(stamped)) << out.join('\n').toStdString();
  EXPECT_TRUE(out.filter("scan.tif successfully stamped").size() == 1) << out.join('\n').toStdString();

  // The red box in the viewer's bottom right, nowhere else.
  const std::vector<int> red = RedByQuarter(stamped);
  EXPECT_GT(red[3], 20);
  EXPECT_EQ(red[0] + red[1] + red[2], 0);

  // Layout and pages as they were; the metadata reads the same, marked.
  const auto layout = [](const QString& file) {
    QStringList lines = Tool("tiffinfo", {file}).split('\n');
    return lines.filter(QRegularExpression("Compression|Bits/Sample|Samples/Pixel|Image Width|Orientation"));
  };
  EXPECT_EQ(layout(stamped), layout(scan));
  EXPECT_EQ(layout(stamped).filter("Image Width").size(), 2);
  const auto tags = [](const QString& file) {
    const QString json = Tool("exiftool", {"-j", "-G1", "-n", file});
    return QJsonDocument::fromJson(json.toUtf8()).array().at(0).toObject();
  };
  const QJsonObject before = tags(scan), after = tags(stamped);
  for (const char* key :
       {"IFD0:Model", "IFD0:Orientation", "ExifIFD:DateTimeOriginal", "GPS:GPSLatitude", "XMP-dc:Creator"}) {
    EXPECT_FALSE(before.value(key).isUndefined()) << key;
    EXPECT_EQ(after.value(key), before.value(key)) << key;
  }
  EXPECT_EQ(after.value("IFD0:ImageDescription").toString(), "(stamped)");

  // Met again, the stamped scan is passed over as stamped.
  out.clear();
  ASSERT_TRUE(QDir().mkpath(dir.filePath("again")));
  ASSERT_TRUE(QFile::copy(stamped, dir.filePath("again/scan.tif")));
  RunStampCommand(stamp + QStringList{dir.filePath("again"), dir.filePath("dst2")}, io);
  EXPECT_EQ(out.filter("already stamped").size(), 1) << out.join('\n').toStdString();
}

}  // namespace
