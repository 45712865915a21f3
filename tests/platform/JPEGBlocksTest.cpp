// JPEGBlocks: a photo written again from its own blocks keeps every block
// outside the edited MCUs, in every sampling and coding the reference
// encoder writes, and refuses what it cannot keep, clearly.

#include "platform/JPEGBlocks.h"

#include <stdexcept>

#include "tests/support/JPEGCoefficients.h"
#include "tests/support/LibjpegWriter.h"

#include <gtest/gtest.h>

namespace {

struct TCodingCase {
  const char* Name;
  QStringList Options;
  QByteArray ScanScript;  // cjpeg -scans
};
// A progression of its own, unlike libjpeg's standard one: DC of all
// components with successive approximation, then AC bands.
const QByteArray kOwnScript =
    "0,1,2: 0-0, 0, 1;\n0: 1-9, 0, 0;\n0: 10-63, 0, 0;\n1: 1-63, 0, 0;\n2: 1-63, 0, 0;\n0,1,2: 0-0, 1, 0;\n";
const TCodingCase kCodings[] = {
    {"4:4:4", {"-sample", "1x1"}, {}},
    {"4:2:2", {"-sample", "2x1"}, {}},
    {"4:2:0", {"-sample", "2x2"}, {}},
    {"4:4:0", {"-sample", "1x2"}, {}},
    {"gray", {"-grayscale"}, {}},
    {"progressive 4:2:0", {"-progressive"}, {}},
    {"progressive gray", {"-progressive", "-grayscale"}, {}},
    {"progression of its own", {"-sample", "2x1"}, kOwnScript},
    {"fitted Huffman tables", {"-optimize", "-sample", "2x1"}, {}},
    {"restart markers", {"-restart", "3B"}, {}},
    {"arithmetic coding", {"-arithmetic"}, {}},
    {"RGB", {"-rgb"}, {}},
};

// Rectangles in the 630 x 470 picture: inside, at the top-left corner, and
// reaching the right and bottom edges through their partial MCUs.
const QRect kRects[] = {QRect(101, 77, 150, 40), QRect(0, 0, 33, 17), QRect(430, 410, 200, 60), QRect(597, 5, 33, 465)};

std::string Text(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

}  // namespace

TEST(JPEGBlocksTest, OnlyTheBlocksUnderTheRectangleChange) {
  TJPEGBlockEditor editor;  // one editor for every picture, as a run has
  for (const TCodingCase& coding : kCodings) {
    SCOPED_TRACE(coding.Name);
    const QByteArray source = ReferencePhoto(coding.Options, coding.ScanScript);
    ASSERT_FALSE(source.isEmpty()) << "cjpeg failed";
    const TCoefficients before = ReadCoefficients(source);
    const std::vector<TScan> scans = ScanScript(source);
    const QImage decoded = DecodeJPEG(source);
    for (const QRect& rect : kRects) {
      SCOPED_TRACE(Text(rect));
      bool viewerPixels = false;
      ASSERT_TRUE(editor.Run(source, rect, jpBestQuality, false, [&](QImage& region, QPoint origin) {
        // What the filter sees is what a decoder of the whole photo shows.
        viewerPixels = region == decoded.copy(QRect(origin, region.size()));
        region.fill(Qt::white);
      })) << editor.Refusal().toStdString();
      EXPECT_TRUE(viewerPixels);
      const QRect region = editor.Region();
      EXPECT_EQ(region, MCURegion(before, rect, decoded.size()));

      const QByteArray output = editor.Output().toByteArray();
      const TCoefficients after = ReadCoefficients(output);
      EXPECT_EQ(after.Progressive, before.Progressive);
      EXPECT_EQ(after.Arithmetic, before.Arithmetic);
      EXPECT_EQ(after.RestartInterval, before.RestartInterval);
      EXPECT_EQ(ScanScript(output), scans);
      const TBlockDifferences d = CompareBlocks(before, after, {region});
      ASSERT_TRUE(d.Comparable) << "sampling or size changed";
      EXPECT_EQ(d.Outside, 0);
      EXPECT_GT(d.Inside, 0);

      // White in the rectangle; the photo's own pixels beyond the ring of
      // two pixels that chroma upsampling draws from the region.
      const QImage result = DecodeJPEG(output);
      ASSERT_EQ(result.size(), decoded.size());
      const QRect ring = region.adjusted(-2, -2, 2, 2);
      int changedOutside = 0;
      for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
          if (!ring.contains(x, y) && result.pixel(x, y) != decoded.pixel(x, y)) ++changedOutside;
      EXPECT_EQ(changedOutside, 0);
      for (const QPoint p : {rect.topLeft(), rect.center(), rect.bottomRight()})
        EXPECT_GE(qGray(result.pixel(p)), 245) << p.x() << "," << p.y();
    }
  }
}

TEST(JPEGBlocksTest, ARegionLeftAsDecodedKeepsTheFileSize) {
  TJPEGBlockEditor editor;
  for (const bool optimize : {false, true})
    for (const TCodingCase& coding : kCodings) {
      SCOPED_TRACE(coding.Name);
      SCOPED_TRACE(optimize ? "fitted tables asked for" : "");
      const QByteArray source = ReferencePhoto(coding.Options, coding.ScanScript);
      ASSERT_TRUE(editor.Run(source, kRects[0], jpBestQuality, optimize, nullptr)) << editor.Refusal().toStdString();
      // Encoded again with the same tables, the region's blocks come back
      // nearly as they were, and so does the file's size.
      const QByteArrayView output = editor.Output();
      const TBlockDifferences d = CompareBlocks(ReadCoefficients(source), ReadCoefficients(output), {editor.Region()});
      EXPECT_EQ(d.Outside, 0);
      EXPECT_LE(d.Inside, 20);
      // Fitted tables never make the file larger.
      if (optimize)
        EXPECT_LE(output.size(), source.size() + 64);
      else
        EXPECT_LE(std::abs(output.size() - source.size()), source.size() / 100);
      // A sequential photo keeps its own Huffman tables unless fitted ones
      // are asked for, the standard ones and fitted ones alike: they code
      // the region as it was.
      const TCoefficients k = ReadCoefficients(source);
      if (!optimize && !k.Progressive && !k.Arithmetic && coding.ScanScript.isEmpty()) {
        EXPECT_EQ(HuffmanTables(output), HuffmanTables(source));
        EXPECT_EQ(editor.Refitted(), QString());
      }
    }
}

TEST(JPEGBlocksTest, CodesTheNewBlocksNeedAreAddedToThePhotosOwnTables) {
  // A smooth picture coded with tables fitted to it: few codes, none for
  // the large coefficients of the sharp pattern drawn into it.
  QImage smooth(320, 240, QImage::Format_RGB32);
  for (int y = 0; y < smooth.height(); ++y)
    for (int x = 0; x < smooth.width(); ++x) smooth.setPixel(x, y, qRgb(x / 2, y / 2, 128));
  QTemporaryDir dir;
  const QString ppm = dir.filePath("smooth.ppm"), jpg = dir.filePath("smooth.jpg");
  ASSERT_TRUE(smooth.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM"));
  ASSERT_EQ(QProcess::execute("cjpeg", {"-optimize", "-quality", "95", "-outfile", jpg, ppm}), 0);
  QFile f(jpg);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray source = f.readAll();
  const QRect rect(40, 40, 100, 50);
  auto checkerboard = [](QImage& region, QPoint) {
    for (int y = 0; y < region.height(); ++y)
      for (int x = 0; x < region.width(); ++x)
        region.setPixel(x, y, ((x / 3 + y / 3) & 1) ? qRgb(255, 20, 0) : qRgb(0, 0, 255));
  };
  TJPEGBlockEditor editor;
  ASSERT_TRUE(editor.Run(source, rect, jpBestQuality, false, checkerboard)) << editor.Refusal().toStdString();
  const QByteArray own = editor.Output().toByteArray();
  ASSERT_TRUE(editor.Run(source, rect, jpBestQuality, true, checkerboard)) << editor.Refusal().toStdString();
  const QByteArray fitted = editor.Output().toByteArray();

  // The tables grew, and the blocks are those that tables fitted to the
  // whole picture code.
  EXPECT_NE(HuffmanTables(own), HuffmanTables(source));
  const TCoefficients a = ReadCoefficients(own), b = ReadCoefficients(fitted);
  const TBlockDifferences d = CompareBlocks(a, b, {});
  ASSERT_TRUE(d.Comparable);
  EXPECT_EQ(d.Outside, 0);
  EXPECT_EQ(CompareBlocks(ReadCoefficients(source), a, {editor.Region()}).Outside, 0);
  // At little more than the fitted size, even for so small a picture.
  EXPECT_LE(own.size(), fitted.size() + fitted.size() / 20);
}

namespace {

// A smooth picture coded by cjpeg with the options given: with fitted
// tables (as -optimize and -progressive make them) few codes, none for the
// large coefficients of a sharp pattern drawn into it.
QByteArray SmoothPhoto(const QStringList& options) {
  QImage smooth(320, 240, QImage::Format_RGB32);
  for (int y = 0; y < smooth.height(); ++y)
    for (int x = 0; x < smooth.width(); ++x) smooth.setPixel(x, y, qRgb(x / 2, y / 2, 128));
  QTemporaryDir dir;
  const QString ppm = dir.filePath("smooth.ppm"), jpg = dir.filePath("smooth.jpg");
  if (!smooth.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM")) return {};
  if (QProcess::execute("cjpeg", QStringList(options) << "-quality"
                                                      << "95"
                                                      << "-outfile" << jpg << ppm) != 0)
    return {};
  QFile f(jpg);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The photo with DHT segments after its scan that define tables of one
// code in the slots it used: a decoder holds those at the end, but the
// scan was coded with the ones before it.
QByteArray WithTablesAfterTheScan(QByteArray jpeg) {
  QByteArray dht("\xFF\xC4", 2);
  const QByteArray table = QByteArray(1, '\x01') + QByteArray(15, '\0') + QByteArray(1, '\0');  // one code, for 0
  const QByteArray body = QByteArray(1, '\x00') + table + QByteArray(1, '\x10') + table + QByteArray(1, '\x01') +
                          table + QByteArray(1, '\x11') + table;
  dht += char((body.size() + 2) >> 8);
  dht += char((body.size() + 2) & 255);
  dht += body;
  jpeg.insert(jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2)), dht);
  return jpeg;
}

void Checkerboard(QImage& region, QPoint) {
  for (int y = 0; y < region.height(); ++y)
    for (int x = 0; x < region.width(); ++x)
      region.setPixel(x, y, ((x / 3 + y / 3) & 1) ? qRgb(255, 20, 0) : qRgb(0, 0, 255));
}

}  // namespace

TEST(JPEGBlocksTest, ThePhotosOwnHuffmanTablesStayWhereverTheyCodeTheWrittenBlocks) {
  const QString missing = "the stamp needs codes the photo's tables lack";
  const struct {
    const char* name;
    QByteArray source;
    TJPEGBlockEditor::TRegionFilter filter;
    bool refitted;  // some table lacks a code the new blocks need
  } cases[] = {
      // Fitted tables that code the region as it was, and the standard
      // ones, which code everything, stay byte for byte.
      {"fitted tables, the region as it was", ReferencePhoto({"-optimize", "-sample", "2x1"}), nullptr, false},
      {"other tables after the scan", WithTablesAfterTheScan(ReferencePhoto({"-optimize", "-sample", "2x1"})), nullptr,
       false},
      {"standard tables, a sharp pattern", SmoothPhoto({}), Checkerboard, false},
      {"fitted tables, a sharp pattern", SmoothPhoto({"-optimize"}), Checkerboard, true},
      {"progressive, the region as it was", ReferencePhoto({"-progressive"}), nullptr, false},
      {"progressive, a sharp pattern", ReferencePhoto({"-progressive"}), Checkerboard, true},
  };
  TJPEGBlockEditor editor;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.source.isEmpty()) << "cjpeg failed";
    const TCoefficients before = ReadCoefficients(c.source);
    ASSERT_TRUE(editor.Run(c.source, QRect(40, 40, 100, 50), jpBestQuality, false, c.filter))
        << editor.Refusal().toStdString();
    const QByteArray output = editor.Output().toByteArray();
    const TCoefficients after = ReadCoefficients(output);
    ASSERT_TRUE(after.Valid);
    EXPECT_EQ(CompareBlocks(before, after, {editor.Region()}).Outside, 0);
    TJPEGImage strict;  // damage is an error
    strict.SetData(output);
    EXPECT_NO_THROW(strict.ToImage());
    EXPECT_EQ(ScanScript(output), ScanScript(c.source));
    const QString refitted = editor.Refitted();
    if (!before.Progressive) {
      EXPECT_EQ(DHTSegments(output) == DHTSegments(c.source), !c.refitted);
      EXPECT_EQ(refitted, c.refitted ? "Huffman tables refitted: " + missing : QString());
      continue;
    }
    // Scan by scan: the photo's own tables wherever they code the scan.
    const auto own = ScanHuffmanTables(c.source), written = ScanHuffmanTables(output);
    ASSERT_EQ(written.size(), own.size());
    int withTables = 0, kept = 0;
    for (size_t i = 0; i < own.size(); ++i) {
      if (own[i].empty()) continue;  // a DC refinement scan codes no symbols
      ++withTables;
      kept += written[i] == own[i];
    }
    if (!c.refitted) {
      EXPECT_EQ(kept, withTables);
      EXPECT_EQ(refitted, QString());
    } else {
      EXPECT_GT(kept, 0);
      EXPECT_LT(kept, withTables);
      EXPECT_EQ(refitted, QStringLiteral("Huffman tables of %1 of %2 scans refitted: %3")
                              .arg(withTables - kept)
                              .arg(withTables)
                              .arg(missing));
    }
  }
  // A sequential photo in several scans is written in one, with tables
  // fitted to it.
  const QByteArray scans = ReferencePhoto({"-optimize"}, "0: 0-63, 0, 0;\n1: 0-63, 0, 0;\n2: 0-63, 0, 0;\n");
  ASSERT_EQ(ScanScript(scans).size(), 3u);
  ASSERT_TRUE(editor.Run(scans, QRect(40, 40, 100, 50), jpBestQuality, false, nullptr));
  EXPECT_EQ(editor.Refitted(), "Huffman tables refitted: the photo's several scans are written as one");
  // Tables fitted to the picture when asked for: nothing to tell.
  ASSERT_TRUE(editor.Run(SmoothPhoto({"-optimize"}), QRect(40, 40, 100, 50), jpBestQuality, true, Checkerboard));
  EXPECT_EQ(editor.Refitted(), QString());
}

