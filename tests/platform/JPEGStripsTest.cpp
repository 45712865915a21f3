// JPEGStrips: a photo transcoded strip by strip gives what the whole-raster
// codec gives, keeps its sampling, and fails like it on damaged data.

#include "platform/JPEGStrips.h"

#include <QFile>
#include <QTemporaryDir>

#include <tuple>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "tests/support/LibjpegWriter.h"

namespace {

using testsupport::TestPicture;

// A JPEG of the picture written by libjpeg with the given luma sampling
// (chroma 1 x 1), or as grayscale when gray.
QByteArray WriteSampled(const QImage& picture, int lumaH, int lumaV, bool gray = false, bool progressive = false) {
  // RGB888 packs three bytes per pixel, the layout the JCS_RGB call below describes. QImage pads
  // its rows to four bytes, so the stride is passed along: 101 pixels take 303 bytes in a row of
  // 304.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  testsupport::TLibjpegOptions o;
  // The input stays three-component RGB even for gray; only the colour space of the file changes.
  if (gray) o.FileSpace = JCS_GRAYSCALE;
  o.LumaH = lumaH;
  o.LumaV = lumaV;
  o.Quality = 92;
  o.Progressive = progressive;
  return testsupport::WriteWithLibjpeg(rgb.width(), rgb.height(), 3, JCS_RGB, rgb.constBits(), rgb.bytesPerLine(), o);
}

// The whole-raster decode that transcoded output is compared against. The bytes are copied out of
// the view, so the picture does not hang on the transcoder's buffer, which a later Run writes
// over.
QImage Decode(QByteArrayView bytes) {
  TJPEGImage jpeg;
  jpeg.SetData(bytes.toByteArray());
  return jpeg.ToImage();
}

// Takes the source's sampling over at quality 95, without optimised Huffman tables. Run calls it
// with the source's frame to get the encoder's options.
TJPEGEncodeOptions Keeping(const TJPEGFrameInfo& frame) { return EncodeOptionsKeeping(frame, 95, false); }

}  // namespace

TEST(JPEGStripsTest, PlainTranscodeEqualsTheWholeRasterCodec) {
  // Odd sizes leave a short last strip and partial blocks.
  for (const QSize size : {QSize(333, 250), QSize(64, 16), QSize(17, 3)}) {
    // 333 x 250 ends 13 columns and 10 rows past a multiple of 16, 64 x 16 fits exactly, and 17 x
    // 3 is one column too wide and less than a block high.
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    const QByteArray source = EncodeJPEG(TestPicture(size.width(), size.height()), 90);
    TJPEGTranscoder transcoder;
    // Only the quality is set, so sampling and the rest stay at their defaults, as in the
    // EncodeJPEG call compared with below. The comparison is of file bytes: a difference in
    // headers or tables fails it as much as one in pixels.
    transcoder.Run(source, jpBestQuality,
                   [](const TJPEGFrameInfo&) {
                     TJPEGEncodeOptions o;
                     o.Quality = 95;
                     return o;
                   },
                   {});
    EXPECT_EQ(transcoder.Output().toByteArray(), EncodeJPEG(Decode(source), 95));
  }
}

TEST(JPEGStripsTest, FilterSeesEveryRowOnceInOrder) {
  const QByteArray source = EncodeJPEG(TestPicture(120, 71), 90);
  TJPEGTranscoder transcoder;
  // The row the next strip must start at. The checks gather in one flag, so a single gap, repeat
  // or oversized strip stays recorded to the end.
  int next = 0;
  bool contiguous = true;
  transcoder.Run(source, jpBestQuality, Keeping, [&](QImage& strip, int firstRow) {
    contiguous = contiguous && firstRow == next && strip.width() == 120 && strip.height() <= 16;
    // Moved on before painting, because the loop below uses it as the strip's end. A strip of rows
    // 32..47 gets its local rows 8..15 painted, and one starting at 48 its local rows 0 and 1.
    next = firstRow + strip.height();
    // Paint the rows of 40..49 white: the output must show them.
    for (int y = std::max(firstRow, 40); y < std::min(next, 50); ++y)
      for (int x = 0; x < 120; ++x) strip.setPixel(x, y - firstRow, qRgb(255, 255, 255));
  });
  EXPECT_TRUE(contiguous);
  EXPECT_EQ(next, 71);
  const QImage out = Decode(transcoder.Output());
  EXPECT_EQ(out.size(), QSize(120, 71));
  // Five levels of slack for the loss of encoding again.
  for (int y : {41, 45, 48}) EXPECT_GE(qRed(out.pixel(60, y)), 250) << y;
  // White would sum to 510, so a sum below 500 shows that row 20, outside the band, was not
  // painted.
  EXPECT_LT(qRed(out.pixel(60, 20)) + qGreen(out.pixel(60, 20)), 500);
}