namespace {

// A CMYK or YCCK JPEG written by libjpeg itself.
QByteArray InkPhoto(J_COLOR_SPACE space) {
  const int w = 64, h = 48;
  const std::vector<uchar> pixels(size_t(w) * h * 4, 90);
  testsupport::TLibjpegOptions o;
  o.FileSpace = space;
  return testsupport::WriteWithLibjpeg(w, h, 4, JCS_CMYK, pixels.data(), qsizetype(w) * 4, o);
}

// The photo with a step of 0 in its first quantisation table, which a
// decoder takes and an encoder cannot divide by.
QByteArray ZeroStep(QByteArray jpeg) {
  const qsizetype dqt = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
  jpeg[dqt + 5 + 63] = 0;
  return jpeg;
}

// The photo without its second quantisation table (its chroma's).
QByteArray WithoutChromaTable(QByteArray jpeg) {
  const qsizetype first = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
  const qsizetype second = jpeg.indexOf(QByteArray("\xFF\xDB", 2), first + 2);
  const int length = (quint8(jpeg[second + 2]) << 8) | quint8(jpeg[second + 3]);
  return jpeg.remove(second, 2 + length);
}

// The photo with its frame header claiming 12-bit samples.
QByteArray TwelveBit(QByteArray jpeg) {
  const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
  jpeg[sof + 1] = char(0xC1);  // extended sequential, where 12 bits are allowed
  jpeg[sof + 4] = char(12);
  return jpeg;
}

}  // namespace