TEST(JPEGStripsTest, SamplingAndComponentsAreKept) {
  const QImage picture = TestPicture(96, 64);
  struct TCase {
    const char* name;
    int h, v;
    bool gray, progressive;
  } const cases[] = {{"4:4:4", 1, 1, false, false},
                     {"4:2:2", 2, 1, false, false},
                     {"4:2:0", 2, 2, false, false},
                     {"4:4:0", 1, 2, false, false},
                     {"4:2:2 progressive", 2, 1, false, true},
                     {"gray", 1, 1, true, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray source = WriteSampled(picture, c.h, c.v, c.gray, c.progressive);
    TJPEGTranscoder transcoder;
    transcoder.Run(source, jpBestQuality, Keeping, {});
    const TJPEGFrameInfo out = ReadJPEGFrame(transcoder.Output());
    // Holds for the progressive source too: its sampling is kept, its scan order is not.
    EXPECT_FALSE(out.Progressive);
    if (c.gray) {
      EXPECT_EQ(out.Color, ccGray);
      EXPECT_EQ(out.Components, 1);
      continue;
    }
    EXPECT_EQ(out.Color, ccYCbCr);
    ASSERT_EQ(out.Components, 3);
    EXPECT_EQ(out.HSampling[0], c.h);
    EXPECT_EQ(out.VSampling[0], c.v);
    for (int i : {1, 2}) {
      EXPECT_EQ(out.HSampling[i], 1);
      EXPECT_EQ(out.VSampling[i], 1);
    }
  }
}

// The bytes a whole picture's coefficients take are what libjpeg allocates
// for them: each component's blocks padded to whole MCUs.
TEST(JPEGStripsTest, CoefficientBytesAreLibjpegsOwn) {
  // With 2x2 luma the width gives 13 luma blocks, padded to 14, by 8 rows, and each chroma
  // component 7 by 4. That is 112 + 56 = 168 blocks of 64 coefficients.
  const QImage picture = TestPicture(101, 61);  // odd sizes: partial MCUs at the edges
  for (const auto& [h, v, gray] :
       {std::tuple{1, 1, false}, {2, 1, false}, {2, 2, false}, {1, 2, false}, {1, 1, true}}) {
    SCOPED_TRACE(testing::Message() << h << "x" << v << (gray ? " gray" : ""));
    const QByteArray source = WriteSampled(picture, h, v, gray);
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    // The error manager must be in place before jpeg_create_decompress, which reports its own
    // failures through it.
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(source.constData()),
                 static_cast<unsigned long>(source.size()));
    jpeg_read_header(&d, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&d);
    ASSERT_NE(arrays, nullptr);
    qint64 expected = 0;
    for (int c = 0; c < d.num_components; ++c) {
      const jpeg_component_info& ci = d.comp_info[c];
      // Integer division rounds up to a multiple of the sampling factor: 13 blocks at factor 2
      // become 14, at factor 1 they stay 13.
      const qint64 w = (ci.width_in_blocks + ci.h_samp_factor - 1) / ci.h_samp_factor * ci.h_samp_factor;
      const qint64 rows = (ci.height_in_blocks + ci.v_samp_factor - 1) / ci.v_samp_factor * ci.v_samp_factor;
      expected += w * rows * qint64(sizeof(JBLOCK));
    }
    // Frees the coefficient arrays and comp_info as well, so the sum has to be finished by now.
    jpeg_destroy_decompress(&d);
    EXPECT_EQ(JPEGCoefficientBytes(ReadJPEGFrame(source)), expected);
  }
}