TEST(JPEGBlocksTest, WhatCannotBeKeptIsRefusedAndTheEditorGoesOn) {
  const QByteArray photo = ReferencePhoto({"-sample", "2x2"});
  const QRect small(100, 100, 40, 20);
  const struct {
    const char* name;
    QByteArray source;
    QRect rect;
    qint64 memoryLimit;
    TBlockRefusal refused;
    const char* refusal;  // the start of Refusal()
  } cases[] = {
      {"CMYK", InkPhoto(JCS_CMYK), QRect(0, 0, 8, 8), 0, brInks, "CMYK picture"},
      {"YCCK", InkPhoto(JCS_YCCK), QRect(0, 0, 8, 8), 0, brInks, "CMYK picture (stored as YCCK)"},
      {"12-bit", TwelveBit(photo), small, 0, brPrecision, "12-bit picture"},
      {"zero quantisation step", ZeroStep(photo), small, 0, brQuantTables, "quantisation table with a step of 0"},
      // 400 x 384 pixels of MCUs: just over half of 630 x 470.
      {"most of the picture", photo, QRect(0, 0, 400, 384), 0, brLargeRegion,
       "the blocks to encode again cover most of the picture"},
      {"memory", photo, small, 100000, brMemory, "too large to keep its blocks in memory"},
      {"cut short", photo.left(photo.size() / 2), small, 0, brDamaged, "damaged picture ("},
      {"beyond 8 bits", BeyondEightBits(photo), small, 0, brDamaged,
       "damaged picture (coefficients beyond 8-bit samples)"},
      // Not read with the table of the photo before it.
      {"a table missing", WithoutChromaTable(photo), small, 0, brDamaged,
       "damaged picture (Quantization table 0x01 was not defined)"},
      {"no picture", QByteArray("\xFF\xD8\xFF\xD9", 4), small, 0, brDamaged, "damaged picture ("},
  };
  TJPEGBlockEditor editor;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor.SetMaxCoefficientBytes(c.memoryLimit);
    bool filtered = false;
    EXPECT_FALSE(editor.Run(c.source, c.rect, jpBestQuality, false, [&](QImage&, QPoint) { filtered = true; }));
    EXPECT_FALSE(filtered);
    EXPECT_EQ(editor.Refused(), c.refused);
    EXPECT_TRUE(editor.Refusal().startsWith(QLatin1String(c.refusal))) << editor.Refusal().toStdString();
    EXPECT_TRUE(editor.Output().isEmpty());
    // Nothing of the refused picture stays in the way of the next.
    editor.SetMaxCoefficientBytes(0);
    ASSERT_TRUE(editor.Run(photo, small, jpBestQuality, false, nullptr)) << editor.Refusal().toStdString();
    EXPECT_EQ(editor.Refused(), brNone);
    EXPECT_TRUE(editor.Refusal().isEmpty());
    EXPECT_FALSE(editor.Output().isEmpty());
  }
  // Just under half of the picture (384 x 384) is still kept.
  EXPECT_TRUE(editor.Run(photo, QRect(0, 0, 384, 384), jpBestQuality, false, nullptr))
      << editor.Refusal().toStdString();
}

TEST(JPEGBlocksTest, WhatTheFilterThrowsReachesTheCaller) {
  const QByteArray photo = ReferencePhoto({"-progressive"});
  TJPEGBlockEditor editor;
  EXPECT_THROW(editor.Run(photo, QRect(10, 10, 50, 50), jpBestQuality, false,
                          [](QImage&, QPoint) { throw std::runtime_error("drawing failed"); }),
               std::runtime_error);
  EXPECT_TRUE(editor.Output().isEmpty());
  EXPECT_TRUE(editor.Run(photo, QRect(10, 10, 50, 50), jpBestQuality, false, nullptr));
}

// The previews' small copy comes from the blocks in memory rather than
// from decoding the output again: it must be what that decode gives, at
// every scale and in every coding, and asking for it changes no byte.
TEST(JPEGBlocksTest, ThePreviewFromTheBlocksIsTheWrittenPictureDecoded) {
  TJPEGBlockEditor plain, editor;
  const QSize wanted[] = {{80, 59}, {158, 118}, {315, 235}, {630, 470}};  // 1/8, 1/4, 1/2, 1
  for (const TCodingCase& coding : kCodings) {
    SCOPED_TRACE(coding.Name);
    const QByteArray source = ReferencePhoto(coding.Options, coding.ScanScript);
    ASSERT_FALSE(source.isEmpty()) << "cjpeg failed";
    ASSERT_TRUE(plain.Run(source, kRects[0], jpBestQuality, false, Checkerboard)) << plain.Refusal().toStdString();
    const QByteArray expected = plain.Output().toByteArray();
    for (const QSize w : wanted) {
      SCOPED_TRACE(std::to_string(w.width()));
      editor.WantPreview(w);
      ASSERT_TRUE(editor.Run(source, kRects[0], jpBestQuality, false, Checkerboard));
      EXPECT_EQ(editor.Output().toByteArray(), expected);
      QImage preview;
      ASSERT_TRUE(editor.TakePreview(w, preview));
      EXPECT_FALSE(editor.TakePreview(w / 2, preview)) << "made for another size";
      ASSERT_TRUE(editor.TakePreview(w, preview));
      TJPEGImage written;
      written.SetData(expected);
      QImage decoded;
      written.DecodeScaledTo(decoded, TJPEGImage::ScaleDenominatorFor(630, 470, w));
      EXPECT_EQ(preview, decoded);
    }
  }
  editor.WantPreview({});
}

// A picture without a single AC coefficient is read again the plain way at
// 1/8 (where a decoder could have dropped them): same bytes, no preview.
TEST(JPEGBlocksTest, AFlatPictureIsWrittenTheSameWithOrWithoutAPreview) {
  QImage flat(200, 120, QImage::Format_RGB32);
  flat.fill(qRgb(90, 120, 200));
  const QByteArray source = EncodeJPEG(flat, 90);
  ASSERT_FALSE(source.isEmpty());
  TJPEGBlockEditor plain, editor;
  ASSERT_TRUE(plain.Run(source, QRect(10, 10, 40, 20), jpBestQuality, false, Checkerboard));
  editor.WantPreview({25, 15});
  ASSERT_TRUE(editor.Run(source, QRect(10, 10, 40, 20), jpBestQuality, false, Checkerboard));
  EXPECT_EQ(editor.Output().toByteArray(), plain.Output().toByteArray());
  QImage preview;
  EXPECT_FALSE(editor.TakePreview({25, 15}, preview));
}