TEST(JPEGStripsTest, EncodeOptionsFollowTheSourceModel) {
  auto frame = [](TJPEGColorModel color, int components, std::vector<std::pair<int, int>> factors) {
    TJPEGFrameInfo f;
    f.Color = color;
    f.Components = components;
    for (size_t i = 0; i < factors.size(); ++i) {
      f.HSampling[i] = factors[i].first;
      f.VSampling[i] = factors[i].second;
    }
    return f;
  };
  struct TCase {
    const char* name;
    TJPEGFrameInfo source;
    bool gray;
    // Luma factors expected with chroma at 1 x 1. What counts is the ratio of luma to chroma, so
    // 2x2 everywhere becomes 1x1. A ratio of 4, chroma components that differ, and colour models
    // other than YCbCr fall back to 2x2.
    int h, v;
  } const cases[] = {
      {"4:2:2", frame(ccYCbCr, 3, {{2, 1}, {1, 1}, {1, 1}}), false, 2, 1},
      {"4:4:4 written as 2x2 everywhere", frame(ccYCbCr, 3, {{2, 2}, {2, 2}, {2, 2}}), false, 1, 1},
      {"4:4:0", frame(ccYCbCr, 3, {{1, 2}, {1, 1}, {1, 1}}), false, 1, 2},
      {"4:1:1 is not kept", frame(ccYCbCr, 3, {{4, 1}, {1, 1}, {1, 1}}), false, 2, 2},
      {"unequal chroma is not kept", frame(ccYCbCr, 3, {{2, 2}, {1, 1}, {2, 1}}), false, 2, 2},
      {"gray", frame(ccGray, 1, {{2, 2}}), true, 2, 2},
      {"CMYK", frame(ccCMYK, 4, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}), false, 2, 2},
      {"YCCK", frame(ccYCCK, 4, {{2, 2}, {1, 1}, {1, 1}, {2, 2}}), false, 2, 2},
      {"RGB", frame(ccRGB, 3, {{1, 1}, {1, 1}, {1, 1}}), false, 2, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A quality of 120 is out of range and must come back as 100.
    const TJPEGEncodeOptions o = EncodeOptionsKeeping(c.source, 120, true);
    EXPECT_EQ(o.Quality, 100);
    EXPECT_TRUE(o.Optimize);
    EXPECT_EQ(o.Grayscale, c.gray);
    // For gray the factors in the table are not compared.
    if (!c.gray) {
      EXPECT_EQ(o.LumaH, c.h);
      EXPECT_EQ(o.LumaV, c.v);
    }
  }
}

TEST(JPEGStripsTest, GrayStaysGrayWithItsLevels) {
  // The edge at x = 24 and both sides fall on multiples of 8, so each block is flat and has only a
  // DC term to quantise. An edge inside a block would not come back exactly.
  QImage picture(48, 40, QImage::Format_RGB32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x) picture.setPixel(x, y, x < 24 ? qRgb(40, 40, 40) : qRgb(200, 200, 200));
  const QByteArray source = WriteSampled(picture, 1, 1, true);
  TJPEGTranscoder transcoder;
  transcoder.Run(source, jpBestQuality, Keeping, {});
  EXPECT_EQ(ReadJPEGFrame(transcoder.Output()).Components, 1);
  EXPECT_EQ(Decode(transcoder.Output()), Decode(source)) << "re-encoded at 95 the flat levels come back exactly";
}

TEST(JPEGStripsTest, OptimizedTablesGiveASmallerFileWithTheSamePixels) {
  const QByteArray source = EncodeJPEG(TestPicture(200, 120), 90);
  TJPEGTranscoder plain, optimized;
  plain.Run(source, jpBestQuality, [](const TJPEGFrameInfo& f) { return EncodeOptionsKeeping(f, 90, false); }, {});
  optimized.Run(source, jpBestQuality, [](const TJPEGFrameInfo& f) { return EncodeOptionsKeeping(f, 90, true); }, {});
  EXPECT_LT(optimized.Output().size(), plain.Output().size());
  // Optimised Huffman tables only change how the same coefficients are coded, so the pixels must
  // match exactly.
  EXPECT_EQ(Decode(optimized.Output()), Decode(plain.Output()));
}

TEST(JPEGStripsTest, HeaderWithoutJFIFAndTheScanDataOffset) {
  const QByteArray source = EncodeJPEG(TestPicture(40, 30), 90);
  TJPEGTranscoder transcoder;
  transcoder.Run(source, jpBestQuality,
                 [](const TJPEGFrameInfo& f) {
                   TJPEGEncodeOptions o = EncodeOptionsKeeping(f, 90, false);
                   o.WriteJFIF = false;
                   return o;
                 },
                 {});
  const QByteArray out = transcoder.Output().toByteArray();
  ASSERT_GE(out.size(), 4);
  EXPECT_EQ(out.left(4), QByteArray("\xFF\xD8\xFF\xDB", 4)) << "SOI, then the tables at once";

  // The scan data follows the SOS segment; the headers hold no SOS before it.
  const qsizetype offset = JPEGScanDataOffset(out);
  ASSERT_GT(offset, 0);
  // Searches backwards from the offset, giving the SOS nearest before it.
  const qsizetype sos = out.lastIndexOf(QByteArray("\xFF\xDA", 2), offset);
  ASSERT_GT(sos, 0);
  // A segment's length counts its own two bytes but not the marker's, hence the extra 2. With
  // three components the length is 12, which puts the scan data 14 bytes after the marker.
  EXPECT_EQ(sos + 2 + (uchar(out[sos + 2]) << 8 | uchar(out[sos + 3])), offset);
  // The third input ends after the first of the two length bytes, so the length itself cannot be
  // read.
  for (const QByteArray& bad : {QByteArray(), QByteArray("\xFF\xD8", 2), out.left(sos + 3), QByteArray("GIF89a")})
    EXPECT_EQ(JPEGScanDataOffset(bad), 0);
}

TEST(JPEGStripsTest, DamagedPhotosThrowAndTheTranscoderGoesOn) {
  const QByteArray good = EncodeJPEG(TestPicture(160, 96), 90);
  const qsizetype scan = JPEGScanDataOffset(good);
  // Keeps the headers whole and a third of the scan data.
  QByteArray cut = good.left(scan + (good.size() - scan) / 3);
  QByteArray garbage = good;
  // Inside scan data an 0xFF not followed by a zero byte reads as a marker. The last two bytes,
  // the EOI, are left alone.
  for (qsizetype i = scan + 10; i < garbage.size() - 2; i += 7) garbage[i] = char(0xFF);
  // Without its chroma's quantisation table: never read with the table of
  // the photo before it.
  QByteArray noTable = good;
  // The inner search finds the first DQT; starting two bytes past it finds the next one.
  const qsizetype second = good.indexOf(QByteArray("\xFF\xDB", 2), good.indexOf(QByteArray("\xFF\xDB", 2)) + 2);
  noTable.remove(second, 2 + (uchar(good[second + 2]) << 8 | uchar(good[second + 3])));
  // One transcoder serves all the cases. A good photo runs before noTable, so a chroma table left
  // over from it would let the damaged one decode and the expected throw would not come.
  TJPEGTranscoder transcoder;
  for (const QByteArray& bad : {QByteArray(), QByteArray("not a jpeg"), cut, garbage, noTable}) {
    EXPECT_THROW(transcoder.Run(bad, jpBestQuality, Keeping, {}), EJPEGError);
    // The same objects take the next photo.
    transcoder.Run(good, jpBestQuality, Keeping, {});
    EXPECT_EQ(Decode(transcoder.Output()).size(), QSize(160, 96));
  }
  // A filter that throws leaves the transcoder usable too.
  EXPECT_THROW(transcoder.Run(good, jpBestQuality, Keeping, [](QImage&, int) { throw std::runtime_error("x"); }),
               std::runtime_error);
  transcoder.Run(good, jpBestQuality, Keeping, {});
  EXPECT_EQ(ReadJPEGFrame(transcoder.Output()).Width, 160);
}

TEST(JPEGStripsTest, OutputBufferIsReusedFromPhotoToPhoto) {
  const QByteArray big = EncodeJPEG(TestPicture(400, 300), 90);
  const QByteArray small = EncodeJPEG(TestPicture(100, 60), 90);
  TJPEGTranscoder transcoder;
  transcoder.Run(big, jpBestQuality, Keeping, {});
  // Taken after the larger photo. The same address after the small one and again after the large
  // one shows that the storage is neither given up for less output nor allocated anew when the
  // output grows back.
  const char* buffer = transcoder.Output().data();
  transcoder.Run(small, jpBestQuality, Keeping, {});
  EXPECT_EQ(transcoder.Output().data(), buffer);
  transcoder.Run(big, jpBestQuality, Keeping, {});
  EXPECT_EQ(transcoder.Output().data(), buffer);
}
